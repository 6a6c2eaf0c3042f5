// Drawing in the user's own colours, for those who cannot read the document's.
#pragma once

#include <array>
#include <map>
#include <optional>

#include "render/interpreter/content_params.h"
#include "runtime/slots.h"

namespace zolf {

using RgbColor = std::array<float, 3>;

struct ColorReplacement {
  static constexpr Layer kLayer = Layer::kRender;

  bool on = false;
  bool replaces_all = false;  // and not just black text
  bool includes_line_art = false;
  RgbColor background{1, 1, 1};
  RgbColor foreground{};
};

inline ColorReplacement& ColorReplacementPreference() { return ThreadSlot<ColorReplacement>(); }

// `color` itself, or made darker or lighter until its contrast ratio to `reference` is `target`;
// black or white if it cannot be.
RgbColor AdjustColorContrast(const RgbColor& reference, const RgbColor& color, double target);

class UserColors final : public ColorReplacer {
 public:
  // A rectangle that covers most of `area`, in the port's user space, is a background.
  UserColors(const ColorReplacement& settings, const vexel::Rect& area)
      : settings_(settings), area_(area) {}

  Ref<const vexel::Paint> GraphicPaint(const ContentColor& color, const vexel::Path* path,
                                       const vexel::Matrix& ctm) override;
  Ref<const vexel::Paint> StrokePaint(const ContentColor& color) override;
  Ref<const vexel::Paint> TextPaint(const ContentColor& color) override;
  bool HidesShadings() const override { return settings_.includes_line_art; }

 private:
  Ref<const vexel::Paint> LineArtPaint(const ContentColor& color);
  bool CoversArea(const vexel::Path& path, const vexel::Matrix& ctm) const;
  bool IsBackground(const ContentColor& color) const;

  const ColorReplacement settings_;
  const vexel::Rect area_;
  std::optional<ContentColor> background_;  // nothing: white
  // The readable colour found for each colour that a drawing paints: a search can take many
  // thousand steps.
  std::map<RgbColor, RgbColor> readable_;
};

}  // namespace zolf
