/*
 * Turns a visit of pages into a graph of resource nodes that can be listed by kind or walked from
 * a page. The base enumerator drives it: an override typically makes a Note, which links the
 * resource's node under the one being visited, and then calls the base method, so that what it
 * finds lands one level lower. When a page's resources are linked, MarkPage carries the page
 * number down the links. Listings and walks see only the pages added so far, so the pages come
 * first. The per-kind maps own the nodes; the links are plain pointers.
 */
#include "print/resource_tree.h"

#include <algorithm>
#include <set>
#include <utility>

#include "document/document.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"
#include "zolf/annot.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/print.h"

namespace zolf::print {
namespace {

constexpr int32_t kTilingPattern = 1;
constexpr int32_t kSampledFunction = 0;
constexpr int32_t kCalculatorFunction = 4;

// Whether `target` lies below `from`, searched once per node.
bool LiesBelow(const ResNode& from, const ResNode& target) {
  std::set<const ResNode*> seen;
  // The search starts from the dependencies, so a node does not lie below itself unless there is a
  // cycle; AddDependency tests for the same node separately.
  Vector<const ResNode*> todo(from.dependencies.begin(), from.dependencies.end());
  while (!todo.empty()) {
    const ResNode* node = todo.back();
    todo.pop_back();
    if (node == &target) return true;
    if (!seen.insert(node).second) continue;
    todo.insert(todo.end(), node->dependencies.begin(), node->dependencies.end());
  }
  return false;
}

// A dependency that would close a cycle is an error of the file's; one already below is kept.
void AddDependency(ResNode& node, ResNode& top) {
  // The link would run from top to node, so a path from node back to top would close a loop. This
  // has to be refused before the link is made: the walks count on a graph without cycles to give
  // dependencies before their users.
  if (&top == &node || LiesBelow(node, top)) Raise(kErrInternalClass0);
  // A resource that top already reaches through another one needs no link of its own, since
  // marking and walking get to it by the longer path. If a page uses a form and the form uses a
  // font, a later use of that font by the page adds nothing.
  if (std::ranges::find(top.dependencies, &node) != top.dependencies.end() ||
      LiesBelow(top, node)) {
    return;
  }
  top.dependencies.push_back(&node);
}

// Each node is marked once for each value of the flag it is reached with: the same results as
// marking it once per path, without the cost of every path.
void MarkPage(ResNode& start, int32_t page, bool flag) {
  // The flag is part of the key because a node reached first with true may be reached again with
  // false, which must still clear its page_local and that of the nodes below. A node is thus
  // handled at most twice.
  std::set<std::pair<ResNode*, bool>> seen;
  Vector<std::pair<ResNode*, bool>> todo = {{&start, flag}};
  while (!todo.empty()) {
    auto [node, with] = todo.back();
    todo.pop_back();
    if (!seen.insert({node, with}).second) continue;
    // page_local can only go from true to false. A font first noted on page 3 and reached again
    // from page 5 fails the test on first_page, gets last_page 5, and hands false to all its
    // dependencies.
    node->page_local = node->page_local && node->first_page == page && with;
    node->last_page = std::max(node->last_page, page);
    for (ResNode* dependency : node->dependencies) todo.push_back({dependency, node->page_local});
  }
}

}  // namespace

// Must agree with EnumType, which looks up forms and images together under XObject.
KSAtom ResNode::Category() const {
  if (kind == ResKind::kImage || kind == ResKind::kForm) return atoms::XObject;
  return CosResourceKindAtom(kind);
}

// The answer depends on uses and draws, so it may change while pages are still being added; ask
// once the counts are complete.
bool ResNode::KeepInline(int32_t level) const {
  const CosValue value = CosValue(object);
  if (value.IsName()) return true;
  const CosDict dict = value.AsDict();
  switch (kind) {
    case ResKind::kDataSource:
    case ResKind::kExtGState:
    case ResKind::kImage:
    case ResKind::kInlineImage:
    case ResKind::kPage:
    case ResKind::kProcSet:
      return true;
    case ResKind::kForm:
      // From level 2 on, a form without OPI becomes reusable once it is drawn twice, and one with
      // a PS entry does so whatever its draw count.
      return level < 2 || dict.Has(atoms::OPI) || (!dict.Has(atoms::PS) && draws < 2);
    case ResKind::kShadingFunction:
      return dict.FindInt(atoms::FunctionType) == 1;
    case ResKind::kPattern:
      return uses == 1;
    case ResKind::kShading: {
      const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
      // Types 1 to 3 are described by their dictionary alone and stay inline at every level. A
      // type 4 mesh noted twice is reusable from level 3 on; a missing type reads as 0 and follows
      // the same rule as the mesh.
      return uses == 1 || level < 3 || (type >= 1 && type <= 3);
    }
    default:
      return false;
  }
}

// Notes a resource under the node on top of the stack, and keeps it on top while it is visited.
class ResourceTree::Note {
 public:
  // Needs a stack that is not empty, as a new node takes its page range from the top. The push
  // comes last, so a refused dependency leaves the stack as it was.
  Note(ResourceTree& tree, CosObj object, ResKind kind) : tree_(tree) {
    ResNode& top = *tree.stack_.back();
    ResNode& node = tree.FindOrMake(object, kind, top, true);
    AddDependency(node, top);
    // A data source is a leaf and never becomes the top. It shares its object with the resource it
    // belongs to, but has a node of its own because the maps are kept by kind, so linking the two
    // closes no cycle.
    if (kind != ResKind::kDataSource) {
      tree.stack_.push_back(&node);
      pushed_ = true;
    }
  }
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;
  ~Note() {
    if (pushed_) tree_.stack_.pop_back();
  }

