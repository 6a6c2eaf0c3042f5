/*
 * Carries values both ways between a document's Info dictionary and its XMP object, and decides
 * which side is newer. Info entries pass through PDDocSyncXMPFromInfoEntry, which picks the XMP
 * schema by key; CopyToInfo takes the way back, with names and texts unescaped. Both sides come
 * from the document itself, the object through PDDocGetXMPMeta, which makes it on first use. Dates
 * travel as KSTimeRec or PDF date strings and fall back to a text property when they do not parse.
 */
#include "metadata/info_sync.h"

#include <array>
#include <limits>

#include "cos/objects/object_services.h"
#include "document/document.h"
#include "document/info.h"
#include "metadata/document_xmp.h"
#include "metadata/name_escaper.h"
#include "runtime/format_names.h"
#include "runtime/warnings.h"
#include "values/text/text_ptr.h"
#include "values/time/pdf_date.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"
#include "zolf/atom.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

namespace names = format_names;
using xmp::XmpDate;
using xmp::XmpMeta;

// These keys go to the PDF schema under their own names. Other keys go to other schemas with the
// name escaped.
constexpr std::array<std::string_view, 9> kStandardKeys = {"Title",        "Author",  "Subject",
                                                           "Keywords",     "Creator", "Producer",
                                                           "CreationDate", "ModDate", "Trapped"};
constexpr char kPdfXVersionKey[] = "GTS_PDFXVersion";
constexpr char kPdfEVersionKey[] = "ISO_PDFEVersion";
// Marks the property that holds a date Info gave in unreadable form: ModDate is then kept as
// ModDate--Text.
constexpr char kTextSuffix[] = "--Text";
constexpr uint32_t kWarningInfoValue = 4;

bool IsStandardKey(std::string_view key) {
  return std::find(kStandardKeys.begin(), kStandardKeys.end(), key) != kStandardKeys.end();
}
bool IsDateKey(std::string_view key) { return key == "CreationDate" || key == "ModDate"; }

// May be null, so readers test it; the writing helpers use PDDocGetOrMakeInfo instead.
CosDict InfoOf(PDDoc doc) { return CosDict(CosDocGetInfoDict(doc->cos)); }

String PdfText(std::string_view utf8) { return PdfStringOf(TextFromUtf8(utf8).get()); }
// PDF 2.0 also allows UTF-8 text strings, marked by their byte-order mark (ISO 32000-2, 7.9.2.2).
String Utf8OfPdf(std::string_view bytes) {
  // The three marker bytes are cut off and the rest is taken as UTF-8 already; without the marker,
  // the bytes are converted as a PDF text string.
  if (bytes.starts_with("\xEF\xBB\xBF")) return String(bytes.substr(3));
  return Utf8Of(TextFromPdfString(bytes).get());
}

// The toolkit's failures as the library's error codes.
template <class Step>
auto Toolkit(Step&& step) {
  return WithToolkit(kErrXmpInternal, step);
}

// An array or structure counts as no value, just like a missing property, since Info can take only
// a simple text.
std::optional<String> SimpleValue(const XmpMeta& meta, const char* uri, std::string_view path) {
  const auto property = meta.GetProperty(uri, path);
  if (!property || (property->options & xmp::kPropCompositeMask)) return std::nullopt;
  return property->value;
}

void PutInfoString(PDDoc doc, std::string_view key, std::string_view utf8) {
  PDDocGetOrMakeInfo(doc).Put(key, CosValue::NewString(doc->cos, PdfText(utf8)));
}

// Copies one property to the Info key of the same name, replacing what is there. A property
// without a usable value leaves Info unchanged.
void CopyToInfo(PDDoc doc, const char* uri, std::string_view path) {
  XmpMeta& meta = PDDocGetXMPMeta(doc);
  String key = XMLUnescape(path);
  // Only the part up to the first colon is the prefix: pdf:ModDate gives ModDate, and a later
  // colon stays part of the key.
  if (const size_t colon = key.find(':'); colon != String::npos) key.erase(0, colon + 1);
  if (IsDateKey(key)) {
    // The text fallback is looked up first and wins over a real date, which is why the sync from
    // Info deletes it once a date parses.
    const String text_name = key + kTextSuffix;
    if (auto text =
            Toolkit([&] { return SimpleValue(meta, names::kPdfSchemaNamespace, text_name); })) {
      // Stored value-escaped, like every other text that comes from Info.
      PutInfoString(doc, key, XMLUnescape(*text));
      return;
    }
    const auto date = Toolkit([&] { return meta.GetDate(uri, path); });
    if (date) PDDocGetOrMakeInfo(doc).PutString(key, XMPDateToPDDateString(*date));
    return;
  }
  const auto value = Toolkit([&] { return SimpleValue(meta, uri, path); });
  if (!value) return;
  // Trapped is a name object in Info, not a string, so it cannot go through PutInfoString.
  if (key == "Trapped") {
    PDDocGetOrMakeInfo(doc).Put(atoms::Trapped,
                                CosNewNameFromString(doc->cos, false, String(*value).c_str()));
    return;
  }
  PutInfoString(doc, key, XMLUnescape(*value));
}

