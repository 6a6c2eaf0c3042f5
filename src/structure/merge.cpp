#include "structure/merge.h"

#include "document/catalog.h"
#include "document/document.h"
#include "document/merging/merge_record.h"
#include "document/objects.h"
#include "document/trees/tree.h"
#include "structure/kid.h"
#include "structure/merged_names.h"
#include "structure/page_structure.h"
#include "structure/parent_tree.h"

namespace zolf {
namespace {

// The values of /A or /C that were added at the element's present revision. A number stands for
// a revision only where it follows a value of an array; any other is malformed.
struct CurrentValues {
  Vector<CosValue> values;
  bool malformed = false;
};

CurrentValues FindCurrentValues(CosDict element, KSAtom key) {
  const int32_t revision = element.FindInt(atoms::R).value_or(0);
  const MultiValue values(element, key);
  const bool is_single = !values.entry().IsArray();
  CurrentValues current;
  for (int32_t i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    if (values[i].IsNumber()) {
      if (is_single || i == 0 || values[i - 1].IsNumber()) current.malformed = true;
      continue;
    }
    if (is_single || values[i + 1].AsInt().value_or(0) == revision) {
      current.values.push_back(values[i]);
    }
  }
  return current;
}

class StructureMerger {
 public:
  StructureMerger(MergeRecord& merge, CosDict root, CosDict source_root, bool had_root)
      : merge_(merge),
        root_(root),
        source_root_(source_root),
        had_root_(had_root),
        names_(root, source_root) {}

  void Run() {
    FindPageContent();
    CopyElements();
    // Attributes come last, because they may refer to any element or identifier.
    for (const CosDict element : elements_) CopyAttributes(element, CopyOf(element));
    CopyMaps();
    for (const CosDict object : keyed_objects_) RenewKeys(object);
    merge_.ResolvePageReferences();
    if (merge_.whole_document) {
      for (const auto& [bookmark, element] : merge_.bookmark_elements) {
        bookmark.Put(atoms::SE, CopyOf(element));
      }
    }
  }

  bool met_malformed() const { return met_malformed_; }

 private:
  CosDoc cos() const { return merge_.destination->cos; }

  // A malformed entry is left out and copying goes on, to raise at the end: stopping at the
  // first would leave the copied pages with the source's StructParents keys, which name other
  // entries of this parent tree.
  bool Expect(bool is_sound) {
    met_malformed_ |= !is_sound;
    return is_sound;
  }

  // Of an element or an inserted page; null for any other.
  CosDict CopyOf(CosValue source) const {
    const auto found = copies_.find(source);
    return found == copies_.end() ? CosDict() : found->second;
  }

  void NoteKeyed(CosDict object) {
    if (noted_objects_.insert(object).second) keyed_objects_.push_back(object);
  }

  void FindPageContent() {
    const auto count = static_cast<int32_t>(merge_.pages.size());
    for (int32_t i = 0; i < count; ++i) {
      int32_t number = merge_.source_pages.first + i;
      if (merge_.source == merge_.destination && number >= merge_.first_page) number += count;
      const CosDict page = PDPageTreeGetPageObj(merge_.source, number);
      copies_[page] = merge_.pages[i];
      for (const CosDict object : KeyedObjectsOfPage(page)) NoteKeyed(object);
    }
    if (merge_.whole_document) return;
    for (CosDict element : ParentsOf(keyed_objects_)) MarkRelevant(element);
    // The element of an annotation or an XObject counts wherever that object is.
    const CosDict parent_tree = source_root_.FindDict(atoms::ParentTree);
    if (!parent_tree) return;
    const KSErrorCode error = Try([&] {
      PDNTreeEnum(parent_tree, [&](CosValue, CosValue value) {
        if (value.IsDict()) MarkRelevant(value);
        return true;
      });
    });
    Expect(error == kNoError);
  }

  // With its ancestors. A chain that ends before the root leaves the rest of its element out of
  // the copy; that is damage, not an error, and later chains are still followed to the root so
  // that intact elements are not lost with it.
  void MarkRelevant(CosDict element) {
    while (element && relevant_.insert(element).second) element = element.FindDict(atoms::P);
  }

  void CopyElements() {
    merge_.RecordCopy(source_root_, root_);
    // In one document the top level grows while it is read.
    const Vector<CosValue> top_level = KidsOf(source_root_).Values();
    for (const CosValue entry : top_level) {
      // Only elements belong at the top; anything else there has nothing to be copied with.
      const Kid kid(source_root_, entry);
      if (entry && kid.kind == Kid::kElement) AddElement(kid.dict, root_);
    }
    for (size_t next = 0; next < elements_.size(); ++next) {
      const CosDict element = elements_[next];
      CopyEntries(element, CopyOf(element));
      CopyKids(element, CopyOf(element));
    }
  }

