#include "graphics/print/ps_fonts.h"

#include <cstdio>

#include "glyphs/font.h"
#include "graphics/model/path.h"
#include "graphics/print/ps_cff.h"
#include "graphics/print/ps_type1.h"
#include "graphics/print/ps_type42.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

namespace zolf::vexel {
namespace {

constexpr size_t kGlyphsPerFont = 256;
// The CMap of composite fonts.
constexpr std::string_view kPsIdentityCMap = "ZolfIdentity-H";
// Outlines are kept in thousandths of glyph space, whose unit is the font size.
constexpr double kGlyphScale = 1000;

String UnicodeName(std::u16string_view unicode) {
  String name = "uni";
  char hex[8];
  for (const char16_t unit : unicode) {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unit));
    name += hex;
  }
  return name;
}

// A font's name as a DSC comment gives it.
String CommentName(std::string_view name) {
  String result;
  for (const char c : name.substr(0, 100)) result.push_back(c > 32 && c < 127 ? c : '_');
  return result;
}

bool IsUsableName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name == ".notdef") return false;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte <= 32 || byte >= 127 ||
        std::string_view("()<>[]{}/%#").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

// The CMap that shows CIDs by codes of two bytes, as the standard Identity-H does; a printer
// need not have that one.
void WriteIdentityCMap(PsWriter& out) {
  out << "%%BeginResource: CMap " << kPsIdentityCMap << "\n";
  out << "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "/CIDSystemInfo 3 dict dup begin /Registry ("
      << format_names::kRegistry
      << ") def /Ordering (Identity) def\n"
         " /Supplement 0 def end def\n/CMapName /"
      << kPsIdentityCMap
      << " def /CMapType 1 def /WMode 0 def\n"
         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  // A range may span only the last byte of its codes, and a block holds at most 100 ranges.
  char line[40];
  for (int first = 0; first < 256; first += 100) {
    const int count = std::min(100, 256 - first);
    out.Int(count) << "begincidrange\n";
    for (int high = first; high < first + count; ++high) {
      std::snprintf(line, sizeof line, "<%02X00> <%02XFF> %d\n", high, high, high * 256);
      out << line;
    }
    out << "endcidrange\n";
  }
  out << "endcmap CMapName currentdict /CMap defineresource pop end end\n%%EndResource\n";
}

}  // namespace

String PsFonts::GlyphNameFor(FontChunk& chunk, const GlyphSource& source, uint32_t glyph,
                             std::u16string_view unicode) {
  String name;
  // A printer's font knows its glyphs only by the program's names.
  if (chunk.by_name && source.font()->face()) {
    name = source.font()->face()->GlyphName(glyph);
    if (IsUsableName(name) && !chunk.used_names.contains(name)) return name;
    name.clear();
  }
  const GXFontDict* font = source.font();
  const auto program_name = [&] {
    String given = font && font->face() ? font->face()->GlyphName(glyph) : String();
    return IsUsableName(given) && !chunk.used_names.contains(given) ? given : String();
  };
  const bool pair = unicode.size() == 2 && unicode[0] >= 0xD800 && unicode[0] < 0xDC00 &&
                    unicode[1] >= 0xDC00 && unicode[1] < 0xE000;
  if (unicode.size() == 1 && unicode.front() >= 32) {
    name = UnicodeName(unicode);
  } else if (pair) {
    char text[16];
    const uint32_t code = 0x10000 + ((uint32_t{unicode[0]} - 0xD800) << 10) + (unicode[1] - 0xDC00);
    std::snprintf(text, sizeof text, "u%X", static_cast<unsigned>(code));
    name = text;
  } else {
    // Readers take the text of a name of several characters (a ligature's) from the program's
    // own name more often than from a sequence of codes.
    name = program_name();
    if (name.empty() && unicode.size() > 1 && unicode.size() <= 4 && unicode.front() >= 32) {
      name = UnicodeName(unicode);
    }
  }
  if (name.empty() || chunk.used_names.contains(name)) {
    char fallback[24];
    std::snprintf(fallback, sizeof fallback, "g%u", glyph);
    name = fallback;
  }
  return name;
}

