/*
 * Builds ICC profiles in memory, by describing them to Little CMS or, for sRGB as RGB, by laying
 * out the bytes directly. The Little CMS route starts from a new profile, adds curves and
 * primaries or sampled tables, and ends by adding the texts and serialising. Display profiles rest
 * on curves, while press and proofing profiles fill lookup tables by running a sampler at each
 * grid node. Nothing is kept between calls. A step that fails raises kErrNoMemory, except that
 * profiles which cannot be opened or linked for a proof give empty data.
 */
#include "color/icc_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "color/little_cms.h"
#include "color/press_model.h"
#include "runtime/error.h"

namespace zolf::kce {
namespace {

constexpr double kIccVersion = 2.1;
constexpr int kSrgbCurveEntries = 1024;
constexpr int kInkGrid = 9;
constexpr int kLabGrid = 25;
constexpr float kFullScale = 65535;

// Little CMS's calls answer only with false or null, so whatever the cause, a failure is reported
// as lack of memory.
void Check(bool succeeded) { Require(succeeded, kErrNoMemory); }

// The cast of `space` holds only while the values of ProfileSpace are the ICC signatures. SpaceOf
// in profile.cpp relies on the same when it casts the other way.
LcmsProfile NewProfile(cmsProfileClassSignature device_class, ProfileSpace space,
                       cmsColorSpaceSignature connection_space) {
  LcmsProfile profile(LittleCms().CreateProfilePlaceholder(nullptr));
  Check(profile != nullptr);
  LittleCms().SetProfileVersion(profile.get(), kIccVersion);
  LittleCms().SetDeviceClass(profile.get(), device_class);
  LittleCms().SetColorSpace(profile.get(), static_cast<cmsColorSpaceSignature>(space));
  LittleCms().SetPCS(profile.get(), connection_space);
  Check(LittleCms().WriteTag(profile.get(), cmsSigMediaWhitePointTag, LittleCms().D50_XYZ()));
  return profile;
}

// WriteTag stores a copy of what it is given, so the text object can be freed on return.
void WriteText(const LcmsProfile& profile, cmsTagSignature tag, const char* text) {
  Lcms<cmsMLU> value(LittleCms().MLUalloc(nullptr, 1));
  Check(value && LittleCms().MLUsetASCII(value.get(), "en", "US", text) &&
        LittleCms().WriteTag(profile.get(), tag, value.get()));
}

// Has to be the last step for a profile, since tags written afterwards would not be in the bytes
// returned.
Bytes Save(const LcmsProfile& profile, const char* description) {
  WriteText(profile, cmsSigProfileDescriptionTag, description);
  WriteText(profile, cmsSigCopyrightTag, "No copyright, use freely");
  cmsUInt32Number size = 0;
  // Without a buffer the call only reports the size; the second call fills a buffer of that size.
  Check(LittleCms().SaveProfileToMem(profile.get(), nullptr, &size));
  Bytes data(size);
  Check(LittleCms().SaveProfileToMem(profile.get(), data.data(), &size));
  // The header's creation date is fixed, so that the same profile is always the same bytes.
  constexpr size_t kDateOffset = 24;
  // Six big-endian 16-bit numbers: 2000 splits into the bytes 7 and 208, then come month 1, day 1
  // and a time of 0:00:00. The 12 bytes end at offset 36, inside the 128-byte header, so the copy
  // stays within `data`.
  constexpr uint8_t kDate[] = {2000 >> 8, 2000 & 0xFF, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(kDate), std::end(kDate), data.begin() + kDateOffset);
  return data;
}

using Curves = std::array<Lcms<cmsToneCurve>, 3>;

// Gray uses the first curve only.
Bytes WriteDisplayProfile(ProfileSpace space, const Curves& curves, const Primaries& primaries,
                          const char* description) {
  const LcmsProfile profile = NewProfile(cmsSigDisplayClass, space, cmsSigXYZData);
  // This runs before the gray branch, so a caller must fill all three curves even though gray
  // writes one.
  for (const auto& curve : curves) Check(curve != nullptr);
  if (space == ProfileSpace::kGray) {
    Check(LittleCms().WriteTag(profile.get(), cmsSigGrayTRCTag, curves[0].get()));
    return Save(profile, description);
  }
  constexpr cmsTagSignature kCurveTags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  constexpr cmsTagSignature kPrimaryTags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                              cmsSigBlueColorantTag};
  for (int i = 0; i < 3; ++i) {
    const cmsCIEXYZ primary = {primaries[i][0], primaries[i][1], primaries[i][2]};
    Check(LittleCms().WriteTag(profile.get(), kPrimaryTags[i], &primary) &&
          LittleCms().WriteTag(profile.get(), kCurveTags[i], curves[i].get()));
  }
  return Save(profile, description);
}

// ICC primaries are relative to D50.
Primaries AdaptPrimaries(const Calibration& calibration) {
  const auto& white_point = calibration.white_point;
  const cmsCIEXYZ white = {white_point[0], white_point[1], white_point[2]};
  Primaries primaries;
  for (int i = 0; i < 3; ++i) {
    // The matrix holds three XYZ triples in a row, one for each primary: the green one starts at
    // matrix[3].
    const float* column = &calibration.matrix[3 * i];
    const cmsCIEXYZ given = {column[0], column[1], column[2]};
    cmsCIEXYZ adapted;
    // When no adaptation can be worked out for the white point, the primary is used as given and
    // the profile is still made.
    if (!LittleCms().AdaptToIlluminant(&adapted, &white, LittleCms().D50_XYZ(), &given))
      adapted = given;
    primaries[i] = {adapted.X, adapted.Y, adapted.Z};
  }
  return primaries;
}

// Samplers of the press profile's tables; `transform` links sRGB with the connection space.
int SampleInksToLab(const cmsUInt16Number* in, cmsUInt16Number* out, void* transform) {
  // Grid positions arrive as 16-bit numbers over the full range: with 9 nodes per ink, node 4
  // comes as 32768 and becomes a tint of about 0.5. The result goes out in the version 2 coding of
  // Lab, to suit a version 2.1 profile.
  float inks[4], rgb[3];
  for (int i = 0; i < 4; ++i) inks[i] = in[i] / kFullScale;
  PressToSrgb(inks, rgb);
  cmsCIELab lab;
  LittleCms().DoTransform(transform, rgb, &lab, 1);
  LittleCms().Float2LabEncodedV2(out, &lab);
  // Zero would stop the sampling and make StageSampleCLut16bit fail.
  return true;
}

int SampleLabToInks(const cmsUInt16Number* in, cmsUInt16Number* out, void* transform) {
  cmsCIELab lab;
  LittleCms().LabEncoded2FloatV2(&lab, in);
  float rgb[3], inks[4];
  LittleCms().DoTransform(transform, &lab, rgb, 1);
  // Much of the Lab grid lies outside sRGB and gives components below 0 or above 1. SrgbToPress
  // turns components into table positions without a check of its own, so they must be brought into
  // range first.
  for (float& value : rgb) value = std::clamp(value, 0.f, 1.f);
  SrgbToPress(rgb, inks);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<cmsUInt16Number>(std::lround(inks[i] * kFullScale));
  return true;
}

// One table serves all three intents.
void WriteTable(const LcmsProfile& profile, const std::array<cmsTagSignature, 3>& tags, int grid,
                int inputs, int outputs, cmsSAMPLER16 sampler, const LcmsTransform& transform) {
  // The pipeline has the shape of a version 2 lookup table: input curves, grid, output curves. The
  // null curve lists ask for identity curves, so the grid alone holds the conversion.
  Lcms<cmsPipeline> pipeline(LittleCms().PipelineAlloc(nullptr, inputs, outputs));
  // WritePressProfile hands over its transforms unchecked; one that could not be made is caught
  // here.
  Check(pipeline && transform);
  // The pipeline owns a stage once it is inserted, which keeps `table` valid below. A stage that
  // could not be allocated arrives as null and makes the insertion fail.
  const auto append = [&](cmsStage* stage) {
    Check(LittleCms().PipelineInsertStage(pipeline.get(), cmsAT_END, stage));
    return stage;
  };
  append(LittleCms().StageAllocToneCurves(nullptr, inputs, nullptr));
  cmsStage* table =
      append(LittleCms().StageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr));
  append(LittleCms().StageAllocToneCurves(nullptr, outputs, nullptr));
  // Sampling has to come before WriteTag, which copies the pipeline as it stands. The other two
  // tags are links to the first, so the table is stored once.
  Check(LittleCms().StageSampleCLut16bit(table, sampler, transform.get(), 0) &&
        LittleCms().WriteTag(profile.get(), tags[0], pipeline.get()) &&
        LittleCms().LinkTag(profile.get(), tags[1], tags[0]) &&
        LittleCms().LinkTag(profile.get(), tags[2], tags[0]));
}

