#include "linearization/planning/numerators.h"

#include <algorithm>
#include <tuple>

#include "cos/reading/damage.h"
#include "fonts/metrics.h"
#include "linearization/planning/content_tokens.h"
#include "linearization/planning/resource_scanner.h"

namespace zolf {
namespace {

constexpr uint8_t kAtOnce = 0;
constexpr uint8_t kLastPart = kHintDenominator - 1;
// For what the page can be drawn without, or with a substitute for.
constexpr uint8_t kAfterContent = kHintDenominator;

// Gives some of a page's objects the numerators of their needs. Where two resources share an
// object, the one handled later sets it.
class DivisorCalc {
 public:
  DivisorCalc(CosDict page, PendingResources& pending) : page_(page), pending_(pending) {}

  void Track(CosObj obj) { numerators_.emplace(obj, kAfterContent); }
  uint8_t NumeratorOf(CosObj obj) const { return numerators_.at(obj); }

  void Run() {
    const CosDict resources = page_.FindDict(atoms::Resources);
    // Without resources the page is not looked at, nor its annotations.
    if (!resources) return;
    Set(resources, kAtOnce);

    // Without content nothing on the page needs its resources yet.
    for (const ResourceKind& kind : kResourceKinds) {
      const CosDict named = page_.Has(atoms::Contents) ? resources.FindDict(kind.key) : CosDict();
      Set(named, kAtOnce);
      for (const CosEntry entry : named) {
        if (!numerators_.contains(entry.value)) continue;
        // One name is looked for as one kind of resource, the last that gives it.
        for (const ResourceKind& other : kResourceKinds)
          pending_.erase({other.key, entry.key.Text()});
        pending_[{kind.key, entry.key.Text()}] = entry.value;
      }
    }
    // The content is read, and so needed at once, only while something shared is looked for.
    if (!pending_.empty()) {
      if (Set(page_.Get(atoms::Contents), kAtOnce)) {
        for (const CosValue stream : ContentStreamsOf(page_)) Set(stream, kAtOnce);
        // What the entries of a single stream name is read with it.
        for (const CosEntry entry : page_.FindStream(atoms::Contents)) {
          Propagate(entry.value, kAtOnce);
        }
      }
      ScanContent();
    }
    // Images and the defaults use colour spaces without an operator. Other pages may still
    // select them by name. A page without content draws nothing that would need them.
    if (page_.Has(atoms::Contents)) {
      for (const auto& [name, resource] : pending_) {
        if (name.first == atoms::ColorSpace) Propagate(resource, kAtOnce);
      }
    }
    // An appearance dictionary of the annotation's own may still hold shared appearances.
    for (const CosDict annot : page_.FindArray(atoms::Annots)) {
      if (!Set(annot, kAtOnce)) continue;
      for (const CosEntry entry : annot.FindDict(atoms::AP)) Propagate(entry.value, kAtOnce);
    }
  }

 private:
  // The numerators are only advice, so damaged or malformed content leaves some of them as they
  // are: such a page is still saved, as readers draw what they can of it and other linearizing
  // writers keep it.
  void ScanContent() {
    const std::optional<Bytes> content = ReadWholePageContent(page_);
    if (!content) return;
    const size_t part = std::max<size_t>(content->size() / kLastPart, 1);
    // XObjects first, then the others in the order of their first use.
    Vector<CosValue> xobjects;
    Vector<std::tuple<KSAtom, CosValue, size_t>> others;
    const auto found = [&](KSAtom kind, CosValue resource, size_t position) {
      if (kind == atoms::XObject) {
        xobjects.push_back(resource);
      } else {
        others.emplace_back(kind, resource, position);
      }
    };
    TryDamaged([&] {
      CosScanContentResources(page_.Doc(), page_.FindDict(atoms::Resources), *content, pending_,
                              found);
    });
    for (const CosValue resource : xobjects) Propagate(resource, kLastPart);
    for (const auto& [kind, resource, position] : others) {
      Propagate(resource, static_cast<uint8_t>(position / part),
                /*skip_descriptors=*/kind == atoms::Font && PDFontDictIsNonsymbolic(resource));
    }
  }

  // False for an object that the page does not share.
  bool Set(CosObj obj, uint8_t numerator) {
    const auto tracked = numerators_.find(obj);
    if (tracked == numerators_.end()) return false;
    tracked->second = numerator;
    return true;
  }

  // The same for the shared dictionaries below it too. Streams are not entered, and neither is
  // anything that the page does not share, direct objects included.
  void Propagate(CosValue root, uint8_t numerator, bool skip_descriptors = false) {
    CosObjSet visited;
    for (Vector<CosDict> pending = {root}; !pending.empty();) {
      const CosDict next = pending.back();
      pending.pop_back();
      if (skip_descriptors && next.HasName(atoms::Type, atoms::FontDescriptor)) continue;
      if (!next.IsIndirect() || !visited.insert(next).second || !Set(next, numerator)) continue;
      if (!next.IsDict()) continue;
      for (const CosEntry entry : next) pending.push_back(entry.value);
    }
  }

  const CosDict page_;
  PendingResources& pending_;
  CosObjMap<uint8_t> numerators_;
};

}  // namespace

void SharedNumerators::SetNumerators(CosDict page, Vector<LinSORefRec>& references) {
  DivisorCalc calc(page, pending_);
  for (const LinSORefRec& reference : references) calc.Track(reference.obj);
  calc.Run();
  for (LinSORefRec& reference : references) reference.numerator = calc.NumeratorOf(reference.obj);
  std::ranges::stable_sort(references, {}, &LinSORefRec::numerator);
}

void SharedNumerators::OrderFirstPage(CosDict page, LinCollection& collection,
                                      const CosObjSet& shared) {
  DivisorCalc calc(page, pending_);
  for (const LinObject& object : collection.objects) calc.Track(object.obj);
  calc.Run();
  std::erase_if(pending_, [&](const auto& entry) { return !shared.contains(entry.second); });

  // The pieces take the odd ranks, between those of the numerators.
  CosObjMap<size_t> ranks;
  for (const CosValue piece : ContentStreamsOf(page)) ranks.emplace(piece, 2 * ranks.size() + 1);
  for (const LinObject& object : collection.objects) {
    ranks.emplace(object.obj, 2 * calc.NumeratorOf(object.obj));
  }
  std::ranges::stable_sort(std::span(collection.objects).subspan(1), {},
                           [&](const LinObject& object) { return ranks.at(object.obj); });
}

}  // namespace zolf
