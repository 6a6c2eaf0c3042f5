// Merging two subsets' programs into one: TrueType by glyph index, CFF by glyph name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "font_document.h"
#include "fontkit/cff_reader.h"
#include "fontkit/cff_writer.h"
#include "fontkit/fixtures.h"
#include "fontkit/memory_streams.h"
#include "fontkit/recorder.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/sfnt_writer.h"
#include "fonts/merging/compare.h"
#include "fonts/merging/program_merge.h"
#include "fonts/merging/records.h"
#include "fonts/merging/truetype_read.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"

namespace zolf::test {
namespace {

using merging::PDMFMergeCFF;
using merging::PDMFMergeTrueType;
using merging::PDMFRekeyCFF;
using merging::PDMFRenameTrueType;
using merging::TTFRead;

std::string U16(uint32_t value) { return {char(value >> 8), char(value & 0xFF)}; }
std::string U32(uint32_t value) { return U16(value >> 16) + U16(value & 0xFFFF); }

// A subset of a ten-glyph font: glyphs by index, codes by (3,1) and (1,0).
struct Subset {
  std::map<int, std::string> glyphs;
  std::map<int, int> codes;
  std::string hmtx = std::string(40, 'm');
  std::string head_start = std::string(12, '\0');
  bool short_offsets = false;
  int glyph_count = 10;
  std::vector<std::string> names;  // name ID 1 records, Macintosh Roman
  std::string glyf_tail;           // after the last glyph, reached by no offset
  bool format12 = false;           // a (3,10) format 12 record last, which is not read
  std::string cmap;                // in place of the one the codes make
  std::string name_table;          // in place of the one the names make

