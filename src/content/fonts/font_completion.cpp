// What a font made from an installed face still owes a document once its text is written: the
// codes it shows there and their glyphs, the ToUnicode CMap of those codes, and the program,
// whole or as a subset of those glyphs.
#include <algorithm>
#include <array>
#include <cstdio>

#include "content/fonts/element_font_create.h"
#include "content/model/document_record.h"
#include "content/model/utilities.h"
#include "fonts/merging/program_merge.h"
#include "glyphs/face.h"
#include "glyphs/font_writer.h"
#include "glyphs/glyph_names.h"
#include "glyphs/sfnt_table.h"
#include "glyphs/type1_cff.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"

using namespace zolf;

namespace {

constexpr size_t kCMapBlock = 100;
// The text that a glyph run gave one code, in UTF-16 units.
constexpr size_t kMaxCodeTextUnits = 64;

// The codes a font shows in a document, each as its bytes read as a big-endian number, with the
// glyph of each.
struct CodesAndGlyphs {
  Vector<uint32_t> codes;
  Vector<GlyphID> glyphs;
  // The glyphs before vertical forms took their place, which the text is read from.
  Vector<GlyphID> text_glyphs;
};

Vector<uint8_t> KeyBytes(uint32_t key, uint32_t length) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(key >> (8 * i));
  length = std::clamp<uint32_t>(length, 1, 4);
  return Vector<uint8_t>(bytes + 4 - length, bytes + 4);
}

// The trailing bytes of a code: four when either high byte is set, else two when the third is
// set or the code is two-byte by its encoding, else one. A CMap of mixed widths (Shift-JIS, EUC)
// reads a byte that it maps by itself as a one-byte code.
Vector<uint8_t> CodeBytesOf(uint32_t code, const _t_PDSysEncoding& encoding) {
  size_t length = 1;
  if (code > 0xFFFF) {
    length = 4;
  } else if (code > 0xFF || encoding.IsTwoByte()) {
    length = 2;
  } else if (encoding.IsMultiByte()) {
    const uint8_t byte = static_cast<uint8_t>(code);
    const CMapCode alone = encoding.GetCMap().Lookup(ByteSpan(&byte, 1));
    length = alone.length == 1 && alone.kind == CMapValueKind::kCID ? 1 : 2;
  }
  Vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(code >> (8 * (length - 1 - i)));
  return bytes;
}

Vector<uint32_t> UsedCodes(_t_PDEFont& font, CosDoc doc) {
  PDEDocRecord* record = PDEFindDocRecord(doc);
  const Ref<CodePointsRec> points = record ? record->resources().FindCodePoints(&font) : nullptr;
  Vector<uint32_t> codes;
  if (((!points || points->codes.empty()) && font.added_glyphs.empty()) ||
      (font.map_flags() & kPDEFontEmbedWholeProgram)) {
    // Nothing recorded, or the whole font asked for: every code of the font, which a Type 0
    // font has only when it was made for all its glyphs.
    if (font.IsType0()) {
      Require(font.map_flags() & kPDEFontAllGlyphs, kErrBadParameter);
      for (const FontCode& code : PDEFontAllCodes(font)) codes.push_back(code.code);
      return codes;
    }
    for (uint32_t code = 0; code < 256; ++code) codes.push_back(code);
    return codes;
  }
  HashSet<uint32_t> written;
  if (points) {
    for (const auto& [key, length] : points->codes) {
      uint32_t code = 0;
      for (const uint8_t byte : KeyBytes(key, length)) code = code << 8 | byte;
      codes.push_back(code);
      written.insert(code);
    }
  }
  for (const auto& [glyph, width] : font.added_glyphs) {
    if (!written.contains(glyph)) codes.push_back(glyph);
  }
  return codes;
}

// The glyph's vertical form, where the font takes them.
GlyphID VerticalSubstitution(_t_PDEFont& font, GlyphID glyph) {
  if (!font.vert_subst || !glyph) return glyph;
  const auto* sys_font = static_cast<const _t_PDSysFont*>(font.sys_font.get());
  const Face* face = sys_font ? sys_font->face() : nullptr;
  const GlyphID vertical = face ? face->VerticalForm(glyph) : glyph;
  if (vertical != glyph) font.vert_subst_used = 1;
  return vertical;
}

