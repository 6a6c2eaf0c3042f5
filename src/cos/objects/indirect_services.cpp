// What concerns indirect objects alone: their numbers, their places in the file, and saving.
#include "cos/objects/body_access.h"
#include "cos/objects/contents.h"
#include "cos/objects/loading.h"
#include "cos/objects/object_services.h"
#include "cos/objects/stream_body.h"
#include "runtime/error.h"
#include "zolf/cos_file.h"

namespace zolf {
namespace {

// Not a record for a stale handle.
Stored ExpectIndirectHandle(CosObj obj) {
  Require(cos_handle::IsIndirect(obj), kErrInvalidObject);
  return FindRecord(obj);
}

Stored FindIndirect(CosObj obj) { return cos_handle::IsIndirect(obj) ? FindRecord(obj) : Stored(); }

// A reference that no object of the file answers is found to be null only when it is read, so it
// is read before it could be given a number of its own.
Stored FindToNumber(CosObj obj) {
  const Stored found = ExpectIndirectHandle(obj);
  if (!found || found->type != CosBody::kUnread || found.doc->Backing().Provides(obj)) return found;
  return LoadRecord(found);
}

std::optional<CosFilePlace> PlaceInFile(CosObj obj, bool with_length) {
  const Stored found = FindIndirect(obj);
  if (!found || !found.doc->backing) return std::nullopt;
  return found.doc->backing->PlaceOf(obj, with_length);
}

template <typename Offset>
bool IsWithinRange(CosObj obj, const Offset* ranges, int32_t count) {
  Require(cos_handle::IsIndirect(obj) && ranges != nullptr);
  if (CosObjMustBeSaved(obj)) return false;
  std::optional<CosFilePlace> place = PlaceInFile(obj, false);
  if (place && place->object_stream != kCosNullObj) {
    place = PlaceInFile(place->object_stream, false);
  }
  if (!place) return false;
  const auto offset = static_cast<int64_t>(place->offset);
  for (int64_t i = 1; i < count; i += 2) {
    if (ranges[i - 1] < offset && offset < ranges[i]) return true;
  }
  return false;
}

}  // namespace

uint32_t CosObjGetObjNum(CosObj obj) {
  return ExpectIndirectHandle(obj) ? cos_handle::Index(obj) : 0;
}

uint32_t CosObjGetFileObjNum(CosObj obj) {
  const Stored found = ExpectIndirectHandle(obj);
  return found && found.doc->backing ? found.doc->backing->NumberOf(obj).number : 0;
}

KSBool CosObjMustBeSaved(CosObj obj) {
  ExpectIndirectHandle(obj);
  return CosObjIsChanged(obj);
}

KSBool CosObjIsChanged(CosObj obj) {
  const Stored found = FindRecord(obj);
  if (!found || found->type == CosBody::kUnread) return false;
  if (!cos_handle::IsIndirect(obj) || !found.doc->backing) return true;
  return found.doc->backing->NeedsSaving(obj, found->change_stamp);
}

void CosObjGetFilePosition(CosObj obj, uint64_t* offset, uint64_t* length, CosObj* object_stream) {
  const CosFilePlace place = PlaceInFile(obj, length != nullptr).value_or(CosFilePlace());
  if (offset) *offset = place.offset;
  if (length) *length = place.length;
  if (object_stream) *object_stream = place.object_stream;
}

KSBool CosObjRevertToFile(CosObj obj) {
  Require(cos_handle::IsIndirect(obj), kErrExpectedIndirect);
  if (PlaceInFile(obj, false)) {
    Require(CosForgetContents(obj), kErrInvalidObject);
    FindLoaded(obj);
  }
  return true;
}

uint16_t CosObjGetKnownGeneration(CosObj obj) {
  const Stored found = ExpectIndirectHandle(obj);
  const FileObjNumAndGen known =
      found && found.doc->backing ? found.doc->backing->NumberOf(obj) : FileObjNumAndGen();
  return known.number != 0 ? known.generation : kMaxGeneration;
}

FileObjNumAndGen CosObjGetIDAndGeneration(CosObj obj) {
  const Stored found = FindToNumber(obj);
  return found ? found.doc->Backing().AssignNumber(obj) : FileObjNumAndGen{0, kMaxGeneration};
}

bool CosObjReleaseUnchanged(CosObj obj) {
  const Stored found = FindIndirect(obj);
  if (!found || found->change_stamp != 0) return false;
  // A stream goes only while its data lies in the file, where reading it again finds it.
  const bool stream_in_file =
      found->type == kCosStream && found->stream->file && !found->stream->bytes;
  if (found->type != kCosDict && found->type != kCosArray && !stream_in_file) return false;
  if (!PlaceInFile(obj, false)) return false;
  constexpr uint16_t kRefused = CosBody::kWatched | CosBody::kHasWeak | CosBody::kSaveMark |
                                CosBody::kLoading | CosBody::kCached | CosBody::kPinned;
  Vector<CosObj> pending{obj};
  while (!pending.empty()) {
    const CosObj next = pending.back();
    pending.pop_back();
    CosBody* body = found.doc->StoreOf(next).Find(next);
    if (!body) return false;
    if (body->holds > 0 || (body->flags & kRefused) != 0) return false;
    if (found.doc->acquired.contains(next)) return false;
    ForEachMember(*body, [&](CosObj member) {
      if (cos_handle::IsDirectStored(member)) pending.push_back(member);
    });
  }
  return CosForgetContents(obj);
}

KSBool CosObjSetSaveMark(CosObj obj, KSBool mark) {
  Require(cos_handle::IsStored(obj), kErrInvalidObject);
  const Stored found = FindRecord(obj);
  if (!found) return false;
  found->Set(CosBody::kSaveMark, mark);
  return mark;
}

// Handles survive a linearized save, so there is nothing to refresh.
void CosObjRefreshAfterLinearizedSave(CosObj /*obj*/, CosDoc /*doc*/) {}

// A number that only a reference took names no object of the file: it reads as the null object.
CosObj CosDocGetObjByIDInTable(CosDoc doc, uint32_t number) {
  if (!Checked(doc).backing) return kCosNullObj;
  const CosObj found = doc->backing->ObjectNumbered(number);
  return found != kCosNullObj && doc->backing->IsUnanswered(number) ? kCosNullObj : found;
}

CosObj CosDocGetIndirectByNumber(CosDoc doc, uint32_t index) {
  const BodyStore& store = Checked(doc).indirect;
  const bool live =
      index > 0 && index <= store.highest_index() && store.At(index).type != CosBody::kFree;
  return live ? doc->HandleAt(index, true) : kCosNullObj;
}

uint64_t CosDocCollectObjCount(CosDoc doc) {
  if (Checked(doc).backing) doc->backing->DeclareAll();
  return doc->indirect.live_count();
}

uint64_t CosDocGetObjNumCount(CosDoc doc) {
  const uint64_t live = CosDocCollectObjCount(doc);
  if (!doc->backing) return live + 1;
  const uint64_t numbered = doc->backing->NumberedCount();
  return doc->backing->NumberingSize(live > numbered ? live - numbered : 0);
}

}  // namespace zolf

