// Making groups, and reading and writing what they and configurations say about them.

#include "document/objects.h"
#include "layers/arrays.h"
#include "layers/config.h"
#include "layers/context.h"
#include "layers/edit.h"
#include "layers/lists.h"
#include "values/text/text_ptr.h"

using namespace zolf;

namespace {

template <class Edit>
void EditGroup(PDOCG group, Edit edit) {
  // EditRecord checks the group and the permission before it runs `edit`, so the callbacks below
  // may use the group directly.
  Guard([&] { EditRecord(group, kPDOCGChanged, edit); });
}

// The group's two notifications enclose those of the configuration.
template <class Edit>
void EditGroupInConfig(PDOCG group, PDOCConfig config, Edit edit) {
  Guard([&] {
    EditLayers(Checked(group).owner, kPDOCGChanged, group, [&] {
      // An error in the inner edit is first reported for the configuration, then raised again and
      // reported for the group.
      EditRecord(config, kPDOCConfigChanged, [&] { edit(CheckedIn(group->owner, config)); });
      return group;
    });
  });
}

bool IsListed(PDOCG group, PDOCConfig config, KSAtom key) {
  return OCConfigGetDict(Checked(config)).FindArray(key).IndexOf(Checked(group).dict).has_value();
}

// An indirect usage dictionary may be shared with other groups, which must not change, and so may
// the dictionaries of its categories.
void UnshareUsage(CosDict group) {
  const CosDict shared = group.FindDict(atoms::Usage);
  // Only an indirect dictionary can be reached from several groups, so a direct one is edited in
  // place.
  if (!shared.IsIndirect()) return;
  const CosDict own = CosDict::New(group.Doc());
  for (const CosEntry& entry : shared.Entries()) {
    own.Put(entry.key, CosObjCopy(entry.value, group.Doc(), false));
  }
  // Put in place only once the copy is complete, so a failure while copying leaves the group with
  // its old usage.
  group.Put(atoms::Usage, own);
}

}  // namespace

PDOCG PDOCGCreate(PDDoc doc, KSText name) {
  return Guard([&] {
    OCProperties& properties = OCProperties::Of(doc);
    // There is no record yet, so listeners first hear of null. Afterwards they hear of the new
    // group, or of null again with the error.
    return EditLayers(properties, kPDOCGCreated, PDOCG(), [&] {
      OCCheckEditPermission(properties);
      const CosValue text = CosValue::NewString(doc->cos, PdfStringOf(name));
      // The dictionary must be an indirect object, because configurations, memberships and content
      // all refer to the same group by reference.
      return properties.RegisterOCG(
          CosDict::New(doc->cos, {{atoms::Type, CosValue::Name(atoms::OCG)}, {atoms::Name, text}},
                       CosKind::kIndirect));
    });
  });
}

PDOCG PDOCGCreateFromCosObj(CosObj obj) {
  return Guard([&]() -> PDOCG {
    OCProperties* properties = CosDict(obj) ? OCProperties::OfObject(obj) : nullptr;
    // An object that is no dictionary, or for which no properties are found, gives null without
    // notifications.
    if (!properties) return nullptr;
    return EditLayers(*properties, kPDOCGCreated, PDOCG(), [&] {
      OCCheckEditPermission(*properties);
      const PDOCG known = properties->groups.Find(obj);
      // A dictionary registered before yields its existing record, so one group never gets two
      // states. The permission and the notifications apply all the same.
      return known ? known : properties->RegisterOCG(obj);
    });
  });
}

PDOCG PDOCGGetFromCosObj(CosObj obj) {
  return Guard([&] {
    const OCProperties* properties = OCProperties::OfObject(obj);
    return properties ? properties->groups.Find(obj) : nullptr;
  });
}

CosObj PDOCGGetCosObj(PDOCG group) {
  return Guard([&] { return Checked(group).dict.handle(); });
}

PDDoc PDOCGGetPDDoc(PDOCG group) {
  return Guard([&] { return Checked(group).owner.doc; });
}

KSText PDOCGGetName(PDOCG group) {
  return Guard([&] {
    // A missing name reads as an empty text. The caller owns the result.
    return TextFromPdfString(Checked(group).dict.FindString(atoms::Name).value_or("")).release();
  });
}

void PDOCGSetName(PDOCG group, KSText name) {
  EditGroup(group, [&] { group->dict.PutString(atoms::Name, PdfStringOf(name)); });
}

