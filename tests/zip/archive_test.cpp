// Zip archives as the package library writes and reads them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>

#include "support/files.h"
#include "zip/package_error.h"
#include "zip/package_file.h"
#include "zip/zip_archive.h"

namespace zolf::pkg::zip {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Joins two bytes, the low one first, as zip records store their numbers: 0x21 0x50 gives 0x5021.
// Each char goes through uint8_t because a signed char such as 0xFF would otherwise spread its
// sign over the upper byte. The index is not checked, so at + 1 must lie inside b.
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// The upper half is widened to uint32_t before the shift; a uint16_t would be promoted to int,
// where 0xFFFF << 16 does not fit.
uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | uint32_t{U16(b, at + 2)} << 16;
}

struct Entry {
  std::string name;
  std::string data;
  uint16_t method;
};

// Begin, Write and End run once for each entry and Commit comes last, when the offsets and sizes
// for the central directory are known. The stamp is fixed, so the same entries can be compared
// byte for byte between two archives.
void WriteArchive(const std::string& path, const std::vector<Entry>& entries, bool seekable = true,
                  const std::string& comment = "") {
  ArchiveWriter writer(OpenDiskFile(path, kModeWrite | kModeTruncate, seekable));
  for (const Entry& e : entries) {
    writer.Begin(e.name, e.method, {0x5021, 0x1234}, e.data.size());
    writer.Write(reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size());
    writer.End();
  }
  writer.Commit(comment);
}

// ReadEntry hands the data over in pieces, which are joined here. An exception from it passes
// through, and the pieces are lost.
std::string ReadBack(const std::shared_ptr<IPkgFSFile>& file, const CentralHeader& header) {
  std::string out;
  ReadEntry(file, header, [&](const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
  });
  return out;
}

// Raises 20 itself when IsPackage refuses the file, so callers see that case as a code like the
// others. keep receives the open file once both steps have succeeded; tests that go on to ReadBack
// need it, since the directory lists the entries without their data.
Directory Open(const std::string& path, std::shared_ptr<IPkgFSFile>* keep = nullptr) {
  auto file = OpenDiskFile(path, kModeRead);
  if (!IsPackage(*file)) Raise(20);
  Directory directory = ReadDirectory(*file);
  if (keep) *keep = file;
  return directory;
}

// Gives -1 when work ends without a PackageException, so a failure that does not happen shows up
// as a wrong code. Other exceptions pass through.
int32_t CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const PackageException& error) {
    return error.Code();
  }
  return -1;
}

// Data deflated apart from the writer makes the very archive that Write makes, seekable or not,
// for empty data and for data longer than the deflater's blocks.
TEST(ZipArchive, DeflatedApartMatchesWrite) {
  TempFolder folder;
  std::string noise(300000, '\0');
  // The byte is bits 13 to 20 of the product. As the multiplier is odd, they repeat only after
  // 2097152 steps, so the 300000 bytes are not one short pattern over and over.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::vector<Entry> entries = {
      {"empty", "", 8}, {"text", std::string(100000, 'a') + "tail", 8}, {"noise", noise, 8}};
  for (const bool seekable : {true, false}) {
    WriteArchive(folder / "written.zip", entries, seekable);
    {
      // The block ends the writer's life before the two files are compared below.
      ArchiveWriter writer(
          OpenDiskFile(folder / "apart.zip", kModeWrite | kModeTruncate, seekable));
      for (const Entry& e : entries) {
        WriteFile(folder / "in", e.data);
        const DeflatedData data = ArchiveWriter::Deflate(*OpenDiskFile(folder / "in", kModeRead));
        EXPECT_EQ(data.size, e.data.size());
        // The stamp is the one WriteArchive passes; another one would show in the headers even if
        // the data agreed.
        writer.Begin(e.name, e.method, {0x5021, 0x1234}, e.data.size());
        writer.WriteDeflated(data);
        writer.End();
      }
      writer.Commit("");
    }
    EXPECT_EQ(ReadFile(folder / "apart.zip"), ReadFile(folder / "written.zip")) << seekable;
  }
}