// Does nothing for a schema that has no prefix, because the paths are built from it. Composite
// properties are passed over.
void CopySchemaToInfo(PDDoc doc, const char* uri) {
  XmpMeta& meta = PDDocGetXMPMeta(doc);
  const auto prefix = meta.PrefixOf(uri);
  if (!prefix) return;
  // The paths are collected before the first copy, so the walk over the object's nodes is finished
  // by the time Info is written.
  Vector<String> paths;
  for (const xmp::Node& schema : meta.schemas()) {
    if (schema.uri != uri) continue;
    // A date's text fallback is a property like any other: besides filling the date's own key
    // (CopyToInfo), it comes back under its own name.
    for (const xmp::Node& property : schema.children)
      if (property.IsSimple()) paths.push_back(*prefix + ":" + property.name);
  }
  for (const String& path : paths) CopyToInfo(doc, uri, path);
}

}  // namespace

// utcOffset counts half hours: -7 becomes sign -1, 3 hours and 30 minutes. A record without an
// offset gives a date without a zone, which differs from offset 0.
XmpDate XMPDateFromPDTimeRec(const KSTimeRec& r) {
  XmpDate date;
  date.year = r.year;
  date.month = r.month;
  date.day = r.day;
  date.hour = r.hour;
  date.minute = r.minute;
  date.second = r.second;
  date.has_date = date.has_time = true;
  date.nanosecond = r.millisecond * 1000000;
  if (r.utcOffset == kKSTimeRecNoOffset) return date;
  date.has_zone = true;
  const int32_t offset = r.utcOffset;
  date.zone_sign = offset == 0 ? 0 : offset > 0 ? 1 : -1;
  const int32_t magnitude = offset < 0 ? -offset : offset;
  date.zone_hour = magnitude / 2;
  date.zone_minute = magnitude % 2 * 30;
  return date;
}

// Each field must fit 16 bits or kErrNumberOutOfRange is raised. The zone goes back to half hours,
// so -03:30 gives -(3 * 2 + 1) = -7. Fractions of a second are not carried over, and has_zone is
// not looked at, so callers that care must test it themselves.
KSTimeRec XMPDateToPDTimeRec(const XmpDate& date) {
  const auto field = [](int32_t value) {
    Require(value >= std::numeric_limits<int16_t>::min() &&
                value <= std::numeric_limits<int16_t>::max(),
            kErrNumberOutOfRange);
    return static_cast<int16_t>(value);
  };
  KSTimeRec r{};
  r.year = field(date.year);
  r.month = field(date.month);
  r.day = field(date.day);
  r.hour = field(date.hour);
  r.minute = field(date.minute);
  r.second = field(date.second);
  r.utcOffset = field(date.zone_sign * (date.zone_hour * 2 + date.zone_minute / 30));
  return r;
}

String XMPDateToPDDateString(const XmpDate& date) {
  KSTimeRec r = XMPDateToPDTimeRec(date);
  // Without this, a date with no zone would be written from its zone numbers as if it had one.
  if (!date.has_zone) r.utcOffset = kKSTimeRecNoOffset;
  // XMP dates may stop at the year or the month, but the PDF date gets a real day: a bare 2020
  // becomes 1 January 2020.
  if (r.month == 0) r.month = 1;
  if (r.day == 0) r.day = 1;
  return PDTimeRecToDateString(r);
}

// Compares Info's ModDate with the XMP MetadataDate. A missing or unreadable ModDate means not
// newer, while one that is not a string raises kErrXmpSyntaxInPdf.
bool PDDocInfoIsNewerThanXMP(PDDoc doc) {
  const CosDict info = InfoOf(doc);
  if (!info) return false;
  const CosValue modified = info.Get(atoms::ModDate);
  if (!modified) return false;
  Require(modified.IsString(), kErrXmpSyntaxInPdf);
  const auto when = ParsePdfDate(*modified.AsString());
  if (!when) return false;
  // Stays true when the XMP object has no readable MetadataDate, so Info wins over an undated
  // object.
  bool newer = true;
  // Whatever fails while the two dates are compared is the metadata layer's own failure.
  const KSErrorCode error = Try([&] {
    KSTimeRec stamped;
    if (!PDDocGetXMPMetadataDate(doc, &stamped)) return;
    // Both start as null so that the cleanup destroys only what was made if the second KSDateNew
    // fails.
    KSDate a = nullptr, b = nullptr;
    const ScopeExit destroy([&] {
      if (a) KSDateDestroy(a);
      if (b) KSDateDestroy(b);
    });
    a = KSDateNew();
    b = KSDateNew();
    KSDateSetTimeFromRec(a, &*when);
    KSDateSetTimeFromRec(b, &stamped);
    // Equal times count as not newer, so the XMP values stand.
    newer = KSDateCompare(a, b) > 0;
  });
  if (error != kNoError) Raise(kErrXmpInternal);
  return newer;
}