  std::string Format4() const {
    std::string ends, starts, deltas, offsets;
    int count = 0;
    for (const auto& [code, glyph] : codes) {
      ends += U16(code), starts += U16(code), deltas += U16((glyph - code) & 0xFFFF);
      offsets += U16(0), ++count;
    }
    ends += U16(0xFFFF), starts += U16(0xFFFF), deltas += U16(1), offsets += U16(0), ++count;
    return U16(4) + U16(16 + 8 * count) + U16(0) + U16(2 * count) + U16(2) + U16(0) +
           U16(2 * count - 2) + ends + U16(0) + starts + deltas + offsets;
  }
  std::string Cmap() const {
    std::string mac = U16(0) + U16(262) + U16(0);
    for (int code = 0; code < 256; ++code) mac += char(codes.count(code) ? codes.at(code) : 0);
    const std::string format4 = Format4();
    const uint32_t start = format12 ? 28 : 20;
    std::string records = U16(1) + U16(0) + U32(start) + U16(3) + U16(1) + U32(start + 262);
    if (format12) records += U16(3) + U16(10) + U32(start + 262 + uint32_t(format4.size()));
    return U16(0) + U16(format12 ? 3 : 2) + records + mac + format4 +
           (format12 ? U16(12) + U16(0) : "");
  }
  std::string Program() const {
    std::string glyf, loca;
    for (int i = 0; i <= glyph_count; ++i) {
      loca += short_offsets ? U16(uint32_t(glyf.size() / 2)) : U32(uint32_t(glyf.size()));
      if (i < glyph_count && glyphs.count(i)) glyf += glyphs.at(i);
    }
    glyf += glyf_tail;
    std::string head = head_start + std::string(38, 'h') + U16(short_offsets ? 0 : 1) + U16(0);
    std::string name;
    if (!names.empty()) {
      std::string records, storage;
      for (const std::string& text : names) {
        records += U16(1) + U16(0) + U16(0) + U16(1) + U16(uint32_t(text.size())) +
                   U16(uint32_t(storage.size()));
        storage += text;
      }
      name = U16(0) + U16(uint32_t(names.size())) + U16(uint32_t(6 + records.size())) + records +
             storage;
    }
    std::map<std::string, std::string> tables = {{"cmap", cmap.empty() ? Cmap() : cmap},
                                                 {"glyf", glyf},
                                                 {"head", head},
                                                 {"hmtx", hmtx},
                                                 {"loca", loca},
                                                 {"maxp", U32(0x5000) + U16(glyph_count)}};
    if (!name_table.empty()) name = name_table;
    if (!name.empty()) tables["name"] = name;
    std::string directory =
        U32(0x00010000) + U16(uint32_t(tables.size())) + U16(0) + U16(0) + U16(0);
    std::string data;
    size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables) {
      std::string padded = bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
      if (tag == "head") padded.replace(8, 4, 4, '\0');  // summed without checkSumAdjustment
      uint32_t sum = 0;
      for (size_t i = 0; i < padded.size(); i += 4) sum += merging::ReadU32(AsBytes(padded), i);
      directory +=
          tag + U32(sum) + U32(uint32_t(offset + data.size())) + U32(uint32_t(bytes.size()));
      data += bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    }
    return directory + data;
  }
};

std::optional<Bytes> Merge(const Subset& a, const Subset& b) {
  const std::string first = a.Program(), second = b.Program();
  return PDMFMergeTrueType(AsBytes(first), AsBytes(second));
}

std::string Glyph(TTFRead& font, int index) {
  const ByteSpan loca = font.Table(FkTag("loca")), glyf = font.Table(FkTag("glyf"));
  auto at = [&](int i) {
    return font.long_offsets() ? merging::ReadU32(loca, 4 * i)
                               : uint32_t{merging::ReadU16(loca, 2 * i)} * 2;
  };
  return std::string(AsChars(glyf.subspan(at(index), at(index + 1) - at(index))));
}

TEST(MergeTrueType, GlyphsOfBothSubsetsShareTheNumbering) {
  for (const bool short_offsets : {false, true}) {
    Subset a, b;
    a.short_offsets = b.short_offsets = short_offsets;
    a.glyphs = {{3, "three..."}, {5, "five"}};
    b.glyphs = {{5, "five"}, {9, "nine!!"}};
    a.codes = {{'c', 3}, {'e', 5}, {'f', 6}};
    b.codes = {{'e', 5}, {'i', 9}, {0xFFFF, 7}};
    b.head_start = std::string(12, 'x');  // version, revision and checkSumAdjustment may differ
    const auto merged = Merge(a, b);
    ASSERT_TRUE(merged) << short_offsets;
    TTFRead font(*merged);
    ASSERT_FALSE(font.error());
    EXPECT_EQ(font.long_offsets(), !short_offsets);
    EXPECT_EQ(Glyph(font, 3), "three...");
    EXPECT_EQ(Glyph(font, 5), "five");
    EXPECT_EQ(Glyph(font, 9), "nine!!");
    EXPECT_EQ(Glyph(font, 4), "");
    EXPECT_EQ(std::string(AsChars(font.Table(FkTag("hmtx")))), a.hmtx);
    ASSERT_TRUE(font.ReadCmap());
    const merging::CodeMap expected = {{'c', 3}, {'e', 5}, {'f', 6}, {'i', 9}};
    EXPECT_EQ(font.win.map, expected);  // 0xFFFF is left to the last segment
    EXPECT_EQ(font.win.kind, merging::kCmapWinUnicode);
    EXPECT_EQ(font.mac.map, expected);
    // The file's words sum to the checksum magic.
    uint32_t sum = 0;
    for (size_t i = 0; i < merged->size(); i += 4) sum += merging::ReadU32(*merged, i);
    EXPECT_EQ(sum, kFkSfntChecksumMagic);
  }
}

TEST(MergeTrueType, SubsetsThatDisagreeStayApart) {
  Subset base;
  base.glyphs = {{3, "three"}};
  base.codes = {{'c', 3}};
  struct Case {
    const char* what;
    void (*change)(Subset&);
  };
  const Case cases[] = {
      {"a glyph with other bytes", [](Subset& s) { s.glyphs[3] = "THREE"; }},
      {"a code on another glyph", [](Subset& s) { s.codes['c'] = 4; }},
      {"other metrics", [](Subset& s) { s.hmtx[7] = 'M'; }},
      {"another glyph count", [](Subset& s) { s.glyph_count = 11; }},
  };
  for (const Case& c : cases) {
    Subset other = base;
    other.glyphs[7] = "seven";
    c.change(other);
    EXPECT_FALSE(Merge(base, other)) << c.what;
  }
  // Fonts that agree but whose glyphs do not fail in the writing, which the caller gets to log;
  // fonts that do not agree are no failure.
  Subset clash = base, other = base;
  clash.glyphs[3] = "THREE";
  other.hmtx[7] = 'M';
  for (const auto& [second, expected] :
       {std::pair{clash, kErrInternal}, std::pair{other, KSErrorCode{kNoError}}}) {
    const std::string first_program = base.Program(), second_program = second.Program();
    KSErrorCode caught = kNoError;
    EXPECT_FALSE(PDMFMergeTrueType(AsBytes(first_program), AsBytes(second_program), &caught));
    EXPECT_EQ(caught, expected);
  }
  // Overlapping segments under many records would map the same codes for hours.
  Subset endless = base;
  std::string segments = U16(4) + U16(16 + 8 * 2000) + U16(0) + U16(4000) + std::string(6, '\0');
  for (int i = 0; i < 2000; ++i) segments += U16(0xFFFE);
  segments += U16(0);
  for (int i = 0; i < 2000; ++i) segments += U16(0);
  for (int i = 0; i < 2000; ++i) segments += U16(1);
  segments += std::string(4000, '\0');
  endless.cmap = U16(0) + U16(1000);
  for (int i = 0; i < 1000; ++i) endless.cmap += U16(3) + U16(1) + U32(4 + 8 * 1000);
  endless.cmap += segments;
  EXPECT_FALSE(Merge(base, endless));
  const std::string program = base.Program();
  EXPECT_FALSE(PDMFMergeTrueType(AsBytes(program), AsBytes(program.substr(0, 100))));
  EXPECT_FALSE(PDMFMergeTrueType(AsBytes(program), AsBytes(std::string("OTTO") + program)));
}

TEST(MergeTrueType, EdgesOfTheMergedTables) {
  // Subsets without glyph data make a four-byte glyf.
  Subset a, b;
  a.codes = {{'a', 1}};
  b.codes = {{'b', 2}};
  a.glyf_tail = b.glyf_tail = "pad";
  auto merged = Merge(a, b);
  ASSERT_TRUE(merged);
  TTFRead empty(*merged);
  EXPECT_EQ(empty.Table(FkTag("glyf")).size(), 4u);
  // Two-byte offsets cannot reach past 131,070 bytes.
  a.short_offsets = b.short_offsets = true;
  a.glyf_tail = b.glyf_tail = "";
  a.glyphs = {{1, std::string(70000, 'a')}};
  b.glyphs = {{2, std::string(70000, 'b')}};
  EXPECT_FALSE(Merge(a, b));
  a.short_offsets = b.short_offsets = false;
  EXPECT_TRUE(Merge(a, b));
  // The name table with more records is kept.
  Subset c, d;
  c.glyphs = d.glyphs = {{1, "one"}};
  c.names = {"One"};
  d.names = {"One", "Two"};
  merged = Merge(c, d);
  ASSERT_TRUE(merged);
  TTFRead named(*merged);
  EXPECT_EQ(named.Names().records.size(), 2u);
}

TEST(MergeTrueType, RenamingWritesANewNameTable) {
  Subset a;
  a.glyphs = {{3, "three"}};
  a.codes = {{'c', 3}};
  a.names = {"Old"};
  a.format12 = true;  // what follows the Windows map is not needed
  const std::string program = a.Program();
  Subset more = a;
  more.codes['d'] = 3;
  EXPECT_TRUE(Merge(a, a));      // the same cmap is not read
  EXPECT_FALSE(Merge(a, more));  // but one that differs must be read whole
  const auto renamed = PDMFRenameTrueType(AsBytes(program), "ABCDEF+Sans-Bold");
  ASSERT_TRUE(renamed);
  TTFRead font(*renamed);
  const merging::NameTable& names = font.Names();
  std::vector<std::string> texts;
  for (const merging::NameRecord& r : names.records) {
    std::string text(AsChars(ByteSpan(names.storage).subspan(r.offset, r.length)));
    if (r.platform == 3) {
      std::string narrow;
      for (size_t i = 1; i < text.size(); i += 2) narrow += text[i];
      text = narrow;
    }
    texts.push_back(std::to_string(r.platform) + "/" + std::to_string(r.name_id) + " " + text);
  }
  const std::vector<std::string> expected = {"1/3 ABCDEF+Sans-Bold", "1/4 ABCDEF+Sans-Bold",
                                             "1/6 ABCDEF+Sans-Bold", "3/1 ABCDEF+Sans",
                                             "3/2 Regular",          "3/3 ABCDEF+Sans-Bold",
                                             "3/4 ABCDEF+Sans-Bold", "3/6 ABCDEF+Sans-Bold"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(Glyph(font, 3), "three");
  // Names that outgrow the 16-bit offsets of a new table make no font, and the caller learns why.
  Subset crowded = a;
  const std::string text(40000, 'c');
  crowded.name_table = U16(0) + U16(2) + U16(30) + U16(0) + U16(3) + U16(0) + U16(0) + U16(40000) +
                       U16(0) + U16(0) + U16(3) + U16(0) + U16(0) + U16(40000) + U16(0) + text;
  const std::string crowded_program = crowded.Program();
  KSErrorCode caught = kNoError;
  EXPECT_FALSE(PDMFRenameTrueType(AsBytes(crowded_program), "Sans", &caught));
  EXPECT_EQ(caught, kErrNumberOutOfRange);
  // Without a Windows map there is nothing to rename.
  a.codes.clear();
  const std::string unmapped = a.Program();
  EXPECT_FALSE(PDMFRenameTrueType(AsBytes(unmapped), "Sans"));
}

// A name-keyed subset of an installed font, written by the kit: the glyphs named in `keep`, each
// under the name and code that `keep` gives it.
struct Kept {
  std::string name;
  int code;
};
std::string CffSubset(const std::string& cff, const std::map<std::string, Kept>& keep) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, AsBytes(cff));
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkTopDict* top = nullptr;
  EXPECT_EQ(FkCffReadStartFont(reader, 0, 0, &top), 0);
  FkCffWriter* writer = FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures);
  EXPECT_EQ(FkCffWriteBeginSet(writer, 0), 0);  // the whole top DICT, isFixedPitch too
  EXPECT_EQ(FkCffWriteBeginFont(writer, nullptr), 0);
  struct Filter {
    const std::map<std::string, Kept>* keep;
    std::vector<std::unique_ptr<std::string>> names;
  } filter{&keep, {}};
  FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
  glyphs.direct = writer;
  glyphs.indirect = &filter;
  glyphs.begin = [](FkGlyphCallbacks* record, FkGlyphInfo* info) {
    auto& f = *static_cast<Filter*>(record->indirect);
    const auto found = f.keep->find(info->name.text ? info->name.text : "");
    if (found == f.keep->end()) return int{kFkGlyphSkip};
    f.names.push_back(std::make_unique<std::string>(found->second.name));
    info->name = {f.names.back()->c_str(), kFkNoSid};
    info->encoding = {nullptr, found->second.code};
    return FkCffWriteGlyphCallbacks.begin(record, info);
  };
  EXPECT_EQ(FkCffReadIterateGlyphs(reader, &glyphs), 0);
  EXPECT_EQ(FkCffWriteEndFont(writer, top), 0);
  EXPECT_EQ(FkCffWriteEndSet(writer), 0);
  FkCffWriteFree(writer);
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return std::string(AsChars(streams.Contents(kFkStreamCffDestination)));
}

