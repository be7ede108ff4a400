// Page layout without a number type: booklet page arithmetic, the paper
// direction code and the image rotation decision. Both graphics DLLs compile
// it; the geometry of page_layout.cpp is the user-mode build's float form.
#include <algorithm>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_settings.h"
#include "job/page_layout.h"
#include "job/page_layout_impl.h"
#include "job/pagemat.h"

namespace {

// Integer rules decide which page goes on which booklet side, which direction code a sheet gets
// and whether its image must be turned. The logical-page lookup builds on the surface count, so
// both agree on how many sides a booklet has. The rotation decision runs from the job state into
// an input record, asks finishing first and paper feed second, and compares the wanted direction,
// 1 or 2, with the one the layout gives.
constexpr SHORT kPaperFollowsInput = 267;

}  // namespace

// ---- Booklet arithmetic ------------------------------------------------------------------------

INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover) {
  if (last < first) return 0;
  // The cover sheet holds two pages instead of four and its blank back is not counted: pages 0 to
  // 7 need (7 + 6) / 4 = 3 sheets, so 5 surfaces instead of the plain 4.
  if (oneSidedCover && first == 0) return ((last + 6) / 4) * 2 - 1;
  return ((last - first + 4) / 4) * 2;
}

INT booklet_checkSession(WORD first, WORD last, WORD sheets, BOOL oneSidedCover) {
  if (sheets == 0) return 2;
  // A one-sided cover takes two pages off the capacity: 2 sheets are full, answer 1, at 8 pages,
  // or at 6 with the cover.
  const LONG limit = 4 * (LONG)sheets - (oneSidedCover && first == 0 ? 2 : 0);
  return (LONG)last + 1 - (LONG)first >= limit ? 1 : 2;
}

INT booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheets, BookletSection* list,
                                    INT listCount) {
  if (sheets == 0 || pages == 0) return -1;
  // f counts sheets and k sections, both rounded up. 18 pages at 2 sheets give f = 5 and k = 3;
  // the spare sheets go to the first sections, so they are 0-7, 8-15 and 16-17.
  const DWORD f = (pages + 3u) / 4, k = (sheets + f - 1) / sheets;
  if (!list) return (INT)k;
  if (listCount < (INT)k) return -1;
  // Sections from page 0 on; in reverse order the list is filled from its
  // end, so that it runs from the last section to the first.
  DWORD next = 0;
  for (DWORD i = 0; i < k; ++i) {
    const DWORD n = (f / k) * 4 + (i < f % k ? 4 : 0);
    const DWORD last = std::min<DWORD>(next + n - 1, pages - 1u);
    list[reverse ? k - 1 - i : i] = BookletSection{(WORD)next, (WORD)last};
    next += n;
  }
  return (INT)k;
}

INT booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, INT position, BOOL mirrored,
                           BOOL cover) {
  if (last < first) return -1;
  const LONG n = booklet_getNumOfPaperSurfaces(first, last, cover);
  const LONG s = side;
  if (s >= n) return -1;
  LONG page;
  if (mirrored) {
    // Mirrored runs from the outer spread inwards: of 8 pages, side 0 holds 0 and 7. Behind a
    // one-sided cover the skipped back shifts the parity of the later sides, hence the extra flip.
    const bool left = ((first == 0 && cover && s != 0) != (s % 2 == 1)) != (binding == 1);
    page = left == (position == 1) ? first + s : first + 2 * n - s - 1;
  } else {
    // This order runs from the middle outwards: of 8 pages, side 0 holds 3 and 4. The cover comes
    // last here, so its parity alone shifts.
    const LONG t = first == 0 && cover && n == s + 1 ? s + 1 : s;
    page = ((t % 2 == 1) != (binding == 1)) != (position == 1) ? first + n - s - 1 : first + n + s;
  }
  return page > last ? BOOKLET_BLANK_PAGE : (INT)page;
}

// ---- Paper direction ---------------------------------------------------------------------------------

INT _get_PaperDirection(const JobInfo* ji, const LayoutInfo* li, DWORD* code, BOOL atJobStart) {
  if (!ji || !li || !code) return -1;
  const bool landscape = li->documentOrientation != 0;
  if (ji->booklet) {
    if (!atJobStart) return 0;
    if (li->bookletBinding == 2)
      *code = landscape ? 1 : 4;
    else
      *code = landscape ? 2 : 3;
  } else if (li->pagesPerSheet > 1) {
    if (!atJobStart) return 0;
    *code = li->outputTurned ? 3 : 1;
  } else {
    *code = landscape ? 3 : 1;
  }
  return 0;
}

