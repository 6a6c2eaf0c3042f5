#include "content/graphics/calculator_items.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "runtime/limits.h"
#include "syntax/lexer.h"

namespace zolf::gro {
namespace {

// In the order of their codes.
constexpr std::string_view kOperatorNames[] = {
    "abs",    "add",   "and", "atan", "bitshift", "ceiling", "copy", "cos", "cvi",      "cvr",
    "div",    "dup",   "eq",  "exch", "exp",      "floor",   "ge",   "gt",  "idiv",     "if",
    "ifelse", "index", "le",  "lt",   "ln",       "log",     "mod",  "mul", "ne",       "neg",
    "not",    "or",    "pop", "roll", "round",    "sin",     "sqrt", "sub", "truncate", "xor"};
static_assert(std::size(kOperatorNames) == kUnknownOperator);

constexpr int32_t kItemsPerLine = 15;

PDFPCItemList ParseLevel(ByteCursor& input, int depth) {
  if (depth > limits::kCalculatorBlockDepth) throw PDFError(kErrBadFunction);
  PDFPCItemList list;
  CosToken token;
  for (;;) {
    // The lexer's own raises leave as the model's error.
    if (const KSErrorCode error = Try([&] { CosReadToken(input, token); })) throw PDFError(error);
    switch (token.kind) {
      case TokenKind::kEnd:
        return list;
      case TokenKind::kInteger:
        if (token.integer < std::numeric_limits<int32_t>::min() ||
            token.integer > std::numeric_limits<int32_t>::max()) {
          throw PDFError(kErrNumberOutOfRange);
        }
        list.Append(PDFPCItem(static_cast<int32_t>(token.integer), PDFPCItem::kInteger));
        break;
      case TokenKind::kReal:
        list.Append(PDFPCItem(static_cast<float>(token.real)));
        break;
      case TokenKind::kText: {
        const std::string_view word = token.IsName() ? token.Name() : token.text;
        if (word == "true" || word == "false") {
          list.Append(PDFPCItem(word == "true", PDFPCItem::kBoolean));
        } else if (word == "{") {
          list.Append(PDFPCItem(ParseLevel(input, depth + 1)));
        } else if (word == "}") {
          return list;
        } else {
          // Atoms are never freed, so a hostile program's other words make none.
          const bool is_known = CalculatorOperatorCode(word) != kUnknownOperator;
          const KSAtom atom = is_known ? KSAtomFromString(String(word).c_str()) : KSAtomNull;
          list.Append(PDFPCItem(static_cast<int32_t>(atom), PDFPCItem::kOperator));
        }
        break;
      }
      default:
        throw PDFError(kErrCalculatorToken);
    }
  }
}

void AppendInteger(PDFBuffer& buffer, int32_t value) {
  char text[16];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  buffer.Append(AsBytes(std::string_view(text, static_cast<size_t>(result.ptr - text))));
  buffer.AppendCString(" ");
}

// How a real is written: as a function's stream has it, or for the graphics library.
enum class RealForm { kStream, kExact };

// Six decimals, as "%f" in the C locale writes the value widened to a double; empty where they
// would read back as another float (0.0000004 would become 0).
std::string_view SixPlaces(float value, std::array<char, 64>& room) {
  const std::to_chars_result result = std::to_chars(room.data(), room.data() + room.size(),
                                                    double{value}, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return {};
  float back = 0;
  const std::from_chars_result read = std::from_chars(room.data(), result.ptr, back);
  if (read.ec != std::errc() || back != value) return {};
  return {room.data(), static_cast<size_t>(result.ptr - room.data())};
}

// A function's stream gets six decimals wherever they keep the value; otherwise, and for the
// graphics library, every digit that tells the value apart, so that the program computes what the
// items do.
void AppendReal(PDFBuffer& buffer, float value, RealForm form) {
  if (!std::isfinite(value)) throw PDFError(kErrBadFunction);
  std::array<char, 64> room;
  std::string_view text = form == RealForm::kStream ? SixPlaces(value, room) : std::string_view();
  if (text.empty()) text = CalculatorRealText(value, room);
  if (text.empty()) throw PDFError(kErrBadFunction);
  buffer.Append(AsBytes(text));
  buffer.AppendCString(" ");
}

// The text of a graphics-library program is whole, outer braces included: its items are those
// of that one block.
PDFPCItemList Unwrap(PDFPCItemList list) {
  if (list.GetCount() == 1 && list.begin()->GetKind() == PDFPCItem::kProcedure) {
    return list.begin()->GetList();
  }
  return list;
}

}  // namespace

PDFPCItem::PDFPCItem(int32_t value, Kind kind) : kind_(kind) {
  if (kind == kInteger || kind == kOperator) value_ = value;
  if (kind == kBoolean) value_ = static_cast<int16_t>(value & 0xFFFF);
}

int32_t CalculatorOperatorCode(std::string_view name) {
  for (int32_t code = 0; code < kUnknownOperator; ++code) {
    if (kOperatorNames[code] == name) return code;
  }
  return kUnknownOperator;
}

std::string_view CalculatorOperatorName(int32_t code) {
  return code >= 0 && code < kUnknownOperator ? kOperatorNames[code] : std::string_view();
}

std::string_view CalculatorRealText(float value, std::array<char, 64>& room) {
  if (!std::isfinite(value)) return {};
  // The widest float is 39 digits before the point, the smallest 45 after it.
  const std::to_chars_result result =
      std::to_chars(room.data(), room.data() + room.size() - 2, value, std::chars_format::fixed);
  size_t size = static_cast<size_t>(result.ptr - room.data());
  // Without a point a reader would take it for an integer.
  if (std::string_view(room.data(), size).find('.') == std::string_view::npos) {
    room[size++] = '.';
    room[size++] = '0';
  }
  return {room.data(), size};
}

PDFPCItemList ParseProgram(ByteCursor& input) { return ParseLevel(input, 0); }

PDFPCItemList GetProgram(const PDFPostScriptFunction& function) {
  const Bytes text = CosStream(function.GetCosObj()).ReadAll();
  ByteCursor input{ByteSpan(text)};
  return ParseProgram(input);
}

namespace {

int32_t WriteItems(const PDFPCItemList& program, PDFBuffer& buffer, int32_t counter,
                   RealForm form) {
  buffer.AppendCString("{");
  for (const PDFPCItem& item : program) {
    switch (item.GetKind()) {
      case PDFPCItem::kInteger:
        AppendInteger(buffer, item.GetInt());
        break;
      case PDFPCItem::kReal:
        AppendReal(buffer, item.GetReal(), form);
        break;
      case PDFPCItem::kBoolean:
        buffer.AppendCString(item.GetBool() ? "true " : "false ");
        break;
      case PDFPCItem::kProcedure:
        counter = WriteItems(item.GetList(), buffer, counter, form);
        break;
      case PDFPCItem::kOperator: {
        const std::string_view name = KSAtomGetString(static_cast<KSAtom>(item.GetInt()));
        if (CalculatorOperatorCode(name) == kUnknownOperator) throw PDFError(kErrInternal);
        buffer.AppendCString(name);
        buffer.AppendCString(" ");
        break;
      }
    }
    counter = (counter + 1) % kItemsPerLine;
    if (counter == 0) buffer.AppendCString("\n");
  }
  buffer.AppendCString("}");
  return counter;
}

}  // namespace

int32_t WriteCalculatorProgram(const PDFPCItemList& program, PDFBuffer& buffer, int32_t counter) {
  return WriteItems(program, buffer, counter, RealForm::kStream);
}

std::optional<vexel::CalculatorProgram> ToVexelProgram(const PDFPCItemList& program) {
  PDFBuffer text;
  try {
    WriteItems(Unwrap(program), text, 0, RealForm::kExact);
  } catch (const PDFError&) {
    return std::nullopt;  // an operator that the graphics library does not know
  }
  return vexel::CalculatorProgram::Parse(AsChars(text.Span()));
}

PDFPCItemList FromVexelProgram(const vexel::CalculatorProgram& program) {
  ByteCursor input{std::string_view(program.text())};
  return Unwrap(ParseProgram(input));
}

}  // namespace zolf::gro
