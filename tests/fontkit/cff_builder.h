// Small CFF programs built from text, for the fontkit tests: DICTs as "-15 0 500 15 BlueValues",
// charstrings as in charstrings.h, and the offsets laid out by the builder.
#pragma once

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "charstrings.h"

namespace zolf::test {

// Encodes a CFF INDEX: a two-byte count, the offset size, count + 1 offsets, then the data.
// Offsets count from the byte before the data, so the first is 1: the items "ab" and "c" give 0 2
// 1, then 1 3 4, then abc. An empty INDEX is its zero count alone.
inline std::string Index(const std::vector<std::string>& items) {
  if (items.empty()) return std::string(2, '\0');
  size_t total = 1;
  for (const std::string& item : items) total += item.size();
  // total is the last and largest offset, so it decides the width: 254 data bytes end at 255 and
  // fit one byte, 255 need two.
  const int size = total < 0x100 ? 1 : total < 0x10000 ? 2 : total < 0x1000000 ? 3 : 4;
  std::string bytes = {static_cast<char>(items.size() >> 8), static_cast<char>(items.size()),
                       static_cast<char>(size)};
  size_t offset = 1;
  auto put = [&](size_t value) {
    for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
  };
  put(offset);
  for (const std::string& item : items) put(offset += item.size());
  for (const std::string& item : items) bytes += item;
  return bytes;
}

// Turns one word into a DICT operand: a real if it holds a point or an E, otherwise the shortest
// integer form, unless the prefix i29: forces the five-byte one. 500 is 392 past 108, hence the
// bytes 248 and 136.
inline std::string DictNumber(const std::string& word) {
  if (word.rfind("i29:", 0) == 0) {
    const int32_t v = std::stoi(word.substr(4));
    return {29, char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  }
  if (word.find_first_of(".E") != std::string::npos) {
    // A real is packed two nibbles to a byte after the byte 30: -2.5 becomes e2 a5 ff. E- is a
    // single nibble, so its minus is stepped over. The syntax is not checked, which lets a test
    // write 1.2.3 as a bad real.
    std::string nibbles;
    for (size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      if (c >= '0' && c <= '9')
        nibbles += char(c - '0');
      else if (c == '.')
        nibbles += char(0xA);
      else if (c == '-')
        nibbles += char(0xE);
      else if (c == 'E' && i + 1 < word.size() && word[i + 1] == '-')
        nibbles += char(0xC), ++i;
      else if (c == 'E')
        nibbles += char(0xB);
    }
    nibbles += char(0xF);
    // The f nibble ends the number; a second one fills the last byte when the count is odd.
    if (nibbles.size() % 2) nibbles += char(0xF);
    std::string bytes(1, 30);
    for (size_t i = 0; i < nibbles.size(); i += 2) bytes += char(nibbles[i] << 4 | nibbles[i + 1]);
    return bytes;
  }
  const int32_t v = std::stoi(word);
  if (v >= -107 && v <= 107) return std::string(1, char(v + 139));
  if (v >= 108 && v <= 1131) return {char((v - 108) / 256 + 247), char((v - 108) % 256)};
  if (v >= -1131 && v <= -108) return {char((-v - 108) / 256 + 251), char((-v - 108) % 256)};
  if (v >= -32768 && v <= 32767) return {28, char(v >> 8), char(v)};
  // Past 16 bits the prefix sends the word to the five-byte branch, so this recurses once.
  return DictNumber("i29:" + word);
}

// Encodes the words in the order given, so operands must stand before their operator. A word
// missing from the table is taken for a number, and std::stoi throws on a misspelt name such as
// Blue.
inline std::string Dict(const std::string& text) {
  // Values from 1200 up stand for two-byte operators, the byte 12 and then the remainder:
  // FontMatrix, 1207, is written 12 7.
  static const std::map<std::string, int> kOperators = {
      {"version", 0},
      {"Notice", 1},
      {"FullName", 2},
      {"FamilyName", 3},
      {"Weight", 4},
      {"FontBBox", 5},
      {"BlueValues", 6},
      {"OtherBlues", 7},
      {"FamilyBlues", 8},
      {"FamilyOtherBlues", 9},
      {"StdHW", 10},
      {"StdVW", 11},
      {"UniqueID", 13},
      {"XUID", 14},
      {"charset", 15},
      {"Encoding", 16},
      {"CharStrings", 17},
      {"Private", 18},
      {"Subrs", 19},
      {"defaultWidthX", 20},
      {"nominalWidthX", 21},
      {"op22", 22},
      {"Copyright", 1200},
      {"isFixedPitch", 1201},
      {"ItalicAngle", 1202},
      {"PaintType", 1205},
      {"CharstringType", 1206},
      {"FontMatrix", 1207},
      {"BlueScale", 1209},
      {"BlueFuzz", 1211},
      {"StemSnapH", 1212},
      {"ForceBold", 1214},
      {"lenIV", 1216},
      {"LanguageGroup", 1217},
      {"ExpansionFactor", 1218},
      {"SyntheticBase", 1220},
      {"PostScript", 1221},
      {"ROS", 1230},
      {"CIDCount", 1234},
      {"FDArray", 1236},
      {"FDSelect", 1237},
      {"FontName", 1238},
      {"esc40", 1240},
  };
  std::istringstream words(text);
  std::string bytes;
  for (std::string word; words >> word;) {
    if (auto op = kOperators.find(word); op != kOperators.end()) {
      if (op->second >= 1200)
        bytes += {12, static_cast<char>(op->second - 1200)};
      else
        bytes += static_cast<char>(op->second);
    } else {
      bytes += DictNumber(word);
    }
  }
  return bytes;
}

// The parts of a font program as a test sets them. By default the program is name-keyed; filling
// fd_dicts makes Build() write an FDArray in place of the Private entry of the Top DICT.
struct TestCff {
  std::string name = "TestFont";
  std::string top;  // Top DICT entries as text; the builder adds those with offsets
  std::vector<std::string> strings;
  std::vector<std::string> global_subrs;  // charstring texts
  std::vector<std::string> charstrings;
  std::string private_dict;  // name-keyed fonts, and every FD of a CID-keyed one
  std::vector<std::string> local_subrs;
  std::string charset;                // raw bytes at the charset offset; empty for charset 0
  std::string encoding;               // raw bytes; empty for the Standard encoding
  std::vector<std::string> fd_dicts;  // non-empty: CID-keyed, one font DICT each
  std::string fdselect;               // raw bytes
  bool raw_charstrings = false;       // charstrings are bytes, not text

  // Lays the program out in two steps. The offsets depend on the length of the Top DICT that holds
  // them, so it is first built with zeros to be measured, then again with the real values.
  std::string Build() const {
    const bool cid = !fd_dicts.empty();
    const std::string header("\1\0\4\4", 4);
    std::vector<std::string> gsubrs;
    for (const std::string& text : global_subrs) gsubrs.push_back(Charstring(text));
    const std::string front_rest = Index(strings) + Index(gsubrs);
    auto top_dict = [&](size_t charset_at, size_t encoding_at, size_t charstrings_at,
                        size_t private_size, size_t private_at, size_t fdarray_at,
                        size_t fdselect_at) {
      // The test's entries go first, so a ROS given in top stays ahead of the offsets.
      std::string dict = Dict(top);
      // A fixed width, five bytes for 0 as for 70000. Shortest forms would make the measured Top
      // DICT differ in length from the written one and shift what follows it.
      auto n = [](size_t v) { return "i29:" + std::to_string(v) + " "; };
      if (!charset.empty()) dict += Dict(n(charset_at) + "charset");
      if (!encoding.empty()) dict += Dict(n(encoding_at) + "Encoding");
      dict += Dict(n(charstrings_at) + "CharStrings");
      if (cid) {
        dict += Dict(n(fdarray_at) + "FDArray");
        // Left out when empty, so a test can make a CID-keyed program without an FDSelect.
        if (!fdselect.empty()) dict += Dict(n(fdselect_at) + "FDSelect");
      } else {
        dict += Dict(n(private_size) + n(private_at) + "Private");
      }
      return dict;
    };
    const size_t front = header.size() + Index({name}).size() +
                         Index({top_dict(0, 0, 0, 0, 0, 0, 0)}).size() + front_rest.size();
    // The position in the finished program, advanced in the order in which the return statement
    // joins the parts; a part moved in one place has to move in the other.
    size_t at = front;
    const size_t charset_at = at;
    at += charset.size();
    const size_t encoding_at = at;
    at += encoding.size();
    const size_t fdselect_at = at;
    at += fdselect.size();
    std::vector<std::string> glyphs;
    for (const std::string& text : charstrings) {
      glyphs.push_back(raw_charstrings ? text : Charstring(text));
    }
    const std::string charstrings_index = Index(glyphs);
    const size_t charstrings_at = at;
    at += charstrings_index.size();
    std::string private_bytes = Dict(private_dict);
    if (!local_subrs.empty()) {
      // Subrs counts from the start of the Private DICT. Its own entry takes 6 bytes, five of
      // operand and one of operator: after 10 bytes of entries the offset is 16, right behind the
      // DICT.
      private_bytes += Dict("i29:" + std::to_string(private_bytes.size() + 6) + " Subrs");
    }
    std::vector<std::string> lsubrs;
    for (const std::string& text : local_subrs) lsubrs.push_back(Charstring(text));
    const size_t private_at = at;
    at += private_bytes.size();
    const std::string local_index = local_subrs.empty() ? "" : Index(lsubrs);
    at += local_index.size();
    std::vector<std::string> fds;
    for (const std::string& text : fd_dicts) {
      // The font DICTs share one Private DICT and so one set of local subroutines. They are
      // encoded here because its size and position are known only now.
      fds.push_back(Dict(text + " i29:" + std::to_string(private_bytes.size()) +
                         " i29:" + std::to_string(private_at) + " Private"));
    }
    const size_t fdarray_at = at;
    return header + Index({name}) +
           Index({top_dict(charset_at, encoding_at, charstrings_at, private_bytes.size(),
                           private_at, fdarray_at, fdselect_at)}) +
           front_rest + charset + encoding + fdselect + charstrings_index + private_bytes +
           local_index + (cid ? Index(fds) : "");
  }
};

}  // namespace zolf::test
