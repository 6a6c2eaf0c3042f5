// The values that portfolio items carry for the schema's fields, in their /CI dictionaries.
#include <optional>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/rich_text.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "values/time/pdf_date.h"
#include "zolf/memory.h"

using namespace zolf;
using namespace zolf::attachments;

namespace {

// An item of a portfolio: an embedded file or a folder.
enum class Item { kFile, kFolder };

// Raised where a field value dictionary would go into a direct /CI.
constexpr KSErrorCode kErrDirectFieldValues = 44;

// Each kind has its own check: a file's is left to CheckEmbeddedFile, while a folder that fails
// IsFolder raises kErrBadFileSpec. The callers below use only the dictionary that this returns.
CosDict CheckItem(CosObj obj, Item kind) {
  if (kind == Item::kFile) return CheckEmbeddedFile(obj);
  Require(IsFolder(obj), kErrBadFileSpec);
  return CosDict(obj);
}

// The length goes along with the bytes because a UTF-16BE string can hold zero bytes, where a
// terminated string would end too early.
void SetFromPdfText(KSText text, std::string_view bytes) {
  KSTextSetSizedPDText(text, bytes.data(), static_cast<int32_t>(bytes.size()));
}

CosDict CollectionOfItem(CosDict item) { return CollectionOf(PDDocFromCosDoc(item.Doc())); }

// /CI [key] as it is stored, and the value: itself, or the /D of a field value dictionary.
CosValue EntryOf(CosDict item, KSAtom key) { return item.FindDict(K().ci).Get(key); }
// Works for both forms of an entry: /CI << /Size 12 >> and /CI << /Size << /D 12 /P (about) >> >>
// give 12 alike. A field that has no entry gives a value that is neither number nor string, which
// the getters turn into 0.
CosValue ValueOf(CosDict item, KSAtom key) {
  const CosValue entry = EntryOf(item, key);
  return entry.IsDict() ? entry.AsDict().Get(Intern("D")) : entry;
}

// Empty as soon as one link of the chain is absent: the collection, its /Schema, the field's entry
// there or that entry's /Subtype. The setters take that to mean that the schema does not have the
// field.
std::optional<KSAtom> SchemaSubtype(CosDict item, KSAtom key) {
  return CollectionOfItem(item).FindDict(K().schema).FindDict(key).FindName(Intern("Subtype"));
}

// Called by setters only, since it changes the item: a missing /CI is made as an indirect
// dictionary, which FieldValues needs.
CosDict EnsureValues(CosDict item) {
  CosDict ci = item.FindDict(K().ci);
  if (!ci) {
    ci = CosDict::New(item.Doc(), CosKind::kIndirect);
    item.Put(K().ci, ci);
  }
  return ci;
}

// The field value dictionary of `key`, a bare value moved into its /D; a null view when the
// field has no value.
CosDict FieldValues(CosDict item, KSAtom key) {
  // /CI is made before anything else is looked at, so the item has one even when the field turns
  // out to have no value. The requirement below can therefore fail only for a direct /CI that was
  // already there.
  const CosDict ci = EnsureValues(item);
  Require(ci.IsIndirect(), kErrDirectFieldValues);
  const CosValue entry = ci.Get(key);
  // For example /CI << /Size 12 >> becomes /CI << /Size 7 0 R >>, where object 7 is << /D 12 >>.
  // ValueOf reads the same 12 before and after, and the new dictionary has room for /P,
  // /TextFormat or /RichText.
  if (entry.IsInteger() || entry.Type() == kCosReal || entry.IsString()) {
    const CosDict values = CosDict::New(item.Doc(), CosKind::kIndirect);
    values.Put(Intern("D"),
               entry.IsString() ? CosValue::NewString(item.Doc(), *entry.AsString()) : entry);
    ci.Put(key, values);
    return values;
  }
  // Reached for an entry that is already a dictionary, for an absent one and for a value of
  // another type; the last two give the null view.
  return entry.AsDict();
}

// Stores a date, number or string: in the field value dictionary's /D when there is one.
void PutValue(CosDict item, KSAtom key, CosValue value) {
  const CosDict ci = EnsureValues(item);
  // Only /D is replaced in an existing field value dictionary, so that a prefix or text format
  // beside it stays. Otherwise the bare value is put straight into /CI, which may be direct here,
  // unlike in FieldValues.
  if (const CosDict values = ci.FindDict(key)) {
    values.Put(Intern("D"), value);
  } else {
    ci.Put(key, value);
  }
}

Notification WillChange(Item kind) {
  return Notification(kind == Item::kFile ? kPDFileAttachmentWillChangeField
                                          : kPDFolderWillChangeField);
}
Notification DidChange(Item kind) {
  return Notification(kind == Item::kFile ? kPDFileAttachmentDidChangeField
                                          : kPDFolderDidChangeField);
}

// The setters' frame: check, permission, value, the Will notification, the change, the Did
// notification with its code. `subtype` is the schema subtype the field must have (0: any, but
// the field must exist, and a failed check raises at once, before the Did notification).
template <class Body>
void SetField(CosObj obj, Item kind, KSAtom key, bool has_value, KSAtom subtype, Body&& body) {
  Guard([&] {
    // These three checks come before the Will notification: a bad handle, a missing permission or
    // a null argument raises without a listener hearing of it.
    const CosDict item = CheckItem(obj, kind);
    PDDocRequirePermission(PDDocFromCosDoc(item.Doc()), kPDPermObjEmbeddedFile, kPDPermOpModify);
    Require(has_value);
    Broadcast(WillChange(kind), obj, key);
    // The schema is read after the Will notification, so a change that a listener makes to it
    // there still counts.
    const std::optional<KSAtom> found = SchemaSubtype(item, key);
    if (subtype == 0) Require(found.has_value());
    // The subtype is checked inside Try so that a mismatch is reported like a failed change.
    // Setting a string on a field of subtype N sends Will, leaves /CI as it was, sends Did with
    // the error's code and then raises that error.
    const KSErrorCode code = Try([&] {
      if (subtype != 0) Require(found == subtype);
      body(item);
    });
    // The Did notification must come before RaiseIfError, which leaves the function on a failure;
    // in the other order listeners would hear of successful changes only.
    Broadcast(DidChange(kind), obj, key, static_cast<int32_t>(code));
    RaiseIfError(code);
  });
}

// The getters' frame: the handle and out argument are checked; a failure after that gives 0.
template <class Body>
KSBool GetField(CosObj obj, Item kind, bool has_out, Body&& body) {
  return Guard([&]() -> KSBool {
    const CosDict item = CheckItem(obj, kind);
    Require(has_out);
    // Stays 0 when the body raises, because the assignment below is then never completed. The code
    // that Try returns is dropped, so a caller cannot tell a damaged value from an absent one.
    KSBool found = 0;
    Try([&] { found = body(item); });
    return found;
  });
}

KSBool GetString(CosObj obj, Item kind, KSAtom key, KSText text) {
  return GetField(obj, kind, text != nullptr, [&](CosDict item) -> KSBool {
    const auto bytes = ValueOf(item, key).AsString();
    // A field that holds a number gives 0 too; nothing is converted to text.
    if (!bytes) return 0;
    SetFromPdfText(text, *bytes);
    return 1;
  });
}

// Only fields of subtype S take a string. The text itself is converted inside the body, so a
// failure there is still followed by the Did notification.
void SetString(CosObj obj, Item kind, KSAtom key, KSText text) {
  SetField(obj, kind, key, text != nullptr, Intern("S"), [&](CosDict item) {
    PutValue(item, key, CosValue::NewString(item.Doc(), PdfStringOf(text)));
  });
}

// Prefers the stored /RichText and falls back on the plain value, so a field that was only ever
// given a string can be read as rich text as well. The caller's text is written only once there is
// something to give.
KSBool GetRichText(CosObj obj, Item kind, KSAtom key, KSText text) {
  return GetField(obj, kind, text != nullptr, [&](CosDict item) -> KSBool {
    const CosDict values = EntryOf(item, key).AsDict();
    TextPtr rich;
    // An empty /RichText counts as none and leads to the plain value. For a bare entry `values` is
    // a null view, so the fallback is taken there too.
    if (const auto stored = values.FindString(Intern("RichText")); stored && !stored->empty()) {
      rich = attachments::GetRichText(values, Intern("D"), Intern("RichText"));
    } else if (const auto plain = ValueOf(item, key).AsString(); plain && !plain->empty()) {
      TextPtr text_of(KSTextNew());
      SetFromPdfText(text_of.get(), *plain);
      // The collection is passed along because the plain text by itself carries no formatting.
      rich = PlainToRichText(CollectionOfItem(item), text_of.get());
    }
    // Covers both ways of having nothing: neither source held text, or the rich text made from it
    // came out empty.
    if (!rich || Utf16Of(rich.get()).empty()) return 0;
    KSTextCopy(text, rich.get());
    return 1;
  });
}

// Writes two forms of the same text: the rich one in /RichText and its plain form in /D, where
// GetString finds it. Both must be written together, or the two getters would disagree.
void SetRichText(CosObj obj, Item kind, KSAtom key, KSText rich) {
  SetField(obj, kind, key, rich != nullptr, Intern("S"), [&](CosDict item) {
    CosDict values = FieldValues(item, key);
    // FieldValues gives a null view for an absent field, which gets a new dictionary here, but
    // also for an entry of an unexpected type, such as a name or an array. The Has check tells
    // them apart and raises rather than overwrite the latter.
    if (!values) {
      const CosDict ci = item.FindDict(K().ci);
      Require(bool(ci), kErrBadFileSpec);
      Require(!ci.Has(key));
      values = CosDict::New(item.Doc(), CosKind::kIndirect);
      ci.Put(key, values);
    }
    values.Put(Intern("RichText"), CosValue::NewString(item.Doc(), PdfStringOf(rich)));
    values.Put(Intern("D"),
               CosValue::NewString(item.Doc(), PdfStringOf(RichTextToPlain(rich).get())));
  });
}

KSBool GetTextFormat(CosObj obj, Item kind, KSAtom key, KSCab format) {
  return GetField(obj, kind, format != nullptr, [&](CosDict item) -> KSBool {
    const CosValue entry = EntryOf(item, key);
    // A bare or absent value has no format of its own and takes the collection's initial one. A
    // field value dictionary without /TextFormat gives 0 instead, with no fallback.
    if (!entry.IsDict()) return PDCollectionGetInitialTextFormat(CollectionOfItem(item), format);
    const CosDict text_format = entry.AsDict().FindDict(Intern("TextFormat"));
    if (!text_format) return 0;
    CabFromDictionary(format, text_format);
    return 1;
  });
}

// Passes 0 as the subtype, so a format can be set on a date or number field as well as on a string
// one.
void SetTextFormat(CosObj obj, Item kind, KSAtom key, KSCab format) {
  SetField(obj, kind, key, format != nullptr, 0, [&](CosDict item) {
    const CosDict values = FieldValues(item, key);
    values.Put(Intern("TextFormat"), DictionaryFromCab(item.Doc(), format));
  });
}

KSBool GetNumber(CosObj obj, Item kind, KSAtom key, float* number) {
  return GetField(obj, kind, number != nullptr, [&](CosDict item) -> KSBool {
    const CosValue value = ValueOf(item, key);
    // The type is checked first so that a value of another type gives 0 and leaves `number`
    // untouched.
    if (!value.IsInteger() && value.Type() != kCosReal) return 0;
    *number = static_cast<float>(*value.AsNumber());
    return 1;
  });
}

// A float has no null form, hence the constant true for has_value. The value is stored as a real,
// so 3 goes in as a real number too; GetNumber accepts both kinds.
void SetNumber(CosObj obj, Item kind, KSAtom key, float number) {
  SetField(obj, kind, key, true, Intern("N"),
           [&](CosDict item) { PutValue(item, key, CosValue::Real(number)); });
}

KSBool GetDate(CosObj obj, Item kind, KSAtom key, KSTimeRec* date) {
  return GetField(obj, kind, date != nullptr, [&](CosDict item) -> KSBool {
    const auto bytes = ValueOf(item, key).AsString();
    if (!bytes) return 0;
    // The stored bytes are copied into a String because the parser takes a terminated string. Its
    // result is the getter's, so a string that is no date gives 0.
    return PDDateStringToTimeRec(String(*bytes).c_str(), date);
  });
}

void SetDate(CosObj obj, Item kind, KSAtom key, const KSTimeRec* date) {
  SetField(obj, kind, key, date != nullptr, Intern("D"), [&](CosDict item) {
    PutValue(item, key, CosValue::NewString(item.Doc(), PDTimeRecToDateString(*date)));
  });
}

}  // namespace

