#include "fonts/printing/truetype_names.h"

#include <algorithm>
#include <cstring>

#include "glyphs/sfnt_table.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr size_t kLongestName = 31;
constexpr size_t kMostWideBytes = 64;
constexpr size_t kMacStyleOffset = 44;
constexpr size_t kWeightClassOffset = 4;

struct NameSource {
  uint16_t platform;
  uint16_t language;
  bool wide;
};
constexpr NameSource kWindowsEnglish = {3, 0x409, true};
constexpr NameSource kMacintoshEnglish = {1, 0, false};

String* FieldOfName(TTFNameInfo& info, uint16_t name_id) {
  if (name_id == 1) return &info.family;
  if (name_id == 2) return &info.subfamily;
  return name_id == 4 ? &info.full_name : nullptr;
}

// Empty when a character lies beyond Latin-1.
String Narrow(ByteSpan wide) {
  String name;
  for (size_t i = 0; i + 1 < std::min(wide.size(), kMostWideBytes); i += 2) {
    if (wide[i] != 0) return {};
    if (name.size() < kLongestName) name += static_cast<char>(wide[i + 1]);
  }
  return name;
}

void ReadNames(SfntTable table, const NameSource& source, TTFNameInfo& info) {
  const SfntTable strings = table.Follow(4);
  for (size_t i = 0; i < table.U16(2); ++i) {
    const SfntTable record = table.At(6 + 12 * i);
    String* field = FieldOfName(info, record.U16(6));
    if (!field || record.U16(0) != source.platform || record.U16(4) != source.language) continue;
    ByteSpan text = strings.At(record.U16(10)).bytes();
    if (text.size() < record.U16(8)) return;
    text = text.first(record.U16(8));
    if (source.wide) {
      *field = Narrow(text);
    } else if (field->empty()) {
      field->assign(text.begin(), text.begin() + std::min(text.size(), kLongestName - 1));
    }
  }
}

}  // namespace

TTFNameInfo ReadTTFNameInfo(ByteSpan file) {
  TTFNameInfo info;
  const SfntTable directory(file);
  for (size_t i = 0; i < std::min<size_t>(directory.U16(4), limits::kTrueTypeTablesRead); ++i) {
    const SfntTable record = directory.At(12 + 16 * i);
    const SfntTable table = directory.At(record.U32(8));
    if (record.U32(0) == SfntTag("head")) {
      info.mac_style = table.U16(kMacStyleOffset);
    } else if (record.U32(0) == SfntTag("OS/2") && !table.bytes().empty()) {
      info.weight_class = table.U16(kWeightClassOffset);
    } else if (record.U32(0) == SfntTag("name")) {
      ReadNames(table, kWindowsEnglish, info);
      if (info.family.empty() && info.subfamily.empty() && info.full_name.empty()) {
        ReadNames(table, kMacintoshEnglish, info);
      }
    }
  }
  return info;
}

}  // namespace zolf