 private:
  ResourceTree& tree_;
  bool pushed_ = false;
};

ResourceTree::ResourceTree(uint32_t options, bool for_printing)
    : ResourceEnumerator(options), for_printing_(for_printing) {
  root_.kind = ResKind::kUnknown;
}

ResourceTree::~ResourceTree() = default;

// Gives the one node for this object and kind, made at need with the page range of `like`. A new
// node starts with one use, and later calls add to it only if `count` is set. References stay
// valid as the maps grow, because each node is allocated separately.
ResNode& ResourceTree::FindOrMake(CosObj object, ResKind kind, const ResNode& like, bool count) {
  auto& map = nodes_[static_cast<int>(kind)];
  auto [at, made] = map.try_emplace(object);
  if (made) {
    at->second = std::make_unique<ResNode>();
    ResNode& node = *at->second;
    node.object = object;
    node.kind = kind;
    node.first_page = like.first_page;
    node.last_page = like.last_page;
  } else if (count) {
    ++at->second->uses;
  }
  return *at->second;
}

ResNode* ResourceTree::Find(CosObj object, ResKind kind) {
  auto& map = nodes_[static_cast<int>(kind)];
  const auto at = map.find(object);
  return at == map.end() ? nullptr : at->second.get();
}

void ResourceTree::NoteDefaultSpaces(CosDict resources) {
  if (!resources) return;
  const CosDict spaces = resources.FindDict(atoms::ColorSpace);
  for (const KSAtom key : {atoms::DefaultGray, atoms::DefaultRGB, atoms::DefaultCMYK}) {
    const CosValue space = spaces.Get(key);
    if (space.IsNull()) continue;
    ResNode& top = *stack_.back();
    AddDependency(FindOrMake(space.handle(), ResKind::kColorSpace, top, false), top);
  }
}

// May run in the middle of another page's visit, when a form refers to a page. It therefore puts
// the root on the stack itself and cuts the stack back to its earlier depth at the end, after a
// failure too.
void ResourceTree::AddPageDict(CosDict page, int32_t number) {
  if (root_.first_page == -1) root_.first_page = number;
  const size_t depth = stack_.size();
  stack_.push_back(&root_);
  const KSErrorCode error = Try([&] {
    ResNode& node = FindOrMake(page.handle(), ResKind::kPage, root_, true);
    AddDependency(node, root_);
    // The root keeps the number of the first page added, and a new node copies it. With pages 2
    // and 5, the node of page 5 would otherwise start at 2 and PageNode would not find it.
    node.first_page = node.last_page = number;
    stack_.push_back(&node);
    const CosDict resources = PDGetInheritedAttr(page, atoms::Resources).AsDict();
    NoteDefaultSpaces(resources);
    EnumResources(resources);
    const CosDict group = page.FindDict(atoms::Group);
    if (group.HasName(atoms::S, atoms::Transparency)) EnumGroup(group);
    // Marking waits until all the resources are linked, as it reaches only what hangs below the
    // page by then.
    MarkPage(node, number, true);
  });
  stack_.resize(depth);
  RaiseIfError(error);
}

void ResourceTree::AddPage(PDPage page) {
  AddPageDict(PDPageGetCosObj(page), PDPageGetNumber(page));
}

// Works with or without an earlier AddPage for the same page: both use the same page node, so the
// annotations' resources join those of the content.
void ResourceTree::AddPageAnnots(PDPage page) {
  const PDDoc doc = PDPageGetDoc(page);
  const int32_t number = PDPageGetNumber(page);
  const CosDict dict = PDPageGetCosObj(page);
  Broadcast(kPDPageWillPrintAnnots, doc, number, static_cast<void*>(nullptr));
  const CosArray annots = dict.FindArray(atoms::Annots);
  if (annots) {
    const size_t depth = stack_.size();
    const KSErrorCode error = Try([&] {
      // A page met first here is needed from this page on.
      ResNode fresh;
      fresh.first_page = fresh.last_page = number;
      ResNode& node = FindOrMake(dict.handle(), ResKind::kPage, fresh, true);
      AddDependency(node, root_);
      stack_.push_back(&node);
      for (int32_t i = 0; i < annots.size() && !stopped(); ++i) {
        const CosDict annot = annots[i].AsDict();
        if (for_printing_) Broadcast(kPDPageWillPrintAnnot, annot.handle(), number);
        if (annot) EnumAnnot(annot);
        if (for_printing_) Broadcast(kPDPageDidPrintAnnot, annot.handle(), number, int32_t{2});
      }
      stack_.resize(depth);
      // Marks the whole page again for the sake of the new nodes. Those that AddPage marked keep
      // their values, since the page number is the same.
      MarkPage(node, number, true);
    });
    stack_.resize(depth);
    RaiseIfError(error);
  }
  Broadcast(kPDPageDidPrintAnnots, doc, number, static_cast<void*>(nullptr));
}

void ResourceTree::EnumExtGState(CosDict state) {
  const Note note(*this, state.handle(), ResKind::kExtGState);
  ResourceEnumerator::EnumExtGState(state);
}

void ResourceTree::EnumColorSpace(CosValue name, CosValue space) {
  if (space.IsNull()) return;
  const Note note(*this, space.handle(), ResKind::kColorSpace);
  ResourceEnumerator::EnumColorSpace(name, space);
}

void ResourceTree::EnumPattern(CosDict pattern) {
  const Note note(*this, pattern.handle(), ResKind::kPattern);
  // Only a tiling pattern has content and resources of its own.
  if (pattern.FindInt(atoms::PatternType) == kTilingPattern) {
    NoteDefaultSpaces(pattern.FindDict(atoms::Resources));
  }
  ResourceEnumerator::EnumPattern(pattern);
}

void ResourceTree::EnumShading(CosDict shading) {
  const Note note(*this, shading.handle(), ResKind::kShading);
  // Shadings of type 4 and above are streams whose mesh data is noted as a separate data source.
  if (shading.FindInt(atoms::ShadingType).value_or(0) > 3) {
    const Note data(*this, shading.handle(), ResKind::kDataSource);
  }
  ResourceEnumerator::EnumShading(shading);
}

void ResourceTree::EnumImage(CosDict image) {
  const Note note(*this, image.handle(), ResKind::kImage);
  { const Note data(*this, image.handle(), ResKind::kDataSource); }
  if (image) ResourceEnumerator::EnumImage(image);
}

void ResourceTree::EnumForm(CosDict form) {
  if (!form || !forms_.insert(form.handle()).second) return;
  // The target page hangs below the root; the form's own resources still belong to the form.
  FollowReference(
      form, [&](CosDict page) { AddPageDict(page, PDPageNumFromCosObj(page.handle())); }, true);
  const Note note(*this, form.handle(), ResKind::kForm);
  NoteDefaultSpaces(form.FindDict(atoms::Resources));
  ResourceEnumerator::EnumForm(form);
}

void ResourceTree::EnumFont(CosValue name, CosDict font) {
  const Note note(*this, font.handle(), ResKind::kFont);
  NoteDefaultSpaces(font.FindDict(atoms::Resources));
  ResourceEnumerator::EnumFont(name, font);
}

void ResourceTree::EnumPostScript(CosDict xobject) {
  if (!xobject || !forms_.insert(xobject.handle()).second) return;
  const Note note(*this, xobject.handle(), ResKind::kPostScript);
  ResourceEnumerator::EnumPostScript(xobject);
}

void ResourceTree::EnumHalftone(CosValue halftone) {
  if (halftone.IsNull()) return;
  const Note note(*this, halftone.handle(), ResKind::kHalftone);
  if (halftone.AsDict().Has(atoms::TransferFunction)) {
    const Note data(*this, halftone.handle(), ResKind::kDataSource);
  }
  ResourceEnumerator::EnumHalftone(halftone);
}

// The role serves as the node's kind, so one function object used in two roles has two nodes, each
// with its own uses.
void ResourceTree::EnumFunction(CosValue function, CosResourceKind role) {
  if (function.IsNull()) return ResourceEnumerator::EnumFunction(function, role);
  // A function given by name (Identity, Default) is noted too; it is written where it is used.
  const Note note(*this, function.handle(), role);
  // Sampled and calculator functions carry data of their own (ISO 32000-1, 7.10.2, 7.10.5).
  const int32_t type = function.AsDict().FindInt(atoms::FunctionType).value_or(-1);
  // A function without a type, such as a name, reads as -1, because 0 would pass for a sampled
  // one.
  if (type == kSampledFunction || type == kCalculatorFunction) {
    const Note data(*this, function.handle(), ResKind::kDataSource);
  }
  ResourceEnumerator::EnumFunction(function, role);
}

// Follows the order of the map's keys, not the order in which the resources were met.
bool ResourceTree::EnumKind(ResKind kind, ResProc proc) {
  for (auto& [object, node] : nodes_[static_cast<int>(kind)]) {
    if (!proc(*node)) return false;
  }
  return true;
}

bool ResourceTree::EnumType(KSAtom category, ResProc proc) {
  if (category == 0xFFFFFFFF) {
    for (int kind = 0; kind < kResKinds; ++kind) {
      if (!EnumKind(static_cast<ResKind>(kind), proc)) return false;
    }
    return true;
  }
  if (category == atoms::XObject) {
    return EnumKind(ResKind::kForm, proc) && EnumKind(ResKind::kImage, proc);
  }
  // A category that matches no kind counts as an empty list: proc is not called and the result is
  // true.
  const ResKind kind = CosResourceKindOf(category, kCosNullObj);
  return kind == ResKind::kUnknown || EnumKind(kind, proc);
}

// mode 0: everything; 1: nodes first needed on `page`; 2: nodes last needed on it.
bool ResourceTree::Walk(ResNode& start, uint32_t stamp, int32_t page, int mode, ResProc proc) {
  struct Frame {
    ResNode* node;
    size_t next;
  };
  auto enters = [&](const ResNode& node) {
    return node.stamp != stamp &&
           (mode == 0 || (mode == 1 ? node.first_page : node.last_page) == page);
  };
  if (!enters(start)) return true;
  start.stamp = stamp;
  Vector<Frame> frames = {{&start, 0}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next < frame.node->dependencies.size()) {
      // The index moves on before the push below, which may reallocate the frames and leave
      // `frame` dangling.
      ResNode* dependency = frame.node->dependencies[frame.next++];
      if (enters(*dependency)) {
        dependency->stamp = stamp;
        frames.push_back({dependency, 0});
      }
      continue;
    }
    ResNode* node = frame.node;
    frames.pop_back();
    // The root stands for no object and is not handed out.
    if (node != &root_ && !proc(*node)) return false;
  }
  return true;
}

