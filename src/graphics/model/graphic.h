// The things that a port is given: leaves, the attributes of groups, and markers.
//
// Every matrix of a leaf or a group's attributes maps into the "enclosing space": the content
// space of the group around it, or the port's user space at the top. A producer that leaves all
// group matrices at the identity simply passes its current transformation everywhere.
#pragma once

#include <optional>

#include "graphics/model/halftone.h"
#include "graphics/model/paint.h"
#include "graphics/model/shape.h"

namespace zolf::vexel {

enum class BlendMode : uint8_t {
  kNormal = 0,  // also Compatible
  kMultiply = 1,
  kScreen = 2,
  kDifference = 3,
  kDarken = 4,
  kLighten = 5,
  kColorDodge = 6,
  kColorBurn = 7,
  kExclusion = 8,
  kHardLight = 9,
  kOverlay = 10,
  kSoftLight = 11,
  kHue = 12,
  kSaturation = 13,
  kColor = 14,
  kLuminosity = 15,
};

// How a leaf or a transparency group meets its backdrop (ISO 32000-1, 11.6.4).
struct Compositing {
  float alpha = 1;
  BlendMode blend_mode = BlendMode::kNormal;
  bool alpha_is_shape = false;
  Ref<const SoftMask> soft_mask;
  Matrix soft_mask_matrix;  // the space of the mask's content to the enclosing space

  bool IsOpaque() const { return alpha >= 1 && blend_mode == BlendMode::kNormal && !soft_mask; }
};

// How a leaf's colours become the device's (ISO 32000-1, 8.6.7 and clause 10). Null means default.
struct ColorRendering {
  Intent intent = Intent::kRelativeColorimetric;
  bool overprint = false;
  bool nonzero_overprint = false;  // overprint mode 1
  Ref<const Function> black_generation;
  Ref<const Function> undercolor_removal;
  Ref<const TransferFunctions> transfer;
  Ref<const Halftone> halftone;

  bool operator==(const ColorRendering&) const = default;
};

// The optional-content items that a graphic depends on; it is shown when all of them are visible.
class LayerList final : public RefCounted {
 public:
  // An item that is never visible, for text that is only there to be found.
  static constexpr uint16_t kInvisible = 0xFFFF;

  explicit LayerList(Vector<uint16_t> list) : items(std::move(list)) {}

  const Vector<uint16_t> items;
};

// A shape filled with a paint.
struct Leaf {
  static constexpr uint32_t kFauxFont = 0x80000000;
  // Text whose Type 3 glyphs take the leaf's paint even where they set colours of their own.
  static constexpr uint32_t kStencilGlyphs = 0x40000000;
  // An empty paint: the leaf is left out, as an uncoloured pattern with no colour space is.
  static constexpr uint32_t kPaintsNothing = 0x20000000;

  Ref<const Shape> shape;
  Matrix matrix;  // the space of the shape to the enclosing space
  // Null only inside a Type 3 glyph or an uncoloured pattern: the paint of what uses it.
  Ref<const Paint> paint;
  Matrix paint_matrix;  // image, pattern or shading space to the enclosing space
  Compositing compositing;
  ColorRendering rendering;
  uint32_t flags = 0;
  Ref<const LayerList> layers;
  Ref<const RefCounted> user_data;

  // A colour image (with its own mask, if any) on the unit square of `matrix`.
  static Leaf ForImage(Ref<const Image> image, const Matrix& matrix);
};

// What makes a group a transparency group (ISO 32000-1, 11.4). A group that would change nothing
// (not isolated, not knockout, opaque) costs nothing.
struct Transparency {
  bool isolated = false;
  bool knockout = false;
  // The blending space of an isolated group. Null, or one that is not gray, RGB or CMYK, means the
  // parent's, which a group that is not isolated always has.
  Ref<const ColorSpace> color_space;
  // For the isolated group around a whole page: Separation spaces whose inks are kept apart inside
  // it, so that they overprint, and are simulated when the group is composited.
  Vector<Ref<const ColorSpace>> spots;
  Compositing compositing;
  Intent intent = Intent::kRelativeColorimetric;
};

// A group clips, transforms or composites its content, or only holds it together.
struct GroupAttributes {
  Matrix matrix;          // the space of the content to the enclosing space
  Ref<const Shape> clip;  // null: none
  Matrix clip_matrix;     // the space of the clip to the enclosing space
  std::optional<Transparency> transparency;
  Ref<const LayerList> layers;
  Ref<const ValueDict> metadata;  // named dictionaries, such as OPI's
  Ref<const RefCounted> user_data;

  static GroupAttributes ForClip(Ref<const Shape> clip, const Matrix& clip_matrix = {});
};

// Tells ports that write documents where something begins or ends, or carries what only they can
// use (PostScript fragments). It is never drawn.
struct Marker {
  String key;
  Ref<const ValueDict> info;  // null for an end marker
};

}  // namespace zolf::vexel
