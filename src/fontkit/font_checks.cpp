// Defaults of the shared font record, and the plausibility checks run over a parsed font.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "fontkit/font_record.h"

namespace zolf {

namespace {

// Fills the font records with their defaults and judges the values parsed into them.
// FkCheckFontDicts looks at the top DICT's own values, then passes each font DICT to
// CheckFontDict, which resets bad flags and, given a context, goes on to the stem widths and the
// blue zones. Findings leave as integer codes through Reporter, and FkFontDictErrorString turns a
// code into text. The checks lean on the defaults, since -1 marks an unset value and the blue
// defaults mark untouched ones, so the init functions must run before values are parsed in.
constexpr FkString kNoString{nullptr, kFkNoSid};
// The three blue defaults are both installed by FkInitFontDict and compared exactly in
// CheckFontDict; sharing the constants keeps an untouched float equal to its default.
constexpr float kDefaultBlueScale = 0.039625f;
constexpr float kDefaultBlueShift = 7;
constexpr float kDefaultBlueFuzz = 1;
constexpr int32_t kAllowedFsTypeBits = 0x030E;  // bits 1, 2, 3, 8 and 9
// The first value out of range: 16777215 passes and 16777216 is reported.
constexpr int32_t kUniqueIdLimit = 0x1000000;

// Each value is an index into kMessages, so the two must change together. The codes for the blue
// arrays are formed by adding 0 to 3 to kBlueValuesInvalid or kBlueValuesTooLarge, which is why
// those runs must stay unbroken.
enum Check : int {
  kReservedFsType = 8,
  kStdHWMissing = 9,
  kStdVWMissing = 10,
  kStdHWInvalid = 11,
  kStdVWInvalid = 12,
  kStemSnapHInvalid = 13,
  kStemSnapVInvalid = 14,
  kBlueValuesInvalid = 15,  // to 18, in the order of the four blue arrays
  kBlueScaleTooLarge = 19,
  kRegularOverlap = 20,
  kFamilyOverlap = 21,
  kBlueScaleUseless = 22,
  kBlueShiftUseless = 23,
  kBlueFuzzUseless = 24,
  kUniqueIdRange = 25,
  kUidBaseRange = 26,
  kBlueValuesTooLarge = 27,  // to 30
  kUnderlinePositive = 31,
  kUnderlineThickness = 32,
  kFixedPitchInvalid = 33,
  kForceBoldInvalid = 34,
  kLanguageGroupInvalid = 35,
};

const char* const kMessages[] = {
    "no error",
    "out of memory",
    "unsupported seac op in glyph callback",
    "unsupported generic op in glyph callback",
    "invalid path callback sequence",
    "client quit glyph parse",
    "client failed glyph parse",
    "internal inconsistency detected",
    "reserved /FSType bit(s) set",
    "/StdHW missing",
    "/StdVW missing",
    "/StdHW invalid",
    "/StdVW invalid",
    "/StemSnapH invalid",
    "/StemSnapV invalid",
    "/BlueValues invalid",
    "/OtherBlues invalid",
    "/FamilyBlues invalid",
    "/FamilyOtherBlues invalid",
    "/BlueScale too large",
    "regular zone overlap",
    "family zone overlap",
    "/BlueScale useless",
    "/BlueShift useless",
    "/BlueFuzz useless",
    "/UniqueID out of range",
    "/UIDBase out of range",
    "/BlueValues value too large?",
    "/OtherBlues value too large?",
    "/FamilyBlues value too large?",
    "/FamilyOtherBlues value too large?",
    "/UnderlinePosition positive",
    "/UnderlineThickness invalid",
    "/isFixedPitch invalid",
    "/ForceBold invalid",
    "/LanguageGroup invalid",
};

// With a null context a report does nothing, so CheckFontDict can reset bad flags without first
// asking whether anyone listens.
struct Reporter {
  FkCheckContext* context;
  int fd;
  void operator()(int code) const {
    if (context) context->report(context, code, fd);
  }
};

// Judges one direction's standard width against its snap list. An unset width is a finding only
// when snap widths exist; a set one must lie in 0 to half the em and, if there is a list, appear
// in it exactly. Both tests use the same code, so a width of 600 in a 1000-unit em that is also
// absent from the list is reported twice.
template <int N>
void CheckStems(const Reporter& report, float std_width, const FkValues<float, N>& snap,
                int missing, int invalid, int snap_invalid, int32_t units_per_em) {
  if (std_width == -1) {
    if (snap.count > 0) report(missing);
    return;
  }
  if (std_width < 0 || std_width > units_per_em / 2.0) report(invalid);
  if (snap.count <= 0) return;
  // The count is capped at the array's capacity, so a larger count cannot carry the loops past its
  // end.
  const int count = std::min(snap.count, N);
  for (int i = 1; i < count; ++i) {
    // Widths must rise strictly: 80, 80 is as invalid as 90, 80. One report covers the whole list.
    if (!(snap.values[i - 1] < snap.values[i])) {
      report(snap_invalid);
      break;
    }
  }
  if (std::find(snap.values, snap.values + count, std_width) == snap.values + count) {
    report(invalid);
  }
}

// False when the array is invalid; reports values out of reach of the em square.
template <int N>
bool CheckBlues(const Reporter& report, const FkValues<float, N>& blues, int invalid, int too_large,
                int32_t units_per_em) {
  if (blues.count <= 0) return true;
  const int count = std::min(blues.count, N);
  // Values come in pairs of a zone's lower and upper edge, so an odd count leaves an edge without
  // a partner.
  if (count % 2 != 0) {
    report(invalid);
    return false;
  }
  for (int i = 0; i < count; i += 2) {
    if (blues.values[i] > blues.values[i + 1]) {
      report(invalid);
      return false;
    }
  }
  for (int i = 0; i < count; ++i) {
    // A distant value is reported but leaves the array valid, so the zone checks still run. In a
    // 1000-unit em, 4000 passes and 4001 is reported.
    if (std::fabs(blues.values[i]) > 4.0 * units_per_em) report(too_large);
  }
  return true;
}

struct Zone {
  float low, high;
  bool bottom;
};

// Zones of a pair of arrays, sorted by their lower value: the first pair of the first array and
// all of the second are bottom zones.
template <int N, int M>
void CheckZones(const Reporter& report, const FkPrivateDict& dict, const FkValues<float, N>& top,
                const FkValues<float, M>& other, int overlap, int32_t units_per_em) {
  // Holds one zone for every two values the arrays have room for: 14 and 10 values give at most 12
  // zones.
  Zone zones[(N + M) / 2];
  int count = 0;
  for (int i = 0; i + 1 < std::min(top.count, N); i += 2) {
    zones[count++] = {top.values[i], top.values[i + 1], i == 0};
  }
  for (int i = 0; i + 1 < std::min(other.count, M); i += 2) {
    zones[count++] = {other.values[i], other.values[i + 1], true};
  }
  if (count == 0) return;
  // The overlap test below compares neighbours only, so it needs the zones in order of their lower
  // edge.
  std::stable_sort(zones, zones + count,
                   [](const Zone& a, const Zone& b) { return a.low < b.low; });
  float height = 0;
  for (int i = 0; i < count; ++i) height = std::max(height, zones[i].high - zones[i].low);
  // The tallest zone limits BlueScale. In a 1000-unit em the default 0.039625 gives 9.51 per unit
  // of height, so a height of 25 makes 237.75 and passes, while 26 makes 247.26 and is reported.
  if (dict.BlueScale * 72.0 * units_per_em / 300.0 * height >= 240) report(kBlueScaleTooLarge);
  for (int i = 1; i < count; ++i) {
    // Neighbours of different kinds, one bottom and one top, are not compared.
    if (zones[i].bottom != zones[i - 1].bottom) continue;
    // The gap must be at least twice BlueFuzz plus 1. With a BlueFuzz of 1, a zone that ends at
    // 500 needs the next to start at 503 or above.
    if (zones[i].low < zones[i - 1].high + 2 * dict.BlueFuzz + 1) {
      report(overlap);
      return;
    }
  }
}

void CheckFontDict(FkCheckContext* context, FkTopDict* top, FkFontDict* font, int fd) {
  const Reporter report{context, fd};
  FkPrivateDict& dict = font->Private;
  // The unsigned cast lets one comparison catch negative values too: -1 becomes 0xFFFFFFFF. This
  // flag belongs to the top DICT, so once the first font DICT has reset it, later ones find 0 and
  // do not report it again.
  if (static_cast<uint32_t>(top->isFixedPitch) > 1) {
    top->isFixedPitch = 0;
    report(kFixedPitchInvalid);
  }
  if (static_cast<uint32_t>(dict.ForceBold) > 1) {
    dict.ForceBold = 0;
    report(kForceBoldInvalid);
  }
  if (static_cast<uint32_t>(dict.LanguageGroup) > 1) {
    dict.LanguageGroup = 0;
    report(kLanguageGroupInvalid);
  }
  // The resets above change the record and must come before this return; what follows only
  // reports.
  if (!context) return;
  const int32_t upem = top->units_per_em;
  CheckStems(report, dict.StdHW, dict.StemSnapH, kStdHWMissing, kStdHWInvalid, kStemSnapHInvalid,
             upem);
  CheckStems(report, dict.StdVW, dict.StemSnapV, kStdVWMissing, kStdVWInvalid, kStemSnapVInvalid,
             upem);
  // Without any zones the blue parameters have nothing to act on, so a value other than the
  // default is reported as useless.
  if (dict.BlueValues.count <= 0 && dict.OtherBlues.count <= 0 && dict.FamilyBlues.count <= 0 &&
      dict.FamilyOtherBlues.count <= 0) {
    if (dict.BlueScale != kDefaultBlueScale) report(kBlueScaleUseless);
    if (dict.BlueShift != kDefaultBlueShift) report(kBlueShiftUseless);
    if (dict.BlueFuzz != kDefaultBlueFuzz) report(kBlueFuzzUseless);
    return;
  }
  // The && chain stops at the first invalid array: later arrays are not examined, and CheckZones
  // runs only on whole, ordered pairs.
  const bool valid =
      CheckBlues(report, dict.BlueValues, kBlueValuesInvalid, kBlueValuesTooLarge, upem) &&
      CheckBlues(report, dict.OtherBlues, kBlueValuesInvalid + 1, kBlueValuesTooLarge + 1, upem) &&
      CheckBlues(report, dict.FamilyBlues, kBlueValuesInvalid + 2, kBlueValuesTooLarge + 2, upem) &&
      CheckBlues(report, dict.FamilyOtherBlues, kBlueValuesInvalid + 3, kBlueValuesTooLarge + 3,
                 upem);
  if (!valid) return;
  CheckZones(report, dict, dict.BlueValues, dict.OtherBlues, kRegularOverlap, upem);
  CheckZones(report, dict, dict.FamilyBlues, dict.FamilyOtherBlues, kFamilyOverlap, upem);
}

}  // namespace

void FkInitTopDict(FkTopDict* top) {
  // The font DICT array and its count are set aside and put back around the memset, so a caller
  // may attach the array before the defaults are installed.
  FkFontDict* fd_array = top->FDArray;
  const int32_t fd_count = top->FDArray_count;
  std::memset(top, 0, sizeof *top);
  top->FDArray = fd_array;
  top->FDArray_count = fd_count;
  // A zeroed FkString would have SID 0 rather than kFkNoSid, so every string is set to none
  // explicitly.
  for (FkString* text :
       {&top->version, &top->Notice, &top->Copyright, &top->FullName, &top->FamilyName,
        &top->Weight, &top->PostScript, &top->BaseFontName, &top->cid.CIDFontName,
        &top->cid.Registry, &top->cid.Ordering, &top->reserved_string}) {
    *text = kNoString;
  }
  top->UnderlinePosition = -100;
  top->UnderlineThickness = 50;
  top->UniqueID = -1;
  top->FSType = -1;
  top->OrigFontType = -1;
  top->cid.Supplement = -1;
  top->cid.CIDCount = 8720;
  top->cid.UIDBase = -1;
  top->source_kind = -1;
  top->units_per_em = 1000;
  top->glyph_count = -1;
}

void FkInitFontDict(FkFontDict* font) {
  std::memset(font, 0, sizeof *font);
  font->FontName = kNoString;
  font->Private.BlueScale = kDefaultBlueScale;
  font->Private.BlueShift = kDefaultBlueShift;
  font->Private.BlueFuzz = kDefaultBlueFuzz;
  // Zero would pass for a real width; CheckStems takes only -1 as unset.
  font->Private.StdHW = -1;
  font->Private.StdVW = -1;
  font->Private.ExpansionFactor = 0.06f;
}

void FkInitGlyphInfo(FkGlyphInfo* glyph) {
  std::memset(glyph, 0, sizeof *glyph);
  glyph->name = kNoString;
  glyph->encoding.code = -1;
  glyph->charstring = {0xFFFFFFFF, 0xFFFFFFFF};
}

void FkCheckFontDicts(FkCheckContext* context, FkTopDict* top) {
  if (context) {
    const Reporter report{context, -1};
    // An absent FSType is left out first, because -1 has all bits set and would look reserved. The
    // mask 0xFFFF keeps the test to the low 16 bits: 0x0008 passes, 0x0010 is reported.
    if (top->FSType != -1 && (top->FSType & ~kAllowedFsTypeBits & 0xFFFF) != 0) {
      report(kReservedFsType);
    }
    if (top->UniqueID >= kUniqueIdLimit) {  // unset is -1
      report(kUniqueIdRange);
    }
    if ((top->flags & kFkTopCidKeyed) && top->cid.UIDBase >= kUniqueIdLimit) {
      report(kUidBaseRange);
    }
    if (top->UnderlinePosition > 0) report(kUnderlinePositive);
    if (top->UnderlineThickness <= 0) report(kUnderlineThickness);
  }
  const int count = top->FDArray_count;
  for (int i = 0; i < count; ++i) {
    // A lone font DICT is reported with index -1, like the findings on the top DICT; with several,
    // the index tells which one is meant.
    CheckFontDict(context, top, &top->FDArray[i], count == 1 ? -1 : i);
  }
}

const char* FkFontDictErrorString(int code) {
  // Guards the table on both sides, so a code from elsewhere gets a text instead of a read outside
  // the array.
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "unknown error";
  return kMessages[code];
}

}  // namespace zolf
