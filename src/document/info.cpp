/*
 * Reads and writes the information dictionary and keeps it in step with the metadata through
 * hooks. GetInfo and CopyInfo fetch the stored bytes and then let a value from the metadata
 * override them, while writes change the dictionary first and then report the key. A mangled
 * creation date is mended on the way out, or in the dictionary itself by RepairCreationDate.
 * Writers make the dictionary when it is missing; readers leave it absent.
 */
#include "document/info.h"

#include <string>

#include "cos/objects/object_services.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/text_strings.h"
#include "runtime/error.h"
#include "runtime/setup.h"
#include "runtime/warnings.h"
#include "zolf/init.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr uint32_t kWarningMendedDate = 2;
constexpr size_t kMangledDateLength = sizeof "D:191YYMMDDHHmmSS" - 1;

CosDict InfoOf(PDDoc doc) { return CosDocGetInfoDict(Checked(doc).cos); }

// The year was written as "19" and the years since 1900, so that 2010 became 19110.
std::optional<String> MendedDate(std::string_view date) {
  constexpr std::string_view kMangled = "D:191";
  // Only a length of exactly 17 bytes will do. In "D:191100315120000" the leading "D:191" is
  // replaced by "D:20", which gives "D:20100315120000".
  if (date.size() != kMangledDateLength || !date.starts_with(kMangled)) return std::nullopt;
  return String("D:20").append(date.substr(kMangled.size()));
}

// The hook comes after the write, so that whatever it reads from the dictionary is the new value.
void PutInfo(PDDoc doc, std::string_view key, std::string_view value) {
  PDDocGetOrMakeInfo(doc).PutString(key, value);
  document_hooks::info_did_change(doc, key);
}

String StoredInfo(PDDoc doc, std::string_view key, bool mend_date) {
  const String value(InfoOf(doc).FindString(key).value_or(""));
  return mend_date && key == "CreationDate" ? MendedDate(value).value_or(value) : value;
}

}  // namespace

String PDDocGetInfoRaw(PDDoc doc, std::string_view key) { return StoredInfo(doc, key, true); }

String GetInfo(PDDoc doc, std::string_view key, bool mend_date) {
  ReadAhead(&Checked(doc), LinearizedReader::Part::kInfo);
  const String value = StoredInfo(doc, key, mend_date);
  // A metadata value that is present but empty still replaces the stored one here, unlike in
  // CopyInfo.
  return document_hooks::info_from_metadata(doc, key, !value.empty()).value_or(value);
}

namespace {

// The Info entry is read as bytes, as many as the buffer holds and with no terminating zero; a
// value from the metadata wins and is copied as a C string.
int32_t CopyInfo(PDDoc doc, std::string_view key, char* buffer, int32_t buffer_size) {
  ReadAhead(&Checked(doc), LinearizedReader::Part::kInfo);
  const String stored(InfoOf(doc).FindString(key).value_or(""));
  const auto from_metadata = document_hooks::info_from_metadata(doc, key, !stored.empty());
  // An empty metadata value does not count here, and the stored bytes are used instead.
  if (from_metadata && !from_metadata->empty()) return CopyOut(*from_metadata, buffer, buffer_size);
  // A date is mended only where it is read out whole: its length alone, or a part, is the stored
  // one's.
  const bool whole = buffer && buffer_size >= static_cast<int32_t>(kMangledDateLength);
  // The mended date has 16 bytes and the stored one 17, so a caller that asked for the length
  // first gets one byte fewer than it was told.
  if (whole && key == "CreationDate") {
    if (const auto mended = MendedDate(stored)) return CopyBytes(*mended, buffer, buffer_size);
  }
  return CopyBytes(stored, buffer, buffer_size);
}

}  // namespace

// An empty value clears the entry only where the metadata holds one for the key; without a
// value the dictionary is made and nothing written.
void SetInfo(PDDoc doc, std::string_view key, const std::string_view* value) {
  // A document created without an information dictionary does not get one here, and the caller is
  // not told.
  if (Checked(doc).creation_flags & kPDDocCreateWithoutInfo) return;
  PDDocGetOrMakeInfo(doc);
  if (!value) return;
  if (!value->empty() || document_hooks::info_from_metadata(doc, key, false))
    PutInfo(doc, key, *value);
}

