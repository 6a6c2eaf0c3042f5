// Small things that every kind of drawing does to its port.
#pragma once

#include <optional>

#include "graphics/ports/raster_port.h"
#include "render/page/draw_options.h"

namespace zolf {

// Ends the groups that were begun while it lived, also after a raise, so that what they hold shows.
class GroupScope {
 public:
  explicit GroupScope(vexel::Port& port) : port_(port), depth_(port.open_groups()) {}
  GroupScope(const GroupScope&) = delete;
  GroupScope& operator=(const GroupScope&) = delete;
  ~GroupScope();

  // These are false when nothing could show any more.
  [[nodiscard]] bool Begin(const vexel::GroupAttributes& group) { return port_.BeginGroup(group); }
  [[nodiscard]] bool Clip(const std::optional<vexel::Rect>& area);
  // Unlike the destructor, it passes errors on.
  void End() { port_.EndGroupsDownTo(depth_); }

 private:
  vexel::Port& port_;
  const int depth_;
};

// White, unless the drawing or the user has chosen a colour.
Ref<const vexel::Paint> PageBackground(const DrawOptions& options = {});
// In a raster it covers every pixel that `area` touches.
void EraseWithPageBackground(vexel::Port& port, const vexel::Rect& area,
                             const DrawOptions& options = {});

// With the thread's glyph cache and colour preferences, until a drawing sets its own
// (SetRasterDrawingOptions). `antialias` is of AntialiasLevel bits.
vexel::RasterOptions MakeRasterOptions(uint32_t antialias);
// Tells a raster port what the drawing asks of it: whether it simulates overprint, and whether
// it compensates black points.
void SetRasterDrawingOptions(vexel::Port& port, const DrawOptions& options);
// Brings the pixels of a raster port up to date.
void FlushIfRaster(vexel::Port& port);

// The space of a display's pixels: gray or RGB.
Ref<const vexel::ColorSpace> DisplaySpace(vexel::ColorFamily family);

}  // namespace zolf
