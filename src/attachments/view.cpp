// How a portfolio is shown: the collection's /View and /Split read into a view record.
#include <algorithm>
#include <cstring>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/navigators.h"
#include "attachments/schema.h"
#include "cos/objects/version.h"
#include "document/security/access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zip/navigator.h"
#include "zolf/memory.h"
#include "zolf/trees.h"

namespace zolf::attachments {
// Converts between a collection's /View, /Split and /Navigator entries and one view record.
// Reading takes the view name first, then the split, and lets Normalize fill in what the view kind
// implies; writing normalizes a copy of the record and leaves out whatever reading would fill in
// again. A navigator that goes out of use is kept in /Navigators. The exported functions near the
// end either go through the record or set single entries directly.
constexpr uint64_t kSmallestViewRecord = 25;

namespace {

// Both split members are set first, so a missing or malformed /Split leaves defined values: kind
// not set, position -1. An unknown direction also leaves the kind unset, for Normalize to decide.
void ReadSplit(CosValue split, PDCollectionViewData& view) {
  view.splitKind = kPDCollectionSplitNotSet;
  view.splitPosition = -1;
  if (!split.IsDict()) return;
  const CosDict dict(split);
  if (const auto direction = dict.FindName(Intern("Direction"))) {
    if (*direction == Intern("H")) view.splitKind = kPDCollectionSplitHorizontal;
    if (*direction == Intern("V")) view.splitKind = kPDCollectionSplitVertical;
    if (*direction == Intern("N")) view.splitKind = kPDCollectionSplitNone;
  }
  if (const auto position = dict.Get(Intern("Position")).AsInt()) {
    // A stored position of 150 reads as 100 and -5 as 0; Normalize then treats both ends as
    // special cases.
    view.splitPosition = std::clamp(*position, 0, 100);
  }
}

// The default kind must be chosen before the position is examined. Tiles with no direction and
// position 0 first become a vertical split, then a hidden one with position -1; at position 100
// they end as no split. A position of -1 leaves a horizontal or vertical split as it is.
void Normalize(PDCollectionViewData& view) {
  if (view.splitKind == kPDCollectionSplitNotSet) {
    if (view.viewKind == kPDCollectionViewTiles) view.splitKind = kPDCollectionSplitVertical;
    if (view.viewKind == kPDCollectionViewDetails) view.splitKind = kPDCollectionSplitHorizontal;
    if (view.viewKind == kPDCollectionViewNavigator) {
      view.splitKind = kPDCollectionSplitNone;
      view.splitPosition = -1;
    }
  }
  if (view.splitKind == kPDCollectionSplitHorizontal ||
      view.splitKind == kPDCollectionSplitVertical) {
    if (view.splitPosition == 0) {
      view.splitKind = kPDCollectionSplitHidden;
    } else if (view.splitPosition >= 100) {
      view.splitKind = kPDCollectionSplitNone;
    }
  }
  if (view.splitKind == kPDCollectionSplitNone || view.splitKind == kPDCollectionSplitHidden) {
    view.splitPosition = -1;
  }
}

}  // namespace

void ReadView(CosDict collection, PDCollectionViewData& view) {
  view.viewKind = kPDCollectionViewDetails;
  view.navigator = CosNewNull();
  const auto kind = collection.FindName(K().view);
  // A hidden view takes its kind from the navigator's presence, and /Split is not consulted.
  // Returning here also keeps Normalize out of it.
  if (kind && *kind == Intern("H")) {
    view.navigator = collection.Get(Intern("Navigator"));
    view.viewKind =
        CosValue(view.navigator).IsDict() ? kPDCollectionViewNavigator : kPDCollectionViewTiles;
    view.splitKind = kPDCollectionSplitHidden;
    view.splitPosition = -1;
    return;
  }
  if (kind && *kind == Intern("T")) view.viewKind = kPDCollectionViewTiles;
  if (kind && *kind == Intern("C")) {
    // Without a player a custom view falls back to tiles: this library knows no built-in
    // navigator that would fall back to details.
    if (pkg::NavDocPlayerAvailable()) {
      view.viewKind = kPDCollectionViewNavigator;
      view.navigator = collection.Get(Intern("Navigator"));
    } else {
      view.viewKind = kPDCollectionViewTiles;
    }
  }
  ReadSplit(collection.Get(K().split), view);
  Normalize(view);
}

// The level passed to CosDocSetVersion when a split or a navigator is written; a plain details or
// tiles view without a split does not ask for it.
constexpr int16_t kViewLevel = 8;

// A direction that Normalize would supply for the view kind is left out. Details with a horizontal
// split at 40 stores only /Position 40: reading finds no direction, and Normalize restores
// horizontal. A vertical split in details must be stored as V.
void WriteSplit(CosDict dict, KSAtom key, const PDCollectionViewData& view) {
  std::optional<KSAtom> direction;
  switch (view.splitKind) {
    case kPDCollectionSplitHorizontal:
      if (view.viewKind != kPDCollectionViewDetails) direction = Intern("H");
      break;
    case kPDCollectionSplitVertical:
      if (view.viewKind != kPDCollectionViewTiles) direction = Intern("V");
      break;
    case kPDCollectionSplitNone:
      if (view.viewKind != kPDCollectionViewNavigator) direction = Intern("N");
      break;
    case kPDCollectionSplitNotSet:
    case kPDCollectionSplitHidden:
      break;
    default:
      Raise(kErrBadParameter);
  }
  const bool positioned = (view.splitKind == kPDCollectionSplitHorizontal ||
                           view.splitKind == kPDCollectionSplitVertical) &&
                          view.splitPosition >= 0 && view.splitPosition <= 100;
  // With neither entry to store, an old /Split is removed; left in place, it would be read back
  // instead of the default. A hidden split ends here too, as /View H expresses it.
  if (!direction && !positioned) {
    dict.Remove(key);
    return;
  }
  const CosDict split = CosDict::New(dict.Doc(), CosKind::kDirect);
  if (direction) split.PutName(Intern("Direction"), *direction);
  if (positioned) split.Put(Intern("Position"), CosValue::Int(view.splitPosition));
  dict.Put(key, split);
  CosDocSetVersion(dict.Doc(), kViewLevel);
}

namespace {

// Makes the navigator the one in use, with its initial fields in the schema.
void SetNavigator(CosDict collection, CosDict navigator) {
  // A navigator already in use is left alone, so its initial fields are not merged again over
  // later changes to the schema.
  if (CosObj(collection.Get(Intern("Navigator"))) == CosObj(navigator)) return;
  CosDocSetVersion(collection.Doc(), kViewLevel);
  if (const CosDict fields = navigator.FindDict(Intern("InitialFields"))) {
    CPDCollectionSchema initial;
    ReadSchema(fields, initial);
    CPDCollectionSchema current;
    current.collection = CosObj(collection);
    if (const CosDict dict = collection.FindDict(K().schema)) ReadSchema(dict, current);
    // The current schema is bound to the collection, so this writes /Schema. It runs before the
    // navigator is exchanged, so an error here leaves the old navigator in use.
    MergeSchema(current, initial);
  }
  // Must come before Put, because RetireNavigator reads the outgoing navigator from /Navigator.
  RetireNavigator(collection);
  collection.Put(Intern("Navigator"), navigator);
}

}  // namespace

// Adds the navigator in use to /Navigators but leaves /Navigator itself to the caller, who
// replaces or removes it afterwards. Without a navigator nothing happens.
void RetireNavigator(CosDict collection) {
  const CosObj navigator = CosObj(collection.Get(Intern("Navigator")));
  if (CosObjGetType(navigator) == kCosNull) return;
  CosObj list = CosObj(collection.Get(Intern("Navigators")));
  if (CosObjGetType(list) != kCosArray) {
    list = CosNewArray(collection.Doc(), false, 1);
    collection.Put(Intern("Navigators"), list);
    collection.SetWeak(Intern("Navigators"), true);
  }
  const int32_t length = CosArrayLength(list);
  for (int32_t i = 0; i < length; ++i) {
    // Keeps the list free of repeats: switching from A to B, back to A and to B again leaves A and
    // B once each.
    if (CosObjEqual(CosArrayGet(list, i), navigator)) return;
  }
  CosArrayInsert(list, length, navigator);
}

void WriteView(CosDict dict, const PDCollectionViewData& view) {
  // Normalizing a copy leaves the caller's record as it was and settles first whether the split is
  // hidden, which decides the view name below.
  PDCollectionViewData wanted = view;
  Normalize(wanted);
  // A hidden split takes precedence over the view kind. Whether it reads back as navigator or
  // tiles depends on the /Navigator entry handled further down.
  KSAtom name = Intern("H");
  if (wanted.splitKind != kPDCollectionSplitHidden) {
    switch (wanted.viewKind) {
      case kPDCollectionViewTiles:
        name = Intern("T");
        break;
      case kPDCollectionViewDetails:
        name = Intern("D");
        break;
      case kPDCollectionViewNavigator:
        name = Intern("C");
        CosDocSetVersion(dict.Doc(), kViewLevel);
        break;
      default:
        Raise(kErrBadParameter);
    }
  }
  PDDocRequirePermission(PDDocFromCosDoc(dict.Doc()), kPDPermObjDoc, kPDPermOpModify);
  dict.PutName(K().view, name);
  WriteSplit(dict, K().split, wanted);
  // A record without a navigator dictionary means none is wanted: the one in use is first added to
  // /Navigators, then removed from /Navigator.
  if (CosValue(wanted.navigator).IsDict()) {
    SetNavigator(dict, CosDict(wanted.navigator));
  } else {
    RetireNavigator(dict);
    dict.Remove(Intern("Navigator"));
  }
  Broadcast(Notification(kPDCollectionViewDidChange), CosObj(dict));
}

// The navigator's /InitialSplit stands in for the collection's /Split. Without one the split stays
// unset, and Normalize inside WriteView turns it into no split.
void UseNavigator(CosDict collection, CosDict navigator) {
  PDCollectionViewData view = {.size = 32, .viewKind = kPDCollectionViewNavigator};
  view.navigator = CosObj(navigator);
  ReadSplit(navigator.Get(Intern("InitialSplit")), view);
  WriteView(collection, view);
}

}  // namespace zolf::attachments

