/*
 * Turns text into a form XObject, and makes and finishes the font that shows it. A caller first
 * gets a font made from a system font, and with it the script that the text's codes must follow;
 * both go into the request. Building the form splits the text into lines, converts them to codes,
 * places them as runs below one another and widens one box that becomes the form's BBox. The font
 * is finished last, as its subset depends on the glyphs shown by then.
 */
#include "marking/text_form.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "content/fonts/element_font.h"
#include "content/fonts/sys_encoding.h"
#include "content/fonts/sys_font.h"
#include "cos/objects/views.h"
#include "document/preferences.h"
#include "fonts/merging/records.h"
#include "glyphs/installed_fonts.h"
#include "glyphs/text_layout.h"
#include "marking/piece_info.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/memory.h"
#include "values/geometry/fixed.h"
#include "values/text/text_ptr.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/content_writer.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"

namespace zolf {
namespace {

constexpr KSFixedMatrix kIdentity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
// The pair comes first because the separators are tried in order: a CR LF is then one break, where
// CR alone would match first and leave an empty line between.
constexpr std::u16string_view kLineBreaks[] = {u"\r\n", u"\r", u"\n"};
// The size the font library lays text out at; only the glyphs are used, not their positions.
constexpr double kLayoutSize = 10;
constexpr std::string_view kCourier = "Courier";
constexpr std::string_view kIdentityH = "Identity-H";
constexpr std::string_view kIdentityOrdering = "Identity";
// Creation flags of text-addition fonts.
constexpr uint32_t kNotEmbedded = kPDEFontCreateNotEmbedded;
constexpr uint32_t kEmbedded = kPDEFontCreateEmbedded;
constexpr uint32_t kSubset = kPDEFontCreateEmbedded | kPDEFontCreateSubset;
// The codes are the glyph ids that the layout gives, so the font is told that they are.
constexpr uint32_t kSubsetGlyphIds = kSubset | kPDEFontCreateGlyphIDs | kPDEFontCreateIdentity;
// Matching flags of the system-font search.
constexpr uint32_t kFindFlags = 3;

PDEObject Object(auto* element) { return reinterpret_cast<PDEObject>(element); }

// Each holder owns one reference and gives it up at the end of its scope; a holder of null does
// nothing.
template <class T>
struct Released {
  T object = nullptr;
  ~Released() {
    if (object) PDERelease(Object(object));
  }
};

// The default graphics state, whose colour spaces belong to the holder.
struct DefaultState {
  DefaultState() {
    PDEDefaultGState(&state, sizeof state);
    // Kept apart from `state`, because users of this holder overwrite state.fill with a caller's
    // color. The destructor then still releases the default spaces and leaves the caller's alone.
    fill = state.fill.space;
    stroke = state.stroke.space;
  }
  ~DefaultState() {
    if (fill) PDERelease(Object(fill));
    if (stroke) PDERelease(Object(stroke));
  }
  DefaultState(const DefaultState&) = delete;
  DefaultState& operator=(const DefaultState&) = delete;

