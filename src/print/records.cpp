/*
 * Lets a host and this code differ on how long a parameter record is. Each record carries the size
 * its caller knew; the copy functions lay that many bytes over a base record, so that what comes
 * out is always full length. Settings and separation specs use SetDefaults for the base, the other
 * records use zeros. The byte copy works only while fields keep their offsets, which the
 * assertions check at compile time.
 */
#include "print/records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zolf::print {
namespace {

// Hosts built against older layouts rely on every offset below.
static_assert(sizeof(ZolfPrintDocParams) == kZolfPrintDocParamsSize);
static_assert(offsetof(ZolfPrintDocParams, copyCount) == 116);
static_assert(offsetof(ZolfPrintDocParams, docNameW) == 168);
static_assert(offsetof(ZolfPrintDocParams, deviceContext) == 216);
static_assert(offsetof(ZolfPrintDocParams, options) == 224);
static_assert(offsetof(ZolfPrintDocParams, ppdFile) == 240);
static_assert(sizeof(PDPrintParams) == kPDPrintParamsSize);
static_assert(offsetof(PDPrintParams, cancelled) == 144);
static_assert(offsetof(PDPrintParams, textOutput) == 192);
static_assert(offsetof(PDPrintParams, binaryOutput) == 200);
static_assert(offsetof(PDPrintParams, outputStream) == 264);
static_assert(sizeof(PDPrintSettings) == kPDPrintSettingsSize);
static_assert(offsetof(PDPrintSettings, colorManagementName) == 148);
static_assert(offsetof(PDPrintSettings, printInterface) == 768);
static_assert(offsetof(PDPrintSettings, rgbGrayToBlack) == 776);
static_assert(sizeof(FlattenerParams) == kFlattenerParamsSize);
static_assert(offsetof(FlattenerParams, preserveOverprint) == 48);
static_assert(sizeof(PDPrintPageLayout) == kPDPrintPageLayoutSize);
static_assert(offsetof(PDPrintPageLayout, label) == 80);
static_assert(offsetof(PDPrintPageLayout, tileScale) == 96);
static_assert(sizeof(PDSeparationSpec) == kPDSeparationSpecSize);
static_assert(offsetof(PDSeparationSpec, plates) == 280);
static_assert(offsetof(PDSeparationSpec, marksValue) == 304);
static_assert(sizeof(PDSeparationPlate) == kPDSeparationPlateSize);
static_assert(offsetof(PDSeparationPlate, Alias) == 52);
// Measured in pointers, because this record's layout follows the platform's pointer width.
static_assert(offsetof(PDPrintPPDFeatures, InputSlot) == sizeof(void*));
static_assert(sizeof(PDPrintPPDFeatures) == 9 * sizeof(void*));

// Copies the first min(given, known) bytes of a caller's record over `base`.
template <class Record>
Record Over(Record base, const Record& given, uint64_t given_size) {
  // A shorter record leaves the end of `base` untouched and a longer one is cut. Settings of size
  // 148 bring in all that lies before colorManagementName, and the fields from there on keep their
  // defaults; size 0 copies nothing.
  const size_t count = static_cast<size_t>(std::min<uint64_t>(given_size, sizeof(Record)));
  // A shallow copy: a pointer in the record still refers to the caller's data, which must live as
  // long as the copy uses it.
  std::memcpy(&base, &given, count);
  // The bytes just copied can include the caller's size. The result is a full record and must say
  // so, or copying it again would cut it short.
  base.size = sizeof(Record);
  return base;
}

}  // namespace

void SetDefaults(PDPrintSettings& s) {
  // Fields not set below, and the padding, are left as zero.
  std::memset(&s, 0, sizeof s);
  s.size = kPDPrintSettingsSize;
  s.annotFlags = 1;
  s.printPageContent = 1;
  s.psLevel = 2;
  s.standardFontMode = kPDFontDownloadStandard;
  s.fourthFontMode = 1;
  s.paperFromPage = 1;
  s.binaryOutput = 1;
  s.scale = 100.0f;
  s.center = 1;
  s.halftone2 = 1;
  s.clipPage = 1;
  s.transfer = 1;
  s.ucrBG1 = 1;
  s.ucrBG2 = 1;
  s.autoRotate = 1;
  s.lineArtDPI = 300;
  s.gradientDPI = 150;
  s.rasterVectorBalance = 80;
  s.marksValue = 1;
  s.countForms = 1;
  s.orientation = 1;
  s.loopValue = 1;
  s.flatness = 1;
  s.trappingMode = 1;
}

void SetDefaults(PDSeparationSpec& spec) {
  std::memset(&spec, 0, sizeof spec);
  spec.size = kPDSeparationSpecSize;
  spec.psLevel = 2;
}

FlattenerParams DefaultFlattenerParams() {
  FlattenerParams params{};
  params.size = kFlattenerParamsSize;
  params.inResolution = 150.0f;
  params.exResolution = 300.0f;
  params.thirdResolution = 800.0f;
  params.tileSize = 250;
  params.maxImageSize = 5243000;
  params.preserveOverprint = 1;
  return params;
}

PDPrintSettings CopySettings(const PDPrintSettings& settings) {
  PDPrintSettings copy;
  // The defaults go in first for the fields that a short record lacks: without them a missing
  // `scale` would be 0 instead of 100.
  SetDefaults(copy);
  return Over(copy, settings, settings.size);
}

PDPrintParams CopyParams(const PDPrintParams& params) {
  // Fields beyond the caller's size are zero or null.
  return Over(PDPrintParams{}, params, params.size);
}

FlattenerParams CopyFlattenerParams(const FlattenerParams& params) {
  // The base is zeros and not DefaultFlattenerParams, so a record of 48 bytes comes out with
  // preserveOverprint 0.
  return Over(FlattenerParams{}, params, params.size);
}

PDSeparationSpec CopySeparationSpec(const PDSeparationSpec& spec) {
  PDSeparationSpec copy;
  SetDefaults(copy);
  return Over(copy, spec, spec.size);
}

PDSeparationPlate CopySeparationPlate(const PDSeparationPlate& plate) {
  return Over(PDSeparationPlate{}, plate, plate.size);
}

}  // namespace zolf::print