// The file calls only bind Item::kFile, which selects the file check and the file notifications;
// the frames and helpers above do the rest.
void PDFileAttachmentSetFieldString(PDFileAttachment file, KSAtom key, KSText text) {
  SetString(file, Item::kFile, key, text);
}
void PDFileAttachmentSetFieldRichText(PDFileAttachment file, KSAtom key, KSText rich) {
  SetRichText(file, Item::kFile, key, rich);
}
KSBool PDFileAttachmentGetFieldString(PDFileAttachment file, KSAtom key, KSText text) {
  return GetString(file, Item::kFile, key, text);
}
KSBool PDFileAttachmentGetFieldRichText(PDFileAttachment file, KSAtom key, KSText rich) {
  return GetRichText(file, Item::kFile, key, rich);
}
void PDFileAttachmentSetFieldTextFormat(PDFileAttachment file, KSAtom key, KSCab format) {
  SetTextFormat(file, Item::kFile, key, format);
}
KSBool PDFileAttachmentGetFieldTextFormat(PDFileAttachment file, KSAtom key, KSCab format) {
  return GetTextFormat(file, Item::kFile, key, format);
}
void PDFileAttachmentSetFieldNumber(PDFileAttachment file, KSAtom key, float number) {
  SetNumber(file, Item::kFile, key, number);
}
KSBool PDFileAttachmentGetFieldNumber(PDFileAttachment file, KSAtom key, float* number) {
  return GetNumber(file, Item::kFile, key, number);
}
void PDFileAttachmentSetFieldDate(PDFileAttachment file, KSAtom key, const KSTimeRec* date) {
  SetDate(file, Item::kFile, key, date);
}
KSBool PDFileAttachmentGetFieldDate(PDFileAttachment file, KSAtom key, KSTimeRec* date) {
  return GetDate(file, Item::kFile, key, date);
}

