// What a system-font record says of its face, and the exports that ask it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "content/fonts/sys_font.h"
#include "glyphs/composite_font.h"
#include "glyphs/encodings.h"
#include "glyphs/face.h"
#include "glyphs/glyph_names.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/text/text_ptr.h"
#include "zolf/file_sys.h"
#include "zolf/host_text.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// Descriptor flags.
constexpr uint32_t kFlagSerif = 2;
constexpr uint32_t kFlagSymbolic = 4;
// MutableMetrics sets exactly one of the symbolic and nonsymbolic bits. This one also decides
// whether a font with neither a CJK script nor a composite type is given WinAnsiEncoding.
constexpr uint32_t kFlagNonsymbolic = 32;
constexpr uint32_t kFlagItalic = 64;
constexpr uint32_t kFlagAllCap = 0x10000;
constexpr uint32_t kFlagSmallCap = 0x20000;

// OS/2 fsType bits.
constexpr uint16_t kRestrictedEmbedding = 0x0002;
constexpr uint16_t kNoSubsetting = 0x0100;
// Either this bit or the restricted one bars embedding in CharAttrs; the bit against subsetting
// leaves embedding allowed.
constexpr uint16_t kBitmapOnly = 0x0200;

// Halves round upwards, since the shift takes the floor: 1.5 gives 2 and -1.5 gives -1. The sum is
// made in 64 bits because adding a half to the largest KSFixed would overflow 32; that value
// rounds to 32768 and is clamped to 32767.
int16_t NearestInteger(KSFixed value) {
  const int64_t rounded = (static_cast<int64_t>(value) + 0x8000) >> 16;
  return static_cast<int16_t>(std::clamp<int64_t>(rounded, INT16_MIN, INT16_MAX));
}

// 1000 units of the box, saturated rather than wrapped.
KSFixed BoxValue(float value) { return FloatToKSFixed(static_cast<double>(value) * 1000.0); }

bool IsCJK(int32_t script) {
  return script == kWritingScriptJapanese || script == kWritingScriptTraditionalChinese ||
         script == kWritingScriptKorean || script == kWritingScriptSimplifiedChinese;
}

KSAtom Atom(const char* name) { return Intern(name); }

// The glyph of a WinAnsi code.
GlyphID GlyphOfCode(const Face& face, bool latin, uint8_t code) {
  if (!latin) {
    // A symbol map may hold its codes from 0xF000 up, so code 0x41 is sought as 0xF041 first, and
    // as 0x41 only when that has no glyph.
    if (face.HasCharMap(CharMap::kSymbol)) {
      const GlyphID glyph = face.GlyphOfCode(CharMap::kSymbol, 0xF000 + code);
      return glyph ? glyph : face.GlyphOfCode(CharMap::kSymbol, code);
    }
    // With neither a symbol nor a built-in map, a face that is not Latin goes on to the WinAnsi
    // glyph names below.
    if (face.HasCharMap(CharMap::kBuiltIn)) return face.GlyphOfCode(CharMap::kBuiltIn, code);
  }
  const char* name = EncodingGlyphNames(NamedEncoding::kWinAnsi)[code];
  if (!name) return kNotdefGlyph;
  // Type 1 and CFF programs name their glyphs, so the name is tried directly there. A name the
  // program lacks may still be reached through its Unicode value.
  if (face.info().format == ProgramFormat::kType1 || face.info().format == ProgramFormat::kCFF) {
    if (const GlyphID glyph = face.GlyphOfName(name)) return glyph;
  }
  const char32_t unicode = GlyphNameToUnicode(name);
  return unicode && face.HasCharMap(CharMap::kUnicode)
             ? face.GlyphOfCode(CharMap::kUnicode, unicode)
             : kNotdefGlyph;
}

// Whether the Roman glyphs of a CJK face differ in width.
bool HasProportionalRoman(const Face& face) {
  // Without a Unicode map the two letters cannot be looked up and the face counts as fixed in
  // width, which leads CharAttrs to a 90ms CMap and not a 90msp one.
  if (!face.HasCharMap(CharMap::kUnicode)) return false;
  const float narrow = face.Advance(face.GlyphOfCode(CharMap::kUnicode, 'i'));
  const float wide = face.Advance(face.GlyphOfCode(CharMap::kUnicode, 'W'));
  return narrow > 0 && wide > 0 && std::fabs(wide - narrow) > 1;
}

}  // namespace
}  // namespace zolf