// Takes the raw bytes of the Info value: dates are parsed from them directly, and texts go to
// UTF-8 and are stored escaped. Readers must undo that escape.
void PDDocSyncXMPFromInfoEntry(PDDoc doc, std::string_view key, std::string_view value) {
  XmpMeta& meta = PDDocGetXMPMeta(doc);
  const String text = Utf8OfPdf(value);
  if (IsDateKey(key)) {
    const String text_name = String(key) + kTextSuffix;
    if (const auto when = ParsePdfDate(value)) {
      WithToolkit(kErrNotXmp, [&] {
        meta.SetDate(names::kPdfSchemaNamespace, key, XMPDateFromPDTimeRec(*when));
        // An older text fallback would otherwise win over the date when read back.
        meta.DeleteProperty(names::kPdfSchemaNamespace, text_name);
      });
    } else {
      // An earlier date property stays in place here; the text stored beside it is what CopyToInfo
      // reads first.
      WithToolkit(kErrNotXmp, [&] {
        meta.SetProperty(names::kPdfSchemaNamespace, text_name, XMLValueEscape(text));
      });
    }
    return;
  }
  Toolkit([&] {
    if (IsStandardKey(key)) {
      meta.SetProperty(names::kPdfSchemaNamespace, key, XMLValueEscape(text));
    } else if (key == kPdfXVersionKey) {
      // The version is written to two schemas, and VersionID is set to 1 only if there is none, so
      // an existing value survives.
      const String name = XMLNameEscape(key);
      meta.SetProperty(names::kPdfXNamespace, name, XMLValueEscape(text));
      meta.SetProperty(names::kPdfXSchemaNamespace, name, XMLValueEscape(text));
      if (!meta.GetProperty(names::kXmpMediaNamespace, "VersionID"))
        meta.SetProperty(names::kXmpMediaNamespace, "VersionID", "1");
    } else if (key == kPdfEVersionKey) {
      meta.SetProperty(names::kPdfENamespace, XMLNameEscape(key), XMLValueEscape(text));
    } else {
      // An Info key may hold characters that an XML name cannot, such as the space in "My Key", so
      // the name is escaped; lookups must escape it the same way.
      meta.SetProperty(names::kPdfXSchemaNamespace, XMLNameEscape(key), XMLValueEscape(text));
    }
  });
}

// Sets a property for each usable entry. Properties whose key is not in Info are left alone, so
// the XMP object can hold more than Info does.
void PDDocSyncXMPFromInfo(PDDoc doc) {
  const CosDict info = InfoOf(doc);
  if (!info) return;
  for (const CosEntry& entry : info.Entries()) {
    const std::string_view key = CosName(entry.key).Text();
    const CosValue value = entry.value;
    // A name is accepted only for Trapped. Other entries that are not strings are skipped, with a
    // warning when someone listens for it.
    if (value.IsName() && key == "Trapped") {
      PDDocSyncXMPFromInfoEntry(doc, key, CosName(*value.AsName()).Text());
    } else if (value.IsString()) {
      PDDocSyncXMPFromInfoEntry(doc, key, *value.AsString());
    } else if (!value.IsNull() && KSExternalWarningHasHandlers()) {
      int32_t detail[2] = {1, 0};
      const FileObjNumAndGen place = CosObjGetIDAndGeneration(info);
      KSExternalWarningReport(kKSWarningMetadata, kWarningInfoValue, doc->cos, place.number,
                              place.generation, detail);
    }
  }
}

