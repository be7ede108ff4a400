// The later stages of the spooler side that the operator stage and the
// private commands call: the job header and stream header (OutputKOVL,
// OutputHeader), the graphics-state cache (InitXLCGS, ExitXLCGS,
// IsNewXLCGSAttr), the colour stage (InitXLCC, ExitXLCC, XLColorConv) and the
// image re-encoding (OutputImageData, OutputZIVSpool).
//
// Header stage (spl_kovl.cpp): the graphics DLL's job start and end output
// (job/job_startend.h) on the context's job scope with the spooler side's
// build parameters. The job header is written in front of every
// BeginSession: the session's slot of a kept header block (the i-th session
// takes slot i, the last slot when the block has fewer; booklet jobs get the
// sheet count patched in), else a header built from the DEVMODE snapshot of
// the first page and the printer data, after the accounting hand-over file
// (only from the accounting folder) has been read into the printer data. A
// monitor registration's handle goes to SplJob::monitorJob (an earlier
// session's is started first). The trailer follows EndSession. The stream
// header carries the received DEVMODE's PDL version unlimited.
//
// Graphics-state cache (spl_cgs.cpp): drops groups that repeat the printer's
// state, every private command's group, and forgets the state at page
// starts, page ends and changes of the page coordinate system. A miter
// limit in one form makes the other form's cached value stale.
//
// Colour stage (spl_colour.cpp): holds every SetColorSpace group (without
// its private object kind 254, which never reaches the printer) until the
// operator that uses the colour space arrives, converts brush and pen
// colours and uncompressed 24-bit pattern data with the graphics DLL's
// colour engine (blue, green, red in; red, green, blue or grey out; grey
// rewrites the held colour space to 1 and RGBColor to GrayLevel), marks
// every ReadImage with the rotation flag (private attribute 253) and hands
// the sequence on as one combined group (SetColorSpace with the completing
// operator as secondary byte). An operator without a rule while a colour
// space is held, or a second SetColorSpace, fails the job. Clip, cursor and
// rotation groups are collected while an image link is open. A failed
// conversion leaves the bytes as they came.
//
// Image stage (spl_image.cpp): an image the colour stage held until its
// EndImage (OutputImageData) and the bands an image link collected
// (OutputZIVSpool, at command 149) are re-encoded: colours judged and
// converted (colour-space transform and image adjustments of the colour
// parameters, the image engine's conversion for the bands of a link it
// accepted), grey for monochrome jobs (setting 270 = 1) and for
// black-and-white palettes drawn with a raster operation other than a
// plain copy, turned clockwise by 90 degrees when the ReadImage carries the
// rotation flag (the BeginImage announced the turned sizes), then compressed
// as setting 330 asks: 1 run-length for grey, delta row for colour, raw
// when that is not smaller; 2 JPEG through the graphics DLL's compressor
// where it takes the image (24-bit colour, 8-bit grey or grey index drawn
// as a plain copy, ROP3 204: an image combined with the page by another
// raster operation, such as a mask, keeps its exact values; the image then
// maps its pixels directly), rows otherwise. Rows go out padded
// to 4 bytes in red, green, blue order (palettes too). An image whose
// sizes, depth, colour space or palette do not fit the bytes that arrived
// is written as it came; incoming JPEG data pass unchanged.
#pragma once
#include "spl_job.h"

// The job header (head 1) or its trailer (head 0), through PutData.
INT OutputKOVL(SplJob* ctx, INT head);
// The PCL XL stream header line.
INT OutputHeader(SplJob* ctx);

// Resets the cache to the state the printer has at a page start (and frees
// the brush and pen lists); at every page start (command 138).
INT InitXLCGS(SplJob* ctx);
// Frees the brush and pen lists only: EndPage, command 134, the stream's end.
INT ExitXLCGS(SplJob* ctx);
// 1 when the group changes the printer's state and must be written, 0 when
// it repeats it (or is a private command) and is dropped. A combined
// SetColorSpace group whose colour space is unchanged loses its
// SetColorSpace part; a collected image-link list (SetCursor with the
// secondary 0xB2) is filtered group by group. The record's list may change.
INT IsNewXLCGSAttr(SplJob* ctx, XLOperator* rec);
// Compares attribute `id` of the list (tag `tag`, at most `capacity` bytes)
// with the cached slot: 1 unchanged, 2 changed (cached now, the length in
// *newLength), 3 missing, 4 another tag or too long, 5 shorter than the
// slot (never cached); *newLength is -1 for 3, 4 and 5.
INT SetCgsData(SplJob* ctx, XLData* list, uint32_t id, uint8_t tag, void* slot, int32_t cachedLength,
               int32_t capacity, int32_t* newLength);

INT InitXLCC(SplJob* ctx);
INT ExitXLCC(SplJob* ctx);
// 1 write the group, 2 the stage kept what it needs (free the rest), 0 error.
INT XLColorConv(SplJob* ctx, XLOperator* rec);

// Converts the held palette of an indexed pattern (its pixels `data`, of
// width x height): a grey palette in a grey colour space becomes RGB unless
// the brush went grey; otherwise the entries are judged and converted as
// graphics (grey shrinks the palette and makes the colour space grey). 1,
// or 0 when nothing was converted.
INT ColorJudAndConvert(SplJob* ctx, const BYTE* data, LONG width, LONG height);
// Replaces a grey palette value by the RGB one of the same entries.
INT SetGrayPalette(SplJob* ctx, XLData* palette);

// Re-encodes every collected band of the image link (ctx->linkList) in
// place: the new ReadImage group replaces the incoming one in front of the
// band's EndImage. While the link-active flag is set each band's pixels go
// through the image engine's conversion first. 1 when every band was
// re-encoded, else 0 (a band missing a part, pixels fewer than its sizes, an
// unreadable setting).
INT OutputZIVSpool(SplJob* ctx, XLOperator* rec);
// The held image (ctx->ccPending) at its EndImage (rec): re-encoded in
// place, its new ReadImage group at the end of the held list; 0. While an
// image link is open a direct-colour image the engine accepts
// (ZIV_CreateParam32) joins the link with the EndImage group: 1, the held
// list is empty and rec holds nothing. When the engine declines, the bands
// collected so far are re-encoded without its conversion and written first,
// and the link ends.
INT OutputImageData(SplJob* ctx, XLOperator* rec);