using namespace zolf;

// The answer sets the symbolic or nonsymbolic flag in MutableMetrics and picks the path through
// GlyphOfCode for the widths, so the two agree. Technologies 2 to 4 count as Latin as soon as the
// face opens, with no look at its descriptor.
bool _t_PDSysFont::UsesStandardLatin() {
  const Face* program = face();
  if (!program) return false;
  switch (technology) {
    case 0:
    case kMMType1Technology:
      return program->Descriptor().standard_encoding;
    case 1:
      return program->Descriptor().latin_code_page;
    case 2:
    case 3:
    case 4:
      return true;
    default:
      return false;
  }
}

// A multiple master record answers from its technology alone, so true does not promise a face that
// opens; MakeInstance and DesignVector test for the face as well.
bool _t_PDSysFont::HasDesignAxes() const {
  if (technology == kMMType1Technology) return true;
  const Face* program = face();
  return program && program->info().sfnt && program->info().design_axes > 0;
}

const Vector<float>& _t_PDSysFont::DesignVector() {
  Require(HasDesignAxes(), kErrBadParameter);
  // A face that cannot be opened has no vector to give.
  const Face* program = face();
  // Filled only while empty, so an instance keeps the vector MakeInstance gave it and does not
  // fall back to the face's default.
  if (design.empty() && program) design = program->Design();
  return design;
}

// Lays the given coordinates over the default ones and returns a new record without entering it in
// the set. With defaults 400 and 600 and a single given value of 700 the vector is 700, 600; given
// values past the last axis are ignored.
Ref<_t_PDSysFont> _t_PDSysFont::MakeInstance(KSAtom instance_name, std::span<const float> given) {
  Require(HasDesignAxes() && face(), kErrBadParameter);
  const Vector<float> defaults = face()->Design();
  Require(!defaults.empty(), kErrBadParameter);
  Vector<float> vector = defaults;
  for (size_t i = 0; i < vector.size() && i < given.size(); ++i) vector[i] = given[i];
  auto instance = MakeRef<_t_PDSysFont>();
  instance->name = instance->pdf_name = instance_name == KSAtomNull ? name : instance_name;
  instance->technology = technology;
  instance->script = script;
  instance->native_name = native_name;
  instance->file = file;
  // Compared after the overlay, so spelling out the default values counts as the default instance
  // just as giving none does.
  instance->default_instance = vector == defaults;
  instance->design = vector;
  // A multiple master instance goes by its own name in PDF, the base name with each design
  // coordinate and an underscore after it (ISO 32000-1, 9.6.2.3): the base name alone would
  // stand for the default instance to anyone who looks the font up, ourselves included.
  if (instance_name == KSAtomNull && technology == kMMType1Technology &&
      !instance->default_instance) {
    // Each coordinate is rounded to a whole number: Base at 700 and 600 becomes Base_700_600_, a
    // form that InstanceBase cuts back to Base when the name is looked up. Only pdf_name changes;
    // name keeps the base name.
    String spelt(AtomName(pdf_name));
    for (const float value : vector) spelt += "_" + std::to_string(std::lround(value));
    instance->pdf_name = Intern(spelt + "_");
  }
  instance->font = font;
  // The default instance shares the font that is already there. Another vector needs the file
  // opened again at that vector, and raises when this fails.
  if (!instance->default_instance && file) {
    const Ref<Face> at = Face::FromFile(file->path.c_str(), file->index, vector);
    Require(at != nullptr, kErrPDEFontAttributes);
    instance->font = NewFont(at, AtomName(instance->name));
  }
  return instance;
}

