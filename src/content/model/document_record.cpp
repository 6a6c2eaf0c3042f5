/*
 * Keeps track of which page-content object stands for which Cos object in each document, and of a
 * thread's records, interned attributes and scratch document. PDEDocFromCosDoc makes a
 * PDEDocRecord in the document's slots on first use; the record enters itself in the thread's
 * PDEGlobals, and look-ups by Cos document search that list. When a document closes or is purged,
 * its registered objects are given Cos objects in the scratch document and are registered there
 * instead. PDEFindDocRecord makes nothing, so taking an object out of the maps does not bring a
 * record into being.
 */
#include "content/model/document_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "content/model/color_space.h"
#include "content/model/graphic_element.h"
#include "content/model/utilities.h"
#include "cos/objects/document_access.h"
#include "document/document.h"
#include "runtime/startup_code.h"
#include "zolf/cos_doc.h"
#include "zolf/cos_file.h"
#include "zolf/save.h"

using namespace zolf;

namespace zolf {

// --- PDEDocResRec ---

void PDEDocResRec::Record(CosValue obj, _t_PDEObject* object) {
  // A direct object cannot be looked up from the Cos side, so just the way from object to handle
  // is kept, and an earlier entry for the object stays.
  if (!obj.IsIndirect()) {
    object_map_.try_emplace(object, obj.handle());
    return;
  }
  // If A already stands for Cos object 12, recording B for 12 changes neither map. If A is
  // recorded for 12 and then for 15, both Cos objects lead to A, and A leads to 15.
  if (cos_map_.try_emplace(obj.handle(), object).second) object_map_[object] = obj.handle();
}

_t_PDEObject* PDEDocResRec::Lookup(CosValue obj) const {
  if (!obj.IsIndirect()) return nullptr;
  const auto found = cos_map_.find(obj.handle());
  return found == cos_map_.end() ? nullptr : found->second;
}

std::optional<CosObj> PDEDocResRec::FindCosObj(const _t_PDEObject* object) const {
  const auto found = object_map_.find(object);
  return found == object_map_.end() ? std::nullopt : std::optional(found->second);
}

void PDEDocResRec::Forget(CosValue obj, const _t_PDEObject* object) {
  if (!obj.IsIndirect()) return;
  // Another object may have been made for the same Cos object; its entry stays.
  const auto found = cos_map_.find(obj.handle());
  if (found != cos_map_.end() && found->second == object) cos_map_.erase(found);
  // The object may lead to a newer Cos object by now: recorded for 12 and then 15, it keeps its
  // entry for 15 when 12 is forgotten.
  const auto mapped = object_map_.find(object);
  if (mapped != object_map_.end() && mapped->second == obj.handle()) object_map_.erase(mapped);
}

void PDEDocResRec::ForgetObject(const _t_PDEObject* object) {
  if (const auto found = object_map_.find(object); found != object_map_.end()) {
    const auto entry = cos_map_.find(found->second);
    if (entry != cos_map_.end() && entry->second == object) cos_map_.erase(entry);
    object_map_.erase(found);
  }
  object_copies_.erase(object);
  // The object may also be the copy of another one. Copies are the map's values, so finding them
  // takes a walk over the whole map.
  std::erase_if(object_copies_, [&](const auto& entry) { return entry.second == object; });
  written_back_.erase(object);
  ext_gstates_.erase(object);
}

bool PDEDocResRec::LookupOrAddResourceCopy(CosObj source, CosObj* copy) {
  const auto [entry, added] = resource_copies_.try_emplace(source, *copy);
  if (!added) *copy = entry->second;
  return !added;
}

void PDEDocResRec::AddObjectCopy(const _t_PDEObject* object, _t_PDEObject* copy) {
  // The latest copy replaces an earlier one, whereas resource and group copies keep the first.
  object_copies_[object] = copy;
}

_t_PDEObject* PDEDocResRec::FindObjectCopy(const _t_PDEObject* object) const {
  const auto found = object_copies_.find(object);
  return found == object_copies_.end() ? nullptr : found->second;
}

void PDEDocResRec::RemoveObjectCopy(const _t_PDEObject* object) { object_copies_.erase(object); }

_t_PDEObject* PDEDocResRec::FindExtGState(const _t_PDEObject* key) const {
  const auto found = ext_gstates_.find(key);
  return found == ext_gstates_.end() ? nullptr : found->second.get();
}

void PDEDocResRec::AddExtGState(const _t_PDEObject* key, _t_PDEObject* state) {
  // This map holds a reference, so the state lives at least as long as its entry; object_copies_
  // holds bare pointers.
  ext_gstates_[key] = Ref(state);
}

void PDEDocResRec::RemoveExtGState(const _t_PDEObject* key) { ext_gstates_.erase(key); }

bool PDEDocResRec::MapOCG(CosObj source, CosObj* group) {
  const auto [entry, added] = ocg_copies_.try_emplace(source, *group);
  if (!added) *group = entry->second;
  return !added;
}

// The code 81 40 is laid out as 00 00 81 40 and read from the last byte to the first, which gives
// 0x40810000; the single byte 41 gives 0x41000000. Building the number by shifts gives the same
// key whatever the machine's byte order. Of a code longer than four bytes, the last four count.
uint32_t CodePointKey(ByteSpan code) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  const size_t length = std::min<size_t>(code.size(), 4);
  std::memcpy(bytes + 4 - length, code.data() + code.size() - length, length);
  uint32_t key = 0;
  for (int i = 3; i >= 0; --i) key = (key << 8) | bytes[i];
  return key;
}

