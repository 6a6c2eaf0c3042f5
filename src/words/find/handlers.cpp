/*
 * Keeps the find handlers that a thread has registered. Register files a copy of each record under
 * its name's atom, then brings the list of handlers and the list of defaults up to date;
 * FindHandler and the two list entries read what it left.
 */
#include "words/find/handlers.h"

#include <cstring>

#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

static_assert(sizeof(PDFindHandlerRec) == 128 && sizeof(PDFindWordInfo) == 40);

struct Registry {
  static constexpr Layer kLayer = Layer::kWords;

  Registry() { Register(TextFindHandler()); }

  void Register(const PDFindHandlerRec& given) {
    const KSAtom name = KSAtomFromString(given.name);
    if (!records.contains(name)) {
      if (all.size() == UINT16_MAX) return;
      // Room in both lists is taken before the name is entered, so that running out of memory does
      // not leave it in records but not in all.
      all.reserve(all.size() + 1);
      defaults.reserve(all.size() + 1);
      records[name];
      all.push_back({name, 0});
    }
    // Procedures that a shorter record lacks stay null.
    PDFindHandlerRec copy = {};
    std::memcpy(&copy, &given, given.size);
    copy.name = KSAtomGetString(name);
    records[name] = copy;

    // A replacement may change the flags or the default state, so both are read anew for each
    // handler.
    defaults.clear();
    for (PDFindItemSpec& spec : all) {
      spec.flags = records[spec.name].kind_flags;
      if (records[spec.name].is_default) defaults.push_back(spec);
    }
  }

  HashMap<KSAtom, PDFindHandlerRec> records;
  Vector<PDFindItemSpec> all, defaults;  // in the order of registration
};

uint16_t HandOut(const Vector<PDFindItemSpec>& specs, const PDFindItemSpec** list) {
  if (list) *list = specs.data();
  return static_cast<uint16_t>(specs.size());
}

}  // namespace

const PDFindHandlerRec* FindHandler(KSAtom name) {
  const auto& records = ThreadSlot<Registry>().records;
  const auto found = records.find(name);
  return found == records.end() ? nullptr : &found->second;
}

void PDFindSupportRegisterHandler(const PDFindHandlerRec* handler) {
  Require(handler);
  // The size is checked before the name is read, and its upper bound keeps the copy in Register
  // within the record.
  const bool has_good_size =
      handler->size > offsetof(PDFindHandlerRec, kind_flags) && handler->size <= sizeof *handler;
  if (has_good_size && handler->name && *handler->name) ThreadSlot<Registry>().Register(*handler);
}

uint16_t PDFindSupportGetHandlers(const PDFindItemSpec** handlers) {
  return HandOut(ThreadSlot<Registry>().all, handlers);
}

uint16_t PDFindSupportGetDefaultItems(const PDFindItemSpec** items) {
  return HandOut(ThreadSlot<Registry>().defaults, items);
}

}  // namespace zolf