// Seeds code with the current direction, because the call below leaves it untouched for a booklet
// or N-up sheet once a physical page is open.
DWORD _get_PaperDirection(JobState* job) {
  if (!job) return 0;
  DWORD code = job->pageCtrl.paperDirection;
  const BOOL atJobStart = (job->pageCtrl.state & PAGECTRL_PHYSICAL_OPEN) ? FALSE : TRUE;
  _get_PaperDirection(&job->jobInfo, &job->layoutInfo, &code, atJobStart);
  return code;
}

// ---- Image rotation -------------------------------------------------------------------------------------

INT _Judge_WithFinishing(SHORT staple, SHORT punch, SHORT paperId) {
  // The staple is asked before the punch and the first position that decides wins; 1542 on an
  // unlisted paper decides nothing.
  for (SHORT pos : {staple, punch}) {
    switch (pos) {
      case 257:
      case 514:
        return 1;
      case 771:
      case 1028:
        return 2;
      case 1542:
        switch (paperId) {
          case 1:
          case 9:
          case 13:
          case 258:
          case 283:
            return 2;
          case 3:
          case 8:
          case 12:
          case 257:
          case 282:
            return 1;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

INT _ddd_getFeedableOrientation(CdddHandle* ddd, SHORT tray, SHORT paperId) {
  return pagegeom::ddd_getFeedableOrientation(ddd, tray, paperId);
}

INT _Judge_PaperFeedOrient(CdddHandle* ddd, SHORT tray, SHORT paperId, BYTE feedSetting) {
  return pagegeom::judge_PaperFeedOrient(ddd, tray, paperId, feedSetting);
}

INT _Judge_WithLayout(WORD pagesPerSheet, DWORD landscape) {
  if (pagesPerSheet == 2 || pagesPerSheet == 8) return landscape ? 1 : 2;
  return landscape ? 2 : 1;
}

// A staple at 771 wants 2 and a portrait one-up page gives 1, so the answer is 1. With no wanted
// direction nothing is turned.
DWORD JudgeImageRotation(CdddHandle* ddd, const ImageRotationInput* in) {
  if (!in) return 0;
  INT direction = _Judge_WithFinishing(in->staple, in->punch, in->paperId);
  if (direction == 0) direction = _Judge_PaperFeedOrient(ddd, in->tray, in->paperId, in->feedSetting);
  if (direction == 0) return 0;
  return direction != _Judge_WithLayout(in->pagesPerSheet, in->landscape) ? 1 : 0;
}

DWORD _get_ImageRotation_Flag(JobState* job) {
  if (!job || job->jobInfo.imageRotationOff) return 0;
  const JobInfo& ji = job->jobInfo;
  const LayoutInfo& li = job->layoutInfo;
  ImageRotationInput in{};
  in.landscape = li.documentOrientation;
  in.paperId = li.outputPaper.paperId == kPaperFollowsInput ? li.inputPaper.paperId : li.outputPaper.paperId;
  in.tray = li.tray;
  in.feedSetting = (BYTE)(jobset::effective(job->devmode, job->printerData, 438) & 0xFF);
  in.pagesPerSheet = ji.booklet ? 2 : ji.pagesPerSheet;
  in.staple = ji.staplePosition;
  in.punch = ji.punchPosition;
  return JudgeImageRotation(job->ddd, &in);
}

// ---- Output paper ------------------------------------------------------------------------------

INT pagemat_getOutputPaperOrient(JobState* job) {
  if (!job) return 1;
  const LayoutInfo& li = job->layoutInfo;
  const bool booklet = job->jobInfo.booklet != 0;
  bool v = booklet ? li.orientation != 0 : li.documentOrientation != 0;
  if (li.nonSquareGrid) {
    v = li.orientation == 0;
  } else if (li.pagesPerSheet != 1) {
    v = li.orientation != 0;
  }
  // The booklet value is inverted: a one-up booklet with orientation 0 yields 1.
  return (booklet ? !v : v) ? 1 : 0;
}