PsFonts::Slot PsFonts::Place(const GlyphSource& source, uint32_t glyph,
                             std::u16string_view unicode) {
  SourceFonts& fonts = sources_[source.identity()];
  if (const auto found = fonts.slots.find(glyph); found != fonts.slots.end()) {
    const Slot slot = found->second;
    FontChunk& chunk = fonts_[slot.font];
    if (chunk.by_name && chunk.defined && named_this_page_.emplace(slot.font, true).second) {
      pending_.push_back(slot.font);
    }
    return slot;
  }
  return Add(source, glyph, unicode);
}

bool PsFonts::Knows(const GlyphSource& source, uint32_t glyph) const {
  const auto found = sources_.find(source.identity());
  return found != sources_.end() && found->second.slots.contains(glyph);
}

double PsFonts::ProcedureScale(const GlyphSource& source, double proposed) {
  SourceFonts& fonts = sources_[source.identity()];
  if (fonts.scale == 0) fonts.scale = proposed;
  return fonts.scale;
}

PsFonts::Slot PsFonts::PlaceProcedure(const GlyphSource& source, uint32_t glyph,
                                      std::u16string_view unicode, String procedure) {
  SourceFonts& fonts = sources_[source.identity()];
  if (const auto found = fonts.slots.find(glyph); found != fonts.slots.end()) return found->second;
  const Slot slot = Add(source, glyph, unicode);
  FontChunk& chunk = fonts_[slot.font];
  chunk.procedures = true;
  chunk.scale = fonts.scale == 0 ? 1 : fonts.scale;
  chunk.glyph_procedures.push_back(std::move(procedure));
  return slot;
}

PsFonts::Slot PsFonts::Add(const GlyphSource& source, uint32_t glyph, std::u16string_view unicode) {
  SourceFonts& fonts = sources_[source.identity()];
  if (fonts.composite >= 0) return AddComposite(fonts, glyph, unicode);
  if (fonts.open_chunk < 0 || fonts_[fonts.open_chunk].glyphs.size() >= kGlyphsPerFont) {
    auto [number, fresh] = source_numbers_.try_emplace(source.identity(), next_source_number_);
    if (fresh) ++next_source_number_;
    FontChunk chunk;
    char name[32];
    std::snprintf(name, sizeof name, "ZF%u_%u", number->second, fonts.serial++);
    chunk.name = name;
    chunk.source = Ref<const GlyphSource>(&source);
    const auto left = to_printer_.find(source.identity());
    const bool download = download_ && left == to_printer_.end();
    if (fonts.program == -2) fonts.program = download ? ProgramOf(source) : -1;
    chunk.program = fonts.program;
    const GXFontDict* font = source.font();
    if (font) {
      chunk.printer_name = left != to_printer_.end() && !left->second.empty()
                               ? left->second
                               : font->names().postscript;
    }
    chunk.by_name = !download && font && !chunk.printer_name.empty() && !font->AsType3() &&
                    !source.HasProcedures();
    chunk.composite = chunk.program >= 0 && programs_[chunk.program].cid;
    if (chunk.composite) fonts.composite = static_cast<int32_t>(fonts_.size());
    fonts.open_chunk = static_cast<int32_t>(fonts_.size());
    pending_.push_back(static_cast<uint32_t>(fonts_.size()));
    if (chunk.by_name) named_this_page_.emplace(static_cast<uint32_t>(fonts_.size()), true);
    fonts_.push_back(std::move(chunk));
    if (fonts.composite >= 0) return AddComposite(fonts, glyph, unicode);
  }
  FontChunk& chunk = fonts_[fonts.open_chunk];
  const Slot slot{static_cast<uint32_t>(fonts.open_chunk),
                  static_cast<uint8_t>(chunk.glyphs.size())};
  String name = GlyphNameFor(chunk, source, glyph, unicode);
  chunk.used_names.emplace(name, slot.code);
  chunk.glyph_names.push_back(std::move(name));
  chunk.glyphs.push_back(glyph);
  fonts.slots.emplace(glyph, slot);
  return slot;
}