// Handed out as a reference, so that the codes stay valid for the caller even if ForgetFont runs
// meanwhile.
Ref<CodePointsRec> PDEDocResRec::FindCodePoints(const _t_PDEObject* font) const {
  const auto found = code_points_.find(font);
  return found == code_points_.end() ? nullptr : found->second;
}

CodePointsRec& PDEDocResRec::EnsureCodePoints(const _t_PDEObject* font, bool is_mb, bool is_gid) {
  Ref<CodePointsRec>& entry = code_points_[font];
  // The flags count when the entry is made; a later call with other flags gets the first record
  // unchanged.
  if (!entry) {
    if (is_gid && !is_mb) KSAssertFailed(__FILE__, __LINE__, "!isGID || isMB");
    entry = Ref(new CodePointsRec);
    entry->is_mb = is_mb;
    entry->is_gid = is_gid;
  }
  return *entry;
}

const PDEFontAttrs* PDEDocResRec::FindFontAttrs(const _t_PDEObject* font) const {
  const auto found = font_attrs_.find(font);
  return found == font_attrs_.end() ? nullptr : &found->second;
}

void PDEDocResRec::CacheFontAttrs(const _t_PDEObject* font, const PDEFontAttrs& attrs) {
  font_attrs_.try_emplace(font, attrs);
}

void PDEDocResRec::ForgetFont(const _t_PDEObject* font) {
  font_attrs_.erase(font);
  code_points_.erase(font);
}

void PDEDocResRec::Empty() {
  object_map_.clear();
  code_points_.clear();
  font_attrs_.clear();
  cos_map_.clear();
  resource_copies_.clear();
  object_copies_.clear();
  written_back_.clear();
  ocg_copies_.clear();
  // The states hold references, which may end objects that take themselves out of this record.
  auto states = std::move(ext_gstates_);
  // A moved-from map has no promised content, so it is cleared outright. The states end with the
  // local at the closing brace, when the member is empty and can take further erasures.
  ext_gstates_.clear();
}

// --- PDEDocRecord ---

PDEDocRecord::PDEDocRecord(PDDoc doc) : doc_(doc), cos_(doc->cos), globals_(&PDEGetGlobals()) {
  globals_->AddRecord(this);
}

PDEDocRecord::~PDEDocRecord() {
  // The states go while their dictionaries are still this document's.
  written_ext_gstates_.clear();
  // Null after Detach, when the thread's globals ended before this document; then there is no list
  // to leave and no scratch document to move to.
  if (globals_) {
    // A failed move must neither raise out of the destructor nor skip RemoveRecord, which would
    // leave a dangling pointer in the list.
    Try([&] { MoveObjectsToScratch(); });
    globals_->RemoveRecord(this);
    // The scratch document goes once the last object that it held has gone with it.
    PDEGlobals* const globals = globals_;
    // Closing the scratch document brings its own record here. It drops the handle and does not
    // close the document a second time.
    if (doc_ == globals->FindScratchDoc()) {
      globals->ForgetScratchDoc();
    } else if (const PDDoc scratch = globals->FindScratchDoc()) {
      const PDEDocRecord* scratch_record = globals->FindRecord(scratch->cos);
      // Objects moved just above are registered there by now and keep the scratch document open.
      if (!scratch_record || scratch_record->registered_count() == 0) {
        Try([&] { globals->CloseScratchDoc(); });
      }
    }
  }
  resources_.Empty();
}

