// The operators of content streams (ISO 32000-1, Annex A), and what is checked before each runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolf {

// clang-format off
enum class Op : uint8_t {
  kTrue, kFalse, kNull, kBeginArray, kEndArray, kBeginDict, kEndDict, kBeginImage,
  kBeginCompatibility, kEndCompatibility, kPostScript,
  kSave, kRestore, kConcat, kLineWidth, kLineCap, kLineJoin, kMiterLimit, kDash, kFlatness,
  kIntent, kExtGState,
  kMoveTo, kLineTo, kCurveTo, kCurveFromCurrent, kCurveToEnd, kClosePath, kRectangle,
  kStroke, kCloseStroke, kFill, kFillEvenOdd, kFillStroke, kFillStrokeEvenOdd, kCloseFillStroke,
  kCloseFillStrokeEvenOdd, kEndPath, kClip, kClipEvenOdd,
  kColorSpace, kColor, kColorOrPattern, kGray, kRgb, kCmyk,
  kBeginText, kEndText, kCharSpacing, kWordSpacing, kHorizontalScale, kLeading, kFont, kRenderMode,
  kRise, kMoveText, kMoveTextSetLeading, kTextMatrix, kNextLine, kShow, kShowArray, kNextLineShow,
  kSpaceNextLineShow, kGlyphWidth, kGlyphWidthAndBox,
  kBeginMarked, kBeginMarkedWithProperties, kEndMarked, kMarkedPoint, kMarkedPointWithProperties,
  kXObject, kShading, kImageData,
};
// clang-format on

enum class OperatorGroup : uint8_t {
  kOperand,  // only builds an operand for the next operator
  kState,
  kPath,
  kFillColor,
  kStrokeColor,
  kText,
  kMarkedContent,
  kObject,
};

// Where an operator belongs. One that stands elsewhere is reported, and then runs.
enum class Placement : uint8_t { kAnywhere, kInsideText, kOutsideText };

struct OperatorInfo {
  static constexpr int8_t kAnyCount = -1;
  // The operator builds or paints a path, or sets what a path is painted with. Any other operator
  // ends the run of consecutive paths that are drawn as one graphic.
  static constexpr uint8_t kKeepsPathAppend = 1;

  std::string_view name;  // a zero byte follows it
  Op op;
  OperatorGroup group;
  int8_t operands;
  Placement placement = Placement::kAnywhere;
  uint8_t flags = 0;
};

// Null for a keyword that is no operator. It must not be empty.
const OperatorInfo* IPLookupOperator(std::string_view keyword);

}  // namespace zolf
