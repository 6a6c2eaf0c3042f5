/*
 * Finds out which PDF subsets a document says it follows, in two ways. The yes-or-no tests look
 * for a key in the Info dictionary or search the raw bytes of the metadata stream; they bind the
 * file mode with raise off and swallow read errors. The functions that give a version read a value
 * from Info, or ask the metadata_property hook for a parsed property, with raise on, and pass the
 * text to the caller through Report.
 */
#include "document/claims.h"

#include <algorithm>
#include <array>

#include "cos/streams/stream_access.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/info.h"
#include "document/pages/page_errors.h"
#include "document/text_strings.h"
#include "runtime/format_names.h"

namespace zolf {
namespace {

constexpr char kPdfEVersionKey[] = "ISO_PDFEVersion";
// Serves both as the key in the Info dictionary and as the name of the property in the metadata.
constexpr char kPdfXVersionKey[] = "GTS_PDFXVersion";

// A stream that cannot be read to its end claims what its readable part holds.
bool MetadataContains(PDDoc doc, std::string_view text) {
  const CosStream metadata = Checked(doc).catalog.FindStream(atoms::Metadata);
  if (!metadata) return false;
  // Lives outside the Try, so that a failed read leaves false as the answer.
  bool found = false;
  Try([&] {
    const StmPtr stream = CosStreamOpenInternal(metadata);
    std::array<uint8_t, 4096> chunk;
    String window;
    while (const size_t length = stream->Read(chunk)) {
      window.append(AsChars(ByteSpan(chunk).first(length)));
      // The window holds the new chunk and a tail of the earlier ones no longer than the text.
      // With a text of 30 bytes it never exceeds 4126, however long the stream is.
      if (window.find(text) != String::npos) {
        found = true;
        return;
      }
      // The text may start in this chunk and end in the next.
      window.erase(0, window.size() - std::min(window.size(), text.size()));
    }
  });
  return found;
}

// An Info dictionary that cannot be read claims nothing.
bool InfoHasString(PDDoc doc, std::string_view key) {
  // The caller must have checked the document. Only the type counts, so an empty string is still a
  // claim.
  bool has = false;
  Try([&] { has = CosDict(CosDocGetInfoDict(doc->cos)).Get(key).IsString(); });
  return has;
}

bool Claims(PDDoc doc, std::string_view info_key, std::string_view uri) {
  // Stays bound until the return, so it covers both lookups. The metadata is read only if Info has
  // no claim.
  const KSFileModeBinder waiting(Checked(doc).file, /*raise=*/false);
  return InfoHasString(doc, info_key) || MetadataContains(doc, uri);
}

String MetadataProperty(PDDoc doc, std::string_view uri, std::string_view name) {
  const KSFileModeBinder no_waiting(Checked(doc).file, /*raise=*/true);
  Require(document_hooks::metadata_property || !doc->catalog.Has(atoms::Metadata),
          kErrUnfilledSelector);
  return document_hooks::metadata_property(doc, uri, name);
}

// A claim is read into a buffer of this size, which ends in a terminator, so longer values are
// cut.
constexpr size_t kInfoClaimBuffer = 1024;

String InfoEntry(PDDoc doc, std::string_view key) {
  const KSFileModeBinder no_waiting(Checked(doc).file, /*raise=*/true);
  const String value = GetInfo(doc, key);
  // The cut is made on the bytes as stored, at most 1023 of them, before decoding; the UTF-8
  // result can be longer.
  const std::string_view held = std::string_view(value).substr(0, kInfoClaimBuffer - 1);
  return Utf8Of(TextFromPdfString(held).get());
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), text) != choices.end();
}

// Returns whether there is anything to report.
bool Report(KSText out, std::string_view version) {
  // With an empty version the caller's text stays as it was.
  if (!version.empty()) KSTextCopy(out, TextFromUtf8(version).get());
  return !version.empty();
}

}  // namespace

bool PDDocClaimsPDFA(PDDoc doc) {
  const KSFileModeBinder waiting(Checked(doc).file, /*raise=*/false);
  // Both texts must occur, anywhere and in any order. Each search reads the stream from its start,
  // the second only if the first succeeded.
  return MetadataContains(doc, format_names::kPdfANamespace) &&
         MetadataContains(doc, "pdfaid:conformance");
}

bool PDDocClaimsPDFE(PDDoc doc) {
  return Claims(doc, kPdfEVersionKey, format_names::kPdfENamespace);
}

bool PDDocClaimsPDFX(PDDoc doc) {
  return Claims(doc, kPdfXVersionKey, format_names::kPdfXNamespace);
}

KSBool PDDocGetPDFAVersion(PDDoc doc, KSText version) {
  const String part = MetadataProperty(doc, format_names::kPdfANamespace, "part");
  if (!IsOneOf(part, {"1", "2", "3"})) return false;
  const String conformance = MetadataProperty(doc, format_names::kPdfANamespace, "conformance");
  // Part "2" with conformance "B" gives "PDF/A-2B"; the case is kept as the metadata has it.
  if (!conformance.empty()) Report(version, "PDF/A-" + part + conformance);
  return true;
}

KSBool PDDocGetPDFEVersion(PDDoc doc, KSText version) {
  // The value itself is not examined: any text that is not empty is reported as "PDF/E-1".
  return !InfoEntry(doc, kPdfEVersionKey).empty() && Report(version, "PDF/E-1");
}

KSBool PDDocGetPDFUAVersion(PDDoc doc, KSText version) {
  return MetadataProperty(doc, format_names::kPdfUaNamespace, "pdfuaid:part") == "1" &&
         Report(version, "PDF/UA-1");
}

KSBool PDDocGetPDFVTVersion(PDDoc doc, KSText version) {
  const String claim = MetadataProperty(doc, format_names::kPdfVtNamespace, "GTS_PDFVTVersion");
  // The claim is reported before it is compared, so the text can be set although the result is
  // false. Callers must go by the result.
  return Report(version, claim) && IsOneOf(claim, {"PDF/VT-1", "PDF/VT-2", "PDF/VT-2s"});
}

KSBool PDDocClaimsPDFX4(PDDoc doc, KSText version) {
  if (Report(version, InfoEntry(doc, kPdfXVersionKey))) return true;
  const String claim = MetadataProperty(doc, format_names::kPdfXNamespace, kPdfXVersionKey);
  return Report(version, claim) &&
         IsOneOf(claim, {"PDF/X-4", "PDF/X-4p", "PDF/X-5g", "PDF/X-5pg", "PDF/X-5n"});
}

KSBool PDDocGetPDFXVersion(PDDoc doc, KSText version) {
  // If Info gives a version, the metadata is not asked, so neither its value nor an error from it
  // can replace the first.
  return Report(version, InfoEntry(doc, kPdfXVersionKey)) ||
         Report(version, MetadataProperty(doc, format_names::kPdfXNamespace, kPdfXVersionKey));
}

}  // namespace zolf