void PDEDocRecord::Register(_t_PDEObject* object) {
  // Registering an object again keeps its first number. The counter still goes up, so the numbers
  // may have gaps; only their order matters.
  registered_.try_emplace(object, next_serial_++);
}

// The hash map has no dependable order, so the objects are sorted by serial number. The result is
// a separate list, which lets a caller walk it while registered_ changes.
Vector<_t_PDEObject*> PDEDocRecord::RegisteredInOrder() const {
  Vector<std::pair<uint64_t, _t_PDEObject*>> ordered;
  ordered.reserve(registered_.size());
  for (const auto& [object, serial] : registered_) {
    ordered.emplace_back(serial, const_cast<_t_PDEObject*>(object));
  }
  std::sort(ordered.begin(), ordered.end());
  Vector<_t_PDEObject*> objects;
  objects.reserve(ordered.size());
  for (const auto& entry : ordered) objects.push_back(entry.second);
  return objects;
}

void PDEDocRecord::MoveObjectsToScratch() {
  // An empty record returns before ScratchDoc(), which could otherwise make a document for
  // nothing.
  if (!globals_ || doc_ == globals_->FindScratchDoc() || registered_.empty()) return;
  // Runs even when a step below raises, so that no moved object stays registered here as well.
  ScopeExit clear([&] { registered_.clear(); });
  const PDDoc scratch = globals_->ScratchDoc();
  PDEDocRecord& scratch_record = PDEDocFromCosDoc(scratch->cos);
  for (_t_PDEObject* object : RegisteredInOrder()) {
    // An object may have gone while an earlier one moved.
    if (!registered_.contains(object)) continue;
    Require(IsValidType(object->GetType()), kErrPDEWrongType);
    scratch_record.Register(object);
    CosObj copy = kCosNullObj;
    // One object that cannot be copied is left with the null object, and the others still move.
    const KSErrorCode code = Try([&] { copy = object->GetCosObjForDoc(scratch->cos); });
    // Logging has a Try of its own, so that a failure to log does not stop the loop.
    if (code != kNoError) Try([&] { PELogHandled(cos_, code, __FILE_NAME__, __LINE__); });
    if (!CosValue(copy)) KSAssertFailed(__FILE__, __LINE__, "CosObjValid(newObj)");
    object->SetCosObj(copy, false);
  }
}

void PDEDocRecord::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) const {
  for (_t_PDEObject* object : RegisteredInOrder()) object->Dump(level + 1, proc, client_data);
}

// --- PDEGlobals ---

bool InternedAttrsLess::operator()(const InternedAttrs* a, const InternedAttrs* b) const {
  // Sizes are compared first, so memcmp reads no further than either record's bytes. The order is
  // therefore not alphabetical: FF FF comes before 00 00 00.
  if (a->size != b->size) return a->size < b->size;
  return std::memcmp(a->data, b->data, a->size) < 0;
}

PDEGlobals::~PDEGlobals() {
  // Comes first, because the scratch document's record uses these globals and leaves the list as
  // it closes.
  Try([&] { CloseScratchDoc(); });
  // The documents of these records outlive the globals; with the pointer cleared, their
  // destructors do not reach back here.
  for (PDEDocRecord* record : records_) record->Detach();
  for (InternedAttrs* attrs : attrs_) KSfree(attrs);
}

PDEDocRecord* PDEGlobals::FindRecord(CosDoc doc) const {
  for (PDEDocRecord* record : records_) {
    if (record->cos() == doc) return record;
  }
  return nullptr;
}

void PDEGlobals::AddRecord(PDEDocRecord* record) {
  if (FindRecord(record->cos())) KSAssertFailed(__FILE__, __LINE__, "no record yet");
  records_.push_back(record);
}

void PDEGlobals::RemoveRecord(const PDEDocRecord* record) { std::erase(records_, record); }

Vector<PDEDocRecord*> PDEGlobals::Records() const { return records_; }

PDDoc PDEGlobals::ScratchDoc() {
  if (!scratch_) {
    const PDDocCreateParams params{sizeof params, kPDDocCreateWithoutInfo};
    scratch_ = PDDocCreateWithParams(&params);
    scratch_->is_scratch = true;
  }
  return scratch_;
}

void PDEGlobals::CloseScratchDoc() {
  // The handle stays while the document closes, so that its record knows it for the scratch one.
  if (scratch_) PDDocClose(scratch_);
  scratch_ = nullptr;
}

