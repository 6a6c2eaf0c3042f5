/*
 * Translates colour spaces between PDF Cos objects and the graphics library's model. On the way
 * in, MakeAtDepth picks a maker by family, and the makers of ICCBased, Indexed, Separation and
 * DeviceN spaces call it again, one level deeper, for their base or alternate. On the way out,
 * PDFColorSpaceFromVexel sorts by the library's family into process, special and Indexed spaces,
 * and calls itself for the base. A family it cannot translate gives a null or empty space, while
 * nesting that is too deep throws.
 */
#include "content/graphics/color_space_bridge.h"

#include <algorithm>

#include "content/graphics/function_bridge.h"
#include "content/graphics/functions.h"
#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf::gro {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;
using SpaceRef = Ref<const ColorSpace>;

// Declared ahead because the makers below call back into it for a base or alternate.
SpaceRef MakeAtDepth(const PDFColorSpace& space, int depth);

// The record's white point stays its default where the dictionary has none.
kce::Calibration ReadCalibration(const PDFCIECSpace& space, KSAtom family) {
  kce::Calibration record;
  space.GetWhitePoint(record.white_point.data());
  space.GetBlackPoint(record.black_point.data());
  // CalGray fills gamma[0] alone. Matrix and Range are read just for the family that uses them, so
  // for the others the record keeps its own values there.
  space.GetGamma(record.gamma.data());
  if (family == atoms::CalRGB) space.GetMatrix(record.matrix.data());
  if (family == atoms::Lab) space.GetRange(record.range.data());
  return record;
}

SpaceRef MakeCalibrated(const PDFColorSpace& space, KSAtom family) {
  // Relies on MakeAtDepth passing one of the three CIE families: whatever is neither CalGray nor
  // CalRGB is taken as Lab.
  const kce::ProfileSpace kind = family == atoms::CalGray  ? kce::ProfileSpace::kGray
                                 : family == atoms::CalRGB ? kce::ProfileSpace::kRgb
                                                           : kce::ProfileSpace::kLab;
  const kce::Calibration record = ReadCalibration(PDFCIECSpace(space, family), family);
  return ColorSpace::Calibrated(kce::Profile::FromCalibration(kind, record));
}

// The profile that the library draws a device space of so many components with.
Ref<const kce::Profile> DeviceProfile(int32_t components) {
  // MakeIccBased calls this with 1, 3 or 4 only, so the last choice stands for four components.
  if (components == 1) return kce::Profile::SrgbGray();
  return components == 3 ? kce::Profile::Srgb() : kce::Profile::Press();
}

// The profile decides, while it has as many components as N says.
SpaceRef MakeIccBased(const PDFICCBasedCSpace& space, int depth) {
  PDFClientStream reader(space.GetStream());
  const std::optional<Bytes> data = reader.ReadRest(limits::kResourceDataBytes);
  SpaceRef result = data ? ColorSpace::Calibrated(kce::Profile::FromData(*data)) : nullptr;
  const int32_t n = space.GetN();
  // Two cases end here: the profile agrees with N, or N is a count that has no device profile to
  // fall back on. With N = 3 and a profile of four components the code goes on to the alternate;
  // with N = 2 it returns whatever the profile gave, which may be null.
  if ((result && result->components() == n) || (n != 1 && n != 3 && n != 4)) return result;
  // A profile that does not fit N would make images of N components unreadable. Such a space is
  // drawn in its alternate (ISO 32000-1, 8.6.5.5): a calibrated one as it is, a device one, or
  // none, through the profile that the library draws that device space with.
  const CosValue alternate = CosDictGet(space.GetStream().GetCosObj(), atoms::Alternate);
  if (!alternate.IsNull() && !alternate.IsName()) {
    // An alternate can be ICCBased with an alternate of its own, so the depth has to be passed on.
    // Nesting past the limit throws out of here and does not reach the device profile below.
    SpaceRef fallback = MakeAtDepth(PDFColorSpace(space.GetDoc(), alternate), depth + 1);
    if (fallback && fallback->components() == n) return fallback;
  }
  return ColorSpace::Calibrated(DeviceProfile(n));
}

SpaceRef MakeIndexed(const PDFIndexedCSpace& space, int depth) {
  SpaceRef base = MakeAtDepth(space.GetBase(), depth + 1);
  // Read before the base is tested, so a highest index out of range raises even when the base is
  // unknown.
  const int32_t hival = space.GetHiVal();
  if (!base) return nullptr;
  // One entry of base components for each index from 0 to hival: an RGB base with hival 255 takes
  // 3 * 256 = 768 bytes. GetHiVal has already bounded hival, which keeps this product small.
  const size_t size = static_cast<size_t>(base->components()) * static_cast<size_t>(hival + 1);
  Bytes table = space.GetLookup(static_cast<int64_t>(size));
  table.resize(size);  // what a short table lacks reads as zero
  return ColorSpace::Indexed(std::move(base), table);
}

