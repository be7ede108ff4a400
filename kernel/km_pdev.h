// The kernel build's PDEV: the shared PDEV record (render/ddi/pdev.h) with
// the kernel's own part behind pBuild, allocated from the PDEV heap: the
// 4096-byte output buffer in front of the engine's printer write, the
// kernel graphics state and the cached values the kernel DDI code keeps.
#pragma once
#include "ddi/pdev.h"
#include "plat/engine_km.h"

// State flags of the kernel build (the others are the shared PDEV's).
#define PDEVF_OUTPUTFAILED PDEVF_ERROR  // a write to the engine's printer failed
#define PDEVF_DEVMODERESET 0x00100000u  // the DEVMODE was replaced by DrvResetPDEV
#define PDEVF_NODRAW 0x00200000u        // drawing is suppressed

// The output buffer.
inline constexpr DWORD KM_OUTBUF_SIZE = 4096;
// Writes that leave more than this behind a flush go to the engine at once.
inline constexpr DWORD KM_OUTBUF_DIRECT = 1024;
struct KmOutBuf {
  DWORD capacity;
  DWORD position;  // where the next byte goes
  DWORD count;     // bytes buffered
  BYTE bytes[KM_OUTBUF_SIZE];
};

struct PdevBuildPart {
  KmOutBuf out;
  DWORD dwCachedPrintOrder;  // the cached value of setting 348
};

inline KmOutBuf* km_OutBuf(PDEV* pdev) { return &pdev->pBuild->out; }

// ---- the output buffer (km_output.cpp) ------------------------------------------

void psinitbuf(PDEV* pdev);
// Appends n bytes, flushing and writing large blocks straight to the engine;
// FALSE once any write to the engine has failed.
BOOL pswrite(PDEV* pdev, const void* bytes, DWORD n);
// Writes what is buffered; FALSE when the write fails or failed before.
BOOL psflush(PDEV* pdev);
// EngWritePrinter of n bytes; n = 0 succeeds without a call; a null printer,
// or null bytes with n > 0, fails. *written: the count written on success,
// else 0.
BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD n, DWORD* written);