// Reads the face on the first call and keeps the result, which MakeDescriptor may then change in
// place. Raises when there is no face.
SysFontMetrics& _t_PDSysFont::MutableMetrics() {
  if (metrics_) return *metrics_;
  const Face* program = face();
  Require(program != nullptr, kErrPDEFontAttributes);
  const FaceDescriptor descriptor = program->Descriptor();
  SysFontMetrics metrics;
  if (descriptor.serif) metrics.flags |= kFlagSerif;
  if (descriptor.italic) metrics.flags |= kFlagItalic;
  if (descriptor.all_caps) metrics.flags |= kFlagAllCap;
  if (descriptor.small_caps) metrics.flags |= kFlagSmallCap;
  metrics.stem_v = descriptor.stem_v;
  metrics.cap_height = descriptor.cap_height;
  metrics.x_height = descriptor.x_height;
  metrics.italic_angle = static_cast<int16_t>(descriptor.italic_angle);
  metrics.flags |= UsesStandardLatin() ? kFlagNonsymbolic : kFlagSymbolic;
  // The face's box has y up, as the record's does.
  const KSFloatRect& box = program->info().bbox;
  metrics.bbox = {BoxValue(box.left), BoxValue(box.top), BoxValue(box.right), BoxValue(box.bottom)};
  // Ascent and descent come from the box just filled, so the box must be set first. A box top of
  // 0.75 gives an ascent of 750.
  metrics.ascent = NearestInteger(metrics.bbox.top);
  metrics.descent = NearestInteger(metrics.bbox.bottom);
  // A member of the set with design axes has its default vector ready with its metrics.
  if (file && HasDesignAxes()) DesignVector();
  // Stored only when complete, so a raise on the way leaves nothing half filled and the next call
  // starts again.
  return metrics_.emplace(metrics);
}

// The subtype is settled first because it decides what counts as composite, which in turn feeds
// the encoding. The result is kept, so a change to technology, script or vertical after the first
// call is not seen here.
const SysFontCharAttrs& _t_PDSysFont::CharAttrs() {
  if (cattrs_) return *cattrs_;
  const Face* program = face();
  Require(program != nullptr, kErrPDEFontAttributes);
  const SysFontMetrics& metrics = Metrics();
  SysFontCharAttrs attrs;
  const bool cjk = IsCJK(script);
  switch (technology) {
    case 0:
      attrs.subtype = Atom("Type1");
      break;
    case 1:
      // A simple PDF font has one-byte codes, too few for a CJK face, so such a TrueType face is
      // described as Type0 with a CIDFontType2 descendant.
      attrs.subtype = Atom(cjk ? "Type0" : "TrueType");
      if (cjk) attrs.cid_subtype = Atom("CIDFontType2");
      break;
    case 2:
      attrs.subtype = Atom("Type0");
      attrs.cid_subtype = Atom("CIDFontType0");
      break;
    case 3:
      // AddFace leaves out faces of technology 3 whose script is not CJK, but
      // CreateSysFontFromGXFont can still make a record of one, so the Roman case is answered too.
      attrs.subtype = Atom(script != kWritingScriptRoman ? "Type0" : "Type1");
      if (script != kWritingScriptRoman) attrs.cid_subtype = Atom("CIDFontType0");
      break;
    case 4:
      attrs.subtype = Atom("TreskFont");
      break;
    case kMMType1Technology:
      attrs.subtype = Atom("MMType1");
      break;
    default:
      break;
  }
  const bool composite = attrs.subtype == Atom("Type0") || attrs.subtype == Atom("TreskFont");
  const char* encoding = nullptr;
  // The script is asked before the composite test, so a Korean Type0 record gets a Korean CMap.
  // The Japanese branch also takes composite records whose script is none of the other three.
  if (script == kWritingScriptTraditionalChinese) {
    encoding = vertical ? "ETenms-B5-V" : "ETenms-B5-H";
  } else if (script == kWritingScriptKorean) {
    encoding = vertical ? "KSCms-UHC-V" : "KSCms-UHC-H";
  } else if (script == kWritingScriptSimplifiedChinese) {
    encoding = vertical ? "GBK-EUC-V" : "GBK-EUC-H";
  } else if (script == kWritingScriptJapanese || composite) {
    const bool proportional = HasProportionalRoman(*program);
    encoding = proportional ? (vertical ? "90msp-RKSJ-V" : "90msp-RKSJ-H")
                            : (vertical ? "90ms-RKSJ-V" : "90ms-RKSJ-H");
  } else if (metrics.flags & kFlagNonsymbolic) {
    // A symbolic font that reaches this point names no encoding and is left with the one built
    // into its program.
    encoding = "WinAnsiEncoding";
  }
  attrs.encoding = encoding ? Atom(encoding) : KSAtomNull;
  attrs.name = name;
  attrs.native_name = native_name;

  // The face's own collection, else the one its script implies.
  const FaceInfo& info = program->info();
  const CompositeFontDescription* components =
      technology == 4 ? CompositeDescriptionOf(*font) : nullptr;
  const std::string_view collection =
      components ? std::string_view(components->collection) : std::string_view(info.collection);
  if ((technology == 2 || technology == 4) && !collection.empty()) {
    // Split at the first dash: Foo-Bar1 gives registry Foo and ordering Bar1. Without a dash the
    // whole string is the registry and no ordering is set.
    const size_t dash = collection.find('-');
    attrs.registry = Intern(collection.substr(0, dash));
    if (dash != std::string_view::npos) attrs.ordering = Intern(collection.substr(dash + 1));
    // A composite face names its collection without a supplement.
    attrs.supplement = components ? 0 : info.supplement;
  }
  // Fills in a collection for the four CJK scripts and leaves the registry null for the others.
  // PDSysFontGetWidthsEx relies on that null to know a font with one-byte codes.
  if (attrs.registry == KSAtomNull) {
    const char* ordering = nullptr;
    int32_t supplement = -1;
    switch (script) {
      case kWritingScriptJapanese:
        ordering = "Japan1", supplement = 2;
        break;
      case kWritingScriptTraditionalChinese:
        ordering = "CNS1", supplement = 0;
        break;
      case kWritingScriptKorean:
        ordering = "Korea1", supplement = 1;
        break;
      case kWritingScriptSimplifiedChinese:
        ordering = "GB1", supplement = 2;
        break;
      default:
        break;
    }
    if (ordering) {
      attrs.registry = Atom(format_names::kRegistry);
      attrs.ordering = Atom(ordering);
      attrs.supplement = supplement;
    }
  }

  const uint16_t fs_type = program->Descriptor().embedding;
  // An fsType of 0x0102 sets cannot_embed and both protection bits, 1 for embedding and 2 for
  // subsetting, while 0x0100 alone sets only the 2.
  const bool may_embed = !(fs_type & kRestrictedEmbedding) && !(fs_type & kBitmapOnly);
  if (!may_embed) {
    attrs.protection |= 1;
    attrs.cannot_embed = 1;
  }
  if (fs_type & kNoSubsetting) attrs.protection |= 2;

  // Kept one above the library type, so take 1 off before comparing it with SysFontLibraryType.
  attrs.program_kind = SysFontLibraryType(*this) + 1;
  return cattrs_.emplace(attrs);
}

