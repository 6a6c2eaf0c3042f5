#include "render/interpreter/drawing.h"

#include "document/document.h"
#include "graphics/ports/recording_port.h"
#include "io/files/file.h"
#include "render/interpreter/parser.h"
#include "render/interpreter/rendering_thread.h"
#include "values/time/clock.h"

namespace zolf {

// Hosts pump messages in their cancel procedures, which is too slow to do after every batch.
std::function<bool()> Throttled(std::function<bool()> should_cancel) {
  constexpr uint64_t kTicksBetweenPolls = 30;
  if (!should_cancel) return nullptr;
  return [should_cancel = std::move(should_cancel), next_poll = uint64_t{0}]() mutable {
    const uint64_t now = KSGetTickStamp();
    if (now < next_poll) return false;
    next_poll = now + kTicksBetweenPolls;
    return should_cancel();
  };
}

RunSummary DrawContent(const ContentParams& params, vexel::Port& port,
                       OperatorErrors operator_errors) {
  if (params.colors) params.colors->SetOutputFamily(OutputFamilyOf(port));
  RunContext context(params);
  context.reports_operator_errors =
      operator_errors == OperatorErrors::kReported && params.report_error;
  IPParser parser(context, &port, IEGStateRec::Initial(params.matrix));
  const KSErrorCode error = Try([&] { parser.Run(); });
  // The operators that failed were passed over and the rest was drawn: the drawing did not fail,
  // and the first one's error went where the content's other problems go.
  const bool reported = context.reports_operator_errors && error == parser.skipped_error();
  if (!reported || !parser.read_to_end()) RaiseIfError(error);
  context.summary.operator_failed = parser.skipped_error() != kNoError;
  return context.summary;
}

GXMachine::GXMachine(ContentParams params, Ref<vexel::Port> port, MachineOptions options)
    : port_(std::move(port)), options_(std::move(options)) {
  if (params.colors) params.colors->SetOutputFamily(OutputFamilyOf(*port_));
  if (!params.should_cancel_between_bands)
    params.should_cancel_between_bands = params.should_cancel;
  params.should_cancel = Throttled(std::move(params.should_cancel));
  context_ = std::make_unique<RunContext>(std::move(params));
  context_->reports_operator_errors =
      options_.reports_operator_errors && context_->params.report_error;
}

GXMachine::~GXMachine() {
  // The thread reads the tree, which must outlive it.
  if (thread_) KSRenderingThreadRelease(*thread_);
  // A drawing that is not resumed leaves no group open on the port.
  if (iterator_) Try([this] { port_->EndGroupsDownTo(port_depth_); });
}

const RunSummary& GXMachine::summary() const { return context_->summary; }

IEDrawResult GXMachine::Draw() {
  if (state() != kEnded) {
    context_->summary.cancelled = false;
    cancelled_ = false;
    KSErrorCode error = kNoError;
    // What a run raises is noted where it was caught, and then stands as the run's result.
    if (const KSErrorCode raised = Try([&] { error = Run(); })) {
      LogHandledError(raised, __FILE_NAME__, __LINE__);
      error = raised;
    }
    if (error != kErrBytesNotReady) RaiseIfError(error);
  }
  return Result();
}

KSErrorCode GXMachine::Run() {
  if (state() == kNew) {
    Begin();
    state_ = kBegun;
  }
  // An XObject that failed in an earlier run fails this one, which then ends and reports like
  // any other failed run.
  const bool xobject_had_failed = summary().xobject_failed;
  KSErrorCode error = kNoError;
  if (!parser_->done()) {
    error = Interpret();
  } else if (state() == kBegun) {
    error = StartRendering();
  }
  if (xobject_had_failed) error = kErrBadNestedContent;
  if (state() == kRendered) {
    End();
    state_ = kEnded;
  } else if (error || Cancelled()) {
    End();
  }
  if (error || (parser_->done() && summary().unknown_operators > 1)) Report(kErrPageHasErrors);
  return error;
}

void GXMachine::Begin() {
  if (options_.lazy_erase || (ProofsPaperWhite() && !options_.matte_at_end)) {
    PaintArea(vexel::BlendMode::kNormal);
  }
  tree_ = std::make_unique<vexel::RecordingPort>();
  parser_ = std::make_unique<IPParser>(*context_, tree_.get(),
                                       IEGStateRec::Initial(context_->params.matrix));
  parser_->SetImageOptions(options_.target_xobject >= 0, options_.progressive_images,
                           /*port_options_test=*/false, options_.should_yield != nullptr, this);
}

void GXMachine::End() {
  // The matte goes onto the port, which a running thread may be drawing into.
  if (thread_ && thread_->state() == KSThread::kRunning) KSRenderingThreadStopPrevious();
  if (options_.matte_at_end && summary().painted && ProofsPaperWhite()) {
    PaintArea(vexel::BlendMode::kMultiply);
  }
}

KSErrorCode GXMachine::Interpret() {
  const KSFile file = context_->params.doc->file;
  const KSFileModeBinder mode(file, options_.raise_if_busy, file != nullptr);
  KSErrorCode result = kNoError;
  bool stop = false;
  do {
    const KSErrorCode error = Try([this] { parser_->RunBatch(); });
    if (error == kErrBytesNotReady) {
      stop = true;
    } else if (error == kErrUserStop) {
      context_->summary.cancelled = true;
    } else if (error && !context_->stopped()) {
      result = kErrPageHasErrors;
    }
    if (context_->stopped()) Stop();
    if (parser_->done()) FinishTree();
    if (const KSErrorCode error = Try([this] { Render(); })) {
      LogHandledError(error, __FILE_NAME__, __LINE__);
      if (error == kErrBytesNotReady && options_.raise_if_busy) {
        stop = true;
      } else if (!result) {
        result = error;
      }
    }
    if (Cancelled()) Stop();
    if (result || stop || Cancelled()) break;
    if (!parser_->done()) context_->PollCancel();
    if (Cancelled()) Stop();
  } while (!parser_->done() && !Cancelled() && !(options_.should_yield && options_.should_yield()));
  return result;
}

void GXMachine::Stop() {
  cancelled_ = true;
  parser_->CancelImageProducers();
  if (!parser_->done()) parser_->Finish();
  FinishTree();
}

void GXMachine::FinishTree() {
  // A finished content leaves no group of its own open.
  if (interpreted()) return;
  tree_->Finish();
  interpreted_ = true;
}

bool GXMachine::Cancelled() const { return summary().cancelled || cancelled_; }

bool GXMachine::interpreted() const { return interpreted_.load(std::memory_order_acquire); }

void GXMachine::Render() {
  if (state() == kRendered) return;
  if (options_.use_rendering_thread) {
    KSThreadManagerCallCompletionRoutines();
    KSThreadManager* const manager = KSThreadManager::Get();
    // Without a manager no thread can be had: the passes then run here, as without the option.
    if (!thread_ && (options_.should_yield || !manager) && KSRenderingThreadStopPrevious()) {
      KSRenderingThread::Render(*this);
    }
    if (state() == kRendered || !manager) return;
    if (!thread_) {
      thread_ = new KSRenderingThread(this);
      manager->AddThread(thread_);
    }
    if (thread_->state() == KSThread::kIdle) thread_->Start();
  } else if (KSRenderingThreadStopPrevious()) {
    KSRenderingThread::Render(*this);
  }
}

KSErrorCode GXMachine::StartRendering() {
  const KSErrorCode error = Try([this] { Render(); });
  if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  return error == kErrBytesNotReady && options_.raise_if_busy ? kNoError : error;
}

void GXMachine::PaintArea(vexel::BlendMode blend_mode) {
  if (options_.area.IsNothing()) return;
  vexel::Leaf leaf{.shape = vexel::Shape::Rectangle(options_.area),
                   .matrix = context_->params.matrix,
                   .paint = options_.background ? options_.background : vexel::Paint::Rgb(1, 1, 1)};
  leaf.compositing.blend_mode = blend_mode;
  leaf.rendering.black_generation = leaf.rendering.undercolor_removal =
      vexel::Function::Constant(0);
  port_->Draw(leaf);
}

bool GXMachine::ProofsPaperWhite() const {
  const Ref<ColorSetupObject>& colors = context_->params.colors;
  return options_.proof_paper_white && colors && colors->flags().is_printing &&
         colors->flags().proofing;
}

void GXMachine::Report(KSErrorCode code) const {
  Require(context_->params.report_error, code);
  context_->params.report_error(code, nullptr);
}

IEDrawResult GXMachine::Result() const {
  const bool done = state() == kEnded && !thread_;
  const bool has_target = options_.target_xobject >= 0;
  const bool reached = (done || has_target) && options_.target_xobject <= summary().xobjects;
  const bool running = thread_ && thread_->state() == KSThread::kRunning;
  // Images are drawn whole and at their final quality, never as a preview first.
  return {Cancelled(), done, reached, reached, done && !images_missing_, running};
}

}  // namespace zolf
