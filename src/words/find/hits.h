// A search gathers its hits in a list, and has their handler turn them into an object such as a
// selection. All are function-table entries.
#pragma once

#include "words/find/session.h"

namespace zolf {

// A node of a hit list, laid out as plug-ins read it. The list is its head node, which holds the
// first hit; an empty list's head has page kEmptyHitListPage.
struct PDFindHit {
  int32_t page;
  uint16_t handler;
  uint16_t item;
  uint16_t first;
  uint16_t last;
  PDFindHit* next;
};
struct PDFindHitList : PDFindHit, KSAlloc {};

constexpr int32_t kEmptyHitListPage = -2;

PDFindHitList* PDFindHitListNew();
void PDFindHitListFree(PDFindHitList* list);

// A hit joins the first one that it touches. The session may be null; with one, a hit of no length
// can stand for the word at that offset.
void PDFindHitListAdd(PDFindHitList* list, int32_t page, uint16_t handler, uint16_t item,
                      uint16_t first, uint16_t count, PDFindSession session);
void PDFindHitListAddWord(PDFindHitList* list, int32_t page, const PDFindWord* word);

// From the hits of one handler: for kFindAll, that of the first hit. May be null; free it with
// PDFindSessionFreeObject.
void* PDFindSessionMakeObject(PDFindSession session, uint16_t handler, const PDFindHitList* list,
                              void* caller_value);

}  // namespace zolf