// Runs outside SetField, so no Will or Did notification is sent and a failure raises directly. A
// field of whatever subtype will do, as long as the schema has it.
void PDFileAttachmentSetFieldPrefix(PDFileAttachment file, KSAtom key, KSText prefix) {
  Guard([&] {
    const CosDict item = CheckEmbeddedFile(file);
    PDDocRequirePermission(PDDocFromCosDoc(item.Doc()), kPDPermObjEmbeddedFile, kPDPermOpModify);
    Require(SchemaSubtype(item, key).has_value());
    const CosDict values = FieldValues(item, key);
    if (prefix) {
      values.Put(Intern("P"), CosValue::NewString(item.Doc(), PdfStringOf(prefix)));
    } else {
      // A null prefix is a request to remove it, not an error as in the other setters that take a
      // pointer.
      values.Remove(Intern("P"));
    }
  });
}

KSBool PDFileAttachmentGetFieldPrefix(PDFileAttachment file, KSAtom key, KSText prefix) {
  return GetField(file, Item::kFile, prefix != nullptr, [&](CosDict item) -> KSBool {
    // Reads the entry itself and not ValueOf, since /P lies beside /D; a bare value has no place
    // for a prefix and gives 0.
    const auto bytes = EntryOf(item, key).AsDict().FindString(Intern("P"));
    if (!bytes) return 0;
    SetFromPdfText(prefix, *bytes);
    return 1;
  });
}

