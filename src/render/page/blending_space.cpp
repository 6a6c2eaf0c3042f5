/*
 * Finds the colour space in which a page's transparency blends, and writes one into the page's
 * Group. PageBlendingSpace answers for a drawing and heeds the thread's preferred profile and the
 * drawing's colour flags, while PDPageGetBlendingColorSpace reports what the page itself states.
 * Setting goes the other way, from a space to the PDF object that ColorSpaceObject builds for it.
 */
#include "render/page/blending_space.h"

#include "document/color_preferences.h"
#include "document/document.h"
#include "render/interpreter/run_context.h"
#include "render/page/page_content.h"
#include "render/resources/resources.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

// By vexel::ColorFamily.
constexpr KSAtom kDeviceNames[] = {atoms::DeviceGray, atoms::DeviceRGB, atoms::DeviceCMYK};
constexpr KSAtom kDefaultNames[] = {atoms::DefaultGray, atoms::DefaultRGB, atoms::DefaultCMYK};

CosArray NewNumbers(CosDoc doc, std::span<const float> numbers) {
  return CosArray::NewNumbers(doc, Vector<double>(numbers.begin(), numbers.end()));
}

// Gamma and Matrix are written only where they differ from the defaults. Gray has a single
// exponent, so it takes gamma[0] alone, as a number, and no Matrix: 2.2 becomes /Gamma 2.2, and 1
// is left out.
CosValue CalibratedObject(CosDoc doc, const kce::Calibration& record, bool is_gray) {
  const kce::Calibration defaults;
  const CosDict entries =
      CosDict::New(doc, {{atoms::WhitePoint, NewNumbers(doc, record.white_point)},
                         {atoms::BlackPoint, NewNumbers(doc, record.black_point)}});
  if (is_gray) {
    if (record.gamma[0] != 1) entries.PutNumber(atoms::Gamma, record.gamma[0]);
  } else {
    if (record.gamma != defaults.gamma) entries.Put(atoms::Gamma, NewNumbers(doc, record.gamma));
    if (record.matrix != defaults.matrix) {
      entries.Put(atoms::Matrix, NewNumbers(doc, record.matrix));
    }
  }
  return CosArray::New(doc, {CosValue::Name(is_gray ? atoms::CalGray : atoms::CalRGB), entries});
}

Ref<const vexel::ColorSpace> StatedGroupSpace(PDPage page) {
  const CosDict group = page->dict.FindDict(atoms::Group);
  if (!group.HasName(atoms::S, atoms::Transparency) || !group.Has(atoms::CS)) return nullptr;
  const CosDict resources = FindResources(page->dict);
  const auto colors = MakeRef<ColorSetupObject>(
      page->dict, resources, ColorSetupFlags{.do_not_substitute_working_spaces = true});
  const ResourceScope scope{page->doc, resources, *colors};

  const Ref<const vexel::ColorSpace> space = AcquireColorSpace(scope, group.Get(atoms::CS))->space;
  // Only a process space without a profile goes on to the lookup, where its family is the index
  // into kDefaultNames. A plain DeviceRGB thus gives way to a DefaultRGB in the page's ColorSpace
  // resources, if there is one.
  if (!space || space->profile() || !space->IsProcess()) return space;
  const auto stand_in =
      resources.FindDict(atoms::ColorSpace).Find(kDefaultNames[static_cast<int>(space->family())]);
  return stand_in ? AcquireColorSpace(scope, *stand_in)->space : space;
}

}  // namespace

CosValue ColorSpaceObject(CosDoc doc, const vexel::ColorSpace& space) {
  Require(space.IsProcess(), kErrBadColorSpace);
  const Ref<const kce::Profile>& profile = space.profile();
  if (!profile) return CosValue::Name(kDeviceNames[static_cast<int>(space.family())]);
  // Asked before the ICC form, since a calibrated space has a profile too.
  if (profile->calibration()) {
    return CalibratedObject(doc, *profile->calibration(), space.components() == 1);
  }
  const CosDict entries = CosDict::New(
      doc, {{atoms::N, CosValue::Int(space.components())},
            {atoms::Filter, CosArray::New(doc, {CosValue::Name(atoms::FlateDecode)})}});
  return CosArray::New(
      doc, {CosValue::Name(atoms::ICCBased), CosStream::New(doc, profile->Data(), entries)});
}

Ref<const vexel::ColorSpace> PageBlendingSpace(PDPage page, const DrawOptions& options) {
  if (const Ref<const kce::Profile>& profile = BlendingProfilePreference()) {
    return vexel::ColorSpace::Calibrated(profile);
  }
  return MakeRef<ColorSetupObject>(page->dict, FindResources(page->dict), options.ColorFlags())
      ->GetBlendingSpace();
}

void PDPageSetBlendingColorSpace(PDPage page, VexelColorSpace space) {
  const CosDict dict = Checked(page).dict;
  if (!space) {
    const CosDict group = dict.FindDict(atoms::Group);
    // The Group itself stays, as the page can be a transparency group without a CS.
    if (group.Has(atoms::CS)) group.Remove(atoms::CS);
    return;
  }
  // The Group and its S come first, and stay when the space has no PDF form.
  const CosDict group = dict.EnsureDict(atoms::Group, CosKind::kIndirect);
  if (!group.Has(atoms::S)) group.PutName(atoms::S, atoms::Transparency);
  // The object is built before Put runs, so a space that is refused leaves an earlier CS as it
  // was.
  group.Put(atoms::CS,
            ColorSpaceObject(page->doc->cos, *reinterpret_cast<const vexel::ColorSpace*>(space)));
}

void PDPrefSetBlendInWorkingRGB(int16_t use_rgb) {
  ColorPrefs().blend_in_working_rgb = use_rgb == 1;
  ++ColorPrefs().generation;
}

}  // namespace zolf

VexelColorSpace PDPageGetBlendingColorSpace(PDPage page) {
  return Guard([&] {
    const Ref<PageContent> content = PageContent::Of(page);
    // The page content holds the reference, since the caller gets a bare pointer that owns
    // nothing. A later call puts a newly found space in its place, so the earlier pointer must not
    // be relied on after that.
    content->group_space = StatedGroupSpace(page);
    return reinterpret_cast<VexelColorSpace>(content->group_space.get());
  });
}
