/*
 * Finds the colour profile that a document's first output intent calls for. The profile comes from
 * the embedded stream, from a reference to an outside profile or, failing both, from a table of
 * known printing conditions. CurrentProfile works out one answer for printing and conversion and
 * another for drawing, and keeps both in the document's slot until one of the intent's three
 * entries changes. The public functions read either the entries directly or that kept result.
 */
#include "document/output_intent.h"

#include <algorithm>
#include <array>

#include "color/catalog.h"
#include "crypto/md5.h"
#include "document/document.h"
#include "io/plain_files.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Pairs an output condition identifier with the description by which the engine finds its profile.
struct PrintingCondition {
  std::string_view identifier;
  std::string_view profile;
};

constexpr std::string_view kEuroscaleCoated = "Euroscale Coated v2";
constexpr std::string_view kWebUncoated = "U.S. Web Uncoated v2";
constexpr std::string_view kSheetfedCoated = "U.S. Sheetfed Coated v2";

// Identifiers are compared whole, so variants such as "OF COM PO P3 F60" and "OF COM PO-P3 F60"
// each need a row.
constexpr PrintingCondition kPrintingConditions[] = {
    {"CGATS TR 001", kce::kDefaultPressCondition},
    {"CGATS TR 003", "SWOP2006_Coated3v2"},
    {"CGATS TR 005", "Web Coated SWOP 2006 Grade 5 Paper"},
    {"FOGRA1", kEuroscaleCoated},
    {"FOGRA4", "Euroscale Uncoated v2"},
    {"FOGRA27", "Europe ISO Coated FOGRA27"},
    {"FOGRA28", "Web Coated FOGRA28 (ISO 12647-2:2004)"},
    {"FOGRA29", "ISO Uncoated"},
    {"FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)"},
    {"IFRA26", kWebUncoated},
    {"Ifra_NP_40lcm_neg+CTP_05.00", kWebUncoated},
    {"Ifra_NP_40lcm_neg+CTP", kWebUncoated},
    {"JC200103", "Japan Color 2001 Coated"},
    {"JC200104", "Japan Color 2001 Uncoated"},
    {"JCN2002", "Japan Color 2002 Newspaper"},
    {"JCW2003", "Japan Web Coated (Ad)"},
    {"OF COM PO P1 F60", kEuroscaleCoated},
    {"OF COM PO P2 F60", kEuroscaleCoated},
    {"OF COM PO P3 F60", kEuroscaleCoated},
    {"OF COM PO-P3 F60", kEuroscaleCoated},
    {"OF COM PO P4 F60", "Euroscale Uncoated v2"},
    {"OF COM NE P1 F60", kSheetfedCoated},
    {"OF COM NE P2 F60", kSheetfedCoated},
    {"OF COM NE P3 F60", kce::kDefaultPressCondition},
    {"OF COM NE P4 F60", kWebUncoated}};

// Every page that is drawn asks for the profile, which can be megabytes to decode.
struct KeptProfile {
  static constexpr Layer kLayer = Layer::kDocument;

  // The three intent entries that the profiles were made from; they serve as the cache key. All
  // null, they match a document without these entries, for which the empty defaults are already
  // the right answer.
  std::array<CosObj, 3> sources{kCosNullObj, kCosNullObj, kCosNullObj};
  Ref<const kce::Profile> profile;  // as printing and conversion take it
  Ref<const kce::Profile> drawing;  // as drawing takes it
  // True only if `profile` was made from data the intent supplied, not from its identifier.
  bool has_data = false;
};

// The checksum is the raw digest of 16 bytes, not hexadecimal text. One of another length never
// matches.
bool HasChecksum(ByteSpan data, std::string_view checksum) {
  return std::ranges::equal(Md5::Of(data), AsBytes(checksum));
}

// The name need only begin the profile's description. The space is compared by its four-character
// ICC signature, which is why "RGB " ends in a blank. Profiles of other spaces, such as Lab, are
// refused.
bool FitsReference(ByteSpan data, std::string_view name, std::string_view space) {
  const Ref<const kce::Profile> profile = kce::Profile::FromData(data);
  if (!profile || !profile->description().starts_with(name)) return false;
  switch (profile->space()) {
    case kce::ProfileSpace::kGray:
      return space.starts_with("GRAY");
    case kce::ProfileSpace::kRgb:
      return space.starts_with("RGB ");
    case kce::ProfileSpace::kCmyk:
      return space.starts_with("CMYK");
    default:
      return false;
  }
}

