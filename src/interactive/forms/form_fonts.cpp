/*
 * Finds, builds and files the fonts of a form's default resources. FormGetFont looks in the form,
 * then in its fields without kids, and last builds a standard font from the tables here. A font
 * that it builds belongs to no resources until FormAddFont files it under DR and Font. When
 * FormAddFont has to create that font dictionary, it calls itself once to add ZapfDingbats first.
 */
#include "interactive/forms/form_fonts.h"

#include <algorithm>
#include <span>

#include "cos/objects/utilities.h"
#include "document/objects.h"
#include "glyphs/encodings.h"
#include "interactive/forms/fields.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

namespace zolf {
namespace {

using namespace std::string_view_literals;

// Bounds the search through the fields' own resources; fields with kids do not count towards it.
constexpr int kWidgetsSearched = 100;

// The metrics of a CID font, in thousandths of the font size. The half-width glyphs run from
// first_half_width_cid to kLastHalfWidthCid.
struct JapaneseFace {
  std::string_view name;
  int32_t ascent, cap_height, descent, flags, stem_v, x_height;
  double bbox[4];
  // The values contain zero bytes, so they need the sv suffix: a view made from a plain literal
  // would end at the first zero.
  std::string_view panose;
  int32_t first_half_width_cid;
};
constexpr JapaneseFace kGothic = {"HeiseiKakuGo-W5",
                                  752,
                                  737,
                                  -221,
                                  4,
                                  114,
                                  553,
                                  {-92, -250, 1010, 922},
                                  "\x08\x01\x02\x0B\x06\0\0\0\0\0\0\0"sv,
                                  231};
constexpr JapaneseFace kMincho = {"HeiseiMin-W3",
                                  723,
                                  709,
                                  -241,
                                  6,
                                  69,
                                  450,
                                  {-123, -257, 1001, 910},
                                  "\x01\x05\x02\x02\x04\0\0\0\0\0\0\0"sv,
                                  230};
constexpr int32_t kLastHalfWidthCid = 632;
constexpr int32_t kHalfWidth = 500;
constexpr int32_t kFullWidth = 1000;
// The Latin characters from the space on, which is CID 1.
constexpr int32_t kGothicLatinWidths[] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 556, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 333};
// Like the Gothic table it has 95 entries, for CIDs 1 to 95, where index i holds the width of CID
// i + 1. An entry added or dropped in the middle would shift all the widths after it.
constexpr int32_t kMinchoLatinWidths[] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667, 722, 611,
    556, 722, 722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722,
    722, 611, 333, 500, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500,
    278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 333};

// A font with a face is built as a composite font, and one without as a Type1 font. A symbolic one
// gets no Encoding entry.
struct StandardFont {
  std::string_view base_name;
  std::string_view short_name;
  bool is_symbolic = false;
  const JapaneseFace* face = nullptr;
};
// Short names such as HeBo and HeBO differ only in case, so they must be compared exactly.
// SharedEncoding searches in this order, and the first font with an encoding dictionary wins.
constexpr StandardFont kStandardFonts[] = {
    {"Helvetica", "Helv"},
    {"Helvetica-Bold", "HeBo"},
    {"Helvetica-Oblique", "HeOb"},
    {"Helvetica-BoldOblique", "HeBO"},
    {"Courier", "Cour"},
    {"Courier-Bold", "CoBo"},
    {"Courier-Oblique", "CoOb"},
    {"Courier-BoldOblique", "CoBO"},
    {"Times-Roman", "TiRo"},
    {"Times-Bold", "TiBo"},
    {"Times-Italic", "TiIt"},
    {"Times-BoldItalic", "TiBI"},
    {"Symbol", "Symb", true},
    {"ZapfDingbats", "ZaDb", true},
    {"HeiseiKakuGo-W5-UniJIS-UCS2-H", "KaGo", false, &kGothic},
    {"HeiseiMin-W3-UniJIS-UCS2-H", "KaMi", false, &kMincho}};

// The codes of PDFDocEncoding that the fonts' encoding lists.
struct CodeRange {
  // Both ends are included.
  int32_t first, last;
};
constexpr CodeRange kDifferences[] = {{24, 31},   {39, 39},   {96, 96},   {128, 158},
                                      {164, 164}, {166, 166}, {168, 170}, {172, 181},
                                      {183, 186}, {188, 190}, {192, 255}};

const StandardFont* FindStandardFont(std::string_view base_name) {
  const StandardFont* font = std::ranges::find(kStandardFonts, base_name, &StandardFont::base_name);
  return font == std::end(kStandardFonts) ? nullptr : font;
}

