// The connector walk of the device data's condition lists that the pages
// evaluate themselves: the pictures of the installed options and the
// device's tray numbering.
//
// Conditions are read in order. Connector 2 joins a condition to the next
// as an alternative; 3 and 4 end a chain, and the chains of a list are
// alternatives too; any other connector joins it to the next as "and".
// - A condition that holds and ends its chain makes the list hold.
// - One that holds in an alternative group passes over the rest of the
//   group; when the group's last member ends the chain, the list holds.
// - One that fails in an alternative group lets its next alternative be
//   tried; one that fails at the end of its chain lets the next chain be
//   tried; one that fails inside a chain fails the chain, and the walk goes
//   on behind the chain's end.
// - When the conditions are used up, the list holds when the last condition
//   looked at held. A list without conditions holds.
#pragma once
#include "ddd/ddd.h"

// `holds(i)` judges condition i: 1 holds, 0 not, negative stops the walk.
// Returns 1 when the list holds, 0 when not, -1 when the walk was stopped.
template <class Holds>
INT uiCondWalk_Holds(const DddConditionItem* entries, WORD count, Holds&& holds) {
  if (!count) return 1;
  if (!entries) return -1;
  auto ends = [&](WORD i) { return entries[i].bConnective == 3 || entries[i].bConnective == 4; };
  bool last = false;
  WORD i = 0;
  while (i < count) {
    const INT h = holds(i);
    if (h < 0) return -1;
    last = h == 1;
    const BYTE connector = entries[i].bConnective;
    if (last) {
      if (ends(i)) return 1;
      if (connector == 2) {
        WORD j = (WORD)(i + 1);
        while (j < count && entries[j].bConnective == 2) ++j;
        if (j < count && ends(j)) return 1;
        i = (WORD)(j + 1);
        continue;
      }
      ++i;
      continue;
    }
    // A failed alternative, or a failed chain's last condition: the next
    // alternative or the next chain is tried.
    if (connector == 2 || ends(i)) {
      ++i;
      continue;
    }
    WORD k = (WORD)(i + 1);
    while (k < count && !ends(k)) ++k;
    i = k < count ? (WORD)(k + 1) : (WORD)(i + 1);
  }
  return last ? 1 : 0;
}
