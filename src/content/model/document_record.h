// What page content keeps for each document and each thread: which objects a document's Cos
// objects made, which Cos object stands for an object in a document, the copies made there, and
// the thread's scratch document, onto which a closing document's objects move.
#pragma once

#include <cstdint>
#include <optional>

#include "content/model/object.h"
#include "cos/objects/views.h"
#include "runtime/bytes.h"
#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/save.h"
#include "zolf/sys_font.h"

namespace zolf {

class PDEGlobals;

struct ObjectHasher {
  size_t operator()(const _t_PDEObject* object) const { return std::hash<const void*>()(object); }
};

// The codes that a font shows in one document, so that its widths, ToUnicode map and subset
// cover them. A key is the code right-aligned in four big-endian bytes, read as a little-endian
// number; the value is the code's length in bytes.
struct CodePointsRec : RefCounted {
  bool is_mb = false;
  bool is_gid = false;
  Map<uint32_t, uint32_t> codes;
};

// The key of a code of one to four bytes.
uint32_t CodePointKey(ByteSpan code);

// The resource record of one document. The maps hold no references: an object takes itself out
// when it goes.
class PDEDocResRec {
 public:
  // Enters the pair both ways; the Cos map only takes indirect objects, and an existing entry of
  // the Cos map stays.
  void Record(CosValue obj, _t_PDEObject* object);
  // The object made for an indirect Cos object of this document, or null.
  _t_PDEObject* Lookup(CosValue obj) const;
  // The Cos object that stands for the object in this document.
  std::optional<CosObj> FindCosObj(const _t_PDEObject* object) const;
  // Takes out the pair, where the Cos object still stands for this object.
  void Forget(CosValue obj, const _t_PDEObject* object);
  // Takes the object out of every map.
  void ForgetObject(const _t_PDEObject* object);

  // The content writer's copies of resources from other documents: true with the earlier copy in
  // `copy`, else false after recording `*copy` for the source.
  bool LookupOrAddResourceCopy(CosObj source, CosObj* copy);
  void AddObjectCopy(const _t_PDEObject* object, _t_PDEObject* copy);
  _t_PDEObject* FindObjectCopy(const _t_PDEObject* object) const;
  void RemoveObjectCopy(const _t_PDEObject* object);
  void MarkCosObj(CosObj obj) { marked_.insert(obj); }
  bool IsMarked(CosObj obj) const { return marked_.contains(obj); }
  bool IsWrittenBack(const _t_PDEObject* object) const { return written_back_.contains(object); }
  void MarkWrittenBack(const _t_PDEObject* object) { written_back_.insert(object); }
  void UnmarkWrittenBack(const _t_PDEObject* object) { written_back_.erase(object); }

  // The extended graphics state shared for the object of a dictionary.
  _t_PDEObject* FindExtGState(const _t_PDEObject* key) const;
  void AddExtGState(const _t_PDEObject* key, _t_PDEObject* state);
  void RemoveExtGState(const _t_PDEObject* key);

  // The copy of an optional-content group made here earlier: true with it in `group`, else false
  // after recording `*group` as the copy of `source`.
  bool MapOCG(CosObj source, CosObj* group);

  // The codes of a font (a _t_PDEFont) in this document, or null.
  Ref<CodePointsRec> FindCodePoints(const _t_PDEObject* font) const;
  // Makes the font's record if it has none.
  CodePointsRec& EnsureCodePoints(const _t_PDEObject* font, bool is_mb, bool is_gid);
  // The attributes computed for a font here, or null; a cached copy is never replaced.
  const PDEFontAttrs* FindFontAttrs(const _t_PDEObject* font) const;
  void CacheFontAttrs(const _t_PDEObject* font, const PDEFontAttrs& attrs);
  // Takes out the font's attributes and codes.
  void ForgetFont(const _t_PDEObject* font);

  // Empties every map but the marked Cos objects.
  void Empty();

 private:
  HashMap<const _t_PDEObject*, CosObj, ObjectHasher> object_map_;
  CosObjMap<_t_PDEObject*> cos_map_;
  CosObjMap<CosObj> resource_copies_;
  HashMap<const _t_PDEObject*, _t_PDEObject*, ObjectHasher> object_copies_;
  CosObjSet marked_;
  HashSet<const _t_PDEObject*, ObjectHasher> written_back_;
  HashMap<const _t_PDEObject*, Ref<_t_PDEObject>, ObjectHasher> ext_gstates_;
  CosObjMap<CosObj> ocg_copies_;
  HashMap<const _t_PDEObject*, Ref<CodePointsRec>, ObjectHasher> code_points_;
  HashMap<const _t_PDEObject*, PDEFontAttrs, ObjectHasher> font_attrs_;
};

// The page-editing record of one document, kept with the document. Its end moves the document's
// objects onto the scratch document.
class PDEDocRecord {
 public:
  static constexpr Layer kLayer = Layer::kContent;