// "name: outline" of every glyph of a program.
std::map<std::string, std::string> Outlines(ByteSpan program) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, program);
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkTopDict* top = nullptr;
  std::map<std::string, std::string> outlines;
  GlyphRecorder recorder;
  if (FkCffReadStartFont(reader, 0, 0, &top) == 0 &&
      FkCffReadIterateGlyphs(reader, recorder.callbacks()) == 0) {
    for (size_t i = 0; i < recorder.glyphs.size(); ++i) {
      outlines[recorder.glyphs[i].name.text] = recorder.outlines[i];
    }
  }
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return outlines;
}

std::string CffTable(const std::string& font) {
  for (uint32_t i = 0, count = BigEndian(font, 4, 2); i < count; ++i) {
    if (BigEndian(font, 12 + 16 * i, 4) == FkTag("CFF ")) {
      return font.substr(BigEndian(font, 20 + 16 * i, 4), BigEndian(font, 24 + 16 * i, 4));
    }
  }
  return "";
}

TEST(MergeCFF, OneGlyphPerNameAndOneNamePerCode) {
  LOAD_FONT(font, kOpenTypeFont);
  const std::string cff = CffTable(font);
  const Kept notdef{".notdef", -1};
  const std::string a = CffSubset(cff, {{".notdef", notdef}, {"A", {"A", 65}}, {"B", {"B", 66}}});
  const std::string b = CffSubset(cff, {{".notdef", notdef}, {"B", {"B", 66}}, {"C", {"C", 67}}});
  const auto merged = PDMFMergeCFF(AsBytes(a), AsBytes(b));
  ASSERT_TRUE(merged);
  const auto outlines = Outlines(*merged);
  const auto full = Outlines(AsBytes(cff));
  ASSERT_EQ(outlines.size(), 4u);
  for (const char* name : {"A", "B", "C"}) {
    EXPECT_EQ(outlines.at(name), full.at(name)) << name;
  }
  // A name on two charstrings, a code on two names, and a program that does not parse.
  const std::string other_b = CffSubset(cff, {{".notdef", notdef}, {"D", {"B", 66}}});
  const std::string other_code = CffSubset(cff, {{".notdef", notdef}, {"Aacute", {"Aacute", 65}}});
  // Subsets that disagree fail the merge, and a program that does not parse is no failure.
  const std::pair<std::string, KSErrorCode> refused[] = {
      {other_b, kErrInternal}, {other_code, kErrInternal}, {a.substr(0, a.size() / 2), kNoError}};
  for (const auto& [second, expected] : refused) {
    KSErrorCode caught = kNoError;
    EXPECT_FALSE(PDMFMergeCFF(AsBytes(a), AsBytes(second), &caught));
    EXPECT_EQ(caught, expected);
  }
}