// A composite font shows each glyph by its CID, and takes every glyph of its program.
PsFonts::Slot PsFonts::AddComposite(SourceFonts& fonts, uint32_t glyph,
                                    std::u16string_view unicode) {
  const auto index = static_cast<uint32_t>(fonts.composite);
  FontChunk& chunk = fonts_[index];
  const Program& program = programs_[chunk.program];
  uint16_t code = 0;  // a glyph that the program lacks shows as its missing glyph
  if (program.cids.empty()) {
    if (glyph < program.glyph_count && glyph <= 0xFFFF) code = static_cast<uint16_t>(glyph);
  } else if (glyph < program.cids.size()) {
    code = program.cids[glyph];
  }
  const Slot slot{index, code};
  fonts.slots.emplace(glyph, slot);
  // A code has one text, the first that it is shown with: the missing glyph often stands for a
  // space that a subset left out.
  if (!unicode.empty() && chunk.text_codes.emplace(code, true).second) {
    // The text of a glyph shown first on a later page is added to the downloaded table then.
    if (chunk.defined && chunk.new_text.empty()) pending_.push_back(index);
    chunk.new_text.emplace_back(code, U16String(unicode));
  }
  return slot;
}

void PsFonts::WritePending(PsWriter& out) {
  if (pending_.empty()) return;
  out << "currentglobal true setglobal\n";
  for (const uint32_t index : pending_) {
    WriteChunk(out, fonts_[index]);
    // A defined font takes no more glyphs: the next new glyph opens a chunk of its own.
    for (auto& [identity, fonts] : sources_) {
      if (fonts.open_chunk == static_cast<int32_t>(index)) fonts.open_chunk = -1;
    }
  }
  out << "setglobal\n";
  pending_.clear();
}

int32_t PsFonts::ProgramOf(const GlyphSource& source) {
  const GXFontDict* font = source.font();
  const Face* face = font ? font->face() : nullptr;
  // Only a program whose outlines the source shows as they are.
  if (!face || font->shadow_font() || !font->components().empty() || font->AsType3() ||
      face->program().size() < 12) {
    return -1;
  }
  if (face->info().format == ProgramFormat::kType1) {
    const String& name = face->info().names.postscript;
    std::optional<String> text = MakeType1Program(face->program());
    if (!text || !IsUsableName(name)) return -1;
    programs_.push_back({std::move(*text), {}, false, true, name});
    return static_cast<int32_t>(programs_.size() - 1);
  }
  // A CID-keyed program goes out as a CIDFont, shown through a composite font (LanguageLevel 3).
  const bool cid_keyed = font->GetValue(kFontValueCIDKeyed).value_or(0) != 0;
  if (face->info().format == ProgramFormat::kCIDKeyed) {
    if (level_ < 3) return -1;
    std::optional<CffProgram> cff =
        MakeCffProgram(face->program(), static_cast<uint32_t>(programs_.size()), true);
    if (!cff) return -1;
    Program program;
    program.sfnts.assign(AsChars(cff->data));
    program.internal_name = std::move(cff->name);
    program.cff = true;
    program.cid = true;
    // Glyphs are numbered by CID in a bare program, and by index in one of OpenType.
    const ByteSpan bytes = face->program();
    if (bytes[0] == 'O' && bytes[1] == 'T' && bytes[2] == 'T' && bytes[3] == 'O') {
      program.cids = std::move(cff->cids);
    } else {
      program.glyph_count = 0x10000;
    }
    programs_.push_back(std::move(program));
    return static_cast<int32_t>(programs_.size() - 1);
  }
  if (face->info().format == ProgramFormat::kCFF) {
    if (level_ < 3) return -1;
    std::optional<CffProgram> cff =
        MakeCffProgram(face->program(), static_cast<uint32_t>(programs_.size()));
    if (!cff) return -1;
    Program program;
    program.sfnts.assign(AsChars(cff->data));
    program.internal_name = std::move(cff->name);
    program.cff = true;
    programs_.push_back(std::move(program));
    return static_cast<int32_t>(programs_.size() - 1);
  }
  const bool cid_type2 =
      cid_keyed && allow_cid_type2_ && level_ >= 3 && face->info().glyph_count > 0;
  if (!(allow_type42_ || cid_type2) || face->info().format != ProgramFormat::kTrueType) return -1;
  std::optional<Type42Program> sfnts = MakeType42Program(face->program());
  if (!sfnts) return -1;
  programs_.push_back({std::move(sfnts->sfnts), sfnts->bbox, false});
  if (cid_type2) {
    programs_.back().cid = true;
    programs_.back().glyph_count = face->info().glyph_count;
  }
  return static_cast<int32_t>(programs_.size() - 1);
}

