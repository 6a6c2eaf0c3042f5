// The flattening port: it keeps what is drawn into it as a display tree, and shows the tree to
// another port as an opaque equivalent. What no transparency touches goes out unchanged; where
// transparency acts, the result is vector regions of composited colour, or pixels clipped to the
// area when that would take too many regions.
#pragma once

#include <functional>

#include "graphics/flatten/flat_settings.h"
#include "graphics/print/print_port.h"

namespace zolf::vexel {

// Called now and then with the share of the work done (0 to 100). True asks to stop.
using FlatProgress = std::function<bool(float percent)>;
// Whether a target takes an opaque leaf as it is; those it does not take become pixels too.
using FlatAccepts = std::function<bool(const Leaf& leaf)>;

// What showing a page came to.
struct FlatResult {
  bool cancelled = false;
  int areas = 0;         // flattened areas
  int vector_areas = 0;  // of them, made of atomic regions
  int rasters = 0;       // images made
};

// The segments of an installed pipeline that unroll leaves (unroll_segments.h) draw them as other
// leaves before the port keeps them.
class FlatteningPort : public PrintPort {
 public:
  // Blending happens in `blending_space` (gray, RGB or CMYK; null: RGB). `tile`, when not
  // everything, is the part of the target's space that this port shows (the manager's tiles).
  static Ref<FlatteningPort> New(Ref<const FlatSettings> settings,
                                 Ref<const ColorSpace> blending_space,
                                 const vexel::Rect& tile = vexel::Rect::Everything());

  PrintPort* AsFlatteningPort() override { return this; }

  // The port that this one's page is shown to, when it writes PostScript: DSC comment lines and
  // client PostScript, which a display tree cannot hold, go straight there while the page is
  // drawn, under this port's matrix, ahead of the page's flattened graphics. Without it, comments
  // are dropped and client PostScript is refused, as on any port that writes no PostScript.
  // `output` is borrowed and must outlive the drawing.
  void PassPostScriptTo(PrintPort* output) { postscript_output_ = output; }
  void Comment(std::string_view line) override;
  void PaintEps(const EpsClient& client) override;

  // The ink of `separation` stays a plate of its own in what is made of pixels and in composited
  // colours (their space is then a DeviceN one of the blending space's inks and the spots)
  // instead of being converted to the blending space. The first `kMaxSpotPlates` inks are kept;
  // a name given again, "All", "None" and the process inks change nothing. Raises kErrBadParameter
  // for a space that is not a Separation space. Define the plates before drawing.
  virtual void DefineSpotColorPlate(Ref<const ColorSpace> separation) = 0;

  // Ends the open groups and shows everything drawn so far to `target`, at its top level under
  // its current matrix, as graphics without transparency. Clears the port for another page.
  // Raises what the target raises; `progress` may stop it between areas. Without `accepts`, the
  // target takes every opaque leaf.
  virtual FlatResult ShowPage(Port& target, const FlatProgress& progress = {},
                              const FlatAccepts& accepts = {}) = 0;

  static constexpr int kMaxSpotPlates = 27;

 private:
  PrintPort* postscript_output_ = nullptr;
};

// True when the leaf needs flattening: alpha, a soft mask, a blend mode other than Normal, or an
// image with an alpha channel or a soft mask; also overprint unless `preserve_overprint`.
bool NeedsFlattening(const Leaf& leaf, bool preserve_overprint);
// The same of a group's own attributes (its content aside).
bool NeedsFlattening(const GroupAttributes& attributes);

}  // namespace zolf::vexel