  PDEGraphicState state;
  PDEColorSpace fill = nullptr;
  PDEColorSpace stroke = nullptr;
};

// The y axis points up, so a box with any area has top above bottom. A box without width or height
// is empty too.
bool IsEmpty(const KSFixedRect& r) { return r.left >= r.right || r.bottom >= r.top; }

// Each empty box is ignored, and the union starts with the first box that is not.
void Unite(KSFixedRect& into, const KSFixedRect& box) {
  if (IsEmpty(box)) return;
  // Without this a start of {0, 0, 0, 0} would pull the union to the origin: a first box from x =
  // 10 to 30 must give 10 to 30, not 0 to 30.
  if (IsEmpty(into)) {
    into = box;
    return;
  }
  into = {std::min(into.left, box.left), std::max(into.top, box.top),
          std::max(into.right, box.right), std::min(into.bottom, box.bottom)};
}

// The extra step between lines: the system font's ascent, descent and gap, in ems.
double ExtraLineStep(PDEFont font) {
  auto* sys_font = reinterpret_cast<_t_PDSysFont*>(PDEFontGetSysFont(font));
  const Face* face = sys_font ? sys_font->face() : nullptr;
  // Without a system font, a face or its metrics there is no extra step, and lines follow each
  // other at the text size alone.
  if (!face) return 0;
  const std::optional<LineMetricsEm> metrics = face->LineMetrics();
  return metrics ? metrics->ascent - metrics->descent + metrics->line_gap : 0;
}

// U+4E2D becomes the bytes 4E 2D. A character outside the basic plane stays a surrogate pair and
// takes four bytes.
Vector<uint8_t> BigEndianUnits(std::u16string_view units) {
  Vector<uint8_t> codes;
  codes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    codes.push_back(static_cast<uint8_t>(unit >> 8));
    codes.push_back(static_cast<uint8_t>(unit));
  }
  return codes;
}

// Where the next line goes: x is the point it is aligned to, and y is its top, not its baseline.
// The baseline lies one text size lower.
struct Pen {
  double x = 0;
  double y = 0;
};

// Appends one line as a run; its box widens `bbox`.
void AddTextRun(PDEText text, std::u16string_view line, const TextFormRequest& request, Pen& pen,
                KSFixedRect& bbox) {
  Vector<uint8_t> codes;
  auto* encoding = reinterpret_cast<_t_PDSysEncoding*>(PDEFontGetSysEncoding(request.font));
  // A Unicode CMap takes the UTF-16 units as they are. Other fonts need the codes of the request's
  // script, which must therefore be the one that the font was made for.
  if (encoding && encoding->IsUnicodeCMap()) {
    codes = BigEndianUnits(line);
  } else {
    const TextPtr line_text = TextFromUtf16(line);
    PDCDTextToFontCodes(line_text.get(), &codes, PDEFontGetSysFont(request.font), request.script);
  }
  // The element calls below take the length as a signed 32-bit number, so a longer line raises
  // here instead of being cut by the cast.
  Require(codes.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()),
          kErrNumberOutOfRange);
  const auto length = static_cast<int32_t>(codes.size());

  DefaultState held;
  PDEGraphicState& state = held.state;
  if (request.color) state.fill = *request.color;
  const PDETextState text_state = {7, 0, 0, 0, kKSFixedOne, KSDoubleToFixed(100), 0};

  // Widths come in thousandths of the text size: a sum of 2500 at size 12 is 30 units.
  const double width =
      codes.empty() ? 0
                    : PDEFontSumWidths(request.font, codes.data(), length) * request.size / 1000;
  // Lines are aligned around the pen, not inside a box. With the pen at 0 and a width of 30, a
  // left line starts at 0, a centred one at -15 and a right one at -30, so the form's box may
  // reach left of 0.
  const double start = request.alignment == 2   ? pen.x - width
                       : request.alignment == 1 ? pen.x - width * 0.5
                                                : pen.x;
  const double baseline = pen.y - request.size;
  const KSFixed size = KSDoubleToFixed(request.size);
  const KSFixedMatrix matrix = {
      size, 0, 0, size, KSDoubleToFixed(start), KSDoubleToFixed(baseline)};
  // An empty line adds no run and no box; PDCDTextForm still moves the pen down for it.
  if (length > 0) {
    // The number of runs before the addition is the index of the new run, by which its box is
    // asked for below.
    const int32_t run = PDETextGetNumRuns(text);
    PDETextAdd(text, kPDETextByRun, run, codes.data(), length, request.font, &state, sizeof state,
               &text_state, sizeof text_state, &matrix, nullptr);
    KSFixedRect box;
    PDETextGetBBox(text, kPDETextByRun, run, &box);
    // Across, the run takes its advance: the element model learns the widths of a font that
    // shows glyph ids only when the font is finished, after the form is placed.
    box.left = KSDoubleToFixed(start);
    box.right = KSDoubleToFixed(start + width);
    Unite(bbox, box);
  }
  if (request.alignment == 0) pen.x += width;
  if (request.alignment == 2) pen.x -= width;
}

// One rectangle per run, behind the text.
void AddHighlight(PDEContent content, PDEText text, const PDEColorSpec& color) {
  // One path collects the rectangles of all runs, so a single fill paints them.
  Released<PDEPath> path{PDEPathCreate()};
  for (int32_t run = 0, runs = PDETextGetNumRuns(text); run < runs; ++run) {
    KSFixedRect box;
    PDETextGetBBox(text, kPDETextByRun, run, &box);
    // A rectangle segment takes a corner, a width and a height, not two corners.
    PDEPathAddSegment(path.object, kPDERect, box.left, box.bottom, box.right - box.left,
                      box.top - box.bottom, 0, 0);
  }
  PDEPathSetPaintOp(path.object, kPDEFill);
  DefaultState held;
  PDEGraphicState& state = held.state;
  state.fill = color;
  PDEElementSetGState(reinterpret_cast<PDEElement>(path.object), &state, sizeof state);
  // Index -1 puts the path before the first element. The text is already in the content, and what
  // comes first is painted first, so the highlight ends up under it.
  PDEContentAddElem(content, -1, reinterpret_cast<PDEElement>(path.object));
}

