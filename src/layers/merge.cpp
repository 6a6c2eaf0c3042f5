#include "layers/merge.h"

#include <algorithm>

#include "cos/objects/names.h"
#include "document/merging/merge_record.h"
#include "document/objects.h"
#include "layers/config.h"
#include "layers/context.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

// The path of the document's file, as a string of `target`.
CosValue LabelOf(PDDoc doc, CosDoc target) {
  const TextPtr text = TextFromUtf8("");
  if (const KSFile file = PDDocGetFile(doc)) {
    const KSFileSys file_sys = KSFileGetFileSys(file);
    const KSPathName path = KSFileAcquirePathName(file);
    const ScopeExit release([&] { KSFileSysReleasePathName(file_sys, path); });
    if (path) KSFileSysDisplayKSTextFromPath(file_sys, path, text.get());
  }
  return CosValue::NewString(target, PdfStringOf(text.get()));
}

bool OCOrderIsAllLabelled(CosArray order) {
  return std::all_of(order.begin(), order.end(),
                     [](CosArray entry) { return entry[0].IsString(); });
}

// An order whose only entry is the given one under the document's label.
CosArray UnderLabel(CosArray order, PDDoc doc) {
  order.Insert(0, LabelOf(doc, order.Doc()));
  return CosArray::New(order.Doc(), {order});
}

void AppendAll(CosDict holder, KSAtom key, CosArray more) {
  if (more.empty()) return;
  const CosArray array = holder.EnsureArray(key);
  for (const CosValue element : more) array.Append(ShareOrCopy(element, array.Doc()));
}

// The groups that a configuration puts in one state. A group in both lists is off.
Vector<CosValue> GroupsInState(const _t_PDOCConfig& config, KSAtom state, bool with_unlisted) {
  Vector<CosValue> groups;
  CosObjSet met;
  const auto meet = [&](CosArray array, bool wanted) {
    for (const CosValue group : array) {
      if (group.IsDict() && met.insert(group).second && wanted) groups.push_back(group);
    }
  };
  for (const KSAtom key : {atoms::OFF, atoms::ON}) {
    meet(OCConfigGetDict(config).Get(key), key == state);
  }
  if (with_unlisted) meet(config.owner.Dict().Get(atoms::OCGs), true);
  return groups;
}

// Whether both configurations bear the same Name and Creator, or neither bears either.
bool IdentitiesMatch(CosDict a, CosDict b) {
  const KSAtom keys[] = {atoms::Name, atoms::Creator};
  if (std::none_of(std::begin(keys), std::end(keys),
                   [&](KSAtom key) { return a.Has(key) || b.Has(key); })) {
    return true;
  }
  return std::all_of(std::begin(keys), std::end(keys), [&](KSAtom key) {
    const std::optional<std::string_view> ours = a.Get(key).AsString();
    return ours && ours == b.Get(key).AsString();
  });
}

// An /Intent that is absent, View or [/View] asks for viewing only.
bool IsViewOnly(CosValue intent) {
  if (!intent || intent.IsName(atoms::View)) return true;
  const CosArray names = intent;
  return intent.IsArray() && names.size() == 1 && names[0].IsName(atoms::View);
}

bool IntentsMatch(CosValue ours, CosValue theirs) {
  if (IsViewOnly(ours) || IsViewOnly(theirs)) return IsViewOnly(ours) && IsViewOnly(theirs);
  // A list of one intent says what the intent alone says.
  const auto alone = [](CosValue intent) {
    const CosArray names = intent;
    return intent.IsArray() && names.size() == 1 ? names[0] : intent;
  };
  ours = alone(ours);
  theirs = alone(theirs);
  if (ours.IsName() || theirs.IsName()) return ours.IsName() && ours.AsName() == theirs.AsName();
  if (!ours.IsArray() || !theirs.IsArray()) return false;
  Vector<KSAtom> a, b;
  for (const auto& [array, names] :
       {std::pair(CosArray(ours), &a), std::pair(CosArray(theirs), &b)}) {
    for (const CosValue element : array) {
      const std::optional<KSAtom> name = element.AsName();
      if (!name) return false;
      names->push_back(*name);
    }
  }
  return std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
}