TEST(ZipArchive, OneStoredEntryHasTheExactRecords) {
  TempFolder folder;
  WriteArchive(folder / "a.zip", {{"a.txt", "hello", 0}});
  const std::string b = ReadFile(folder / "a.zip");
  // Local header 30, name 5, data 5, central header 46, name 5 and end record 22 make 113 bytes,
  // which leaves no room for an extra field, a comment or a descriptor.
  ASSERT_EQ(b.size(), 30u + 5 + 5 + 46 + 5 + 22);
  EXPECT_EQ(U32(b, 0), kLocalSignature);
  EXPECT_EQ(U16(b, 4), 20);
  // Bit 11 says that the name is UTF-8.
  EXPECT_EQ(U16(b, 6), 0x0800);
  EXPECT_EQ(U16(b, 8), 0);
  EXPECT_EQ(U32(b, 14), crc32(0, reinterpret_cast<const Bytef*>("hello"), 5));
  EXPECT_EQ(U32(b, 18), 5u);
  EXPECT_EQ(U32(b, 22), 5u);
  EXPECT_EQ(U16(b, 28), 0);
  EXPECT_EQ(b.substr(30, 10), "a.txthello");
  const size_t central = 40;
  EXPECT_EQ(U32(b, central), kCentralSignature);
  EXPECT_EQ(U16(b, central + 4), 20);
  EXPECT_EQ(U32(b, central + 42), 0u);
  // The central header and its name take 46 + 5 = 51 bytes, so the end record starts at 91. The 51
  // and 40 checked below are the directory's size and offset.
  const size_t end = central + 51;
  EXPECT_EQ(U32(b, end), kEndSignature);
  EXPECT_EQ(U16(b, end + 10), 1);
  EXPECT_EQ(U32(b, end + 12), 51u);
  EXPECT_EQ(U32(b, end + 16), 40u);
}

TEST(ZipArchive, MethodsFlagsAndAttributesFollowTheEntry) {
  TempFolder folder;
  const std::string text(20000, 'x');
  WriteArchive(folder / "a.zip", {{"t.txt", text, 8}, {"empty", "", 8}, {"docs/", "", 8}});
  std::shared_ptr<IPkgFSFile> file;
  const Directory d = Open(folder / "a.zip", &file);
  ASSERT_EQ(d.entries.size(), 3u);
  // Bit 11 for the UTF-8 name, and bit 1, one of the two in which a deflated entry tells its
  // compression setting.
  EXPECT_EQ(d.entries[0].flags, 0x0802);
  EXPECT_EQ(d.entries[0].method, 8);
  EXPECT_LT(d.entries[0].compressed, 200u);
  EXPECT_EQ(ReadBack(file, d.entries[0]), text);
  // An entry without data is stored, whatever the method it was made with.
  EXPECT_EQ(d.entries[1].method, 0);
  EXPECT_EQ(d.entries[1].compressed + d.entries[1].uncompressed + d.entries[1].crc, 0u);
  // The slash at the end of the name is all that marks this entry as a folder, as WriteArchive
  // passes no attributes.
  EXPECT_EQ(d.entries[2].external, kDirectoryAttribute);
  EXPECT_EQ(d.entries[0].external, 0u);
}

TEST(ZipArchive, AnUnseekableTargetGetsDataDescriptors) {
  TempFolder folder;
  WriteArchive(folder / "a.zip",
               {{"a", std::string(3000, 'a'), 8}, {"e", "", 8}, {"s", "stored", 0}}, false);
  const std::string b = ReadFile(folder / "a.zip");
  std::shared_ptr<IPkgFSFile> file;
  const Directory d = Open(folder / "a.zip", &file);
  // Such a target cannot go back to fill in the local header, so the CRC and sizes follow the
  // data. The empty and the stored entry are held to this too.
  for (const CentralHeader& h : d.entries) {
    EXPECT_TRUE(h.flags & kFlagDescriptor) << h.name;
    // The sum holds because these local headers have no extra field. For the first entry it is 0 +
    // 30 + 1 + its compressed size.
    const size_t after = h.offset + 30 + h.name.size() + h.compressed;
    EXPECT_EQ(U32(b, after), kDescriptorSignature);
    EXPECT_EQ(U32(b, after + 4), h.crc);
    EXPECT_EQ(U32(b, after + 8), h.compressed);
    EXPECT_EQ(U32(b, after + 12), h.uncompressed);
  }
  EXPECT_EQ(ReadBack(file, d.entries[2]), "stored");
}

