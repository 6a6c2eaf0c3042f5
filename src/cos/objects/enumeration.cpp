// Handing the members of a container, or the objects of a document, to a caller's procedure.
#include <algorithm>
#include <span>
#include <utility>

#include "cos/objects/body_access.h"
#include "cos/objects/names.h"
#include "cos/objects/stream_body.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Known to the document for as long as it runs, which keeps the procedure from closing that.
class RunningEnumeration : public CosEnumeration {
 public:
  RunningEnumeration(CosDoc doc, CosObj over) : doc_(doc) {
    container = over;
    doc_->enumerations.push_back(this);
  }
  RunningEnumeration(const RunningEnumeration&) = delete;
  RunningEnumeration& operator=(const RunningEnumeration&) = delete;
  ~RunningEnumeration() { doc_->enumerations.pop_back(); }

 private:
  CosDoc doc_;
};

bool EnumArray(const CosBody& array, CosEnumeration& walk, CosObjEnumProc proc, void* data) {
  while (true) {
    const std::span<const CosObj> elements =
        walk.detached ? std::span<CosObj>(walk.rest) : array.elements();
    if (walk.next >= elements.size()) return true;
    if (!proc(elements[walk.next++], kCosNullObj, data)) return false;
  }
}

bool EnumDict(CosDict dict, CosObjEnumProc proc, void* data) {
  Vector<CosEntry> entries;
  for (const CosEntry entry : dict) entries.push_back(entry);
  for (const CosEntry& entry : entries) {
    if (!entry.value.IsNull() && !proc(NameObjectOfKey(entry.key), entry.value, data)) return false;
  }
  return true;
}

// Numbers run from 1 to about the count of objects, so each object can go straight to its
// number's place instead of being sorted. False, with nothing appended, if the numbers are spread
// too thinly for that or one is held twice.
bool AppendInPlaces(std::span<const std::pair<uint32_t, CosObj>> numbered, uint32_t highest,
                    Vector<CosObj>& objects) {
  if (highest / 2 > numbered.size()) return false;
  Vector<CosObj> places(size_t{highest} + 1, kCosNullObj);
  for (const auto& [number, obj] : numbered) {
    if (places[number] != kCosNullObj) return false;
    places[number] = obj;
  }
  for (const CosObj obj : places) {
    if (obj != kCosNullObj) objects.push_back(obj);
  }
  return true;
}

// In the order of their numbers; those made in memory, which have none yet, follow in the order
// they were made.
Vector<CosObj> IndirectByNumber(CosDoc doc) {
  Vector<std::pair<uint32_t, CosObj>> numbered;
  Vector<CosObj> unnumbered;
  numbered.reserve(doc->indirect.highest_index());
  uint32_t highest = 0;
  for (uint32_t index = 1; index <= doc->indirect.highest_index(); ++index) {
    if (doc->indirect.At(index).type == CosBody::kFree) continue;
    const CosObj obj = doc->HandleAt(index, true);
    const uint32_t number = doc->backing ? doc->backing->NumberOf(obj).number : 0;
    if (number == 0) {
      unnumbered.push_back(obj);
      continue;
    }
    numbered.emplace_back(number, obj);
    highest = std::max(highest, number);
  }
  Vector<CosObj> objects;
  objects.reserve(numbered.size() + unnumbered.size());
  if (!AppendInPlaces(numbered, highest, objects)) {
    std::ranges::sort(numbered, {}, &std::pair<uint32_t, CosObj>::first);
    for (const auto& [number, obj] : numbered) objects.push_back(obj);
  }
  objects.insert(objects.end(), unnumbered.begin(), unnumbered.end());
  return objects;
}

}  // namespace
}  // namespace zolf

using namespace zolf;

KSBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* client_data) {
  return Guard([&]() -> bool {
    Require(proc != nullptr, kErrExpectedProcedure);
    const Stored found = FindResident(obj);
    if (!found) return true;
    const HeldBody body(found);
    RunningEnumeration walk(found.doc, obj);
    switch (body->type) {
      case kCosArray:
        return EnumArray(*body, walk, proc, client_data);
      case kCosDict:
        return EnumDict(obj, proc, client_data);
      case kCosStream:
        return proc(body->stream->dict, kCosNullObj, client_data);
      default:
        return true;
    }
  });
}

KSBool CosDocEnumIndirect(CosDoc doc, CosObjEnumProc proc, void* client_data) {
  return Guard([&] {
    Checked(doc);
    Require(proc != nullptr, kErrExpectedProcedure);
    if (doc->backing) doc->backing->DeclareAll();
    const RunningEnumeration walk(doc, kCosNullObj);
    const uint32_t highest = doc->indirect.highest_index();
    for (const CosObj obj : IndirectByNumber(doc)) {
      // The procedure may have freed it.
      if (FindRecord(obj) && !proc(obj, kCosNullObj, client_data)) return false;
    }
    // Those that the procedure made.
    for (uint32_t index = highest + 1; index <= doc->indirect.highest_index(); ++index) {
      if (doc->indirect.At(index).type == CosBody::kFree) continue;
      if (!proc(doc->HandleAt(index, true), kCosNullObj, client_data)) return false;
    }
    return true;
  });
}
