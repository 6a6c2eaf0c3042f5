// Running a content into a port. To have a display tree, or bounds, use a vexel::RecordingPort.
// Whatever happens, no group of the content stays open on the port once its run is over.
#pragma once

#include <functional>
#include <memory>

#include "render/interpreter/content_params.h"

namespace zolf {

class IPParser;
class RunContext;

// One pass. Raises the error of an operator that failed; what was drawn until then stays.
RunSummary DrawContent(const ContentParams& params, vexel::Port& port);

struct MachineOptions {
  vexel::Rect area;  // in the content's user space: what erasing and matting cover
  Ref<const vexel::Paint> background;  // null: white
  bool lazy_erase = false;
  bool proof_paper_white = false;
  bool matte_at_end = false;
  bool raise_if_busy = false;  // stop, to be resumed, and do not wait for bytes
  int target_xobject = -1;
  std::function<bool()> should_yield;  // asked after each batch; true stops for now
};

struct IEDrawResult {
  bool cancelled = false;
  bool done = false;
  bool target_reached = false;
  bool target_drawn = false;
  bool images_complete = false;
};

// A drawing that can be left and resumed. It asks `should_cancel` about twice a second.
class GXMachine {
 public:
  GXMachine(ContentParams params, Ref<vexel::Port> port, MachineOptions options);
  GXMachine(const GXMachine&) = delete;
  GXMachine& operator=(const GXMachine&) = delete;
  ~GXMachine();

  // Runs or resumes. An operator's error is reported as kErrPageHasErrors, which is then raised.
  // So is kErrBadNestedContent, when a run is resumed after an XObject failed.
  IEDrawResult Draw();
  const RunSummary& summary() const;

 private:
  void Begin();
  void End();
  KSErrorCode Interpret();
  void PaintArea(vexel::BlendMode blend_mode);
  bool ProofsPaperWhite() const;
  void Report(KSErrorCode code) const;
  IEDrawResult Result() const;

  const Ref<vexel::Port> port_;
  const MachineOptions options_;
  std::unique_ptr<RunContext> context_;
  std::unique_ptr<IPParser> parser_;  // null until the drawing has begun
};

}  // namespace zolf
