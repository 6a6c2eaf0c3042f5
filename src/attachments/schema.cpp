// A portfolio's schema: the fields that each item shows, in the collection's /Schema and as an
// editable list that writes itself back to the collection it is bound to.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "attachments/embedded_file.h"
#include "attachments/schema.h"
#include "cos/objects/version.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/memory.h"

using namespace zolf;
using namespace zolf::attachments;

namespace zolf::attachments {
namespace {

// Reads a collection's /Schema into a list of fields ordered by position, edits that list, and
// writes it back as a new dictionary. Edits of the list pass through EditFields, which runs the
// change, calls WriteBack and restores the list if either raises. WriteBack does nothing for a
// schema bound to no collection; otherwise it checks permission and puts WriteSchema between two
// notifications. The last two functions bypass the list and change the dictionaries directly.
constexpr int32_t kNoOrder = 0x7FFFFFFF;
// Marks a record without a key: PDCollectionSchemaGetField then looks the field up by its order,
// and PDCollectionSchemaAddField refuses it.
constexpr KSAtom kNoKey = 0xFFFFFFFF;

// The version a field of `subtype` needs, 0 for a subtype no schema may hold.
int16_t LevelOf(KSAtom subtype) {
  static constexpr const char* kSeven[] = {"S",   "D", "N", "F", "Desc", "ModDate", "CreationDate",
                                           "Size"};
  for (const char* name : kSeven)
    if (subtype == Intern(name)) return 7;
  // The result doubles as a validity test: ReadSchema skips a field whose level is 0, and
  // WriteSchema raises on it.
  return subtype == Intern("CompressedSize") ? 8 : 0;
}

void SortByOrder(Vector<CollectionField>& fields) {
  std::stable_sort(
      fields.begin(), fields.end(),
      [](const CollectionField& a, const CollectionField& b) { return a.order < b.order; });
}

// Permission is checked before the first notification, so a refused edit announces nothing. Once
// the change is announced, the closing notification is sent even when the write fails; it carries
// the error code, and the error is raised after it.
void WriteBack(CPDCollectionSchema& schema) {
  if (!schema.collection) return;
  const CosDict collection(schema.collection);
  PDDocRequirePermission(PDDocFromCosDoc(collection.Doc()), kPDPermObjDoc, kPDPermOpModify);
  Broadcast(Notification(kPDCollectionSchemaWillChange), CosObj(collection));
  const KSErrorCode code = Try([&] { WriteSchema(collection, K().schema, schema); });
  Broadcast(Notification(kPDCollectionSchemaDidChange), CosObj(collection),
            static_cast<int32_t>(code));
  RaiseIfError(code);
}

// Runs an edit of the fields and the write-back; when either fails, the fields are as they were.
template <class Edit>
void EditFields(CPDCollectionSchema& schema, Edit&& edit) {
  // A full copy is kept because an edit may shift the orders of many fields before the write-back
  // fails. Only the list in memory is restored from it.
  Vector<CollectionField> before = schema.fields;
  try {
    edit();
    WriteBack(schema);
  } catch (...) {
    schema.fields = std::move(before);
    throw;
  }
}

// Selector 609's placement, without the permission or the write-back.
void AddOrReplace(CPDCollectionSchema& schema, const PDCollectionFieldRec& record) {
  Vector<CollectionField>& fields = schema.fields;
  const int32_t n = static_cast<int32_t>(fields.size());
  // An order outside the list is pulled to its nearest end, so a large order appends and a
  // negative one puts the field first.
  const int32_t p = std::clamp(record.order, 0, n);
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const CollectionField& f) { return f.key == record.key; });
  // Makes room at p. For fields A, B, C at 0, 1, 2, a new field at 1 moves B to 2 and C to 3. For
  // a field already present, only those between its old and new place move: with A, B, C, D at 0
  // to 3, moving D to 1 sends B to 2 and C to 3, while moving A to 2 sends B to 0 and C to 1.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it == found) continue;
    if ((found == fields.end() || it < found) && it->order >= p)
      ++it->order;
    else if (it > found && it->order <= p)
      --it->order;
  }
  CollectionField field;
  field.key = record.key;
  field.subtype = record.subtype;
  field.name = record.name ? std::u16string(Utf16Of(record.name)) : std::u16string();
  field.visible = record.visible != 0;
  field.editable = record.editable != 0;
  if (found == fields.end()) {
    field.order = p;
    fields.push_back(std::move(field));
  } else {
    // Replacing a field does not lengthen the list, so the last position is n - 1. Of four fields,
    // one moved to 4 ends at 3.
    field.order = p == n ? p - 1 : p;
    *found = std::move(field);
  }
}

CPDCollectionSchema& SchemaOf(PDCollectionSchema schema) {
  Require(schema != nullptr);
  return *schema;
}

}  // namespace

