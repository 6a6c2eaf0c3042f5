// The parser's life, and the loop that reads tokens and runs operators.

#include "render/interpreter/parser.h"

#include <limits>

#include "cos/objects/object_services.h"
#include "document/document.h"
#include "render/interpreter/quick_tokens.h"
#include "runtime/limits.h"
#include "runtime/warnings.h"

namespace zolf {
namespace {

// The tokens between two chances to cancel.
constexpr int kBatchTokens = 1200;

// What an external warning handler gets about a problem in a content.
struct ContentWarningDetails {
  uint32_t version;
  KSErrorCode code;
  // May be null. Otherwise it points into a string that Report holds only for the duration of the
  // call.
  const char* detail;
};

void WarnHandlers(PDDoc doc, CosValue content, KSErrorCode code, const char* detail) {
  constexpr uint32_t kSeverity = 3;
  if (!KSExternalWarningIsWanted(kKSWarningXObject)) return;
  uint32_t number = 0;
  uint16_t generation = 0;
  // A content whose number cannot be had is still reported, with zeros for what was not read.
  Try([&] {
    number = CosObjGetID(content);
    generation = CosObjGetKnownGeneration(content);
  });
  ContentWarningDetails details{1, code, detail};
  KSExternalWarningReport(kKSWarningXObject, kSeverity, doc->cos, number, generation, &details);
}

}  // namespace

// pattern_base_ and base_state_ copy from state_, because the argument has been moved from by
// then; state_ must stay declared before both.
IPParser::IPParser(RunContext& context, vexel::Port* port, IEGStateRec state)
    : context_(context),
      params_(context.params),
      content_(params_.content),
      colors_(params_.colors),
      output_(port, context.summary),
      markers_(output_, params_),
      state_(std::move(state)),
      pattern_base_(state_.ctm),
      base_state_(state_) {}

// The nested parser shares the run's context and starts with its parent's resources and colors_.
// It takes over ignores_colors_ only when it draws into the same port, so content recorded into a
// port of its own begins with its colours heeded.
IPParser::IPParser(IPParser& parent, CosStream content, vexel::Port* port, IEGStateRec state)
    : context_(parent.context_),
      params_(parent.params_),
      parent_(&parent),
      content_(content),
      resources_(parent.resources_),
      colors_(parent.colors_),
      output_(port, context_.summary),
      markers_(output_, params_),
      state_(std::move(state)),
      pattern_base_(state_.ctm),
      ignores_colors_(parent.ignores_colors_ && port == parent.output_.port()),
      measures_(parent.measures_) {
  state_.text.in_text_object = false;
  // Taken again, since the copy made by the initializer may still say that a text object is open.
  base_state_ = state_;
  if (const CosDict own = content.FindDict(atoms::Resources)) {
    // With a resource dictionary of its own the content gets its own color setup; the parent's
    // missing_fonts_ come along only where its resources are used too.
    resources_ = own;
    if (colors_) colors_ = colors_->ForNested(content, own);
  } else {
    missing_fonts_ = parent.missing_fonts_;
  }
}

void IPParser::Run() {
  // The colorer hears how the content ended after the last question to the cancel procedure.
  ends_colored_content_ = false;
  // The error is held back so that the colorer can be told of the end before it is raised.
  const KSErrorCode error = Try([this] {
    while (!done()) {
      RunBatch();
      // The count lives in the shared context, so tokens of nested contents add up: a form of 500
      // tokens may pass without a poll, but a third such form in the same batch reaches 1200 and
      // polls. The outermost parser polls after each batch, full or not.
      const bool batch_is_full = context_.batch_tokens >= kBatchTokens;
      if (batch_is_full) context_.batch_tokens = 0;
      if (batch_is_full || !parent_) context_.PollCancel();
    }
  });
  ends_colored_content_ = true;
  if (done()) EndColoredContent(/*cancelled=*/context_.stopped());
  RaiseIfError(error);
}

// One batch ends in one of four ways: it is used up or the content ends, the outermost parser
// waits for bytes and can be called again, a fatal error abandons the output, or another error
// finishes the content and keeps what was drawn.
void IPParser::RunBatch() {
  if (done()) return;
  if (!parent_) context_.batch_tokens = 0;
  KSErrorCode error = kNoError;
  do {
    error = Try([this] {
      if (phase_ == Phase::kFresh) Begin();
      RunTokens();
    });
  } while (error && SkipFailedOperator(error));
  if (error == kErrBytesNotReady && !parent_) {
    // The position is the one after the last completed operator, so the operands read since then
    // are dropped here and read again. There is no input yet if Begin itself lacked bytes; the
    // phase is then still kFresh and Begin runs anew.
    if (input_) input_->Seek(resume_position_);
    operands_.Truncate(0);
  } else if (error && context_.IsFatal(error)) {
    phase_ = Phase::kDone;
    output_.Abandon();
    EndColoredContent(/*cancelled=*/true);
  } else if (error) {
    Finish();
  }
  RaiseIfError(error);
  // An operator's error that was skipped surfaces only once the whole content has been run.
  if (done()) RaiseIfError(skipped_error_);
}

// A bad operator costs only itself: the content goes on after it, and the run raises the first
// such error when it ends. What says nothing of the operator ends the run at once: a lack of
// memory, bytes that have not arrived, a stop, a CMap that is missing (every later string of the
// font would fail the same way), and a reference XObject's problem that is to be raised.
bool IPParser::SkipFailedOperator(KSErrorCode error) {
  constexpr KSErrorCode kNumberMask = 0xFFFF;
  // Only the low 16 bits are compared, so a kErrMissingCMap with other high bits is recognised as
  // well.
  if (!std::exchange(running_operator_, false) || std::exchange(ends_run_, false) ||
      params_.operator_errors_end_run || context_.IsFatal(error) ||
      (error & kNumberMask) == (kErrMissingCMap & kNumberMask)) {
    return false;
  }
  // Taken even when the error is not the first, so that it cannot be attached to a later failure.
  const String detail = std::exchange(failure_detail_, {});
  if (!skipped_error_) {
    skipped_error_ = error;
    if (!parent_ && !measures_ && context_.reports_operator_errors && params_.report_error) {
      params_.report_error(error, detail.empty() ? nullptr : detail.c_str());
    }
  }
  // Recycle does nothing while cells are left, so they are dropped first.
  operands_.Truncate(0);
  operands_.Recycle();
  resume_position_ = input_->Tell();
  return true;
}

// Nested content and a page are decoded and read token by token, while an outermost form is drawn
// whole by DrawForm. The phase changes last, so a Begin that raises is not taken for a running
// content.
void IPParser::Begin() {
  if (!parent_) {
    resources_ = FindResources(content_);
    if (!resources_) resources_ = params_.resources;
    if (!colors_ && !CapturesText()) colors_ = MakeRef<ColorSetupObject>(content_, resources_);
    if (params_.default_ext_gstate) {
      const Ref<const EGState> entries = AcquireExtGState(Scope(), params_.default_ext_gstate);
      state_.Apply(*entries);
      if (entries->halftone || entries->flatness || entries->smoothness) {
        markers_.WritePrintState(state_);
      }
      // Pattern cells start from base_state_, so it has to include the default ExtGState.
      base_state_ = state_;
    }
  }
  if (!parent_ && params_.as_form) {
    DrawForm(content_);
    // The form has already been drawn by now. The empty input makes the first RunToken return
    // false, which leads to Finish by the usual path; bytes_ stays null in this case.
    input_.emplace(ByteSpan());
  } else {
    bytes_ = context_.Decode(content_);
    input_.emplace(bytes_->data);
    if (!parent_) BeginPageGroup();
  }
  if (!parent_) {
    markers_.BeginContent(content_);
    ReportUncountedLayers();
  }
  // A form that is the whole drawing is announced by the parser that runs it.
  if (params_.mode == DrawMode::kRecoloredText && !measures_ && (parent_ || !params_.as_form)) {
    colorer().BeginContent(content_);
    // Set only after BeginContent has returned, so a colorer that raises there is not told of an
    // end.
    tells_colorer_ = true;
  }
  phase_ = Phase::kRunning;
}

void IPParser::EndColoredContent(bool cancelled) {
  // Run, RunBatch, Finish and the destructor can all get here; clearing the flag first makes the
  // colorer hear one ending at most.
  if (!std::exchange(tells_colorer_, false)) return;
  if (cancelled) {
    colorer().CancelContent(content_);
  } else {
    colorer().EndContent(content_);
  }
}

IPParser::~IPParser() {
  // Still set here when a drawing is dropped midway. Try keeps an error from leaving the
  // destructor, which would terminate the program.
  if (tells_colorer_) Try([this] { EndColoredContent(/*cancelled=*/true); });
}

void IPParser::BeginPageGroup() {
  const PageGroupMode mode = params_.page_group;
  const CosDict group = content_.FindDict(atoms::Group);
  if (mode == PageGroupMode::kNone || !group.HasName(atoms::S, atoms::Transparency)) return;

  vexel::GroupAttributes attributes;
  vexel::Transparency& transparency = attributes.transparency.emplace();
  if (mode != PageGroupMode::kPlain) {
    transparency.isolated = mode == PageGroupMode::kIsolated || group.FindBool(atoms::I) == true;
    transparency.knockout = group.FindBool(atoms::K) == true;
  }
  transparency.color_space = GroupColorSpace(group.Get(atoms::CS));
  if (!transparency.color_space) transparency.color_space = colors_->GetBlendingSpace();
  state_.clipped_out = !output_.BeginGroup(attributes);
}

void IPParser::Finish() {
  // The old phase tells whether Begin completed; without that, no EndContent is written.
  const bool was_running = std::exchange(phase_, Phase::kDone) == Phase::kRunning;
  while (!sequences_.empty()) EndSequence();
  output_.Close();
  if (was_running && !parent_) markers_.EndContent();
  // Not during Run, which does this itself after its last poll.
  if (ends_colored_content_) EndColoredContent(/*cancelled=*/context_.stopped());
}

void IPParser::RunTokens() {
  // A batch does not end inside a text object.
  while (context_.batch_tokens < kBatchTokens || state_.text.in_text_object) {
    // A text object may carry the count past the limit: one open at token 1200 runs on to its ET,
    // and the batch ends right after it.
    ++context_.batch_tokens;
    if (context_.stopped()) return Finish();
    if (!RunToken()) {
      // Damaged data end the content after what came before them, as a stream that fails to read.
      Require(!bytes_ || !bytes_->damaged, kErrFileIO);
      read_to_end_ = true;
      return Finish();
    }
    // Checked after each token, so a content that only piles up operands is stopped early.
    Require(operands_.depth() <= limits::kWaitingOperands, kErrTooComplex);
  }
}

inline bool IPParser::RunToken() {
  ByteCursor& input = *input_;
  input.SkipWhiteSpace();
  if (input.Window().empty()) return false;
  // Plain numbers and keywords take the short way. A quick reader that declines must leave the
  // input untouched, as the next one starts from the same byte.
  if (QuickNumber number; ReadQuickNumber(input, number)) {
    operands_.PushNumber(number.is_real ? OperandKind::kReal : OperandKind::kInteger, number.value);
  } else if (const std::string_view keyword = ReadQuickKeyword(input); !keyword.empty()) {
    RunKeyword(keyword);
  } else {
    return RunLexerToken();
  }
  return true;
}

bool IPParser::RunLexerToken() {
  const auto fail = [this] {
    Report(kErrUnknownContentToken, {});
    Raise(kErrUnknownContentToken);
  };
  CosReadToken(*input_, token_, Comments::kSkip, OtherHexBytes::kSkip);
  if (token_.skipped_bytes) {
    Report(kErrUnknownContentToken, "bytes other than digits left out of a hex string");
  }
  switch (token_.kind) {
    case TokenKind::kEnd:
      return false;
    case TokenKind::kInteger:
      // An integer such as 3000000000 is reported and becomes 0, and the content goes on; a real
      // beyond the range of float ends in an error instead, as PopFloat could not represent it.
      if (!token_.IsIntegerIn(INT32_MIN, INT32_MAX)) {
        Report(kErrUnknownContentToken, token_.text);
        token_.integer = 0;
      }
      operands_.PushNumber(OperandKind::kInteger, token_.Number());
      break;
    case TokenKind::kReal:
      if (std::abs(token_.real) > std::numeric_limits<float>::max()) fail();
      operands_.PushNumber(OperandKind::kReal, token_.real);
      break;
    case TokenKind::kString:
      if (token_.text.size() > limits::kOperandStringBytes) fail();
      operands_.PushText(OperandKind::kString, token_.text);
      break;
    case TokenKind::kText:
      if (token_.IsName()) {
        operands_.PushText(OperandKind::kName, token_.Name());
      } else {
        RunKeyword(token_.text);
      }
      break;
  }
  return true;
}

void IPParser::RunKeyword(std::string_view keyword) {
  const OperatorInfo* info = IPLookupOperator(keyword);
  // Stays set if a handler raises, which is how SkipFailedOperator knows that an operator failed.
  running_operator_ = true;
  if (!info) {
    SkipUnknownOperator(keyword);
    running_operator_ = false;
    return;
  }
  if (!(info->flags & OperatorInfo::kKeepsPathAppend)) output_.EndPathRun();
  CheckOperator(*info);
  switch (info->group) {
    case OperatorGroup::kOperand:
      // Returns without Recycle and without moving resume_position_: the operand still waits for
      // its operator, and resuming must read it again from its start.
      return RunOperandOperator(info->op);
    case OperatorGroup::kState:
      RunStateOperator(info->op);
      break;
    case OperatorGroup::kPath:
      RunPathOperator(*info);
      break;
    case OperatorGroup::kFillColor:
      RunColorOperator(info->op, state_.fill);
      break;
    case OperatorGroup::kStrokeColor:
      RunColorOperator(info->op, state_.stroke);
      break;
    case OperatorGroup::kText:
      RunTextOperator(info->op);
      break;
    case OperatorGroup::kMarkedContent:
      RunMarkedContentOperator(info->op);
      break;
    case OperatorGroup::kObject:
      RunObjectOperator(info->op);
      break;
  }
  running_operator_ = false;
  operands_.Recycle();
  resume_position_ = input_->Tell();
}

inline void IPParser::CheckOperator(const OperatorInfo& info) {
  const bool in_text = state_.text.in_text_object;
  // Only the opposite placement matches, so kAnywhere is never reported.
  if (info.placement == (in_text ? Placement::kOutsideText : Placement::kInsideText)) {
    Report(in_text ? kErrIllegalInText : kErrIllegalOutsideText, info.name);
  }
  if (info.operands == OperatorInfo::kAnyCount) return;
  const size_t wanted = static_cast<uint8_t>(info.operands);
  // Too few operands raise, too many are only reported: `1 2 3 w` runs with 3 as the width. Only
  // operands above the last mark count, so `5 [ w` has none.
  Require(operands_.count() >= wanted, kErrTooFewOperands);
  if (operands_.count() > wanted) Report(kErrTooManyArguments, info.name);
}

void IPParser::RunOperandOperator(Op op) {
  switch (op) {
    case Op::kTrue:
    case Op::kFalse:
      return operands_.PushNumber(OperandKind::kBoolean, op == Op::kTrue);
    case Op::kNull:
      return operands_.PushNumber(OperandKind::kNull, 0);
    case Op::kEndArray:
      return operands_.CloseMark(Op::kBeginArray);
    case Op::kEndDict:
      return operands_.CloseMark(Op::kBeginDict);
    default:
      // The openers of arrays, dictionaries and inline images; the mark keeps which one it was for
      // CloseMark to compare.
      return operands_.PushMark(op);
  }
}

// Inside BX and EX an unknown operator is no fault (ISO 32000-1, 7.8.2).
void IPParser::SkipUnknownOperator(std::string_view keyword) {
  output_.EndPathRun();
  if (compatibility_depths_.empty()) {
    // Each one is counted, but only the first is reported.
    ++context_.summary.unknown_operators;
    if (!std::exchange(reported_unknown_operator_, true)) Report(kErrUnknownToken, String(keyword));
    operands_.Truncate(0);
  } else {
    // Operands that waited below the innermost recorded depth are kept.
    operands_.Truncate(compatibility_depths_.back());
  }
  operands_.Recycle();
  PaintPath({});
}

void IPParser::Report(KSErrorCode code, std::string_view detail, Audience audience) {
  // The drawing that follows the measuring reports the same problems.
  if (measures_) return;
  // The detail often lies in the content, where nothing ends it.
  const String text(detail);
  // An empty view without data, as from `{}`, is passed on as null rather than as an empty string.
  const char* const ended = detail.data() ? text.c_str() : nullptr;
  WarnHandlers(params_.doc, content_, code, ended);
  if (audience == Audience::kEveryone && params_.report_error) {
    constexpr KSErrorCode kNumberMask = 0xFFFF;
    // The low 16 bits of the code are kept and combined with kErrContentNone, so the callback sees
    // the problem as one of the content.
    params_.report_error(kErrContentNone | (code & kNumberMask), ended);
  }
}

}  // namespace zolf