CosArray RectArray(CosDoc doc, const KSFixedRect& r) {
  // The order changes here: a KSFixedRect runs left, top, right, bottom, while a PDF rectangle
  // array runs left, bottom, right, top.
  const double numbers[] = {KSFixedToDouble(r.left), KSFixedToDouble(r.bottom),
                            KSFixedToDouble(r.right), KSFixedToDouble(r.top)};
  return CosArray::NewNumbers(doc, numbers);
}

// Registry, Ordering and Supplement of the Identity collection, on the font and its descendants.
void SetIdentitySystemInfo(CosDict font) {
  const CosDoc doc = font.Doc();
  const auto put = [&](CosDict dict) {
    if (!dict) return;
    // Each dictionary gets an info of its own, which replaces the one it has.
    const CosDict info = CosDict::New(doc);
    info.PutString(atoms::Registry, format_names::kRegistry);
    info.PutString(atoms::Ordering, kIdentityOrdering);
    info.PutInt(atoms::Supplement, 0);
    dict.Put(atoms::CIDSystemInfo, info);
  };
  put(font);
  const CosValue descendants = font.Get(atoms::DescendantFonts);
  // Both forms are taken, a single dictionary and an array of them; entries that are not
  // dictionaries are passed over.
  if (descendants.IsDict()) put(CosDict(descendants));
  if (const CosArray list = descendants.AsArray()) {
    for (const CosValue each : list) {
      if (each.IsDict()) put(CosDict(each));
    }
  }
}

// PDCDCreateTextFont takes an encoding that is named but is neither of these for the name of a
// CMap.
bool IsStandardBase(KSAtom encoding) {
  return encoding == atoms::MacRomanEncoding || encoding == atoms::WinAnsiEncoding;
}

// The characters of a text, for the search of a face that has them all.
Vector<char32_t> CharactersOf(std::u16string_view units) {
  Vector<char32_t> characters;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bounds
    // test comes before the look at the next unit, and an unpaired surrogate stays as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    // Spaces and control characters need no glyph, so they must not rule a face out. Repeats are
    // dropped, and the order is that of first appearance.
    if (c > u' ' && std::find(characters.begin(), characters.end(), c) == characters.end()) {
      characters.push_back(c);
    }
  }
  return characters;
}

// The fontconfig language of a script's texts; empty for the scripts that any face may show.
std::string_view LanguageOf(KSScript script) {
  switch (script) {
    case kKSScriptJapanese:
      return "ja";
    case kKSScriptTraditionalChinese:
      return "zh-tw";
    case kKSScriptKorean:
      return "ko";
    case kKSScriptArabic:
      return "ar";
    case kKSScriptHebrew:
      return "he";
    case kKSScriptGreek:
      return "el";
    case kKSScriptCyrillic:
      return "ru";
    case kKSScriptThai:
      return "th";
    case kKSScriptSimplifiedChinese:
      return "zh-cn";
    default:
      return {};
  }
}

}  // namespace

Vector<U16String> PDCDSplitTextAtBreaks(KSText text,
                                        std::span<const std::u16string_view> separators) {
  Vector<U16String> lines;
  if (!text) return lines;
  const std::u16string_view units(KSTextGetUnicode(text),
                                  static_cast<size_t>(KSTextGetUnicodeByteLength(text)) / 2);
  // An empty text is one empty line, while a null text gives no lines at all.
  if (units.empty()) {
    lines.emplace_back();
    return lines;
  }
  U16String line;
  for (size_t at = 0; at < units.size();) {
    const auto found = std::find_if(separators.begin(), separators.end(), [&](auto separator) {
      // An empty separator would match everywhere and move `at` by nothing, so the loop would not
      // end.
      return !separator.empty() && units.substr(at).starts_with(separator);
    });
    if (found != separators.end()) {
      lines.push_back(std::exchange(line, {}));
      at += found->size();
    } else {
      line.push_back(units[at++]);
    }
  }
  // What follows the last separator is a line even when empty: "a" and a line feed give "a" and an
  // empty line.
  lines.push_back(std::move(line));
  return lines;
}