void SetInfo(PDDoc doc, std::string_view key, std::string_view value) { SetInfo(doc, key, &value); }

CosDict PDDocGetOrMakeInfo(PDDoc doc) {
  // InfoOf also checks the handle, so it has to run before `doc` is dereferenced.
  if (!InfoOf(doc).IsDict())
    CosDocSetInfoDict(doc->cos, CosDict::New(doc->cos, CosKind::kIndirect));
  return InfoOf(doc);
}

// The parsed metadata goes together with the stream in the catalog, since a later read could
// otherwise still be answered from it. A null document is ignored.
void PDDocRemoveInfoAndMetadata(PDDoc doc) {
  if (!doc) return;
  CosDocSetInfoDict(doc->cos, kCosNullObj);
  doc->catalog.Remove(atoms::Metadata);
  document_hooks::release_metadata(doc);
}

// A mended date begins with "D:20" and no longer matches, so a second call changes nothing and
// returns false.
bool RepairCreationDate(PDDoc doc) {
  const CosDict info = InfoOf(doc);
  const auto mended = MendedDate(info.FindString(atoms::CreationDate).value_or(""));
  if (!mended) return false;
  // Has to be in scope before the write, as it keeps the mending from counting as a change to the
  // document.
  const IncidentalChange incidental(doc->cos);
  info.PutString(atoms::CreationDate, *mended);
  // The warning identifies the dictionary by its object number, which only an indirect object has.
  if (KSExternalWarningHasHandlers() && info.IsIndirect()) {
    const FileObjNumAndGen place = CosObjGetIDAndGeneration(info);
    KSExternalWarningReport(kKSWarningMetadata, kWarningMendedDate, doc->cos, place.number,
                            place.generation, nullptr);
  }
  return true;
}

// The version holds the patch in its low byte, the minor number in the next and the major number
// above: 0x00030201 ends the text with "3.2.1" and 0x00030200 with "3.2".
String ProducerText() {
  const uint32_t version = ZolfGetVersion();
  const uint32_t patch = version & 0xFF;
  const char* const product = ConfigurationText(atoms::Product);
  String text(product ? product : "");
  text.append(" ").append(std::to_string(version >> 16));
  text.append(".").append(std::to_string(version >> 8 & 0xFF));
  if (patch != 0) text.append(".").append(std::to_string(patch));
  return text;
}

}  // namespace zolf

int32_t PDDocGetInfo(PDDoc doc, const char* key, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    Require(key);
    return CopyInfo(doc, key, buffer, buffer_size);
  });
}

void PDDocGetInfoKSText(PDDoc doc, KSText key, KSText value) {
  Guard([&] { KSTextCopy(value, TextFromPdfString(GetInfo(doc, Utf8Of(key))).get()); });
}

void PDDocSetInfo(PDDoc doc, const char* key, const char* value, int32_t length) {
  Guard([&] {
    Require(key);
    // A negative length stands for no value, so the dictionary is made and nothing is written. The
    // null selects the overload that takes a pointer.
    if (length < 0) return SetInfo(doc, key, nullptr);
    const std::string_view bytes = CheckedBytes(value, length);
    SetInfo(doc, key, &bytes);
  });
}

// Goes straight to PutInfo, so an empty value is written without the metadata check that SetInfo
// makes.
void PDDocSetInfoAsKSText(PDDoc doc, KSText key, KSText value) {
  Guard([&] {
    if (Checked(doc).creation_flags & kPDDocCreateWithoutInfo) return;
    PutInfo(doc, Utf8Of(key), PdfStringOf(value));
  });
}

KSAtom PDDocGetTrapped(PDDoc doc) {
  return Guard([&] { return InfoOf(doc).FindName(atoms::Trapped).value_or(KSAtomNull); });
}

void PDDocSetTrapped(PDDoc doc, KSAtom trapped) {
  Guard([&] {
    // PutInfo writes strings and this entry is a name, so the hook has to be called separately.
    PDDocGetOrMakeInfo(doc).Put(atoms::Trapped, CosNewName(doc->cos, false, trapped));
    document_hooks::info_did_change(doc, "Trapped");
  });
}
