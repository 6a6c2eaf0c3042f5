#include "cos/reading/file_cursor.h"

#include <string>

#include "io/file_tools.h"

namespace zolf::test {
namespace {

// The byte at each offset tells where it is, so a window shown for the wrong place is caught.
std::string Numbered(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// Loading jumps between more places than the cursor keeps blocks for, backwards and forwards.
TEST(FileCursor, GivesTheRightBytesWhereverItJumps) {
  const std::string model = Numbered(7 * 16384 + 1000);
  const File file(PathOf("jumps", KSGetRamFileSys()), kCreateReadWrite);
  WriteAt(file, 0, model);
  FileCursor input(file.get(), 0);
  ASSERT_EQ(input.size(), model.size());

  const uint64_t kVisits[] = {5,     115000, 16383, 16384, 60000,  98000, 33000, 5,
                              81919, 81920,  0,     49151, 115687, 16390, 98001, 60001};
  for (const uint64_t offset : kVisits) {
    input.Seek(offset);
    uint8_t bytes[40] = {};
    const size_t count = input.Read(bytes, sizeof bytes);
    ASSERT_EQ(count, std::min<uint64_t>(sizeof bytes, model.size() - offset)) << offset;
    EXPECT_EQ(AsChars(ByteSpan(bytes, count)), std::string_view(model).substr(offset, count))
        << offset;
  }
  input.Seek(model.size());
  EXPECT_EQ(input.Peek(), kEndOfInput);
  EXPECT_EQ(AsChars(input.ReadRange(16000, 1000)), std::string_view(model).substr(16000, 1000));
  EXPECT_RAISES(kErrUnexpectedEndOfFile, input.ReadRange(model.size() - 5, 6));
}

}  // namespace
}  // namespace zolf::test
