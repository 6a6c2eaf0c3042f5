// The colour operators (ISO 32000-1, 8.6.8).

#include <algorithm>
#include <array>

#include "render/interpreter/parser.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

using Family = vexel::ColorFamily;

// The families that cs and CS name directly.
std::optional<KSAtom> FamilyNamed(std::string_view name) {
  if (name == "DeviceGray" || name == "__WorkingGray") return atoms::DeviceGray;
  if (name == "DeviceRGB" || name == "__WorkingRGB") return atoms::DeviceRGB;
  if (name == "DeviceCMYK" || name == "__WorkingCMYK") return atoms::DeviceCMYK;
  if (name == "Pattern") return atoms::Pattern;
  return std::nullopt;
}

}  // namespace

void IPParser::RunColorOperator(Op op, PaintState& side) {
  if (op != Op::kColorSpace) glyph_.sets_color = true;
  if (ignores_colors_) return operands_.DropToMark();
  if (CapturesText()) return CaptureColor(op, side);
  const bool names_pattern =
      op == Op::kColorOrPattern && operands_.Top().kind == OperandKind::kName;
  // However many a space takes, no colour has more than 32 components.
  if (op != Op::kColorSpace && !names_pattern) {
    Require(operands_.count() <= static_cast<size_t>(vexel::kMaxComponents), kErrTooManyComponents);
  }
  switch (op) {
    case Op::kColorSpace:
      SetColorSpace(side, operands_.PopName());
      break;
    case Op::kGray:
      SetDeviceColor(side, Family::kGray);
      break;
    case Op::kRgb:
      SetDeviceColor(side, Family::kRgb);
      break;
    case Op::kCmyk:
      SetDeviceColor(side, Family::kCmyk);
      break;
    default:
      if (names_pattern) {
        SetPattern(side);
      } else {
        SetComponents(side);
      }
  }
  side.is_inherited = false;
  side.paint.reset();
}

void IPParser::SetColorSpace(PaintState& side, std::string_view name) {
  const std::optional<KSAtom> family = FamilyNamed(name);
  const CosValue object =
      family ? CosValue::Name(*family) : LookupResource(atoms::ColorSpace, name);
  if (!object) Report(kErrColorSpaceNotFound, name);
  const Ref<const ColorSpaceResource> resource = AcquireColorSpace(Scope(), object);
  side.color = InitialColor(*resource);
  side.is_pattern_space = resource->is_pattern;
  side.pattern.reset();
}

// The count is checked before the space changes: a refused operator leaves the colour as it was.
void IPParser::SetDeviceColor(PaintState& side, Family family) {
  const Ref<const vexel::ColorSpace>& space = colors_->DeviceSpace(family);
  Require(operands_.count() == static_cast<size_t>(space->components()), kErrBadColorArgumentCount);
  if (side.color.space != space) side.color.space = space;
  side.is_pattern_space = false;
  SetComponents(side);
}

void IPParser::SetComponents(PaintState& side) {
  // A pattern space has no components of its own: an uncoloured pattern's colour comes only with
  // the pattern's name, so sc is refused there and the pattern keeps the colour it had.
  Require(!side.is_pattern_space, kErrBadColorArgumentCount);
  PopComponents(side);
  side.pattern.reset();
}

// Checks the count before anything changes, so a refused operator leaves the old colour.
void IPParser::PopComponents(PaintState& side) {
  const vexel::ColorSpace* space = side.color.space.get();
  Require(space && operands_.count() == static_cast<size_t>(space->components()),
          kErrBadColorArgumentCount);
  for (int i = space->components() - 1; i >= 0; --i) {
    side.color.components[i] = space->Range(i).Clamp(operands_.PopFloat());
  }
}

void IPParser::SetPattern(PaintState& side) {
  Require(side.is_pattern_space, kErrBadColorSpace);
  const std::string_view name = operands_.PopName();
  Require(operands_.count() <= vexel::kMaxComponents, kErrTooManyArguments);
  const CosValue object = LookupResource(atoms::Pattern, name);
  if (!object) {
    failure_detail_ = String(name);
    Raise(kErrPatternNotFound);
  }
  Ref<const PatternResource> pattern = AcquirePattern(Scope(), object);
  const bool needs_color = pattern->tiling && !pattern->tiling->is_colored;

  side.pattern_matrix = pattern->matrix * pattern_base_;
  side.pattern = std::move(pattern);
  side.is_inherited = false;
  side.paint.reset();
  // The pattern is taken even when its colour is refused, as common readers take it; without a
  // space for its colour it paints nothing.
  Require(side.color.space || !needs_color, kErrBadColorSpace);
  PopPatternOperands(side, needs_color);
}

// The numbers under a pattern's name are the components of an uncoloured pattern's colour, taken
// in order as far as they go; a coloured pattern or a shading has no use for them. No count is
// wrong here, as it is for sc.
void IPParser::PopPatternOperands(PaintState& side, bool takes_color) {
  const size_t count = operands_.count();
  std::array<float, vexel::kMaxComponents> values{};
  for (size_t index = count; index > 0; --index) values[index - 1] = operands_.PopFloat();
  const vexel::ColorSpace* space = side.color.space.get();
  if (!takes_color || !space) return;
  const size_t used = std::min(count, static_cast<size_t>(space->components()));
  for (size_t index = 0; index < used; ++index) {
    side.color.components[index] = space->Range(static_cast<int>(index)).Clamp(values[index]);
  }
}

// A wrong colour is no reason to lose text, so nothing is checked.
void IPParser::CaptureColor(Op op, PaintState& side) {
  if (op == Op::kColorSpace) {
    const std::string_view name = operands_.PopName();
    side.captured_space = FamilyNamed(name) ? CosValue() : LookupResource(atoms::ColorSpace, name);
    side.captured_components = 1;
    side.color.components[0] = 0;
    return;
  }
  if (op != Op::kColor && op != Op::kColorOrPattern) side.captured_space = {};
  const size_t count = std::min<size_t>(operands_.count(), vexel::kMaxComponents);
  side.captured_components = static_cast<uint8_t>(count);
  for (size_t i = count; i > 0; --i) {
    const Operand operand = operands_.Pop();
    side.color.components[i - 1] = operand.IsNumber() ? static_cast<float>(operand.number) : 0;
    if (!operand.IsNumber()) side.captured_components = 0;
  }
  operands_.DropToMark();
}

}  // namespace zolf