int SampleThrough(const cmsUInt16Number* in, cmsUInt16Number* out, void* transform) {
  // No scaling is needed, because the transforms used here are made for the same 16-bit codings as
  // the grid.
  LittleCms().DoTransform(transform, in, out, 1);
  return true;
}

// Lab takes the default branch. Both transforms of a proof get their device format here, so that
// what one writes and the other reads agrees with the grid's samples.
cmsUInt32Number PixelType(ProfileSpace space) {
  switch (space) {
    case ProfileSpace::kGray:
      return TYPE_GRAY_16;
    case ProfileSpace::kRgb:
      return TYPE_RGB_16;
    case ProfileSpace::kCmyk:
      return TYPE_CMYK_16;
    default:
      return TYPE_LabV2_16;
  }
}

// Entry 0 is 0 and entry 1023 is 65535. Entry 1 is 65535 / 1023 / 12.92, or 4.96, which rounds to
// 5.
uint16_t SrgbCurveEntry(int index) {
  return static_cast<uint16_t>(
      std::floor(SrgbToLinear(index / (kSrgbCurveEntries - 1.0)) * kFullScale + 0.5));
}

// Big-endian ICC data, written in order.
class IccData {
 public:
  void U8(uint8_t value) { data_.push_back(value); }
  void U16(uint16_t value) {
    U8(value >> 8);
    U8(value & 0xFF);
  }
  void U32(uint32_t value) {
    U16(value >> 16);
    U16(value & 0xFFFF);
  }
  // The array of five admits four-character literals with their terminator, which is not written.
  // Shorter names need their own trailing spaces.
  void Signature(const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) U8(text[i]);
  }
  void Zeros(size_t count) { data_.resize(data_.size() + count); }
  void Text(std::string_view text) {
    for (char c : text) U8(c);
  }
  // Unsigned negation gives the distance to the next multiple of 4: two zeros at 130 bytes, none
  // at 132.
  void Align() { Zeros(-data_.size() & 3); }
  size_t size() const { return data_.size(); }
  // Overwrites bytes that are already there, so the room has to be reserved with Zeros first.
  void Patch32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
  // Moves the bytes out, so it has to be the last call on the object.
  Bytes Take() { return std::move(data_); }

 private:
  Bytes data_;
};