GlyphID GlyphOfCode(_t_PDEFont& font, uint32_t code) {
  if (font.IsIdentity()) return code;
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  if (!font.IsType0()) {
    return VerticalSubstitution(font,
                                font.gx_font_inst->GetGlyphID(static_cast<uint16_t>(code & 0xFF)));
  }
  const Vector<uint8_t> bytes = CodeBytesOf(code, *encoding);
  const CMapCode mapped = encoding->GetCMap().Lookup(ByteSpan(bytes.data(), bytes.size()));
  if (mapped.length != bytes.size() || mapped.kind != CMapValueKind::kCID) return 0;
  // The font-library encoding reads the code itself, through the CMap or the face's own cmap; a
  // code of three or four bytes goes whole, as a character beyond the first 65,536 needs.
  return font.gx_font_inst->GetGlyphID(code);
}

uint32_t CIDOfCode(_t_PDEFont& font, uint32_t code) {
  if (font.IsIdentity()) return code;
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const Vector<uint8_t> bytes = CodeBytesOf(code, *encoding);
  const CMapCode mapped = encoding->GetCMap().Lookup(ByteSpan(bytes.data(), bytes.size()));
  return mapped.length == bytes.size() && mapped.kind == CMapValueKind::kCID ? mapped.value : 0;
}

CodesAndGlyphs UsedCodesAndGlyphs(_t_PDEFont& font, CosDoc doc) {
  CodesAndGlyphs result;
  font.vert_subst_used = 0;
  result.codes = UsedCodes(font, doc);
  for (const uint32_t code : result.codes) {
    const GlyphID glyph = GlyphOfCode(font, code);
    result.text_glyphs.push_back(glyph);
    result.glyphs.push_back(font.IsIdentity() ? glyph : VerticalSubstitution(font, glyph));
  }
  return result;
}

CodesAndGlyphs AllCodesAndGlyphs(_t_PDEFont& font) {
  CodesAndGlyphs result;
  for (const FontCode& code : PDEFontAllCodes(font)) {
    result.codes.push_back(code.code);
    result.glyphs.push_back(code.glyph);
    result.text_glyphs.push_back(code.glyph);
  }
  return result;
}

bool IsPrivateUseUnit(char32_t value) { return value >= 0xE000 && value <= 0xF8FF; }

// Glyph to text: from the glyph's name or the character that the Unicode cmap maps to it; for a
// glyph without one, or with one of the private use area, from the characters that the face's
// layout features make it from.
class GlyphText {
 public:
  explicit GlyphText(const Face& face) : face_(face) {}

  Vector<uint32_t> Of(GlyphID glyph) const {
    Vector<uint32_t> text;
    if (glyph == 0) return text;
    char32_t value = 0;
    if (const String name = face_.GlyphName(glyph); !name.empty()) {
      value = GlyphNameToUnicode(name);
    }
    if (!value) value = face_.CharacterOf(glyph);
    if (value) text.push_back(value);
    if (value && !IsPrivateUseUnit(value)) return text;
    const Vector<GlyphAccessPath> paths = face_.AccessPaths(glyph);
    if (const GlyphAccessPath* path = Chosen(paths)) {
      return Vector<uint32_t>(path->text.begin(), path->text.end());
    }
    return text;
  }

 private:
  // A small-capital form stands for its capital; otherwise the first feature's way, or a later
  // one that starts with a Latin character where that does not.
  static const GlyphAccessPath* Chosen(const Vector<GlyphAccessPath>& paths) {
    constexpr uint32_t kCapsToSmallCaps = SfntTag("c2sc");
    constexpr char32_t kBullet = 0x2022;
    const GlyphAccessPath* chosen = nullptr;
    for (const GlyphAccessPath& path : paths) {
      if (path.text.empty() || IsPrivateUseUnit(path.text[0]) || path.text[0] == kBullet) {
        continue;
      }
      if (std::find(path.features.begin(), path.features.end(), kCapsToSmallCaps) !=
          path.features.end()) {
        return &path;
      }
      if (path.features.empty()) continue;
      if (!chosen || (path.text[0] < 0x100 && chosen->text[0] >= 0x100)) chosen = &path;
    }
    return chosen;
  }