// Without descriptors a target that cannot seek gets what is known at once: the expected sizes,
// and the CRC-32 when policy 1 allows. A deflated entry's size is not known, and fails.
TEST(ZipArchive, AnUnseekableTargetWithoutDescriptorsGetsWhatIsKnown) {
  TempFolder folder;
  // SetKnownCrc stands between Begin and Write: with no way back in the file, the CRC has to be
  // there before the data. With local_crc 0 it goes into the local header, with 1 that field stays
  // 0.
  const auto write = [&](const std::string& name, uint16_t method, uint32_t local_crc) {
    ArchiveWriter writer(OpenDiskFile(folder / name, kModeWrite | kModeTruncate, false));
    writer.SetPolicies(3, local_crc);
    writer.Begin("s", method, {0x5021, 0x1234}, 6);
    writer.SetKnownCrc(
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("stored"), 6)));
    writer.Write(reinterpret_cast<const uint8_t*>("stored"), 6);
    writer.End();
    writer.Commit("");
  };
  write("known.zip", 0, 0);
  const std::string b = ReadFile(folder / "known.zip");
  std::shared_ptr<IPkgFSFile> file;
  const Directory d = Open(folder / "known.zip", &file);
  ASSERT_EQ(d.entries.size(), 1u);
  EXPECT_FALSE(d.entries[0].flags & kFlagDescriptor);
  EXPECT_EQ(U32(b, 14), d.entries[0].crc);
  EXPECT_EQ(U32(b, 18), 6u);
  EXPECT_EQ(U32(b, 22), 6u);
  EXPECT_EQ(ReadBack(file, d.entries[0]), "stored");

  write("unknown.zip", 0, 1);
  EXPECT_EQ(U32(ReadFile(folder / "unknown.zip"), 14), 0u);
  // The data is the same as before, but the expected size 6 does not tell how long it will be once
  // deflated.
  EXPECT_EQ(CodeOf([&] { write("deflated.zip", 8, 0); }), 17);
}

TEST(ZipArchive, StampsRoundUpToAnEvenSecond) {
  // The hours expected below are those of UTC, so the zone is set first; tzset makes the C library
  // take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2024-05-01 12:34:59 carries into the minute rather than writing second 60.
  const DosStamp late = StampAt(1714566899);
  // Hour, minute and half the second share 16 bits. Second 59 rounds up to 60, which becomes
  // minute 35 and second 0, so the value is 24576 + 1120 = 25696.
  EXPECT_EQ(late.time, 12 << 11 | 35 << 5 | 0);
  EXPECT_EQ(late.date, (2024 - 1980) << 9 | 5 << 5 | 1);
  const DosStamp even = StampAt(1714566898);
  // Second 58 is even already and stays: 58 / 2 = 29.
  EXPECT_EQ(even.time, 12 << 11 | 34 << 5 | 29);
  const DosStamp old = StampAt(170000000);  // 1975
  EXPECT_EQ(old.date, 0x0015);
  EXPECT_EQ(old.time, 0);
}

TEST(ZipArchive, TheEndRecordIsFoundBehindLongCommentsAndAcrossChunks) {
  TempFolder folder;
  // With 4096 - 22 + 2 = 4076 bytes of comment, the end record starts 4098 bytes before the end of
  // the file. A search that takes the last 4096 bytes first then has two bytes of the signature in
  // one chunk and two in the next.
  for (const size_t size : {size_t{65000}, size_t{4096 - 22 + 2}, size_t{1}}) {
    WriteArchive(folder / "a.zip", {{"a.txt", "alpha", 8}}, true, std::string(size, 'c'));
    std::shared_ptr<IPkgFSFile> file;
    const Directory d = Open(folder / "a.zip", &file);
    EXPECT_EQ(d.comment.size(), size);
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_EQ(ReadBack(file, d.entries[0]), "alpha");
  }
  EXPECT_EQ(CodeOf([&] { WriteArchive(folder / "b.zip", {}, true, std::string(65535, 'c')); }), 22);
}

