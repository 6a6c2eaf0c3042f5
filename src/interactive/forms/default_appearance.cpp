/*
 * Turns a default appearance text such as "/F1 12 Tf 0 g" into a record and back, and keeps a
 * form's /DA and /Q in step with such a record. Parsing splits the text at white space, looks
 * ahead for text operators and stacks operands for colour operators only. FormWriteDA formats both
 * the wanted record and the one the form now has, and replaces /DA only when the two texts differ.
 */
#include "interactive/forms/default_appearance.h"

#include <algorithm>

#include "interactive/forms/form_fonts.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/c_strings.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr KSErrorCode kErrBadAppearance = kErrNoStartXref;
constexpr int16_t kDecimals = 4;
constexpr int32_t kRightAligned = 2;
constexpr size_t kColorOperands = 4;
enum RenderMode { kFill, kStroke, kFillAndStroke, kInvisible };

struct TextParameter {
  std::string_view op;
  KSFixed FormDARec::*value;
};
// FormFormatDA writes these in the order of the table, after the font and before the render mode.
constexpr TextParameter kTextParameters[] = {{"Tc", &FormDARec::char_spacing},
                                             {"Tw", &FormDARec::word_spacing},
                                             {"Tz", &FormDARec::scaling},
                                             {"TL", &FormDARec::leading},
                                             {"Ts", &FormDARec::rise}};

struct ColorOperators {
  PDColorSpace space;
  size_t components;
  std::string_view stroke, fill;
};
// ColorOperation uses the colour space as an index into this table, so the rows must stay in the
// order of those constants.
constexpr ColorOperators kColorOperators[] = {
    {kPDDeviceGray, 1, "G", "g"}, {kPDDeviceRGB, 3, "RG", "rg"}, {kPDDeviceCMYK, 4, "K", "k"}};

Vector<String> Tokens(std::string_view text) {
  Vector<String> tokens;
  // The exchange keeps the token's start while `next` moves on to its end. The limit is tested
  // before each token is added, so white space at the end costs nothing.
  for (auto next = text.begin();
       (next = std::find_if_not(next, text.end(), KSisspace)) != text.end();) {
    const auto start = std::exchange(next, std::find_if(next, text.end(), KSisspace));
    Require(tokens.size() < limits::kAppearanceTokens);
    tokens.emplace_back(start, next);
  }
  return tokens;
}

// The operator's second letter says which text parameter its operand sets.
void ApplyTextOperator(std::string_view op, KSFixed operand, FormDARec& record) {
  // An operator of one letter, or one with an unknown second letter, changes nothing, though its
  // operand has been used up.
  switch (op.size() > 1 ? op[1] : '\0') {
    case 'L':
      record.leading = operand;
      break;
    case 'c':
      record.char_spacing = operand;
      break;
    case 'f':
      record.font_size = operand;
      break;
    case 'r':
      // The mode is a plain number in the record: 2 arrives as 2 * kKSFixedOne and is stored as 2.
      record.render_mode = operand / kKSFixedOne;
      break;
    case 's':
      record.rise = operand;
      break;
    case 'w':
      record.word_spacing = operand;
      break;
    case 'z':
      record.scaling = operand;
      break;
    default:
      break;
  }
}

// False when `op` is not a colour operator.
bool ApplyColorOperator(std::string_view op, std::span<const KSFixed> operands, FormDARec& record) {
  for (const ColorOperators& operators : kColorOperators) {
    if (op != operators.stroke && op != operators.fill) continue;
    // The count must match exactly, so "0 0 1 rg" passes while "0 1 rg" raises.
    Require(operands.size() == operators.components, kErrBadAppearance);
    PDColorValue& color = op == operators.fill ? record.fill : record.stroke;
    // This clears the components that the space does not use; gray sets only the first.
    color = {operators.space, {}};
    std::ranges::copy(operands, color.value);
    return true;
  }
  return false;
}

// The operands and the operator, each followed by a space.
String Operation(std::span<const KSFixed> operands, std::string_view op) {
  String text;
  for (const KSFixed operand : operands) {
    // Room for a sign, five digits, the point, four decimals and the closing null, 12 bytes in
    // all.
    char digits[sizeof "-32768.0000"];
    KSFixedToCString(operand, digits, sizeof digits, kDecimals);
    text.append(digits).append(" ");
  }
  return text.append(op).append(" ");
}

String Operation(KSFixed operand, std::string_view op) { return Operation({&operand, 1}, op); }

String ColorOperation(const PDColorValue& color, std::string_view ColorOperators::*op) {
  Require(color.space >= kPDDeviceGray && color.space <= kPDDeviceCMYK);
  const ColorOperators& operators = kColorOperators[color.space];
  return Operation({color.value, operators.components}, operators.*op);
}