SpaceRef MakeSeparation(const PDFSeparationCSpace& space, int depth) {
  SpaceRef alternate = MakeAtDepth(space.GetAlternate(), depth + 1);
  Ref<const vexel::Function> tint = MakeVexelFunction(space.GetTintTransform());
  return ColorSpace::Separation(KSAtomGetString(space.GetColorantName()), std::move(alternate),
                                std::move(tint));
}

SpaceRef MakeDeviceN(const PDFDeviceNCSpace& space, int depth) {
  const int32_t n = space.GetNumColorants();
  // The count comes from the file, so it is checked before it sizes the vector. A missing names
  // array counts as 0 and ends here too.
  if (n < 1 || n > vexel::kMaxComponents) return nullptr;
  Vector<KSAtom> atoms(static_cast<size_t>(n));
  space.GetColorantNames(atoms.data(), n);
  Vector<String> names;
  for (KSAtom atom : atoms) names.emplace_back(KSAtomGetString(atom));
  SpaceRef alternate = MakeAtDepth(space.GetAlternate(), depth + 1);
  Ref<const vexel::Function> tint = MakeVexelFunction(space.GetTintTransform());
  return ColorSpace::DeviceN(std::move(names), std::move(alternate), std::move(tint));
}

// Depth is 0 for the space asked for and grows by one with each base or alternate. Since the
// recursion of all makers passes through here, this one test stops cycles as well as long chains.
// It throws instead of returning null, so a caller cannot mistake a cycle for a space of unknown
// family, such as Pattern, which falls through to the null at the end.
SpaceRef MakeAtDepth(const PDFColorSpace& space, int depth) {
  // An Indexed space can name itself as its base.
  if (depth > limits::kResourceColorSpaceDepth) throw PDFError(kErrBadColorSpace);
  const KSAtom family = space.GetFamily();
  if (family == atoms::DeviceGray) return ColorSpace::DeviceGray();
  if (family == atoms::DeviceRGB) return ColorSpace::DeviceRgb();
  if (family == atoms::DeviceCMYK) return ColorSpace::DeviceCmyk();
  if (family == atoms::CalGray || family == atoms::CalRGB || family == atoms::Lab) {
    return MakeCalibrated(space, family);
  }
  if (family == atoms::ICCBased) return MakeIccBased(PDFICCBasedCSpace(space), depth);
  if (family == atoms::Indexed) return MakeIndexed(PDFIndexedCSpace(space), depth);
  if (family == atoms::Separation) return MakeSeparation(PDFSeparationCSpace(space), depth);
  if (family == atoms::DeviceN) return MakeDeviceN(PDFDeviceNCSpace(space), depth);
  return nullptr;
}

PDFColorSpace FromIcc(PDFDoc doc, const ColorSpace& space) {
  // The constructor writes N into the stream's dictionary, and SetRange below checks its count
  // against that N. A Lab space of three components passes 6 values, a minimum and a maximum for
  // each.
  PDFICCBasedCSpace result(doc, space.components(),
                           PDFICCStreamFromVexelProfile(doc, *space.profile()));
  if (space.family() == ColorFamily::kLab) {
    Vector<float> range;
    for (int i = 0; i < space.components(); ++i) {
      range.push_back(space.Range(i).min);
      range.push_back(space.Range(i).max);
    }
    result.SetRange(range.data(), static_cast<int32_t>(range.size()));
  }
  return result;
}

// Chooses among three forms: a space without a profile becomes a device name, one whose profile
// keeps a calibration record becomes CalGray, CalRGB or Lab, and the rest embed the profile as
// ICCBased.
PDFColorSpace FromProcess(PDFDoc doc, const ColorSpace& space) {
  const Ref<const kce::Profile>& profile = space.profile();
  // Both tables are indexed by the numeric value of ColorFamily, so their order must follow that
  // enumeration: gray, RGB, CMYK, then Lab.
  constexpr KSAtom kDevice[] = {atoms::DeviceGray, atoms::DeviceRGB, atoms::DeviceCMYK};
  constexpr KSAtom kCalibrated[] = {atoms::CalGray, atoms::CalRGB, KSAtomNull, atoms::Lab};
  const size_t family = static_cast<size_t>(space.family());
  if (!profile) {
    // Lab has no device form and no slot in kDevice, so it has to leave before the lookup.
    if (space.family() == ColorFamily::kLab) return {};
    return PDFDeviceCSpace(doc, kDevice[family]);
  }
  const std::optional<kce::Calibration>& record = profile->calibration();
  // CMYK goes out as ICC even with a calibration record, because its slot in kCalibrated holds no
  // family.
  if (!record || space.family() == ColorFamily::kCmyk) return FromIcc(doc, space);
  PDFCIECSpace result(doc, kCalibrated[family], record->white_point.data());
  result.SetBlackPoint(record->black_point.data());
  if (space.family() == ColorFamily::kLab) {
    result.SetRange(record->range.data());
    return result;
  }
  result.SetGamma(record->gamma.data());
  if (space.family() == ColorFamily::kRgb) result.SetMatrix(record->matrix.data());
  return result;
}