// The root's dependencies are page nodes only, and each has its own number as first_page.
ResNode* ResourceTree::PageNode(int32_t page) {
  for (ResNode* node : root_.dependencies)
    if (node->first_page == page) return node;
  return nullptr;
}

// Each walk takes a fresh stamp, which spares clearing the marks of the one before, even one that
// proc stopped early.
bool ResourceTree::EnumAll(ResProc proc) { return Walk(root_, ++generation_, 0, 0, proc); }

bool ResourceTree::EnumPage(int32_t page, ResProc proc) {
  const uint32_t stamp = ++generation_;
  root_.stamp = stamp;
  ResNode* node = PageNode(page);
  return !node || Walk(*node, stamp, page, 0, proc);
}

bool ResourceTree::EnumFirstUse(int32_t page, ResProc proc) {
  ResNode* node = PageNode(page);
  return !node || Walk(*node, ++generation_, page, 1, proc);
}

bool ResourceTree::EnumLastUse(int32_t page, ResProc proc) {
  ResNode* node = PageNode(page);
  return !node || Walk(*node, ++generation_, page, 2, proc);
}

}  // namespace zolf::print

using namespace zolf;

void PDDocEnumResources(PDDoc doc, int32_t first_page, int32_t last_page, KSAtom category,
                        CosObjEnumProc proc, void* client_data) {
  Guard([&] {
    Require(doc && proc, kErrBadParameter);
    // Without for_printing the notifications for single annotations are not sent; those for a
    // page's annotations as a whole still are.
    print::ResourceTree tree(kVisitAnnots);
    for (int32_t number = first_page; number <= last_page; ++number) {
      const SmartPDPage page(doc, number);
      tree.AddPage(page);
      tree.AddPageAnnots(page);
    }
    // Runs after all the pages are in the tree, so an error in a page comes before the first call
    // of proc. With every kind asked for, an object can come more than once: an image is passed as
    // an image and again as a data source.
    tree.EnumType(category, [&](print::ResNode& node) {
      return proc(node.object, kCosNullObj, client_data) != 0;
    });
  });
}
