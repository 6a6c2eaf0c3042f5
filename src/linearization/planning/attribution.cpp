#include "linearization/planning/attribution.h"

#include "cos/objects/document_access.h"
#include "cos/reading/object_walk.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/cos_doc.h"

namespace zolf {
namespace {

constexpr uint32_t kNoPage = UINT32_MAX;

// Which pages, or which pages' thumbnails, use an object.
struct Users {
  bool any() const { return first != kNoPage; }
  bool several() const { return first != last; }
  // Pages come in order. Returns false if this one is there already.
  bool Add(uint32_t page) {
    if (first == kNoPage) first = page;
    return std::exchange(last, page) != page;
  }

  uint32_t first = kNoPage;
  uint32_t last = kNoPage;
};

struct ObjInfoRec {
  enum class Kind : uint8_t { kUnmet, kOrdinary, kBoundary };

  // No walk enters a boundary: a page, the catalog, or an object that is null.
  Kind kind = Kind::kUnmet;
  // Whether the object stays with its feature even when pages use it.
  bool is_bound = false;
  // Whether it stays with its feature even when the first page uses it.
  bool keeps_feature = false;
  Users pages;
  Users thumbnails;
  LinCollection* feature = nullptr;  // the first document-level feature that reaches it
  LinCollection* owner = nullptr;    // once it is placed
};

class Attribution {
 public:
  Attribution(CosDoc doc, std::span<const CosDict> pages, FunctionRef<void()> did_meet_object)
      : doc_(doc), catalog_(CosDocGetRoot(doc)), pages_(pages), did_meet_object_(did_meet_object) {}

  LinC Run() {
    plan_.outlines_in_first_page = catalog_.HasName(atoms::PageMode, atoms::UseOutlines);
    plan_.pages.resize(pages_.size());
    plan_.document_start.objects.push_back({catalog_});
    if (CosDocHasWeakReferences(doc_)) FindStronglyHeld();

    ClaimBoundFeatures();
    ClaimOtherFeatures();
    // Where an object goes is known only when all pages have been walked.
    Vector<Vector<CosObj>> used, thumbnails;
    for (uint32_t page = 0; page < pages_.size(); ++page) {
      used.push_back(WalkPage(page));
      thumbnails.push_back(WalkThumbnail(page));
    }
    for (uint32_t page = 0; page < pages_.size(); ++page) PlacePage(page, used[page]);
    for (uint32_t page = 0; page < pages_.size(); ++page) PlaceThumbnail(page, thumbnails[page]);
    PlaceFeatures();
    return std::move(plan_);
  }

 private:
  using Kind = ObjInfoRec::Kind;

  // A weak reference is written only if its target is in the file anyway.
  void FindStronglyHeld() {
    for (const CosObj root : {catalog_.handle(), CosDocGetInfoDict(doc_)}) {
      WalkObjectGraph(root, [this](CosObj obj, bool weak) {
        return !weak && CosValue(obj) && strongly_held_.insert(obj).second;
      });
    }
  }

  ObjInfoRec& RecordOf(CosObj obj) {
    const uint32_t index = cos_handle::Index(obj);
    if (index >= records_.size()) records_.resize(index + 1);
    ObjInfoRec& record = records_[index];
    if (record.kind == Kind::kUnmet) {
      const CosDict dict = obj;
      const bool is_page = dict.IsDict() && dict.HasName(atoms::Type, atoms::Page);
      record.kind =
          is_page || dict.IsNull() || dict == catalog_ ? Kind::kBoundary : Kind::kOrdinary;
      did_meet_object_();
    }
    return record;
  }

  // Calls `enter(obj, record)` for the indirect objects under an entry, and goes on inside those
  // for which it returns true.
  template <typename Enter>
  void Walk(CosValue root, bool root_is_weak, Enter enter) {
    if (!cos_handle::IsStored(root)) return;
    WalkObjectGraph(root, [&](CosObj obj, bool weak) {
      if (!FindRecord(obj) || ((weak || root_is_weak) && !strongly_held_.contains(obj)))
        return false;
      ObjInfoRec& record = RecordOf(obj);
      return record.kind == Kind::kOrdinary && enter(obj, record);
    });
  }

  void ClaimValue(CosValue root, bool root_is_weak, LinCollection& feature) {
    Walk(root, root_is_weak, [&](CosObj obj, ObjInfoRec& record) {
      if (record.feature == &plan_.outlines && &feature != &plan_.outlines && is_binding_) {
        bound_objects_lead_to_outlines_ = true;
      }
      if (record.feature) return false;
      record.feature = &feature;
      record.is_bound = is_binding_;
      // Readers count what opening the document needs apart from the first page's objects, so an
      // embedded file that it reaches can wait until it is opened, as other embedded files do.
      record.keeps_feature = is_binding_ && is_in_embedded_file_;
      claimed_.push_back(obj);
      if (&feature != &plan_.outlines && !is_in_embedded_file_) ClaimEmbeddedFiles(obj);
      return true;
    });
  }