KSAtom* PDOCGGetIntent(PDOCG group) {
  return Guard([&] { return NewList(ReadGroupIntents(Checked(group).dict), KSAtomNull); });
}

void PDOCGSetIntent(PDOCG group, const KSAtom* intents) {
  EditGroup(group, [&] {
    // An empty list removes the entry, after which the group reads as View. All raises
    // kErrBadLayer, since only a configuration may have it.
    WriteIntents(group->dict, ListSpan(intents, KSAtomNull), /*may_be_all=*/false);
    // Visibility depends on intents, so contexts must notice: at their next synchronization they
    // count a change and drop their kept answers.
    ++group->owner.generation;
  });
}

KSBool PDOCGHasUsageInfo(PDOCG group) {
  return Guard([&] { return Checked(group).dict.Has(atoms::Usage); });
}

CosObj PDOCGGetUsageEntry(PDOCG group, KSAtom key) {
  return Guard([&] { return Checked(group).dict.FindDict(atoms::Usage).Get(key).handle(); });
}

void PDOCGSetUsageDictEntry(PDOCG group, KSAtom key, CosObj value) {
  EditGroup(group, [&] {
    const CosDict dict = group->dict;
    if (!dict) return;
    UnshareUsage(dict);
    // Clearing an entry of a group that has no usage must not leave an empty dictionary behind, so
    // a null value is passed on only if there is one.
    if (CosValue(value) || dict.FindDict(atoms::Usage)) {
      dict.EnsureDict(atoms::Usage).Put(key, value);
    }
  });
}

KSBool PDOCGGetInitialState(PDOCG group, PDOCConfig config, KSBool* on) {
  return Guard([&] {
    PDOCConfigBaseState state = OCConfigGetBaseState(Checked(config));
    if (IsListed(group, config, atoms::ON)) state = kOCBaseStateOn;
    // Tested after ON so that OFF wins, as in ApplyConfig. A group in both lists under base state
    // on goes on, on, off: the result is true and `on` receives false.
    if (IsListed(group, config, atoms::OFF)) state = kOCBaseStateOff;
    const bool decided = state != kOCBaseStateUnchanged;
    // If the configuration leaves the group undecided, `on` receives its state in the document's
    // own context and the result is false. `on` may be null if only the result matters.
    if (on) *on = decided ? state == kOCBaseStateOn : group->owner.own_context()->IsOn(*group);
    return decided;
  });
}

void PDOCGSetInitialState(PDOCG group, PDOCConfig config, KSBool on) {
  EditGroupInConfig(group, config, [&](const _t_PDOCConfig& record) {
    const CosDict dict = OCConfigEnsureDict(record);
    // The group joins the new list before it leaves the opposite one, so if adding it raises, the
    // old setting is still there. Afterwards it is in just one of the two.
    AppendUnlessPresent(dict, on ? atoms::ON : atoms::OFF, group->dict);
    RemoveAll(dict.Get(on ? atoms::OFF : atoms::ON), group->dict);
  });
}

// Once the group is in neither list, the configuration's base state decides for it.
void PDOCGRemoveInitialState(PDOCG group, PDOCConfig config) {
  EditGroupInConfig(group, config, [&](const _t_PDOCConfig& record) {
    for (const KSAtom key : {atoms::ON, atoms::OFF}) {
      RemoveAll(OCConfigGetDict(record).Get(key), group->dict);
    }
  });
}

KSBool PDOCGGetLocked(PDOCG group, PDOCConfig config) {
  return Guard([&] { return IsListed(group, config, atoms::Locked); });
}

void PDOCGSetLocked(PDOCG group, PDOCConfig config, KSBool locked) {
  EditGroupInConfig(group, config, [&](const _t_PDOCConfig& record) {
    const CosDict dict = OCConfigEnsureDict(record);
    if (locked) {
      AppendUnlessPresent(dict, atoms::Locked, group->dict);
    } else {
      RemoveAll(dict.Get(atoms::Locked), group->dict);
    }
  });
}

KSBool PDOCGUsedInOCConfig(PDOCG group, PDOCConfig config) {
  return Guard([&] {
    const auto& record = Checked(group);
    const Intents intents = ReadGroupIntents(record.dict);
    // Numbers names not seen before, which fixes their place in later normalized lists. The
    // comparison itself does not depend on it.
    record.owner.intents.Note(intents);
    return IntentsMatch(intents, ReadIntents(OCConfigGetDict(Checked(config))));
  });
}