// The profile that IEC 61966-2-1 publishes, byte for byte: version 2.1 tags, with one tone curve
// of 1,024 entries that the three channels share.
Bytes WritePublishedSrgbProfile() {
  // Offsets and sizes are known only after the contents are written. The tag table and the total
  // size are therefore left as zeros at first and patched at the end.
  constexpr size_t kHeaderSize = 128;
  // ICC fixed-point numbers with 16 bits of fraction: 0x10000 is 1, and 0xF6D6 is 63190 / 65536,
  // or 0.9642.
  constexpr uint32_t kD50[] = {0xF6D6, 0x10000, 0xD32D};
  IccData icc;
  icc.Zeros(4);  // The size, once known.
  icc.Signature("Lino");
  icc.U32(0x02100000);
  icc.Signature("mntr");
  icc.Signature("RGB ");
  icc.Signature("XYZ ");
  for (uint16_t part : {1998, 2, 9, 6, 49, 0}) icc.U16(part);
  icc.Signature("acsp");
  icc.Signature("MSFT");
  icc.U32(0);
  icc.Signature("IEC ");
  icc.Signature("sRGB");
  icc.Zeros(12);  // Attributes and rendering intent.
  for (uint32_t value : kD50) icc.U32(value);
  icc.Signature("HP  ");
  // By now 84 bytes are written, so 44 zeros complete the header and the tag count starts at
  // offset 128.
  icc.Zeros(kHeaderSize - icc.size());

  struct Tag {
    char signature[5];
    int content;  // Tags of one content share it.
  };
  constexpr Tag kTags[] = {{"cprt", 0},  {"desc", 1},  {"wtpt", 2},  {"bkpt", 3},  {"rXYZ", 4},
                           {"gXYZ", 5},  {"bXYZ", 6},  {"dmnd", 7},  {"dmdd", 8},  {"vued", 9},
                           {"view", 10}, {"lumi", 11}, {"meas", 12}, {"tech", 13}, {"rTRC", 14},
                           {"gTRC", 14}, {"bTRC", 14}};
  constexpr size_t kTagCount = std::size(kTags);
  icc.U32(kTagCount);
  const size_t table = icc.size();
  // Each entry takes 12 bytes: 17 tags need 204 from offset 132, so the first content starts at
  // 336.
  icc.Zeros(12 * kTagCount);

  const auto xyz = [&](std::array<uint32_t, 3> values) {
    icc.Signature("XYZ ");
    icc.U32(0);
    for (uint32_t value : values) icc.U32(value);
  };
  const auto description = [&](std::string_view text) {
    constexpr size_t kScriptCodeRoom = 67;
    // The length counts the closing zero, but the last field has a fixed 67 bytes. "sRGB
    // IEC61966-2.1" has 17 characters, so its length is 18 and 50 zeros fill the field. A text of
    // more than 67 characters would make that unsigned subtraction wrap.
    const auto length = static_cast<uint32_t>(text.size() + 1);
    icc.Signature("desc");
    icc.U32(0);
    icc.U32(length);
    icc.Text(text);
    icc.U8(0);
    icc.Zeros(8);  // No Unicode form.
    icc.U16(0);
    icc.U8(static_cast<uint8_t>(length));
    icc.Text(text);
    icc.Zeros(kScriptCodeRoom - text.size());
  };
  // A function's position in this list is the content number in kTags, so moving or inserting one
  // means renumbering there. They append to `icc` and run only in the loop below.
  const std::function<void()> contents[] = {
      [&] {
        icc.Signature("text");
        icc.U32(0);
        icc.Text("Copyright (c) 1998 Hewlett-Packard Company");
        icc.U8(0);
      },
      [&] { description("sRGB IEC61966-2.1"); },
      [&] {
        xyz({0xF351, 0x10000, 0x116CC});
      },
      [&] {
        xyz({0, 0, 0});
      },
      [&] {
        xyz({0x6FA2, 0x38F5, 0x0390});
      },
      [&] {
        xyz({0x6299, 0xB785, 0x18DA});
      },
      [&] {
        xyz({0x24A0, 0x0F84, 0xB6CF});
      },
      [&] { description("IEC http://www.iec.ch"); },
      [&] { description("IEC 61966-2.1 Default RGB colour space - sRGB"); },
      [&] { description("Reference Viewing Condition in IEC61966-2.1"); },
      [&] {
        icc.Signature("view");
        icc.U32(0);
        for (uint32_t value : {0x13A4FE, 0x145F2E, 0x10CF14, 0x3EDCC, 0x4130B, 0x35C9E, 1})
          icc.U32(value);
      },
      [&] {
        xyz({0x4C0956, 0x500000, 0x571FE7});
      },
      [&] {
        icc.Signature("meas");
        icc.U32(0);
        for (uint32_t value : {1, 0, 0, 0, 0, 0x28F, 2}) icc.U32(value);
      },
      [&] {
        icc.Signature("sig ");
        icc.U32(0);
        icc.Signature("CRT ");
      },
      [&] {
        icc.Signature("curv");
        icc.U32(0);
        icc.U32(kSrgbCurveEntries);
        // With the 12 bytes before them, the entries make a content of 2,060 bytes, which rTRC,
        // gTRC and bTRC all point to.
        for (int i = 0; i < kSrgbCurveEntries; ++i) icc.U16(SrgbCurveEntry(i));
      },
  };
  std::array<std::pair<uint32_t, uint32_t>, std::size(contents)> placed;
  for (size_t i = 0; i < std::size(contents); ++i) {
    // Padding goes in before the start is noted, so that each offset is a multiple of 4 and the
    // size of a content leaves the padding out.
    icc.Align();
    const size_t start = icc.size();
    contents[i]();
    placed[i] = {static_cast<uint32_t>(start), static_cast<uint32_t>(icc.size() - start)};
  }
  for (size_t i = 0; i < kTagCount; ++i) {
    // An entry is a signature, an offset and a size, of 4 bytes each. Tags with the same content
    // number get the same offset and size.
    const size_t entry = table + 12 * i;
    icc.Patch32(entry, static_cast<uint32_t>(kTags[i].signature[0]) << 24 |
                           static_cast<uint32_t>(kTags[i].signature[1]) << 16 |
                           static_cast<uint32_t>(kTags[i].signature[2]) << 8 |
                           static_cast<uint32_t>(kTags[i].signature[3]));
    icc.Patch32(entry + 4, placed[kTags[i].content].first);
    icc.Patch32(entry + 8, placed[kTags[i].content].second);
  }
  // Counts everything written, so nothing may be appended after this.
  icc.Patch32(0, static_cast<uint32_t>(icc.size()));
  return icc.Take();
}

}  // namespace

