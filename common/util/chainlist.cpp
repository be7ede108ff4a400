/*
 * Keeps a singly linked list that is pushed at the head but indexed from the tail. Lookups by key
 * and by index both yield a node together with its predecessor, which unlink needs to close the
 * gap. The count must change with every insertion and removal, because index lookups use it to
 * turn an index into a distance from the head.
 */
#include "util/chainlist.h"

namespace {

// The wildcard works only in the search argument: a node stored with key2 0xFFFF is found by a
// search for 0xFFFF, not by one for 5.
bool keysMatch(const ChainListNode* n, DWORD key1, DWORD key2) {
  return n->key1 == key1 && (key2 == CHAINLIST_ANY_KEY2 || n->key2 == key2);
}

ChainListNode* newNode(DWORD key1, DWORD key2, LPVOID data) {
  auto* n = (ChainListNode*)GlobalAlloc(GPTR, sizeof(ChainListNode));
  if (n) {
    n->key1 = key1;
    n->key2 = key2;
    n->data = data;
  }
  return n;
}

// The node at that index from the oldest, and the node before it in list order.
ChainListNode* nodeAtIndex(ChainList* list, DWORD index, ChainListNode** previous) {
  *previous = nullptr;
  if (index >= list->count) return nullptr;
  // With 5 nodes, index 4 is the head itself and index 1 lies 3 steps behind it.
  DWORD fromHead = list->count - 1 - index;
  ChainListNode* n = list->head;
  for (DWORD i = 0; n && i < fromHead; ++i) {
    *previous = n;
    n = n->next;
  }
  return n;
}

// previous must be the node directly before node, or null when node is the head; otherwise other
// nodes drop out of the list.
void unlink(ChainList* list, ChainListNode* node, ChainListNode* previous) {
  if (previous)
    previous->next = node->next;
  else
    list->head = node->next;
  GlobalFree(node);
  --list->count;
}

}  // namespace

ChainList* uiComChainListCreate(void) { return (ChainList*)GlobalAlloc(GPTR, sizeof(ChainList)); }

INT uiComChainListAdd(ChainList* list, DWORD key1, DWORD key2, LPVOID data) {
  if (!list || !data) return 0;
  ChainListNode* n = newNode(key1, key2, data);
  if (!n) return 0;
  n->next = list->head;
  list->head = n;
  ++list->count;
  return 1;
}

ChainListNode* uiComChainListSearchForChainList(ChainList* list, DWORD key1, DWORD key2,
                                                ChainListNode** previous) {
  if (previous) *previous = nullptr;
  if (!list) return nullptr;
  ChainListNode* before = nullptr;
  for (ChainListNode* n = list->head; n; before = n, n = n->next) {
    if (keysMatch(n, key1, key2)) {
      if (previous) *previous = before;
      return n;
    }
  }
  return nullptr;
}

LPVOID uiComChainListSearch(ChainList* list, DWORD key1, DWORD key2) {
  ChainListNode* n = uiComChainListSearchForChainList(list, key1, key2, nullptr);
  return n ? n->data : nullptr;
}

INT uiComChainListDelete(ChainList* list, DWORD key1, DWORD key2) {
  ChainListNode* previous = nullptr;
  ChainListNode* n = uiComChainListSearchForChainList(list, key1, key2, &previous);
  if (!n) return 0;
  unlink(list, n, previous);
  return 1;
}

INT uiComChainListDestroy(ChainList** list) {
  if (!list) return 0;
  if (!*list) return 1;
  ChainListNode* n = (*list)->head;
  while (n) {
    ChainListNode* next = n->next;
    GlobalFree(n);
    n = next;
  }
  GlobalFree(*list);
  *list = nullptr;
  return 1;
}

LPVOID uiComChainListSeqSearchStart(ChainList* list, ChainListNode** cursor) {
  if (cursor) *cursor = nullptr;
  if (!list || !list->head) return nullptr;
  return uiComChainListSeqSearchNext(list->head, cursor);
}

LPVOID uiComChainListSeqSearchNext(ChainListNode* cursor, ChainListNode** next) {
  if (next) *next = nullptr;
  if (!cursor) return nullptr;
  // The cursor moves on before the data is answered, so the caller may delete the node just
  // answered before the next call, but not the one under the cursor.
  if (next) *next = cursor->next;
  return cursor->data;
}

LPVOID uiComChainListGetDataByIndex(ChainList* list, DWORD index) {
  if (!list) return nullptr;
  ChainListNode* previous;
  ChainListNode* n = nodeAtIndex(list, index, &previous);
  return n ? n->data : nullptr;
}

INT uiComChainListDeleteByIndex(ChainList* list, DWORD index) {
  if (!list) return 0;
  ChainListNode* previous;
  ChainListNode* n = nodeAtIndex(list, index, &previous);
  if (!n) return 0;
  unlink(list, n, previous);
  return 1;
}

INT uiComChainListAddByIndex(ChainList* list, DWORD index, DWORD key1, DWORD key2, LPVOID data) {
  if (!list) return 0;
  ChainListNode* previous;
  ChainListNode* occupant = nodeAtIndex(list, index, &previous);
  // An index equal to count has no occupant, so this cannot add at the newest end or fill an empty
  // list; uiComChainListAdd does that.
  if (!occupant) return 0;
  ChainListNode* n = newNode(key1, key2, data);
  if (!n) return 0;
  // Indices grow towards the head, so the new node goes right behind the
  // former occupant, which thereby moves up by one.
  n->next = occupant->next;
  // With A, B, C from the oldest, inserting X at index 1 gives A, X, B, C, and B is now at index
  // 2.
  occupant->next = n;
  ++list->count;
  return 1;
}

INT uiGetDlgID(ChainList* list) { return list ? (INT)list->count : -1; }