using namespace zolf;

uint32_t CosObjGetID(CosObj obj) {
  return Guard([&] {
    Require(CosValue(obj).Doc() != nullptr, kErrInvalidObject);
    if (!cos_handle::IsIndirect(obj)) return cos_handle::Index(obj);
    const Stored found = FindToNumber(obj);
    return found ? found.doc->Backing().AssignNumber(obj).number : 0;
  });
}

// An object made in memory is numbered here, as by CosObjGetID, so that it has a generation to
// answer. The library reads generations without numbering, so that a save numbers as it would.
// A number that a reference took with no object behind it has no generation of its own.
uint16_t CosObjGetGeneration(CosObj obj) {
  return Guard([&] {
    const FileObjNumAndGen id = CosObjGetIDAndGeneration(obj);
    const Stored found = FindIndirect(obj);
    return id.number != 0 && found && found.doc->Backing().IsUnanswered(id.number) ? kMaxGeneration
                                                                                   : id.generation;
  });
}

CosObj CosDocGetObjByID(CosDoc doc, uint32_t number) {
  return Guard([&] { return CosDocGetObjByIDInTable(doc, number); });
}

// These read the object first: only then is it known to be a stream, or in a collection.
KSBool CosObjGetCompressibility(CosObj obj) {
  return Guard([&] {
    const Stored found = FindLoaded(obj);
    return found && found->Has(CosBody::kCompressible);
  });
}

void CosObjSetCompressibility(CosObj obj, KSBool compressible) {
  return Guard([&] {
    const Stored found = FindLoaded(obj);
    if (!found || !cos_handle::IsIndirect(obj) || found->type == kCosStream) return;
    if (!compressible && found->collection != 0) CosObjRemoveFromCollection(obj);
    found->Set(CosBody::kCompressible, compressible);
  });
}

KSBool CosObjIsCompressed(CosObj obj) {
  return Guard([&] {
    if (!cos_handle::IsIndirect(obj)) return false;
    const Stored found = FindLoaded(obj);
    Require(found.body != nullptr, kErrInvalidObject);
    return found->collection != 0;
  });
}

KSBool CosDocObjIsWithinRange(CosObj obj, const int32_t* ranges, int32_t count) {
  return Guard([&] { return IsWithinRange(obj, ranges, count); });
}

KSBool CosDocObjIsWithinRange64(CosObj obj, const int64_t* ranges, int32_t count) {
  return Guard([&] { return IsWithinRange(obj, ranges, count); });
}
