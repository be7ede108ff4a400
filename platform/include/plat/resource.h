// Resources of a module, asked by type and number: string tables, dialog
// templates, bitmaps, icons and typed blobs. A module's resources come from
// the project's resource container (platform/src/resource_container.h): the whole file
// for a data-only module, the ".rsrc" section for one of the driver's
// shared objects.
//
// Where the resources come from:
//
// `plat/resource.h` (`platform/src/resource.cpp`) answers `LoadStringW`,
// `FindResourceW`, `FindResourceExW`, `LoadResource`, `LockResource` and
// `SizeofResource` from a module's resource container: the whole file for a
// data-only module, the ELF section `.rsrc` for one of the driver's shared
// objects. Each deliverable carries its own strings 32766 (the value-access
// library's name) and 32767 (the resource file's name) that way: `resbuild
// --section-source` turns `resources/modules/<deliverable>.yaml` into a C++
// source holding the container as a non-loaded section, linked in by
// `ombr_add_deliverable`; the section adds no symbol.
#pragma once
#include "plat/types.h"

#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)

// Length of the string copied (without its terminator); 0 when the module
// lacks the number. A buffer of size 0 receives, in place of a copy, a
// read-only pointer to the text (not terminated), valid while the module is
// loaded.
PLATAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
// `name` and `type` are numbers (MAKEINTRESOURCEW) or "#<number>" strings.
PLATAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
PLATAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
PLATAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes, read-only, valid while the module is loaded.
PLATAPI LPVOID WINAPI LockResource(HGLOBAL resourceData);
PLATAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
PLATAPI BOOL WINAPI FreeResource(HGLOBAL resourceData);