  // Gives `parent` an empty copy that is filled later. An element that is met again is left out.
  void AddElement(CosDict element, CosDict parent) {
    if (!(merge_.whole_document || relevant_.contains(element)) || copies_.contains(element))
      return;
    const CosValue type = element.Get(atoms::Type);
    if (!Expect(!type || type.IsName(atoms::StructElem))) return;
    const CosDict copy = CosDict::New(cos(), {{atoms::P, parent}}, CosKind::kIndirect);
    copies_[element] = copy;
    merge_.RecordCopy(element, copy);
    elements_.push_back(element);
    KidsOf(parent).Append(copy);
  }

  void CopyEntries(CosDict element, CosDict copy) {
    const std::optional<CosName> type = FirstOf(element.Get(atoms::S)).AsCosName();
    copy.PutName(atoms::S, type ? names_.Role(*type) : CosName::FromText(cos(), "NonStruct"));
    for (const KSAtom key : {atoms::T, atoms::Lang, atoms::Alt, atoms::E, atoms::ActualText}) {
      const CosValue text = element.Get(key);
      if (text && Expect(text.IsString())) copy.PutString(key, *text.AsString());
    }
    if (const auto id = element.FindString(atoms::ID)) names_.AssignId(copy, *id);
    const CosValue page = element.Get(atoms::Pg);
    if (page && Expect(page.IsDict())) copy.Put(atoms::Pg, CopyOf(page));
  }

  void CopyKids(CosDict element, CosDict copy) {
    for (const CosValue entry : KidsOf(element).Values()) {
      const Kid kid(element, entry);
      if (!entry || !Expect(kid.kind != Kid::kMalformed)) continue;
      if (kid.kind == Kid::kElement) {
        AddElement(kid.dict, copy);
      } else if (const CosValue content = CopyContent(kid)) {
        KidsOf(copy).Append(content);
      }
    }
  }

  // Null if it stays behind. Content that names no page, neither itself nor through its element,
  // belongs to none of the inserted pages, even of a whole document: a bare MCID of such an
  // element stays behind, while a reference is malformed, as nothing tells where it belongs.
  CosValue CopyContent(const Kid& kid) {
    if (!kid.page) {
      Expect(!kid.dict);
      return {};
    }
    const CosDict page = CopyOf(kid.page);
    if (!page && kid.page) return {};
    if (kid.kind == Kid::kObject) {
      if (!kid.object || !Expect(kid.object.IsDict() || kid.object.IsStream())) return {};
      return NewReference(atoms::OBJR, page, atoms::Obj, kid.object);
    }
    if (!Expect(kid.mcid.has_value())) return {};
    if (!kid.dict) return CosValue::Int(*kid.mcid);
    const CosDict reference = NewReference(atoms::MCR, page, atoms::Stm, kid.stream);
    if (!reference) return {};
    reference.Put(atoms::StmOwn, merge_.FindCopy(kid.dict.Get(atoms::StmOwn)));
    reference.PutInt(atoms::MCID, *kid.mcid);
    return reference;
  }

  // Null if there is a target, but no copy of it.
  CosDict NewReference(KSAtom type, CosDict page, KSAtom key, CosDict target) {
    const CosValue copy = merge_.FindCopy(target);
    if (target && !copy) return {};
    if (target) NoteKeyed(target);
    const CosDict reference = CosDict::New(cos(), {{atoms::Type, CosValue::Name(type)}});
    reference.Put(atoms::Pg, page);
    reference.Put(key, copy);
    return reference;
  }

  void CopyAttributes(CosDict element, CosDict copy) {
    const CurrentValues attributes_found = FindCurrentValues(element, atoms::A);
    Expect(!attributes_found.malformed);
    for (const CosDict attributes : attributes_found.values) {
      if (!Expect(static_cast<bool>(attributes))) continue;
      const CosDict attributes_copy = CopyAttributeObject(attributes);
      RenameHeaders(attributes, attributes_copy);
      if (attributes_copy) MultiValue(copy, atoms::A).Append(attributes_copy);
    }
    const CurrentValues classes_found = FindCurrentValues(element, atoms::C);
    Expect(!classes_found.malformed);
    for (const CosValue name : classes_found.values) {
      if (!Expect(name.IsName())) continue;
      MultiValue(copy, atoms::C).Append(CosValue::Name(names_.Class(*name.AsCosName())));
    }
  }