// Whether two alternate configurations are the same one of two documents.
bool ConfigsMatch(CosDict a, CosDict b) {
  return a && b && IdentitiesMatch(a, b) &&
         IntentsMatch(a.Get(atoms::Intent), b.Get(atoms::Intent));
}

class LayerMerger {
 public:
  LayerMerger(OCProperties& target, OCProperties& source, GroupLookup lookup, bool keep_apart)
      : target_(target), source_(source), lookup_(lookup), keep_apart_(keep_apart) {}

  // The configurations are merged whether or not any of the groups came along.
  void Run() {
    CopyGroups();
    MergeConfig(target_.default_config, source_.default_config);

    const Vector<PDOCConfig> known = target_.alternate_configs.Live();
    for (const PDOCConfig config : source_.alternate_configs.Live()) {
      const auto match = std::find_if(known.begin(), known.end(), [&](PDOCConfig candidate) {
        return candidate == config || ConfigsMatch(candidate->dict, config->dict);
      });
      if (match == known.end()) {
        CopyConfig(config->dict);
      } else {
        MergeConfig(**match, *config);
      }
    }
  }

 private:
  CosDoc cos() const { return target_.doc->cos; }

  CosArray Translate(CosArray array, LayerArrayKind kind) const {
    return TranslateArray(array, kind, cos(), lookup_);
  }

  void CopyGroups() {
    for (const PDOCG group : source_.groups.Live()) {
      const PDOCG copy = PDOCGCreateFromCosObj(lookup_(group->dict));
      if (copy) {
        PDOCGSetCurrentState(copy, target_.own_context(), source_.own_context()->IsOn(*group));
      }
    }
  }

  void MergeConfig(const _t_PDOCConfig& into, const _t_PDOCConfig& from) {
    const CosDict dict = OCConfigEnsureDict(into);
    const CosDict theirs = OCConfigGetDict(from);
    MergeStates(into, from);
    MergeOrder(into, OCConfigGetInherited(from, atoms::Order));
    AppendAll(dict, atoms::RBGroups,
              Translate(theirs.Get(atoms::RBGroups), LayerArrayKind::kRadioButtons));
    CopyAutomaticStates(dict, theirs);
  }

  void MergeStates(const _t_PDOCConfig& into, const _t_PDOCConfig& from) {
    // As the name of the array that the base state makes needless.
    const auto base_of = [&](const _t_PDOCConfig& config) -> KSAtom {
      const PDOCConfigBaseState base = StatedBaseState(OCConfigGetDict(config));
      if (base == kOCBaseStateUnchanged && !OCConfigIsDefault(into)) return atoms::Unchanged;
      return base == kOCBaseStateOff ? atoms::OFF : atoms::ON;
    };
    const CosDict dict = OCConfigGetDict(into);
    const KSAtom their_base = base_of(from);
    KSAtom base = base_of(into);

    // Only that base state can leave the source's unlisted groups as they are. What the base state
    // said of the groups the document holds by now, those that arrived included, is spelled out.
    if (their_base == atoms::Unchanged && base != atoms::Unchanged) {
      const CosArray spelled_out = CosArray::New(cos());
      for (const CosValue group : GroupsInState(into, base, /*with_unlisted=*/true)) {
        spelled_out.Append(group);
      }
      dict.Put(std::exchange(base, atoms::Unchanged), spelled_out);
      dict.PutName(atoms::BaseState, base);
    }

    for (const KSAtom state : {atoms::OFF, atoms::ON}) {
      if (state == base) continue;
      for (const CosValue group : GroupsInState(from, state, state == their_base)) {
        if (const CosValue copy = lookup_(group)) dict.EnsureArray(state).Append(copy);
      }
    }
  }