void PsFonts::WriteType1Chunk(PsWriter& out, FontChunk& chunk) {
  Program& program = programs_[chunk.program];
  char key[24];
  std::snprintf(key, sizeof key, "ZP%d", chunk.program);
  if (!program.written) {
    out << "%%BeginResource: font " << program.internal_name << "\n" << program.sfnts;
    out << "%%EndResource\n";
    // Another program of the same name may follow; the font is kept under a name of its own.
    out << "ZolfFonts ";
    out.NameLiteral(key);
    out.NameLiteral(program.internal_name) << "findfont put\n";
    program.written = true;
    program.sfnts = String();
  }
  DefineRenamedChunk(out, chunk, key);
}

// Defines the chunk as a copy of the program kept under `key`, with the chunk's encoding and
// CharStrings under names that give its text back.
void PsFonts::DefineRenamedChunk(PsWriter& out, FontChunk& chunk, const char* key) {
  out << "ZolfFonts ";
  out.NameLiteral(key) << "get dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
                          "forall\n";
  WriteEncoding(out, chunk);
  WriteRenamedCharStrings(out, chunk);
  out << "currentdict end ";
  out.NameLiteral(chunk.name) << "exch definefont ZolfFonts exch ";
  out.NameLiteral(chunk.name) << "exch put\n";
  chunk.defined = true;
}

void PsFonts::WriteRenamedCharStrings(PsWriter& out, const FontChunk& chunk) {
  // The program's glyphs under names that give their text back, beside their own names, which
  // accented glyphs built of others find their parts by.
  out << "CharStrings dup dup length ";
  out.Int(static_cast<int64_t>(chunk.glyphs.size()));
  out << "add dict copy /CharStrings exch def CharStrings begin\n";
  const Face* face = chunk.source->font() ? chunk.source->font()->face() : nullptr;
  for (size_t code = 0; code < chunk.glyphs.size(); ++code) {
    const String name = face ? face->GlyphName(chunk.glyphs[code]) : String();
    out.NameLiteral(chunk.glyph_names[code]) << "1 index ";
    if (IsUsableName(name)) {
      out.NameLiteral(name);
    } else {
      out.StringLiteral(name) << " cvn ";
    }
    out << "2 copy known {get} {pop /.notdef get} ifelse def\n";
  }
  out << "end pop\n";
}

// A CFF program as a FontSet resource, which defines its font (a CIDFont if it is CID-keyed)
// under the program's name.
void PsFonts::WriteFontSet(PsWriter& out, const Program& program) {
  out << "%%BeginResource: FontSet " << program.internal_name << "\n";
  PsWriter start;
  start.NameLiteral(program.internal_name);
  start.Int(static_cast<int64_t>(program.sfnts.size())) << "StartData ";
  PsWriter set;
  set << "/FontSetInit /ProcSet findresource begin\n";
  // The data counted from the line that starts it, as a reader of the comments skips it.
  if (binary_) {
    set << "%%BeginData: " << std::to_string(start.size() + program.sfnts.size())
        << " Binary Bytes\n";
  }
  set << start.text() << program.sfnts;
  if (binary_) {
    out << set.text() << "\n%%EndData\n";
  } else {
    // StartData reads the program's bytes from the file that runs it: here a decoding filter.
    out << "currentfile /ASCII85Decode filter cvx exec\n";
    out.Ascii85(AsBytes(std::string_view(set.text())));
  }
  out << "%%EndResource\n";
}

void PsFonts::WriteCffChunk(PsWriter& out, FontChunk& chunk) {
  Program& program = programs_[chunk.program];
  char key[24];
  std::snprintf(key, sizeof key, "ZP%d", chunk.program);
  if (!program.written) {
    WriteFontSet(out, program);
    out << "ZolfFonts ";
    out.NameLiteral(key);
    out.NameLiteral(program.internal_name) << "findfont put\n";
    program.written = true;
    program.sfnts = String();
  }
  DefineRenamedChunk(out, chunk, key);
}