  void Claim(CosDict holder, CosKey key, LinCollection& feature) {
    if (holder.Has(key)) ClaimValue(holder.Get(key), holder.IsWeak(key), feature);
  }

  void ClaimEmbeddedFiles(CosDict file_spec) {
    if (!file_spec.IsDict()) return;
    const CosValue type = file_spec.Get(atoms::Type);
    if (!type.IsName(atoms::Filespec) && !type.IsName(atoms::F) &&
        !type.IsName(CosName::FromText(doc_, "FileSpec"))) {
      return;
    }
    const CosDict files = file_spec.FindDict(atoms::EF);
    const ScopedValue inside(is_in_embedded_file_, true);
    for (const KSAtom key : {atoms::F, atoms::UF}) {
      const CosStream stream = files.FindStream(key);
      if (stream && !RecordOf(stream).feature)
        Claim(files, key, plan_.embedded_files.emplace_back());
    }
  }

  // The outline has a hint table that must cover all of it, structure elements its items name
  // included, and a page's part holds all that the page reaches, its images' alternates
  // included: readers check the hint tables against exactly these, so an embedded file that the
  // outline reaches stays with it. This has a cost: the structure elements take their parents
  // along, so a tagged file's whole structure tree, and the annotations that elements name, go
  // into the outline's part, or into the first page's when the document opens on its outline.
  // The others are needed to open the document, so nothing in them counts as a page's own.
  void ClaimBoundFeatures() {
    const ScopedValue binding(is_binding_, true);
    Claim(catalog_, atoms::Outlines, plan_.outlines);
    for (const KSAtom key : {atoms::ViewerPreferences, atoms::PageMode, atoms::OpenAction}) {
      Claim(catalog_, key, plan_.document_start);
    }
    Claim(catalog_, atoms::Threads, plan_.threads);
    Claim(catalog_, format_names::kFormKey, plan_.form);

    MoveToStart(catalog_.Get(format_names::kFormKey));
    MoveToStart(catalog_.Get(atoms::Threads));
    for (const CosValue thread : catalog_.FindArray(atoms::Threads)) {
      MoveToStart(thread);
      KeepWithThreads(CosDict(thread));
    }
  }

  // A thread's information dictionary, and what it reaches, is the threads' own: the first page
  // reaches it only through its beads' threads, and its hint table must cover it.
  void KeepWithThreads(CosDict thread) {
    if (!thread.IsDict() || !thread.Has(atoms::I)) return;
    Walk(thread.Get(atoms::I), thread.IsWeak(atoms::I), [&](CosObj, ObjInfoRec& record) {
      if (record.feature != &plan_.threads || record.keeps_feature) return false;
      record.keeps_feature = true;
      return true;
    });
  }

  void ClaimOtherFeatures() {
    const CosDict names = catalog_.FindDict(atoms::Names);
    for (const KSAtom key :
         {atoms::Extensions, atoms::MarkInfo, atoms::Collection, atoms::OCProperties}) {
      Claim(catalog_, key, plan_.document_start);
    }
    Claim(names, atoms::JavaScript, plan_.document_start);
    Claim(catalog_, atoms::StructTreeRoot, plan_.structure);
    Claim(names, "Renditions", plan_.renditions);
    Claim(names, "MediaClips", plan_.media_clips);
    Claim(names, atoms::Dests, plan_.destinations);
    Claim(catalog_, atoms::Dests, plan_.destinations);
    Claim(catalog_, atoms::PageLabels, plan_.page_labels);
    ClaimValue(CosDocGetInfoDict(doc_), false, plan_.info);
    for (const CosEntry entry : catalog_) Claim(catalog_, entry.key, plan_.others);
    MoveToStart(names);
  }

  // For the top object of a feature, without what is below it.
  void MoveToStart(CosValue obj) {
    if (!obj.IsIndirect() || !obj) return;
    ObjInfoRec& record = RecordOf(obj);
    if (record.feature && record.feature != &plan_.outlines) record.feature = &plan_.document_start;
  }

  // What lies below a bound object is bound too, so it concerns a later page only if that page must
  // name it as shared. This keeps a form or a thread from being walked once for each page.
  bool ConcernsLaterPages(const ObjInfoRec& record) const {
    return !record.is_bound ||
           (plan_.outlines_in_first_page &&
            (record.feature == &plan_.outlines || bound_objects_lead_to_outlines_));
  }

