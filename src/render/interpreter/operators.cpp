/*
 * Maps the keyword of a content stream to the row that says which operator it is, which handler
 * group runs it and what is checked beforehand. The rows are hashed into a slot table at compile
 * time, and the build fails unless each has a slot to itself. A lookup therefore hashes the
 * keyword, takes the single candidate row and compares the names, with no probing. All of it is
 * constant data, so lookups share no changing state.
 */
#include "render/interpreter/operators.h"

#include <algorithm>
#include <array>

namespace zolf {
namespace {

using enum Op;
using enum OperatorGroup;
using enum Placement;
constexpr int8_t kAny = OperatorInfo::kAnyCount;
constexpr uint8_t kKeepsPathAppend = OperatorInfo::kKeepsPathAppend;

// A row that leaves out placement and flags gets kAnywhere and 0, so `cm` may stand anywhere but
// ends a run of paths. With kAny the parser checks no count and leaves that to the operator's
// handler; with 0, waiting operands are reported as too many. Twins share an Op and differ in
// group: `g` and `G` are both kGray, and the group picks the fill or the stroke side.
constexpr OperatorInfo kOperators[] = {
    {"true", kTrue, kOperand, kAny},
    {"false", kFalse, kOperand, kAny},
    {"null", kNull, kOperand, kAny},
    {"[", kBeginArray, kOperand, kAny},
    {"]", kEndArray, kOperand, kAny},
    {"<<", kBeginDict, kOperand, kAny},
    {">>", kEndDict, kOperand, kAny},
    {"BI", kBeginImage, kOperand, kAny, kOutsideText},

    {"BX", kBeginCompatibility, kState, kAny},
    {"EX", kEndCompatibility, kState, kAny},
    {"PS", kPostScript, kState, kAny},
    {"q", kSave, kState, 0, kOutsideText},
    {"Q", kRestore, kState, 0, kOutsideText},
    {"cm", kConcat, kState, 6},
    {"w", kLineWidth, kState, 1, kAnywhere, kKeepsPathAppend},
    {"J", kLineCap, kState, 1, kAnywhere, kKeepsPathAppend},
    {"j", kLineJoin, kState, 1, kAnywhere, kKeepsPathAppend},
    {"M", kMiterLimit, kState, 1, kAnywhere, kKeepsPathAppend},
    {"d", kDash, kState, 2, kAnywhere, kKeepsPathAppend},
    {"i", kFlatness, kState, 1},
    {"ri", kIntent, kState, kAny},
    {"gs", kExtGState, kState, kAny},

    {"m", kMoveTo, kPath, 2, kOutsideText, kKeepsPathAppend},
    {"l", kLineTo, kPath, 2, kOutsideText, kKeepsPathAppend},
    {"c", kCurveTo, kPath, 6, kOutsideText, kKeepsPathAppend},
    {"v", kCurveFromCurrent, kPath, 4, kOutsideText, kKeepsPathAppend},
    {"y", kCurveToEnd, kPath, 4, kOutsideText, kKeepsPathAppend},
    {"h", kClosePath, kPath, 0, kOutsideText, kKeepsPathAppend},
    {"re", kRectangle, kPath, 4, kOutsideText, kKeepsPathAppend},
    {"S", kStroke, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"s", kCloseStroke, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"f", kFill, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"F", kFill, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"f*", kFillEvenOdd, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"B", kFillStroke, kPath, 0, kOutsideText, kKeepsPathAppend},
    {"B*", kFillStrokeEvenOdd, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"b", kCloseFillStroke, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"b*", kCloseFillStrokeEvenOdd, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"n", kEndPath, kPath, 0, kAnywhere, kKeepsPathAppend},
    {"W", kClip, kPath, 0, kOutsideText, kKeepsPathAppend},
    {"W*", kClipEvenOdd, kPath, 0, kOutsideText, kKeepsPathAppend},

    {"cs", kColorSpace, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"sc", kColor, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"scn", kColorOrPattern, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"g", kGray, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"rg", kRgb, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"k", kCmyk, kFillColor, kAny, kAnywhere, kKeepsPathAppend},
    {"CS", kColorSpace, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},
    {"SC", kColor, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},
    {"SCN", kColorOrPattern, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},
    {"G", kGray, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},
    {"RG", kRgb, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},
    {"K", kCmyk, kStrokeColor, kAny, kAnywhere, kKeepsPathAppend},

    {"BT", kBeginText, kText, kAny, kOutsideText},
    {"ET", kEndText, kText, kAny, kInsideText},
    {"Tc", kCharSpacing, kText, 1},
    {"Tw", kWordSpacing, kText, 1},
    {"Tz", kHorizontalScale, kText, 1},
    {"TL", kLeading, kText, 1},
    {"Tf", kFont, kText, 2},
    {"Tr", kRenderMode, kText, kAny},
    {"Ts", kRise, kText, 1},
    {"Td", kMoveText, kText, 2, kInsideText},
    {"TD", kMoveTextSetLeading, kText, 2, kInsideText},
    {"Tm", kTextMatrix, kText, 6, kInsideText},
    {"T*", kNextLine, kText, 0, kInsideText},
    {"Tj", kShow, kText, kAny, kInsideText},
    {"TJ", kShowArray, kText, kAny, kInsideText},
    {"'", kNextLineShow, kText, kAny, kInsideText},
    {"\"", kSpaceNextLineShow, kText, kAny, kInsideText},
    {"d0", kGlyphWidth, kText, 2},
    {"d1", kGlyphWidthAndBox, kText, 6},

    // BMC tells of the operands under its tag as too many, and again as an unexpected operator.
    {"BMC", kBeginMarked, kMarkedContent, 1},
    {"BDC", kBeginMarkedWithProperties, kMarkedContent, kAny},
    {"EMC", kEndMarked, kMarkedContent, kAny},
    {"MP", kMarkedPoint, kMarkedContent, 1},
    {"DP", kMarkedPointWithProperties, kMarkedContent, kAny},

    {"Do", kXObject, kObject, 1, kOutsideText},
    {"sh", kShading, kObject, 1, kOutsideText},
    {"ID", kImageData, kObject, kAny},
};

constexpr size_t kSlots = 2048;

// The name must not be empty, as name[0] is read unchecked. `cm` gives (99 - 32) * 32 + 109 =
// 2253, which is slot 205. Since 32 * 32 * 32 is a multiple of 2048, only the last three
// characters count, and of the third from the end only its lowest bit. Longer keywords can thus
// share a slot with an operator, which the lookup has to tell apart.
constexpr size_t SlotOf(std::string_view name) {
  uint32_t hash = static_cast<uint8_t>(name[0]) - uint32_t{' '};
  for (char c : name.substr(1)) hash = hash * 32 + static_cast<uint8_t>(c);
  return hash % kSlots;
}

// An empty slot leads to the first operator, whose name then fails to match.
constexpr auto kOperatorBySlot = [] {
  std::array<uint8_t, kSlots> slots{};
  for (size_t i = 0; i < std::size(kOperators); ++i) {
    slots[SlotOf(kOperators[i].name)] = static_cast<uint8_t>(i);
  }
  return slots;
}();

// When two rows hash alike, the later one overwrites the earlier, which then no longer finds
// itself here. The same test catches a name listed twice and a row number too large for the
// uint8_t of a slot. A new operator that trips it needs another hash or slot count.
static_assert(std::all_of(std::begin(kOperators), std::end(kOperators),
                          [](const OperatorInfo& info) {
                            return &kOperators[kOperatorBySlot[SlotOf(info.name)]] == &info;
                          }),
              "two operators share a slot");

}  // namespace

// `xalse` lands in the slot of `false` and is turned away at its first character. Comparing the
// sizes first also keeps the loop within both names. The result points into the constant table, so
// it stays valid and nobody frees it.
const OperatorInfo* IPLookupOperator(std::string_view keyword) {
  const OperatorInfo& info = kOperators[kOperatorBySlot[SlotOf(keyword)]];
  if (info.name.size() != keyword.size()) return nullptr;
  // The names are too short to be worth a call of memcmp.
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (info.name[i] != keyword[i]) return nullptr;
  }
  return &info;
}

}  // namespace zolf
