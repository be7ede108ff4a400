// The generic linked list behind every runtime table of the property sheets.
// Nodes are pushed at the head, so the newest comes first in a walk; an index
// counts from the oldest node (0). The list keeps data pointers only and never
// frees the data.
#pragma once
#include "plat/win.h"

// A search with this second key matches any second key.
#define CHAINLIST_ANY_KEY2 0xFFFF

struct ChainListNode {
  DWORD key1;
  DWORD key2;
  ChainListNode* next;  // the next older node
  LPVOID data;
};

struct ChainList {
  DWORD count;
  ChainListNode* head;  // the newest node
};

// A new empty list; null when memory is exhausted.
ChainList* uiComChainListCreate(void);
// Pushes a node holding `data` at the head: 1, or 0 for a null list or data
// or when memory is exhausted.
INT uiComChainListAdd(ChainList* list, DWORD key1, DWORD key2, LPVOID data);
// Data of the newest node whose keys match; null when none.
LPVOID uiComChainListSearch(ChainList* list, DWORD key1, DWORD key2);
// The newest matching node itself, and through `previous` the node before it
// in list order (null when it is the head); null when none.
ChainListNode* uiComChainListSearchForChainList(ChainList* list, DWORD key1, DWORD key2,
                                                ChainListNode** previous);
// Unlinks and frees the newest matching node: 1, or 0 when none.
INT uiComChainListDelete(ChainList* list, DWORD key1, DWORD key2);
// Frees every node and the head and clears *list: 1, or 0 for a null pointer.
INT uiComChainListDestroy(ChainList** list);
// A walk from the newest node: each call answers a node's data and moves the
// cursor to the next node; null at the end.
LPVOID uiComChainListSeqSearchStart(ChainList* list, ChainListNode** cursor);
LPVOID uiComChainListSeqSearchNext(ChainListNode* cursor, ChainListNode** next);
// Data at that index (0 = oldest); null when index >= count.
LPVOID uiComChainListGetDataByIndex(ChainList* list, DWORD index);
// Unlinks and frees the node at that index: 1, or 0 when out of range.
INT uiComChainListDeleteByIndex(ChainList* list, DWORD index);
// Inserts a node that takes that index; the former occupant moves to
// index + 1. 1, or 0 when index >= count or memory is exhausted.
INT uiComChainListAddByIndex(ChainList* list, DWORD index, DWORD key1, DWORD key2, LPVOID data);
// The list's count of nodes; -1 for a null list.
INT uiGetDlgID(ChainList* list);