void PsFonts::WriteType42Chunk(PsWriter& out, FontChunk& chunk) {
  Program& program = programs_[chunk.program];
  char key[24];
  std::snprintf(key, sizeof key, "ZP%d", chunk.program);
  if (!program.written) {
    out << "ZolfFonts ";
    out.NameLiteral(key) << program.sfnts << " put\n";
    program.written = true;
    program.sfnts = String();
  }
  const vexel::Rect box = program.bbox;
  out << "%%BeginResource: font " << chunk.name << "\n";
  out << "12 dict begin /FontType 42 def /FontMatrix [1 0 0 1 0 0] def /PaintType 0 def\n";
  out << "/FontBBox [";
  out.Number(box.x0, 4).Number(box.y0, 4).Number(box.x1, 4).Number(box.y1, 4) << "] def\n";
  WriteEncoding(out, chunk);
  out << "/CharStrings ";
  out.Int(static_cast<int64_t>(chunk.glyphs.size() + 1));
  out << "dict def CharStrings begin /.notdef 0 def\n";
  for (size_t code = 0; code < chunk.glyphs.size(); ++code) {
    out.NameLiteral(chunk.glyph_names[code]);
    out.Int(chunk.glyphs[code]) << "def\n";
  }
  out << "end /sfnts ZolfFonts ";
  out.NameLiteral(key) << "get def /FontName ";
  out.NameLiteral(chunk.name) << "def\ncurrentdict end ";
  out.NameLiteral(chunk.name) << "exch definefont ZolfFonts exch ";
  out.NameLiteral(chunk.name) << "exch put\n%%EndResource\n";
  chunk.defined = true;
}

void PsFonts::WriteNamedChunk(PsWriter& out, FontChunk& chunk) {
  out << "false setglobal\n";
  const ScopeExit global([&] { out << "true setglobal\n"; });
  out << "%%IncludeResource: font " << CommentName(chunk.printer_name) << "\n";
  out.NameLiteral(chunk.printer_name);
  out << "findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n";
  WriteEncoding(out, chunk);
  out << "currentdict end ";
  out.NameLiteral(chunk.name) << "exch definefont ZolfDict /ZolfLocal get exch ";
  out.NameLiteral(chunk.name) << "exch put\n";
  chunk.defined = true;
}

void PsFonts::WriteEncoding(PsWriter& out, const FontChunk& chunk) {
  out << "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\n";
  for (size_t code = 0; code < chunk.glyph_names.size(); ++code) {
    out << "Encoding ";
    out.Int(static_cast<int64_t>(code));
    out.NameLiteral(chunk.glyph_names[code]) << "put\n";
  }
}

void PsFonts::WriteProcedureChunk(PsWriter& out, FontChunk& chunk) {
  out << "%%BeginResource: font " << chunk.name << "\n";
  out << "10 dict begin /FontType 3 def /FontMatrix [";
  out.Number(1 / chunk.scale, 8) << "0 0 ";
  out.Number(1 / chunk.scale, 8) << "0 0] def\n";
  WriteEncoding(out, chunk);
  out << "/CharProcs ";
  out.Int(static_cast<int64_t>(chunk.glyphs.size() + 1));
  out << "dict def CharProcs begin /.notdef {0 0 setcharwidth} def\n";
  for (size_t code = 0; code < chunk.glyphs.size(); ++code) {
    // Glyphs are drawn each time they are shown: a procedure may paint colours of its own, and
    // a stencil's paths take the colour of the text.
    out.NameLiteral(chunk.glyph_names[code]) << "{0 0 setcharwidth\n";
    out << chunk.glyph_procedures[code] << "} bind def\n";
    chunk.glyph_procedures[code] = String();
  }
  out << "end\n/BuildGlyph {exch /CharProcs get exch 2 copy known not {pop /.notdef} if get "
         "exec} bind def\n/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get "
         "exec} bind def\n/FontBBox [0 0 0 0] def\ncurrentdict end ";
  out.NameLiteral(chunk.name) << "exch definefont ZolfFonts exch ";
  out.NameLiteral(chunk.name) << "exch put\n%%EndResource\n";
  chunk.defined = true;
}

