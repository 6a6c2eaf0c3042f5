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
// What the system reads of each table, and of each directory record.
constexpr size_t kHeadBytes = 56;
constexpr size_t kOs2Bytes = 72;
constexpr size_t kRecordBytes = 16;
constexpr int kTablesWanted = 3;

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
  for (size_t i = 0; i + 1 < wide.size(); i += 2) {
    if (wide[i] != 0) return {};
    if (name.size() < kLongestName) name += static_cast<char>(wide[i + 1]);
  }
  return name;
}

// False when a record, or the part of its string that is read, lies beyond the end of the file.
bool ReadNames(SfntTable table, const NameSource& source, TTFNameInfo& info) {
  constexpr size_t kNameRecordBytes = 12;
  const SfntTable strings = table.Follow(4);
  for (size_t i = 0; i < table.U16(2); ++i) {
    const SfntTable record = table.At(6 + kNameRecordBytes * i);
    if (record.bytes().size() < kNameRecordBytes) return false;
    String* field = FieldOfName(info, record.U16(6));
    if (!field || record.U16(0) != source.platform || record.U16(4) != source.language) continue;
    // Only the head of a longer string is read: the rest may be missing from a damaged file.
    const size_t read =
        std::min<size_t>(record.U16(8), source.wide ? kMostWideBytes : kLongestName - 1);
    ByteSpan text = strings.At(record.U16(10)).bytes();
    if (text.size() < read) return false;
    text = text.first(read);
    if (source.wide) {
      *field = Narrow(text);
    } else if (field->empty()) {
      field->assign(text.begin(), text.end());
    }
  }
  return true;
}

}  // namespace

TTFNameInfo ReadTTFNameInfo(ByteSpan file) {
  TTFNameInfo info;
  const SfntTable directory(file);
  const size_t count = std::min<size_t>(directory.U16(4), limits::kTrueTypeTablesRead);
  // The walk ends at the third of these tables, or at the first that the file cuts short.
  int tables_read = 0;
  for (size_t i = 0; i < count && tables_read < kTablesWanted; ++i) {
    const SfntTable record = directory.At(12 + kRecordBytes * i);
    if (record.bytes().size() < kRecordBytes) break;
    const SfntTable table = directory.At(record.U32(8));
    if (record.U32(0) == SfntTag("head")) {
      if (table.bytes().size() < kHeadBytes) break;
      info.mac_style = table.U16(kMacStyleOffset);
    } else if (record.U32(0) == SfntTag("OS/2")) {
      if (table.bytes().size() < kOs2Bytes) break;
      info.weight_class = table.U16(kWeightClassOffset);
    } else if (record.U32(0) == SfntTag("name")) {
      if (!ReadNames(table, kWindowsEnglish, info)) break;
      if (info.family.empty() && info.subfamily.empty() && info.full_name.empty() &&
          !ReadNames(table, kMacintoshEnglish, info)) {
        break;
      }
    } else {
      continue;
    }
    ++tables_read;
  }
  return info;
}

}  // namespace zolf
