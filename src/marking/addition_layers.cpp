/*
 * Finds or creates the optional-content group that fits an AdditionLayer, judged by name, by
 * wanted view, print and export states, and by page-element subtype. Matching and creation walk
 * the same kStates table, so the usage entries that creation writes are the ones that matching
 * reads. For each state that the layer sets, creation also has PDCDAddOCGAutoState enter the group
 * in the configuration's AS array. Errors are raised to the caller, but only after a half-made
 * group is destroyed or an announced change is closed.
 */
#include "marking/addition_layers.h"

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

// An unset optional behind `value` means that the layer has no wish there, so matching and
// creation both skip the row.
struct UsageState {
  KSAtom key;    // the usage entry, also the event and the category
  KSAtom state;  // its state key
  std::optional<bool> AdditionLayer::*value;
};

constexpr UsageState kStates[] = {
    {atoms::View, atoms::ViewState, &AdditionLayer::view},
    {atoms::Print, atoms::PrintState, &AdditionLayer::print},
    {atoms::Export, atoms::ExportState, &AdditionLayer::exported},
};
constexpr std::string_view kPageElementKey = "PageElement";

CosName OnOff(bool on) { return on ? CosName(atoms::ON) : CosName(atoms::OFF); }

// Event and category must both fit: an entry for the Print event whose Category lists only View
// does not cover Print. A missing Category array covers nothing.
bool Covers(CosValue entry, PDOCG group, KSAtom event, KSAtom category) {
  const CosDict application = entry.AsDict();
  if (!application || !application.HasName(atoms::Event, event)) return false;
  const CosArray categories = application.FindArray(atoms::Category);
  bool in_category = false;
  for (const CosValue name : categories) in_category = in_category || name.IsName(category);
  if (!in_category) return false;
  for (const CosValue listed : application.FindArray(atoms::OCGs)) {
    bool same = false;
    // An element that cannot be read covers nothing; it is noted and the others are read.
    if (const KSErrorCode error = Try([&] { same = PDOCGGetFromCosObj(listed) == group; })) {
      LogHandledError(error, __FILE_NAME__, __LINE__);
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

// What the layer leaves unset matches anything, so a layer with no name, states or subtype matches
// every group.
bool PDCDOCGMatches(PDOCG group, const AdditionLayer& layer) {
  if (layer.name && !KSTextIsEmpty(layer.name)) {
    const TextPtr name(PDOCGGetName(group));
    if (KSTextCmp(name.get(), layer.name) != 0) return false;
  }
  for (const UsageState& usage : kStates) {
    const std::optional<bool> wanted = layer.*usage.value;
    if (!wanted) continue;
    // A wanted state must be written in the group: if print is wanted off, a group without a Print
    // entry fails just like one that says ON.
    const CosDict entry = CosValue(PDOCGGetUsageEntry(group, usage.key)).AsDict();
    if (!entry || !entry.HasName(usage.state, OnOff(*wanted))) return false;
  }
  if (!layer.subtype.empty()) {
    const CosDict element =
        CosDict(PDOCGGetCosObj(group)).FindDict(atoms::Usage).FindDict(CosKey(kPageElementKey));
    const std::optional<CosName> subtype = element.Get(atoms::Subtype).AsCosName();
    if (!subtype || subtype->Text() != layer.subtype) return false;
  }
  return true;
}

PDOCG PDCDFindOCG(PDDoc doc, const AdditionLayer& layer) {
  if (!PDDocHasOC(doc)) return nullptr;
  const Block<PDOCG> groups(PDDocGetOCGs(doc));
  // A null group ends the list, and the first match in its order wins.
  for (PDOCG* at = groups.get(); *at; ++at) {
    if (PDCDOCGMatches(*at, layer)) return *at;
  }
  return nullptr;
}

PDOCG PDCDCreateOCG(PDDoc doc, const AdditionLayer& layer) {
  PDOCG group = nullptr;
  const KSErrorCode made = Try([&] { group = PDOCGCreate(doc, layer.name); });
  if (made) {
    KSAssertFailed(__FILE__, __LINE__, "returnOCG != NULL");
    Raise(made);
  }
  const KSErrorCode error = Try([&] {
    // One initial state stands for three wishes: print decides, then export, then view, else on.
    // With print unset, export off and view on, the group starts off.
    PDOCGSetInitialState(group, PDDocGetOCConfig(doc),
                         layer.print.value_or(layer.exported.value_or(layer.view.value_or(true))));
    const CosDoc cos = CosValue(PDOCGGetCosObj(group)).Doc();
    for (const UsageState& usage : kStates) {
      const std::optional<bool> state = layer.*usage.value;
      if (!state) continue;
      // An entry already there is extended, so its other keys stay.
      CosDict entry = CosValue(PDOCGGetUsageEntry(group, usage.key)).AsDict();
      if (!entry) entry = CosDict::New(cos);
      entry.PutName(usage.state, OnOff(*state));
      PDOCGSetUsageDictEntry(group, usage.key, entry);
      const PDOCG one[] = {group};
      PDCDAddOCGAutoState(one, usage.key, usage.key);
    }
    if (!layer.subtype.empty()) {
      const CosDict usage = CosDict(PDOCGGetCosObj(group)).FindDict(atoms::Usage);
      CosDict element = usage.FindDict(CosKey(kPageElementKey));
      if (!element) element = CosDict::New(cos);
      element.PutName(atoms::Subtype, CosName::FromText(cos, layer.subtype));
      PDOCGSetUsageDictEntry(group, CosName::FromText(cos, kPageElementKey).Atom(), element);
    }
  });
  // The caller gets only the error, never the group, so it could not remove it itself.
  if (error) {
    PDOCGDestroy(group);
    Raise(error);
  }
  return group;
}

// A null name gives null without a search, while an empty one searches by the other criteria.
// `created` is written only when a group is made, so the caller must set it to false beforehand.
PDOCG PDCDFindOrCreateOCG(PDDoc doc, const AdditionLayer& layer, bool* created) {
  if (!layer.name) return nullptr;
  if (const PDOCG found = PDCDFindOCG(doc, layer)) return found;
  const PDOCG group = PDCDCreateOCG(doc, layer);
  if (created) *created = true;
  return group;
}

// The groups must share one document, since the first one alone decides whose configuration is
// changed. If one of two groups is already covered, the new entry lists just the other.
bool PDCDAddOCGAutoState(std::span<const PDOCG> groups, KSAtom event, KSAtom category) {
  if (groups.empty()) return false;
  const PDDoc doc = PDOCGGetPDDoc(groups.front());
  const PDOCConfig config = PDDocGetOCConfig(doc);
  Broadcast(kPDDocOCWillChange, doc, PDDocOCChange{kPDOCConfigChanged}, config);
  bool changed = false;
  // The error is held so that the closing broadcast still follows the opening one and can carry
  // it.
  const KSErrorCode error = Try([&] {
    const CosDict dict = CosValue(PDOCConfigGetCosObj(config)).AsDict();
    if (!dict) return;
    CosArray states = dict.FindArray(atoms::AS);
    if (!states) {
      states = CosArray::New(dict.Doc());
      dict.Put(atoms::AS, states);
      changed = true;
    }
    // Gathered first, so that `states` does not grow while it is being walked.
    const CosArray uncovered = CosArray::New(dict.Doc());
    for (const PDOCG group : groups) {
      bool covered = false;
      for (const CosValue entry : states)
        covered = covered || Covers(entry, group, event, category);
      if (!covered) uncovered.Append(PDOCGGetCosObj(group));
    }
    if (uncovered.empty()) return;
    const CosDict entry = CosDict::New(dict.Doc());
    entry.Put(atoms::OCGs, uncovered);
    entry.PutName(atoms::Event, event);
    const CosArray categories = CosArray::New(dict.Doc());
    categories.Append(CosValue::Name(category));
    entry.Put(atoms::Category, categories);
    states.Append(entry);
    changed = true;
  });
  Broadcast(kPDDocOCDidChange, doc, PDDocOCChange{kPDOCConfigChanged}, config, error);
  RaiseIfError(error);
  return changed;
}

}  // namespace zolf
