// Builds compressed data by hand, or has a referee make it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "runtime/bytes.h"
#include "support/files.h"

namespace zolf {

using Data = std::vector<uint8_t>;

inline Data Join(std::initializer_list<Data> pieces) {
  Data all;
  for (const Data& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

inline Data BigEndian(uint64_t value, int size) {
  Data bytes;
  while (size-- > 0) bytes.push_back(static_cast<uint8_t>(value >> (8 * size)));
  return bytes;
}

// Packs a text of 0s and 1s, in which spaces do not count, and fills the last byte with zeros.
inline Data PackBits(std::string_view text) {
  Data bytes;
  unsigned count = 0;
  for (const char digit : text) {
    if (digit == ' ') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (digit == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> count % 8);
    ++count;
  }
  return bytes;
}

// Runs a program with `input` as its standard input, and gives its output.
inline Data Filtered(const std::string& command, const Data& input) {
  const test::TempFolder folder;
  test::WriteFile(folder / "input", AsChars(input));
  const test::CommandResult result =
      test::RunCommand(command + " 2>/dev/null <" + folder / "input");
  EXPECT_EQ(result.status, 0) << command;
  return Data(result.output.begin(), result.output.end());
}

}  // namespace zolf
