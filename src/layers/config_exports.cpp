// The public operations on configurations.

#include "layers/arrays.h"
#include "layers/config.h"
#include "layers/edit.h"
#include "layers/lists.h"
#include "values/text/text_ptr.h"

using namespace zolf;

namespace {

// Checks the configuration first. The result is null for a default configuration that the file
// does not have.
CosDict DictOf(PDOCConfig config) { return OCConfigGetDict(Checked(config)); }

// Changes to an existing configuration go through here, so that each is made under EditRecord with
// kPDOCConfigChanged.
template <class Edit>
void EditConfig(PDOCConfig config, Edit edit) {
  Guard([&] { EditRecord(config, kPDOCConfigChanged, edit); });
}

KSText NewText(PDOCConfig config, KSAtom key) {
  const std::optional<std::string_view> bytes = DictOf(config).FindString(key);
  // The caller receives the text and owns it; null means that the entry is missing or not a
  // string.
  return bytes ? TextFromPdfString(*bytes).release() : nullptr;
}

void SetText(PDOCConfig config, KSAtom key, KSText text) {
  EditConfig(config, [&] {
    // Converted before the dictionary is asked for, so that a failure here does not leave a new,
    // empty default configuration behind.
    const String bytes = PdfStringOf(text);
    OCConfigEnsureDict(*config).PutString(key, bytes);
  });
}

Block<PDOCG> NewGroupList(PDOCConfig config, CosArray array) {
  return Block<PDOCG>(NewListUnlessEmpty(config->owner.GroupsOf(array)));
}

CosArray RadioButtonGroups(PDOCConfig config) {
  const CosArray own = DictOf(config).FindArray(atoms::RBGroups);
  // An alternate configuration without radio-button groups uses those of the default one. The
  // search below and the full list both depend on this.
  return own ? own : DictOf(&config->owner.default_config).FindArray(atoms::RBGroups);
}

}  // namespace

PDOCConfig PDOCConfigCreate(PDDoc doc) {
  return Guard([&] {
    OCProperties& properties = OCProperties::Of(doc);
    // There is no configuration to name yet, hence the null one; the new one is what the edit
    // returns.
    return EditLayers(properties, kPDOCConfigCreated, PDOCConfig(), [&] {
      OCCheckEditPermission(properties);
      // Indirect, so that the array refers to the same object that the new record keeps.
      const CosDict dict = CosDict::New(doc->cos, CosKind::kIndirect);
      properties.EnsureDict().EnsureArray(atoms::Configs).Append(dict);
      return properties.alternate_configs.Add(properties, dict);
    });
  });
}

void PDOCConfigDestroy(PDOCConfig config) {
  Guard([&] {
    // The default configuration cannot be destroyed; the call does nothing and no edit is started.
    if (OCConfigIsDefault(Checked(config))) return;
    OCProperties& properties = config->owner;
    EditLayers(properties, kPDOCConfigDestroyed, config, [&] {
      OCCheckEditPermission(properties);
      // Kept aside, because the dictionary is still needed after the record has been retired.
      const CosDict dict = config->dict;
      properties.alternate_configs.Retire(*config);
      // The reference leaves /Configs while the object still exists; only then is the object
      // destroyed.
      RemoveAll(properties.Dict().Get(atoms::Configs), dict);
      CosObjDestroy(dict);
      return nullptr;
    });
  });
}

CosObj PDOCConfigGetCosObj(PDOCConfig config) {
  return Guard([&] { return DictOf(config).handle(); });
}

PDDoc PDOCConfigGetPDDoc(PDOCConfig config) {
  return Guard([&] { return Checked(config).owner.doc; });
}

KSText PDOCConfigGetName(PDOCConfig config) {
  return Guard([&] { return NewText(config, atoms::Name); });
}

KSText PDOCConfigGetCreator(PDOCConfig config) {
  return Guard([&] { return NewText(config, atoms::Creator); });
}

void PDOCConfigSetName(PDOCConfig config, KSText name) { SetText(config, atoms::Name, name); }

void PDOCConfigSetCreator(PDOCConfig config, KSText creator) {
  SetText(config, atoms::Creator, creator);
}

KSAtom* PDOCConfigGetIntent(PDOCConfig config) {
  // The list ends with KSAtomNull, which is also what PDOCConfigSetIntent expects at the end of
  // its input.
  return Guard([&] { return NewList(ReadIntents(DictOf(config)), KSAtomNull); });
}

void PDOCConfigSetIntent(PDOCConfig config, const KSAtom* intents) {
  EditConfig(config, [&] {
    WriteIntents(OCConfigEnsureDict(*config), ListSpan(intents, KSAtomNull), /*may_be_all=*/true);
  });
}

