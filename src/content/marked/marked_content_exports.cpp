// The structure parents of page-content containers.

#include "content/marked/marked_containers.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "structure/parent_tree.h"
#include "zolf/atom.h"
#include "zolf/structure.h"

using namespace zolf;

namespace {

// Streams pass as well as dictionaries, because a form's stream can own the parent array of its
// marked content just as a page does.
CosDict CheckedOwner(CosObj owner) {
  const CosValue value(owner);
  Require(value.IsDict() || value.IsStream(), kErrStructWrongParameter);
  return CosDict(value);
}

}  // namespace

void* PDSMCGetPDEContainer(void* marked_content) { return marked_content; }

// Gives -1 when the container has no property list or its MCID is not an integer.
int32_t PDSMCGetMCID(void* container) {
  return Guard([&] { return ContainerMCID(CheckedMarked(container)).value_or(-1); });
}

void PDSMCGetParent(CosObj owner, void* container, PDSElement* parent) {
  Guard([&] {
    const CosDict checked = CheckedOwner(owner);
    // The owner is checked before this test, so a bad owner raises even when there is nowhere to
    // write the answer.
    if (!parent) return;
    const CosArray parents = ParentArrayOf(checked);
    const std::optional<int32_t> mcid = ContainerMCID(CheckedMarked(container));
    // A container without an MCID has its answer set to null before the error is raised. The other
    // failures leave the caller's value as it was.
    if (!mcid) {
      *parent = kCosNullObj;
      Raise(kErrBadStructure);
    }
    // An MCID outside the array reads as an empty value and fails the next check. With three
    // parents, the MCIDs 3 and -1 both end in kErrBadStructure.
    const CosValue entry = *mcid >= 0 && *mcid < parents.size() ? parents[*mcid] : CosValue();
    Require(entry.IsDict(), kErrBadStructure);
    *parent = entry.handle();
  });
}

void PDSMCGetInfo(CosObj owner, void* container, PDSMCInfo* info) {
  Guard([&] {
    if (!info) return;
    PDSElement parent = kCosNullObj;
    PDSMCGetParent(owner, container, &parent);
    const int32_t mcid = PDSMCGetMCID(container);
    const int32_t count = PDSElementGetNumKids(parent);
    for (int32_t index = 0; index < count; ++index) {
      PDSMCInfo found{};
      found.size = sizeof found;
      void* met = nullptr;
      // Only a kid of the container's MCID can lead to it, and a kid that leads nowhere is passed.
      const KSErrorCode error = Try([&] {
        if (PDSElementGetKidWithMCInfo(parent, index, nullptr, &found, nullptr, nullptr) !=
                KSAtom{atoms::MC} ||
            found.mcid != mcid) {
          return;
        }
        PDSElementGetKidWithMCInfo(parent, index, nullptr, nullptr, &met, nullptr);
      });
      if (IsPassingError(error)) Raise(error);
      if (error) PDDocLogHandled(FindDocument(parent), error, __FILE_NAME__, __LINE__);
      // The MCID alone does not settle the match, as content on two pages may both use 0, so the
      // container itself is compared.
      if (error || met != container) continue;
      // The fields are copied one by one, which leaves the size in the caller's record untouched.
      info->mcid = found.mcid;
      info->inPageContent = found.inPageContent;
      info->stm = found.stm;
      info->stmOwner = found.stmOwner;
      info->page = found.page;
      return;
    }
    // Reached when no kid of the parent leads back to this container, which includes a parent
    // without kids.
    Raise(kErrBadStructure);
  });
}
