// Rendering a drawing's display tree into its port in passes, on the drawing's thread or on a
// background thread while the interpreter goes on adding to the tree.
#pragma once

#include <atomic>

#include "runtime/background_thread.h"
#include "zolf/base.h"

namespace zolf {

class GXMachine;

// At most one of them renders for a library thread at a time: starting one stops the one before.
class KSRenderingThread final : public KSThread {
 public:
  // The answers of the yield callback.
  enum YieldAnswer : uint8_t { kGoOn = 0, kStopPass = 1, kImageUnfinished = 2 };

  explicit KSRenderingThread(GXMachine* machine) : machine_(machine) {}
  ~KSRenderingThread() override;

  // Renders the machine's tree in passes: one without a thread, and without one only until the
  // interpreter has finished. When the rendering is over the machine's state is kRendered.
  // Raises kErrBytesNotReady when a pass met data that has not arrived; reports other errors
  // through the machine's error procedure, or raises them when it has none.
  static void Render(GXMachine& machine);
  // Asked after each graphic that a pass draws.
  static YieldAnswer YieldCallback(GXMachine& machine);
  // Without a thread the machine's yield procedure decides; with one, only a stop request.
  static bool ShouldGoOn(GXMachine& machine);
  bool StopRequested();

  bool OnStart() override;
  void Run() override;
  bool OnCompleted(uint32_t kind) override;
  const char* GetName() const override { return "RenderingThread"; }

  GXMachine* machine() const { return machine_.load(std::memory_order_acquire); }
  // Parts the thread and its machine.
  void Detach();
  // Detaches the thread and hands it to its manager to destroy.
  void Retire();

 private:
  enum class PassStatus : uint8_t { kComplete, kStopped, kImageUnfinished, kFailed };

  static PassStatus RenderPass(GXMachine& machine);
  // Closes what the passes left open and reports how the rendering ended.
  static void FinishRendering(GXMachine& machine, PassStatus status);
  std::atomic<GXMachine*> machine_;
};

// Stops the calling thread's active rendering thread and waits for it. False when it could not be
// stopped; true also when there was none.
bool KSRenderingThreadStopPrevious();
// Whether the calling thread has an active rendering thread. Entry 540 of the "RaroRudu" table.
KSBool KSRenderingThreadIsActive();
// For a machine that goes away: stops its thread and hands it to the thread's manager to destroy.
void KSRenderingThreadRelease(KSRenderingThread& thread);

}  // namespace zolf
