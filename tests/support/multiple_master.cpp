#include "support/multiple_master.h"

#include <cstdint>
#include <initializer_list>

namespace zolf::test {
namespace {

// Type 1 encryption (Adobe Type 1 Font Format, 7.1), after `lenIV` zero bytes.
std::string Encrypted(const std::string& plain, uint16_t key) {
  std::string out;
  uint16_t r = key;
  for (const char c : std::string(4, '\0') + plain) {
    const auto cipher = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ (r >> 8));
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    out.push_back(static_cast<char>(cipher));
  }
  return out;
}

// Charstring operators stand above every number that a charstring below holds.
constexpr int kOperator = 1 << 20;
constexpr int kEscapedOperator = 2 << 20;

// Numbers from -1131 to 1131, and operators.
std::string CharString(std::initializer_list<int> items) {
  std::string out;
  for (const int item : items) {
    if (item >= kEscapedOperator) {
      out += {12, static_cast<char>(item - kEscapedOperator)};
    } else if (item >= kOperator) {
      out.push_back(static_cast<char>(item - kOperator));
    } else if (item >= -107 && item <= 107) {
      out.push_back(static_cast<char>(item + 139));
    } else {
      const int v = (item > 0 ? item : -item) - 108;
      out += {static_cast<char>((v >> 8) + (item > 0 ? 247 : 251)), static_cast<char>(v & 0xFF)};
    }
  }
  return out;
}

}  // namespace

std::string MultipleMasterType1() {
  // Operators.
  constexpr int kRLineTo = kOperator + 5, kClosePath = kOperator + 9, kHsbw = kOperator + 13,
                kEndChar = kOperator + 14, kRMoveTo = kOperator + 21,
                kCallOtherSubr = kEscapedOperator + 16, kPop = kEscapedOperator + 17;
  const auto box = [&](int width, int height) {
    return CharString({0, 0, kRMoveTo, width, 0, kRLineTo, 0, height, kRLineTo, -width, 0, kRLineTo,
                       kClosePath, kEndChar});
  };
  // The advance blended over the masters by OtherSubr 14: master 0's value and the others'
  // differences from it.
  const std::string a =
      CharString({50, 600, 300, 0, 300, 4, 14, kCallOtherSubr, kPop, kHsbw}) + box(500, 700);
  const std::string notdef = CharString({50, 500, kHsbw}) + box(400, 700);
  const std::string b = CharString({50, 600, kHsbw}) + box(500, 700);

  std::string secret =
      "dup /Private 9 dict dup begin\n"
      "/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n"
      "/NP{noaccess put}executeonly def\n"
      "/BlueValues [-10 0 700 710] def\n"
      "/Blend 1 dict dup begin /BlueValues [[-10 -10 -10 -10][0 0 0 0][700 700 700 700]"
      "[710 710 710 710]] def end def\n"
      "/MinFeature{16 16}def\n/password 5839 def\n/lenIV 4 def\n"
      "/Subrs 0 array\n"
      "2 index /CharStrings 3 dict dup begin\n";
  for (const auto& [name, glyph] :
       {std::pair{".notdef", notdef}, std::pair{"A", a}, std::pair{"B", b}}) {
    const std::string encrypted = Encrypted(glyph, 4330);
    secret += "/" + std::string(name) + " " + std::to_string(encrypted.size()) + " RD " +
              encrypted + " ND\n";
  }
  secret +=
      "end\nend\nreadonly put\nnoaccess put\n"
      "dup /FontName get exch definefont pop\nmark currentfile closefile\n";

  std::string font =
      "%!PS-AdobeFont-1.0: ZolfMM 001.000\n"
      "12 dict begin\n"
      "/FontInfo 4 dict dup begin\n"
      "/version (001.000) readonly def\n/FullName (Zolf MM) readonly def\n"
      "/FamilyName (Zolf MM) readonly def\n/Weight (All) readonly def\n"
      "end readonly def\n"
      "/FontName /ZolfMM def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
      "/Encoding StandardEncoding def\n"
      "/FontBBox {0 0 600 700} readonly def\n"
      // The masters at the corners of the design space, and each axis's map into it.
      "/BlendDesignPositions [[0 0][1 0][0 1][1 1]] def\n"
      "/BlendDesignMap [[[100 0][900 1]][[300 0][700 1]]] def\n"
      "/BlendAxisTypes [/Weight /Width] def\n"
      // A quarter of the way along Weight and half along Width.
      "/WeightVector [0.375 0.125 0.375 0.125] def\n"
      "/Blend 3 dict dup begin\n"
      "/FontBBox {{0 0 0 0}{0 0 0 0}{600 900 600 900}{700 700 700 700}} def\n"
      "/Private 2 dict def\n/FontInfo 2 dict def\n"
      "end def\n"
      "currentdict end\ncurrentfile eexec\n";
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string encrypted = Encrypted(secret, 55665);
  for (size_t i = 0; i < encrypted.size(); ++i) {
    const auto byte = static_cast<uint8_t>(encrypted[i]);
    font += {kHex[byte >> 4], kHex[byte & 0xF]};
    if (i % 32 == 31) font += '\n';
  }
  font += '\n';
  for (int line = 0; line < 8; ++line) font += std::string(64, '0') + "\n";
  font += "cleartomark\n";
  return font;
}

}  // namespace zolf::test