void ReadSchema(CosDict dict, CPDCollectionSchema& schema) {
  Vector<CollectionField>& fields = schema.fields;
  // A wrong /Type or an entry that is no dictionary raises, while a field with a missing or
  // unknown subtype is merely skipped. Since WriteSchema builds its dictionary from the list
  // alone, a skipped field does not come back on a later write.
  for (const CosEntry& entry : dict.Entries()) {
    const KSAtom key = entry.key.Atom();
    if (key == Intern("Type")) {
      Require(entry.value.IsName(Intern("CollectionSchema")));
      continue;
    }
    const CosDict field = entry.value.AsDict();
    Require(bool(field));
    const auto subtype = field.FindName(Intern("Subtype"));
    if (!subtype || LevelOf(*subtype) == 0) continue;
    CollectionField read;
    read.key = key;
    // A field without /O sorts behind those with a smaller order; fields with equal orders keep
    // the order of the dictionary's entries.
    read.order = field.FindInt(Intern("O")).value_or(kNoOrder);
    read.subtype = *subtype;
    if (const auto name = field.FindString(Intern("N"))) {
      const TextPtr text(KSTextNew());
      KSTextSetSizedPDText(text.get(), name->data(), static_cast<int32_t>(name->size()));
      read.name = std::u16string(Utf16Of(text.get()));
    }
    read.visible = field.FindBool(Intern("V")).value_or(true);
    read.editable = field.FindBool(Intern("E")).value_or(false);
    fields.push_back(std::move(read));
  }
  SortByOrder(fields);
  // Gaps and ties vanish here: orders 5, 10 and none become 0, 1 and 2. The insertion and removal
  // code counts on such consecutive orders.
  for (size_t i = 0; i < fields.size(); ++i) fields[i].order = static_cast<int32_t>(i);
}

void WriteSchema(CosDict dict, KSAtom key, CPDCollectionSchema& schema) {
  if (schema.fields.empty()) {
    dict.Remove(key);
    return;
  }
  // Every subtype is checked before the document is touched, so an unknown one raises with the
  // version and the old schema unchanged. One CompressedSize field lifts the level from 7 to 8 for
  // the whole document.
  int16_t level = 7;
  for (const CollectionField& field : schema.fields) {
    const int16_t needed = LevelOf(field.subtype);
    Require(needed > 0);
    level = std::max(level, needed);
  }
  const CosDoc doc = dict.Doc();
  CosDocSetVersion(doc, level);
  SortByOrder(schema.fields);
  const CosDict written = CosDict::New(doc, CosKind::kIndirect);
  int32_t position = 0;
  for (const CollectionField& field : schema.fields) {
    const int32_t at = position++;
    // /Type is the dictionary's own type entry, which ReadSchema checks, so no field may be
    // written under it. Its position is still used up.
    if (field.key == Intern("Type")) continue;
    const CosDict entry = CosDict::New(doc, CosKind::kIndirect);
    entry.PutName(Intern("Subtype"), field.subtype);
    if (!field.name.empty()) {
      const TextPtr text = TextFromUtf16(field.name);
      entry.Put(Intern("N"), CosValue::NewString(doc, PdfStringOf(text.get())));
    }
    // Only values that differ from ReadSchema's defaults are written: a missing /V reads as
    // visible, a missing /E as not editable.
    if (!field.visible) entry.PutBool(Intern("V"), false);
    if (field.editable) entry.PutBool(Intern("E"), true);
    entry.PutInt(Intern("O"), at);
    written.Put(field.key, entry);
  }
  // Put comes last, so an error while the fields are being built leaves the old schema in place.
  dict.Put(key, written);
}

void MergeSchema(CPDCollectionSchema& target, const CPDCollectionSchema& source) {
  EditFields(target, [&] {
    for (const CollectionField& field : source.fields) {
      // The text must outlive the AddOrReplace call below, because the record holds only a pointer
      // to it; AddOrReplace copies the characters.
      const TextPtr name = TextFromUtf16(field.name);
      const PDCollectionFieldRec record = {sizeof(PDCollectionFieldRec),
                                           field.key,
                                           field.order,
                                           field.subtype,
                                           name.get(),
                                           field.visible,
                                           field.editable};
      AddOrReplace(target, record);
    }
  });
}

}  // namespace zolf::attachments

PDCollectionSchema PDCollectionGetSchema(PDCollection collection) {
  return Guard([&] {
    Require(CosValue(collection).IsDict());
    // The unique_ptr frees the schema if reading raises. On success the caller owns it and gives
    // it back to PDCollectionSchemaDestroy. A collection without /Schema gives an empty list that
    // is bound all the same, so adding a field to it creates the dictionary.
    auto schema = std::make_unique<CPDCollectionSchema>();
    schema->collection = collection;
    if (const CosDict dict = CosDict(collection).FindDict(K().schema)) ReadSchema(dict, *schema);
    return schema.release();
  });
}