TEST(ZipArchive, ManyEntriesUseTheZip64EndRecords) {
  TempFolder folder;
  std::vector<Entry> entries;
  // 70000 is more than a 16-bit count can hold; empty entries keep the file small.
  for (int i = 0; i < 70000; ++i) entries.push_back({std::to_string(i), "", 0});
  WriteArchive(folder / "a.zip", entries);
  const std::string b = ReadFile(folder / "a.zip");
  const size_t end = b.size() - 22;
  // 0xFFFF is the escape that sends a reader to the ZIP64 record for the true count.
  EXPECT_EQ(U16(b, end + 8), 0xFFFF);
  EXPECT_EQ(U16(b, end + 10), 0xFFFF);
  EXPECT_EQ(U32(b, end - 20), kZip64LocatorSignature);
  // The locator takes 20 bytes and the ZIP64 end record before it 56, hence 76.
  EXPECT_EQ(U32(b, end - 76), kZip64EndSignature);
  const Directory d = Open(folder / "a.zip");
  ASSERT_EQ(d.entries.size(), 70000u);
  EXPECT_EQ(d.entries.back().path, "69999");
}

// Archives made wrong in one way each, and the code that each gives.
TEST(ZipArchive, DamagedAndHostileArchivesGiveTheirCodes) {
  TempFolder folder;
  WriteArchive(folder / "a.zip", {{"a.txt", std::string(1000, 'a'), 8}, {"b.txt", "beta", 0}});
  const std::string sound = ReadFile(folder / "a.zip");
  const size_t end = sound.rfind("PK\x05\x06");
  // The last central header is that of b.txt, while find in the cases below reaches the first,
  // that of a.txt.
  const size_t second = sound.rfind("PK\x01\x02");
  // Overwrites without changing the length, so offsets taken from sound stay right. A literal
  // passed here ends at its first zero byte: "\xff\x00" writes 0xFF alone, and the comment length,
  // 0 before, becomes 255.
  auto put = [&](size_t at, std::string bytes) {
    std::string b = sound;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // The list of chars keeps zero bytes, which a C string would lose: 5000 gives 88 13 00 00.
  auto le32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  // Offsets into the records: a central header has its compressed size at 20 and its name length
  // at 28, the end record its total count at 10 and its comment length at 20.
  const struct {
    const char* what;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {"empty", "", 20},
      {"no local header", "%PDF" + sound, 20},
      {"split marker", put(0, "PK\x07\x08"), 16},
      {"no end record", sound.substr(0, end + 3), 11},
      {"bad central signature", put(second, "PK\x01\x09"), 3},
      {"name past the end", put(second + 28, "\xff\xff"), 4},
      {"comment past the end", put(end + 20, "\xff\x00"), 6},
      {"sizes that overlap the next entry", put(sound.find("PK\x01\x02") + 20, le32(5000)), 18},
      {"a ZIP64 escape without its records", put(end + 10, "\xff\xff"), 13},
  };
  for (const auto& c : cases) {
    WriteFile(folder / "bad.zip", c.bytes);
    EXPECT_EQ(CodeOf([&] { Open(folder / "bad.zip"); }), c.code) << c.what;
  }
}

TEST(ZipArchive, InflationStopsAtTheRecordedSize) {
  TempFolder folder;
  WriteArchive(folder / "a.zip", {{"a.txt", std::string(100000, '\0'), 8}});
  std::string b = ReadFile(folder / "a.zip");
  const size_t central = b.rfind("PK\x01\x02");
  // The headers say 1000 bytes; the data inflates to 100000.
  b.replace(central + 24, 4, std::string{char(0xE8), char(0x03), 0, 0});
  WriteFile(folder / "bomb.zip", b);
  std::shared_ptr<IPkgFSFile> file;
  const Directory d = Open(folder / "bomb.zip", &file);
  size_t handed = 0;
  EXPECT_EQ(CodeOf([&] {
              ReadEntry(file, d.entries[0], [&](const uint8_t*, size_t n) { handed += n; });
            }),
            31);
  // The sink may have received bytes before the error comes, so a caller can be left with part of
  // an entry.
  EXPECT_LE(handed, 1000u);
  // Data that is no deflate stream at all.
  WriteArchive(folder / "s.zip", {{"b.txt", "not deflate data at all", 0}});
  b = ReadFile(folder / "s.zip");
  // The method stands at 8 in the local header and at 10 in the central one. Both change, so that
  // the two still agree.
  for (const size_t at : {size_t{8}, b.rfind("PK\x01\x02") + 10}) b[at] = 12;
  WriteFile(folder / "s.zip", b);
  const Directory s = Open(folder / "s.zip", &file);
  EXPECT_EQ(CodeOf([&] { ReadBack(file, s.entries[0]); }), 31);
}

TEST(ZipArchive, CopiesKeepTheCompressedBytes) {
  TempFolder folder;
  WriteArchive(folder / "a.zip", {{"a.txt", std::string(5000, 'q'), 8}, {"b", "bee", 0}}, true,
               "note");
  std::shared_ptr<IPkgFSFile> source;
  const Directory d = Open(folder / "a.zip", &source);
  {
    ArchiveWriter writer(OpenDiskFile(folder / "b.zip", kModeWrite | kModeTruncate));
    // Copy takes the place of Begin, Write and End for an entry. The second entry is not copied,
    // so the new directory must list one.
    writer.Copy(*source, d.entries[0]);
    writer.Commit(d.comment);
  }
  std::shared_ptr<IPkgFSFile> copy;
  const Directory c = Open(folder / "b.zip", &copy);
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.comment, "note");
  EXPECT_EQ(c.entries[0].crc, d.entries[0].crc);
  EXPECT_EQ(c.entries[0].compressed, d.entries[0].compressed);
  EXPECT_EQ(c.entries[0].stamp.time, d.entries[0].stamp.time);
  // Both entries are the first in their archive, so the data starts after the 30 bytes of header
  // and the 5 of "a.txt".
  EXPECT_EQ(ReadFile(folder / "b.zip").substr(30 + 5, c.entries[0].compressed),
            ReadFile(folder / "a.zip").substr(30 + 5, d.entries[0].compressed));
  EXPECT_EQ(ReadBack(copy, c.entries[0]), std::string(5000, 'q'));
}

