// Temporary files and hexadecimal texts of the package library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "support/files.h"
#include "support/library.h"
#include "zip/base_file_system.h"

namespace zolf::pkg {
namespace {

TEST(HexStrings, ValuesAreTheirBytesInMemoryOrder) {
  // 0x5A21 lies in memory as 21 5A on a little-endian machine, and the text follows that order,
  // not the way the number is written.
  EXPECT_EQ(HexStrings::ValueToText<uint16_t>(0x5A21), "215A");
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("215A"), 0x5A21);
  EXPECT_EQ(HexStrings::ValueToText<uint64_t>(0x0102030405060708), "0807060504030201");
  // Four bytes fill the value; the FFFF after them is ignored.
  EXPECT_EQ(HexStrings::TextToValue<uint32_t>("78563412FFFF"), 0x12345678u);
  // A single digit makes no whole byte, so nothing is stored and the value stays 0.
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("2"), 0);
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("21za"), 0x21);  // lower case is no digit
  uint8_t out[2];
  size_t taken = 0;
  // The result counts the bytes that the text holds, 3, while taken counts those that fitted into
  // out, 2.
  EXPECT_EQ(HexStrings::TextToBytes("0A0B0C", out, 2, &taken), 3u);
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(out[1], 0x0B);
  EXPECT_EQ(&GetHexStrings(), &GetHexStrings());
}

TEST(BasePkgFileSystem, TemporaryFilesAreNewPrivateAndNamedInTurn) {
  BasePkgFileSystem& system = GetBaseFileSystem();
  const auto one = system.CreateTempFile();
  const auto two = system.CreateTempFile();
  const std::string first = one->GetName()->GetText(), second = two->GetName()->GetText();
  const std::string base = first.substr(first.rfind('/') + 1);
  EXPECT_EQ(base.substr(0, 3), "ucf");
  // The two names differ in their last four characters at most, so the part before them is shared
  // by files of one run.
  EXPECT_EQ(first.substr(0, first.size() - 4), second.substr(0, second.size() - 4));
  EXPECT_NE(first, second);
  EXPECT_EQ(one->OpenMode(), kModeRead | kModeWrite | kModeTruncate);
  EXPECT_EQ(&one->GetFileSystem(), &system);
  EXPECT_EQ(&one->GetName()->GetFileSystem(), &system);
  EXPECT_EQ(one->GetCapabilities(), 31u);
  EXPECT_TRUE(one->CanSeek());
  struct stat info {};
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  // The mask drops the file type and leaves the permissions: the owner may read and write, others
  // nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  one->Write("abc", 3);
  // Without this the read would start behind the three bytes just written and find none.
  one->Seek(0, SeekFrom::kStart);
  char back[3];
  EXPECT_EQ(one->Read(back, 3), 3u);
  EXPECT_EQ(std::string(back, 3), "abc");
  one->Close();

  // A file opened again by its name sees what was written.
  const auto again = system.OpenFile(system.MakeFileName(first), kModeRead);
  EXPECT_EQ(again->Read(back, 3), 3u);
  EXPECT_EQ(again->GetName()->GetText(), first);
  again->Close();
  two->Close();
  for (const auto& file : {one, two}) {
    system.RemoveFile(*file->GetName());
    EXPECT_NE(stat(file->GetName()->GetText().c_str(), &info), 0);
  }
  // An unseekable file says so through its capabilities.
  const auto pipe = OpenDiskFile(first, kModeWrite | kModeTruncate, false);
  EXPECT_FALSE(pipe->CanSeek());
  // 31 less 4: the bit for seeking is the one that goes.
  EXPECT_EQ(pipe->GetCapabilities(), 27u);
  pipe->Close();
  // Opening first again for writing made a new file under the removed name, so it is removed once
  // more.
  system.RemoveFile(*pipe->GetName());
}

TEST(BasePkgFileSystem, ItsFolderLastsFromTheFirstTemporaryFileToTheLastShutDown) {
  const test::TempFolder parent;
  const auto entries = [&] {
    const std::filesystem::directory_iterator all(parent.path());
    return std::distance(begin(all), end(all));
  };
  const char* before = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate the pointer that getenv gave; later, before
  // is tested for null but not read.
  const std::string saved = before ? before : "";
  setenv("TMPDIR", parent.path().c_str(), 1);
  // The folder an earlier test made went with its shut-down.
  BasePkgFileSystem& system = GetBaseFileSystem();
  // Getting the file system does not make the folder; the first CreateTempFile does, so TMPDIR has
  // to be set ahead of that call.
  EXPECT_EQ(entries(), 0);
  const auto file = system.CreateTempFile();
  EXPECT_EQ(entries(), 1);
  file->Close();
  system.RemoveFile(*file->GetName());
  EXPECT_EQ(entries(), 1);
  // The restart shuts the library down, and that removes the folder, which had outlived its last
  // file.
  test::RestartLibrary(test::InitData());
  EXPECT_EQ(entries(), 0);
  // A variable that was unset is unset again, not left as an empty text.
  if (before) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace zolf::pkg