namespace zolf {

uint32_t SysFontLibraryType(const _t_PDSysFont& font) {
  if (font.technology == 4) return kLibraryTypeComposite;
  const Face* program = font.face();
  if (!program) return kLibraryTypeOther;
  const FaceInfo& info = program->info();
  // The outline format alone does not settle the kind: CFF inside an sfnt is OpenType, while bare
  // CFF is counted with Type 1. CID-keyed programs part in the same way.
  switch (info.format) {
    case ProgramFormat::kType1:
      return kLibraryTypeType1;
    case ProgramFormat::kCFF:
      return info.sfnt ? kLibraryTypeOpenTypeCFF : kLibraryTypeType1;
    case ProgramFormat::kTrueType:
      return kLibraryTypeTrueType;
    case ProgramFormat::kCIDKeyed:
      return info.sfnt ? kLibraryTypeOpenTypeCID : kLibraryTypeCIDKeyed;
  }
  return kLibraryTypeOther;
}

}  // namespace zolf

PDEFontAttrs _t_PDSysFont::Attrs() {
  const SysFontMetrics& metrics = Metrics();
  const SysFontCharAttrs& cattrs = CharAttrs();
  PDEFontAttrs attrs{};
  // This is the name used in PDF, and psName below is the record's own key. They differ for a
  // TrueType face, Foo,Bold against Foo-BoldMT, and for a multiple master instance.
  attrs.name = pdf_name;
  attrs.type = cattrs.subtype;
  attrs.encoding = cattrs.encoding;
  attrs.flags = metrics.flags;
  attrs.fontBBox = metrics.bbox;
  attrs.missingWidth = metrics.missing_width;
  attrs.stemV = metrics.stem_v;
  attrs.stemH = metrics.stem_h;
  attrs.capHeight = metrics.cap_height;
  attrs.xHeight = metrics.x_height;
  attrs.ascent = metrics.ascent;
  attrs.descent = metrics.descent;
  attrs.leading = metrics.leading;
  attrs.maxWidth = metrics.max_width;
  attrs.avgWidth = metrics.avg_width;
  attrs.italicAngle = metrics.italic_angle;
  attrs.cidFontType = cattrs.cid_subtype;
  attrs.wMode = vertical;
  attrs.psName = name;
  attrs.platformName = native_name;
  attrs.registry = cattrs.registry;
  attrs.ordering = cattrs.ordering;
  attrs.supplement = cattrs.supplement;
  attrs.cantEmbed = cattrs.cannot_embed;
  attrs.protection = cattrs.protection;
  attrs.fontType = cattrs.program_kind;
  return attrs;
}

