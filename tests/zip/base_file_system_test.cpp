// Temporary files and hexadecimal texts of the package library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "zip/base_file_system.h"

namespace zolf::pkg {
namespace {

TEST(HexStrings, ValuesAreTheirBytesInMemoryOrder) {
  EXPECT_EQ(HexStrings::ValueToText<uint16_t>(0x5A21), "215A");
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("215A"), 0x5A21);
  EXPECT_EQ(HexStrings::ValueToText<uint64_t>(0x0102030405060708), "0807060504030201");
  EXPECT_EQ(HexStrings::TextToValue<uint32_t>("78563412FFFF"), 0x12345678u);
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("2"), 0);
  EXPECT_EQ(HexStrings::TextToValue<uint16_t>("21za"), 0x21);  // lower case is no digit
  uint8_t out[2];
  size_t taken = 0;
  EXPECT_EQ(HexStrings::TextToBytes("0A0B0C", out, 2, &taken), 3u);
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(out[1], 0x0B);
  EXPECT_EQ(&GetHexStrings(), &GetHexStrings());
}

TEST(BaseFileSystem, TemporaryFilesAreNewPrivateAndNamedInTurn) {
  BaseFileSystem& system = GetBaseFileSystem();
  TempFile one = system.CreateTempFile();
  TempFile two = system.CreateTempFile();
  const std::string base = one.name.substr(one.name.rfind('/') + 1);
  EXPECT_EQ(base.substr(0, 3), "ucf");
  EXPECT_EQ(one.name.substr(0, one.name.size() - 4), two.name.substr(0, two.name.size() - 4));
  EXPECT_NE(one.name, two.name);
  struct stat info {};
  ASSERT_EQ(stat(one.name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  one.file->Write("abc", 3);
  one.file->Seek(0, SeekFrom::kStart);
  char back[3];
  EXPECT_EQ(one.file->Read(back, 3), 3u);
  EXPECT_EQ(std::string(back, 3), "abc");
  for (TempFile* file : {&one, &two}) {
    file->file->Close();
    BaseFileSystem::RemoveFile(file->name);
    EXPECT_NE(stat(file->name.c_str(), &info), 0);
  }
}

}  // namespace
}  // namespace zolf::pkg
