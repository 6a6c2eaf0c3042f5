/*
 * Keeps, for each thread, tables of nodes that mirror the field dictionaries of documents and can
 * be found by dictionary or by full name. Lookup works out the full name, returns the known node
 * if its name and parent still match, and otherwise detaches it and calls Insert. Insert links the
 * node under its name, looks up the parent in the same way, brings in the other widgets of the
 * field and then lets Refresh copy keys, flags and type. Detached nodes stay allocated until their
 * table is dropped.
 */
#include "interactive/forms/field_table.h"

#include <algorithm>
#include <span>

#include "cos/objects/document_access.h"
#include "document/catalog.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "interactive/forms/fields.h"
#include "interactive/forms/form_dict.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/encoding/pdf_text.h"

namespace zolf {
namespace {

struct InheritedKey {
  uint32_t bit;
  KSAtom key;
};
// /Ff and /FT are not listed, because Refresh stores their inherited values in the node itself.
constexpr InheritedKey kInheritedKeys[] = {{kFormFieldDV, atoms::DV}, {kFormFieldV, atoms::V},
                                           {kFormFieldDA, atoms::DA}, {kFormFieldOH, atoms::OH},
                                           {kFormFieldDR, atoms::DR}, {kFormFieldQ, atoms::Q},
                                           {kFormFieldVT, atoms::VT}};
constexpr uint32_t kPushButtonFlag = 1u << 16;  // field flag 17
// A top-level field without a name: the forms layer's code for a dictionary it cannot read.
constexpr KSErrorCode kErrUnnamedField = kErrNoStartXref;

// The tables of the documents that the thread has read fields of.
struct FieldTables {
  static constexpr Layer kLayer = Layer::kInteractive;
  Vector<std::unique_ptr<FormFieldTable>> tables;
};

// The thread's tables, or none when it has read no fields.
std::span<const std::unique_ptr<FormFieldTable>> Tables() {
  const FieldTables* found = FindThreadSlot<FieldTables>();
  if (!found) return {};
  return found->tables;
}

KSAtom KeyOf(uint32_t bit) {
  for (const InheritedKey& key : kInheritedKeys) {
    if (key.bit == bit) return key.key;
  }
  return KSAtomNull;
}

// A document closed on another thread leaves its table here, and a new one may take its place.
uint32_t SerialOf(CosDoc doc) {
  // A document without client data has the serial 0.
  const auto owner = static_cast<PDDoc>(CosDocGetClientData(doc));
  return owner ? owner->serial : 0;
}

bool IsTableOf(const FormFieldTable& table, CosDoc doc) {
  return table.Doc() == doc && table.Serial() == SerialOf(doc);
}

// An entry that is missing or not a number counts as no flags. Only the low 32 bits are kept, so
// -1 and 4294967295 mean the same.
uint32_t AsFlags(CosValue value) { return static_cast<uint32_t>(value.AsInt64().value_or(0)); }

// Reads again what the node keeps of its dictionary.
void Refresh(FormFieldNode& node) {
  const CosDict dict = node.dict;
  node.keys = 0;
  for (const InheritedKey& key : kInheritedKeys) {
    if (dict.Has(key.key)) node.keys |= key.bit;
  }
  node.annot_flags = AsFlags(dict.Get(atoms::F));
  const uint32_t old_field_flags = node.field_flags;
  // A field's own /Ff replaces the parent's flags as a whole; the two are not merged.
  node.field_flags = dict.Has(atoms::Ff) ? AsFlags(dict.Get(atoms::Ff))
                     : node.parent       ? node.parent->field_flags
                                         : 0;
  node.type = dict.FindName(atoms::FT).value_or(node.parent ? node.parent->type : KSAtomNull);
  // The entry serves as a signal. On a widget a true one becomes a state bit, and it is then taken
  // out of the dictionary; Insert puts it back as false.
  if (dict.FindBool(atoms::NeedAppearances) == true) {
    if (IsWidget(dict)) node.state |= kFormFieldNeedsAppearance;
    dict.Remove(atoms::NeedAppearances);
  }
  // Changed flags are passed down the tree. The walk ends at a kid with its own /Ff, whose flags
  // come out as before.
  if (node.field_flags != old_field_flags) {
    for (FormFieldNode* kid : node.kids) {
      if (FormFieldIsValid(kid)) Refresh(*kid);
    }
  }
}

FormFieldNode* Lookup(CosDict dict, size_t depth);

// Enters a dictionary that the table has no node of under its name.
FormFieldNode* Insert(FormFieldTable& table, CosDict dict, std::u16string_view name, size_t depth) {
  FormFieldNode& node = table.MakeNode(dict);
  table.Link(node, table.Enter(name));
  const CosValue parent = dict.Get(atoms::Parent);
  if (parent.AsDict()) {
    // Each step to a parent or a sibling adds to the depth, which bounds the recursion between
    // Insert and Lookup.
    Require(depth < limits::kFieldDepth, kErrBadObject);
    FormFieldNode* const up = Lookup(parent, depth + 1);
    if (!up) {
      // The node was linked under its name above, and this undoes it when the parent cannot be
      // entered.
      table.Detach(node);
      return nullptr;
    }
    if (std::ranges::find(up->kids, &node) == up->kids.end()) up->kids.push_front(&node);
    node.parent = up;
    // A name is entered once for a table, so comparing pointers compares names. A kid with a
    // different name is a field of its own, while one with the same name is a widget or unnamed
    // step of this field.
    if (up->name != node.name) {
      up->state |= kFormFieldNotTerminal;
    } else if (up->kids.size() == 1) {
      // The first widget of a field met: the field's other kids follow.
      FormFieldNode* top = up;
      while (top->parent && top->parent->name == node.name) top = top->parent;
      // The bit sits on the topmost node of the name and keeps the look-ups below from starting
      // the same walk again.
      if (!(top->state & kFormFieldReadingKids)) {
        top->state |= kFormFieldReadingKids;
        for (const CosValue kid : top->dict.FindArray(atoms::Kids)) {
          if (kid.AsDict() && kid != dict) Lookup(kid, depth + 1);
        }
        top->state &= ~kFormFieldReadingKids;
      }
    }
  } else {
    Require(dict.Get(atoms::T).IsString(), kErrUnnamedField);
    // What is left here is a /Parent that is not a dictionary, and without it the field counts as
    // top-level.
    if (dict.Has(atoms::Parent)) dict.Remove(atoms::Parent);
    const auto doc = static_cast<PDDoc>(CosDocGetClientData(table.Doc()));
    // A top-level field is entered only while its document has a valid form dictionary.
    if (!doc || !FormIsValidDict(FindFormDict(doc))) {
      table.Detach(node);
      return nullptr;
    }
  }
  // This has to follow the setting of the parent, from which a field without its own /FT or /Ff
  // takes them.
  Refresh(node);
  node.state &= ~kFormFieldDetached;
  // Its appearance was made for another value.
  if (node.state & kFormFieldNeedsAppearance) dict.PutBool(atoms::NeedAppearances, false);
  return &node;
}

FormFieldNode* Lookup(CosDict dict, size_t depth) {
  if (!dict.IsIndirect() || !dict.IsDict()) return nullptr;
  FormFieldTable& table = FormFieldTableOf(dict.Doc());
  const std::optional<U16String> name = FormFieldFullName(dict);
  if (!name) return nullptr;
  FormFieldNode* node = table.NodeOf(dict);
  // A node whose dictionary has moved is linked again where it now is.
  if (node && !(node->state & kFormFieldDetached) && node->name->name == *name &&
      (node->parent ? node->parent->dict : CosDict()) == dict.FindDict(atoms::Parent)) {
    return table.cached = node;
  }
  // Without this a moved node would stay in the lists of its old name and old parent.
  if (node) table.Detach(*node);
  node = Insert(table, dict, *name, depth);
  if (node) table.cached = node;
  return node;
}

}  // namespace

// The bucket decides the order in which Enumerate visits names, so a change here changes that
// order. "AB" hashes to 65 * 31 + 66 = 2081, while the single letter "A" gives 65 * 8 + 1 = 521,
// both before the remainder. Bytes above 127 count as negative on every platform.
uint32_t FormFieldTable::BucketOf(std::string_view name) {
  uint32_t hash = 0;
  for (const signed char c : name) hash = hash * 31 + static_cast<uint32_t>(c);
  return (name.size() == 1 ? hash * 8 + 1 : hash) % kBuckets;
}

FormFieldName* FormFieldTable::Find(std::u16string_view name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

FormFieldName& FormFieldTable::Enter(std::u16string_view name) {
  if (FormFieldName* const found = Find(name)) return *found;
  String bytes = EncodePdfText(name);
  std::list<FormFieldName>& bucket = buckets_[BucketOf(bytes)];
  // The list never moves its elements, so the pointers kept in the map and in the nodes stay good
  // as names are added.
  bucket.push_front({U16String(name), std::move(bytes), {}});
  by_name_.emplace(bucket.front().name, &bucket.front());
  return bucket.front();
}

FormFieldNode* FormFieldTable::NodeOf(CosDict dict) const {
  const auto found = by_dict_.find(dict);
  return found == by_dict_.end() ? nullptr : found->second.get();
}

// A detached node is used again for the same dictionary, so pointers to it stay valid until Drop.
FormFieldNode& FormFieldTable::MakeNode(CosDict dict) {
  std::unique_ptr<FormFieldNode>& node = by_dict_[dict];
  if (!node) node = std::make_unique<FormFieldNode>();
  node->dict = dict;
  return *node;
}

void FormFieldTable::Link(FormFieldNode& node, FormFieldName& name) {
  node.name = &name;
  // Nodes with kids go to the front, so that a search by name, or a walk that takes one node for
  // each name, tends to meet the field before its widgets.
  if (node.dict.Has(atoms::Kids)) {
    name.nodes.push_front(&node);
  } else {
    name.nodes.push_back(&node);
  }
  if (name.nodes.size() > 1) {
    for (FormFieldNode* const other : name.nodes) other->state |= kFormFieldSharedName;
  }
}

void FormFieldTable::Detach(FormFieldNode& node) {
  if (node.name) std::erase(node.name->nodes, &node);
  if (node.parent) std::erase(node.parent->kids, &node);
  // A kid without its parent no longer matches in Lookup, so it is linked again when it is next
  // looked up.
  for (FormFieldNode* const kid : node.kids) kid->parent = nullptr;
  node.kids.clear();
  node.parent = nullptr;
  node.state = (node.state & ~kFormFieldSharedName) | kFormFieldDetached;
  if (cached == &node) cached = nullptr;
}

// Frees the nodes and names, so no pointer to them may be used afterwards. The table itself
// remains: one not marked closed can fill again, and a closed one never opens again.
void FormFieldTable::Drop(bool mark_closed) {
  cached = nullptr;
  for (std::list<FormFieldName>& bucket : buckets_) bucket.clear();
  by_name_.clear();
  by_dict_.clear();
  closed_ = closed_ || mark_closed;
}

// Goes from the last bucket to the first, with the newest name of a bucket first. A false result
// from `proc` ends the whole walk. `proc` must not detach the node it is given, because the loop
// is standing on it in the list.
void FormFieldTable::Enumerate(bool skip_with_kids, bool first_of_name_only,
                               const std::function<bool(FormFieldNode&)>& proc) const {
  for (uint32_t bucket = kBuckets; bucket-- > 0;) {
    for (const FormFieldName& name : buckets_[bucket]) {
      for (FormFieldNode* const node : name.nodes) {
        if (node->state & kFormFieldDetached) continue;
        if (skip_with_kids && node->dict.Has(atoms::Kids)) continue;
        if (!proc(*node)) return;
        if (first_of_name_only) break;
      }
    }
  }
}

// Makes an empty table on first use, and also when the only match is closed. The tables are held
// by pointer, so a reference stays good as more are added.
FormFieldTable& FormFieldTableOf(CosDoc doc) {
  const uint32_t serial = SerialOf(doc);
  for (const std::unique_ptr<FormFieldTable>& table : Tables()) {
    if (table->Doc() == doc && table->Serial() == serial && !table->IsClosed()) return *table;
  }
  return *ThreadSlot<FieldTables>().tables.emplace_back(
      std::make_unique<FormFieldTable>(doc, serial));
}

// Joins the names from the topmost ancestor down, so "a" over "b" gives "a.b". There is no name if
// the top has no text for /T or a lower /T is of another type.
std::optional<U16String> FormFieldFullName(CosDict dict) {
  const Vector<CosDict> chain = FieldAndAncestors(dict);
  std::string_view top = chain.back().FindString(atoms::T).value_or("");
  if (!chain.back().Get(atoms::T).IsString()) return std::nullopt;
  if (top.size() > limits::kFieldTableTopNameBytes) {
    top = top.substr(0, limits::kFieldTableTopNameBytes);
    // A UTF-16 name is cut between its units.
    if (top.starts_with("\xFE\xFF") && top.size() % 2) top.remove_suffix(1);
  }
  U16String name = DecodePdfText(top);
  while (name.ends_with(u'\0') || name.ends_with(u'.')) name.pop_back();
  for (auto field = chain.rbegin() + 1; field != chain.rend(); ++field) {
    const CosValue own = field->Get(atoms::T);
    // A widget without /T adds nothing and so gets the very name of its field, which is how Insert
    // recognises it.
    if (own.IsNull()) continue;
    if (!own.IsString()) return std::nullopt;
    const U16String part = PartialName(*field).value_or(u"");
    // A period inside a part would make the name look like a longer path.
    Require(part.find(u'.') == part.npos, kErrBadObject);
    name += u'.';
    name += part;
    // The limit counts encoded bytes, not characters.
    if (EncodePdfText(name).size() >= limits::kFieldTableNameBytes) return std::nullopt;
  }
  return name;
}

// Errors that are not passing ones end here and give null, just like a dictionary that is no
// field.
FormFieldNode* FormFieldLookup(CosDict dict) {
  FormFieldNode* node = nullptr;
  const KSErrorCode error = Try([&] { node = Lookup(dict, 0); });
  if (IsPassingError(error)) Raise(error);
  return node;
}

// Finds only what has been entered already; it does not read the form's tree.
FormFieldNode* FormFieldLookupByName(CosDoc doc, std::u16string_view name) {
  const FormFieldName* const entry = FormFieldTableOf(doc).Find(name);
  return entry && !entry->nodes.empty() ? entry->nodes.front() : nullptr;
}

// The name may have no nodes yet, in which case a search for it gives null and a walk passes over
// it.
void FormFieldEnterName(CosDoc doc, std::u16string_view name) { FormFieldTableOf(doc).Enter(name); }

void FormFieldEnumNodes(CosDoc doc, bool skip_with_kids, bool first_of_name_only,
                        const std::function<bool(FormFieldNode&)>& proc) {
  for (const std::unique_ptr<FormFieldTable>& table : Tables()) {
    if (IsTableOf(*table, doc) && !table->IsClosed())
      table->Enumerate(skip_with_kids, first_of_name_only, proc);
  }
}

// All typed nodes of one name must agree: a text field and a button both called "a" are both
// invalid. A node without a type is valid whatever the others are.
bool FormFieldIsValid(const FormFieldNode* node) {
  if (!node || (node->state & kFormFieldDetached)) return false;
  if (node->type == KSAtomNull) return true;
  return std::ranges::none_of(node->name->nodes, [&](const FormFieldNode* other) {
    return other->type != KSAtomNull && other->type != node->type;
  });
}

// A false answer is stored in the node and returned at once the next time; a true one is worked
// out afresh, since kids may be added.
bool FormFieldIsTerminal(FormFieldNode* node) {
  if (!node || (node->state & (kFormFieldDetached | kFormFieldNotTerminal))) return false;
  for (FormFieldNode* const kid : node->kids) {
    if (kid->name != node->name || !FormFieldIsTerminal(kid)) {
      node->state |= kFormFieldNotTerminal;
      return false;
    }
  }
  return true;
}

CosValue FormFieldGetValue(const FormFieldNode* node, uint32_t key) {
  if (!node || (node->state & kFormFieldDetached)) return {};
  const KSAtom atom = KeyOf(key);
  switch (key) {
    case kFormFieldDV:
    case kFormFieldV: {
      if (node->keys & key) return node->dict.Get(atom);
      // Values are shared across the nodes of one name, not taken from the parent, so a widget
      // finds the value that its field holds.
      for (const FormFieldNode* const other : node->name->nodes) {
        if (other->keys & key) return other->dict.Get(atom);
      }
      // A check box or radio button without a value is off.
      if (node->type == atoms::Btn && !(node->field_flags & kPushButtonFlag))
        return CosValue::Name(atoms::Off);
      return {};
    }
    case kFormFieldDA:
    case kFormFieldOH:
    case kFormFieldDR:
    case kFormFieldQ: {
      // These keys come from the nearest node upwards that has them, and after the top from the
      // form dictionary.
      for (const FormFieldNode* up = node; up; up = up->parent) {
        if (up->keys & key) return up->dict.Get(atom);
      }
      const auto doc = static_cast<PDDoc>(CosDocGetClientData(node->dict.Doc()));
      return doc ? FindFormDict(doc).Get(atom) : CosValue();
    }
    default:
      return {};
  }
}

// Reaches only the tables of the calling thread.
void FormFieldDropDocument(CosDoc doc, bool mark_closed) {
  for (const std::unique_ptr<FormFieldTable>& table : Tables()) {
    if (IsTableOf(*table, doc)) table->Drop(mark_closed);
  }
}

// Closed tables stay in the list until this call, which ends every reference to them.
void FormFieldFreeClosed() {
  if (FieldTables* found = FindThreadSlot<FieldTables>()) {
    std::erase_if(found->tables,
                  [](const std::unique_ptr<FormFieldTable>& table) { return table->IsClosed(); });
  }
}

}  // namespace zolf