CosObj _t_PDSysFont::MakeDescriptor(CosDoc doc, KSAtom font_name) {
  if (!face()) KSAssertFailed(__FILE__, __LINE__, "mAttrs != NULL");
  Require(face() != nullptr, kErrPDEFontAttributes);
  SysFontMetrics& metrics = MutableMetrics();
  // A reference into the kept metrics: a box replaced below stays replaced for whoever reads them
  // later, Attrs included.
  KSFixedRect& box = metrics.bbox;
  // Compared after rounding because the array holds whole numbers: a box from 0 to 0.4 has both
  // sides at 0 and counts as empty. Top must lie above bottom.
  if (NearestInteger(box.left) >= NearestInteger(box.right) ||
      NearestInteger(box.top) <= NearestInteger(box.bottom)) {
    // In the record's order of left, top, right, bottom, not in the order written to the
    // dictionary. The box for vertical writing is centred on 0.
    const int32_t fallback[4] = {vertical ? -600 : 0, vertical ? 100 : 1000, vertical ? 600 : 1000,
                                 vertical ? -1200 : -500};
    box = {fallback[0] << 16, fallback[1] << 16, fallback[2] << 16, fallback[3] << 16};
    // Only a value still at zero is replaced; one read from a usable top or bottom edge is kept.
    if (metrics.ascent == 0) metrics.ascent = 1000;
    if (metrics.descent == 0) metrics.descent = -800;
  }
  const auto integer = [&](int32_t value) { return CosNewInteger(doc, false, value); };
  CosObj dict = CosNewDict(doc, true, 16);
  const auto set = [&](const char* key, CosObj value) { CosDictPut(dict, Intern(key), value); };
  set("Type", CosNewName(doc, false, Intern("FontDescriptor")));
  set("Ascent", integer(metrics.ascent));
  set("CapHeight", integer(metrics.cap_height));
  set("Descent", integer(metrics.descent));
  set("Flags", integer(static_cast<int32_t>(metrics.flags)));
  CosObj bbox = CosNewArray(doc, false, 4);
  // A PDF rectangle runs left, bottom, right, top, so the corners change places here: the
  // horizontal fallback is written as 0, -500, 1000, 1000.
  const int16_t corners[4] = {NearestInteger(box.left), NearestInteger(box.bottom),
                              NearestInteger(box.right), NearestInteger(box.top)};
  for (int32_t i = 0; i < 4; ++i) CosArrayPut(bbox, i, integer(corners[i]));
  set("FontBBox", bbox);
  set("FontName", CosNewName(doc, false, font_name));
  set("ItalicAngle", integer(metrics.italic_angle));
  set("StemV", integer(metrics.stem_v));
  const std::pair<const char*, int16_t> optional[] = {
      {"AvgWidth", metrics.avg_width}, {"Leading", metrics.leading},
      {"MaxWidth", metrics.max_width}, {"MissingWidth", metrics.missing_width},
      {"StemH", metrics.stem_h},       {"XHeight", metrics.x_height}};
  // These keys default to 0 in PDF, so a zero is left out. The keys set above are written whatever
  // their value.
  for (const auto& [key, value] : optional) {
    if (value) set(key, integer(value));
  }
  return dict;
}

namespace zolf {
void EnumSysFonts(PDSysFontEnumProc proc, void* client_data);
}  // namespace zolf

void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData) {
  Guard([&] {
    Require(proc != nullptr, kErrBadParameter);
    EnumSysFonts(proc, clientData);
  });
}

PDSysFont PDFindSysFont(const PDEFontAttrs* attrs, size_t attrsSize, uint32_t flags) {
  // With no room for a design vector, FindSysFont returns null for a face with design axes;
  // callers who want such faces need the longer form.
  return PDFindSysFontEx(attrs, attrsSize, flags, nullptr, nullptr);
}