// A colour that is not used, or is black, is written in the shortest way.
void Simplify(PDColorValue& color, bool is_used) {
  // The empty colour is gray 0, so "0 0 0 rg" becomes the shorter "0 g". Black in CMYK is left as
  // it is.
  const bool is_black =
      color.space == kPDDeviceRGB && std::count(color.value, color.value + 3, 0) == 3;
  if (!is_used || is_black) color = {};
}

// FormWriteDA also asks this about the form's current record, because FormFormatDA raises for one
// that fails.
bool CanFormat(const FormDARec& record) {
  return record.quadding <= kRightAligned && record.render_mode <= kInvisible &&
         !record.base_font.empty() && record.font_size >= 0;
}

}  // namespace

FormDARec FormParseDA(std::string_view text) {
  FormDARec record;
  Vector<KSFixed> operands;
  bool has_font = false;
  const Vector<String> tokens = Tokens(text);
  // Looking past the last token gives an empty text that matches no operator, so the look-ahead
  // needs no test of its own.
  const auto at = [&](size_t i) -> std::string_view {
    return i < tokens.size() ? std::string_view(tokens[i]) : std::string_view();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    // In "/F1 12 Tf" the name is two tokens before its operator. Only the name is taken here; the
    // next round meets "12" with "Tf" after it and sets the size.
    if (token.starts_with('/') && at(i + 2) == "Tf") {
      record.font_resource = token.substr(1);
    } else if (at(i + 1).starts_with('T')) {
      // Stepping onto the operator keeps the loop from reading it as a token of its own, and puts
      // the operand at i - 1.
      const std::string_view op = at(++i);
      ApplyTextOperator(op, KSCStringToFixed(tokens[i - 1].c_str()), record);
      has_font |= op.size() > 1 && op[1] == 'f';
    } else if (token.front() == '.' || token.front() == '0' || token.front() == '1') {
      // Colour components lie in [0, 1]; a token that starts with 1 can only mean 1.
      Require(operands.size() < kColorOperands, kErrBadAppearance);
      operands.push_back(token.front() == '1' ? kKSFixedOne : KSCStringToFixed(tokens[i].c_str()));
    } else if (ApplyColorOperator(token, operands, record)) {
      // Operands stay stacked until a colour operator takes them. Tokens that match nothing are
      // passed over and leave the stack alone.
      operands.clear();
    }
  }
  Require(has_font, kErrBadAppearance);
  return record;
}

String FormFormatDA(const FormDARec& record) {
  Require(CanFormat(record));
  String text = "/";
  text += record.font_resource.empty() ? FormFontShortName(record.base_font) : record.font_resource;
  text += ' ' + Operation(record.font_size, "Tf");

  const FormDARec defaults;
  for (const TextParameter& parameter : kTextParameters) {
    // Values equal to the defaults are left out, so a scaling of 100 writes no Tz.
    if (record.*parameter.value != defaults.*parameter.value)
      text += Operation(record.*parameter.value, parameter.op);
  }
  // Mode 0 writes the fill colour alone, mode 1 the mode and the stroke colour, and modes 2 and 3
  // the mode and both colours.
  if (record.render_mode != kFill) {
    text += Operation(KSFixedFromInt(record.render_mode), "Tr");
    text += ColorOperation(record.stroke, &ColorOperators::stroke);
  }
  if (record.render_mode != kStroke) text += ColorOperation(record.fill, &ColorOperators::fill);
  return text;
}

FormDARec FormReadDA(CosDict form) {
  // Without a /DA the base font stays empty, so CanFormat is false for the record and FormWriteDA
  // writes a text.
  FormDARec record = {.base_font = {}};
  if (const std::optional<std::string_view> text = form.FindString(atoms::DA)) {
    record = FormParseDA(*text);
    const CosDict fonts = form.FindDict(atoms::DR).FindDict(atoms::Font);
    Require(fonts, kErrBadObject);
    const auto name = fonts.FindDict(record.font_resource).Get(atoms::BaseFont).AsCosName();
    if (name) record.base_font = name->Text();
  }
  record.quadding = form.FindInt(atoms::Q).value_or(0);
  return record;
}

void FormWriteDA(CosDict form, FormDARec record) {
  const CosDict font = FormGetFont(form, record.base_font);
  if (form.FindInt(atoms::Q).value_or(0) != record.quadding) form.PutInt(atoms::Q, record.quadding);
  // This must come before the formatting, which writes the resource name that the font has in this
  // form.
  if (font) record.font_resource = FormAddFont(form, font);
  // Mode 3 uses neither colour, so both fall back to the default.
  Simplify(record.fill, record.render_mode == kFill || record.render_mode == kFillAndStroke);
  Simplify(record.stroke, record.render_mode == kStroke || record.render_mode == kFillAndStroke);
  const String text = FormFormatDA(record);

  // A text that means the same stays as it is written, and one that cannot be read is not lost.
  const FormDARec current = FormReadDA(form);
  // The test of CanFormat comes first so that a current record out of range is replaced and does
  // not raise.
  if (!CanFormat(current) || FormFormatDA(current) != text) form.PutString(atoms::DA, text);
}

}  // namespace zolf
