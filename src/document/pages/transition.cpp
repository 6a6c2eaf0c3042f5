#include "zolf/transition.h"

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/pages/page_errors.h"

using namespace zolf;

namespace {

// What `read` gives, or the default for a damaged entry.
template <typename T, typename Read>
T ReadOr(T value, Read read) {
  TryPageRead([&] { value = read(); });
  return value;
}

}  // namespace

PDTrans PDTransNew(PDDoc doc, KSAtom style, KSFixed duration) {
  return Guard([&] { return PDTransNewFromCosDoc(Checked(doc).cos, style, duration); });
}

PDTrans PDTransNewFromCosDoc(CosDoc doc, KSAtom style, KSFixed duration) {
  return Guard([&] {
    const CosDict trans = CosDict::New(doc, CosKind::kIndirect);
    trans.Put(atoms::S, CosNewName(doc, false, style));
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

CosObj PDTransGetCosObj(PDTrans trans) { return PDTransIsValid(trans) ? trans : kCosNullObj; }

KSBool PDTransEqual(PDTrans a, PDTrans b) {
  return Guard([&] {
    return (CosValue(a).IsNull() && CosValue(b).IsNull()) ||
           (PDTransIsValid(a) && CosObjEqual(a, b));
  });
}

KSAtom PDTransGetSubtype(PDTrans trans) {
  return Guard([&] {
    return ReadOr<KSAtom>(atoms::Unknown,
                          [&] { return CosNameValue(CosDictGet(trans, atoms::S)); });
  });
}

KSFixed PDTransGetDuration(PDTrans trans) {
  return Guard([&] {
    return ReadOr<KSFixed>(kKSFixedOne, [&] {
      const CosValue duration = CosDictGet(trans, atoms::D);
      return duration.IsNumber() ? CosNumberToFixedSaturating(duration) : KSFixed{kKSFixedOne};
    });
  });
}

KSBool PDPageHasTransition(PDPage page) {
  return Guard([&] { return ReadOr(false, [&] { return Checked(page).dict.Has(atoms::Trans); }); });
}

PDTrans PDPageGetTransition(PDPage page) {
  return Guard([&] {
    return ReadOr(kCosNullObj, [&] {
      const auto trans = Checked(page).dict.Find(atoms::Trans);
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
    return ReadOr<KSFixed>(kPDNoAutomaticAdvance, [&] {
      const auto duration = Checked(page).dict.Find(atoms::Dur);
      return duration ? CosFixedValue(*duration) : KSFixed{kPDNoAutomaticAdvance};
    });
  });
}

void PDPageSetDuration(PDPage page, KSFixed duration) {
  Guard([&] {
    const CosDict dict = Checked(page).dict;
    if (duration == PDPageGetDuration(page)) return;
    dict.Put(atoms::Dur, duration == kPDNoAutomaticAdvance ? kCosNullObj
                                                           : CosNewFixed(nullptr, false, duration));
  });
}