PDSysFont PDFindSysFontEx(const PDEFontAttrs* attrs, size_t attrsSize, uint32_t flags,
                          KSFixed* designVector, uint32_t* designCount) {
  return Guard([&]() -> PDSysFont {
    Require(attrs != nullptr, kErrBadParameter);
    // A caller with a shorter record passes its own size, and the fields past it read as zero.
    // Bytes beyond the record known here are not read.
    PDEFontAttrs copy{};
    std::memcpy(&copy, attrs, std::min(attrsSize, sizeof copy));
    return FindSysFont(copy, flags, designVector, designCount);
  });
}

KSAtom PDSysFontGetName(PDSysFont sysFont) {
  return Guard([&] { return CheckedAs<_t_PDSysFont>(sysFont).pdf_name; });
}

void PDSysFontGetAttrs(PDSysFont sysFont, PDEFontAttrs* attrs, size_t size) {
  Guard([&] {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    // Having nowhere to write is no error; the call ends before the face is asked for anything.
    if (!attrs || !size) return;
    const PDEFontAttrs filled = record.Attrs();
    PDESizedCopy(attrs, size, &filled, sizeof filled);
  });
}

void PDSysFontGetInfo(PDSysFont sysFont, PDSysFontInfo* info, size_t size) {
  Guard([&] {
    Require(sysFont != nullptr, kErrBadParameter);
    if (!info || !size) return;
    const SysFontCharAttrs& cattrs = sysFont->CharAttrs();
    PDSysFontInfo filled{};
    filled.name = sysFont->pdf_name;
    filled.type = cattrs.subtype;
    const bool roman =
        cattrs.encoding == Atom("MacRomanEncoding") || cattrs.encoding == Atom("WinAnsiEncoding");
    // Fonts encoded by a CMap, and symbolic fonts with no encoding, give no character set.
    filled.charSet = roman ? Atom("Roman") : KSAtomNull;
    filled.encoding = cattrs.encoding;
    filled.wMode = sysFont->vertical;
    PDESizedCopy(info, size, &filled, sizeof filled);
  });
}

// Looks at the nonsymbolic flag alone, so for a composite record the answer can differ from the
// CMap that Attrs gives. The result is 0 in each case; what was found is only in encoding.
int32_t PDSysFontGetEncoding(PDSysFont sysFont, KSAtom* encoding) {
  return Guard([&] {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    if (!encoding) {
      KSAssertFailed(__FILE__, __LINE__, "baseEnc != NULL");
      return 0;
    }
    *encoding = record.Metrics().flags & kFlagNonsymbolic ? Atom("WinAnsiEncoding") : KSAtomNull;
    return 0;
  });
}

void PDSysFontGetCIDSystemInfo(PDSysFont sysFont, KSAtom* registry, KSAtom* ordering,
                               int32_t* supplement) {
  Guard([&] {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    // A font with no collection is no error: its registry and ordering come back as null atoms.
    Require(registry && ordering && supplement && record.face(), kErrBadParameter);
    const SysFontCharAttrs& cattrs = record.CharAttrs();
    *registry = cattrs.registry;
    *ordering = cattrs.ordering;
    *supplement = cattrs.supplement;
  });
}

void PDSysFontGetWidthsEx(PDSysFont sysFont, int16_t* widths, void* /*encoding*/) {
  Guard([&] {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    Require(widths != nullptr, kErrBadParameter);
    record.Metrics();
    // A table of 256 widths cannot describe a font with a character collection, whose codes may
    // take more than one byte, so such a font raises.
    if (record.CharAttrs().registry != KSAtomNull) Raise(kErrPDEFontWidths);
    const Face& face = *record.face();
    const bool latin = record.UsesStandardLatin();
    for (int code = 0; code < 256; ++code) {
      // A code with no glyph gets the width of the notdef glyph, so all 256 places are written and
      // the caller must provide them.
      const float advance = face.Advance(GlyphOfCode(face, latin, static_cast<uint8_t>(code)));
      // Adding a half before the cast cuts the fraction rounds to the nearest unit, 499.6 to 500.
      // The limit comes before the cast because a float too large for int16_t has no defined
      // conversion.
      widths[code] = static_cast<int16_t>(std::min(advance + 0.5f, 32767.0f));
    }
  });
}

void PDSysFontGetWidths(PDSysFont sysFont, int16_t* widths) {
  PDSysFontGetWidthsEx(sysFont, widths, nullptr);
}

