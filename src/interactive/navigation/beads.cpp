// The beads of article threads: their ring, their page and their rectangle.
#include <algorithm>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "document/security/access.h"
#include "interactive/navigation/threads.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

void Join(CosDict bead, CosDict next) {
  bead.Put(atoms::N, next);
  next.Put(atoms::V, bead);
}

void TakeOffPage(CosDict bead) {
  if (const CosArray beads = bead.FindDict(atoms::P).FindArray(atoms::B)) beads.Remove(bead);
}

}  // namespace
}  // namespace zolf

PDBead PDBeadNew(PDPage page, const KSFixedRect* rect) {
  return Guard([&] {
    RequireEditPermission(Checked(page).doc);
    Require(rect);
    const CosDict bead = CosDict::New(page->doc->cos, CosKind::kIndirect);
    PDBeadSetPage(bead, page);
    PDBeadSetRect(bead, rect);
    bead.Put(atoms::V, bead);
    bead.Put(atoms::N, bead);
    return bead.handle();
  });
}

void PDBeadDestroy(PDBead bead) {
  Guard([&] {
    const CosDict dict = bead;
    const CosDict previous = dict.FindDict(atoms::V);
    const CosDict next = dict.FindDict(atoms::N);
    const bool has_others = next != dict && PDBeadIsValid(next);
    // Any bead may name its thread.
    const CosDict thread = dict.FindDict(atoms::T);
    if (thread.Get(atoms::F) == dict) PDThreadSetFirstBead(thread, has_others ? next : CosDict());
    if (has_others && previous) Join(previous, next);
    TakeOffPage(dict);
    CosObjDestroy(bead);
  });
}

KSBool PDBeadIsValid(PDBead bead) {
  return Guard([&] { return CosValue(bead).IsDict() && CosDict(bead).Has(atoms::R); });
}

KSBool PDBeadEqual(PDBead a, PDBead b) { return CosObjEqual(a, b); }

CosObj PDBeadGetCosObj(PDBead bead) { return PDBeadIsValid(bead) ? bead : kCosNullObj; }

PDBead PDBeadFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDBeadIsValid(obj), kErrBadBead);
    return obj;
  });
}

PDBead PDBeadGetNext(PDBead bead) {
  return Guard([&] { return CosDict(bead).Get(atoms::N).handle(); });
}

PDBead PDBeadGetPrev(PDBead bead) {
  return Guard([&] { return CosDict(bead).Get(atoms::V).handle(); });
}

void PDBeadInsert(PDBead bead, PDBead new_bead) {
  Guard([&] {
    const CosDict next = CosDict(bead).FindDict(atoms::N);
    Require(next && CosDict(new_bead), kErrBadBead);
    Join(bead, new_bead);
    Join(new_bead, next);
  });
}

PDThread PDBeadGetThread(PDBead bead) {
  return Guard([&] {
    for (const CosDict member : BeadRing(bead)) {
      if (const auto thread = member.Find(atoms::T)) return thread->handle();
    }
    return CosValue().handle();
  });
}

int32_t PDBeadGetIndex(PDBead bead) {
  return Guard([&] {
    const Vector<CosDict> beads = BeadRing(PDThreadGetFirstBead(PDBeadGetThread(bead)));
    const auto found = std::find(beads.begin(), beads.end(), bead);
    return found == beads.end() ? -1 : static_cast<int32_t>(found - beads.begin());
  });
}

PDPage PDBeadAcquirePage(PDBead bead, PDDoc doc) {
  PDPage page = nullptr;
  TryNoted(doc, [&] {
    const CosDict dict = CosDict(bead).FindDict(atoms::P);
    const int32_t number = dict ? PDPageNumFromCosObj(dict) : kNoPage;
    if (number != kNoPage) page = PDDocAcquirePage(doc, number);
  });
  return page;
}

void PDBeadSetPage(PDBead bead, PDPage page) {
  Guard([&] {
    const CosDict page_dict = Checked(page).dict;
    TakeOffPage(bead);
    CosDict(bead).Put(atoms::P, page_dict);
    page_dict.EnsureArray(atoms::B).Append(bead);
  });
}

void PDBeadGetRect(PDBead bead, KSFixedRect* rect) {
  Guard([&] {
    Require(rect);
    CosDictGetRect(bead, atoms::R, rect);
  });
}

void PDBeadSetRect(PDBead bead, const KSFixedRect* rect) {
  Guard([&] {
    Require(rect);
    CosDictPutFixedRect(CosValue(bead).Doc(), bead, atoms::R, *rect);
  });
}