using namespace zolf;

void PDCollectionGetViewData(PDCollection collection, PDCollectionViewData* view) {
  Guard([&] {
    Require(view != nullptr && view->size >= attachments::kSmallestViewRecord &&
            view->size <= sizeof(PDCollectionViewData));
    Require(CosValue(collection).IsDict());
    // The view is read into a full record, and only as many bytes as the caller's size are copied
    // out, so a shorter record is not overrun. Its size member keeps its value, and an error
    // leaves the record unchanged.
    PDCollectionViewData read = {};
    read.size = view->size;
    attachments::ReadView(CosDict(collection), read);
    std::memcpy(view, &read, view->size);
  });
}

// Sets the name alone and does not touch /Split. The null atom removes the entry, which then reads
// as details.
void PDCollectionSetView(PDCollection collection, KSAtom view) {
  Require(CosValue(collection).IsDict(), kErrBadParameter);
  const CosDict dict(collection);
  PDDocRequirePermission(PDDocFromCosDoc(dict.Doc()), kPDPermObjDoc, kPDPermOpModify);
  const bool removed = view == KSAtomNull;
  if (!removed) {
    Require(
        view == Intern("D") || view == Intern("T") || view == Intern("H") || view == Intern("C"),
        kErrBadParameter);
    dict.PutName(attachments::K().view, view);
  } else {
    dict.Remove(attachments::K().view);
  }
  // H and C keep /Navigator because ReadView looks at it for both; the other choices have no use
  // for it.
  if (removed || view == Intern("D") || view == Intern("T")) {
    attachments::RetireNavigator(dict);
    dict.Remove(Intern("Navigator"));
  }
  Broadcast(Notification(kPDCollectionViewDidChange), collection);
}