void PDCollectionSchemaDestroy(PDCollectionSchema schema) {
  Guard([&] { delete schema; });
}

int32_t PDCollectionSchemaGetLength(PDCollectionSchema schema) {
  return Guard([&] { return static_cast<int32_t>(SchemaOf(schema).fields.size()); });
}

KSBool PDCollectionSchemaGetField(PDCollectionSchema schema, PDCollectionField record) {
  return Guard([&]() -> KSBool {
    const Vector<CollectionField>& fields = SchemaOf(schema).fields;
    Require(record != nullptr);
    const CollectionField* found = nullptr;
    // The record is both question and answer: a key takes precedence, and order serves as an index
    // only when the key is kNoKey. When nothing matches, the result is 0 and the record is
    // unchanged.
    if (record->key != kNoKey) {
      for (const CollectionField& field : fields)
        if (field.key == record->key) {
          found = &field;
          break;
        }
    } else if (record->order >= 0 && static_cast<size_t>(record->order) < fields.size()) {
      found = &fields[record->order];
    }
    if (!found) return 0;
    record->order = found->order;
    record->subtype = found->subtype;
    // The name is copied into a text the caller supplies; a null name means it is not wanted.
    if (record->name) {
      const TextPtr name = TextFromUtf16(found->name);
      KSTextCopy(record->name, name.get());
    }
    record->visible = found->visible;
    record->editable = found->editable;
    record->key = found->key;
    return 1;
  });
}

void PDCollectionSchemaAddField(PDCollectionSchema schema, PDCollectionField record) {
  Guard([&] {
    CPDCollectionSchema& list = SchemaOf(schema);
    Require(record != nullptr && record->size >= 1 && record->size <= sizeof(*record) &&
            record->key != kNoKey);
    // A short record holds only the members that fit in its size; the rest read as a new field's.
    PDCollectionFieldRec full = {sizeof(full), kNoKey, 0, kNoKey, nullptr, 1, 0};
    std::memcpy(&full, record, static_cast<size_t>(record->size));
    // Checked before EditFields as well as in WriteBack, so a refused call ends before the list is
    // copied or changed.
    if (list.collection)
      PDDocRequirePermission(PDDocFromCosDoc(CosValue(list.collection).Doc()), kPDPermObjDoc,
                             kPDPermOpModify);
    EditFields(list, [&] { AddOrReplace(list, full); });
  });
}

void PDCollectionSchemaRemoveField(PDCollectionSchema schema, KSAtom key) {
  Guard([&] {
    CPDCollectionSchema& list = SchemaOf(schema);
    if (list.collection)
      PDDocRequirePermission(PDDocFromCosDoc(CosValue(list.collection).Doc()), kPDPermObjDoc,
                             kPDPermOpModify);
    EditFields(list, [&] {
      Vector<CollectionField>& fields = list.fields;
      const auto found = std::find_if(fields.begin(), fields.end(),
                                      [&](const CollectionField& f) { return f.key == key; });
      if (found != fields.end()) {
        // Closes the gap: removing the field at 1 from 0, 1, 2, 3 leaves 0, 1, 2. A key that is
        // not found changes no field, though a bound schema is still written back; removing the
        // last field removes /Schema itself.
        for (auto it = found + 1; it != fields.end(); ++it) --it->order;
        fields.erase(found);
      }
    });
  });
}

// Works on the dictionary without renumbering: the order is stored as given, other fields keep
// theirs, and a field already under the key is replaced. A schema list read earlier does not see
// the change, and its next write-back replaces the whole dictionary.
void PDCollectionAddSchemaField(PDCollection collection, KSAtom key, int32_t order, KSAtom subtype,
                                KSText name) {
  Guard([&] {
    Require(CosValue(collection).IsDict() && key != Intern("Type"));
    const CosDict dict(collection);
    const CosDoc doc = dict.Doc();
    CosDict schema = dict.FindDict(K().schema);
    if (!schema) {
      schema = CosDict::New(doc, CosKind::kIndirect);
      dict.Put(K().schema, schema);
    }
    const CosDict field = CosDict::New(doc, CosKind::kIndirect);
    field.PutName(Intern("Subtype"), subtype);
    field.PutInt(Intern("O"), order);
    if (name && !Utf16Of(name).empty())
      field.Put(Intern("N"), CosValue::NewString(doc, PdfStringOf(name)));
    schema.Put(key, field);
    Broadcast(Notification(kPDCollectionSchemaDidChange), CosObj(dict), int32_t{0});
  });
}

// The key is removed from the dictionary passed in, with no lookup of /Schema inside it, so the
// caller passes the dictionary that holds the field itself.
void PDCollectionRemoveSchemaField(CosObj dict, KSAtom key) {
  Guard([&] {
    Require(CosValue(dict).IsDict());
    CosDict(dict).Remove(key);
    Broadcast(Notification(kPDCollectionSchemaDidChange), dict, int32_t{0});
  });
}
