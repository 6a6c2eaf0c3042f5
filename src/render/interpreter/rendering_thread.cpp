#include "render/interpreter/rendering_thread.h"

#include <chrono>
#include <thread>

#include "document/pages/page_errors.h"
#include "graphics/ports/recording_port.h"
#include "render/interpreter/drawing.h"
#include "render/interpreter/run_context.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// The rendering thread that is at work for this library thread. Each library thread has its own,
// so that one host thread's drawing never stops another's.
struct ActiveRenderingThread {
  static constexpr Layer kLayer = Layer::kRender;
  KSRenderingThread* thread = nullptr;
};

// So that the interpreter and the port do not contend without pause.
constexpr auto kBetweenPasses = std::chrono::milliseconds(1);

}  // namespace

KSRenderingThread::~KSRenderingThread() { StopAndWait(); }

KSRenderingThread::PassStatus KSRenderingThread::RenderPass(GXMachine& machine) {
  auto answer = kGoOn;
  vexel::DrawStatus drawn = vexel::DrawStatus::kStopped;
  // A graphic that cannot be drawn costs only itself: the iterator has passed it.
  for (;;) {
    machine.context_->images->TakeNotArrived();
    const KSErrorCode error = Try([&] {
      drawn = machine.port_->Draw(*machine.iterator_, [&] {
        answer = YieldCallback(machine);
        return answer != kGoOn;
      });
    });
    if (!error) break;
    if (error == kErrUserStop) {
      machine.cancelled_ = true;
      return PassStatus::kStopped;
    }
    // An image whose data has not arrived yet is left out, and what follows it is drawn.
    if (error == kErrBytesNotReady && machine.context_->images->TakeNotArrived()) {
      machine.images_missing_ = true;
      continue;
    }
    if (IsPassingError(error)) {
      machine.render_error_ = error;
      return PassStatus::kFailed;
    }
    if (!machine.graphic_error_) machine.graphic_error_ = error;
  }
  if (drawn == vexel::DrawStatus::kComplete) return PassStatus::kComplete;
  return answer == kImageUnfinished ? PassStatus::kImageUnfinished : PassStatus::kStopped;
}

void KSRenderingThread::Render(GXMachine& machine) {
  if (!machine.iterator_) {
    machine.iterator_ = std::make_unique<vexel::GraphicIterator>(machine.tree_->root());
    machine.port_depth_ = machine.port_->open_groups();
  }
  machine.render_error_ = kNoError;
  for (bool first = true;; first = false) {
    if (!first) std::this_thread::sleep_for(kBetweenPasses);
    const PassStatus status = RenderPass(machine);
    if (machine.render_error_ == kErrBytesNotReady) {
      machine.render_error_ = kNoError;
      Raise(kErrBytesNotReady);
    }
    if (machine.cancelled_ || machine.render_error_ || status == PassStatus::kFailed ||
        status == PassStatus::kComplete) {
      FinishRendering(machine, status);
      return;
    }
    // Without a thread one pass is all; with one, the next batch of content starts it again.
    if (!machine.thread_ || !machine.interpreted() || status == PassStatus::kImageUnfinished ||
        !ShouldGoOn(machine)) {
      return;
    }
  }
}

void KSRenderingThread::FinishRendering(GXMachine& machine, PassStatus status) {
  // What a pass left open is composited as it stands.
  machine.iterator_.reset();
  const ScopeExit rendered([&] { machine.state_ = GXMachine::kRendered; });
  Try([&] { machine.port_->EndGroupsDownTo(machine.port_depth_); });
  if (status == PassStatus::kFailed) {
    machine.Report(machine.render_error_ ? machine.render_error_ : kErrDrawing);
  } else if (machine.render_error_) {
    machine.Report(machine.render_error_);
  }
  if (machine.graphic_error_) machine.Report(std::exchange(machine.graphic_error_, kNoError));
}

KSRenderingThread::YieldAnswer KSRenderingThread::YieldCallback(GXMachine& machine) {
  KSRenderingThread* const thread = machine.thread_;
  if (thread && thread->StopRequested()) return kStopPass;
  // The host's cancel procedure is asked on the drawing's own thread only; a rendering thread
  // hears of a cancel through the machine.
  if (!thread && !machine.cancelled_) {
    machine.context_->PollCancel();
    if (machine.context_->stopped()) machine.cancelled_ = true;
  }
  if (machine.cancelled_) return kStopPass;
  return ShouldGoOn(machine) ? kGoOn : kStopPass;
}

bool KSRenderingThread::ShouldGoOn(GXMachine& machine) {
  if (KSRenderingThread* const thread = machine.thread_) return !thread->StopRequested();
  return !(machine.options_.should_yield && machine.options_.should_yield());
}

bool KSRenderingThread::StopRequested() {
  return state() == kRunning && TakeMessage() == kStopMessage;
}

bool KSRenderingThread::OnStart() {
  if (!KSRenderingThreadStopPrevious()) return false;
  ThreadSlot<ActiveRenderingThread>().thread = this;
  return true;
}

void KSRenderingThread::Run() {
  if (GXMachine* const drawing = machine()) Render(*drawing);
}

bool KSRenderingThread::OnCompleted(uint32_t kind) {
  ActiveRenderingThread& active = ThreadSlot<ActiveRenderingThread>();
  if (active.thread == this) active.thread = nullptr;
  if (kind == kCompleted && machine()) Retire();
  return false;
}

void KSRenderingThread::Retire() {
  Detach();
  if (KSThreadManager* const owner = manager()) owner->DestroyThread(this);
}

void KSRenderingThread::Detach() {
  if (GXMachine* const drawing = machine_.exchange(nullptr)) drawing->thread_ = nullptr;
}

bool KSRenderingThreadStopPrevious() {
  ActiveRenderingThread& active = ThreadSlot<ActiveRenderingThread>();
  if (KSRenderingThread* const thread = active.thread) {
    uint32_t result = 0;
    if (!thread->RequestStop(true) || !thread->WaitUntilDone(&result)) return false;
    if (result == KSThread::kCompleted) {
      thread->Retire();
    } else if (GXMachine* const drawing = thread->machine()) {
      drawing->thread_ = nullptr;
    }
  }
  active.thread = nullptr;
  return true;
}

KSBool KSRenderingThreadIsActive() {
  const ActiveRenderingThread* active = FindThreadSlot<ActiveRenderingThread>();
  return active && active->thread;
}

void KSRenderingThreadRelease(KSRenderingThread& thread) {
  thread.StopAndWait();
  if (ActiveRenderingThread* active = FindThreadSlot<ActiveRenderingThread>();
      active && active->thread == &thread) {
    active->thread = nullptr;
  }
  thread.Detach();
  if (KSThreadManager* const owner = thread.manager()) {
    owner->DestroyThread(&thread);
  } else {
    delete &thread;
  }
}

}  // namespace zolf
