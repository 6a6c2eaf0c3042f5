// The operators of the graphics state (ISO 32000-1, 8.4.4), and BX, EX and PS.

#include "render/interpreter/parser.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// The bound itself passes: a line width of 0 or a miter limit of 1 is accepted, while a miter
// limit of 0.5 raises.
double AtLeast(double least, double value) {
  Require(value >= least, kErrValueOutOfRange);
  return value;
}

// Both caps and joins have three styles.
template <class Style>
Style LineStyle(int32_t value) {
  Require(value >= 0 && value <= 2, kErrOperandTooLarge);
  return static_cast<Style>(value);
}

}  // namespace

void IPParser::RunStateOperator(Op op) {
  switch (op) {
    case Op::kSave:
      return Save();
    case Op::kRestore:
      return Restore();
    case Op::kConcat:
      // The operand stands on the left, so it acts on a point before the matrix already in force;
      // the other order would apply it in the outer space.
      state_.ctm = operands_.PopMatrix() * state_.ctm;
      return;
    case Op::kLineWidth:
      state_.line.width = AtLeast(0, operands_.PopNumber());
      return;
    case Op::kLineCap:
      state_.line.cap = LineStyle<vexel::LineCap>(operands_.PopInteger());
      return;
    case Op::kLineJoin:
      state_.line.join = LineStyle<vexel::LineJoin>(operands_.PopInteger());
      return;
    case Op::kMiterLimit:
      state_.line.miter_limit = AtLeast(1, operands_.PopNumber());
      return;
    case Op::kDash:
      return SetDash();
    case Op::kFlatness:
      state_.flatness = static_cast<float>(AtLeast(0, operands_.PopNumber()));
      return markers_.WritePrintState(state_);
    case Op::kIntent:
      state_.rendering.intent = RenderingIntentFromName(operands_.PopName());
      return;
    case Op::kExtGState:
      return SetExtGState(operands_.PopName());
    case Op::kBeginCompatibility:
      // Compatibility sections can nest, so the operand depth at each start is kept on a stack.
      return compatibility_depths_.push_back(operands_.depth());
    case Op::kEndCompatibility:
      Require(!compatibility_depths_.empty(), kErrUnexpectedOperator);
      return compatibility_depths_.pop_back();
    default:  // PostScript is of no use here.
      operands_.Pop(OperandKind::kString);
  }
}

// The number of open groups is kept beside the state, so that the matching restore can tell which
// groups were opened since.
void IPParser::Save() {
  Require(saved_states_.size() < limits::kSavedGraphicsStates, kErrTooComplex);
  saved_states_.push_back({state_, output_.open_groups()});
}

void IPParser::Restore() {
  Require(!saved_states_.empty(), kErrInvalidRestore);
  // Groups opened since the save end first. The state is then moved out of its entry before the
  // entry is removed.
  output_.EndGroupsDownTo(saved_states_.back().open_groups);
  state_ = std::move(saved_states_.back().state);
  saved_states_.pop_back();
  markers_.WritePrintState(state_);
}

// Operands come off in reverse, the phase before the array. A negative phase is reported but still
// stored.
void IPParser::SetDash() {
  const double phase = operands_.PopNumber();
  const std::span<const Operand> lengths = operands_.Elements(operands_.Pop(OperandKind::kArray));
  if (phase < 0) Report(kErrBadDash, "d");
  // An empty array passes and leaves no dashes. Otherwise one length must be above zero: [0 3] is
  // accepted, [0 0] is refused.
  bool has_length = lengths.empty();
  for (const Operand& length : lengths) {
    Require(length.Number() >= 0, kErrBadDash);
    has_length |= length.number > 0;
  }
  // The last check comes before the first change, so a refused dash leaves the old one whole.
  Require(has_length, kErrBadDash);

  state_.line.dash_phase = phase;
  state_.line.dashes.clear();
  for (const Operand& length : lengths) {
    state_.line.dashes.push_back(static_cast<float>(length.number));
  }
}

void IPParser::SetExtGState(std::string_view name) {
  const CosValue dict = LookupResource(atoms::ExtGState, name);
  if (!dict) return Report(kErrExtGStateNotFound, name);
  // What fails while the entries are read is the dictionary's fault; what fails while they are
  // set is told apart, as the entries that were set before it still hold.
  Ref<const EGState> entries;
  const KSErrorCode built = Try([&] {
    // A text capture takes only the font from the dictionary; entries stays null, and the function
    // returns before anything is applied.
    if (CapturesText()) return CaptureExtGStateFont(dict);
    entries = AcquireExtGState(Scope(), dict);
  });
  if (built && context_.IsFatal(built)) Raise(built);
  if (built) return Report(built, "EGState");
  if (!entries) return;
  const KSErrorCode applied = Try([&] { ApplyExtGState(*entries); });
  if (applied && context_.IsFatal(applied)) Raise(applied);
  if (applied) Report(applied, "TK");
  // Reported after the entries have been applied, so a fault found in reading does not keep the
  // others from taking effect.
  if (entries->fault) Report(entries->fault, "EGState");
}

void IPParser::ApplyExtGState(const EGState& entries) {
  // Inside a text object TK is refused, and so are the entries after it, but those before it hold.
  const bool refuses_knockout = entries.text_knockout && state_.text.in_text_object;
  // Looked up before the state is touched, so a font that raises leaves all of it as it was.
  ContentFont* const font = entries.font ? &context_.Font(entries.font->dict) : nullptr;
  if (entries.soft_mask) {
    // An absent entry keeps the current mask, and a null one removes it. While everything is
    // clipped out no mask is made, since nothing would show through it.
    const bool is_needed = *entries.soft_mask && !state_.clipped_out;
    state_.compositing.soft_mask = is_needed ? SoftMask(*entries.soft_mask) : nullptr;
    state_.compositing.soft_mask_matrix = state_.ctm;
  }
  if (font) {
    state_.text.font = font;
    state_.text.font_size = entries.font->size;
  }
  if (entries.dash && entries.dash->phase < 0) Report(kErrBadDash, {});
  state_.Apply(entries,
               refuses_knockout ? IEGStateRec::Entries::kUpToKnockout : IEGStateRec::Entries::kAll);
  if (entries.halftone || entries.flatness || entries.smoothness) markers_.WritePrintState(state_);
  // Raised only now, when the entries before the knockout are in force; SetExtGState catches it
  // and reports it as "TK".
  Require(!refuses_knockout, kErrIllegalInText);
}

// A size that is no number, or a first element that is no dictionary, leaves the current font and
// size in place.
void IPParser::CaptureExtGStateFont(CosDict dict) {
  const CosArray font = dict.FindArray(atoms::Font);
  const std::optional<double> size = font[1].AsNumber();
  if (!size || !font[0].IsDict()) return;
  state_.text.font = &context_.Font(font[0]);
  state_.text.font_size = static_cast<float>(*size);
}

}  // namespace zolf
