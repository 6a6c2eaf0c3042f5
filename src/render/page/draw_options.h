// The options of one drawing, which callers give as flags or as a cabinet.
#pragma once

#include <cstdint>

#include "render/page/color_replacement.h"
#include "render/resources/color_setup.h"
#include "zolf/draw.h"

namespace zolf {

// The bits of the antialias preference.
enum AntialiasLevel : uint32_t {
  kAntialiasText = 0x1,
  kAntialiasLineArt = 0x2,
  kAntialiasImages = 0x10,
};

struct DrawOptions {
  static DrawOptions FromFlags(PDPageDrawFlags flags, PDSmoothFlags smoothing = 0);
  // A null cabinet is an empty one. Only the keys that the copy of a host's drawing cabinet
  // carries are read: colours, large images (which show as the thread's preference says), soft
  // masks of map images, whether references print and whether the rendering thread draws are not
  // the caller's to choose.
  static DrawOptions FromCab(KSCab cab);

  // Whether any of them is set.
  bool Has(PDPageDrawFlags mask) const { return (flags & mask) != 0; }
  bool IsPrinting() const { return Has(kPDDrawForPrinting | kPDDrawForPostScript); }
  ColorSetupFlags ColorFlags() const;
  // What the page's detectors look at.
  uint32_t DetectorOptions() const;

  PDPageDrawFlags flags = 0;
  uint32_t antialias = 0;
  bool wants_alpha = false;
  uint32_t inline_length_key_flags = 0;
  // A drawing that keeps its display tree renders it on a background thread while it is built.
  bool use_rendering_thread = false;
  // For a printer that selects fonts by name: what text may ask of the font server in place of a
  // font that the system lacks (the request bits of GXFntSvrMakeSystemFont); 0 asks nothing.
  uint32_t system_font_request = 0;
  // In place of the document's colours; nothing draws them as they are.
  std::optional<ColorReplacement> user_colors;
  std::optional<bool> show_large_images;  // nothing: as the thread's preference says
  bool use_gis_soft_masks = true;
  // Reference XObjects are drawn as for printing: their targets' annotations need kPDDrawAnnots.
  bool prints_references = false;
  // Drawn by a PostScript print job, whose annotations print by the job's own rules: printer marks
  // under kPDDrawPrinterMarkAnnots, apart from trap networks; its clients hear only of those it
  // means to print, and an annotation of the general kinds whose rectangle is all zeros is
  // reported as not printed; only those kinds get sequence numbers; and what the annotations'
  // handlers change leaves an unchanged document unchanged.
  bool by_print_job = false;
};

}  // namespace zolf
