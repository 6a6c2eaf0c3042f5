// The base of the visitors over a document's resources (ISO 32000-1, 7.8.3).
#pragma once

#include <span>

#include "cos/graph/resource_kinds.h"
#include "cos/objects/views.h"

namespace zolf {

// Each visit walks what its object depends on, depth first, and only the first time it is handed
// that object. A subclass overrides the visits that it cares about, and calls the base to descend.
// What is absent or has the wrong type is passed over. Resources nested deeper than
// limits::kResourceDepth raise.
class CosResourceEnumerator {
 public:
  virtual ~CosResourceEnumerator() = default;

  virtual void EnumExtGState(CosDict state);
  // `name` is null unless the colour space is a named resource or colourant.
  virtual void EnumColorSpace(CosValue name, CosValue space);
  virtual void EnumPattern(CosDict pattern);
  virtual void EnumShading(CosDict shading);
  virtual void EnumImage(CosDict image);
  virtual void EnumForm(CosDict form);
  virtual void EnumFont(CosValue name, CosDict font);
  virtual void EnumProcSet(CosValue /*name*/, CosValue /*value*/) {}
  virtual void EnumPostScript(CosDict xobject) { MarkVisited(xobject); }
  virtual void EnumProperties(CosValue /*name*/, CosDict /*list*/, CosValue /*category_dict*/) {}
  virtual void EnumProperty(CosValue /*key*/, CosValue /*value*/) {}
  virtual void EnumGroup(CosDict group);
  virtual void EnumHalftone(CosValue halftone);
  virtual void EnumFunction(CosValue function, CosResourceKind role);
  virtual void EnumAnnot(CosDict annot);
  virtual void EnumDocument(CosDoc doc);
  virtual void EnumPage(CosDict page);
  // A resource dictionary is walked again each time it is reached.
  virtual void EnumResources(CosDict resources);
  // Hands one named resource to the visit of its category. Returns whether to go on.
  virtual bool EnumResourceEntry(CosValue name, CosValue value, KSAtom category,
                                 CosValue category_dict);
  // The categories that EnumResources walks, in order.
  virtual std::span<const KSAtom> GetCategories() const;

  // Null counts as visited from the start.
  bool IsVisited(CosObj obj) const { return obj == kCosNullObj || visited_.contains(obj); }
  void MarkVisited(CosObj obj) { visited_.insert(obj); }

  // Ends this walk and any later one.
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

 protected:
  // Each visit above, first or not, tells of the object it is handed as it begins and again as it
  // ends, so that a subclass can see every reference that the walk meets and how deep it lies.
  virtual void Entered(CosValue /*object*/) {}
  virtual void Left() {}

 private:
  class Reach;
  class Visit;

  void EnumCategory(CosDict entries, KSAtom category, CosValue category_dict);
  void EnumXObject(CosDict xobject);
  void EnumFunctions(CosValue functions, CosResourceKind role, int32_t most);
  void EnumGroupOf(CosDict owner);
  void EnumFormIfAny(CosDict form);

  CosObjSet visited_;
  int depth_ = 0;
  bool stopped_ = false;
};

}  // namespace zolf
