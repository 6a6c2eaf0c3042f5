// Find handlers are the sources of searchable text. Each thread has its own registry of them, which
// starts with the handler for the words of pages.
#pragma once

#include "cos/objects/handle.h"
#include "zolf/word_finder.h"

typedef struct _t_PDFindSession* PDFindSession;

namespace zolf {

// What a handler says about the words that it delivers.
struct PDFindWordInfo {
  uint64_t size = sizeof(PDFindWordInfo);
  uint32_t layer_node = 0;
  uint32_t is_unconditional = 1;
  int32_t value1 = -1, value2 = -1;
  CosObj object = kCosNullObj;
  uint32_t extra = 0;
};

struct PDFindHitRange {
  int32_t page;
  uint16_t item, first, last;
};

// `info` may be null. Returns whether to go on.
using PDFindWordProc = KSBool (*)(PDWordFinder finder, PDWord word, const PDFindWordInfo* info,
                                  void* client_data);

// A page has any number of a handler's items; so has page -1, which stands for the document.
struct PDFindHandlerRec {
  uint64_t size;  // a shorter record lacks the later procedures
  const char* name;
  uint32_t kind_flags;
  KSBool is_default;
  uint16_t version;  // below 3, a hit of no length stands for a whole word

  void* (*create_instance)(PDFindSession session, PDDoc doc, uint32_t item_flags);
  void (*destroy_instance)(void* instance);
  KSBool (*purge)(void* instance);
  uint16_t (*get_item_count)(void* instance, int32_t page);
  // Gives the text's size in bytes. It serves when `enum_item_words` is null.
  uint32_t (*get_item_text)(void* instance, uint32_t session_flags, int32_t page, uint16_t item,
                            const char16_t** text, PDFindWordInfo* info);
  KSBool (*enum_item_words)(void* instance, uint32_t session_flags, int32_t page, uint16_t item,
                            PDFindWordProc proc, void* client_data);
  void* (*make_object_from_hits)(void* instance, const PDFindHitRange* hits, int32_t count,
                                 void* caller_value);
  KSBool (*free_object)(void* instance, void* object, KSAtom kind);
  KSBool (*check_changed)(void* instance);
  CosObj (*get_item_object)(void* instance, int32_t page, uint16_t item);
  KSBool (*is_item_visible)(void* instance, int32_t page, uint16_t item, uint32_t layer_node,
                            PDOCContext context);
  KSBool (*make_item_visible)(void* instance, int32_t page, uint16_t item, uint32_t layer_node,
                              PDOCContext context);
  // Whether the page's items can be read now.
  KSBool (*prepare_items)(void* instance, int32_t page);
};

// Names a handler for a session.
struct PDFindItemSpec {
  KSAtom name;
  uint32_t flags;
};

// Null when none has the name. The record stays in its place for as long as the thread runs.
const PDFindHandlerRec* FindHandler(KSAtom name);

// The handler named "Text". It has one item on each page, and its objects are selections: the
// caller's value points to a KSAtom, which gets their kind.
const PDFindHandlerRec& TextFindHandler();

// Function-table entries.

// Copies the record, in place of one of the same name. Ignores one without a name or of a bad size.
void PDFindSupportRegisterHandler(const PDFindHandlerRec* handler);
// These give a count. The list, which may be null, is valid until the next registration.
uint16_t PDFindSupportGetHandlers(const PDFindItemSpec** handlers);
uint16_t PDFindSupportGetDefaultItems(const PDFindItemSpec** items);

}  // namespace zolf
