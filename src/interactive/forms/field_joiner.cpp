#include "interactive/forms/field_joiner.h"

#include <algorithm>

#include "cos/graph/copy.h"
#include "cos/objects/utilities.h"
#include "document/objects.h"
#include "interactive/annotations/annot.h"
#include "interactive/forms/fields.h"
#include "interactive/forms/form_dict.h"
#include "runtime/atoms.h"
#include "values/encoding/pdf_text.h"

namespace zolf {
namespace {

// What a field can leave to its parent.
constexpr KSAtom kInheritedKeys[] = {atoms::FT, atoms::Ff, atoms::DV, atoms::V, atoms::DA,
                                     atoms::OH, atoms::DR, atoms::Q,  atoms::VT};
// The triggers of /AA that belong to a field and not to a widget (ISO 32000-1, Table 196).
constexpr KSAtom kFieldTriggers[] = {atoms::F, atoms::K, atoms::V, atoms::C};
constexpr int32_t kPushButtonFlag = 0x10000;

void CopyEntry(CosDict from, CosDict to, CosName key) {
  to.Put(key, ShareOrCopy(from.Get(key), to.Doc()));
}

// Gives the dictionary actions that it shares with no other, so that they can be changed.
CosDict OwnActions(CosDict dict) {
  const CosDict actions = dict.FindDict(atoms::AA);
  if (actions && !actions.IsIndirect()) return actions;
  const CosDict own = CosDict::New(dict.Doc());
  for (const CosEntry& entry : actions.Entries()) CopyEntry(actions, own, entry.key);
  dict.Put(atoms::AA, own);
  return own;
}

void CopyMissingTriggers(CosDict from, CosDict to) {
  const CosDict actions = from.FindDict(atoms::AA);
  for (const KSAtom trigger : kFieldTriggers) {
    if (actions.Has(trigger) && !to.FindDict(atoms::AA).Has(trigger))
      CopyEntry(actions, OwnActions(to), trigger);
  }
}

void RemoveTooltipAndTriggers(CosDict widget) {
  widget.Remove(atoms::TU);
  if (!widget.Has(atoms::AA)) return;
  const CosDict actions = OwnActions(widget);
  for (const KSAtom trigger : kFieldTriggers) actions.Remove(trigger);
  if (actions.Count() == 0) widget.Remove(atoms::AA);
}

// The widget keeps what its ancestors gave it, and they stay as they are for its siblings.
void Detach(CosDict widget, std::span<const CosDict> ancestors) {
  const bool has_kids = widget.Has(atoms::Kids);
  for (const CosDict ancestor : ancestors) {
    CosDictCopyMissingEntries(ancestor, widget, /*keep_same_document=*/true);
    CopyMissingTriggers(ancestor, widget);
  }
  if (!has_kids) widget.Remove(atoms::Kids);
  widget.Remove(atoms::Parent);
  widget.Remove(atoms::T);
}

bool HasValue(CosDict field) {
  // A check box or radio button without a value is off.
  return field.Has(atoms::V) || NamedField(field).Has(atoms::V) ||
         (InheritedEntry(field, atoms::FT).IsName(atoms::Btn) &&
          !(InheritedEntry(field, atoms::Ff).AsInt().value_or(0) & kPushButtonFlag));
}

// Whether it stands for a value, and so cannot have fields under it.
bool IsTerminal(const FieldIndex::Entry& entry) {
  return !entry.has_named_kids &&
         (IsWidget(entry.field) || !entry.field.FindArray(atoms::Kids).empty());
}

}  // namespace

FieldJoiner::FieldJoiner(CosDict form) : form_(form), index_(form.FindArray(atoms::Fields)) {}

bool FieldJoiner::Join(CosDict widget) {
  const Vector<CosDict> chain = FieldAndAncestors(widget);
  if (index_.IsAtTop(chain.back()) || AddTree(chain.back())) return true;
  const std::optional<U16String> name = FullName(widget);
  // Some files list a widget as a field's kid but give it no /Parent. It can clash with nothing.
  if (!name) return true;

  Detach(widget, std::span(chain).subspan(1));
  if (Attach(widget, *name)) return true;
  PDAnnotSetFlags(widget, kPDAnnotInvisible | kPDAnnotHidden);
  FormMarkWarned(form_);
  return false;
}

bool FieldJoiner::AddTree(CosDict root) {
  const std::optional<U16String> name = PartialName(root);
  if (!name || !root.IsIndirect() || index_.FindLongestPrefix(*name).entry) return false;
  // A lone widget may carry a whole path as its name.
  if (!root.Has(atoms::Kids) && name->find(u'.') != name->npos) return false;
  root.Remove(atoms::Parent);
  KidsOf({}).Append(root);
  index_.Add(*name, root, {});
  return true;
}

bool FieldJoiner::Attach(CosDict widget, std::u16string_view name) {
  const FieldIndex::Match match = index_.FindLongestPrefix(name);
  const bool exists = match.entry && match.length == name.size();
  if (!(exists ? AddToField(widget, name, *match.entry) : AddAsField(widget, name, match)))
    return false;
  // This tells a viewer that the appearance was made for another value.
  if (HasValue(widget)) widget.PutBool(atoms::NeedAppearances, false);
  return true;
}

// Makes the fields that are missing between the ancestor and the widget.
bool FieldJoiner::AddAsField(CosDict widget, std::u16string_view name, FieldIndex::Match ancestor) {
  if (ancestor.entry && IsTerminal(*ancestor.entry)) return false;
  Entry* parent = ancestor.entry;
  size_t start = parent ? ancestor.length + 1 : 0;
  for (const size_t end : NamePrefixLengths(name)) {
    if (end < start) continue;
    const String part = EncodePdfText(name.substr(start, end - start));
    CosDict field = widget;
    if (end == name.size()) {
      ChangeAnnot(widget, atoms::T, [&] { widget.PutString(atoms::T, part); });
    } else {
      field = CosDict::New(form_.Doc(), CosKind::kIndirect);
      field.PutString(atoms::T, part);
    }
    const CosDict parent_field = parent ? parent->field : CosDict();
    Link(field, parent_field);
    if (parent) parent->has_named_kids = true;
    parent = &index_.Add(name.substr(0, end), field, parent_field);
    start = end + 1;
  }
  return true;
}

bool FieldJoiner::AddToField(CosDict widget, std::u16string_view name, Entry& entry) {
  CosDict field = entry.field;
  const std::optional<KSAtom> type = widget.FindName(atoms::FT);
  if (type && type != InheritedEntry(field, atoms::FT).AsName()) return false;
  // Real files have fields with both widgets and named kids.
  const CosArray widgets = field.FindArray(atoms::Kids);
  const auto is_unnamed = [](CosDict kid) { return !kid.Has(atoms::T); };
  if (entry.has_named_kids && std::none_of(widgets.begin(), widgets.end(), is_unnamed))
    return false;

  const CosDict first_widget = widgets.empty() ? field : CosDict(widgets[0]);
  if (!widget.FindArray(atoms::Opt) || !InheritedEntry(first_widget, atoms::Opt).IsArray())
    widget.Remove(atoms::Opt);
  for (const KSAtom key : {atoms::FT, atoms::Ff, atoms::V, atoms::DV}) widget.Remove(key);

  if (widgets.empty() && IsWidget(field)) {
    field = SeparateField(name, entry);
    RemoveTooltipAndTriggers(widget);
  }
  ChangeAnnot(widget, atoms::T, [&] { Link(widget, field); });
  return true;
}

// Splits a dictionary that is both a field and its only widget. Returns the field.
CosDict FieldJoiner::SeparateField(std::u16string_view name, const Entry& entry) {
  const CosDict widget = entry.field, parent = entry.parent;
  const CosDict field = CosDict::New(form_.Doc(), CosKind::kIndirect);
  CopyEntry(widget, field, atoms::T);
  for (const KSAtom key : kInheritedKeys) CopyEntry(widget, field, key);
  if (!widget.FindString(atoms::TU).value_or("").empty()) CopyEntry(widget, field, atoms::TU);
  CopyMissingTriggers(widget, field);
  // Viewers look for these two in the field.
  CopyEntry(widget, field, atoms::MaxLen);
  if (InheritedEntry(widget, atoms::FT).IsName(atoms::Ch)) CopyEntry(widget, field, atoms::Opt);

  Link(field, parent);
  Link(widget, field);
  KidsOf(parent).Remove(widget);
  ChangeAnnot(widget, atoms::T, [&] { widget.Remove(atoms::T); });
  for (const KSAtom key : kInheritedKeys) widget.Remove(key);
  RemoveTooltipAndTriggers(widget);

  const CosArray calculated = form_.FindArray(atoms::CO);
  if (const std::optional<int32_t> place = calculated.IndexOf(widget))
    calculated.Put(*place, field);
  index_.Add(name, field, parent);
  return field;
}

CosArray FieldJoiner::KidsOf(CosDict parent) const {
  return parent ? parent.EnsureArray(atoms::Kids) : form_.FindArray(atoms::Fields);
}

// Makes it the last kid, and removes the entries that now only repeat what it inherits.
void FieldJoiner::Link(CosDict kid, CosDict parent) const {
  KidsOf(parent).Append(kid);
  kid.Put(atoms::Parent, parent);
  if (!parent) return;
  for (const KSAtom key : kInheritedKeys) {
    if (kid.Has(key) && CosObjEqualValue(kid.Get(key), ValueGivenBy(parent, key))) kid.Remove(key);
  }
  if (IsWidget(kid) && PDAnnotGetFlags(parent))
    PDAnnotSetFlags(kid, PDAnnotGetFlags(kid) | PDAnnotGetFlags(parent));
}

CosValue FieldJoiner::ValueGivenBy(CosDict parent, KSAtom key) const {
  if (key == atoms::VT) return {};
  if (key == atoms::V || key == atoms::DV) return parent.Get(key);
  const CosValue inherited = InheritedEntry(parent, key);
  return inherited || key == atoms::FT || key == atoms::Ff ? inherited : form_.Get(key);
}

}  // namespace zolf