int32_t PDSysFontGetScript(PDSysFont sysFont) {
  return Guard([&] {
    // A null font and a face that cannot be opened answer -1 here without a raise, the same answer
    // as for a script outside 0 to 31.
    if (!sysFont || !sysFont->face()) return -1;
    const int32_t script = sysFont->script;
    return script >= 0 && script <= 31 ? script : -1;
  });
}

namespace zolf {
namespace {

// Hosts that look a face up by its logical font match it by name, whatever its scripts.
constexpr uint8_t kAnyCharSet = 1;

// Expects zeroed data and a face that opens. The wide face name is written without a terminator,
// so the zeros left after it must end it.
void FillLogFonts(_t_PDSysFont& record, PDSysFontPlatformData& data) {
  const Face& face = *record.face();
  const FaceInfo& info = face.info();
  PDSysFontWideLogFont& wide = data.wideRecord;
  wide.head.weight = info.weight;
  wide.head.italic = info.italic ? 1 : 0;
  wide.head.charSet = kAnyCharSet;
  const String& family = record.file ? record.file->names.family : info.names.family;
  // Characters outside the first plane are not in face names.
  size_t units = 0;
  for (size_t i = 0; i < family.size() && units < 31;) {
    char32_t c = static_cast<unsigned char>(family[i]);
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the name stops the loop, so no byte past the name is read.
    if (i + length > family.size()) break;
    if (length > 1) {
      // Strips the length marks from the lead byte, leaving 5, 4 or 3 bits for two, three or four
      // bytes. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
      c &= 0x3F >> (length - 1);
      for (size_t k = 1; k < length; ++k) c = (c << 6) | (family[i + k] & 0x3F);
    }
    // Must come before the test below, or a skipped character would be met again without end.
    i += length;
    if (c > 0xFFFF) continue;
    wide.faceName[units++] = static_cast<uint16_t>(c);
  }
  // The narrow record is the wide one with its face name in the host encoding (code page 1252
  // unless the host chose another), as a desktop host reads it.
  data.narrowRecord.head = data.wideRecord.head;
  const TextPtr face_name =
      TextFromUtf16({reinterpret_cast<const char16_t*>(wide.faceName), units});
  KSTextGetHostEncodedInto(face_name.get(), PDGetHostEncoding(), data.narrowRecord.faceName,
                           sizeof data.narrowRecord.faceName);
  // Both pointers lead into the same block, so it must stay where it is; a copy would still point
  // into the first one.
  data.wideLogFont = &data.wideRecord;
  data.narrowLogFont = &data.narrowRecord;
}

}  // namespace
}  // namespace zolf

// The caller owns the block and gives it back through PDSysFontReleasePlatformData, which also
// releases the path.
PDSysFontPlatformData* PDSysFontAcquirePlatformData(PDSysFont sysFont) {
  return Guard([&]() -> PDSysFontPlatformData* {
    _t_PDSysFont& record = CheckedAs<_t_PDSysFont>(sysFont);
    if (!record.face()) return nullptr;
    auto* data = static_cast<PDSysFontPlatformData*>(KSmalloc(sizeof(PDSysFontPlatformData)));
    // Memory that is short gives no record, and no raise.
    if (!data) return nullptr;
    std::memset(data, 0, sizeof *data);
    data->size = sizeof *data;
    try {
      FillLogFonts(record, *data);
      // The path is made last, so when something raises, the handler has only the block to free.
      if (record.file && !record.file->path.empty()) {
        data->fontPath = KSFileSysCreatePathName(KSGetDefaultFileSys(), Atom("Cstring"),
                                                 record.file->path.c_str(), nullptr);
      }
    } catch (...) {
      KSfree(data);
      throw;
    }
    return data;
  });
}

void PDSysFontReleasePlatformData(PDSysFontPlatformData* data) {
  Guard([&] {
    if (!data) {
      KSAssertFailed(__FILE__, __LINE__, "platformData != NULL");
      return;
    }
    if (data->fontPath) KSFileSysReleasePathName(KSGetDefaultFileSys(), data->fontPath);
    // Acquire leaves this one null. A path that is set must come from the default file system,
    // since that is the one asked to release it.
    if (data->secondPath) KSFileSysReleasePathName(KSGetDefaultFileSys(), data->secondPath);
    KSfree(data);
  });
}