  void MergeOrder(const _t_PDOCConfig& into, CosArray their_order) {
    if (!their_order) return;
    const CosDict dict = OCConfigGetDict(into);
    CosArray added = Translate(their_order, LayerArrayKind::kOrder);
    const bool their_labels_are_missing = !OCOrderIsAllLabelled(their_order);

    // An order that is inherited or may be shared is not changed in place.
    const CosArray order = OCConfigGetInherited(into, atoms::Order);
    const bool needs_label = keep_apart_ && !OCOrderIsAllLabelled(order);
    if (needs_label || order.IsIndirect() || !dict.Has(atoms::Order)) {
      const CosArray own = TranslateArray(order, LayerArrayKind::kAnything, cos(),
                                          [](CosValue group) { return group; });
      dict.Put(atoms::Order, own && needs_label ? UnderLabel(own, target_.doc) : own);
    }
    if (added && keep_apart_ && their_labels_are_missing) added = UnderLabel(added, source_.doc);
    AppendAll(dict, atoms::Order, added);
  }

  void CopyAutomaticStates(CosDict into, CosDict from) {
    for (const CosDict application : from.FindArray(atoms::AS)) {
      const CosArray groups = Translate(application.Get(atoms::OCGs), LayerArrayKind::kFlat);
      if (!groups) continue;
      const CosArray categories = CosArray::New(cos());
      for (const CosValue category : application.FindArray(atoms::Category)) {
        if (const auto name = category.AsName()) categories.Append(CosValue::Name(*name));
      }
      if (categories.empty()) continue;
      // An entry that would be kept must say when it applies: an Event that is no name is the
      // file's error, and the merge stops there.
      const KSAtom event = ExpectName(application.Get(atoms::Event).handle()).Atom();
      into.EnsureArray(atoms::AS).Append(CosDict::New(cos(), {{atoms::Event, CosValue::Name(event)},
                                                              {atoms::OCGs, groups},
                                                              {atoms::Category, categories}}));
    }
    // A list that nothing arrived in, and that held nothing, says nothing.
    const CosArray kept = into.FindArray(atoms::AS);
    if (from.FindArray(atoms::AS) && kept && kept.empty()) into.Remove(atoms::AS);
  }

  void CopyConfig(CosDict from) {
    const CosDict dict = CosDict::New(cos(), CosKind::kIndirect);
    for (const KSAtom key : {atoms::Name, atoms::Creator}) {
      if (const auto text = from.FindString(key)) dict.PutString(key, *text);
    }
    for (const KSAtom base : {atoms::ON, atoms::OFF, atoms::Unchanged}) {
      if (from.HasName(atoms::BaseState, base)) dict.PutName(atoms::BaseState, base);
    }
    for (const KSAtom state : {atoms::ON, atoms::OFF}) {
      dict.Put(state, Translate(from.Get(state), LayerArrayKind::kFlat));
    }
    const CosArray order = Translate(from.Get(atoms::Order), LayerArrayKind::kOrder);
    const bool is_binder = target_.Dict().Has(atoms::MultiDocBinder);
    dict.Put(atoms::Order, order && is_binder ? UnderLabel(order, target_.doc) : order);
    dict.Put(atoms::RBGroups, Translate(from.Get(atoms::RBGroups), LayerArrayKind::kRadioButtons));
    CopyAutomaticStates(dict, from);

    target_.EnsureDict().EnsureArray(atoms::Configs).Append(dict);
    target_.alternate_configs.Add(target_, dict);
  }

  OCProperties& target_;
  OCProperties& source_;
  const GroupLookup lookup_;
  const bool keep_apart_;
};

}  // namespace

void PDDocCopyOCFromDoc(PDDoc doc, PDDoc source, GroupLookup lookup, bool keep_apart) {
  if (!PDDocHasOC(source)) return;
  OCProperties& target = OCProperties::Of(doc);
  const ScopedValue copying(target.is_copying, true);
  LayerMerger(target, OCProperties::Of(source), lookup, keep_apart).Run();
}

void MergeLayers(MergeRecord& merge) {
  PDDocCopyOCFromDoc(
      merge.destination, merge.source, [&](CosValue group) { return merge.FindCopy(group); },
      merge.appends_whole_document);
}

}  // namespace zolf
