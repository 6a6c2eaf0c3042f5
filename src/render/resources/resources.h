// The resources that content streams name, read from their dictionaries and kept in the document's
// cache. Nothing here runs content: the interpreter records pattern cells and soft masks itself.
// Each function raises for an object that is not what it should be, null included.
#pragma once

#include <optional>

#include "cos/objects/views.h"
#include "graphics/model/graphic.h"
#include "render/resources/color_setup.h"
#include "zolf/document.h"

namespace zolf {

// Where a resource is used.
struct ResourceScope {
  PDDoc doc;
  CosDict resources;
  ColorSetupObject& colors;
};

struct ColorSpaceResource : RefCounted {
  bool is_pattern = false;
  // It was named as a device space, whatever stands for that.
  bool is_device = false;
  // It names a working space itself, and so starts at full components.
  bool is_working = false;
  // For a Pattern space the underlying one, which may be null.
  Ref<const vexel::ColorSpace> space;
};

struct TilingPattern {
  CosStream content;
  vexel::Rect bbox;
  double x_step = 0, y_step = 0;
  int tiling_type = 1;
  bool is_colored = true;
};

struct FormResource : RefCounted {
  vexel::Matrix matrix;
  vexel::Rect bbox;
  bool is_transparency_group = false;
  bool isolated = false;
  bool knockout = false;
  CosValue group_color_space;  // may be null
};

struct SoftMaskResource : RefCounted {
  CosStream group;
  vexel::SoftMaskInfo info;  // without its content and bounds
};

// The entries that a graphics state parameter dictionary has (ISO 32000-1, 8.4.5). A null
// reference inside an optional restores the default.
struct EGState : RefCounted {
  struct Dash {
    Vector<float> lengths;
    double phase = 0;
  };
  struct Font {
    CosDict dict;
    float size = 0;
  };

  std::optional<float> line_width, miter_limit, flatness, smoothness, stroke_alpha, fill_alpha;
  std::optional<vexel::LineCap> line_cap;
  std::optional<vexel::LineJoin> line_join;
  std::optional<Dash> dash;
  std::optional<Font> font;
  std::optional<vexel::Intent> intent;
  std::optional<vexel::BlendMode> blend_mode;
  std::optional<bool> stroke_overprint, fill_overprint, stroke_adjust, alpha_is_shape;
  std::optional<bool> text_knockout;
  std::optional<int> overprint_mode;
  std::optional<Ref<const SoftMaskResource>> soft_mask;
  std::optional<Ref<const vexel::Function>> black_generation, undercolor_removal;
  std::optional<Ref<const vexel::TransferFunctions>> transfer;
  std::optional<Ref<const vexel::Halftone>> halftone;
  KSErrorCode fault = kNoError;  // of the first entry that was left out
};

struct PatternResource : RefCounted {
  vexel::Matrix matrix;
  // One of these two is set.
  std::optional<TilingPattern> tiling;
  Ref<const vexel::Shading> shading;
  // A shading pattern's parameters, which hold while it paints; may be null.
  Ref<const EGState> ext_gstate;
};

// `object` is the name of a family or an array.
Ref<const ColorSpaceResource> AcquireColorSpace(const ResourceScope& scope, CosValue object);
Ref<const PatternResource> AcquirePattern(const ResourceScope& scope, CosValue object);
Ref<const vexel::Shading> AcquireShading(const ResourceScope& scope, CosValue object);
Ref<const EGState> AcquireExtGState(const ResourceScope& scope, CosValue object);
Ref<const FormResource> AcquireForm(PDDoc doc, CosValue object);

// The PostScript of a PostScript XObject (or of a form's PS entry), read once, that a PostScript
// printer places where the XObject is drawn.
struct PostScriptResource : RefCounted {
  String data;
};
// Raises kErrUnsupportedFormType for a FormType other than 1, and the stream's error when it
// cannot be read.
Ref<const PostScriptResource> AcquirePostScript(PDDoc doc, CosStream stream);

// RelativeColorimetric for a name that is not known.
vexel::Intent RenderingIntentFromName(std::string_view name);

}  // namespace zolf