  // An attribute object of its own, also where the source writes it in place.
  CosValue CopyAttributeObject(CosValue attributes) {
    const CosValue copy = merge_.Copy(attributes);
    return copy.IsDict() && !copy.IsIndirect() ? MakeIndirect(copy) : copy;
  }

  // A new class map holds attribute objects of their own, as elements do; classes added to a map
  // of the destination's keep the form they have.
  CosValue CopyClass(CosValue attributes) {
    if (had_root_) return merge_.Copy(attributes);
    if (!attributes.IsArray()) return CopyAttributeObject(attributes);
    const CosArray copy = CosArray::New(cos());
    for (const CosValue each : CosArray(attributes)) copy.Append(CopyAttributeObject(each));
    return copy;
  }

  // A table cell names its header cells by their identifiers (ISO 32000-1, 14.8.5.7).
  void RenameHeaders(CosDict attributes, CosDict copy) const {
    const CosArray headers = attributes.FindArray(atoms::Headers);
    const CosArray renamed = copy.FindArray(atoms::Headers);
    for (int32_t i = 0; i < renamed.size(); ++i) {
      const std::optional<std::string_view> id = headers[i].AsString();
      if (id && names_.Id(*id) != *id) renamed.Put(i, CosValue::NewString(cos(), names_.Id(*id)));
    }
  }

  void CopyMaps() {
    for (const CosEntry& role : source_root_.FindDict(atoms::RoleMap).Entries()) {
      if (!Expect(role.value.IsName())) continue;
      root_.EnsureDict(atoms::RoleMap, CosKind::kIndirect)
          .PutName(names_.Role(role.key), names_.Role(*role.value.AsCosName()));
    }
    for (const CosEntry& entry : source_root_.FindDict(atoms::ClassMap).Entries()) {
      root_.EnsureDict(atoms::ClassMap, CosKind::kIndirect)
          .Put(names_.Class(entry.key), CopyClass(entry.value));
    }
  }

  // The copy still has the source's keys, which mean something else here.
  void RenewKeys(CosDict object) {
    const CosDict copy = CopyOf(object) ? CopyOf(object) : CosDict(merge_.FindCopy(object));
    if (!copy) return;
    for (const KSAtom key_name : {atoms::StructParents, atoms::StructParent}) {
      if (const CosValue parents = CopyParents(FindParentTreeEntry(object, key_name))) {
        copy.PutInt(key_name, PDSParentTreeAppend(root_, parents));
      } else {
        copy.Remove(key_name);
      }
    }
  }

  // An element that the parent tree names but that was not copied (damage, not an error) becomes
  // null, as a null stays null; an entry that is neither is malformed, and becomes null too.
  CosValue CopyParents(CosValue entry) {
    if (!entry.IsArray()) return CopyOf(entry);
    const CosArray parents = CosArray::New(cos(), CosKind::kIndirect);
    for (const CosValue element : CosArray(entry)) {
      Expect(!element || element.IsDict());
      parents.Append(CopyOf(element));
    }
    return parents;
  }

  MergeRecord& merge_;
  const CosDict root_;
  const CosDict source_root_;
  const bool had_root_;  // the destination had a tree before the merge
  MergedNames names_;
  bool met_malformed_ = false;

  // All of these hold objects of the source.
  Vector<CosDict> keyed_objects_;
  CosObjSet noted_objects_;
  CosObjSet relevant_;        // the elements of the inserted pages, and their ancestors
  Vector<CosDict> elements_;  // those that have copies
  CosObjMap<CosDict> copies_;
};

}  // namespace

void PDMergeStructure(MergeRecord& merge) {
  PDSTreeRoot source_root, root;
  if (merge.pages.empty() || !PDDocGetStructTreeRoot(merge.source, &source_root)) return;
  const bool had_root = PDDocGetStructTreeRoot(merge.destination, &root);
  PDDocCreateStructTreeRoot(merge.destination, &root);
  StructureMerger merger(merge, root, source_root, had_root);
  merger.Run();
  if (merge.destination_was_empty && PDDocIsTagged(merge.source)) {
    merge.destination->catalog.EnsureDict(atoms::MarkInfo).PutBool(atoms::Marked, true);
  }
  Require(!merger.met_malformed(), kErrBadStructure);
}

}  // namespace zolf
