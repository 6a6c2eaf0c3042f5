// What a port over a Windows GDI device adds: the colour space in which the device's colours are
// given.
#pragma once

#include "graphics/model/color_space.h"
#include "graphics/ports/port.h"

namespace zolf::vexel {

class GdiPortInterface {
 public:
  // Non-zero only for a port that draws into a GDI device context.
  virtual int IsWinGDIPort() const = 0;
  // Null: the device's own colours. Answers whether the device took the space.
  virtual bool SetColorSpace(Ref<const ColorSpace> space) = 0;

 protected:
  ~GdiPortInterface() = default;
};

}  // namespace zolf::vexel