void PDOCConfigGetInitState(PDOCConfig config, PDOCConfigBaseState* base, PDOCG** on, PDOCG** off) {
  Guard([&] {
    const CosDict dict = DictOf(config);
    // Both lists are made before any result is stored, so an error leaves the caller's variables
    // untouched. A list that the caller did not ask for is freed with its Block.
    Block<PDOCG> on_list = NewGroupList(config, dict.Get(atoms::ON));
    Block<PDOCG> off_list = NewGroupList(config, dict.Get(atoms::OFF));
    // This is the state as written: an alternate configuration without the entry reports ON,
    // although a context takes it as Unchanged.
    if (base) *base = StatedBaseState(dict);
    if (on) *on = on_list.release();
    if (off) *off = off_list.release();
  });
}

void PDOCConfigSetInitState(PDOCConfig config, PDOCConfigBaseState base, const PDOCG* on,
                            const PDOCG* off) {
  EditConfig(config, [&] {
    // Both arrays come first, because a group of another document raises an error, and the
    // dictionary must not be half changed by then.
    const CosArray on_array = NewGroupArray(config->owner, ListSpan(on));
    const CosArray off_array = NewGroupArray(config->owner, ListSpan(off));
    const CosDict dict = OCConfigEnsureDict(*config);
    if (base == kOCBaseStateOff || base == kOCBaseStateUnchanged) {
      dict.PutName(atoms::BaseState, base == kOCBaseStateOff ? atoms::OFF : atoms::Unchanged);
    } else {
      // ON is the standard's default, so it is expressed by having no entry.
      dict.Remove(atoms::BaseState);
    }
    dict.Put(atoms::ON, on_array);
    dict.Put(atoms::OFF, off_array);
  });
}

PDOCG* PDOCConfigGetLockedArray(PDOCConfig config) {
  return Guard([&] { return NewGroupList(config, DictOf(config).Get(atoms::Locked)).release(); });
}

void PDOCConfigSetLockedArray(PDOCConfig config, const PDOCG* groups) {
  EditConfig(config, [&] {
    // Made before the dictionary is touched, since a group of another document raises an error
    // here.
    const CosArray locked = NewGroupArray(config->owner, ListSpan(groups));
    OCConfigEnsureDict(*config).Put(atoms::Locked, locked);
  });
}

KSBool PDOCConfigGetOCGOrder(PDOCConfig config, CosObj* order) {
  return Guard([&] {
    if (order) *order = OCConfigGetInherited(Checked(config), atoms::Order);
    // Tells whether the order is the configuration's own. An alternate one without Order returns
    // false, yet `order` has received the default's.
    return DictOf(config).Has(atoms::Order) || OCConfigIsDefault(*config);
  });
}

void PDOCConfigSetOCGOrder(PDOCConfig config, CosObj order) {
  EditConfig(config, [&] {
    const CosValue value = order;
    // Null is allowed: an alternate configuration then takes the order of the default one again.
    Require(value.IsArray() || value.IsNull(), kErrBadLayer);
    OCConfigEnsureDict(*config).Put(atoms::Order, value);
  });
}

PDOCG** PDOCConfigGetAllRadioButtonGroups(PDOCConfig config) {
  return Guard([&] {
    Vector<Block<PDOCG>> lists;
    for (const CosValue buttons : RadioButtonGroups(config)) {
      // Groups of buttons that give no list are skipped, because a null in the middle would end
      // the outer list early.
      if (Block<PDOCG> list = NewGroupList(config, buttons)) lists.push_back(std::move(list));
    }
    // The outer list is allocated while the Blocks still own the inner ones, so a failure frees
    // them all. The loop after it only hands over pointers. The caller then owns the outer list
    // and each inner one.
    PDOCG** all = NewList(Vector<PDOCG*>(lists.size()));
    for (size_t i = 0; i < lists.size(); ++i) all[i] = lists[i].release();
    return all;
  });
}

PDOCG* PDOCConfigGetRadioButtonGroupForOCG(PDOCConfig config, PDOCG group) {
  return Guard([&]() -> PDOCG* {
    for (const CosArray buttons : RadioButtonGroups(config)) {
      // The first array that holds the group wins, even if the group occurs in several.
      if (buttons.IndexOf(Checked(group).dict)) return NewGroupList(config, buttons).release();
    }
    return nullptr;
  });
}

void PDOCConfigMakeRadioButtonGroup(PDOCConfig config, const PDOCG* groups) {
  // A null or empty list returns before the edit starts, so no change is made or announced.
  if (!groups || !*groups) return;
  EditConfig(config, [&] {
    const CosArray buttons = NewGroupArray(config->owner, ListSpan(groups));
    // A group leaves the configuration's own radio-button groups that hold it; an alternate
    // configuration that has none leaves those of the default as they are.
    const CosArray own = DictOf(config).FindArray(atoms::RBGroups);
    // This must precede the append, or the new array would lose its own groups. With [[A B] [C D]]
    // and a request for B and C, the result is [[A] [D] [B C]].
    for (const CosValue button : buttons) {
      for (const CosArray older : own) RemoveAll(older, button);
    }
    // An alternate configuration without the entry gets its own array here, and from then on the
    // radio-button groups of the default one no longer apply to it.
    OCConfigEnsureDict(*config).EnsureArray(atoms::RBGroups).Append(buttons);
  });
}