  const Face& face_;
};

void PutUTF16(String& out, char32_t value) {
  char hex[16];
  if (value > 0xFFFF) {
    value -= 0x10000;
    std::snprintf(hex, sizeof hex, "%04X%04X", 0xD800 + (value >> 10), 0xDC00 + (value & 0x3FF));
  } else {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(value));
  }
  out.append(hex);
}

// The characters that fit whole into `units` UTF-16 units.
Vector<uint32_t> FirstUnits(const Vector<uint32_t>& text, size_t units) {
  Vector<uint32_t> kept;
  for (const uint32_t value : text) {
    const size_t size = value > 0xFFFF ? 2 : 1;
    if (size > units) break;
    units -= size;
    kept.push_back(value);
  }
  return kept;
}

bool IsPrivateUse(const Vector<uint32_t>& text) {
  if (text.size() != 1) return false;
  const uint32_t value = text[0];
  return (value >= 0xE000 && value <= 0xF8FF) || (value >= 0xF0000 && value <= 0xFFFFD) ||
         (value >= 0x100000 && value <= 0x10FFFD);
}

// The ToUnicode CMap text of the codes (ISO 32000-1, 9.10.3).
String ToUnicodeText(_t_PDEFont& font, const CodesAndGlyphs& used) {
  const std::string_view registry = format_names::kRegistry;
  String text;
  text.append("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n");
  text.append("<< /Registry (").append(registry).append(")\n");
  text.append("/Ordering (UCS) /Supplement 0 >> def\n");
  text.append("/CMapName /").append(registry).append("-Identity-UCS def\n");
  text.append("/CMapType 2 def\n");

  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const bool one_byte = !font.IsIdentity() && !(encoding && encoding->IsMultiByte());
  // A code of a CMap with four-byte codes (a UTF-16 one beyond the first 65,536 characters) is
  // written whole, and the codespace keeps their first bytes apart from the two-byte codes'.
  const auto is_long = [&](uint32_t code) { return !font.IsIdentity() && code > 0xFFFF; };
  std::array<bool, 256> long_lead = {};
  for (const uint32_t code : used.codes) {
    if (is_long(code)) long_lead[code >> 24] = true;
  }
  Vector<String> codespace;
  for (size_t first = 0; first < long_lead.size();) {
    size_t last = first;
    while (last + 1 < long_lead.size() && long_lead[last + 1] == long_lead[first]) ++last;
    char range[32];
    std::snprintf(range, sizeof range,
                  long_lead[first] ? "<%02zX000000> <%02zXFFFFFF>\n" : "<%02zX00> <%02zXFF>\n",
                  first, last);
    codespace.emplace_back(range);
    first = last + 1;
  }
  text.append(std::to_string(codespace.size())).append(" begincodespacerange\n");
  for (const String& range : codespace) text.append(range);
  text.append("endcodespacerange\n");

  HashSet<uint16_t> low_codes;
  for (const uint32_t code : used.codes) low_codes.insert(static_cast<uint16_t>(code));
  size_t total = used.codes.size();
  for (const auto& [glyph, list] : font.glyph_to_unicode) {
    if (!low_codes.contains(glyph)) ++total;
  }
  size_t written = 0;
  const auto open_block = [&] {
    if (written % kCMapBlock != 0) return;
    if (written) text.append("endbfchar\n");
    text.append(std::to_string(std::min(kCMapBlock, total - written))).append(" beginbfchar\n");
  };
  const Face* face = font.gx_font_inst ? font.gx_font_inst->font()->face() : nullptr;
  std::optional<GlyphText> glyph_text;
  if (face) glyph_text.emplace(*face);
  for (size_t i = 0; i < used.codes.size(); ++i) {
    const uint32_t code = used.codes[i];
    open_block();
    char source[16];
    if (is_long(code)) {
      std::snprintf(source, sizeof source, "<%08X> ", static_cast<unsigned>(code));
    } else if (one_byte && ((code >> 8) & 0xFF) == 0) {
      std::snprintf(source, sizeof source, "<%02X> ", code & 0xFF);
    } else {
      std::snprintf(source, sizeof source, "<%02X%02X> ", (code >> 8) & 0xFF, code & 0xFF);
    }
    text.append(source);
    Vector<uint32_t> values;
    if (const auto entry = font.glyph_to_unicode.find(static_cast<uint16_t>(code));
        entry != font.glyph_to_unicode.end()) {
      values = FirstUnits(entry->second, kMaxCodeTextUnits);
      font.glyph_to_unicode.erase(entry);
    } else if (glyph_text) {
      values = glyph_text->Of(used.text_glyphs[i]);
    }
    if (values.empty()) values.push_back(0xFFFD);
    if ((font.map_flags() & kPDEFontNoPrivateUseUnicode) && IsPrivateUse(values)) {
      Raise(kErrPDEPrivateUseUnicode);
    }
    text.append("<");
    for (const uint32_t value : values) PutUTF16(text, value);
    text.append(">\n");
    ++written;
  }
  for (const auto& [glyph, values] : font.glyph_to_unicode) {
    open_block();
    char source[16];
    std::snprintf(source, sizeof source, "<%04X> <", glyph);
    text.append(source);
    for (const uint32_t value : values) PutUTF16(text, value);
    text.append(">\n");
    ++written;
  }
  font.glyph_to_unicode.clear();
  if (written) text.append("endbfchar\n");
  text.append("endcmap CMapName currentdict /CMap defineresource pop end end\n");
  return text;
}