const uint8_t* PDEGlobals::InternAttrs(const void* data, uint32_t size) {
  // A key for searching only: it points at the caller's bytes and never enters the set. The
  // comparison reads size and data, so the count of 0 plays no part.
  const InternedAttrs key{0, size, static_cast<const uint8_t*>(data)};
  if (const auto found = attrs_.find(const_cast<InternedAttrs*>(&key)); found != attrs_.end()) {
    ++(*found)->ref_count;
    return (*found)->data;
  }
  // Record and bytes share one block, the bytes right after the record. ReleaseAttrs relies on
  // that to step back from the bytes to the record, and one KSfree frees both.
  auto* made = static_cast<InternedAttrs*>(KSmallocOrRaise(sizeof(InternedAttrs) + size));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(made + 1);
  if (size) std::memcpy(bytes, data, size);
  *made = {1, size, bytes};
  // Covers a raise from the insertion, after which nothing else would own the block.
  ScopeExit free_on_failure([&] { KSfree(made); });
  attrs_.insert(made);
  free_on_failure.Dismiss();
  return bytes;
}

// Takes a pointer that InternAttrs returned. Interning the same 8 bytes twice gives one pointer
// with a count of 2; the first release leaves 1, and the second removes and frees the record.
void PDEGlobals::ReleaseAttrs(const uint8_t* data) {
  auto* attrs = reinterpret_cast<InternedAttrs*>(const_cast<uint8_t*>(data)) - 1;
  if (attrs->data != data) KSAssertFailed(__FILE__, __LINE__, "attr->mData == data");
  const auto found = attrs_.find(attrs);
  // The set finds by content, so the second test tells this very record from another with equal
  // bytes.
  if (found == attrs_.end() || *found != attrs) {
    KSAssertFailed(__FILE__, __LINE__, "mPDEAttrSet.find(attr) != mPDEAttrSet.end()");
    return;
  }
  // Taken out of the set before it is freed, since the set compares by reading its records.
  if (attrs->ref_count == 1) attrs_.erase(found);
  if (--attrs->ref_count == 0) KSfree(attrs);
}

void PDEGlobals::EnumAttrs(PDEAttrEnumProc proc, void* client_data) const {
  // The set itself is walked, so `proc` must not release the last use of the record it is shown.
  for (const InternedAttrs* attrs : attrs_) {
    proc(attrs->data, attrs->ref_count, attrs->size, client_data);
  }
}

void PDEGlobals::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) const {
  for (const PDEDocRecord* record : records_) record->Dump(level + 1, proc, client_data);
}

// --- Look-ups ---

PDEGlobals& PDEGetGlobals() { return ThreadSlot<PDEGlobals>(); }

PDEDocRecord* PDEFindDocRecord(CosDoc doc) {
  const PDEGlobals* globals = FindThreadSlot<PDEGlobals>();
  return globals && doc ? globals->FindRecord(doc) : nullptr;
}

PDEDocRecord& PDEDocFromCosDoc(CosDoc doc) {
  // An existing record is returned before the check for an open document, so a document that is no
  // longer open can still reach the record it has but gets no new one.
  if (PDEDocRecord* record = PDEFindDocRecord(doc)) return *record;
  Require(doc != nullptr);
  const auto pd_doc = static_cast<PDDoc>(CosDocGetClientData(doc));
  Require(pd_doc != nullptr && PDDocIsOpen(pd_doc));
  // Makes the record in the document's slots; its constructor enters it in the thread's list,
  // where the next call finds it.
  return pd_doc->slots.Get<PDEDocRecord>(pd_doc);
}

CosDoc PDECosObjGetDocNoRaise(CosValue obj) {
  if (!cos_handle::IsStored(obj.handle())) return nullptr;
  CosDoc doc = nullptr;
  Try([&] { doc = obj.Doc(); });
  return doc;
}

bool PDEDocLookupCosObj(CosValue obj, _t_PDEObject** object) {
  if (!obj.IsIndirect()) return false;
  PDEDocRecord* record = PDEFindDocRecord(PDECosObjGetDocNoRaise(obj));
  _t_PDEObject* found = record ? record->resources().Lookup(obj) : nullptr;
  // `object` is written on a hit alone, and may be null where the answer is all that is wanted.
  if (found && object) *object = found;
  return found != nullptr;
}

void PDEDocRegisterCosObj(CosValue obj, _t_PDEObject* object) {
  if (!obj.IsIndirect()) return;
  PDEDocFromCosDoc(obj.Doc()).resources().Record(obj, object);
}

