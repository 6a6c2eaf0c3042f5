// Whether an element is visible where it stands: a walk of a content with the memberships of the
// forms and containers around each element, as drawing pushes them.

#include "content/layers/element_membership.h"
#include "content/model/content.h"
#include "content/model/image.h"
#include "runtime/function_ref.h"
#include "runtime/limits.h"
#include "zolf/content_layers.h"

using namespace zolf;

namespace {

// Returns whether the walk goes on. `pushed` holds the memberships around the element, outermost
// first, null where a block is not optional.
using Visitor =
    FunctionRef<bool(_t_PDEElement& element, bool visible, const Vector<PDOCMD>& pushed)>;

// One content list that the walk is inside of. The reference keeps the list alive meanwhile, count
// is its size on entry, and is_form tells whether leaving it gives back a form level.
struct Level {
  Ref<_t_PDEContent> content;
  int32_t count;
  int32_t next = 0;
  bool is_form;
};

// Only an XObject image needs its own membership looked at here. Walk has already pushed that of a
// form or container onto the context when it asks.
bool VisibilityOf(_t_PDEElement& element, PDOCContext copy) {
  if (element.GetType() == kPDEImage && static_cast<_t_PDEImage&>(element).is_xobject()) {
    return PDOCContextXObjectIsVisible(copy, element.GetCosObjValue());
  }
  return PDOCContextContentIsVisible(copy);
}

// Goes depth first with a stack of its own instead of recursion. A block is entered before it is
// visited, so it is judged with its own membership in force: for a container A around an image,
// the visitor meets A with A pushed, then the image with A pushed. The work is done on a copy,
// which leaves the caller's context and its stack alone.
void Walk(_t_PDEContent& content, PDOCContext context, Visitor visit) {
  // Without optional content a document's content is all visible.
  PDOCContext copy = PDOCContextMakeCopy(context);
  if (!copy) copy = PDOCContextNewWithOCDisabled(PDOCContextGetPDDoc(context));
  ScopeExit free([&] { PDOCContextFree(copy); });
  // Only memberships met inside this content are to count, not those the caller's context had
  // pushed.
  PDOCContextResetOCMDStack(copy);
  Vector<Level> stack;
  Vector<PDOCMD> pushed;
  int forms = 0;
  stack.push_back({Ref(&content), content.size(), 0, false});
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next >= top.count) {
      // Counts the forms on the current path only: two forms side by side reach 1 twice, while one
      // inside the other reaches 2.
      forms -= top.is_form;
      stack.pop_back();
      PDOCContextPopOCMD(copy);
      if (!pushed.empty()) pushed.pop_back();
      continue;
    }
    _t_PDEElement* element = top.content ? top.content->Get(top.next) : nullptr;
    // Must come before the push below, which may move the levels in memory and leave `top`
    // dangling.
    ++top.next;
    if (!element) continue;
    const PDEType type = element->GetType();
    if (type == kPDEForm || type == kPDEContainer || type == kPDEGroup) {
      const bool is_form = type == kPDEForm;
      // A form that draws itself ends where drawing it would.
      if (is_form) Require(++forms <= limits::kNestedContents, kErrBadNestedContent);
      Require(stack.size() < size_t{limits::kContentNesting}, kErrTooComplex);
      // A group cannot be marked, yet null is pushed for it so that leaving any block pops exactly
      // one entry.
      const PDOCMD membership = type == kPDEGroup ? nullptr : ElementMembership(*element);
      PDOCContextPushOCMD(copy, membership);
      pushed.push_back(membership);
      Ref<_t_PDEContent> inner = element->GetContent();
      const int32_t count = inner ? inner->size() : 0;
      // A block without content still gets a level, of count 0, which the next turn pops again.
      stack.push_back({std::move(inner), count, 0, is_form});
    }
    if (!visit(*element, VisibilityOf(*element, copy), pushed)) return;
  }
}

}  // namespace

PDOCMD PDEElementGetOCMD(PDEElement element) {
  return Guard([&] { return ElementMembership(CheckedElement(element)); });
}

KSBool PDEElementIsCurrentlyVisible(PDEElement element, PDEContent content, PDOCContext context) {
  return Guard([&] {
    _t_PDEElement& wanted = CheckedElement(element);
    // Without a content there are no surroundings to judge, so only the element's own membership
    // is asked about.
    if (!content) return PDOCMDIsCurrentlyVisible(ElementMembership(wanted), context);
    bool visible = false;
    Walk(CheckedAs<_t_PDEContent>(content), context,
         [&](_t_PDEElement& met, bool shown, const Vector<PDOCMD>&) {
           // Elements are matched by identity. The first occurrence ends the walk and decides; an
           // element that is never met counts as not visible.
           if (&met != &wanted) return true;
           visible = shown;
           return false;
         });
    return KSBool{visible};
  });
}

int32_t PDEElementGetAllVisibilities(PDEElement element, PDEContent content, PDOCContext context,
                                     KSBool* visibilities, int32_t capacity) {
  return Guard([&] {
    if (!element || !content) return int32_t{0};
    _t_PDEElement& wanted = CheckedElement(element);
    int32_t count = 0;
    Walk(CheckedAs<_t_PDEContent>(content), context,
         [&](_t_PDEElement& met, bool shown, const Vector<PDOCMD>&) {
           if (&met != &wanted) return true;
           // Counting goes on past the capacity: three occurrences with room for two fill two
           // entries and answer 3. A null array therefore gives the size to allocate.
           if (visibilities && count < capacity) visibilities[count] = shown;
           ++count;
           return true;
         });
    return count;
  });
}

KSBool PDEElementMakeVisible(PDEElement element, PDEContent content, PDOCContext context) {
  return Guard([&] {
    _t_PDEElement& wanted = CheckedElement(element);
    Vector<PDOCMD> around;
    bool found = false, visible = false;
    if (!content) {
      // Alone, only the element's own membership stands in the way.
      found = true;
      if (const PDOCMD own = ElementMembership(wanted)) around.push_back(own);
      visible = around.empty() || PDOCMDIsCurrentlyVisible(around.front(), context);
    } else {
      Walk(CheckedAs<_t_PDEContent>(content), context,
           [&](_t_PDEElement& met, bool shown, const Vector<PDOCMD>& pushed) {
             if (&met != &wanted) return true;
             found = true;
             visible = shown;
             for (const PDOCMD membership : pushed) {
               // Nulls for groups and unmarked blocks are left out because a null ends the list
               // passed on below: A, null, B becomes A, B, null.
               if (membership) around.push_back(membership);
             }
             // An image's own membership is not pushed; it stands innermost.
             if (met.GetType() == kPDEImage) {
               if (const PDOCMD own = ElementMembership(met)) around.push_back(own);
             }
             return false;
           });
    }
    // Both early answers leave the context unchanged: an element that is not in the content gives
    // false, and one that shows already gives true.
    if (!found) return KSBool{false};
    if (visible) return KSBool{true};
    // The list is passed without a length, so this null marks its end.
    around.push_back(nullptr);
    return PDOCMDsMakeContentVisible(around.data(), context);
  });
}

void PDEElementSetOCMD(PDEElement element, PDOCMD membership) {
  Guard([&] {
    // A null membership is refused; taking a marking away is left to PDEElementRemoveOCMD.
    Require(membership);
    SetElementMembership(CheckedElement(element), membership);
  });
}

void PDEElementRemoveOCMD(PDEElement element) {
  Guard([&] { RemoveElementMembership(CheckedElement(element)); });
}
