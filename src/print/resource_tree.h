// The resource-dependency tree of a print run: every resource that the pages to print use, once,
// with what it uses, the pages on which it is first and last needed and how often it is met.
#pragma once

#include <map>
#include <memory>

#include "cos/graph/resource_kinds.h"
#include "cos/objects/object_services.h"
#include "document/pages/resource_enumerator.h"
#include "runtime/function_ref.h"

namespace zolf::print {

using ResKind = CosResourceKind;
inline constexpr int kResKinds = static_cast<int>(ResKind::kUnknown) + 1;

struct ResNode {
  CosObj object = kCosNullObj;
  ResKind kind = ResKind::kUnknown;
  Vector<ResNode*> dependencies;  // in the order first noted; not owned
  int32_t first_page = -1;
  int32_t last_page = -1;
  bool page_local = true;
  uint32_t stamp = 0;
  uint32_t uses = 1;
  uint32_t draws = 0;
  // For a form: the first and last page that the pre-scan saw drawing it; -1 before.
  int32_t first_drawn = -1;
  int32_t last_drawn = -1;

  // The category atom under which the node is found; forms and images are XObjects.
  KSAtom Category() const;
  // Whether the resource is to be written inline rather than as a reusable resource.
  bool KeepInline(int32_t level) const;
};

using ResProc = FunctionRef<bool(ResNode& node)>;

class ResourceTree final : public ResourceEnumerator {
 public:
  // `options` are the ResourceEnumerator's, choosing which annotation appearances are visited.
  explicit ResourceTree(uint32_t options, bool for_printing = false);
  ~ResourceTree() override;

  void AddPage(PDPage page);
  void AddPageAnnots(PDPage page);

  // The nodes of a category, or of every kind for 0xFFFFFFFF; false when proc stopped.
  bool EnumType(KSAtom category, ResProc proc);
  bool EnumKind(ResKind kind, ResProc proc);
  // Post-order walks from the root, or from page p's node.
  bool EnumAll(ResProc proc);
  bool EnumPage(int32_t page, ResProc proc);
  bool EnumFirstUse(int32_t page, ResProc proc);
  bool EnumLastUse(int32_t page, ResProc proc);
  ResNode* Find(CosObj object, ResKind kind);
  const ResNode& root() const { return root_; }

  void EnumExtGState(CosDict state) override;
  void EnumColorSpace(CosValue name, CosValue space) override;
  void EnumPattern(CosDict pattern) override;
  void EnumShading(CosDict shading) override;
  void EnumImage(CosDict image) override;
  void EnumForm(CosDict form) override;
  void EnumFont(CosValue name, CosDict font) override;
  void EnumPostScript(CosDict xobject) override;
  void EnumHalftone(CosValue halftone) override;
  void EnumFunction(CosValue function, CosResourceKind role) override;
  void EnumPage(CosDict) override {}

 private:
  class Note;
  ResNode& FindOrMake(CosObj object, ResKind kind, const ResNode& like, bool count);
  void NoteDefaultSpaces(CosDict resources);
  void AddPageDict(CosDict page, int32_t number);
  ResNode* PageNode(int32_t page);
  bool Walk(ResNode& node, uint32_t stamp, int32_t page, int mode, ResProc proc);

  ResNode root_;
  std::map<CosObj, std::unique_ptr<ResNode>, CosObjLess> nodes_[kResKinds];
  CosObjSet forms_;
  Vector<ResNode*> stack_;
  uint32_t generation_ = 0;
  bool for_printing_;
};

}  // namespace zolf::print