// A new indirect stream of the bytes, Flate-compressed by the Cos layer.
CosObj NewFlateStream(CosDoc doc, ByteSpan bytes) {
  Require(bytes.size() <= static_cast<size_t>(INT32_MAX), kErrNumberOutOfRange);
  const CosObj attributes = CosNewDict(doc, false, 1);
  CosDictPut(attributes, atoms::Filter, CosNewName(doc, false, atoms::FlateDecode));
  const StmPtr source = OpenMemoryReader(bytes);
  return CosNewStream(doc, true, source.get(), 0, true, attributes, kCosNullObj,
                      static_cast<int32_t>(bytes.size()));
}

CosObj TargetOf(_t_PDEFont& font, CosDoc doc, bool* own) {
  *own = doc == PDECosObjGetDocNoRaise(font.cos_obj());
  if (*own) return font.cos_obj().handle();
  CosObj copy = kCosNullObj;
  Require(PDEDocResFindFontCosObj(doc, font, &copy), kErrBadParameter);
  return copy;
}

void WriteToUnicode(_t_PDEFont& font, CosDoc doc, CosObj target, const CodesAndGlyphs& used,
                    bool own) {
  if (!(font.map_flags() & kPDEFontCreateNeedToUnicode)) return;
  // A failure stays in the document's log as well, since the caller that embeds drops most.
  const KSErrorCode failure = Try([&] {
    const String text = ToUnicodeText(font, used);
    CosDictPut(
        target, atoms::ToUnicode,
        NewFlateStream(doc, ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  });
  if (failure != kNoError) {
    PELogHandled(doc, failure, __FILE_NAME__, __LINE__);
    Raise(failure);
  }
  if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedToUnicode);
}

bool HasSubsetTag(std::string_view name) {
  if (name.size() < 8 || name[6] != '+') return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Six capital letters, "+", and the base name (ISO 32000-1, 9.6.4). The letters come from the
// subset's glyphs, so that a subset of other glyphs gets another tag, and none is given twice in
// one document.
KSAtom SubsetName(CosDoc doc, std::string_view base, const Vector<GlyphID>& glyphs) {
  if (HasSubsetTag(base)) base.remove_prefix(7);
  base = base.substr(0, 249);
  Vector<GlyphID> sorted(glyphs.begin(), glyphs.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // FNV-1a over the base name and the glyphs.
  uint64_t hash = 0xCBF29CE484222325ull;
  const auto mix = [&](uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3ull; };
  for (const char c : base) mix(static_cast<uint8_t>(c));
  for (const GlyphID glyph : sorted) {
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(glyph >> shift));
  }
  HashSet<KSAtom>& given = PDEDocFromCosDoc(doc).subset_names();
  for (uint32_t attempt = 0;; ++attempt) {
    uint64_t v = hash;
    for (int shift = 0; shift < 32; shift += 8) {
      v = (v ^ static_cast<uint8_t>(attempt >> shift)) * 0x100000001B3ull;
    }
    String name;
    for (int i = 0; i < 6; ++i) {
      name.push_back(static_cast<char>('A' + v % 26));
      v /= 26;
    }
    name.push_back('+');
    name.append(base);
    const KSAtom atom = Intern(name);
    if (given.insert(atom).second) return atom;
  }
}

// The program: a subset of the glyphs, or the whole face.
Bytes FontProgram(const _t_PDSysFont& sys_font, const Vector<GlyphID>& glyphs, bool subset,
                  bool cff) {
  const Face* face = sys_font.face();
  if (face && face->info().format == ProgramFormat::kType1) {
    // A Type 1 program goes in as CFF.
    Vector<GlyphID> list = glyphs;
    list.push_back(0);
    std::optional<Bytes> program =
        WriteType1AsCFF(*face, subset ? std::span<const GlyphID>(list.data(), list.size())
                                      : std::span<const GlyphID>());
    if (!program || program->empty()) Raise(kErrPDEEmbeddingCorruptFont);
    return std::move(*program);
  }
  Require(sys_font.file.has_value(), kErrPDEEmbeddingCorruptFont);
  const FontSource source{sys_font.file->path.c_str(), sys_font.file->index};
  std::optional<Bytes> program;
  // A variable face's instance is written pinned at its design vector, all of it when no subset
  // was asked for: the caller's instance, or the named one that the face was found as.
  const Vector<float> design = face ? face->Design() : Vector<float>();
  const bool instance = !design.empty() && design != face->DefaultDesign();
  if (subset || instance) {
    Vector<GlyphID> list = glyphs;
    if (!subset) {
      list.clear();
      for (GlyphID glyph = 0; glyph < sys_font.face()->info().glyph_count; ++glyph) {
        list.push_back(glyph);
      }
    }
    list.push_back(0);
    SubsetOptions options;
    if (instance) options.design = std::span<const float>(design.data(), design.size());
    program = WriteSubset(source, std::span<const GlyphID>(list.data(), list.size()), options);
    if (program && cff) program = ReadCFFTable(ByteSpan(program->data(), program->size()));
  } else {
    program = cff ? ReadCFFTable(source) : WriteWholeSfnt(source);
  }
  if (!program || program->empty()) Raise(kErrPDEEmbeddingCorruptFont);
  return std::move(*program);
}

// The sfnt program with its layout tables: a subset of the glyphs and of the glyphs that the
// layout features reach from them, with the characters they stand for; or the whole program when
// no subset was asked for or the program is not a name-keyed CFF one.
Bytes OpenTypeProgram(_t_PDEFont& font, const _t_PDSysFont& sys_font, const Vector<GlyphID>& glyphs,
                      bool subset) {
  Require(sys_font.file.has_value(), kErrPDEEmbeddingCorruptFont);
  const FontSource source{sys_font.file->path.c_str(), sys_font.file->index};
  std::optional<Bytes> program;
  if (!subset || SysFontLibraryType(sys_font) != kLibraryTypeOpenTypeCFF) {
    program = WriteWholeSfnt(source);
  } else {
    Vector<GlyphID> list = glyphs;
    list.push_back(0);
    Vector<uint32_t> unicodes;
    const bool cid_codes = font.IsIdentity() || (font.IsType0() && sys_font.technology == 2);
    if (!cid_codes && sys_font.face()) {
      const GlyphText text(*sys_font.face());
      for (const GlyphID glyph : glyphs) {
        if (const Vector<uint32_t> values = text.Of(glyph); !values.empty()) {
          unicodes.push_back(values[0]);
        }
      }
    }
    SubsetOptions options;
    options.keep_layout = true;
    options.unicodes = std::span<const uint32_t>(unicodes.data(), unicodes.size());
    program = WriteSubset(source, std::span<const GlyphID>(list.data(), list.size()), options);
  }
  if (!program || program->empty()) Raise(kErrPDEEmbeddingCorruptFont);
  return std::move(*program);
}

// A CID-keyed face of another collection than its CMap's draws the CMap's CIDs with the glyphs of
// their characters: its program is given those CIDs, a glyph that several of them show under
// each.
Bytes WithCMapCIDs(_t_PDEFont& font, const _t_PDSysFont& sys_font, const CodesAndGlyphs& used,
                   Bytes program) {
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  if (sys_font.document_program || !encoding || font.IsIdentity() ||
      encoding->kind() != SysEncodingKind::kCMapName ||
      !ForeignCIDs(*sys_font.face(), encoding->collection())) {
    return program;
  }
  Map<uint16_t, Vector<uint16_t>> cids;
  cids[0].push_back(0);
  for (size_t i = 0; i < used.codes.size(); ++i) {
    const uint32_t cid = CIDOfCode(font, used.codes[i]);
    if (cid == 0 || cid > UINT16_MAX || used.glyphs[i] == 0) continue;
    Vector<uint16_t>& list = cids[static_cast<uint16_t>(used.glyphs[i])];
    if (std::find(list.begin(), list.end(), cid) == list.end())
      list.push_back(static_cast<uint16_t>(cid));
  }
  const CharCollection& collection = encoding->collection();
  const std::optional<Bytes> rekeyed =
      merging::PDMFRekeyCFF(ByteSpan(program.data(), program.size()), cids,
                            {AtomName(collection.registry), AtomName(collection.ordering),
                             std::max(collection.supplement, 0)});
  if (!rekeyed || rekeyed->empty()) Raise(kErrPDEEmbeddingCorruptFont);
  return std::move(*rekeyed);
}

// "/name" for each glyph, for a Type 1 subset's descriptor.
String CharSet(const Face& face, const Vector<GlyphID>& glyphs) {
  String names;
  HashSet<GlyphID> seen;
  for (const GlyphID glyph : glyphs) {
    if (!glyph || !seen.insert(glyph).second) continue;
    const String name = face.GlyphName(glyph);
    if (!name.empty()) names.append("/").append(name);
  }
  return names;
}

void EmbedInto(_t_PDEFont& font, CosDoc doc, CosObj target, bool own) {
  auto* sys_font = static_cast<_t_PDSysFont*>(font.sys_font.get());
  Require(sys_font != nullptr && sys_font->face(), kErrPDEFontLicensed);
  Require(sys_font->CharAttrs().cannot_embed == 0, kErrPDEFontLicensed);
  const bool type0 = font.IsType0();
  const CosObj descendant =
      type0 ? CosArrayGet(CosDictGet(target, atoms::DescendantFonts), 0) : kCosNullObj;
  const CosObj descriptor = CosDictGet(type0 ? descendant : target, atoms::FontDescriptor);
  const bool subset = (font.map_flags() & kPDEFontCreateSubsetMap) &&
                      !(font.map_flags() & kPDEFontEmbedWholeProgram);
  KSAtom subset_name = KSAtomNull;
  CodesAndGlyphs used;
  KSErrorCode failure = kNoError;
  // What the embedding made, destroyed again when it fails.
  CosObj file = kCosNullObj;
  CosObj cid_map = kCosNullObj;
  CosObj cid_set = kCosNullObj;
  failure = Try([&] {
    // A Type 0 font made for all its glyphs embeds them all, codes and widths too.
    used = type0 && !subset && (font.map_flags() & kPDEFontAllGlyphs)
               ? AllCodesAndGlyphs(font)
               : UsedCodesAndGlyphs(font, doc);
    if (subset) subset_name = SubsetName(doc, AtomName(font.base_font()), used.glyphs);
    const ProgramFormat format = sys_font->face()->info().format;
    const bool cff = format != ProgramFormat::kTrueType;
    const bool open_type =
        cff && format != ProgramFormat::kType1 && (font.map_flags() & kPDEFontEmbedOpenType);
    Bytes program = open_type ? OpenTypeProgram(font, *sys_font, used.glyphs, subset)
                              : FontProgram(*sys_font, used.glyphs, subset, cff);
    if (type0 && cff && !open_type)
      program = WithCMapCIDs(font, *sys_font, used, std::move(program));
    file = NewFlateStream(doc, ByteSpan(program.data(), program.size()));
    const CosObj file_dict = CosStreamDict(file);
    if (open_type) {
      CosDictPut(file_dict, atoms::Subtype, CosNewName(doc, false, Intern("OpenType")));
      CosDictPut(descriptor, atoms::FontFile3, file);
    } else if (!cff) {
      CosDictPut(file_dict, atoms::Length1,
                 CosNewInteger(doc, false, static_cast<int32_t>(program.size())));
      CosDictPut(descriptor, atoms::FontFile2, file);
    } else {
      const char* kind = type0 ? "CIDFontType0C" : "Type1C";
      CosDictPut(file_dict, atoms::Subtype, CosNewName(doc, false, Intern(kind)));
      CosDictPut(descriptor, atoms::FontFile3, file);
    }
    if (cff && !type0 && subset) {
      const String names = CharSet(*sys_font->face(), used.glyphs);
      if (!names.empty()) {
        CosDictPut(descriptor, atoms::CharSet,
                   CosNewString(doc, false, names.data(), static_cast<uint32_t>(names.size())));
      }
    }
    if (type0 && !cff) {
      if (font.IsIdentity()) {
        CosDictPut(descendant, atoms::CIDToGIDMap, CosNewName(doc, false, atoms::Identity));
      } else {
        Bytes map;
        for (size_t i = 0; i < used.codes.size(); ++i) {
          if (!used.codes[i]) continue;
          const uint32_t cid = CIDOfCode(font, used.codes[i]);
          if (map.size() < 2 * size_t{cid} + 2) map.resize(2 * size_t{cid} + 2, 0);
          map[2 * cid] = static_cast<uint8_t>(used.glyphs[i] >> 8);
          map[2 * cid + 1] = static_cast<uint8_t>(used.glyphs[i]);
        }
        if (!map.empty()) {
          cid_map = NewFlateStream(doc, ByteSpan(map.data(), map.size()));
          CosDictPut(descendant, atoms::CIDToGIDMap, cid_map);
        }
      }
      if (subset) {
        Bytes set{0x80};
        if (font.IsIdentity() && (font.map_flags() & kPDEFontCIDSetOfAllGlyphs)) {
          // Every glyph of the program is there, listed or not.
          const uint32_t count = sys_font->face()->info().glyph_count;
          set.assign((count + 7) / 8, 0xFF);
          if (count % 8) set.back() = static_cast<uint8_t>(0xFF00 >> (count % 8));
          if (set.empty()) set.push_back(0x80);
        }
        for (size_t i = 0; i < used.codes.size(); ++i) {
          const uint32_t cid =
              font.IsIdentity() ? (used.glyphs[i] & 0xFFFF) : CIDOfCode(font, used.codes[i]);
          if (set.size() < cid / 8 + 1) set.resize(cid / 8 + 1, 0);
          set[cid / 8] |= static_cast<uint8_t>(0x80 >> (cid % 8));
        }
        cid_set = NewFlateStream(doc, ByteSpan(set.data(), set.size()));
        CosDictPut(descriptor, atoms::CIDSet, cid_set);
      }
    }
    if (subset_name != KSAtomNull) {
      CosDictPut(target, atoms::BaseFont, CosNewName(doc, false, subset_name));
      if (type0) CosDictPut(descendant, atoms::BaseFont, CosNewName(doc, false, subset_name));
      CosDictPut(descriptor, atoms::FontName, CosNewName(doc, false, subset_name));
    }
  });
  // A failed embedding is not tried again in the font's own document; a copy's leaves the font's
  // own program still owed.
  const bool null_map = (font.map_flags() & kPDEFontNullMap) != 0;
  if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedEmbed);
  if (own && null_map) font.SetMapFlags(kPDEFontNoSysEncoding);
  if (failure != kNoError) {
    // The descriptor is left without a program rather than with a part of one.
    for (const CosObj made : {file, cid_map, cid_set}) {
      if (!CosObjEqual(made, kCosNullObj)) Try([&] { CosObjDestroy(made); });
    }
    PELogHandled(doc, failure, __FILE_NAME__, __LINE__);
    Raise(failure);
  }
  // Widths and the map follow the program; only a private-use character is reported.
  // A font read from a dictionary keeps its widths and map.
  if (null_map) return;
  const KSErrorCode later = Try([&] {
    // Widths written when the font was made stay unless they are still to be written.
    const KSErrorCode widths = Try([&] {
      if (!type0 && font.NeedsWidths()) {
        PDEFontWriteSimpleWidthsOfCodes(font, doc, target, used.codes);
        if (own) font.ClearCreateNeedFlags(kPDEFontCreateNeedWidths);
      } else if (type0 && font.NeedsWidths()) {
        PDEFontCreateWidthsNowIn(font, doc);
      }
    });
    if (widths != kNoError) {
      PELogHandled(doc, widths, __FILE_NAME__, __LINE__);
      Raise(widths);
    }
    WriteToUnicode(font, doc, target, used, own);
  });
  // The program stays; what could not be written was told in the document's log where it failed.
  if (later == kErrPDEPrivateUseUnicode) Raise(later);
}

}  // namespace