// ISO 32000-2, 14.11.5, table 402.
std::optional<Bytes> FollowProfileReference(CosDict reference) {
  const auto name = reference.FindString(atoms::ProfileName);
  const auto checksum = reference.FindString(atoms::CheckSum);
  if (!name || !checksum) return std::nullopt;
  // A profile the engine already has spares reading any file, but only if its bytes are the very
  // ones the reference means. This path does not need the colour space entry.
  if (const auto known = kce::ProfileFromDescription(*name);
      known && HasChecksum(known->Data(), *checksum)) {
    return Bytes(known->Data());
  }
  const auto space = reference.FindString(atoms::ProfileCS);
  if (!space) return std::nullopt;
  for (const CosValue url : reference.FindArray(atoms::URLs)) {
    // An entry is either a string or a file specification dictionary with the path under /F;
    // anything else is passed over.
    const auto path = url.IsString() ? url.AsString() : url.AsDict().FindString(atoms::F);
    if (!path) continue;
    // The file chooses the path, which may name a device or something huge.
    std::optional<Bytes> data = ReadPlainFile(String(*path), limits::kReferencedProfileBytes);
    if (!data) return std::nullopt;
    // Data that fails either test is dropped and the next entry is tried.
    if (HasChecksum(*data, *checksum) && FitsReference(*data, *name, *space)) return data;
  }
  return std::nullopt;
}

// Null for an identifier that is absent or not in the table.
Ref<const kce::Profile> ProfileOfCondition(std::optional<std::string_view> identifier) {
  for (const PrintingCondition& condition : kPrintingConditions) {
    if (condition.identifier == identifier) return kce::ProfileFromDescription(condition.profile);
  }
  return nullptr;
}

// The reference leads into the document's slot, so a later call that finds changed entries
// overwrites what it shows. Callers copy the Ref they need.
const KeptProfile& CurrentProfile(PDDoc doc) {
  const CosValue condition = PDDocGetOutputIntentEntry(doc, "OutputConditionIdentifier");
  const std::array<CosObj, 3> sources = {condition,
                                         PDDocGetOutputIntentEntry(doc, "DestOutputProfile"),
                                         PDDocGetOutputIntentEntry(doc, "DestOutputProfileRef")};
  KeptProfile& kept = doc->slots.Get<KeptProfile>();
  // The entries are compared as objects, without reading the profile's data, which keeps repeated
  // calls cheap.
  if (kept.sources == sources) return kept;

  const std::optional<Bytes> data = ReadOutputProfile(doc);
  Ref<const kce::Profile> own = data ? kce::Profile::FromData(*data) : nullptr;
  Ref<const kce::Profile> named = own ? nullptr : ProfileOfCondition(condition.AsString());
  // An intent that names no printing condition describes none, whatever profile it carries; one
  // that carries a profile stands by it, even where the engine cannot read it.
  Ref<const kce::Profile> profile = condition.IsNull() ? nullptr : data ? own : named;
  const bool has_data = data && profile;
  // Drawing takes the intent's own profile first, and the identifier's for an intent that gives
  // none that can be used.
  Ref<const kce::Profile> drawing = own ? own : named;
  kept = {sources, std::move(profile), std::move(drawing), has_data};
  return kept;
}

}  // namespace

// Looks at the first output intent only; a missing entry gives a null value.
CosValue PDDocGetOutputIntentEntry(PDDoc doc, CosKey key) {
  const CosDict intent = Checked(doc).catalog.FindArray(atoms::OutputIntents)[0];
  return intent.Find(key).value_or(CosValue());
}

bool PDDocHasOutputCondition(PDDoc doc) {
  return !PDDocGetOutputIntentEntry(doc, "OutputConditionIdentifier").IsNull();
}

// Tells only that an entry is present, not that a profile can be read from it.
bool PDDocHasDestOutputProfile(PDDoc doc) {
  return PDDocGetOutputIntentEntry(doc, "DestOutputProfile") ||
         PDDocGetOutputIntentEntry(doc, "DestOutputProfileRef");
}

// An embedded stream wins, and the reference is then not looked at. The bytes are not checked to
// be a usable profile; CurrentProfile does that.
std::optional<Bytes> ReadOutputProfile(PDDoc doc) {
  if (const CosStream embedded = PDDocGetOutputIntentEntry(doc, "DestOutputProfile")) {
    return embedded.ReadAll();
  }
  return FollowProfileReference(PDDocGetOutputIntentEntry(doc, "DestOutputProfileRef"));
}

Ref<const kce::Profile> DocumentOutputProfile(PDDoc doc) { return CurrentProfile(doc).profile; }

Ref<const kce::Profile> DrawingOutputProfile(PDDoc doc) { return CurrentProfile(doc).drawing; }

const kce::Profile* PDDocGetOutputProfileHandle(PDDoc doc, KSBool* has_data) {
  const KeptProfile& kept = CurrentProfile(doc);
  if (has_data) *has_data = kept.has_data;
  // The copy adds a reference and Leak hands it over, so the caller must release the handle, and
  // it outlives a change of the kept profile. Null if there is no profile.
  return Ref(kept.profile).Leak();
}

}  // namespace zolf
