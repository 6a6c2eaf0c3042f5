// A small image for the tests that place one: two gray samples, 1 and 2, in an XObject.
#pragma once

#include <cstdint>

#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"

namespace zolf::test {

// An image XObject 2 samples wide and 1 high, placed by `at`; the caller releases it.
inline PDEImage TwoSampleGrayImage(const KSFixedMatrix& at) {
  PDEImageAttrs attrs{};
  attrs.flags = kPDEImageAttrXObject;
  attrs.width = 2;
  attrs.height = 1;
  attrs.bits_per_component = 8;
  attrs.intent = 0xFFFFFFFF;
  const PDEColorSpace gray = PDEColorSpaceCreateFromName(atoms::DeviceGray);
  const uint8_t samples[] = {1, 2};
  const PDEImage image =
      PDEImageCreate(&attrs, sizeof attrs, &at, 0, gray, nullptr, nullptr, nullptr, samples, 0);
  PDERelease(reinterpret_cast<PDEObject>(gray));
  return image;
}

}  // namespace zolf::test