// Folders run through the same helpers as files; Item::kFolder switches the check to IsFolder and
// the notifications to the folder pair.
KSBool PDFolderGetFieldString(PDFolder folder, KSAtom key, KSText text) {
  return GetString(folder, Item::kFolder, key, text);
}
void PDFolderSetFieldString(PDFolder folder, KSAtom key, KSText text) {
  SetString(folder, Item::kFolder, key, text);
}
void PDFolderSetFieldRichText(PDFolder folder, KSAtom key, KSText rich) {
  SetRichText(folder, Item::kFolder, key, rich);
}
KSBool PDFolderGetFieldRichText(PDFolder folder, KSAtom key, KSText rich) {
  return GetRichText(folder, Item::kFolder, key, rich);
}
void PDFolderSetFieldTextFormat(PDFolder folder, KSAtom key, KSCab format) {
  SetTextFormat(folder, Item::kFolder, key, format);
}
KSBool PDFolderGetFieldTextFormat(PDFolder folder, KSAtom key, KSCab format) {
  return GetTextFormat(folder, Item::kFolder, key, format);
}
KSBool PDFolderGetFieldNumber(PDFolder folder, KSAtom key, float* number) {
  return GetNumber(folder, Item::kFolder, key, number);
}
void PDFolderSetFieldNumber(PDFolder folder, KSAtom key, float number) {
  SetNumber(folder, Item::kFolder, key, number);
}
KSBool PDFolderGetFieldDate(PDFolder folder, KSAtom key, KSTimeRec* date) {
  return GetDate(folder, Item::kFolder, key, date);
}
void PDFolderSetFieldDate(PDFolder folder, KSAtom key, const KSTimeRec* date) {
  SetDate(folder, Item::kFolder, key, date);
}