double SrgbToLinear(double value) {
  // Negative input takes the straight branch, so pow gets no negative base. IsSrgbCurve passes
  // such a value when it tests the dark end.
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

Bytes WriteSrgbProfile(ProfileSpace space, const char* description) {
  // The published profile carries its own description, so `description` counts only for the other
  // spaces.
  if (space == ProfileSpace::kRgb) return WritePublishedSrgbProfile();
  cmsUInt16Number table[kSrgbCurveEntries];
  for (int i = 0; i < kSrgbCurveEntries; ++i) table[i] = SrgbCurveEntry(i);
  Curves curves;
  for (auto& curve : curves) {
    curve.reset(LittleCms().BuildTabulatedToneCurve16(nullptr, kSrgbCurveEntries, table));
  }
  return WriteDisplayProfile(space, curves, kSrgbPrimaries, description);
}

Bytes WriteExtendedSrgbProfile(const char* description) {
  // The 16-bit coding of PIMA 7667 (IEC 61966-2-1, Amendment 1): 24576 is 0 and 32640 more is 1.
  constexpr double kZero = 24576.0 / 65535, kUnit = 32640.0 / 65535;
  cmsUInt16Number table[kSrgbCurveEntries];
  for (int i = 0; i < kSrgbCurveEntries; ++i) {
    // Codes that stand for less than 0 or more than 1 are clipped: entries 0 to 383 become 0 and
    // entries 894 to 1023 become 65535, with the sRGB curve in between.
    const double value = (i / (kSrgbCurveEntries - 1.0) - kZero) / kUnit;
    table[i] = std::lround(SrgbToLinear(std::clamp(value, 0.0, 1.0)) * kFullScale);
  }
  Curves curves;
  for (auto& curve : curves) {
    curve.reset(LittleCms().BuildTabulatedToneCurve16(nullptr, kSrgbCurveEntries, table));
  }
  return WriteDisplayProfile(ProfileSpace::kRgb, curves, kSrgbPrimaries, description);
}

Bytes WriteCalibratedProfile(ProfileSpace space, const Calibration& calibration,
                             const char* description) {
  if (space == ProfileSpace::kLab) {
    // L*a*b* is relative to its white point, so one profile serves every white. Colours enter it
    // through a table of its own: one linked to the table that they leave by cannot be read the
    // other way, and the profile could not be a destination.
    const LcmsProfile profile(LittleCms().CreateLab4Profile(nullptr));
    Check(profile != nullptr);
    LittleCms().SetDeviceClass(profile.get(), cmsSigColorSpaceClass);
    // Three identity curves pass Lab through unchanged; this is the table by which colours enter.
    // The numbers in `calibration` play no part in a Lab profile.
    Lcms<cmsPipeline> identity(LittleCms().PipelineAlloc(nullptr, 3, 3));
    Check(identity &&
          LittleCms().PipelineInsertStage(identity.get(), cmsAT_END,
                                          LittleCms().StageAllocToneCurves(nullptr, 3, nullptr)));
    Check(LittleCms().WriteTag(profile.get(), cmsSigBToA0Tag, identity.get()));
    return Save(profile, description);
  }
  // A curve that cannot be built stays null until WriteDisplayProfile checks it. For gray the
  // primaries are adapted and passed as well, but not written.
  Curves curves;
  for (int i = 0; i < 3; ++i)
    curves[i].reset(LittleCms().BuildGamma(nullptr, calibration.gamma[i]));
  return WriteDisplayProfile(space, curves, AdaptPrimaries(calibration), description);
}

Bytes WritePressProfile(const char* description) {
  // The press model works in sRGB, so Little CMS supplies only the step between sRGB and Lab, and
  // the samplers join the two at each node.
  const LcmsProfile srgb(LittleCms().Create_sRGBProfile());
  const LcmsProfile lab(LittleCms().CreateLab4Profile(nullptr));
  Check(srgb && lab);
  const LcmsTransform to_lab(LittleCms().CreateTransform(
      srgb.get(), TYPE_RGB_FLT, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0));
  const LcmsTransform from_lab(LittleCms().CreateTransform(
      lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0));
  const LcmsProfile profile = NewProfile(cmsSigOutputClass, ProfileSpace::kCmyk, cmsSigLabData);
  // The AToB tables lead from inks to Lab, the BToA tables back. The ink grid is coarser because
  // it has four axes: 9 nodes on each make 6,561, whereas 25 would make 390,625. The Lab grid has
  // 25 on three axes, or 15,625.
  WriteTable(profile, {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}, kInkGrid, 4, 3,
             SampleInksToLab, to_lab);
  WriteTable(profile, {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}, kLabGrid, 3, 4,
             SampleLabToInks, from_lab);
  return Save(profile, description);
}

Bytes WriteProofingProfile(const Profile& press, const Profile& device, bool paper_white,
                           bool black_point_compensation, const char* description) {
  const LcmsProfile lab(LittleCms().CreateLab4Profile(nullptr));
  const LcmsProfile press_profile = OpenLcmsProfile(press.Data());
  const LcmsProfile device_profile = OpenLcmsProfile(device.Data());
  Check(lab != nullptr);
  // Profile::Proofing turns empty data into a null profile.
  if (!press_profile || !device_profile) return {};
  const cmsUInt32Number device_type = PixelType(device.space());

  // The press is left as an output and entered again as an input.
  cmsHPROFILE chain[] = {lab.get(), press_profile.get(), press_profile.get(), device_profile.get()};
  // Absolute colorimetric keeps the press's white as a colour, so bare paper is shown with its
  // tint; relative colorimetric maps it to the device's own white. The choice affects only the way
  // from the press to the device, after the colours have been brought into the press's gamut.
  const cmsUInt32Number to_device_intent =
      paper_white ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC;
  cmsUInt32Number intents[] = {INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                               to_device_intent, to_device_intent};
  cmsBool compensations[4];
  // Little CMS leaves compensation out of absolute colorimetric steps, so with `paper_white` the
  // flag can act only on the first two.
  std::fill(std::begin(compensations), std::end(compensations), black_point_compensation);
  cmsFloat64Number adaptations[] = {1, 1, 1, 1};
  const LcmsTransform through_press(LittleCms().CreateExtendedTransform(
      nullptr, 4, chain, compensations, intents, adaptations, nullptr, 0, TYPE_LabV2_16,
      device_type, cmsFLAGS_NOCACHE));
  // The way back leaves the press out: device values are read as Lab through the device's own
  // profile. Sampling moves to a different colour at each node, so a cache of the last one would
  // not help.
  const LcmsTransform from_device(
      LittleCms().CreateTransform(device_profile.get(), device_type, lab.get(), TYPE_LabV2_16,
                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
  if (!through_press || !from_device) return {};

  const int channels = device.channels();
  const LcmsProfile profile = NewProfile(cmsSigOutputClass, device.space(), cmsSigLabData);
  // A CMYK device has four axes on this side and gets the coarser grid, as the press does.
  WriteTable(profile, {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag},
             channels == 4 ? kInkGrid : kLabGrid, channels, 3, SampleThrough, from_device);
  WriteTable(profile, {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}, kLabGrid, 3, channels,
             SampleThrough, through_press);
  return Save(profile, description);
}

}  // namespace zolf::kce