// A subset keeps a slot that draws nothing for each glyph that it left out: such a slot is no
// glyph, so the other subset's drawn glyph of that name is the merged font's.
TEST(MergeCFF, SlotsThatDrawNothingAreAbsentGlyphs) {
  LOAD_FONT(font, kOpenTypeFont);
  const std::string cff = CffTable(font);
  const Kept notdef{".notdef", -1};
  // The space draws nothing; here it fills the slots of the glyphs each subset left out.
  const std::string a =
      CffSubset(cff, {{".notdef", notdef}, {"A", {"A", 65}}, {"space", {"C", 67}}});
  const std::string b =
      CffSubset(cff, {{".notdef", notdef}, {"space", {"A", 65}}, {"C", {"C", 67}}});
  const auto full = Outlines(AsBytes(cff));
  for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const auto merged = PDMFMergeCFF(AsBytes(*first), AsBytes(*second));
    ASSERT_TRUE(merged);
    const auto outlines = Outlines(*merged);
    EXPECT_EQ(outlines.size(), 3u);
    for (const char* name : {"A", "C"}) EXPECT_EQ(outlines.at(name), full.at(name)) << name;
  }
}

TEST(MergeCFF, AMergedProgramMergesAgain) {
  LOAD_FONT(font, "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf");
  const std::string cff = CffTable(font);
  const Kept notdef{".notdef", -1};
  std::string subsets[3];
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    subsets[i] = CffSubset(cff, {{".notdef", notdef}, {names[i], {names[i], 'a' + i}}});
  }
  // The fixed pitch that the merge compares stays in the merged program.
  const auto twice = PDMFMergeCFF(AsBytes(subsets[0]), AsBytes(subsets[1]));
  ASSERT_TRUE(twice);
  const auto thrice = PDMFMergeCFF(*twice, AsBytes(subsets[2]));
  ASSERT_TRUE(thrice);
  EXPECT_EQ(Outlines(*thrice).size(), 4u);
}

