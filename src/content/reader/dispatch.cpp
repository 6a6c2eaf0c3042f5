// The operator table: a switch over the operator's text packed into one word, so that looking an
// operator up takes no lock and builds nothing.

#include <algorithm>
#include <cstdio>

#include "content/reader/reader_state.h"
#include "content/reader/unknown_element.h"
#include "runtime/atoms.h"

namespace zolf::reader {
namespace {

// Operators have one to three characters; anything longer packs to 0, which no case has.
constexpr uint32_t Pack(std::string_view text) {
  if (text.empty() || text.size() > 3) return 0;
  uint32_t word = static_cast<uint32_t>(text.size()) << 24;
  for (size_t i = 0; i < text.size(); ++i) {
    word |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  }
  return word;
}

}  // namespace

void _t_PDEState::Dispatch(std::string_view keyword) {
  switch (Pack(keyword)) {
    // Paths (path construction keeps the last stroked path).
    case Pack("m"):
      AddPathSegment(kSegMoveTo, 2);
      break;
    case Pack("l"):
      AddPathSegment(kSegLineTo, 2);
      break;
    case Pack("c"):
      AddPathSegment(kSegCurveTo, 6);
      break;
    case Pack("v"):
      AddPathSegment(kSegCurveToV, 4);
      break;
    case Pack("y"):
      AddPathSegment(kSegCurveToY, 4);
      break;
    case Pack("re"):
      AddPathSegment(kSegRect, 4);
      break;
    case Pack("h"):
      AddPathSegment(kSegClosePath, 0);
      break;
    case Pack("S"):
      PaintPath(kPaintStroke);
      break;
    case Pack("s"):
      AddPathSegment(kSegClosePath, 0);
      PaintPath(kPaintStroke);
      break;
    case Pack("f"):
      PaintPath(kPaintFill);
      break;
    case Pack("F"):
      AddPathSegment(kSegClosePath, 0);
      PaintPath(kPaintFill);
      break;
    case Pack("f*"):
      PaintPath(kPaintEOFill);
      break;
    case Pack("B"):
      PaintPath(kPaintStroke | kPaintFill);
      break;
    case Pack("B*"):
      PaintPath(kPaintStroke | kPaintEOFill);
      break;
    case Pack("b"):
      AddPathSegment(kSegClosePath, 0);
      PaintPath(kPaintStroke | kPaintFill);
      break;
    case Pack("b*"):
      AddPathSegment(kSegClosePath, 0);
      PaintPath(kPaintStroke | kPaintEOFill);
      break;
    case Pack("n"):
      PaintPath(0);
      break;
    case Pack("W"):
      SetPendingClip(kPaintFill);
      break;
    case Pack("W*"):
      SetPendingClip(kPaintEOFill);
      break;
    // Graphics state.
    case Pack("q"):
      Save();
      break;
    case Pack("Q"):
      Restore();
      break;
    case Pack("cm"):
      Concat();
      break;
    case Pack("w"):
      SetLineWidth();
      break;
    case Pack("J"):
      SetLineCap();
      break;
    case Pack("j"):
      SetLineJoin();
      break;
    case Pack("M"):
      SetMiterLimit();
      break;
    case Pack("i"):
      SetFlatness();
      break;
    case Pack("d"):
      SetDash();
      break;
    case Pack("ri"):
      SetIntent();
      break;
    case Pack("gs"):
      SetExtGState();
      break;
    // Colour.
    case Pack("g"):
      SetDeviceColor(true, atoms::DeviceGray, 1);
      break;
    case Pack("G"):
      SetDeviceColor(false, atoms::DeviceGray, 1);
      break;
    case Pack("rg"):
      SetDeviceColor(true, atoms::DeviceRGB, 3);
      break;
    case Pack("RG"):
      SetDeviceColor(false, atoms::DeviceRGB, 3);
      break;
    case Pack("k"):
      SetDeviceColor(true, atoms::DeviceCMYK, 4);
      break;
    case Pack("K"):
      SetDeviceColor(false, atoms::DeviceCMYK, 4);
      break;
    case Pack("cs"):
      SetColorSpace(true);
      break;
    case Pack("CS"):
      SetColorSpace(false);
      break;
    case Pack("sc"):
    case Pack("scn"):
      SetColorValues(true);
      break;
    case Pack("SC"):
    case Pack("SCN"):
      SetColorValues(false);
      break;
    // Resources and glyph metrics.
    case Pack("sh"):
      Shade();
      break;
    case Pack("Do"):
      DrawXObject();
      break;
    case Pack("d0"):
      SetGlyphWidth();
      break;
    case Pack("d1"):
      SetGlyphWidthAndBox();
      break;
    // Text.
    case Pack("BT"):
      BeginText();
      break;
    case Pack("ET"):
      EndText();
      break;
    case Pack("Tc"):
      SetTextStateValue(kTextCharSpacing);
      break;
    case Pack("Tw"):
      SetTextStateValue(kTextWordSpacing);
      break;
    case Pack("Tz"):
      SetTextStateValue(kTextHScale);
      break;
    case Pack("Ts"):
      SetTextStateValue(kTextRise);
      break;
    case Pack("TL"):
      SetLeading();
      break;
    case Pack("Tr"):
      SetRenderMode();
      break;
    case Pack("Tf"):
      SetFont();
      break;
    case Pack("Td"):
      MoveText(false);
      break;
    case Pack("TD"):
      MoveText(true);
      break;
    case Pack("Tm"):
      SetTextMatrix();
      break;
    case Pack("T*"):
      NextLine();
      break;
    case Pack("Tj"):
      ShowText();
      break;
    case Pack("TJ"):
      ShowTextArray();
      break;
    case Pack("'"):
      NextLineShowText();
      break;
    case Pack("\""):
      SpacedShowText();
      break;
    // Marked content.
    case Pack("BMC"):
      BeginMarkedContent(false);
      break;
    case Pack("BDC"):
      BeginMarkedContent(true);
      break;
    case Pack("EMC"):
      EndMarkedContent();
      break;
    case Pack("MP"):
      MarkPoint(false);
      break;
    case Pack("DP"):
      MarkPoint(true);
      break;
    // Inline images; compatibility sections and PostScript leave nothing behind.
    case Pack("BI"):
      InlineImage();
      break;
    case Pack("BX"):
      Compatibility(true);
      break;
    case Pack("EX"):
      Compatibility(false);
      break;
    case Pack("PS"):
      MarkLevelPainted();
      DropLastStroke();
      break;
    default:
      Unknown(keyword);
      break;
  }
  // Operands beyond those the operator took stay for the next one, as in drawing.
  NoteExtraOperands(keyword);
}

void _t_PDEState::NoteExtraOperands(std::string_view keyword) {
  extra_noted_ = std::min(extra_noted_, ops_.size());
  if (ops_.size() == extra_noted_) return;
  extra_noted_ = ops_.size();
  // The operator itself is kept: what the note names is its extra operands.
  char text[80];
  std::snprintf(text, sizeof text, "content: more operands than '%.*s' takes",
                static_cast<int>(std::min<size_t>(keyword.size(), 40)), keyword.data());
  NoteProblem(kErrTooManyArguments, keyword, text);
}

void _t_PDEState::Compatibility(bool begins) {
  DropLastStroke();
  if (begins) {
    ++compatibility_depth_;
  } else if (compatibility_depth_ > 0) {
    --compatibility_depth_;
  }
}

void _t_PDEState::Unknown(std::string_view keyword) {
  if (!keyword.empty() && keyword.front() == '/') keyword.remove_prefix(1);
  // A stroke after it must not join one before it, or it would be drawn before the operator.
  DropLastStroke();
  auto element = MakeRef<_t_PDEUnknown>(Intern(keyword));
  AddElement(element.get());
  NotePotentialClipObj();
  element_state_ = ElementState::kNone;
  // Its operands go with it; between BX and EX that is no fault.
  if (compatibility_depth_ == 0) NoteExtraOperands(keyword);
  ops_.Clear();
  extra_noted_ = 0;
}

}  // namespace zolf::reader
