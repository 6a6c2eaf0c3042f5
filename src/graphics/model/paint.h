// Paints, which say what colour a shape gets at each point, and soft masks.
#pragma once

#include <initializer_list>
#include <span>
#include <variant>

#include "graphics/model/group.h"
#include "graphics/model/image.h"
#include "graphics/model/shading.h"

namespace zolf::vexel {

class Paint;

struct ConstantPaint {
  Ref<const ColorSpace> color_space;
  Components color{};
};

// The image fills the unit square of the paint's space.
struct ImagePaint {
  Ref<const Image> image;
};

// ISO 32000-1, 8.7.3. All is in pattern space, which is the paint's space. Ports cache a drawn
// cell under the identity of `cell`, so reuse the group when a pattern is used again.
struct TilingPaint {
  Ref<const Group> cell;
  Rect bbox;  // the port clips the cell to it
  double x_step = 0, y_step = 0;
  int tiling_type = 1;
  // Null for a coloured pattern. For an uncoloured one, the constant paint that replaces every
  // paint of the cell.
  Ref<const Paint> color;
  uint32_t id = 0;  // the pattern's object number, for ports that write resources
};

struct ShadingPaint {
  Ref<const Shading> shading;
  bool with_background = true;  // false for the sh operator
};

// The makers raise kErrBadParameter for a missing object or a wrong number of components.
class Paint final : public RefCounted {
 public:
  using Source = std::variant<ConstantPaint, ImagePaint, TilingPaint, ShadingPaint>;

  static Ref<const Paint> Constant(Ref<const ColorSpace> color_space, std::span<const float> color);
  static Ref<const Paint> Gray(float gray);
  static Ref<const Paint> Rgb(float red, float green, float blue);
  static Ref<const Paint> Make(Source source);

  const Source& source() const { return source_; }
  // Null when the paint is of another kind.
  template <typename Kind>
  const Kind* As() const {
    return std::get_if<Kind>(&source_);
  }
  // Null for a coloured tiling pattern.
  const ColorSpace* color_space() const;

 private:
  explicit Paint(Source source);

  Source source_;
};

enum class SoftMaskKind : uint8_t { kLuminosity, kAlpha };

// ISO 32000-1, 11.5 and 11.6.5.2.
struct SoftMaskInfo {
  SoftMaskKind kind = SoftMaskKind::kLuminosity;
  // Drawn over the backdrop. Give it transparency attributes if it is isolated or knockout.
  Ref<const Group> content;
  Rect bounds = Rect::Everything();   // the port clips the content to it
  Ref<const ColorSpace> color_space;  // for luminosity; null: DeviceGray
  Vector<float> backdrop;             // empty: black
  Ref<const Function> transfer;       // null: the identity
};

// Ports cache a drawn mask under its identity and matrix.
class SoftMask final : public RefCounted {
 public:
  // Raises kErrBadParameter when there is no content.
  static Ref<const SoftMask> Make(SoftMaskInfo info);

  const SoftMaskInfo& info() const { return info_; }

 private:
  explicit SoftMask(SoftMaskInfo info);

  SoftMaskInfo info_;
};

}  // namespace zolf::vexel
