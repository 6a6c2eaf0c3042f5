/*
 * Builds a document's objects from what a reader has parsed, and turns loaded ones back into
 * unread ones. An indirect object is first declared as an unread record; the Make functions then
 * build direct values, and a Fill function gives the record its contents, once, unless
 * CosForgetContents makes it unread again. Members are tied to their container as the last step,
 * so a call that raises earlier leaves them without one.
 */
#include "cos/objects/loading.h"

#include <algorithm>
#include <cstring>

#include "cos/objects/contents.h"
#include "cos/objects/lifetime.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

Stored ExpectUnread(CosObj obj) {
  const Stored found = FindRecord(obj);
  // Refusing a record that is already filled keeps a second fill from overwriting contents that
  // would then never be freed.
  Require(found && found->type == CosBody::kUnread, kErrInvalidObject);
  return found;
}

void AdoptMembers(Stored container) {
  ForEachMember(*container.body,
                [&](CosObj member) { SetContainer(container.doc, member, container.obj); });
}

// Makes an unread object an empty container with room for `capacity` members, and calls
// `fill(record)`. Should either raise, the object is unread again.
template <typename Fill>
void FillIndirectContainer(CosObj unread, CosType type, size_t capacity, Fill fill) {
  Require(capacity <= INT32_MAX, kErrMemoryManager);
  const Stored target = ExpectUnread(unread);
  target->type = static_cast<uint8_t>(type);
  ScopeExit undo([&] {
    FreeOwnMemory(target.doc, *target.body);
    target->size = target->capacity = 0;
    target->Set(CosBody::kPooled, false);
    target->type = CosBody::kUnread;
  });
  SetCapacity(target.doc, *target.body, static_cast<uint32_t>(capacity));
  fill(target);
  undo.Dismiss();
  AdoptMembers(target);
}

}  // namespace

CosObj CosDeclareIndirect(CosDoc doc) { return NewRecord(doc, true, CosBody::kUnread).obj; }

CosObj CosMakeInteger(CosDoc doc, int64_t value) {
  // Inline values run from -2^57 to 2^57 - 1. The value 2^57 has bit 57 set, so SignExtend reads
  // it back as -2^57 and it goes to the thread's table; the handle then carries its index there
  // and bit 58.
  if (cos_handle::FitsInline(value)) return cos_handle::MakeInteger(value);
  const uint32_t index = Checked(doc).globals.big_integers.Intern(value, doc->integers_used);
  return cos_handle::MakeInline(kCosInteger, cos_handle::kBigIntegerBit | index);
}

CosObj CosMakeName(CosDoc doc, std::string_view text) {
  return CosValue::Name(CosName::FromText(doc, text));
}

CosObj CosMakeString(CosDoc doc, std::string_view bytes, bool hex) {
  const Stored string = NewString(doc, false, bytes);
  string->Set(CosBody::kHex, hex);
  return string.obj;
}

CosObj CosMakeArray(CosDoc doc, std::span<const CosObj> elements) {
  Require(elements.size() <= INT32_MAX, kErrMemoryManager);
  const auto size = static_cast<uint32_t>(elements.size());
  const Stored array = NewObject(doc, false, kCosArray, size);
  array->size = size;
  std::copy(elements.begin(), elements.end(), array->elements().begin());
  AdoptMembers(array);
  return array.obj;
}

CosObj CosMakeDict(CosDoc doc, std::span<const DictEntry> entries) {
  Require(entries.size() <= INT32_MAX, kErrMemoryManager);
  const Stored dict = NewObject(doc, false, kCosDict, static_cast<uint32_t>(entries.size()));
  for (const DictEntry& entry : entries) {
    // For /A 1 /A 2 the second pass finds the entry made by the first and overwrites its value. A
    // direct object dropped in this way gets no container, so CosStoreCollectOrphans can free it.
    FindOrAddEntry(doc, *dict.body, entry.key()).value = entry.value;
  }
  AdoptMembers(dict);
  return dict.obj;
}

void CosFillIndirect(CosObj unread, CosObj value) {
  const Stored target = ExpectUnread(unread);
  if (!cos_handle::IsStored(value)) {
    const CosScalar scalar = ReadScalar(value);
    if (scalar.type == kCosReal) return CosFillIndirectReal(unread, scalar.real, scalar.digits);
    target->type = static_cast<uint8_t>(scalar.type);
    target->integer = scalar.integer;
    return;
  }
  Require(cos_handle::IsDirectStored(value), kErrIllegalReference);
  const Stored source = FindResident(value);
  Require(source && source.doc == target.doc, kErrInvalidObject);
  target->type = source->type;
  target->contents = source->contents;
  target->size = source->size;
  target->capacity = source->capacity;
  // Added to the flags already there, so that kCompressible, set when the object was declared,
  // stays.
  target->flags |= source->flags;
  // Frees the bare record, not through FreeObject, which would release the contents that the
  // target now owns. From here on `value` is stale.
  target.doc->direct.Free(cos_handle::Index(value));
  // Until this runs, the members still name the old record as their container.
  AdoptMembers(target);
}

void CosFillIndirectArray(CosObj unread, std::span<const CosObj> elements) {
  FillIndirectContainer(unread, kCosArray, elements.size(), [&](Stored array) {
    array->size = static_cast<uint32_t>(elements.size());
    std::copy(elements.begin(), elements.end(), array->elements().begin());
  });
}

void CosFillIndirectDict(CosObj unread, std::span<const DictEntry> entries) {
  FillIndirectContainer(unread, kCosDict, entries.size(), [&](Stored dict) {
    for (const DictEntry& entry : entries) {
      FindOrAddEntry(dict.doc, *dict.body, entry.key()).value = entry.value;
    }
  });
}

void CosFillIndirectReal(CosObj unread, double value, int digits) {
  const Stored target = ExpectUnread(unread);
  target->type = kCosReal;
  target->real = value;
  // The ceiling is 16 digits where an inline real has 13: 3 becomes 6, 15 stays, 20 becomes 16.
  target->digits = static_cast<uint8_t>(
      std::clamp(digits, cos_handle::kMinDigits, cos_handle::kMaxIndirectDigits));
}

void CosFillIndirectStream(CosObj unread, CosObj dict, const CosStreamExtent& extent) {
  const Stored target = ExpectUnread(unread);
  // Following a reference here could lead back to this very object.
  const CosObj type = CosDict(dict).Get(atoms::Type);
  auto* stream = new StreamBody;
  stream->dict = dict;
  stream->file = extent.file;
  stream->position = extent.position;
  stream->length = extent.length;
  stream->verified = extent.verified;
  target->type = kCosStream;
  target->stream = stream;
  // A declared object starts out compressible, but PDF does not allow a stream inside an object
  // stream.
  target->Set(CosBody::kCompressible, false);
  // This compares handles, so a /Type given as a reference matches neither name and both flags end
  // up false.
  target->Set(CosBody::kObjectStream, type == CosValue::Name(atoms::ObjStm));
  target->Set(CosBody::kXrefStream, type == CosValue::Name(atoms::XRef));
  AdoptMembers(target);
}

bool CosForgetContents(CosObj obj) {
  const Stored found = FindRecord(obj);
  if (!found || !cos_handle::IsIndirect(obj) || found->holds > 0) return false;
  if (found->type != CosBody::kUnread) ClearObject(found);
  // ClearObject leaves the record typed as null, so this has to come after it.
  found->type = CosBody::kUnread;
  // CosObjReleaseUnchanged takes zero to mean unchanged, so an edit thrown away here no longer
  // counts as one.
  found->change_stamp = 0;
  return true;
}

}  // namespace zolf
