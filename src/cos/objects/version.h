// A document's PDF version and extension level, and the catalog entries that declare them
// (ISO 32000-1, 7.5.2 and 7.12).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "zolf/cos.h"

namespace zolf {

struct PdfVersion {
  // In normal form: 1.8, 1.9 and 1.10 are 1.7 with the extension levels 3, 8 and 11.
  static PdfVersion Make(int major, int minor, int level = 0);
  // Packed as 0xMMmmLL: major, minor and level.
  static PdfVersion Unpack(uint32_t packed);
  uint32_t Pack() const;
  // The inverse of the normal form.
  int16_t EffectiveMinor() const;

  // clang-tidy 14 takes the comparison with 0 inside a defaulted <=> for a null pointer.
  // NOLINTNEXTLINE(modernize-use-nullptr)
  auto operator<=>(const PdfVersion&) const = default;

  int16_t major = 0;
  int16_t minor = 0;
  int16_t level = 0;
};

// Leaves the outputs alone for a null document. Either may be null.
void CosDocGetVersion(CosDoc doc, int16_t* major, int16_t* minor);
uint32_t CosDocGetVersionPacked(CosDoc doc);
KSBool CosDocVersionAtLeast(CosDoc doc, uint32_t packed);
// Gives the effective minor number; the base version and level are null and 0 without a level.
void CosDocGetVersionForWriting(CosDoc doc, int16_t* major, int16_t* minor, CosObj* base_version,
                                int32_t* level);

enum CosVersionRelation : int32_t {
  kCosVersionIs20 = 0,
  kCosVersionNewerMajor = 1,
  kCosVersionNewerMinor = 2,
  kCosVersionOlder = 3
};
CosVersionRelation CosDocCompareVersion20(CosDoc doc);

// The setters keep the catalog's /Extensions in step. These two never lower the version.
void CosDocRaiseVersion(CosDoc doc, uint32_t packed);
void CosDocSetVersion(CosDoc doc, int16_t minor);
// Only for a document that has no file.
void CosDocSetExactVersion(CosDoc doc, int16_t major, int16_t minor);
// Makes `version` current, raised or lowered; when its level differs, /Extensions is rewritten to
// declare the new level, or removed for none. Raises what reading /Extensions raises.
void CosDocSetVersionFromRec(CosDoc doc, PdfVersion version);
// Makes `major`.`minor` current with the level that the catalog declares, and writes nothing: the
// catalog already says it. A damaged /Extensions is logged and counts as no level.
void CosDocSetNumbersWithDeclaredLevel(CosDoc doc, int16_t major, int16_t minor);

// Works out the version of a file that was just read, from its header, structure and catalog.
void CosDocDeriveVersion(CosDoc doc);

// Settles on the requested version, 0.0 meaning the current one, and gives back the outcome.
void CosDocVersionForSave(CosDoc doc, int16_t* major, int16_t* minor, bool raise_if_dirty);
// Takes the requested version only if it is 1.3, 1.4 or 1.5.
void CosDocSetSaveVersion(CosDoc doc, int16_t* major, int16_t* minor);
// Brings the version within what a header may declare, and returns it.
PdfVersion CosDocVersionForHeader(CosDoc doc);

// The catalog's /Version, if it is well formed.
std::optional<PdfVersion> CosDocGetCatalogVersion(CosDoc doc);
void CosDocWriteCatalogVersion(CosDoc doc);

}  // namespace zolf