bool PDCDTextToFontCodes(KSText text, Vector<uint8_t>* codes, PDSysFont sys_font, KSScript script) {
  if (!codes) return false;
  // Emptied before anything can fail, so codes from an earlier call are not taken for this text's.
  codes->clear();
  if (!text) return false;
  if (script != kIdentityScript) {
    const char* bytes = KSTextGetScriptText(text, script);
    if (bytes) {
      // The host bytes end at the first zero byte, and the length is held to what fits a signed
      // 32-bit number. This branch answers true even when the text gives no bytes.
      const size_t length = std::min(std::strlen(bytes), size_t{0x7fffffff});
      codes->assign(bytes, bytes + length);
    }
    return true;
  }
  const std::u16string_view units(KSTextGetUnicode(text),
                                  static_cast<size_t>(KSTextGetUnicodeByteLength(text)) / 2);
  std::optional<FontFile> file;
  auto* record = reinterpret_cast<_t_PDSysFont*>(sys_font);
  // Glyph ids mean something only within one face, so the face on record for the system font comes
  // first. Without one, a face is looked for by the text's best script and its characters.
  if (record && record->file) {
    file = *record->file;
  } else {
    const KSScript best = KSTextGetBestScript(text, kKSScriptRoman);
    const Vector<char32_t> characters = CharactersOf(units);
    file = FindFallbackFont(LanguageOf(best), characters);
  }
  if (!file) return false;
  const Vector<GlyphID> glyphs = LayOutText({file->path.c_str(), file->index}, units, kLayoutSize);
  // The ids come in layout order, and there need not be one for each character. Glyph 0x0123
  // becomes the bytes 01 23.
  for (const GlyphID glyph : glyphs) {
    codes->push_back(static_cast<uint8_t>(glyph >> 8));
    codes->push_back(static_cast<uint8_t>(glyph));
  }
  return !codes->empty();
}

PDEForm PDCDTextForm(CosDoc doc, const TextFormRequest& request) {
  Released<PDEContent> content{PDEContentCreate()};
  Released<PDEText> text{PDETextCreate()};
  KSFixedRect bbox = {0, 0, 0, 0};
  if (request.font && request.size > 0 && request.text) {
    const Vector<U16String> lines = PDCDSplitTextAtBreaks(request.text, kLineBreaks);
    const double extra = ExtraLineStep(request.font);
    Pen pen;
    for (size_t i = 0; i < lines.size(); ++i) {
      AddTextRun(text.object, lines[i], request, pen, bbox);
      // Each line starts again at x = 0, whatever the line before did to the pen.
      if (i + 1 < lines.size()) pen = {0, pen.y - request.size - extra};
    }
  }
  if (PDETextGetNumRuns(text.object) > 0) {
    PDEContentAddElem(content.object, -1, reinterpret_cast<PDEElement>(text.object));
    // Has to follow the adding of the text, because the highlight reads the boxes of the finished
    // runs and goes in before them.
    if (request.highlight) AddHighlight(content.object, text.object, *request.highlight);
  }

  PDEContentAttrs attrs = {};
  attrs.flags = kPDEContentHasFormMatrix;
  attrs.form_bbox = bbox;
  attrs.form_matrix = kIdentity;
  CosObj stream = kCosNullObj, resources = kCosNullObj;
  PDEContentToCosObj(content.object, kPDEContentWriteForm, &attrs, sizeof attrs, doc, nullptr,
                     &stream, &resources);
  const CosDict dict = stream;
  // Put here from the box gathered above, so a form without runs gets a BBox of four zeros.
  dict.Put(atoms::BBox, RectArray(doc, bbox));
  if (!request.kind.empty()) PDCDWritePieceInfo(dict, request.kind, doc);
  return PDEFormCreateFromCosObj(&stream, &resources, &kIdentity);
}

namespace {

// Whether the face can draw the codes of the CMap it names. A CID-keyed face in a glyph order of
// its own cannot: the CMap's CIDs are of another collection, so its text takes glyph ids.
bool CanDrawCMap(PDSysFont sys_font, KSAtom cmap) {
  Released<PDSysEncoding> encoding{PDSysEncodingCreateFromCMapName(cmap)};
  return encoding.object && PDSysFontGetCreateFlags(sys_font, encoding.object) != kSysFontUnusable;
}

}  // namespace

