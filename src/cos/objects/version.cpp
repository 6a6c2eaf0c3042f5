#include "cos/objects/version.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "cos/objects/body_access.h"
#include "cos/objects/names.h"
#include "cos/objects/utilities.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

namespace zolf {
namespace {

constexpr PdfVersion kOldestWritten = {1, 3, 0};
constexpr PdfVersion kLeastWhenChanged = {1, 6, 0};
constexpr PdfVersion kExtensible = {1, 7, 0};
constexpr PdfVersion kNewestWritten = {2, 0, 0};
constexpr std::string_view kExtensibleName = "1.7";
// The extension levels that stand for 1.8, 1.9 and 1.10.
constexpr int16_t kLevelOfMinor[] = {3, 8, 11};

bool IsExtensible(PdfVersion version) {
  return version.major == kExtensible.major && version.minor == kExtensible.minor;
}

std::optional<int16_t> ParseNumber(std::string_view digits) {
  uint16_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || value > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<PdfVersion> ParseVersion(CosValue value) {
  const std::optional<CosName> name = value.AsCosName();
  if (!name) return std::nullopt;
  const std::string_view text = name->Text();
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  const std::optional<int16_t> major = ParseNumber(text.substr(0, point));
  const std::optional<int16_t> minor = ParseNumber(text.substr(point + 1));
  if (!major || !minor) return std::nullopt;
  return PdfVersion::Make(*major, *minor);
}

CosValue ExtensibleName() { return CosNewNameFromBytes(nullptr, false, kExtensibleName); }

// Null if the key is absent; raises if its value has another type.
CosValue Typed(CosDict dict, CosKey key, CosType type) {
  const CosValue value = dict.Get(key);
  if (!value.IsNull() && value.Type() != type) RaiseExpected(type);
  return value;
}

int16_t DeclaredLevel(CosDoc doc) {
  const CosDict extensions = Typed(doc->root, atoms::Extensions, kCosDict);
  const CosDict ours = Typed(extensions, format_names::kExtensionPrefix, kCosDict);
  const CosValue base = Typed(ours, atoms::BaseVersion, kCosName);
  const CosValue level = Typed(ours, atoms::ExtensionLevel, kCosInteger);
  if (base.IsNull() || level.IsNull()) return 0;
  // Levels extend 1.7 alone; another base is a writer's mistake, and counts as none.
  if (ParseVersion(base) != kExtensible) {
    KSAssertFailed(__FILE__, __LINE__, "BaseVersion == 1.7");
    return 0;
  }
  return static_cast<int16_t>(level.AsInt64().value_or(0));
}

// A damaged /Extensions costs the document its level, not its opening.
int16_t ReadableLevel(CosDoc doc) {
  int16_t level = 0;
  const KSErrorCode code = Try([&] { level = DeclaredLevel(doc); });
  if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
  return level;
}

// Only with `force` is a declared level ever lowered.
void WriteExtensions(CosDoc doc, bool force) {
  const CosDict catalog = doc->root;
  const int16_t declared = DeclaredLevel(doc);
  const int16_t level = doc->version.level;
  if (!catalog) return;
  if (level == 0 && force && declared > 0) {
    // Other developers' extensions are none of our business.
    const CosDict extensions = catalog.FindDict(atoms::Extensions);
    extensions.Remove(format_names::kExtensionPrefix);
    if (extensions.Count() == 0) catalog.Remove(atoms::Extensions);
    return;
  }
  const CosDict extensions = catalog.EnsureDict(atoms::Extensions);
  if (!extensions.FindDict(format_names::kExtensionPrefix)) {
    // A fresh declaration states its level, whatever it is.
    const CosDict ours = extensions.EnsureDict(format_names::kExtensionPrefix);
    ours.Put(atoms::BaseVersion, ExtensibleName());
    ours.PutInt(atoms::ExtensionLevel, level);
    return;
  }
  const CosDict ours = extensions.FindDict(format_names::kExtensionPrefix);
  if (ParseVersion(ours.Get(atoms::BaseVersion)) < kExtensible) {
    ours.Put(atoms::BaseVersion, ExtensibleName());
  }
  if (level > declared || (force && level != declared)) ours.PutInt(atoms::ExtensionLevel, level);
}

void SetCurrent(CosDoc doc, PdfVersion version) {
  const bool level_changes = version.level != doc->version.level;
  doc->version = version;
  if (level_changes) WriteExtensions(doc, true);
}

void RaiseTo(CosDoc doc, PdfVersion least) { SetCurrent(doc, std::max(doc->version, least)); }

}  // namespace

PdfVersion PdfVersion::Make(int major, int minor, int level) {
  if (major == kExtensible.major && minor > kExtensible.minor) {
    // The minor number says the level; a caller that gives both contradicts itself.
    if (level != 0) KSAssertFailed(__FILE__, __LINE__, "level == 0");
    level =
        kLevelOfMinor[std::min<size_t>(minor - kExtensible.minor, std::size(kLevelOfMinor)) - 1];
    minor = kExtensible.minor;
  }
  return {static_cast<int16_t>(major), static_cast<int16_t>(minor), static_cast<int16_t>(level)};
}

PdfVersion PdfVersion::Unpack(uint32_t packed) {
  return Make(packed >> 16 & 0xFF, packed >> 8 & 0xFF, packed & 0xFF);
}

uint32_t PdfVersion::Pack() const {
  return (major & 0xFF) << 16 | (minor & 0xFF) << 8 | (level & 0xFF);
}

int16_t PdfVersion::EffectiveMinor() const {
  if (!IsExtensible(*this)) return minor;
  const auto steps = std::count_if(std::begin(kLevelOfMinor), std::end(kLevelOfMinor),
                                   [&](int16_t least) { return level >= least; });
  return static_cast<int16_t>(minor + steps);
}

void CosDocGetVersion(CosDoc doc, int16_t* major, int16_t* minor) {
  if (doc == nullptr) return;
  if (major) *major = doc->version.major;
  if (minor) *minor = doc->version.minor;
}

uint32_t CosDocGetVersionPacked(CosDoc doc) { return Checked(doc).version.Pack(); }

KSBool CosDocVersionAtLeast(CosDoc doc, uint32_t packed) {
  return Checked(doc).version >= PdfVersion::Unpack(packed);
}

void CosDocGetVersionForWriting(CosDoc doc, int16_t* major, int16_t* minor, CosObj* base_version,
                                int32_t* level) {
  const PdfVersion version = Checked(doc).version;
  const bool extended = IsExtensible(version) && version.level > 0;
  if (major) *major = version.major;
  if (minor) *minor = version.EffectiveMinor();
  if (base_version) *base_version = extended ? ExtensibleName() : CosValue();
  if (level) *level = extended ? version.level : 0;
}

CosVersionRelation CosDocCompareVersion20(CosDoc doc) {
  const PdfVersion version = Checked(doc).version;
  if (version.major > kNewestWritten.major) return kCosVersionNewerMajor;
  if (version < kNewestWritten) return kCosVersionOlder;
  return version == kNewestWritten ? kCosVersionIs20 : kCosVersionNewerMinor;
}

void CosDocRaiseVersion(CosDoc doc, uint32_t packed) {
  RaiseTo(&Checked(doc), PdfVersion::Unpack(packed));
}

void CosDocSetVersion(CosDoc doc, int16_t minor) {
  const PdfVersion version = Checked(doc).version;
  Require(minor >= 0);
  if (version.major == 1 && minor > version.EffectiveMinor()) {
    RaiseTo(doc, PdfVersion::Make(1, minor));
  }
}

void CosDocSetExactVersion(CosDoc doc, int16_t major, int16_t minor) {
  const bool has_file = Checked(doc).backing && doc->backing->File() != nullptr;
  Require(major >= 1 && minor >= 0);
  const bool was_read = has_file || doc->file_version != PdfVersion();
  Require(doc->on_first_file || !was_read, kErrInvalidObjectClass2);
  SetCurrent(doc, PdfVersion::Make(major, minor));
}

void CosDocSetVersionFromRec(CosDoc doc, PdfVersion version) { SetCurrent(&Checked(doc), version); }

void CosDocSetNumbersWithDeclaredLevel(CosDoc doc, int16_t major, int16_t minor) {
  PdfVersion version = PdfVersion::Make(major, minor);
  if (IsExtensible(version)) version.level = ReadableLevel(&Checked(doc));
  Checked(doc).version = version;
}

void CosDocDeriveVersion(CosDoc doc) {
  if (Checked(doc).root == kCosNullObj) return;
  PdfVersion version = PdfVersion::Unpack(doc->Backing().HeaderVersion());
  version = std::max(version, CosDocGetCatalogVersion(doc).value_or(version));
  if (version == kExtensible) version.level = ReadableLevel(doc);
  doc->file_version = version;

  version = std::max(version, PdfVersion::Unpack(doc->Backing().MinimumVersion()));
  const bool level_changes = version.level != doc->version.level;
  doc->version = version;
  // A malformed /Extensions must not keep the file from opening.
  if (level_changes) Try([&] { WriteExtensions(doc, false); });
}

void CosDocVersionForSave(CosDoc doc, int16_t* major, int16_t* minor, bool raise_if_dirty) {
  PdfVersion version = PdfVersion::Make(*major, *minor);
  if (version == PdfVersion()) {
    version = Checked(doc).version;
    if (raise_if_dirty && CosDocIsDirty(doc)) version = std::max(version, kLeastWhenChanged);
  }
  SetCurrent(&Checked(doc), std::max(version, kOldestWritten));
  CosDocGetVersion(doc, major, minor);
}

void CosDocSetSaveVersion(CosDoc doc, int16_t* major, int16_t* minor) {
  const PdfVersion version = PdfVersion::Make(*major, *minor);
  if (version >= kOldestWritten && version < kLeastWhenChanged) SetCurrent(&Checked(doc), version);
}

PdfVersion CosDocVersionForHeader(CosDoc doc) {
  const PdfVersion least = CosDocIsDirty(doc) ? kLeastWhenChanged : kOldestWritten;
  SetCurrent(doc, std::clamp(doc->version, least, kNewestWritten));
  return doc->version;
}

std::optional<PdfVersion> CosDocGetCatalogVersion(CosDoc doc) {
  return ParseVersion(CosDict(Checked(doc).root).Get(atoms::Version));
}

void CosDocWriteCatalogVersion(CosDoc doc) {
  const PdfVersion version = Checked(doc).version;
  const std::string text = std::to_string(version.major) + "." + std::to_string(version.minor);
  CosDict(doc->root).PutName(atoms::Version, CosName::FromText(doc, text));
}

}  // namespace zolf

using namespace zolf;

KSBool CosDocHasExtensions(CosDoc doc) {
  return Guard([&] { return CosDict(Checked(doc).root).Has(atoms::Extensions); });
}

KSBool CosDocGetExtensionLevel(CosDoc doc, CosObj* base_version, int32_t* level) {
  return Guard([&] {
    Require(base_version != nullptr && level != nullptr);
    CosDocGetVersionForWriting(doc, nullptr, nullptr, base_version, level);
    return *level > 0;
  });
}

void CosDocSetExtensionLevel(CosDoc doc, CosObj /*base_version*/, int16_t level) {
  return Guard([&] {
    if (Checked(doc).version >= kNewestWritten) return;
    doc->version = {kExtensible.major, kExtensible.minor, level};
    WriteExtensions(doc, true);
  });
}