// The CFF table of a collection's member.
std::string MemberCff(const std::string& collection, int32_t member) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamSfntSource, AsBytes(collection));
  FkSfntRead* reader = FkSfntReadNew(&memory, streams.callbacks(), kFkSfntReadVersion, kFkFigures);
  std::string cff;
  uint32_t version = 0;
  if (FkSfntReadStartFont(reader, nullptr, 0, &version) == 0 &&
      FkSfntReadStartFont(reader, nullptr, FkSfntReadCollectionOffset(reader, member), &version) ==
          0) {
    if (const FkSfntTable* table = FkSfntReadGetTable(reader, FkTag("CFF "))) {
      cff = collection.substr(table->offset, table->length);
    }
  }
  FkSfntReadEndFont(reader);
  FkSfntReadFree(reader);
  return cff;
}

// A CID-keyed subset of the CIDs in `keep`; with `reversed`, its font DICTs in reverse order.
std::string CidSubset(const std::string& cff, const std::set<int>& keep, bool reversed = false) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, AsBytes(cff));
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkTopDict* top = nullptr;
  EXPECT_EQ(FkCffReadStartFont(reader, 0, 0, &top), 0);
  FkTopDict written = *top;
  std::vector<FkFontDict> font_dicts(top->FDArray, top->FDArray + top->FDArray_count);
  if (reversed) std::reverse(font_dicts.begin(), font_dicts.end());
  written.FDArray = font_dicts.data();
  FkCffWriter* writer = FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures);
  EXPECT_EQ(FkCffWriteBeginSet(writer, CFFW_EMBED), 0);
  EXPECT_EQ(FkCffWriteBeginFont(writer, nullptr), 0);
  struct Filter {
    const std::set<int>* keep;
    int last_fd;  // -1: as they are
  } filter{&keep, reversed ? top->FDArray_count - 1 : -1};
  FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
  glyphs.direct = writer;
  glyphs.indirect = &filter;
  glyphs.begin = [](FkGlyphCallbacks* record, FkGlyphInfo* info) {
    const Filter& f = *static_cast<Filter*>(record->indirect);
    if (!f.keep->count(info->cid)) return int{kFkGlyphSkip};
    return FkCffWriteGlyphCallbacks.begin(record, info);
  };
  // The reader parses with the glyph's own font DICT; the writer takes the new number.
  glyphs.end = [](FkGlyphCallbacks* record) {
    const Filter& f = *static_cast<Filter*>(record->indirect);
    const uint8_t fd = record->info->fd;
    if (f.last_fd >= 0) record->info->fd = static_cast<uint8_t>(f.last_fd - fd);
    FkCffWriteGlyphCallbacks.end(record);
    record->info->fd = fd;
  };
  EXPECT_EQ(FkCffReadIterateGlyphs(reader, &glyphs), 0);
  EXPECT_EQ(FkCffWriteEndFont(writer, &written), 0);
  EXPECT_EQ(FkCffWriteEndSet(writer), 0);
  FkCffWriteFree(writer);
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return std::string(AsChars(streams.Contents(kFkStreamCffDestination)));
}

