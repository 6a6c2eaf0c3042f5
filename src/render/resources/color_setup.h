// What the device colour spaces stand for in one content of a drawing, and where it blends.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"
#include "runtime/memory.h"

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

class ColorSetupObject : public RefCounted {
 public:
  ColorSetupObject(CosDict content, CosDict resources, const ColorSetupFlags& flags = {});

  // The set-up of a nested content with resources of its own. It is asked for at every Do, and may
  // be this very object.
  Ref<ColorSetupObject> ForNested(CosDict content, CosDict resources);

  const ColorSetupFlags& flags() const { return flags_; }
  // What DeviceGray, DeviceRGB or DeviceCMYK stands for.
  const Ref<const vexel::ColorSpace>& DeviceSpace(vexel::ColorFamily family);
  Ref<const vexel::ColorSpace> GetBlendingSpace();

 private:
  ColorSetupFlags flags_;
};

}  // namespace zolf
