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

// Clip kinds of the kernel graphics state.
#define KM_CLIP_PAGE 0
#define KM_CLIP_RECT 1
#define KM_CLIP_PATH 2
#define KM_CLIP_UNKNOWN 3  // after a reset: the next clip decision starts from the page

// The kernel graphics state: what stands for the user-mode PCL XL state
// cache, reset at every page start (init_cgs).
#define KM_GS_TEMPMATRIX 0x4  // a temporary coordinate matrix is in force
struct KmGraphicsState {
  DWORD flags;
  FLOATOBJ lineXform[6];  // the saved line transform
  FLOATOBJ ctm[6];        // the current page matrix a, b, c, d, dx, dy
  DWORD clipKind;
  RECTL clipRect;
  LPVOID clipPath;  // the cached clip path (engine memory), its size and records
  DWORD clipPathSize;
  DWORD clipPathRecords;
  DWORD state[2];
};

// The font part of the writer's cache.
struct KmFontCache {
  BYTE force;  // 1: the next font setter writes whatever the cache says
  WORD angle;
  FLOATOBJ scaleX, scaleY, shearX, shearY, bold;
  BYTE attributes;
  CHAR name[32];  // 8-bit text
  FLOATOBJ size;
  WORD symbolSet;
};

// The values the kernel writer caches: the ROP, the miter limit (16-bit and
// real) and the font state.
struct KmXlCache {
  BYTE rop;
  WORD miterLimit;
  FLOATOBJ miterLimitReal;
  KmFontCache font;
};

struct PdevBuildPart {
  KmOutBuf out;
  DWORD dwCachedPrintOrder;  // the cached value of setting 348
  KmGraphicsState gs;
  KmXlCache xl;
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

// ---- the graphics state (km_cgs.cpp) -------------------------------------------------

// Resets the kernel graphics state (identity matrix, clip unknown, cached
// clip path freed, flag and state words cleared) and the writer's cache.
void init_cgs(PDEV* pdev);
// Every cached writer value unknown (bytes 0xFF, words 0xFFFF, the real
// miter limit -1), then the font cache reset.
void xl_initcgs(PDEV* pdev);
// The font cache: forced, angle 0, scale 1 and 1, shear 0 and 0, bold 0,
// attributes 0, name "No Font", size 0, symbol set 0.
void xl_initfontcgs(PDEV* pdev);