// A CID-keyed program as a CIDFont kept in ZolfFonts under `key`.
void PsFonts::WriteCidFont(PsWriter& out, Program& program, const String& name, const char* key) {
  if (program.cff) {
    WriteFontSet(out, program);
    out.NameLiteral(program.internal_name) << "/CIDFont findresource\n";
  } else {
    out << "%%BeginResource: CIDFont " << name << "\n";
    out << "20 dict begin /CIDFontType 2 def /FontType 42 def /CIDFontName ";
    out.NameLiteral(name) << "def\n/CIDSystemInfo 3 dict dup begin /Registry ("
                          << format_names::kRegistry
                          << ") def /Ordering (Identity) def /Supplement 0 def end def\n";
    out << "/FontMatrix [1 0 0 1 0 0] def /PaintType 0 def /FontBBox [";
    const vexel::Rect box = program.bbox;
    out.Number(box.x0, 4).Number(box.y0, 4).Number(box.x1, 4).Number(box.y1, 4) << "] def\n";
    // CIDs are glyph indexes: the map of two bytes a CID is built where it runs, in strings
    // of at most 32767 CIDs.
    const auto count = static_cast<int64_t>(std::min<uint32_t>(program.glyph_count, 0xFFFF));
    out << "/CIDCount ";
    out.Int(count) << "def /GDBytes 2 def\n/CIDMap [0 32767 ";
    out.Int(count - 1) << "{/ZS exch def ";
    out.Int(count) << "ZS sub dup 32767 gt {pop 32767} if\n dup 2 mul string exch 1 sub 0 1 3 "
                      "-1 roll {dup ZS add 3 copy -8 bitshift exch 2 mul exch put\n 255 and exch "
                      "2 mul 1 add exch 2 index 3 1 roll put} for} for] def currentdict /ZS "
                      "undef\n";
    out << "/CharStrings 1 dict dup /.notdef 0 put def /Encoding [] def\n";
    out << "/sfnts " << program.sfnts << " def\n";
    out << "CIDFontName currentdict end /CIDFont defineresource\n";
  }
  out << "ZolfFonts exch ";
  out.NameLiteral(key) << "exch put\n";
  if (!program.cff) out << "%%EndResource\n";
  program.written = true;
  program.sfnts = String();
}

void PsFonts::WriteCompositeChunk(PsWriter& out, FontChunk& chunk) {
  char key[24];
  std::snprintf(key, sizeof key, "ZP%d", chunk.program);
  if (!chunk.defined) {
    if (!cmap_written_) WriteIdentityCMap(out);
    cmap_written_ = true;
    WriteCidFont(out, programs_[chunk.program], chunk.name + "C", key);
    // The glyphs' text is in a table of the composite font's FontInfo (GlyphNames2Unicode,
    // from CID to UTF-16BE), which later pages add to.
    out << "%%BeginResource: font " << chunk.name << "\nZolfFonts ";
    out.NameLiteral(String(key) + "u") << "64 dict put\n";
    out.NameLiteral(chunk.name);
    out.NameLiteral(kPsIdentityCMap) << "[ZolfFonts ";
    out.NameLiteral(key) << "get] composefont dup length 1 add dict begin {1 index /FID ne {def} "
                            "{pop pop} ifelse} forall\n/FontInfo 1 dict dup /GlyphNames2Unicode "
                            "ZolfFonts ";
    out.NameLiteral(String(key) + "u") << "get put def currentdict end ";
    out.NameLiteral(chunk.name) << "exch definefont ZolfFonts exch ";
    out.NameLiteral(chunk.name) << "exch put\n%%EndResource\n";
    chunk.defined = true;
  }
  WriteNewText(out, chunk);
}

void PsFonts::WriteNewText(PsWriter& out, FontChunk& chunk) {
  if (chunk.new_text.empty()) return;
  char key[24];
  std::snprintf(key, sizeof key, "ZP%du", chunk.program);
  out << "ZolfFonts ";
  out.NameLiteral(key) << "get begin\n";
  Bytes text;
  for (const auto& [code, unicode] : chunk.new_text) {
    text.clear();
    for (const char16_t unit : unicode) {
      text.push_back(static_cast<uint8_t>(unit >> 8));
      text.push_back(static_cast<uint8_t>(unit));
    }
    out.Int(code);
    out.HexString(text) << "def\n";
  }
  out << "end\n";
  chunk.new_text.clear();
}