// Later steps overwrite earlier ones for the same key. An Author from the first Dublin Core
// creator is therefore replaced if the PDF schema also has an Author, and the PDF/X schemas come
// last.
void PDDocSyncInfoFromXMP(PDDoc doc) {
  XmpMeta& meta = PDDocGetXMPMeta(doc);
  const KSErrorCode error = Try([&] {
    // XMP arrays count from 1, so this is the first listed creator; the others are not copied.
    if (auto author =
            Toolkit([&] { return SimpleValue(meta, names::kDublinCoreNamespace, "creator[1]"); }))
      PutInfoString(doc, "Author", XMLUnescape(*author));
    if (auto url = Toolkit([&] { return SimpleValue(meta, names::kXmpBasicNamespace, "BaseURL"); }))
      PutInfoString(doc, "BaseURL", *url);
    if (auto tool =
            Toolkit([&] { return SimpleValue(meta, names::kXmpBasicNamespace, "CreatorTool"); }))
      PutInfoString(doc, "Creator", XMLUnescape(*tool));
    for (const auto& pair : {std::pair{"description", "Subject"}, {"title", "Title"}}) {
      // Titles and descriptions are lists of language alternatives, and the x-default one is asked
      // for.
      const auto text = Toolkit([&] {
        return meta.GetLocalizedText(names::kDublinCoreNamespace, pair.first, "", "x-default");
      });
      if (text && (text->options & xmp::kPropCompositeMask) == 0)
        PutInfoString(doc, pair.second, XMLUnescape(text->value));
    }
    if (Toolkit([&] { return meta.GetProperty(names::kXmpBasicNamespace, "CreateDate"); }))
      CopyToInfo(doc, names::kPdfSchemaNamespace, "pdf:CreationDate");
    if (Toolkit([&] { return meta.GetProperty(names::kXmpBasicNamespace, "ModifyDate"); }))
      CopyToInfo(doc, names::kPdfSchemaNamespace, "pdf:ModDate");
    CopySchemaToInfo(doc, names::kPdfSchemaNamespace);
    CopySchemaToInfo(doc, names::kPdfXSchemaNamespace);
    // CopySchemaToInfo skips a schema without a prefix, so the prefix is registered just before it
    // is needed.
    Toolkit([] { xmp::RegisterNamespace(names::kPdfXNamespace, "pdfxid"); });
    CopySchemaToInfo(doc, names::kPdfXNamespace);
  });
  // Running out of memory keeps its own code; other failures become kErrXmpInternal. Entries
  // copied before the failure are not taken back.
  if (error == kErrNoMemory) Raise(kErrNoMemory);
  if (error != kNoError) Raise(kErrXmpInternal);
}

// Returns a PDF date string for the two date keys and UTF-8 text for the rest. Errors are
// swallowed, so a failure looks the same as a missing value.
std::optional<String> PDDocGetInfoValueFromXMP(PDDoc doc, std::string_view key) {
  std::optional<String> found;
  Try([&] {
    const XmpMeta& meta = PDDocGetXMPMeta(doc);
    Toolkit([&] {
      if (IsDateKey(key)) {
        if (auto date = meta.GetDate(names::kPdfSchemaNamespace, key))
          found = XMPDateToPDDateString(*date);
      } else if (IsStandardKey(key)) {
        if (auto value = SimpleValue(meta, names::kPdfSchemaNamespace, key))
          found = XMLUnescape(*value);
      } else {
        const String name = XMLNameEscape(key);
        // The first schema with a simple value wins, so the PDF/X identification schema goes
        // before the general one.
        for (const char* uri :
             {names::kPdfXNamespace, names::kPdfXSchemaNamespace, names::kPdfENamespace}) {
          if (auto value = SimpleValue(meta, uri, name)) {
            found = XMLUnescape(*value);
            break;
          }
        }
      }
    });
  });
  return found;
}

// Gives nothing when the XMP value is missing or empty, when the comparison fails, or when Info
// has a value of its own and is newer. With no Info value the dates are not compared at all.
std::optional<String> PDDocGetInfoFromXMP(PDDoc doc, std::string_view key, bool info_has_value) {
  std::optional<String> answer;
  Try([&] {
    const auto value = PDDocGetInfoValueFromXMP(doc, key);
    if (!value || value->empty()) return;
    if (info_has_value && PDDocInfoIsNewerThanXMP(doc)) return;
    // Dates are PDF dates already; texts become PDF text strings.
    answer = IsDateKey(key) ? *value : PdfText(*value);
  });
  return answer;
}

// Brings a single changed entry over to the XMP object, making the object first if needed. A
// removed entry, or a value of a type that is not synced, changes no property here.
void PDDocInfoDidChange(PDDoc doc, std::string_view key) {
  PDDocGetXMPMeta(doc);
  const CosValue value = InfoOf(doc).Get(key);
  if (value.IsName() && key == "Trapped") {
    PDDocSyncXMPFromInfoEntry(doc, key, CosName(*value.AsName()).Text());
  } else if (value.IsString()) {
    PDDocSyncXMPFromInfoEntry(doc, key, *value.AsString());
  }
}

}  // namespace zolf