  Vector<CosObj> WalkPage(uint32_t page) {
    Vector<CosObj> used;
    const CosDict dict = pages_[page];
    for (const CosEntry entry : dict) {
      if (entry.key == CosName(atoms::Parent) || entry.key == CosName(atoms::Thumb)) continue;
      Walk(entry.value, dict.IsWeak(entry.key), [&](CosObj obj, ObjInfoRec& record) {
        if ((page > 0 && !ConcernsLaterPages(record)) || !record.pages.Add(page)) return false;
        used.push_back(obj);
        return true;
      });
    }
    return used;
  }

  Vector<CosObj> WalkThumbnail(uint32_t page) {
    Vector<CosObj> used;
    const CosDict dict = pages_[page];
    if (!dict.Has(atoms::Thumb)) return used;
    Walk(dict.Get(atoms::Thumb), dict.IsWeak(atoms::Thumb), [&](CosObj obj, ObjInfoRec& record) {
      if (!record.thumbnails.Add(page)) return false;
      used.push_back(obj);
      return true;
    });
    return used;
  }

  static void Place(LinObject object, ObjInfoRec& record, LinCollection& collection) {
    record.owner = &collection;
    collection.objects.push_back(object);
  }

  // An object stream that held objects of two pages would itself be shared between them.
  static LinObject PackedByPage(CosObj obj, const ObjInfoRec& record) {
    return {obj, record.pages.any() && !record.is_bound ? record.pages.first + 1 : 0};
  }

  // Null if the object is left to its feature or its thumbnail.
  LinCollection* HomeOfPageObject(const ObjInfoRec& record) {
    const bool on_first_page = record.pages.first == 0;
    if (record.feature == &plan_.outlines || record.keeps_feature) return nullptr;
    if (record.is_bound) return on_first_page ? &plan_.document_start : nullptr;
    if (on_first_page) return &plan_.pages.front();
    if (record.pages.several()) return &plan_.shared;
    const Users& thumbnails = record.thumbnails;
    const bool in_other_thumbnail =
        thumbnails.any() && (thumbnails.several() || thumbnails.first != record.pages.first);
    return record.feature || in_other_thumbnail ? nullptr : &plan_.pages[record.pages.first];
  }

  bool IsInSharedTable(const ObjInfoRec& record) const {
    return record.owner == &plan_.pages.front() || record.owner == &plan_.shared ||
           (plan_.outlines_in_first_page && record.feature == &plan_.outlines);
  }

  void PlacePage(uint32_t page, const Vector<CosObj>& used) {
    LinPage& collection = plan_.pages[page];
    collection.objects.push_back({.obj = pages_[page], .may_compress = false});
    for (const CosObj obj : used) {
      ObjInfoRec& record = RecordOf(obj);
      if (LinCollection* home = record.owner ? nullptr : HomeOfPageObject(record)) {
        Place({obj}, record, *home);
      }
      if (page > 0 && IsInSharedTable(record)) collection.references.push_back({obj});
    }
  }

  void PlaceThumbnail(uint32_t page, const Vector<CosObj>& used) {
    for (const CosObj obj : used) {
      ObjInfoRec& record = RecordOf(obj);
      if (record.owner || record.feature) continue;
      // The hint table takes a page's first thumbnail object for the image.
      const bool follows_image = obj == used.front() || plan_.pages[page].thumbnail_objects > 0;
      if (record.thumbnails.several() || record.pages.any() || !follows_image) {
        Place(PackedByPage(obj, record), record, plan_.thumbnail_shared);
      } else {
        Place({obj}, record, plan_.thumbnails);
        ++plan_.pages[page].thumbnail_objects;
      }
    }
  }

  void PlaceFeatures() {
    const CosObj outline_root = catalog_.Get(atoms::Outlines);
    for (const CosObj obj : claimed_) {
      ObjInfoRec& record = RecordOf(obj);
      if (record.owner) {
        if (IsInSharedTable(record)) record.feature->references.push_back({obj});
      } else if (obj == outline_root) {
        Place({.obj = obj, .may_compress = false}, record, *record.feature);
      } else {
        Place(PackedByPage(obj, record), record, *record.feature);
      }
    }
  }

  const CosDoc doc_;
  const CosDict catalog_;
  const std::span<const CosDict> pages_;
  const FunctionRef<void()> did_meet_object_;

  LinC plan_;
  Deque<ObjInfoRec> records_;  // by the index in the document's store
  Vector<CosObj> claimed_;     // by features, in the order met
  CosObjSet strongly_held_;
  bool is_binding_ = false;
  bool is_in_embedded_file_ = false;
  bool bound_objects_lead_to_outlines_ = false;
};

}  // namespace

LinC AttributeObjects(CosDoc doc, std::span<const CosDict> pages,
                      FunctionRef<void()> did_meet_object) {
  return Attribution(doc, pages, did_meet_object).Run();
}

}  // namespace zolf
