// Type 2 charstrings written as text ("50 100 hmoveto endchar"), for the fontkit tests.
#pragma once

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace zolf::test {

// Splits the text on white space and turns each word into bytes, tried in turn as raw byte,
// operator, fraction and integer. A word that fits none of them reaches std::stoi, which throws.
inline std::string Charstring(const std::string& text) {
  // An operator of two bytes is stored as 1200 plus its second byte: "flex" is 1235 and becomes 12
  // 35.
  static const std::map<std::string, int> kOperators = {
      {"hstem", 1},         {"vstem", 3},           {"vmoveto", 4},    {"rlineto", 5},
      {"hlineto", 6},       {"vlineto", 7},         {"rrcurveto", 8},  {"callsubr", 10},
      {"return", 11},       {"endchar", 14},        {"hstemhm", 18},   {"hintmask", 19},
      {"cntrmask", 20},     {"rmoveto", 21},        {"hmoveto", 22},   {"vstemhm", 23},
      {"rcurveline", 24},   {"rlinecurve", 25},     {"vvcurveto", 26}, {"hhcurveto", 27},
      {"callgsubr", 29},    {"vhcurveto", 30},      {"hvcurveto", 31}, {"op2", 2},
      {"dotsection", 1200}, {"and", 1203},          {"or", 1204},      {"not", 1205},
      {"abs", 1209},        {"add", 1210},          {"sub", 1211},     {"div", 1212},
      {"neg", 1214},        {"eq", 1215},           {"drop", 1218},    {"put", 1220},
      {"get", 1221},        {"ifelse", 1222},       {"random", 1223},  {"mul", 1224},
      {"sqrt", 1226},       {"dup", 1227},          {"exch", 1228},    {"index", 1229},
      {"roll", 1230},       {"hflex", 1234},        {"flex", 1235},    {"hflex1", 1236},
      {"flex1", 1237},      {"threestemoff", 1238},
  };
  std::istringstream words(text);
  std::string bytes;
  for (std::string word; words >> word;) {
    // Must come before the integer branch, where std::stoi in base 10 would read "0x80" as 0.
    if (word.rfind("0x", 0) == 0) {  // a raw byte, as the mask of hintmask
      bytes += static_cast<char>(std::stoi(word, nullptr, 16));
    } else if (auto op = kOperators.find(word); op != kOperators.end()) {
      if (op->second >= 1200)
        bytes += {12, static_cast<char>(op->second - 1200)};
      else
        bytes += static_cast<char>(op->second);
    } else if (word.find('.') != std::string::npos) {
      // A word with a point becomes 16.16 fixed: "0.5" gives 32768 and the bytes 255 0 0 128 0.
      const int32_t fixed = static_cast<int32_t>(std::lround(std::stod(word) * 65536));
      bytes +=
          {static_cast<char>(255), static_cast<char>(fixed >> 24), static_cast<char>(fixed >> 16),
           static_cast<char>(fixed >> 8), static_cast<char>(fixed)};
    } else {
      const int value = std::stoi(word);
      if (value >= -107 && value <= 107) {
        // One byte from 32 to 246: -107 gives 32, 0 gives 139 and 107 gives 246.
        bytes += static_cast<char>(value + 139);
      } else {
        // 500 is 0x01F4 and becomes 28 1 244. The value must fit in 16 signed bits, since higher
        // bits are dropped.
        bytes += {28, static_cast<char>(value >> 8), static_cast<char>(value)};
      }
    }
  }
  return bytes;
}

}  // namespace zolf::test