PDEFont PDCDCreateTextFont(KSAtom name, KSScript* script, bool* embeddable, CosDoc doc) {
  // The system font's encoding, its embedding rights and the wanted script decide together how
  // text is coded. The outcomes are a base encoding with single-byte codes, the font's own CMap,
  // or Identity-H with glyph ids, and `*script` tells the caller which codes to produce.
  PDEFontAttrs wanted = {};
  wanted.name = name;
  PDSysFont sys_font = PDFindSysFontEx(&wanted, sizeof wanted, kFindFlags, nullptr, nullptr);
  if (!sys_font) {
    wanted.name = KSAtomFromString(std::string(kCourier).c_str());
    sys_font = PDFindSysFontEx(&wanted, sizeof wanted, kFindFlags, nullptr, nullptr);
  }
  if (!sys_font) return nullptr;
  PDEFontAttrs attrs;
  PDSysFontGetAttrs(sys_font, &attrs, sizeof attrs);
  // Either sign is enough to forbid embedding: the lowest protection bit or cantEmbed.
  const bool may_embed = !(attrs.protection & 1) && !attrs.cantEmbed;
  KSScript wanted_script = script ? *script : kKSScriptRoman;

  PDSysEncoding encoding = nullptr;
  uint32_t flags = 0;
  const bool cmap_named = attrs.encoding != KSAtomNull && !IsStandardBase(attrs.encoding);
  if (!may_embed || (embeddable && !*embeddable)) {
    flags = kNotEmbedded;
    if (IsStandardBase(attrs.encoding) || attrs.encoding == KSAtomNull) {
      encoding = PDSysEncodingCreateFromBaseName(
          attrs.encoding ? attrs.encoding : atoms::WinAnsiEncoding, nullptr);
      wanted_script = kKSScriptRoman;
    } else {
      KSAssertFailed(__FILE__, __LINE__, "false");
      encoding = PDSysEncodingCreateFromCMapName(attrs.encoding);
    }
  } else if (wanted_script == kKSScriptRoman && IsStandardBase(attrs.encoding)) {
    // Roman text in a base encoding embeds the whole font, not a subset.
    encoding = PDSysEncodingCreateFromBaseName(attrs.encoding, nullptr);
    flags = kEmbedded;
  } else if (wanted_script != kIdentityScript && cmap_named &&
             CanDrawCMap(sys_font, attrs.encoding)) {
    encoding = PDSysEncodingCreateFromCMapName(attrs.encoding);
    flags = kSubset;
  } else {
    // Everything else is shown by glyph id. Japanese text in a font whose encoding is
    // WinAnsiEncoding ends here, since that name is not a CMap, and the caller's script changes to
    // kIdentityScript.
    wanted_script = kIdentityScript;
    encoding = PDSysEncodingCreateFromCMapName(KSAtomFromString(std::string(kIdentityH).c_str()));
    flags = kSubsetGlyphIds;
  }
  Released<PDSysEncoding> held{encoding};

  PDEFont font = nullptr;
  const uint32_t own = PDSysFontGetCreateFlags(sys_font, encoding);
  // When the font cannot be used with the chosen encoding, it is made from the system font alone,
  // without naming an encoding.
  if (own != kSysFontUnusable) {
    font = PDEFontCreateFromSysFontAndEncodingInCosDoc(sys_font, encoding, KSAtomNull, own | flags,
                                                       doc);
  } else {
    font = PDEFontCreateFromSysFontInCosDoc(sys_font, flags, doc);
  }
  if (font && wanted_script == kIdentityScript &&
      reinterpret_cast<_t_PDSysFont*>(sys_font)->technology == kLibraryTypeTrueType) {
    const KSErrorCode error = Try([&] { SetIdentitySystemInfo(PDEFontGetCosObj(font)); });
    // The caller will not see this font if the error is raised again, so it has to be released
    // first.
    if (error) PDERelease(Object(font));
    RaiseIfError(error);
  }
  // The results are written last: when no system font is found or a step raises, the caller's
  // values stay as they were.
  if (script) *script = wanted_script;
  // This reports what the font allows, not what was done: a caller that passed false to keep the
  // font out can get true back.
  if (embeddable) *embeddable = may_embed;
  return font;
}

// Call it after the forms that use the font are written. Without a document or the right to embed,
// it only releases the font.
void PDCDFinishTextFont(PDEFont font, PDDoc doc, bool embeddable) {
  if (!font) return;
  if (embeddable && doc) {
    const CosDoc cos = PDDocGetCosDoc(doc);
    // The steps share one Try, so a failure skips those after it, but the release below still
    // takes place.
    const KSErrorCode error = Try([&] {
      const uint32_t needs = PDEFontGetCreateNeedFlags(font);
      if (needs & kPDEFontNeedEmbed) PDEFontSubsetNow(font, cos);
      if (needs & kPDEFontNeedToUnicode) PDEFontCreateToUnicodeNow(font, cos);
      if (needs & kPDEFontNeedWidths) PDEFontCreateWidthsNow(font, cos);
    });
    if (error) merging::LogHandled(doc, error, __FILE__, __LINE__);
  }
  PDERelease(Object(font));
}

}  // namespace zolf
