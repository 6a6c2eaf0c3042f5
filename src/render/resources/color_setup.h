// What the device colour spaces stand for in one content of a drawing, and where it blends.
#pragma once

#include <array>

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"
#include "graphics/ports/port.h"
#include "runtime/memory.h"
#include "zolf/document.h"

namespace zolf {

// The drawing parameters of the same names.
struct ColorSetupFlags {
  bool do_not_substitute_working_spaces = false;
  bool proofing = false;
  bool working_spaces_only_for_change = false;
  bool is_printing = false;
  bool is_ps_printing = false;
  bool is_printing_ref_xobject = false;

  bool operator==(const ColorSetupFlags&) const = default;
};

// For gray, RGB and CMYK.
using DeviceSpaceTable = std::array<Ref<const vexel::ColorSpace>, 3>;

// It works the spaces out when they are first asked for.
class ColorSetupObject : public RefCounted {
 public:
  ColorSetupObject(CosDict content, CosDict resources, const ColorSetupFlags& flags = {});

  // The set-up of a nested content with resources of its own. It is asked for at every Do, and may
  // be this very object.
  Ref<ColorSetupObject> ForNested(CosDict content, CosDict resources);

  const ColorSetupFlags& flags() const { return flags_; }
  // The family of what the drawing goes into, CMYK unless it is said; a change sets the device
  // spaces to be worked out again.
  void SetOutputFamily(vexel::ColorFamily family);
  // What DeviceGray, DeviceRGB or DeviceCMYK stands for.
  const Ref<const vexel::ColorSpace>& DeviceSpace(vexel::ColorFamily family);
  // Null stands for the working space, whose profile is not looked for until a colour needs it.
  // Gray is never null.
  const DeviceSpaceTable& DeviceSpaces() {
    if (!spaces_[0]) Prepare();
    return spaces_;
  }
  // The space of the page's group, of the output intent, or of the preferences. Raises
  // kErrBadTransparencyGroup when the page names one in which colours cannot be blended.
  Ref<const vexel::ColorSpace> GetBlendingSpace();
  // Whether the switches let a working space stand for a device space: with working spaces only
  // for change off, when `required` is off; with it on, when `kind` is not the output's `output`
  // kind and the drawing is not for PostScript printing.
  bool TestSwitches(vexel::ColorFamily kind, vexel::ColorFamily output, bool required) const;

 private:
  void Prepare();
  Ref<const vexel::ColorSpace> SubstituteFor(vexel::ColorFamily family) const;
  void InstallDefaultSpaces();
  Ref<const vexel::ColorSpace> PageGroupSpace();
  Ref<const vexel::ColorSpace> OuterBlendingSpace() const;

  const PDDoc doc_;
  const CosDict content_;
  const CosDict resources_;
  const ColorSetupFlags flags_;
  Ref<ColorSetupObject> parent_;
  vexel::ColorFamily output_family_ = vexel::ColorFamily::kCmyk;
  Ref<const vexel::ColorSpace> output_intent_;
  DeviceSpaceTable spaces_;
};

// The family of what a port draws into: that of a raster's pixels, RGB for gray ones, and CMYK for
// a port that is no raster, such as a printer's.
vexel::ColorFamily OutputFamilyOf(const vexel::Port& port);

}  // namespace zolf
