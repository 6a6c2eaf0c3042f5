#include "render/interpreter/drawing.h"

#include "document/document.h"
#include "io/files/file.h"
#include "render/interpreter/parser.h"
#include "values/time/clock.h"

namespace zolf {
namespace {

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

}  // namespace

RunSummary DrawContent(const ContentParams& params, vexel::Port& port) {
  RunContext context(params);
  IPParser parser(context, &port, IEGStateRec::Initial(params.matrix));
  if (params.colorer) params.colorer->OnBegin(params.content);
  parser.Run();
  if (params.colorer) context.stopped() ? params.colorer->OnCancel() : params.colorer->OnEnd();
  return context.summary;
}

GXMachine::GXMachine(ContentParams params, Ref<vexel::Port> port, MachineOptions options)
    : port_(std::move(port)), options_(std::move(options)) {
  params.should_cancel = Throttled(std::move(params.should_cancel));
  context_ = std::make_unique<RunContext>(std::move(params));
}

GXMachine::~GXMachine() = default;

const RunSummary& GXMachine::summary() const { return context_->summary; }

IEDrawResult GXMachine::Draw() {
  if (!parser_) Begin();
  if (parser_->done()) return Result();

  const bool xobject_had_failed = summary().xobject_failed;
  KSErrorCode error = Interpret();
  if (parser_->done()) End();
  if (error || (parser_->done() && summary().unknown_operators > 1)) Report(kErrPageHasErrors);
  if (xobject_had_failed) error = kErrBadNestedContent;
  RaiseIfError(error);
  return Result();
}

void GXMachine::Begin() {
  if (options_.lazy_erase || (ProofsPaperWhite() && !options_.matte_at_end)) {
    PaintArea(vexel::BlendMode::kNormal);
  }
  parser_ = std::make_unique<IPParser>(*context_, port_.get(),
                                       IEGStateRec::Initial(context_->params.matrix));
}

void GXMachine::End() {
  if (options_.matte_at_end && summary().painted && ProofsPaperWhite()) {
    PaintArea(vexel::BlendMode::kMultiply);
  }
}

KSErrorCode GXMachine::Interpret() {
  const KSFile file = context_->params.doc->file;
  const KSFileModeBinder mode(file, options_.raise_if_busy, file != nullptr);
  do {
    const KSErrorCode error = Try([this] { parser_->RunBatch(); });
    if (error == kErrBytesNotReady) return kNoError;
    if (error == kErrUserStop) context_->summary.cancelled = true;
    if (error) return context_->stopped() ? kNoError : kErrPageHasErrors;
    if (!parser_->done()) context_->PollCancel();
    if (context_->stopped()) parser_->Finish();
  } while (!parser_->done() && !(options_.should_yield && options_.should_yield()));
  return kNoError;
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
  const bool done = parser_->done() && !summary().cancelled;
  const bool has_target = options_.target_xobject >= 0;
  const bool reached = (done || has_target) && options_.target_xobject <= summary().xobjects;
  return {summary().cancelled, done, reached, reached, done};
}

}  // namespace zolf
