/*
 * Reads the attributes of a run cabinet into plain fields and writes them as CSS declarations. The
 * constructor fills the fields, RemoveDefaults sets those that match a base style back to their
 * absent value, and Declarations writes out what remains. RemoveDefaults therefore has to run
 * before Declarations to have an effect. The keywords written here are those that the CSS reader
 * in css.cpp stores.
 */
#include "interactive/rich_text/run_style.h"

#include <algorithm>

#include "interactive/rich_text/runs.h"
#include "runtime/atoms.h"
#include "values/cabinet/cab_ptr.h"
#include "values/color_value.h"
#include "values/numbers/print.h"

namespace zolf {
namespace {

using namespace run_keys;

constexpr int32_t kBlack = 0;

std::string_view Keyword(KSCab cab, const char* key) {
  return AtomName(KSCabGetAtomTolerant(cab, key, KSAtomNull));
}

// The entry may be a Boolean or the atom of a keyword; true stands for a plain underline.
std::string_view UnderlineOf(KSCab run) {
  if (KSCabGetType(run, kUnderline) != kKSCabValueBool) return Keyword(run, kUnderline);
  return KSCabGetBool(run, kUnderline, false) ? "underline" : "";
}

Vector<std::string_view> ReadFamilies(KSCab cab) {
  Vector<std::string_view> names;
  ForEachEntry(cab, [&](const char* key, KSCabValueType) {
    names.push_back(Keyword(cab, key));
    return true;
  });
  return names;
}

template <class T>
void RemoveIfEqual(T& value, const T& other) {
  // The default value of each type is what Declarations takes as absent: no value, an empty
  // keyword, 0 or false.
  if (value == other) value = T();
}

// 0xRRGGBB from the colour's own doubles, each times 255 and truncated: a 16.16 colour on the
// way would give 128/255 back as 127. A cabinet that holds no colour is black.
int32_t PackedRgb(KSCab color) {
  // Serves to tell whether the cabinet is a colour and in which space; the components come from
  // the cabinet itself.
  PDColorValue device;
  if (!KSCabToDeviceColor(&device, color)) return kBlack;
  const char* const keys[] = {"1", "2", "3", "4"};
  double c[4] = {};
  for (int i = 0; i < 4; ++i) c[i] = KSCabGetDouble(color, keys[i], 0);
  double rgb[3] = {c[0], c[1], c[2]};
  if (device.space == kPDDeviceGray) rgb[1] = rgb[2] = c[0];
  if (device.space == kPDDeviceCMYK) {
    // Black is added to each ink before inverting: cyan 0.25 with black 0.25 gives red 1 - 0.5 =
    // 0.5. The limit of 1 keeps heavy ink from going below zero.
    for (int i = 0; i < 3; ++i) rgb[i] = 1 - std::min(1.0, c[i] + c[3]);
  }
  // Components 1, 0.5 and 0 become 255, 127 and 0, packed as 0xFF7F00.
  int32_t packed = 0;
  for (const double component : rgb)
    packed = packed << 8 | static_cast<int32_t>(std::clamp(component, 0.0, 1.0) * 255);
  return packed;
}

String Points(double size) { return PrintToString("%.1fpt", size); }

String WeightText(int32_t weight) {
  if (weight == kBoldWeight) return "bold";
  return weight == kNormalWeight ? "normal" : PrintToString("%d", weight);
}

String FamilyText(const Vector<std::string_view>& names) {
  String text;
  for (const std::string_view name : names) {
    if (!text.empty()) text += ',';
    // The characters looked for are those at which the CSS reader splits. A list of Times New
    // Roman and Arial gives 'Times New Roman',Arial, and AppendFamilies takes the quotes off
    // again.
    const std::string_view quote = name.find_first_of(" ,;:") == name.npos ? "" : "'";
    text.append(quote).append(name).append(quote);
  }
  return text;
}

}  // namespace

RunStyle::RunStyle(KSCab run) {
  // A null run leaves each field absent and has_entries false, so as a base it removes nothing.
  if (!run) return;
  has_entries = KSCabNumEntries(run) > 0;
  bold = KSCabGetBool(run, kBold, false);
  italic = KSCabGetBool(run, kItalic, false);
  strikethrough = KSCabGetBool(run, kStrikethrough, false);
  superscript = KSCabGetBool(run, kSuperscript, false);
  subscript = KSCabGetBool(run, kSubscript, false);
  // Weight and colour are set only if their key is there, because 0 cannot stand for absent: it is
  // also the value of black.
  if (KSCabKnown(run, kFontWeight)) weight = KSCabGetIntTolerant(run, kFontWeight, kNormalWeight);
  if (KSCabKnown(run, kTextColor)) color = PackedRgb(KSCabGetCab(run, kTextColor));
  size = KSCabGetDouble(run, kTextSize, 0);
  line_spacing = KSCabGetDouble(run, kLineSpacing, 0);
  font_style = Keyword(run, kFontStyle);
  stretch = Keyword(run, kFontStretch);
  alignment = Keyword(run, kAlignment);
  underline = UnderlineOf(run);
  direction = Keyword(run, kDirection);
  paragraph_direction = Keyword(run, kParagraphDirection);
  if (const KSCab names = KSCabGetCab(run, kFontFamily)) families = ReadFamilies(names);
}

void RunStyle::RemoveDefaults(const RunStyle& base) {
  // With an empty base, initial values such as a weight of 400 stay and are written out.
  if (!base.has_entries) return;
  const auto or_initial = [](std::string_view keyword, std::string_view initial) {
    return keyword.empty() ? initial : keyword;
  };
  // A base without a weight counts as 400, so a run of 400 loses its weight, while against a base
  // of 700 it keeps it. A run without a weight is unequal to either and stays without.
  RemoveIfEqual(weight, {base.weight.value_or(kNormalWeight)});
  RemoveIfEqual(color, {base.color.value_or(kBlack)});
  RemoveIfEqual(font_style, or_initial(base.font_style, "normal"));
  RemoveIfEqual(stretch, or_initial(base.stretch, "normal"));
  RemoveIfEqual(alignment, or_initial(base.alignment, "left"));
  RemoveIfEqual(underline, base.underline);
  RemoveIfEqual(strikethrough, base.strikethrough);
  RemoveIfEqual(superscript, base.superscript);
  RemoveIfEqual(subscript, base.subscript);
  RemoveIfEqual(line_spacing, base.line_spacing);
  RemoveIfEqual(size, base.size);
  RemoveIfEqual(families, base.families);
  RemoveIfEqual(direction, base.direction);
  RemoveIfEqual(paragraph_direction, base.paragraph_direction);
}

// Size 12, superscript and weight 700 give
// "font-size:12.0pt;vertical-align:+6.0pt;font-weight:bold".
String RunStyle::Declarations() const {
  String text;
  const auto declare = [&](std::string_view property, std::string_view value) {
    text.append(text.empty() ? "" : ";").append(property).append(":").append(value);
  };
  // Underline and strikethrough share one CSS property, so they are joined into one value such as
  // "underline line-through".
  String decoration(underline);
  if (strikethrough) decoration += decoration.empty() ? "line-through" : " line-through";

  if (!decoration.empty()) declare("text-decoration", decoration);
  if (line_spacing != 0) declare("line-height", Points(line_spacing));
  if (size != 0) declare("font-size", Points(size));
  if (!alignment.empty()) declare("text-align", alignment);
  // The shift is half the text size, and superscript wins if both are set. An absent size gives
  // "+0.0pt", whose sign still tells the reader the direction.
  if (superscript || subscript)
    declare("vertical-align", (superscript ? "+" : "-") + Points(size / 2));
  // Padded to six digits, so pure blue comes out as "#0000FF".
  if (color) declare("color", PrintToString("#%06X", *color));
  // A numeric weight goes before the bold flag, whereas below the italic flag goes before the
  // style keyword.
  if (weight || bold) declare("font-weight", WeightText(weight.value_or(kBoldWeight)));
  if (!font_style.empty() || italic) declare("font-style", italic ? "italic" : font_style);
  if (families) declare("font-family", FamilyText(*families));
  if (!stretch.empty()) declare("font-stretch", IsFontStretch(stretch) ? stretch : "");
  return text;
}

}  // namespace zolf