TEST(ZipArchive, NamesWithoutTheUtf8FlagAreCodePage437) {
  TempFolder folder;
  WriteArchive(folder / "a.zip", {{"\x81.txt", "x", 0}});
  std::string b = ReadFile(folder / "a.zip");
  const size_t central = b.rfind("PK\x01\x02");
  // Flags start at 6 in the local header and at 8 in the central one, so their high bytes are at 7
  // and 9.
  b[7] = b[central + 9] = 0;  // the high byte of the flags holds bit 11
  WriteFile(folder / "a.zip", b);
  // Byte 0x81 is u with diaeresis in code page 437, which is C3 BC in UTF-8.
  EXPECT_EQ(Open(folder / "a.zip").entries[0].path, "\xc3\xbc.txt");
}

TEST(PackageException, MessagesComeFromTheTable) {
  EXPECT_STREQ(PackageException(21).what(), "PKGLIB SAMPLE ERROR MESSAGE: Package Entry not found");
  EXPECT_STREQ(PackageException(60).what(), "PKGLIB SAMPLE ERROR MESSAGE: UNKNOWN Error Code");
  EXPECT_EQ(CodeOf([] { OpenDiskFile("/nonexistent/x", kModeRead); }), kSystemErrorCode);
  // Neither mode says whether to read or to write, and each is refused when it stands alone.
  EXPECT_EQ(CodeOf([] { OpenDiskFile("/tmp/x", kModeAtEnd); }), 23);
  EXPECT_EQ(CodeOf([] { OpenDiskFile("/tmp/x", kModeTruncate); }), 23);
}

}  // namespace
}  // namespace zolf::pkg::zip
