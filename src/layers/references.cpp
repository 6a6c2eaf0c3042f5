/*
 * Walks page resources and annotations and reports where memberships are attached, each with the
 * dictionary and key that hold it. OCEnumerator does the finding for both walks: one covers a
 * single page and lets its visitor stop it, the other gathers from all pages into a vector.
 * GroupsNamedBy turns a membership so found into the groups it mentions.
 */
#include "layers/references.h"

#include "document/pages/page_tree.h"
#include "document/pages/resource_enumerator.h"
#include "layers/arrays.h"
#include "layers/condition.h"

namespace zolf {
namespace {

enum class Appearances { kVisible, kAll };

class OCEnumerator : public ResourceEnumerator {
 public:
  OCEnumerator(OCProperties& properties, Appearances appearances, OCReferenceVisitor visit)
      : ResourceEnumerator(kVisitAnnots),
        properties_(properties),
        appearances_(appearances),
        visit_(visit) {}

  void EnumExtGState(CosDict) override {}
  void EnumColorSpace(CosValue, CosValue) override {}
  void EnumShading(CosDict) override {}

  void EnumImage(CosDict image) override { CheckOC(image, atoms::OC); }

  void EnumForm(CosDict form) override {
    ResourceEnumerator::EnumForm(form);
    CheckOC(form, atoms::OC);
  }

  void EnumProperties(CosValue name, CosDict, CosValue category_dict) override {
    // The holder is the /Properties dictionary itself and the key is the resource name, which
    // together lead back to the entry.
    if (const auto key = name.AsCosName()) CheckOC(category_dict, *key);
  }

  void EnumAnnot(CosDict annot) override {
    if (appearances_ == Appearances::kAll) {
      EnumAllAppearances(annot);
    } else {
      ResourceEnumerator::EnumAnnot(annot);
    }
    CheckOC(annot, atoms::OC);
  }

 private:
  void CheckOC(CosDict holder, CosName key) {
    // The base class calls in EnumForm and EnumAnnot may already have stopped the walk when the
    // /OC of the form or annotation is checked. Without this test `visit` could be called again
    // after returning false.
    if (stopped()) return;
    const PDOCMD membership = properties_.Membership(holder.Get(key));
    if (membership && !visit_({membership, holder, key})) Stop();
  }

  OCProperties& properties_;
  const Appearances appearances_;
  const OCReferenceVisitor visit_;
};

}  // namespace

void ForEachReferenceOfPage(OCProperties& properties, CosDict page, OCReferenceVisitor visit) {
  OCEnumerator(properties, Appearances::kVisible, visit).EnumPage(page);
}

Vector<OCReference> ReferencesOfDocument(OCProperties& properties) {
  Vector<OCReference> references;
  const auto collect = [&](const OCReference& reference) {
    references.push_back(reference);
    return true;
  };
  OCEnumerator enumerator(properties, Appearances::kAll, collect);
  const int32_t page_count = PDDocGetNumPages(properties.doc);
  for (int32_t number = 0; number < page_count; ++number) {
    enumerator.EnumPage(PDPageTreeGetPageObj(properties.doc, number));
  }
  return references;
}

Vector<PDOCG> GroupsNamedBy(const _t_PDOCMD& membership) {
  Vector<PDOCG> groups;
  HashSet<PDOCG> seen;
  const auto add = [&](const Vector<PDOCG>& more) {
    for (const PDOCG group : more) {
      if (seen.insert(group).second) groups.push_back(group);
    }
  };
  add(OCMDGetGroupList(membership));
  // Only a membership dictionary has its /VE read. `seen` spans both sources, so a list of A and B
  // with an expression naming B and C gives A, B, C.
  if (membership.dict.HasName(atoms::Type, atoms::OCMD)) {
    ForEachNestedArray(membership.dict.Get(atoms::VE), [&](CosArray expression) {
      add(membership.owner.GroupsOf(expression));
      return true;
    });
  }
  return groups;
}

}  // namespace zolf
