// A find session binds a document to some handlers, so that a search can read their words without
// knowing where they come from. All the functions are function-table entries, and raise
// kErrBadParameter for a null session. They know a handler by its place in the session's list.
#pragma once

#include <optional>

#include "runtime/error.h"
#include "words/find/item_cache.h"
#include "words/selection/selection.h"

namespace zolf {

enum PDFindSessionFlag : uint32_t { kFindInReadingOrder = 0x1, kFindSwapsBytes = 0x2 };

// A handler with its instance for one session. A handler that made no instance keeps its record,
// but none of its procedures is called.
struct BoundHandler {
  PDFindHandlerRec procs = {};  // all null when the session's list names no usable handler
  void* instance = nullptr;
};

}  // namespace zolf

struct _t_PDFindSession : zolf::words::OfDocument {
  using OfDocument::OfDocument;
  ~_t_PDFindSession();

  // Page -1 stands for the document.
  bool HasPage(int32_t page) const { return page >= -1 && page < PDDocGetNumPages(doc); }
  // An unbound one for a number outside the list.
  const zolf::BoundHandler& Handler(uint16_t number) const;

  uint32_t flags = 0;
  zolf::WordFinderPtr finder;
  zolf::Vector<zolf::PDFindItemSpec> specs;
  zolf::Vector<zolf::BoundHandler> handlers;  // one for each of them
  zolf::words::ItemCache cache;
  // The record that a prefetch ran out of time on, which the next one reads on first.
  std::optional<zolf::words::ItemKey> pending;
};

namespace zolf {

inline _t_PDFindSession& Checked(PDFindSession session) {
  Require(session);
  return *session;
}

// The session has a finder of its own, like `finder` if that is not null, which must then give
// UTF-16 of this document by version 3 or later. Without `specs` the default handlers serve.
PDFindSession PDFindSupportCreateSession(PDDoc doc, PDWordFinder finder, uint32_t flags,
                                         const PDFindItemSpec* specs, uint16_t count);
void PDFindSupportReleaseSession(PDFindSession session);

uint16_t PDFindSessionGetItems(PDFindSession session, const PDFindItemSpec** specs);
// kFindAll when the session has no handler of that name.
uint16_t PDFindSessionFindItem(PDFindSession session, KSAtom name);
uint16_t PDFindSessionGetHandlerVersion(PDFindSession session, uint16_t handler);
uint16_t PDFindSessionGetItemCount(PDFindSession session, int32_t page, uint16_t handler);
// Whether the text of a handler, or of any for kFindAll, has changed. It is then read anew.
KSBool PDFindSessionCheckHandlers(PDFindSession session, uint16_t handler);

// What a handler cannot be asked has no object, and is visible.
CosObj PDFindSessionGetItemObject(PDFindSession session, int32_t page, uint16_t handler,
                                  uint16_t item);
KSBool PDFindSessionIsItemVisible(PDFindSession session, int32_t page, uint16_t handler,
                                  uint16_t item, uint32_t layer_node, PDOCContext context);
KSBool PDFindSessionIsWordVisible(PDFindSession session, int32_t page, const PDFindWord* word,
                                  PDOCContext context);
KSBool PDFindSessionMakeWordVisible(PDFindSession session, int32_t page, const PDFindWord* word,
                                    PDOCContext context);
void PDFindSessionFreeObject(PDFindSession session, void* object, KSAtom kind);

}  // namespace zolf