CosValue NameOf(CosDoc doc, std::string_view text) {
  return CosValue::Name(CosName::FromText(doc, text));
}

CosDict FontsOf(CosDict form_or_field) {
  return form_or_field.FindDict(atoms::DR).FindDict(atoms::Font);
}

// The entry is looked up by its short name but counts only if its BaseFont matches too: an entry
// Helv whose BaseFont is Courier is passed over.
CosDict FindFont(CosDict form_or_field, std::string_view base_name) {
  const CosDict font = FontsOf(form_or_field).FindDict(FormFontShortName(base_name));
  const std::optional<CosName> name = font.Get(atoms::BaseFont).AsCosName();
  return name && name->Text() == base_name ? font : CosDict();
}

// Takes the encoding dictionary of a standard font that the form already has, so that its fonts
// can share one, and makes a new one only if there is none. An Encoding that is a name, as the
// Japanese fonts have, is not a dictionary and does not count.
CosDict SharedEncoding(CosDict form) {
  const CosDoc doc = form.Doc();
  for (const StandardFont& font : kStandardFonts) {
    if (const CosDict encoding = FontsOf(form).FindDict(font.short_name).FindDict(atoms::Encoding))
      return ShareOrCopy(encoding, doc);
  }
  const CosArray differences = CosArray::New(doc);
  const GlyphNames& glyphs = EncodingGlyphNames(NamedEncoding::kPDFDoc);
  for (const CodeRange& range : kDifferences) {
    // In a Differences array a number sets the code of the name after it, and each further name
    // takes the next code. The range 24 to 31 thus becomes 24 and eight names.
    differences.Append(CosValue::Int(range.first));
    // A code without a glyph still needs an entry, since leaving it out would move the later names
    // of the range down by one code.
    for (int32_t code = range.first; code <= range.last; ++code)
      differences.Append(NameOf(doc, glyphs[code] ? glyphs[code] : kNotdefName));
  }
  return CosDict::New(
      doc, {{atoms::Type, CosValue::Name(atoms::Encoding)}, {atoms::Differences, differences}},
      CosKind::kIndirect);
}

CosDict NewDescriptor(CosDoc doc, const JapaneseFace& face) {
  const CosDict descriptor = CosDict::New(doc);
  descriptor.PutName(atoms::Type, atoms::FontDescriptor);
  descriptor.Put(atoms::FontName, NameOf(doc, face.name));
  descriptor.PutInt(atoms::Ascent, face.ascent);
  descriptor.PutInt(atoms::CapHeight, face.cap_height);
  descriptor.PutInt(atoms::Descent, face.descent);
  descriptor.PutInt(atoms::Flags, face.flags);
  descriptor.Put(atoms::FontBBox, CosArray::NewNumbers(doc, face.bbox));
  descriptor.PutInt(atoms::ItalicAngle, 0);
  descriptor.PutInt(atoms::StemV, face.stem_v);
  descriptor.PutInt(atoms::XHeight, face.x_height);
  descriptor.EnsureDict(atoms::Style).PutString(atoms::Panose, face.panose);
  return descriptor;
}

// A run of equal widths is written as a range, "first last width", and a width of its own as
// "cid [width]" (ISO 32000-1, 9.7.4.3); the half-width forms end the array.
CosArray NewWidths(CosDoc doc, const JapaneseFace& face) {
  // The face is recognized by its address, so callers must pass the constants themselves; a copy
  // of kGothic would get the Mincho widths.
  const std::span<const int32_t> widths(&face == &kGothic ? kGothicLatinWidths
                                                          : kMinchoLatinWidths);
  const auto number = CosValue::Int;
  const CosArray w = CosArray::New(doc);
  // The Gothic widths begin 278, 278, 355, 556, 556, 889, which gives 1 2 278, then 3 [355], then
  // 4 5 556.
  for (size_t first = 0, last; first < widths.size(); first = last) {
    last = first + 1;
    while (last < widths.size() && widths[last] == widths[first]) ++last;
    // CIDs count from 1, the space.
    w.Append(number(static_cast<int32_t>(first + 1)));
    if (last - first > 1) {
      // As an index, last is one past the run; as a CID counted from 1, it is the run's last
      // member. Indexes 0 and 1 leave last at 2, which is CID 2.
      w.Append(number(static_cast<int32_t>(last)));
      w.Append(number(widths[first]));
    } else {
      w.Append(CosArray::New(doc, {number(widths[first])}));
    }
  }
  for (const int32_t value : {face.first_half_width_cid, kLastHalfWidthCid, kHalfWidth})
    w.Append(number(value));
  return w;
}