void PsFonts::WriteChunk(PsWriter& out, FontChunk& chunk) {
  if (chunk.composite) return WriteCompositeChunk(out, chunk);
  if (chunk.procedures) return WriteProcedureChunk(out, chunk);
  if (chunk.by_name) return WriteNamedChunk(out, chunk);
  if (chunk.program >= 0 && programs_[chunk.program].type1) return WriteType1Chunk(out, chunk);
  if (chunk.program >= 0 && programs_[chunk.program].cff) return WriteCffChunk(out, chunk);
  if (chunk.program >= 0) return WriteType42Chunk(out, chunk);
  out << "%%BeginResource: font " << chunk.name << "\n";
  out << "10 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n";
  WriteEncoding(out, chunk);
  out << "/CharProcs ";
  out.Int(static_cast<int64_t>(chunk.glyphs.size() + 1));
  out << "dict def CharProcs begin /.notdef {} def\n";
  Path path;
  Rect all = Rect::Nothing();
  for (size_t code = 0; code < chunk.glyphs.size(); ++code) {
    path.Clear();
    chunk.source->AppendOutline(chunk.glyphs[code], path);
    out.NameLiteral(chunk.glyph_names[code]) << "{";
    if (path.empty()) {
      out << "0 0 0 0 0 0 setcachedevice} bind def\n";
      continue;
    }
    const Rect box = path.Bounds();
    all = all.Union(box);
    out << "0 0 ";
    out.Number(std::floor(box.x0 * kGlyphScale), 0).Number(std::floor(box.y0 * kGlyphScale), 0);
    out.Number(std::ceil(box.x1 * kGlyphScale), 0).Number(std::ceil(box.y1 * kGlyphScale), 0);
    out << "setcachedevice\n";
    int curve_points = 0;
    for (const Path::Node& node : path.nodes()) {
      if (node.kind != PointKind::kClose) out.Point(node.point * kGlyphScale, 1);
      if (node.kind == PointKind::kMove) out << "m ";
      if (node.kind == PointKind::kLine) out << "l ";
      if (node.kind == PointKind::kClose) out << "h ";
      // A curve's three points are nodes of their own; the operator follows the last.
      if (node.kind == PointKind::kCurve && ++curve_points == 3) {
        out << "c ";
        curve_points = 0;
      }
    }
    out << "f} bind def\n";
  }
  // Glyphs are filled as a font rasteriser fills them, without the widening that an interpreter
  // may give paths so that thin ones do not drop out.
  out << "end\n/BuildGlyph {/.setfilladjust2 where {pop 0 0 .setfilladjust2} if\n"
         " exch /CharProcs get exch 2 copy known not {pop /.notdef} if get exec} bind "
         "def\n/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} bind"
         " def\n";
  if (all.IsNothing()) all = {0, 0, 0, 0};
  out << "/FontBBox [";
  out.Number(std::floor(all.x0 * kGlyphScale), 0).Number(std::floor(all.y0 * kGlyphScale), 0);
  out.Number(std::ceil(all.x1 * kGlyphScale), 0).Number(std::ceil(all.y1 * kGlyphScale), 0);
  out << "] def\ncurrentdict end ";
  out.NameLiteral(chunk.name) << "exch definefont ZolfFonts exch ";
  out.NameLiteral(chunk.name) << "exch put\n%%EndResource\n";
  chunk.defined = true;
}

Vector<String> PsFonts::Resources() const {
  Vector<String> names;
  for (const Program& program : programs_) {
    if (!program.written || program.internal_name.empty()) continue;
    names.push_back((program.cff ? "FontSet " : "font ") + program.internal_name);
  }
  for (const FontChunk& chunk : fonts_) {
    if (!chunk.defined || chunk.by_name) continue;
    if (chunk.composite && !programs_[chunk.program].cff) {
      names.push_back("CIDFont " + chunk.name + "C");
    }
    names.push_back("font " + chunk.name);
  }
  if (cmap_written_) names.push_back("CMap " + String(kPsIdentityCMap));
  return names;
}

}  // namespace zolf::vexel