  explicit PDEDocRecord(PDDoc doc);
  ~PDEDocRecord();
  PDEDocRecord(const PDEDocRecord&) = delete;
  PDEDocRecord& operator=(const PDEDocRecord&) = delete;

  CosDoc cos() const { return cos_; }
  PDDoc doc() const { return doc_; }
  PDEDocResRec& resources() { return resources_; }

  void Register(_t_PDEObject* object);
  void Unregister(const _t_PDEObject* object) { registered_.erase(object); }
  bool IsRegistered(const _t_PDEObject* object) const { return registered_.contains(object); }
  size_t registered_count() const { return registered_.size(); }

  // The extended graphics states made for content written into this document, each a
  // dictionary of its own; equal dictionaries share the first (see PDEDocExtGStateForDict).
  Vector<Ref<_t_PDEObject>>& written_ext_gstates() { return written_ext_gstates_; }
  // The subset names given to fonts embedded here, so that no two subsets share one.
  HashSet<KSAtom>& subset_names() { return subset_names_; }

  // Moves every registered object onto the scratch document.
  void MoveObjectsToScratch();
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) const;
  void Detach() { globals_ = nullptr; }

 private:
  // In the order in which they came, so that a move numbers the copies the same way each time.
  Vector<_t_PDEObject*> RegisteredInOrder() const;

  PDDoc doc_;
  CosDoc cos_;
  PDEGlobals* globals_;
  HashMap<const _t_PDEObject*, uint64_t, ObjectHasher> registered_;
  uint64_t next_serial_ = 0;
  PDEDocResRec resources_;
  Vector<Ref<_t_PDEObject>> written_ext_gstates_;
  HashSet<KSAtom> subset_names_;
};

// One attribute record interned for the thread; `data` points at the bytes that follow it.
struct InternedAttrs {
  uint32_t ref_count;
  uint32_t size;
  const uint8_t* data;
};

struct InternedAttrsLess {
  bool operator()(const InternedAttrs* a, const InternedAttrs* b) const;
};

// The thread's page-editing globals.
class PDEGlobals {
 public:
  static constexpr Layer kLayer = Layer::kContent;

  PDEGlobals() = default;
  ~PDEGlobals();
  PDEGlobals(const PDEGlobals&) = delete;
  PDEGlobals& operator=(const PDEGlobals&) = delete;

  PDEDocRecord* FindRecord(CosDoc doc) const;
  void AddRecord(PDEDocRecord* record);
  void RemoveRecord(const PDEDocRecord* record);
  // Every record, in the order in which the documents were first used.
  Vector<PDEDocRecord*> Records() const;
  // The same without a copy, for walks that add and remove no record (they cannot raise).
  const Vector<PDEDocRecord*>& RecordList() const { return records_; }

  // Made on first use.
  PDDoc ScratchDoc();
  PDDoc FindScratchDoc() const { return scratch_; }
  void ForgetScratchDoc() { scratch_ = nullptr; }
  void CloseScratchDoc();

  const uint8_t* InternAttrs(const void* data, uint32_t size);
  void ReleaseAttrs(const uint8_t* data);
  void EnumAttrs(PDEAttrEnumProc proc, void* client_data) const;

  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) const;

 private:
  Vector<PDEDocRecord*> records_;  // owned by their documents
  PDDoc scratch_ = nullptr;
  Set<InternedAttrs*, InternedAttrsLess> attrs_;
};

// The thread's globals, made on first use.
PDEGlobals& PDEGetGlobals();
// The record of the document, made on first use; raises kErrBadParameter for a null Cos document
// or one that no PDDoc holds.
PDEDocRecord& PDEDocFromCosDoc(CosDoc doc);
PDEDocRecord* PDEFindDocRecord(CosDoc doc);

// The Cos document of a stored object; null for an object in its handle or where asking raises.
CosDoc PDECosObjGetDocNoRaise(CosValue obj);

// The object that the document of `obj` made for it, if `obj` is indirect.
bool PDEDocLookupCosObj(CosValue obj, _t_PDEObject** object);
// Registers an indirect object as the object's Cos object in its document; direct ones are not.
void PDEDocRegisterCosObj(CosValue obj, _t_PDEObject* object);
void PDEDocUnregisterCosObj(CosValue obj, const _t_PDEObject* object);
// The Cos object that stands for `object` in `doc`.
bool PDEDocFindCopy(CosDoc doc, const _t_PDEObject* object, CosObj* copy);
// Takes the object out of the maps of every record of the thread.
void PDEForgetCopiesOfObject(const _t_PDEObject* object);
bool PDEDocResMapOCG(CosDoc doc, CosObj source, CosObj* group);
// Takes a font's attributes and codes out of every record of the thread.
void PDEForgetFontEverywhere(const _t_PDEObject* font);

// The hooks of the document model.
void PDEDocDidOpen(PDDoc doc);
void PDEDocWillSave(PDDoc doc, PDSaveFlags save_flags);

// A thread's start and end of page editing.
void PDEInit();
void PDETerm();

}  // namespace zolf