PDFColorSpace FromSpecial(PDFDoc doc, const ColorSpace& space) {
  const PDFColorSpace alternate = PDFColorSpaceFromVexel(doc, space.base());
  // PDFSeparationCSpace refuses an invalid tint transform, so a Separation without one gets a
  // default. That needs a base, which supplies the number of components.
  const bool default_tint =
      space.family() == ColorFamily::kSeparation && !space.tint_transform() && space.base();
  const PDFFunction tint = default_tint ? PDFDefaultSeparationTint(doc, space)
                                        : PDFFunctionFromVexel(doc, space.tint_transform());
  Vector<KSAtom> names;
  for (const String& name : space.colorants()) names.push_back(KSAtomFromString(name.c_str()));
  if (space.family() == ColorFamily::kSeparation) {
    return PDFSeparationCSpace(doc, names.at(0), alternate, tint);
  }
  return PDFDeviceNCSpace(doc, names, alternate, tint);
}

}  // namespace

SpaceRef MakeVexelColorSpace(const PDFColorSpace& space) { return MakeAtDepth(space, 0); }

PDFColorSpace PDFColorSpaceFromVexel(PDFDoc doc, const SpaceRef& space) {
  if (!space) return {};
  switch (space->family()) {
    case ColorFamily::kGray:
    case ColorFamily::kRgb:
    case ColorFamily::kCmyk:
    case ColorFamily::kLab:
      return FromProcess(doc, *space);
    case ColorFamily::kSeparation:
    case ColorFamily::kDeviceN:
      return FromSpecial(doc, *space);
    case ColorFamily::kIndexed: {
      const PDFColorSpace base = PDFColorSpaceFromVexel(doc, space->base());
      // PDF stores the highest index, not the number of entries: a table of 256 entries is written
      // with 255.
      return PDFIndexedCSpace(doc, base, space->table_entries() - 1, space->table());
    }
  }
  return {};
}

PDFFunction PDFDefaultSeparationTint(PDFDoc doc, const ColorSpace& space) {
  const ColorSpace& alternate = *space.base();
  const size_t k = static_cast<size_t>(alternate.components());
  // The alternate colour at full tint.
  Vector<float> full(k, 0.f);
  // The buffer holds one float for each component of the alternate, so a transform with another
  // number of outputs is not evaluated. In that case, and without a transform, the full colour
  // stays all zero.
  if (space.tint_transform() && space.tint_transform()->outputs() == alternate.components()) {
    const float one = 1;
    space.tint_transform()->Evaluate(&one, full.data());
  }
  // No tint is no ink: white paper, or a CMYK colour of no ink at all.
  Vector<float> none(k, alternate.family() == ColorFamily::kCmyk ? 0.f : 1.f);
  PDFExponentFunction tint(doc, PDFBoundList(PDFBound{0.f, 1.f}), 1);
  if (alternate.family() == ColorFamily::kLab) {
    PDFBoundList range;
    for (size_t i = 0; i < k; ++i) {
      const vexel::Interval bound = alternate.Range(static_cast<int>(i));
      range.Append({bound.min, bound.max});
    }
    // The fill of ones above does not suit Lab, where white is the greatest lightness with both
    // colour axes at zero. If the first component runs from 0 to 100, this gives {100, 0, 0}.
    std::fill(none.begin(), none.end(), 0.f);
    none[0] = alternate.Range(0).max;
    tint.SetRange(range);
  }
  tint.SetC0(none.data(), static_cast<int32_t>(k));
  tint.SetC1(full.data(), static_cast<int32_t>(k));
  return tint;
}

PDFStream PDFICCStreamFromVexelProfile(PDFDoc doc, const kce::Profile& profile) {
  return PDFStream(doc, profile.Data(), true, PDFFlateFilter(doc));
}

SpaceRef MakeVexelColorSpaceFromCos(CosObj space) {
  // The document is taken from the object itself, so that streams and nested entries are read
  // through the document they belong to.
  return AtModelBoundary(
      [&] { return MakeVexelColorSpace(PDFColorSpace(PDFDoc(CosValue(space).Doc()), space)); });
}

CosObj CosColorSpaceFromVexel(CosDoc doc, const ColorSpace* space) {
  return AtModelBoundary(
      [&] { return PDFColorSpaceFromVexel(PDFDoc(doc), SpaceRef(space)).GetCosObj(); });
}

}  // namespace zolf::gro