KSAtom PDCollectionGetView(PDCollection collection) {
  Require(CosValue(collection).IsDict(), kErrBadParameter);
  // Gives the stored name as it is: C stays C even where ReadView would fall back to tiles for
  // want of a player.
  return CosDict(collection).FindName(attachments::K().view).value_or(Intern("D"));
}

void PDCollectionSetInitialDocument(PDCollection collection, const char* key, int32_t length) {
  Require(CosValue(collection).IsDict() && length >= 0, kErrBadParameter);
  const CosDict dict(collection);
  PDDocRequirePermission(PDDocFromCosDoc(dict.Doc()), kPDPermObjDoc, kPDPermOpModify);
  // The length counts, not a terminator, so the key may contain null bytes, and a length of 0
  // stores an empty string. Only a null pointer removes the entry.
  if (key) {
    dict.Put(Intern("D"), CosValue::NewString(dict.Doc(), std::string_view(key, length)));
  } else {
    dict.Remove(Intern("D"));
  }
}

KSBool PDCollectionGetInitialDocument(PDCollection collection, char** key, int32_t* length) {
  Require(CosValue(collection).IsDict(), kErrBadParameter);
  const CosDict dict(collection);
  const auto give = [&](std::string_view bytes) {
    // Without both output pointers nothing is allocated, yet the caller still learns from the
    // result whether there is an initial document.
    if (!key || !length) return;
    *key = static_cast<char*>(KSmalloc(bytes.size() + 1));
    // The buffer passes to the caller. It has one extra null byte at the end, which the length
    // does not count.
    Require(*key != nullptr, kErrNoMemory);
    std::memcpy(*key, bytes.data(), bytes.size());
    (*key)[bytes.size()] = '\0';
    *length = static_cast<int32_t>(bytes.size());
  };
  if (const auto bytes = dict.Get(Intern("D")).AsString()) {
    give(*bytes);
    return 1;
  }
  // A navigator shown without its player shows its first file.
  if (pkg::NavDocPlayerAvailable() || !dict.Get(Intern("Navigator")).IsDict()) return 0;
  const PDNameTree tree =
      PDDocGetNameTree(PDDocFromCosDoc(dict.Doc()), attachments::K().embedded_files);
  if (!PDNameTreeIsValid(tree)) return 0;
  // A name tree's /Names array alternates keys and values in key order, so element 0 is the first
  // key. If the root has no such array, the result is 0.
  const CosValue names = CosValue(PDNameTreeGetCosObj(tree)).AsDict().Get(Intern("Names"));
  const CosValue first = names.IsArray() ? CosArray(names).Get(0) : CosValue();
  const auto bytes = first.AsString();
  if (!bytes) return 0;
  give(*bytes);
  return 1;
}

void PDCollectionSetViewData(PDCollection collection, const PDCollectionViewData* view) {
  Guard([&] {
    Require(view != nullptr && view->size >= attachments::kSmallestViewRecord &&
                view->size <= sizeof(PDCollectionViewData),
            kErrBadParameter);
    Require(CosValue(collection).IsDict(), kErrBadParameter);
    // Zeroed first, so members beyond the size of a shorter record are zero and not leftover
    // memory. WriteView checks the kinds and the permission.
    PDCollectionViewData wanted = {};
    std::memcpy(&wanted, view, view->size);
    attachments::WriteView(CosDict(collection), wanted);
  });
}
