/*
 * Tests the sfnt reader and writer on fonts held in memory. The reader gets installed fonts as
 * well as directories and collections built byte by byte, and its answers are compared with those
 * bytes. The writer gets its tables through Slice, a table client that writes a view of bytes;
 * Rewrite joins both halves by reading a font and writing its tables again. The writer wants its
 * calls in order: add tables, prepare if wanted, fill, then write once. Results are judged by
 * header fields, checksums and the outlines that FreeType loads.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/sfnt_writer.h"

namespace zolf {
namespace {

using test::BigEndian;

// What a reader or writer needs from its client. They are handed pointers into it, so a Kit has to
// outlive them.
struct Kit {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
};

// Copies the entries out until the reader answers null. After that null the iteration begins
// again, so a second call gives the same list.
std::vector<FkSfntTable> Directory(FkSfntRead* reader) {
  std::vector<FkSfntTable> tables;
  while (const FkSfntTable* table = FkSfntReadNextTable(reader)) tables.push_back(*table);
  return tables;
}

// The constructors answer null, not a code, when the version or the figures are not their own;
// there is then nothing to free.
TEST(FkSfntRead, HandshakeWantsTheReadersVersion) {
  Kit kit;
  EXPECT_EQ(FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures),
            nullptr);
  FkFigures figures = kFkFigures;
  // One changed figure is enough for a refusal, although the version is right.
  figures.s6 = 16;
  EXPECT_EQ(FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, figures),
            nullptr);
  EXPECT_EQ(FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, kFkFigures),
            nullptr);
}

TEST(FkSfntRead, ReadsTrueTypeAndOpenTypeDirectories) {
  for (const char* path : {test::kTrueTypeFont, test::kOpenTypeFont}) {
    // GTEST_SKIP returns from the whole test, so if the first font is missing the second is not
    // tried either.
    LOAD_FONT(font, path);
    Kit kit;
    kit.streams.SetBytes(kFkStreamSfntSource, AsBytes(font));
    kit.streams.SetBlockSize(7);  // every value straddles some block
    FkSfntRead* reader =
        FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, kFkFigures);
    ASSERT_NE(reader, nullptr);
    uint32_t version = 0;
    ASSERT_EQ(FkSfntReadStartFont(reader, nullptr, 0, &version), 0);
    EXPECT_EQ(version, BigEndian(font, 0, 4));
    const std::vector<FkSfntTable> tables = Directory(reader);
    ASSERT_EQ(tables.size(), BigEndian(font, 4, 2));
    for (size_t i = 0; i < tables.size(); ++i) {
      // Entries of 16 bytes follow the 12-byte header and hold tag, checksum, offset and length.
      // For i = 1 the tag is at 28 and the offset at 36.
      EXPECT_EQ(tables[i].tag, BigEndian(font, 12 + 16 * i, 4));
      EXPECT_EQ(tables[i].offset, BigEndian(font, 12 + 16 * i + 8, 4));
      // Added in 64 bits, because offset plus length could wrap in 32 and pass the check by
      // mistake.
      EXPECT_LE(uint64_t{tables[i].offset} + tables[i].length, font.size());
    }
    EXPECT_EQ(Directory(reader).size(), tables.size());  // iteration starts over
    const FkSfntTable* head = FkSfntReadGetTable(reader, FkTag("head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(BigEndian(font, head->offset + 12, 4), 0x5F0F3CF5u);  // magicNumber
    EXPECT_EQ(FkSfntReadGetTable(reader, FkTag("zzzz")), nullptr);
    // Compares pointers, not text. That works because path was copied from this very constant.
    if (path == test::kOpenTypeFont) {
      EXPECT_EQ(version, FkTag("OTTO"));
      EXPECT_NE(FkSfntReadGetTable(reader, FkTag("CFF ")), nullptr);
    }
    EXPECT_EQ(FkSfntReadEndFont(reader), 0);
    // StartFont was given no stream, so the reader opened the source itself and has to close it,
    // exactly once.
    EXPECT_EQ(kit.streams.opens(), 1);
    EXPECT_EQ(kit.streams.closes(), 1);
    FkSfntReadFree(reader);
  }
}

// Builds a directory instead of reading one: the version, the table count, three zero search
// fields, then an entry for each offset, tagged "aaaa", "aaab" and so on, with checksum 0 and
// length 4. No table data follow. The array of five chars admits just a version of four letters.
std::string Directory(const char (&version)[5], std::initializer_list<uint32_t> offsets) {
  std::string bytes(version, 4);
  auto put16 = [&](uint32_t v) { bytes += {char(v >> 8), char(v)}; };
  // The low half is passed unmasked, since the casts in put16 keep just its lowest 16 bits.
  auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v); };
  put16(static_cast<uint32_t>(offsets.size()));
  put16(0), put16(0), put16(0);
  uint32_t tag = FkTag("aaaa");
  for (uint32_t offset : offsets) put32(tag++), put32(0), put32(offset), put32(4);
  return bytes;
}

TEST(FkSfntRead, CollectionMembersAreRelativeToTheCollection) {
  // At origin 100: a collection header of three members, each a one-table directory.
  std::string file(100, '\0');
  // The collection header takes 12 bytes and three offsets of 4, so the first member is at 24;
  // each member is 12 + 16 = 28 bytes long, which gives 52 and 80.
  const uint32_t member[3] = {24, 52, 80};
  file += "ttcf";
  file += std::string("\0\1\0\0\0\0\0\3", 8);
  for (uint32_t at : member) file += {0, 0, 0, char(at)};
  for (uint32_t at : member) {
    file.resize(100 + at);
    // Every member gets a table offset of its own, so reading the wrong member would show.
    file += Directory("true", {at + 1000});
  }
  Kit kit;
  FkSfntRead* reader =
      FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, kFkFigures);
  kit.streams.SetBytes(3, AsBytes(file));
  FkStream* stream = kit.streams.Handle(3);
  uint32_t version = 0;
  ASSERT_EQ(FkSfntReadStartFont(reader, stream, 100, &version), 0);
  EXPECT_EQ(version, FkTag("ttcf"));
  ASSERT_EQ(FkSfntReadCollectionCount(reader), 3);
  for (int i = 0; i < 3; ++i) {
    const int64_t at = FkSfntReadCollectionOffset(reader, i);
    EXPECT_EQ(at, 100 + member[i]);
    // The members are opened in turn on the same reader without ending the font, so the
    // collection's offsets have to survive each start.
    ASSERT_EQ(FkSfntReadStartFont(reader, stream, at, &version), 0);
    EXPECT_EQ(version, FkTag("true"));
    // Counted from the collection at 100, not from the member: the first is 100 + 24 + 1000 =
    // 1124. The first entry comes back each time, so a new start also resets the iteration.
    EXPECT_EQ(FkSfntReadNextTable(reader)->offset, 100 + member[i] + 1000);
  }
  EXPECT_EQ(FkSfntReadEndFont(reader), 0);
  EXPECT_EQ(kit.streams.opens(), 0);  // the client's stream is never opened or closed
  EXPECT_EQ(kit.streams.closes(), 0);
  FkSfntReadFree(reader);
}

// A collection may hold any number of members up to the format's bound; memory for the offsets
// follows the data that are there, not the count.
TEST(FkSfntRead, CollectionsOfManyMembersAreReadAsFarAsTheirDataGo) {
  // The count that the header claims can be larger than the number of offsets that follow it.
  struct Case {
    uint32_t count;
    uint32_t offsets;  // written
    // 70,000 is more than 16 bits can count. 0x1FFFFFFF offsets of 4 bytes stay just below 2^31
    // bytes, and 0x20000000 reach it.
    int code;
  } cases[] = {{70'000, 70'000, 0}, {0x1FFFFFFF, 100'000, 2}, {0x20000000, 0, 2}};
  for (const Case& c : cases) {
    std::string file = "ttcf" + std::string("\0\1\0\0", 4);
    for (int shift = 24; shift >= 0; shift -= 8) file += char(c.count >> shift);
    for (uint32_t i = 0; i < c.offsets; ++i) {
      for (int shift = 24; shift >= 0; shift -= 8) file += char((i * 4) >> shift);
    }
    // Static because the callback is a plain function pointer and its lambda can capture nothing.
    // All cases share it, hence the reset.
    static size_t largest;
    largest = 0;
    FkMemCallbacks memory = {nullptr, [](FkMemCallbacks*, void* old_block, size_t size) -> void* {
                               largest = std::max(largest, size);
                               return FkLibraryMemory().manage(nullptr, old_block, size);
                             }};
    FkMemoryStreams streams;
    streams.SetBytes(kFkStreamSfntSource, AsBytes(file));
    FkSfntRead* reader =
        FkSfntReadNew(&memory, streams.callbacks(), kFkSfntReadVersion, kFkFigures);
    EXPECT_EQ(FkSfntReadStartFont(reader, nullptr, 0, nullptr), c.code) << c.count;
    if (c.code == 0) {
      ASSERT_EQ(FkSfntReadCollectionCount(reader), static_cast<int32_t>(c.count));
      EXPECT_EQ(FkSfntReadCollectionOffset(reader, 69'999), 69'999 * 4);
    }
    // In the second case the file has 400,012 bytes and the limit is about 1.8 MB, while room for
    // all the offsets claimed would take 2 GB.
    EXPECT_LE(largest, 2 * file.size() + (size_t{1} << 20)) << c.count;
    EXPECT_EQ(FkSfntReadEndFont(reader), 0);
    FkSfntReadFree(reader);
  }
}

TEST(FkSfntRead, DamagedAndForeignDataGiveCodes) {
  // One table makes 12 + 16 = 28 bytes, so the case that keeps 20 of them ends in the middle of
  // the entry.
  const std::string typ1 = Directory("typ1", {40});
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      {typ1, 0},
      {std::string("\1\0\4\2", 4) + std::string(20, '\0'), 3},    // a bare CFF header
      {Directory("OTTO", {}), 1},                                 // no tables at all
      {typ1.substr(0, 20), 2},                                    // the directory is cut
      {"ttcf" + std::string("\0\1\0\0\x7f\xff\xff\xff", 8), 2},   // a collection of 2^31 fonts
      {"ttcf" + std::string("\0\1\0\0\0\0\0\5\0\0\0\1", 12), 2},  // offsets cut
      {"", 2},
  };
  for (const Case& c : cases) {
    Kit kit;
    kit.streams.SetBytes(kFkStreamSfntSource, AsBytes(c.bytes));
    FkSfntRead* reader =
        FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, kFkFigures);
    EXPECT_EQ(FkSfntReadStartFont(reader, nullptr, 0, nullptr), c.code) << c.bytes.size();
    // Ending the font answers 0 after a failed start too.
    EXPECT_EQ(FkSfntReadEndFont(reader), 0);
    FkSfntReadFree(reader);
  }
}

// A table client that writes a slice of a source font.
struct Slice {
  // The record handed to the writer. Its client field points back at this Slice, which therefore
  // must not move once the record is made.
  FkSfntTableClient record;
  // A view, not a copy: it looks into the source font, a shared constant or the string own below.
  std::string_view bytes;
  // Holds the bytes when they must differ from the source; bytes then views this string.
  std::string own;
  bool omit = false;
  bool supply_checksum = false;
};

// Makes a record whose callbacks find their Slice through client. The caller stores it in the
// slice and adds that stored record. One order serves for both filling and writing.
FkSfntTableClient SliceRecord(Slice* slice, uint32_t tag, uint32_t order) {
  FkSfntTableClient record{};
  record.client = slice;
  record.tag = tag;
  record.fill = [](FkSfntTableClient* self, int* omit) {
    *omit = static_cast<Slice*>(self->client)->omit;
    return 0;
  };
  record.write = [](FkSfntTableClient* self, FkStreamCallbacks* streams, FkStream* stream,
                    int* supplied, uint32_t* checksum) {
    const Slice& slice = *static_cast<Slice*>(self->client);
    // Unless asked, the callback leaves supplied and checksum as the writer passed them.
    if (slice.supply_checksum) {
      *supplied = 1;
      *checksum =
          FkSfntChecksum(reinterpret_cast<const uint8_t*>(slice.bytes.data()), slice.bytes.size());
    }
    // A short write counts as a failure of the client.
    return streams->write(streams, stream, slice.bytes.size(), slice.bytes.data()) ==
                   slice.bytes.size()
               ? 0
               : 1;
  };
  record.fill_order = order;
  record.write_order = order;
  return record;
}

// Writes every table of a font again, in the order of its directory.
std::string Rewrite(const std::string& font, std::vector<Slice>& slices, uint32_t* sfnt_version) {
  Kit kit;
  kit.streams.SetBytes(kFkStreamSfntSource, AsBytes(font));
  FkSfntRead* reader =
      FkSfntReadNew(&kit.memory, kit.streams.callbacks(), kFkSfntReadVersion, kFkFigures);
  EXPECT_EQ(FkSfntReadStartFont(reader, nullptr, 0, sfnt_version), 0);
  std::vector<FkSfntTable> tables = Directory(reader);
  // Sorted by offset, so that the index used as write order below lays the tables out as they lie
  // in the source.
  std::sort(tables.begin(), tables.end(),
            [](const FkSfntTable& a, const FkSfntTable& b) { return a.offset < b.offset; });
  // Sized before any address is taken: growing the vector later would move the slices away from
  // under the records.
  slices.resize(tables.size());
  FkSfntWrite* writer =
      FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  for (size_t i = 0; i < tables.size(); ++i) {
    slices[i].bytes = std::string_view(font).substr(tables[i].offset, tables[i].length);
    slices[i].record = SliceRecord(&slices[i], tables[i].tag, static_cast<uint32_t>(i));
    if (tables[i].tag == FkTag("head")) {
      // A client writes head with a zero checkSumAdjustment, and may know its checksum: the
      // adjustment is written all the same.
      slices[i].own = std::string(slices[i].bytes);
      // The adjustment is the four bytes from 8 to 11 of head.
      slices[i].own.replace(8, 4, 4, '\0');
      // Views the changed copy, so the checksum supplied covers the zeros and not the old
      // adjustment.
      slices[i].bytes = slices[i].own;
      slices[i].supply_checksum = true;
    }
    EXPECT_EQ(FkSfntWriteAddTable(writer, &slices[i].record), 0);
  }
  // The refused table must leave the writer usable, as the calls below go on with it.
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slices[0].record), kFkSfntDuplicateTag);
  // Optional: WriteTables below goes straight to filling.
  EXPECT_EQ(FkSfntWritePrepare(writer), 0);
  EXPECT_EQ(FkSfntWriteFillTables(writer), 0);
  // Filling closes the list of tables, and writing can be done once; both late calls are refused
  // without spoiling the output.
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slices[0].record), kFkSfntWrongState);
  EXPECT_EQ(FkSfntWriteTables(writer, nullptr, *sfnt_version), 0);
  EXPECT_EQ(FkSfntWriteTables(writer, nullptr, *sfnt_version), kFkSfntWrongState);
  FkSfntWriteFree(writer);
  FkSfntReadEndFont(reader);
  FkSfntReadFree(reader);
  // The streams belong to kit, so the contents are still there after the frees, but they have to
  // be copied before kit goes.
  const ByteSpan written = kit.streams.Contents(kFkStreamSfntDestination);
  return std::string(AsChars(written));
}

// The unscaled outline of every glyph.
std::vector<std::string> Outlines(FT_Library library, const std::string& font) {
  // An unreadable font gives an empty list, which the caller rejects for the source font. A glyph
  // that fails to load still adds an empty string, so the indexes remain glyph numbers.
  FT_Face face = nullptr;
  std::vector<std::string> outlines;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                         static_cast<FT_Long>(font.size()), 0, &face) != 0) {
    return outlines;
  }
  for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
    std::string text;
    // Unscaled coordinates are whole font units without hinting, so the texts can be compared
    // exactly.
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) == 0) {
      const FT_Outline& outline = face->glyph->outline;
      for (int i = 0; i < outline.n_points; ++i) {
        // The lowest two bits of a tag tell points on the curve from conic and cubic control
        // points; the other bits are left out.
        text += std::to_string(outline.points[i].x) + "," + std::to_string(outline.points[i].y) +
                ":" + std::to_string(outline.tags[i] & 3) + " ";
      }
      for (int i = 0; i < outline.n_contours; ++i) text += std::to_string(outline.contours[i]);
      text += "/" + std::to_string(face->glyph->metrics.horiAdvance);
    }
    outlines.push_back(std::move(text));
  }
  FT_Done_Face(face);
  return outlines;
}

TEST(FkSfntWrite, RewrittenFontsDrawTheSameAndSumToTheMagicNumber) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const char* path : {test::kTrueTypeFont, test::kOpenTypeFont}) {
    LOAD_FONT(font, path);
    std::vector<Slice> slices;
    uint32_t version = 0;
    const std::string written = Rewrite(font, slices, &version);
    ASSERT_GE(written.size(), 12u);
    EXPECT_EQ(BigEndian(written, 0, 4), version);
    // The adjustment in head is chosen so that the sum over the whole file comes out as this
    // constant, so this checks it along with everything else.
    EXPECT_EQ(FkSfntChecksum(reinterpret_cast<const uint8_t*>(written.data()), written.size()),
              kFkSfntChecksumMagic);
    const uint32_t count = BigEndian(written, 4, 2);
    EXPECT_EQ(count, slices.size());
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = 12 + 16 * i;
      const uint32_t tag = BigEndian(written, entry, 4);
      const uint32_t offset = BigEndian(written, entry + 8, 4);
      const uint32_t length = BigEndian(written, entry + 12, 4);
      // Strictly greater, which rules out a repeated tag as well.
      EXPECT_GT(tag, previous);  // sorted by tag
      previous = tag;
      EXPECT_EQ(offset % 4, 0u);
      uint32_t checksum =
          FkSfntChecksum(reinterpret_cast<const uint8_t*>(written.data()) + offset, length);
      if (tag == FkTag("head")) {
        // Byte 8 starts a 32-bit word of the sum, so an unsigned subtraction takes out exactly
        // that word, even if the sum has wrapped.
        checksum -= BigEndian(written, offset + 8, 4);  // the adjustment came after the sum
      }
      EXPECT_EQ(BigEndian(written, entry + 4, 4), checksum);
    }
    // The OpenType sanitizer, where it is installed, accepts what was written.
    if (test::RunCommand("command -v ots-sanitize").status == 0) {
      test::TempFolder folder;
      test::WriteFile(folder / "font", written);
      const test::CommandResult result =
          test::RunCommand("ots-sanitize " + (folder / "font") + " 2>&1");
      EXPECT_EQ(result.status, 0) << path << ": " << result.output;
    }
    const std::vector<std::string> before = Outlines(library, font);
    const std::vector<std::string> after = Outlines(library, written);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, after) << path;
  }
  FT_Done_FreeType(library);
}

// Writes tables of the given lengths with their header fields.
std::string WriteTables(std::vector<size_t> lengths, std::vector<uint32_t> omitted = {}) {
  Kit kit;
  std::vector<Slice> slices(lengths.size());
  // Every table is a prefix of these 64 bytes; a longer length would be cut to 64.
  static const std::string kBytes(64, '\x5a');
  FkSfntWrite* writer =
      FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  for (size_t i = 0; i < lengths.size(); ++i) {
    slices[i].bytes = std::string_view(kBytes).substr(0, lengths[i]);
    // omitted holds indexes into lengths, not tags.
    slices[i].omit = std::find(omitted.begin(), omitted.end(), i) != omitted.end();
    // Written in the reverse of tag order, filled in tag order.
    slices[i].record = SliceRecord(&slices[i], FkTag("aaaa") + static_cast<uint32_t>(i),
                                   static_cast<uint32_t>(lengths.size() - i));
    EXPECT_EQ(FkSfntWriteAddTable(writer, &slices[i].record), 0);
  }
  EXPECT_EQ(FkSfntWriteFillTables(writer), 0);
  EXPECT_EQ(FkSfntWriteTables(writer, nullptr, 0x00010000), 0);
  FkSfntWriteFree(writer);
  return std::string(AsChars(kit.streams.Contents(kFkStreamSfntDestination)));
}

// For 5 tables the largest power of two is 4, so the fields are 4 * 16 = 64, log2 of 4 = 2 and 5 *
// 16 - 64 = 16. The last case omits 2 of 6 and must count the 4 that are written.
TEST(FkSfntWrite, HeaderFieldsPaddingAndOrder) {
  struct Case {
    std::vector<size_t> lengths;
    std::vector<uint32_t> omitted;
    uint32_t search_range, entry_selector, range_shift;
  } cases[] = {
      {{5}, {}, 16, 0, 0},
      {{4, 4, 4, 4, 4}, {}, 64, 2, 16},
      {{4, 4, 4, 4, 4, 4}, {1, 2}, 64, 2, 0},
  };
  for (const Case& c : cases) {
    const std::string file = WriteTables(c.lengths, c.omitted);
    const uint32_t count = BigEndian(file, 4, 2);
    EXPECT_EQ(count, c.lengths.size() - c.omitted.size());
    EXPECT_EQ(BigEndian(file, 6, 2), c.search_range);
    EXPECT_EQ(BigEndian(file, 8, 2), c.entry_selector);
    EXPECT_EQ(BigEndian(file, 10, 2), c.range_shift);
  }
  // One table of 5 bytes: its length stays 5 and three zeros follow it.
  const std::string one = WriteTables({5});
  EXPECT_EQ(BigEndian(one, 12 + 12, 4), 5u);
  // 12 + 16 bytes of header and directory, then 5 bytes padded to 8.
  EXPECT_EQ(one.size(), 28u + 8u);
  EXPECT_EQ(one.substr(28 + 5), std::string(3, '\0'));
  // Tables are laid out in write order, the directory in tag order.
  const std::string three = WriteTables({4, 8, 4});
  EXPECT_EQ(BigEndian(three, 12, 4), FkTag("aaaa"));
  // The directory ends at 12 + 3 * 16 = 60. The third table is written first, at 60, the second at
  // 64 and the first at 72.
  EXPECT_EQ(BigEndian(three, 12 + 8, 4), 60u + 8u + 4u);
  EXPECT_EQ(BigEndian(three, 12 + 32 + 8, 4), 60u);
}

TEST(FkSfntWrite, CallOrderAndClientFailures) {
  Kit kit;
  FkSfntWrite* writer =
      FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  EXPECT_EQ(FkSfntWriteFillTables(writer), kFkSfntWrongState);
  EXPECT_EQ(FkSfntWriteTables(writer, nullptr, 0), kFkSfntWrongState);
  Slice slice;
  slice.record = SliceRecord(&slice, FkTag("glyf"), 0);
  // A record without a write callback is refused when it is added, and does not take up its tag:
  // adding "glyf" below still succeeds.
  FkSfntTableClient missing = slice.record;
  missing.write = nullptr;
  EXPECT_EQ(FkSfntWriteAddTable(writer, &missing), kFkSfntWrongState);
  slice.record.prepare = [](FkSfntTableClient*) { return 1; };
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slice.record), 0);
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slice.record), kFkSfntDuplicateTag);
  // Whatever nonzero value a client callback answers, here 1, the writer's own code for it is 3.
  EXPECT_EQ(FkSfntWritePrepare(writer), 3);
  FkSfntWriteFree(writer);

  writer = FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  // Cleared so that in this second writer the write callback is the one that fails.
  slice.record.prepare = nullptr;
  slice.record.write = [](FkSfntTableClient*, FkStreamCallbacks*, FkStream*, int*, uint32_t*) {
    return 1;
  };
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slice.record), 0);
  EXPECT_EQ(FkSfntWriteFillTables(writer), 0);
  EXPECT_EQ(FkSfntWriteTables(writer, nullptr, 0), 3);
  // The destination has to be closed even though a client failed in the middle of writing.
  EXPECT_EQ(kit.streams.opens(), kit.streams.closes());
  FkSfntWriteFree(writer);
}

// A font's directory counts its tables in 16 bits: a table past that is refused, where it would
// have written the directory over the tables.
TEST(FkSfntWrite, NoMoreTablesThanTheDirectoryCounts) {
  Kit kit;
  FkSfntWrite* writer =
      FkSfntWriteNew(&kit.memory, kit.streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  Slice slice;
  slice.record = SliceRecord(&slice, 0, 0);
  // Tags 0 to 0xFFFE make 65,535 tables, the most that a 16-bit count can hold.
  for (uint32_t tag = 0; tag < 0xFFFF; ++tag) {
    slice.record.tag = tag;
    ASSERT_EQ(FkSfntWriteAddTable(writer, &slice.record), 0) << tag;
  }
  // A tag not used yet, so the refusal comes from the count and not from a duplicate.
  slice.record.tag = 0xFFFF;
  EXPECT_EQ(FkSfntWriteAddTable(writer, &slice.record), kFkSfntNoMemory);
  FkSfntWriteFree(writer);
}

}  // namespace
}  // namespace zolf
