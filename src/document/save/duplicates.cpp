#include <bit>

#include "cos/graph/resource_enumerator.h"
#include "crypto/md5.h"
#include "document/document.h"
#include "document/progress.h"
#include "document/save/optimize.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Finds, for an indirect object, the first one seen that is equal to it in depth. Objects are
// compared by a description that no two unequal objects share, in which a reference stands for the
// first equal of its target.
class CanonicalObjects {
 public:
  CosValue Of(CosValue object) {
    if (!object.IsIndirect() || depth_ >= limits::kDuplicateDepth) return object;
    // Until it is described, an object equals only itself; so a cycle ends here.
    const auto [entry, is_new] = canonical_.try_emplace(object, object);
    CosValue& canonical = entry->second;
    if (!is_new || HasIdentity(object)) return canonical;

    String description;
    Describe(object, description);
    const CosValue first =
        by_description_.try_emplace(std::move(description), object).first->second;
    if (first != object && (!object.IsStream() || HaveSameData(object, first))) canonical = first;
    return canonical;
  }

 private:
  // Two layers with equal dictionaries are still two layers, and likewise pages.
  static bool HasIdentity(CosDict object) {
    return object.HasName(atoms::Type, atoms::OCG) || object.HasName(atoms::Type, atoms::Page);
  }

  static bool HaveSameData(CosStream a, CosStream b) {
    return a.ReadAll(kCosOpenOwnUnfiltered) == b.ReadAll(kCosOpenOwnUnfiltered);
  }

  static void Add(uint64_t number, String& out) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
  }

  static void Add(std::string_view bytes, String& out) {
    Add(bytes.size(), out);
    out.append(bytes);
  }

  void DescribeMember(CosValue member, String& out) {
    const bool is_reference = member.IsIndirect() || depth_ >= limits::kDuplicateDepth;
    out.push_back(is_reference);
    is_reference ? Add(Of(member).handle(), out) : Describe(member, out);
  }

  void Describe(CosValue object, String& out) {
    const ScopedValue deeper(depth_, depth_ + 1);
    out.push_back(static_cast<char>(object.Type()));
    switch (object.Type()) {
      case kCosBoolean:
        return out.push_back(*object.AsBool());
      case kCosInteger:
        return Add(static_cast<uint64_t>(*object.AsInt64()), out);
      case kCosReal:
        return Add(std::bit_cast<uint64_t>(*object.AsNumber()), out);
      case kCosName:
        return Add(object.AsCosName()->Text(), out);
      case kCosString:
        return Add(*object.AsString(), out);
      case kCosArray:
        Add(static_cast<uint64_t>(CosArray(object).size()), out);
        for (CosValue element : CosArray(object)) DescribeMember(element, out);
        return;
      case kCosStream:
        Add(AsChars(Md5::Of(CosStream(object).ReadAll(kCosOpenOwnUnfiltered))), out);
        [[fallthrough]];
      case kCosDict:
        return DescribeEntries(object, out);
    }
  }

  void DescribeEntries(CosDict dict, String& out) {
    Vector<CosEntry> entries = dict.Entries();
    std::ranges::sort(entries, {}, [](const CosEntry& entry) { return entry.key.Text(); });
    Add(entries.size(), out);
    for (const CosEntry& entry : entries) {
      Add(entry.key.Text(), out);
      DescribeMember(entry.value, out);
    }
  }

  CosObjMap<CosValue> canonical_;
  HashMap<String, CosValue> by_description_;
  int depth_ = 0;
};

class DuplicateRemover final : public CosResourceEnumerator {
 public:
  void EnumPage(CosDict page) override {
    const CosArray annots = page.FindArray(atoms::Annots);
    // A trap network is valid only for the very objects that it was made from.
    if (annots[annots.size() - 1].AsDict().HasName(atoms::Subtype, atoms::TrapNet)) return;
    CosResourceEnumerator::EnumPage(page);
  }

  void EnumResources(CosDict resources) override {
    for (const CosEntry category : resources) {
      if (category.key == atoms::ProcSet || category.key == atoms::Properties ||
          category.key == atoms::Font)
        continue;
      const CosDict entries = category.value;
      if (!seen_categories_.insert(entries).second) continue;
      for (const CosEntry entry : entries) {
        if (Redirect(entries, entry.key) || category.key != atoms::XObject) continue;
        Redirect(CosDict(entry.value).FindDict(atoms::Ref).FindDict(atoms::F).FindDict(atoms::EF),
                 atoms::F);
      }
    }
    CosResourceEnumerator::EnumResources(resources);
  }

  void EnumColorSpace(CosValue, CosValue value) override {
    const CosArray space = value;
    if (!space[0].IsName(atoms::ICCBased)) return;
    if (const CosValue profile = canonical_.Of(space[1]); profile != space[1])
      profiles_.try_emplace(space, profile);
  }

  // The copies are still visited, so that what they use is merged too wherever else they are used.
  // So the entries change only when the walk is over.
  void Apply() {
    for (const Entry& entry : entries_) CosDict(entry.dict).Put(entry.key, entry.first);
    for (const auto& [space, profile] : profiles_) CosArray(space).Put(1, profile);
  }

 private:
  struct Entry {
    CosDict dict;
    CosName key;
    CosValue first;
  };

  // Descriptions name the first equal of each member, so they stay true when the entries change.
  bool Redirect(CosDict dict, CosName key) {
    const CosValue value = dict.Get(key);
    const CosValue first = canonical_.Of(value);
    if (first != value) entries_.push_back({dict, key, first});
    return first != value;
  }

  CanonicalObjects canonical_;
  CosObjSet seen_categories_;
  Vector<Entry> entries_;
  CosObjMap<CosValue> profiles_;  // of ICCBased colour spaces, by their arrays
};

}  // namespace

void PDDocRemoveDuplicateResources(PDDoc doc, const PDDocSaveParams& params) {
  ProgressOperation progress(params.progress, params.progressData, PDDocGetNumPages(doc));
  KSProgressMonitorSetText(params.progress, kMsgMergingImages, params.progressData);
  Require(!Canceller{params.cancel, params.cancelData}(), kErrUserCanceled);
  DuplicateRemover remover;
  remover.EnumDocument(doc->cos);
  remover.Apply();
  progress.End();
}

}  // namespace zolf