CosDict NewCidFont(CosDoc doc, const JapaneseFace& face) {
  const CosDict font = CosDict::New(doc);
  font.PutName(atoms::Type, atoms::Font);
  font.PutName(atoms::Subtype, atoms::CIDFontType0);
  font.Put(atoms::BaseFont, NameOf(doc, face.name));
  font.Put(atoms::FontDescriptor, NewDescriptor(doc, face));
  // The CIDs of the width tables have their meaning only in this character collection, so the two
  // must change together.
  const CosDict collection = font.EnsureDict(atoms::CIDSystemInfo);
  collection.PutString(atoms::Registry, format_names::kRegistry);
  collection.PutString(atoms::Ordering, "Japan1");
  collection.PutInt(atoms::Supplement, 2);
  // This is the width of every CID that W does not list, so NewWidths needs only the Latin and
  // half-width glyphs.
  font.PutInt(atoms::DW, kFullWidth);

  font.Put(atoms::W, NewWidths(doc, face));
  return font;
}

// Builds the font but does not file it in the form. The form serves to find the document and an
// encoding to share.
CosDict NewFont(CosDict form, const StandardFont& standard) {
  const CosDoc doc = form.Doc();
  const CosDict font = CosDict::New(doc, CosKind::kIndirect);
  font.PutName(atoms::Type, atoms::Font);
  font.Put(atoms::Name, NameOf(doc, standard.short_name));
  font.Put(atoms::BaseFont, NameOf(doc, standard.base_name));
  font.PutName(atoms::Subtype, standard.face ? atoms::Type0 : atoms::Type1);
  if (standard.face) {
    // The base names of the Japanese fonts end in this CMap name, after the face's name and a
    // hyphen, so a change here must be made in kStandardFonts too.
    font.Put(atoms::Encoding, NameOf(doc, "UniJIS-UCS2-H"));
    font.Put(atoms::DescendantFonts, CosArray::New(doc, {NewCidFont(doc, *standard.face)}));
  } else if (!standard.is_symbolic) {
    font.Put(atoms::Encoding, SharedEncoding(form));
  }
  return font;
}

}  // namespace

// For a font that is not standard the result is the argument's own view, which is valid only as
// long as the caller's text.
std::string_view FormFontShortName(std::string_view base_name) {
  const StandardFont* font = FindStandardFont(base_name);
  return font ? font->short_name : base_name;
}

CosDict FormGetFont(CosDict form, std::string_view base_name) {
  if (const CosDict font = FindFont(form, base_name)) return font;
  int searched = 0;
  for (const CosDict field : ListFields(form)) {
    // Resources of a field with kids are not searched, even if they hold the font.
    if (field.Has(atoms::Kids)) continue;
    if (const CosDict font = FindFont(field, base_name)) return font;
    if (++searched == kWidgetsSearched) break;
  }
  const StandardFont* standard = FindStandardFont(base_name);
  return standard ? NewFont(form, *standard) : CosDict();
}

String FormAddFont(CosDict form, CosDict font) {
  const CosValue own_name = font.Get(atoms::Name);
  // The font's own Name wins; without one, a font whose BaseFont is Helvetica is filed as Helv.
  const String name(own_name.IsName()
                        ? CosNameObjGetString(own_name)
                        : FormFontShortName(CosNameObjGetString(font.Get(atoms::BaseFont))));
  if (!FontsOf(form)) {
    // Resources that hold something else are the user's: they are not replaced.
    Require(!form.Has(atoms::DR) || form.FindDict(atoms::DR), kErrBadObject);
    const CosDict resources = form.EnsureDict(atoms::DR);
    // This cannot fail if the resources were only just made, so a raise here leaves the form as it
    // was.
    Require(!resources.Has(atoms::Font), kErrBadObject);
    // The dictionary must exist before the nested call, which then skips this block; without it
    // the calls would not end.
    resources.EnsureDict(atoms::Font);
    // Check boxes and radio buttons take their marks from it.
    FormAddFont(form, FormGetFont(form, "ZapfDingbats"));
  }
  // The same font under that name is not written again, but a different one is replaced.
  if (FontsOf(form).Get(name) != font) FontsOf(form).Put(name, ShareOrCopy(font, form.Doc()));
  return name;
}

}  // namespace zolf
