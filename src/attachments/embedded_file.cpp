/*
 * Reads and edits the entries of a file specification dictionary: its names, data stream, dates,
 * types and description. The state lives in the document's own objects, apart from the atoms that
 * K() keeps for each thread. Names flow from NameOf through BaseName and SafeName into
 * ExtensionOf, whose result feeds the MIME lookup and the extension getter. The public functions
 * run their work inside Guard; some answer zero or null for a value that is no dictionary, while
 * those that go through CheckEmbeddedFile raise. The two public setters check the argument and the
 * permission first, then write inside BracketChange.
 */
#include "attachments/embedded_file.h"

#include <cstring>
#include <string>

#include "attachments/mime_types.h"
#include "document/document.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "values/text/text_ptr.h"
#include "values/time/pdf_date.h"
#include "zolf/host_text.h"
#include "zolf/memory.h"
#include "zolf/read_ahead.h"

namespace zolf::attachments {

// A key added to the struct needs its entry here too, in the same order, since members are
// initialised in the order of their declaration.
Keys::Keys()
    : type(Intern("Type")),
      filespec(Intern("Filespec")),
      file_spec(Intern("FileSpec")),
      f(Intern("F")),
      uf(Intern("UF")),
      ef(Intern("EF")),
      desc(Intern("Desc")),
      rich_desc(Intern("RichDesc")),
      af_relationship(Intern("AFRelationship")),
      thumb(Intern("Thumb")),
      ci(Intern("CI")),
      subtype(Intern("Subtype")),
      params(Intern("Params")),
      size(Intern("Size")),
      checksum(Intern("CheckSum")),
      creation_date(Intern("CreationDate")),
      mod_date(Intern("ModDate")),
      length(Intern("Length")),
      dl(Intern("DL")),
      filter(Intern("Filter")),
      decode_parms(Intern("DecodeParms")),
      crypt(Intern("Crypt")),
      flate(Intern("FlateDecode")),
      embedded_files(Intern("EmbeddedFiles")),
      collection(Intern("Collection")),
      folders(Intern("Folders")),
      folder(Intern("Folder")),
      id(Intern("ID")),
      name(Intern("Name")),
      parent(Intern("Parent")),
      child(Intern("Child")),
      next(Intern("Next")),
      free(Intern("Free")),
      schema(Intern("Schema")),
      view(Intern("View")),
      split(Intern("Split")),
      sort(Intern("Sort")) {}

const Keys& K() { return ThreadSlot<Keys>(); }

// Accepts a dictionary without /Type, but one whose /Type is no name, or a name other than these
// three, is refused. Data are not asked for, so a specification that passes may still have a null
// DataOf.
bool IsEmbeddedFile(CosValue obj) {
  if (!obj.IsDict()) return false;
  const CosDict spec(obj);
  const CosValue type = spec.Get(K().type);
  if (!type.IsNull()) {
    const std::optional<KSAtom> name = type.AsName();
    if (!name || (*name != K().filespec && *name != K().file_spec && *name != K().f)) {
      return false;
    }
  }
  return spec.Has(K().f) || spec.Has(K().uf);
}

CosDict CheckEmbeddedFile(CosValue obj) {
  Require(IsEmbeddedFile(obj), kErrBadFileSpec);
  return CosDict(obj);
}

// A missing or mistyped /EF or /F ends in a null view, so callers may chain further lookups but
// must test it before they write.
CosStream DataOf(CosDict spec) { return spec.FindDict(K().ef).FindStream(K().f); }

TextPtr NameOf(CosDict spec, bool* from_unicode) {
  // /UF wins when both are there; /F is read only when /UF is missing or no string.
  if (const auto uf = spec.FindString(K().uf)) {
    if (from_unicode) *from_unicode = true;
    return TextPtr(KSTextFromSizedPDText(uf->data(), static_cast<int32_t>(uf->size())));
  }
  if (const auto f = spec.FindString(K().f)) {
    if (from_unicode) *from_unicode = false;
    return FromHostText(*f);
  }
  return nullptr;
}

std::u16string_view BaseName(std::u16string_view name) {
  // The loop stops short of the last character, so a closing separator never splits: "a/b/" gives
  // "b/", and "/" alone comes back whole. The result is a view into the caller's text and lives no
  // longer than that.
  for (size_t i = name.size(); i-- > 1;) {
    const char16_t c = name[i - 1];
    if (c == u'/' || c == u':' || c == u'\\') return name.substr(i);
  }
  return name;
}

// The base name is taken before characters are replaced, or the folders would be joined into the
// name: "a/b?.txt" becomes "b_.txt", not "a_b_.txt". A separator left at the end also becomes "_".
std::u16string SafeName(std::u16string_view name) {
  std::u16string safe(BaseName(name));
  for (char16_t& c : safe) {
    if (c == 0 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  // The name comes from the file and must not name a folder above the one it is put in.
  if (safe.empty() || safe == u"." || safe == u"..") safe = u"_";
  return safe;
}

// Sends no notification itself, so a change to a specification that others already hold must be
// bracketed by the caller, as AddToEmbeddedFiles does.
void SetName(CosDict spec, KSText name, bool base_only) {
  Require(name != nullptr);
  const std::u16string_view whole = Utf16Of(name);
  const TextPtr base = TextFromUtf16(base_only ? BaseName(whole) : whole);
  const CosDoc doc = spec.Doc();
  spec.Put(K().f, CosValue::NewString(doc, ToHostText(base.get())));
  const String pdf_text = PdfStringOf(base.get());
  spec.Put(K().uf, CosValue::NewString(doc, pdf_text));
  spec.PutName(K().type, K().filespec);
}

int32_t FileAttachmentFixedOutputs(CosObj, int32_t* first, int32_t* second, int16_t* flag) {
  if (first) *first = 0;
  if (second) *second = 0;
  if (flag) *flag = 1;
  return 1;
}

namespace {

// The caller owns the copy. The extra byte holds the final zero, so empty text gives an empty
// string and not null.
char* CopyOfString(std::string_view text) {
  char* copy = static_cast<char*>(KSmalloc(text.size() + 1));
  if (!copy) Raise(kErrNoMemory);
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The extension of the safe name with its ".", in the host encoding; empty when there is none.
String ExtensionOf(CosDict spec) {
  const TextPtr name = NameOf(spec);
  if (!name) return {};
  const TextPtr safe = TextFromUtf16(SafeName(Utf16Of(name.get())));
  const std::string_view host = ToHostText(safe.get());
  // The last dot counts: "a.tar.gz" gives ".gz", and "name." gives a lone ".", which callers rule
  // out by testing for at least two bytes.
  const size_t dot = host.rfind('.');
  return dot == std::string_view::npos ? String() : String(host.substr(dot));
}

// The data stream, fetched first when the file is still arriving; a fetch that fails is no
// error, as the stream then reads as it stands.
CosStream FetchedData(CosDict spec) {
  const CosStream data = DataOf(spec);
  if (data && data.IsIndirect()) {
    Try([&] { PDDocReadAheadEmbeddedFile(PDDocFromCosDoc(spec.Doc()), data.handle()); });
  }
  return data;
}

// Gives false, with the caller's record untouched, when the stream, /Params or the date string is
// missing. A null record raises even then, as it is tested first.
KSBool ReadDate(PDFileAttachment attachment, KSAtom key, KSTimeRec* date) {
  const CosDict spec = CheckEmbeddedFile(attachment);
  Require(date != nullptr);
  const auto text = FetchedData(spec).FindDict(K().params).FindString(key);
  if (!text) return false;
  // The date parser takes a C string, while the found bytes come with a length, so a terminated
  // copy is made.
  const String terminated(*text);
  return PDDateStringToTimeRec(terminated.c_str(), date);
}

}  // namespace

}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

KSBool PDFileAttachmentIsFileSpecDict(CosObj obj) {
  return Guard([&] { return IsEmbeddedFile(obj); });
}

CosObj PDFileAttachmentCheckFileSpec(CosObj obj) {
  return Guard([&] { return CosObj(CheckEmbeddedFile(obj)); });
}

CosObj PDFileAttachmentGetCosObj(CosObj obj) {
  return Guard([&] { return IsEmbeddedFile(obj) ? obj : CosNewNull(); });
}

// Weaker than PDFileAttachmentIsFileSpecDict: a dictionary of whatever content passes.
KSBool PDFileAttachmentIsValid(CosObj obj) {
  return Guard([&] { return CosValue(obj).IsDict(); });
}

KSBool PDFileAttachmentIsDataIndirect(CosObj obj) {
  return Guard([&] {
    if (!CosValue(obj).IsDict()) return false;
    // The value may be of another kind than a stream, so this can answer true where DataOf finds
    // nothing.
    const CosValue data = CosDict(obj).FindDict(K().ef).Get(K().f);
    return !data.IsNull() && CosObjIsIndirect(CosDictGet(CosDict(obj).FindDict(K().ef), K().f));
  });
}

uint32_t PDFileAttachmentGetSize(PDFileAttachment attachment) {
  return Guard([&] {
    if (!CosValue(attachment).IsDict()) return uint32_t{0};
    // This is the size the file declares in /Params, not a count of the data; 0 also stands for a
    // missing entry.
    const auto size = FetchedData(CosDict(attachment)).FindDict(K().params).FindInt64(K().size);
    return size ? static_cast<uint32_t>(*size) : uint32_t{0};
  });
}

KSBool PDFileAttachmentGetCreationDate(PDFileAttachment attachment, KSTimeRec* date) {
  return Guard([&] { return ReadDate(attachment, K().creation_date, date); });
}

KSBool PDFileAttachmentGetModDate(PDFileAttachment attachment, KSTimeRec* date) {
  return Guard([&] { return ReadDate(attachment, K().mod_date, date); });
}

KSText PDFileAttachmentGetName(PDFileAttachment attachment, uint16_t* from_unicode) {
  return Guard([&] {
    if (!CosValue(attachment).IsDict()) return KSText{nullptr};
    bool unicode = false;
    TextPtr name = NameOf(CosDict(attachment), &unicode);
    // The flag is written only when a name was found, so the caller's value stays as it was beside
    // a null result.
    if (name && from_unicode) *from_unicode = unicode;
    return name.release();
  });
}

// Null is still possible after the check, which asks only that /F or /UF exists, not that it is a
// string.
KSText PDFileAttachmentGetSafeFileName(PDFileAttachment attachment) {
  return Guard([&] {
    const TextPtr name = NameOf(CheckEmbeddedFile(attachment));
    return name ? TextFromUtf16(SafeName(Utf16Of(name.get()))).release() : nullptr;
  });
}

// Gives the raw bytes of /F without converting them, and ignores /UF.
char* PDFileAttachmentCopyFString(CosObj obj) {
  return Guard([&]() -> char* {
    if (!CosValue(obj).IsDict()) return nullptr;
    const auto f = CosDict(obj).FindString(K().f);
    return f ? CopyOfString(*f) : nullptr;
  });
}

char* PDFileAttachmentGetMIMEType(PDFileAttachment attachment, uint16_t* from_name) {
  return Guard([&]() -> char* {
    const CosDict spec(attachment);
    // The stream's own /Subtype is answered before the specification is checked, so a dictionary
    // that fails CheckEmbeddedFile can still give its type; only the fallback to the name raises.
    if (const auto subtype = DataOf(spec).Get(K().subtype).AsCosName()) {
      if (from_name) *from_name = 0;
      return CopyOfString(subtype->Text());
    }
    if (from_name) *from_name = 1;
    CheckEmbeddedFile(attachment);
    const String extension = ExtensionOf(spec);
    if (extension.size() < 2) return nullptr;
    // The table is asked without the dot: ".pdf" is looked up as "pdf".
    const auto type = MimeFromTable(std::string_view(extension).substr(1));
    return type ? CopyOfString(*type) : nullptr;
  });
}

// The mirror of PDFileAttachmentGetMIMEType: here the name comes first and the MIME type is the
// fallback. The flag is 1 whenever the name gave no extension, even if the result is null.
char* PDFileAttachmentGetExtension(PDFileAttachment attachment, uint16_t* from_type) {
  return Guard([&]() -> char* {
    const CosDict spec = CheckEmbeddedFile(attachment);
    const String extension = ExtensionOf(spec);
    if (extension.size() > 1) {
      if (from_type) *from_type = 0;
      return CopyOfString(extension);
    }
    if (from_type) *from_type = 1;
    const auto subtype = DataOf(spec).Get(K().subtype).AsCosName();
    if (!subtype) return nullptr;
    const auto found = ExtensionFromTable(subtype->Text());
    return found ? CopyOfString(*found) : nullptr;
  });
}

KSText PDFileAttachmentGetAFRelationship(PDFileAttachment attachment) {
  return Guard([&] {
    const CosDict spec = CheckEmbeddedFile(attachment);
    const auto name = spec.Get(K().af_relationship).AsCosName();
    // A missing relationship gives empty text rather than null.
    return TextFromUtf8(name ? name->Text() : std::string_view()).release();
  });
}

void PDFileAttachmentSetAFRelationship(PDFileAttachment attachment, KSText relationship) {
  Guard([&] {
    const CosDict spec = CheckEmbeddedFile(attachment);
    Require(relationship != nullptr);
    PDDocRequirePermission(PDDocFromCosDoc(spec.Doc()), kPDPermObjEmbeddedFile, kPDPermOpModify);
    // Converted before the bracket opens, so a failure here reaches the caller without any
    // notification having been sent.
    const String text = PdfStringOf(relationship);
    BracketChange(spec, K().af_relationship, [&] {
      spec.PutName(K().af_relationship, CosName::FromText(spec.Doc(), text).Atom());
    });
  });
}

void PDFileAttachmentSetDesc(PDFileAttachment attachment, KSText description) {
  Guard([&] {
    const CosDict spec = CheckEmbeddedFile(attachment);
    Require(description != nullptr);
    PDDocRequirePermission(PDDocFromCosDoc(spec.Doc()), kPDPermObjEmbeddedFile, kPDPermOpModify);
    const String text = PdfStringOf(description);
    BracketChange(spec, K().desc, [&] {
      spec.Put(K().desc, CosValue::NewString(spec.Doc(), text));
      // The rich description would go on showing the old wording, so it goes in the same bracket
      // that replaces the plain one.
      spec.Remove(K().rich_desc);
    });
  });
}
