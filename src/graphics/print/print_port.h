// The port that a print session hands out in "DrawPage": the display tree's port with the few
// drawing calls that print code makes around a page (saving and restoring, clipping to
// rectangles, concatenating matrices), its option word and its colour pipeline.
#pragma once

#include <functional>

#include "graphics/ports/port.h"
#include "graphics/print/print_stream.h"

namespace zolf::vexel {

// Option bits of a print port.
enum PrintPortOption : uint32_t {
  kPrintPortAsBitmap = 1,      // draw what follows as pixels
  kPrintPortBitmapImages = 2,  // with its images
};

// One step of a colour pipeline: what a paint becomes before the port writes it.
class ColorPipeline;
class ColorSegment : public RefCounted {
 public:
  // Null keeps the paint as it is.
  virtual Ref<const Paint> Map(const Paint& paint) const = 0;
  // For ports that keep what is drawn (the flattening port): a segment may draw a leaf, its paint
  // already mapped, as other leaves (what a Type 3 glyph's procedure draws, a pattern's cells)
  // into `into`, and answers true; what it draws goes through `pipeline` again. `depth` counts
  // the unrollings that this one is inside of.
  virtual bool Unroll(const Leaf&, const ColorPipeline&, Port&, int /*depth*/) const {
    return false;
  }
};

// Segments run in the order in which they were appended.
class ColorPipeline final : public RefCounted {
 public:
  static Ref<ColorPipeline> New() { return MakeRef<ColorPipeline>(); }
  void AppendSegment(Ref<const ColorSegment> segment) { segments_.push_back(std::move(segment)); }
  size_t SegmentCount() const { return segments_.size(); }
  // The paint after every segment; `paint` itself when none changes it.
  Ref<const Paint> Apply(const Ref<const Paint>& paint) const;
  // True when a segment, the first that does, drew the leaf into `into` as other leaves.
  bool Unroll(const Leaf& leaf, Port& into, int depth = 0) const;

 private:
  Vector<Ref<const ColorSegment>> segments_;
};

// Writes PostScript of the caller's into the output where it stands (an EPS client's data).
class EpsClient : public RefCounted {
 public:
  virtual void WriteEpsData(PrintStream& output) const = 0;
};

class PrintPort : public Port {
 public:
  // A print port that passes everything on to `inner` (a raster port of a device, say).
  static Ref<PrintPort> Wrap(Ref<Port> inner);

  // The option word; a set holds for what is drawn afterwards.
  uint32_t options() const { return options_; }
  void SetOptions(uint32_t options) { options_ = options; }

  // The drawing calls. A path is built with Rect and used by Clip (which keeps it for the next
  // NewPath) or dropped by NewPath. GRestore without a GSave raises kErrBadParameter.
  void GSave();
  void GRestore();
  void Rect(double x, double y, double width, double height);
  void Clip();
  void NewPath();
  // Holds for what is drawn until the matching GRestore.
  void ConcatCTM(const Matrix& matrix);
  // Fills the path with the paint, as the drawing calls' fill does.
  void Fill(Ref<const Paint> paint);
  int save_depth() const { return static_cast<int>(saves_.size()); }

  void InstallPipeline(Ref<ColorPipeline> pipeline) { pipeline_ = std::move(pipeline); }
  const Ref<ColorPipeline>& pipeline() const { return pipeline_; }

  // Null unless the port flattens transparency (issue of the flattener).
  virtual PrintPort* AsFlatteningPort() { return nullptr; }

  // Places the client's PostScript at the current point of the output, under the port's matrix,
  // inside a save and restore. Raises kErrUnfilledSelector on a port that writes no PostScript.
  virtual void PaintEps(const EpsClient& client);
  // Writes a DSC comment line (without its line end) into the output where it stands; ignored by
  // ports that write no PostScript.
  virtual void Comment(std::string_view /*line*/) {}

 protected:
  // Paints are mapped through the pipeline before they reach the port's drawing.
  Leaf MapPaints(const Leaf& leaf) const;
  // True while a drawing call's clip or matrix left nothing that could show.
  bool suppressed() const { return suppressed_from_ >= 0; }

 private:
  struct Saved {
    Matrix matrix;
    int groups;
  };
  void BeginCallGroup(const GroupAttributes& attributes);

  Vector<Saved> saves_;
  int suppressed_from_ = -1;  // the save depth at which drawing stopped showing
  Path path_;
  uint32_t options_ = 0;
  Ref<ColorPipeline> pipeline_;
};

}  // namespace zolf::vexel