namespace zolf {

void PDEFontCreateToUnicodeNowIn(_t_PDEFont& font, CosDoc doc) {
  const uint32_t map = font.map_flags();
  if (!(map & kPDEFontCreateNeedToUnicode) || (map & kPDEFontCreateNeedEmbed)) return;
  if (!doc) doc = PDECosObjGetDocNoRaise(font.cos_obj());
  if (font.IsTresk()) {
    for (uint32_t i = 0; i < font.component_count(); ++i) {
      PDEFontCreateToUnicodeNowIn(*font.GetComponentFont(i), doc);
    }
    return;
  }
  bool own = false;
  const CosObj target = TargetOf(font, doc, &own);
  WriteToUnicode(font, doc, target, UsedCodesAndGlyphs(font, doc), own);
}

void PDEFontEmbedNowIn(_t_PDEFont& font, CosDoc doc, bool whole) {
  if (whole) {
    // A face that demands a subset keeps it.
    if ((font.map_flags() & kPDEFontCreateSubsetMap) && font.sys_font && font.sys_encoding()) {
      auto& sys_font = static_cast<_t_PDSysFont&>(*font.sys_font);
      const uint32_t needed = SysFontCreateFlags(sys_font, *font.sys_encoding(), 1);
      // An unusable pair has every flag, the subset one too.
      if (!(needed & kPDEFontCreateSubsetMap)) {
        font.SetMapFlags(font.map_flags() | kPDEFontEmbedWholeProgram);
        font.SetCreateNeedFlags(kPDEFontEmbedWholeProgram);
      }
    }
    font.SetMapFlags(font.map_flags() & ~kPDEFontNoPrivateUseUnicode);
  }
  // A font read from a dictionary and bound to a system font since embeds that font's program
  // unless it has a program of its own.
  const uint32_t map = font.map_flags();
  const bool null_map = (map & kPDEFontNullMap) != 0;
  if (!(map & kPDEFontCreateNeedEmbed) && !null_map) return;
  if (null_map && font.IsEmbedded() && !font.embed_sys_font) return;
  if (font.embed_sys_font && HasSubsetTag(AtomName(font.base_font()))) return;
  if (!doc) doc = PDECosObjGetDocNoRaise(font.cos_obj());
  // Another document gets a copy of the font, provided that it shows glyphs of it.
  CosObj copy = kCosNullObj;
  if (doc != PDECosObjGetDocNoRaise(font.cos_obj()) && !font.IsTresk() &&
      !PDEDocResFindFontCosObj(doc, font, &copy)) {
    Require(!font.added_glyphs.empty(), kErrBadParameter);
    font.GetCosObjForDoc(doc);
  }
  bool own = false;
  const CosObj target = TargetOf(font, doc, &own);
  Require(font.gx_font_inst != nullptr, kErrBadParameter);
  EmbedInto(font, doc, target, own);
}

}  // namespace zolf