void PDEDocUnregisterCosObj(CosValue obj, const _t_PDEObject* object) {
  if (!obj.IsIndirect()) return;
  // Looks without making: a document with no record has no pair to take out.
  if (PDEDocRecord* record = PDEFindDocRecord(PDECosObjGetDocNoRaise(obj))) {
    record->resources().Forget(obj, object);
  }
}

bool PDEDocFindCopy(CosDoc doc, const _t_PDEObject* object, CosObj* copy) {
  // Unlike PDEDocLookupCosObj, this makes the document's record if there is none, and so raises
  // for a null document.
  const std::optional<CosObj> found = PDEDocFromCosDoc(doc).resources().FindCosObj(object);
  if (found && copy) *copy = *found;
  return found.has_value();
}

void PDEForgetCopiesOfObject(const _t_PDEObject* object) {
  if (const PDEGlobals* globals = FindThreadSlot<PDEGlobals>()) {
    for (PDEDocRecord* record : globals->RecordList()) record->resources().ForgetObject(object);
  }
}

void PDEForgetFontEverywhere(const _t_PDEObject* font) {
  if (const PDEGlobals* globals = FindThreadSlot<PDEGlobals>()) {
    for (PDEDocRecord* record : globals->RecordList()) record->resources().ForgetFont(font);
  }
}

bool PDEDocResMapOCG(CosDoc doc, CosObj source, CosObj* group) {
  return PDEDocFromCosDoc(doc).resources().MapOCG(source, group);
}

void PDEDocDidOpen(PDDoc doc) { PDEDocFromCosDoc(doc->cos); }

void PDEDocWillSave(PDDoc doc, PDSaveFlags save_flags) {
  // Other saves keep the maps. Emptying them leaves registered_ alone, so the objects still move
  // to the scratch document when this one closes.
  if (!(save_flags & kPDSaveLinearized)) return;
  if (PDEDocRecord* record = PDEFindDocRecord(doc->cos)) record->resources().Empty();
}

ZOLF_STARTUP_CODE void PDEInit() { PDEGetGlobals(); }

ZOLF_SHUTDOWN_CODE void PDETerm() {
  // Graphics states hold colour spaces, which the device slots may hold too.
  PDEForgetGStates();
  if (FindThreadSlot<PDEDeviceSpaces>()) ThreadSlots().Erase<PDEDeviceSpaces>();
  // The globals go last, since objects that end before them take themselves out of the records
  // through them.
  if (FindThreadSlot<PDEGlobals>()) ThreadSlots().Erase<PDEGlobals>();
}

}  // namespace zolf

// --- Exports ---

void PDEPurgeCache(PDDoc doc) {
  Guard([&] {
    if (!doc) return;
    PDEDocRecord& record = PDEDocFromCosDoc(Checked(doc).cos);
    // The scratch document's objects have nowhere to move, so its maps stay as they are.
    if (doc == PDEGetGlobals().FindScratchDoc()) return;
    // Released first, so that a state held by nothing else ends here and need not be moved.
    record.written_ext_gstates().clear();
    record.MoveObjectsToScratch();
    record.resources().Empty();
  });
}

void PDEScratchDocCleanup(void) {
  Guard([] {
    const PDDoc scratch = PDEGetGlobals().FindScratchDoc();
    if (!scratch) return;
    int16_t major = 1, minor = 0;
    PDDocGetVersion(scratch, &major, &minor);
    char header[32];
    // Version 1.7 gives %PDF-1.7. Two int16_t numbers of up to six characters each need at most 19
    // bytes with the ending zero, so the buffer holds any version.
    std::snprintf(header, sizeof header, "%%PDF-%d.%d", major, minor);
    CosDocSaveParams params{};
    params.size = sizeof params;
    params.header = header;
    CosDocSaveWithParams(scratch->cos, nullptr, kCosSaveGarbageCollect | kCosSaveFullSave, &params);
  });
}

void PDEAttrEnumTable(PDEAttrEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc != nullptr);
    PDEGetGlobals().EnumAttrs(proc, client_data);
  });
}

void PDELogDump(PDEObjectDumpProc proc, void* client_data) {
  Guard([&] {
    // A null `proc` is replaced by one that does nothing, so the walk still has something to call.
    PDEGetGlobals().Dump(
        0, proc ? proc : [](PDEObject, const char*, void*) {}, client_data);
  });
}
