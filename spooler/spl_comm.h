// The private-command dispatcher: runs the private command of an operator
// group (operator 0xFF, xl_control.h) on the job context. The group itself
// never reaches the printer (the graphics-state cache drops it).
//
// `ParseREDIVEDAComm` finds the value of attribute 255 (the 0xF8 form); a
// single ubyte names the handler of that code (128..159); any other value or
// code is ignored. A handler with a payload takes the group's last token,
// which must be embedded data of the command's size (150: at least 5396
// bytes, the first 5396 used; 152: at most 520; 130 and 156: any), else the
// command is ignored and the stream goes on.
//
// 159 carries bytes the printer takes as they stand (a fax device's
// send-sheet commands): 1 to 16384 of them are written unchanged through the
// job output's PCL XL writer, in their place among the operators.
//
// Outside input is checked before use:
// - 130's name gets room for its NUL whatever the payload holds (at most 259
//   characters are taken); 152 copies over the start of the name and the
//   name is read only up to its NUL or the end of its 260-character field.
// - 133, 134 and 136 name pages the page store must hold (133: the next page
//   to store, 134: the page being stored, 136: stored pages, the colour page
//   0xFFFF meaning none); other pages make the command ignored.
// - The floats of 136 to 138 must be finite and within range (matrix values
//   within +-1e6, custom sizes 0..100,000 mm), else the command is ignored.
// - 155 replaces PageCtrl but keeps what this side keeps for itself: the
//   few-colour record its colour judging built, the job-state bits its job
//   output set, the page-storing state word and the stored-page counts of
//   its page store (a received record cannot claim pages the store lacks).
// - 156 is kept only when 16 + count x (slot size + 4) equals its length
//   and every slot's length fits its slot; its pointers are set into the
//   copy itself.
// - Every free of the kept header, the colour state and the job-information
//   list clears its pointer, so 129, an abort and the close can follow each
//   other in any order.
//
// 157 switches the job output to the form file of a form-registration job;
// when that cannot be done (no form name, a refused name, the user gave
// up) the job stops as a parse error stops it: nothing more reaches the
// printer and every later write of the kernel fails.
//
// Time marks (145): a PCL XL comment through the job output. Code 1 (job
// start) takes the base tick and writes "[yyyy,mm/dd,hh:mm:ss][document][port]"
// in double quotes, converted to the ANSI code page and cut to 255 bytes
// (a form-registration job, which has no BeginSession, gets the stream
// header first); codes 2..5 "[<n>ms]" and StartPage, EndPage of Physical,
// EndPage of Logical, EndJob; 6 the version line; any other code "[<n>ms]"
// alone.
#pragma once
#include "spl_job.h"

void ParseREDIVEDAComm(SplJob* ctx, XLOperator* rec);

// The handlers (job context, operator record) -> status; 0 for an ignored
// command.
INT Parse_ctrl_enable(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_spool_write(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_disable(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_open(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_close(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_pageStoring_init(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_pageStoring_start(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_pageStoring_stop(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_pageStoring_dispose(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_output_aStoredPage(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_setcoordinate(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_startpage(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_showpage(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_endpage(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetColorMode(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_startjob(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_OpenPrinter(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_TimeOut(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_BeginStamp(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_EndStamp(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_LinkImageStart(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_LinkImageEnd(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetDevMode(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetPrinterData(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetDocName(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetJobInfo(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetLayoutInfo(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetPageCtrl(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_SetJCLHeaders(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_changeSpool_forFormRegister(SplJob* ctx, XLOperator* rec);
INT Parse_ctrl_stopSpool_forFormRegister(SplJob* ctx, XLOperator* rec);

// The time-mark comment of a code (145); 0, or -1 when it cannot be written.
INT spl_timeMark(SplJob* ctx, BYTE code);
