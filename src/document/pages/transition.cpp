/*
 * Reads and writes the transition and display duration of pages, with a transition held as a plain
 * dictionary that must have an S entry. The getters read through one helper, which logs damage and
 * falls back to a default, so a damaged entry need not stop a presentation. The page setters first
 * compare with what the getters or the dictionary give and leave the page untouched when nothing
 * would change. Null stands for no transition throughout.
 */
#include "zolf/transition.h"

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"

using namespace zolf;

namespace {

// What `read` gives, or the default for a damaged entry, which the document's log notes.
template <typename T, typename Read>
T ReadOr(PDDoc doc, T value, Read read) {
  // When `read` raises, the assignment does not happen and `value` is still the default.
  const KSErrorCode error = Try([&] { value = read(); });
  if (error) PDDocLogHandled(doc, error, __FILE_NAME__, __LINE__);
  // Logged before this test, so errors that are passed on to the caller appear in the log as well.
  if (error && !MayIgnorePageError(error)) Raise(error);
  return value;
}

// Of a transition that may be damaged or stale: null then.
PDDoc DocumentOf(PDTrans trans) {
  PDDoc doc = nullptr;
  Try([&] { doc = FindDocument(trans); });
  return doc;
}

}  // namespace

PDTrans PDTransNew(PDDoc doc, KSAtom style, KSFixed duration) {
  return Guard([&] { return PDTransNewFromCosDoc(Checked(doc).cos, style, duration); });
}

PDTrans PDTransNewFromCosDoc(CosDoc doc, KSAtom style, KSFixed duration) {
  return Guard([&] {
    const CosDict trans = CosDict::New(doc, CosKind::kIndirect);
    trans.Put(atoms::S, CosNewName(doc, false, style));
    // One second is what PDTransGetDuration gives when D is absent, so that value needs no entry.
    if (duration != kKSFixedOne) trans.Put(atoms::D, CosNewFixed(doc, false, duration));
    trans.PutName(atoms::Curve, atoms::Easy);
    trans.PutName(atoms::Directional, atoms::BiDir);
    return trans.handle();
  });
}

PDTrans PDTransNull(void) { return kCosNullObj; }

KSBool PDTransIsValid(PDTrans trans) {
  return Guard([&] { return CosValue(trans).IsDict() && CosDict(trans).Has(atoms::S); });
}

PDTrans PDTransFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDTransIsValid(obj), kErrBadPagesRoot);
    return obj;
  });
}

// Whatever is not a valid transition becomes null, so PDPageSetTransition cannot store a damaged
// one.
CosObj PDTransGetCosObj(PDTrans trans) { return PDTransIsValid(trans) ? trans : kCosNullObj; }

KSBool PDTransEqual(PDTrans a, PDTrans b) {
  return Guard([&] {
    // Two nulls are equal, but a damaged transition equals nothing, not even itself.
    return (CosValue(a).IsNull() && CosValue(b).IsNull()) ||
           (PDTransIsValid(a) && CosObjEqual(a, b));
  });
}

KSAtom PDTransGetSubtype(PDTrans trans) {
  return Guard([&] {
    return ReadOr<KSAtom>(DocumentOf(trans), atoms::Unknown,
                          [&] { return CosNameValue(CosDictGet(trans, atoms::S)); });
  });
}

KSFixed PDTransGetDuration(PDTrans trans) {
  return Guard([&] {
    return ReadOr<KSFixed>(DocumentOf(trans), kKSFixedOne, [&] {
      const CosValue duration = CosDictGet(trans, atoms::D);
      // An entry of another type, or none, gives one second, and a number too large for a KSFixed
      // is held at its limit.
      return duration.IsNumber() ? CosNumberToFixedSaturating(duration) : KSFixed{kKSFixedOne};
    });
  });
}

KSBool PDPageHasTransition(PDPage page) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    return ReadOr(page->doc, false, [&] { return dict.Has(atoms::Trans); });
  });
}

PDTrans PDPageGetTransition(PDPage page) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    return ReadOr(page->doc, kCosNullObj, [&] {
      const auto trans = dict.Find(atoms::Trans);
      // A Trans entry without S raises here, inside ReadOr, and so becomes a logged error and null
      // where page errors may be ignored.
      return trans ? PDTransFromCosObj(*trans) : kCosNullObj;
    });
  });
}

void PDPageSetTransition(PDPage page, PDTrans trans) {
  Guard([&] {
    const CosDict dict = Checked(page).dict;
    if (!PDTransEqual(trans, dict.Get(atoms::Trans)))
      dict.Put(atoms::Trans, PDTransGetCosObj(trans));
  });
}

KSFixed PDPageGetDuration(PDPage page) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    return ReadOr<KSFixed>(page->doc, kPDNoAutomaticAdvance, [&] {
      const auto duration = dict.Find(atoms::Dur);
      return duration ? CosFixedValue(*duration) : KSFixed{kPDNoAutomaticAdvance};
    });
  });
}

void PDPageSetDuration(PDPage page, KSFixed duration) {
  Guard([&] {
    const CosDict dict = Checked(page).dict;
    // A missing Dur reads as kPDNoAutomaticAdvance, so clearing a duration that was not there
    // writes nothing.
    if (duration == PDPageGetDuration(page)) return;
    dict.Put(atoms::Dur, duration == kPDNoAutomaticAdvance ? kCosNullObj
                                                           : CosNewFixed(nullptr, false, duration));
  });
}