// "FontName: outline" of every glyph of a CID-keyed program, by CID.
std::map<int, std::string> CidOutlines(ByteSpan program) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, program);
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkTopDict* top = nullptr;
  std::map<int, std::string> outlines;
  GlyphRecorder recorder;
  if (FkCffReadStartFont(reader, 0, 0, &top) == 0 &&
      FkCffReadIterateGlyphs(reader, recorder.callbacks()) == 0) {
    for (size_t i = 0; i < recorder.glyphs.size(); ++i) {
      const FkGlyphInfo& glyph = recorder.glyphs[i];
      outlines[glyph.cid] =
          std::string(top->FDArray[glyph.fd].FontName.text) + ": " + recorder.outlines[i];
    }
  }
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return outlines;
}

TEST(MergeCFF, CidKeyedSubsetsKeepEachGlyphsFontDict) {
  LOAD_FONT(collection, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const std::string cff = MemberCff(collection, 0);
  ASSERT_FALSE(cff.empty());
  // The second subset's font DICTs stand in another order, so its glyphs' indices change.
  const std::string a = CidSubset(cff, {0, 1, 100, 1200, 5000});
  const std::string b = CidSubset(cff, {0, 2, 2000, 60001}, true);  // 2000 has a new one
  const auto merged = PDMFMergeCFF(AsBytes(a), AsBytes(b));
  ASSERT_TRUE(merged);
  // Every glyph of each subset, with its font DICT's name and its outline.
  auto expected = CidOutlines(AsBytes(a));
  expected.merge(CidOutlines(AsBytes(b)));
  const auto outlines = CidOutlines(*merged);
  EXPECT_EQ(outlines, expected);
  EXPECT_EQ(outlines.size(), 8u);
  std::set<std::string> font_dicts;
  for (const auto& [cid, outline] : outlines)
    font_dicts.insert(outline.substr(0, outline.find(':')));
  EXPECT_EQ(font_dicts.size(), 4u);
  // A CID-keyed program never merges with a name-keyed one.
  LOAD_FONT(font, kOpenTypeFont);
  const std::string named = CffSubset(CffTable(font), {{".notdef", {".notdef", -1}}});
  EXPECT_FALSE(PDMFMergeCFF(AsBytes(a), AsBytes(named)));
}

// A CID-keyed program given the CIDs of another collection: each listed glyph under each of its
// new CIDs, with its font DICT and outline, and nothing of the glyphs not listed.
TEST(RekeyCFF, ListedGlyphsTakeEachOfTheirNewCIDs) {
  LOAD_FONT(collection, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const std::string cff = MemberCff(collection, 0);
  ASSERT_FALSE(cff.empty());
  // Glyphs 0 to 3 of the subset are CIDs 0, 34, 100 and 1200.
  const std::string subset = CidSubset(cff, {0, 34, 100, 1200});
  const Map<uint16_t, Vector<uint16_t>> cids = {{0, {0}}, {1, {500, 20}}, {3, {7}}};
  const auto rekeyed = PDMFRekeyCFF(AsBytes(subset), cids, {format_names::kRegistry, "Korea1", 2});
  ASSERT_TRUE(rekeyed);
  auto original = CidOutlines(AsBytes(subset));
  const std::map<int, std::string> expected = {
      {0, original[0]}, {7, original[1200]}, {20, original[34]}, {500, original[34]}};
  EXPECT_EQ(CidOutlines(*rekeyed), expected);
  const Ref<Face> face = Face::FromBytes(Bytes(rekeyed->begin(), rekeyed->end()));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(std::string_view(face->info().collection),
            std::string(format_names::kRegistry) + "-Korea1");
  // A name-keyed program has no CIDs to change.
  LOAD_FONT(font, kOpenTypeFont);
  const std::string named = CffSubset(CffTable(font), {{".notdef", {".notdef", -1}}});
  EXPECT_FALSE(PDMFRekeyCFF(AsBytes(named), cids, {format_names::kRegistry, "Korea1", 2}));
}

class MergeFontFiles : public FontDocument {
 protected:
  CosObj Object(uint32_t number) { return CosDocGetObjByIDInTable(doc->cos, number); }
  static std::string Stream(const std::string& data, const std::string& entries = "") {
    return "<</Length " + std::to_string(data.size()) + entries + ">>stream\n" + data +
           "\nendstream";
  }
};

TEST_F(MergeFontFiles, AMergedProgramReplacesTheKeptOne) {
  Subset a, b;
  a.glyphs = {{3, "three"}};
  b.glyphs = {{9, "nine"}};
  LOAD_FONT(font, kOpenTypeFont);
  const std::string cff = CffTable(font);
  const Kept notdef{".notdef", -1};
  const std::string cff_a = CffSubset(cff, {{".notdef", notdef}, {"A", {"A", 65}}});
  const std::string cff_b = CffSubset(cff, {{".notdef", notdef}, {"B", {"B", 66}}});
  const std::string d = "<</Type/FontDescriptor/Flags 32/FontName/ABCDEF+Sans";
  Open({d + "/FontFile2 3 0 R>>", d + "/FontFile2 4 0 R>>", Stream(a.Program()),
        Stream(b.Program()), d + "/FontFile3 6 0 R>>", Stream(cff_a), d + "/FontFile3 8 0 R>>",
        Stream(cff_b), d + "/FontFile3 10 0 R>>", Stream(cff_a, "/Subtype/Type1C")});
  using merging::MFDesc;
  const MFDesc kept(Object(1), kCosNullObj), other(Object(2), kCosNullObj);
  const MFDesc bare(Object(5), kCosNullObj), other_bare(Object(7), kCosNullObj);
  const MFDesc type1c(Object(9), kCosNullObj);
  EXPECT_FALSE(merging::PDMFMergeFontFiles(kept, bare));        // other kinds
  EXPECT_FALSE(merging::PDMFMergeFontFiles(bare, other_bare));  // no Subtype
  EXPECT_TRUE(merging::PDMFMergeFontFiles(bare, bare));         // the same program
  EXPECT_EQ(CosDict(Object(5)).Get(atoms::FontFile3), CosValue(Object(6)));
  // Only the kept program's Subtype counts.
  ASSERT_TRUE(merging::PDMFMergeFontFiles(type1c, other_bare));
  const CosStream merged_cff = CosDict(Object(9)).FindStream(atoms::FontFile3);
  EXPECT_EQ(merged_cff.FindName(atoms::Subtype), atoms::Type1C);
  EXPECT_EQ(merged_cff.FindName(atoms::Filter), atoms::FlateDecode);
  EXPECT_EQ(Outlines(merged_cff.ReadAll()).size(), 3u);

  ASSERT_TRUE(merging::PDMFMergeFontFiles(kept, other));
  const CosStream merged = CosDict(Object(1)).FindStream(atoms::FontFile2);
  ASSERT_TRUE(merged.IsIndirect());
  EXPECT_NE(merged, CosValue(Object(3)));
  const Bytes data = merged.ReadAll();
  EXPECT_EQ(merged.FindInt(atoms::Length1), static_cast<int64_t>(data.size()));
  EXPECT_EQ(merged.FindName(atoms::Filter), atoms::FlateDecode);
  TTFRead truetype(data);
  EXPECT_EQ(Glyph(truetype, 3), "three");
  EXPECT_EQ(Glyph(truetype, 9), "nine");
  EXPECT_EQ(CosDict(Object(2)).Get(atoms::FontFile2), CosValue(Object(4)));  // R keeps its own
}

TEST_F(MergeFontFiles, AMergeThatFailsIsLoggedUnderItsSourceFileAlone) {
  Subset a, b;
  a.glyphs = {{3, "three"}};
  b.glyphs = {{3, "THREE"}};  // one glyph, two outlines: the merge fails
  const std::string d = "<</Type/FontDescriptor/Flags 32/FontName/ABCDEF+Sans";
  Open({d + "/FontFile2 3 0 R>>", d + "/FontFile2 4 0 R>>", Stream(a.Program()),
        Stream(b.Program())});
  const merging::MFDesc kept(Object(1), kCosNullObj), other(Object(2), kCosNullObj);
  PDDocErrLogClear(doc);
  EXPECT_FALSE(merging::PDMFMergeFontFiles(kept, other));
  ASSERT_EQ(PDDocErrLogCount(doc), 1);
  KSErrorCode logged = kNoError;
  char text[256] = {};
  PDDocErrLogGet(doc, 0, &logged, text, sizeof text);
  EXPECT_EQ(logged, kErrInternal);
  // The note reads the same whichever folder the library was built in.
  EXPECT_TRUE(std::string_view(text).starts_with("HANDLER compare.cpp line ")) << text;
}

}  // namespace
}  // namespace zolf::test
