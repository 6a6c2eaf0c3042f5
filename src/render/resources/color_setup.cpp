/*
 * Works out which colour space each device family stands for in a piece of content, and in which
 * space that content blends. DeviceSpaces() fills the table on first use through Prepare(): the
 * outermost object starts from the output intent, the preferences and the print switches, a nested
 * one copies its parent's table, and the Default spaces of the object's own resources are laid
 * over that. Blending is settled by the outermost object. Gray's entry doubles as the mark that
 * the table is ready, so it must be filled before a colour space is acquired here.
 */
#include "render/resources/color_setup.h"

#include <algorithm>
#include <utility>

#include "document/color_preferences.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "graphics/ports/raster_port.h"
#include "render/resources/color_settings.h"
#include "render/resources/resources.h"

namespace zolf {
namespace {

using vexel::ColorSpace;
using Family = vexel::ColorFamily;

constexpr Family kFamilies[] = {Family::kGray, Family::kRgb, Family::kCmyk};
// Runs in step with kFamilies, DeviceSpaceTable and the preferences' suppress_icc_spaces: index 1
// is RGB in each.
constexpr KSAtom kDefaultKeys[] = {atoms::DefaultGray, atoms::DefaultRGB, atoms::DefaultCMYK};

}  // namespace

ColorSetupObject::ColorSetupObject(CosDict content, CosDict resources, const ColorSetupFlags& flags)
    : doc_(FindDocument(content)), content_(content), resources_(resources), flags_(flags) {}

Ref<ColorSetupObject> ColorSetupObject::ForNested(CosDict content, CosDict resources) {
  const CosDict named = resources.FindDict(atoms::ColorSpace);
  // Without a Default space of its own, nested content would get the same table, so this object is
  // shared instead of a new one being made for every Do.
  if (!named || std::none_of(std::begin(kDefaultKeys), std::end(kDefaultKeys),
                             [&](KSAtom key) { return named.Has(key); })) {
    return Ref(this);
  }
  const auto nested = MakeRef<ColorSetupObject>(content, resources, flags_);
  nested->parent_ = Ref(this);
  return nested;
}

void ColorSetupObject::SetOutputFamily(Family family) {
  // Clearing the table resets the gray entry, which makes the next DeviceSpaces() prepare it anew.
  if (std::exchange(output_family_, family) != family) spaces_ = {};
}

const Ref<const ColorSpace>& ColorSetupObject::DeviceSpace(Family family) {
  const Ref<const ColorSpace>& space = DeviceSpaces()[static_cast<size_t>(family)];
  return space ? space : WorkingSpace(family);
}

void ColorSetupObject::Prepare() {
  // If a read below raises, the half-made table is emptied, since its gray entry would otherwise
  // make it pass for finished.
  ScopeExit undo([this] { spaces_ = {}; });
  if (parent_) {
    spaces_ = parent_->DeviceSpaces();
  } else {
    if (doc_) output_intent_ = OutputIntentSpace(doc_);
    for (const Family family : kFamilies)
      spaces_[static_cast<size_t>(family)] = SubstituteFor(family);
  }
  if (doc_) InstallDefaultSpaces();
  undo.Dismiss();
}

Ref<const ColorSpace> ColorSetupObject::SubstituteFor(Family family) const {
  if (family == Family::kGray || flags_.do_not_substitute_working_spaces ||
      ColorPrefs().no_working_space[static_cast<size_t>(family)]) {
    return PlainDeviceSpace(family);
  }
  // A printer takes CMYK as it comes.
  const bool is_printing = flags_.is_printing || flags_.is_ps_printing;
  const bool substitutes = TestSwitches(family, output_family_, is_printing);
  if (!substitutes && !(is_printing && flags_.proofing)) return PlainDeviceSpace(family);
  const Ref<const ColorSpace> preferred = substitutes ? output_intent_ : OuterBlendingSpace();
  // RGB for CMYK output with working_spaces_only_for_change on, and no PostScript printing, passes
  // the test; a CMYK output intent does not fit it, so null is returned and DeviceSpace() turns to
  // WorkingSpace().
  return preferred && preferred->family() == family ? preferred : nullptr;
}

bool ColorSetupObject::TestSwitches(Family kind, Family output, bool required) const {
  if (!flags_.working_spaces_only_for_change) return !required;
  // PostScript printing is printing too.
  const bool is_printing = flags_.is_printing || flags_.is_ps_printing;
  return kind != output && (!is_printing || !flags_.is_ps_printing);
}

// ISO 32000-1, 8.6.5.6. A default that cannot be used counts as absent.
void ColorSetupObject::InstallDefaultSpaces() {
  const CosDict named = resources_.FindDict(atoms::ColorSpace);
  // Reads go through `*this`, so a DefaultRGB whose alternate is DeviceRGB asks DeviceSpace() for
  // RGB. It finds the table as it was before the defaults, because results gather in `installed`;
  // no default depends on the order of the loop.
  DeviceSpaceTable installed = spaces_;
  for (size_t i = 0; i < installed.size(); ++i) {
    if (ColorPrefs().suppress_icc_spaces[i]) continue;
    TryPageRead([&] {
      const CosValue object = named.Get(kDefaultKeys[i]);
      if (!object) return;
      const Ref<const ColorSpaceResource> found =
          AcquireColorSpace({doc_, resources_, *this}, object);
      // is_pattern is tested first, because a lone Pattern has a null space.
      if (!found->is_pattern && found->space->profile() && found->space->family() == kFamilies[i]) {
        installed[i] = found->space;
      }
    });
  }
  spaces_ = std::move(installed);
}

Ref<const ColorSpace> ColorSetupObject::GetBlendingSpace() {
  if (parent_) return parent_->GetBlendingSpace();
  // Called for its effect: Prepare() sets output_intent_, which OuterBlendingSpace() reads.
  DeviceSpaces();
  const Ref<const ColorSpace> own = PageGroupSpace();
  // A page blends in the space that its group names, as viewers do, before the output intent's.
  return own ? own : OuterBlendingSpace();
}

Ref<const ColorSpace> ColorSetupObject::PageGroupSpace() {
  const CosDict group = content_.FindDict(atoms::Group);
  if (!doc_ || !group.HasName(atoms::S, atoms::Transparency) || !group.Has(atoms::CS))
    return nullptr;
  const Ref<const ColorSpaceResource> stated =
      AcquireColorSpace({doc_, resources_, *this}, group.Get(atoms::CS));
  Require(!stated->is_pattern && stated->space->IsProcess(), kErrBadTransparencyGroup);
  const Ref<const kce::Profile>& profile = stated->space->profile();
  Require(!profile || profile->can_be_destination(), kErrBadTransparencyGroup);
  return stated->space;
}

Ref<const ColorSpace> ColorSetupObject::OuterBlendingSpace() const {
  const ColorPreferences& prefs = ColorPrefs();
  if (output_intent_) return output_intent_;
  if (prefs.blending_space) return prefs.blending_space;
  return WorkingSpace(prefs.blend_in_working_rgb ? Family::kRgb : Family::kCmyk);
}

Family OutputFamilyOf(const vexel::Port& port) {
  if (port.type() != vexel::PortType::kRaster) return Family::kCmyk;
  const Ref<const ColorSpace>& pixels =
      static_cast<const vexel::RasterPort&>(port).raster().color_space;
  // A raster with no colour space counts as RGB.
  return pixels && pixels->family() == Family::kCmyk ? Family::kCmyk : Family::kRgb;
}

}  // namespace zolf
