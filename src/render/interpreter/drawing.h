// Running a content into a port. To have a display tree, or bounds, use a vexel::RecordingPort.
// Whatever happens, no group of the content stays open on the port once its run is over.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "render/interpreter/content_params.h"

namespace zolf::vexel {
class GraphicIterator;
class RecordingPort;
}  // namespace zolf::vexel

namespace zolf {

class IPParser;
class KSRenderingThread;
class RunContext;

// What becomes of the first error of an operator that failed, which costs only itself, once the
// content has been run to its end.
enum class OperatorErrors : uint8_t {
  kRaised,
  kReported,  // to the parameters' error procedure, when they have one
};

// One pass. An error that ends the run is raised; what was drawn until then stays.
RunSummary DrawContent(const ContentParams& params, vexel::Port& port,
                       OperatorErrors operator_errors = OperatorErrors::kRaised);

// Asks `should_cancel` at most once in 30 ticks (about half a second); null for null.
std::function<bool()> Throttled(std::function<bool()> should_cancel);

struct MachineOptions {
  vexel::Rect area;  // in the content's user space: what erasing and matting cover
  Ref<const vexel::Paint> background;  // null: white
  bool lazy_erase = false;
  bool proof_paper_white = false;
  bool matte_at_end = false;
  bool raise_if_busy = false;       // stop, to be resumed, and do not wait for bytes
  bool progressive_images = false;  // told to the images that the drawing reads
  int target_xobject = -1;
  std::function<bool()> should_yield;  // asked after each batch; true stops for now
  // Renders on a background thread of the calling thread's manager, when it has one.
  bool use_rendering_thread = false;
  // The first failed operator goes to the error procedure where it fails, which must not raise.
  bool reports_operator_errors = false;
};

struct IEDrawResult {
  bool cancelled = false;
  bool done = false;
  bool target_reached = false;
  bool target_drawn = false;
  bool images_complete = false;
  bool thread_running = false;
};

// A drawing that can be left and resumed. It asks `should_cancel` about twice a second.
//
// The interpreter builds a display tree, batch by batch, and each batch is followed by a pass that
// renders into the port what the tree holds so far.
class GXMachine {
 public:
  enum State : uint32_t { kNew = 0, kBegun = 1, kRendered = 2, kEnded = 3 };

  GXMachine(ContentParams params, Ref<vexel::Port> port, MachineOptions options);
  GXMachine(const GXMachine&) = delete;
  GXMachine& operator=(const GXMachine&) = delete;
  ~GXMachine();

  // Runs or resumes. An operator's error is reported as kErrPageHasErrors, which is then raised.
  // So is kErrBadNestedContent, when a run is resumed after an XObject failed.
  IEDrawResult Draw();
  const RunSummary& summary() const;
  State state() const { return state_.load(std::memory_order_acquire); }
  KSRenderingThread* rendering_thread() const { return thread_; }

 private:
  friend class KSRenderingThread;
  friend bool KSRenderingThreadStopPrevious();

  KSErrorCode Run();
  void Begin();
  void End();
  KSErrorCode Interpret();
  void Stop();
  void FinishTree();
  // After a batch: renders, or has the rendering thread render.
  void Render();
  KSErrorCode StartRendering();
  void PaintArea(vexel::BlendMode blend_mode);
  bool ProofsPaperWhite() const;
  void Report(KSErrorCode code) const;
  IEDrawResult Result() const;
  bool interpreted() const;
  bool Cancelled() const;

  const Ref<vexel::Port> port_;
  const MachineOptions options_;
  std::unique_ptr<RunContext> context_;
  std::unique_ptr<vexel::RecordingPort> tree_;  // what the interpreter builds
  std::unique_ptr<IPParser> parser_;            // null until the drawing has begun
  std::atomic<State> state_ = kNew;
  std::atomic<bool> cancelled_ = false;  // the summary's flag, for the rendering thread
  std::atomic<bool> interpreted_ = false;

  // What the passes keep, which only the thread that renders touches.
  std::unique_ptr<vexel::GraphicIterator> iterator_;
  int port_depth_ = 0;  // the groups that were open on the port before the first pass
  KSErrorCode render_error_ = kNoError;   // ends the rendering
  KSErrorCode graphic_error_ = kNoError;  // of the first graphic that could not be drawn
  bool images_missing_ = false;           // an image was left out: its data had not arrived
  KSRenderingThread* thread_ = nullptr;   // its manager owns it
};

}  // namespace zolf
