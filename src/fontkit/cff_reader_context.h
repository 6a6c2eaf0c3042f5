// The CFF reader's context, shared by its parts: the font, its DICTs and its glyph tables.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "fontkit/array.h"
#include "fontkit/cff_reader.h"
#include "fontkit/input.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/type2_parser.h"

namespace zolf {

inline constexpr int kFkDictStack = 48;
inline constexpr int32_t kFkStandardStrings = 391;
inline constexpr int64_t kFkAbsent = -1;

// Reader flags above the client's 16.
inline constexpr uint32_t kFkReadCidKeyed = 1u << 31;
inline constexpr uint32_t kFkReadCodeNodes = 1u << 30;

struct FkCffIndex {
  uint16_t count;
  uint8_t offset_size;
  int64_t offsets;  // where the offset array starts
  int64_t base;     // offsets count from the byte before this
  int64_t end;
};

struct FkCffFdRecord {
  uint32_t flags;  // kFkFdBlueValuesSeen
  int64_t private_begin;
  int64_t private_end;
  int64_t subrs;
  int32_t reserved;
  FkArray local_subrs;  // FkCharstringRange
  bool has_font_matrix;
  FkType2Source source;
};
inline constexpr uint32_t kFkFdBlueValuesSeen = 1;

enum class FkDictKind { kTop, kFont, kPrivate };

struct FkCffRead {
  uint32_t flags = 0;
  int64_t name = kFkAbsent, top_dicts = kFkAbsent, strings = kFkAbsent, gsubrs = kFkAbsent;
  int64_t encoding = 0, charset = 0;
  int64_t fdselect = kFkAbsent, charstrings = kFkAbsent, fdarray = kFkAbsent;
  FkCffIndex name_index{}, top_index{}, string_index{}, fdarray_index{};
  FkArray global_subrs{};  // FkCharstringRange
  FkTopDict top{};
  FkArray fd_records{};  // FkCffFdRecord
  FkArray fonts{};       // FkFontDict
  double operands[kFkDictStack] = {};
  int operand_count = 0;
  FkArray string_offsets{};         // int32_t, into string_bytes
  FkArray string_bytes{};           // char
  FkArray glyphs{};                 // FkGlyphInfo
  uint16_t standard_map[256] = {};  // StandardEncoding code to glyph index; 0 for none
  FkMemCallbacks memory{};
  FkStreamCallbacks streams{};
  FkStream* source = nullptr;
  FkStream* messages = nullptr;
  FkInput input{kFkCffStreamError};
  FkArrayContext* arrays = nullptr;
  FkSfntRead* sfnt = nullptr;
  int64_t base = 0;
  int error = 0;
  FkCodeNode* free_nodes = nullptr;
  int current_fd = 0;

  // ---- cff_reader.cpp
  bool messaged = false;  // the failure under way has sent its message
  [[noreturn]] void Fail(int code);
  int Failed(int code);
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  template <typename T>
  T& Add(FkArray& array) {
    const int32_t index = FkArrayNext(&array, sizeof(T));
    if (index < 0) Fail(kFkCffNoMemory);
    return FkItem<T>(array, index);
  }
  FkCffIndex ReadIndex(int64_t at);
  FkCharstringRange Element(const FkCffIndex& index, int32_t i);
  void ReadSubrs(int64_t at, FkArray& subrs);
  const char* Sid(double operand, int32_t* sid);
  FkCffFdRecord& Fd(int i) { return FkItem<FkCffFdRecord>(fd_records, i); }
  FkFontDict& Font(int i) { return FkItem<FkFontDict>(fonts, i); }
  void SizeFds(int count);
  FkGlyphInfo& Glyph(int i) { return FkItem<FkGlyphInfo>(glyphs, i); }

  // ---- cff_dict.cpp
  void ParseDict(int64_t begin, int64_t end, FkDictKind kind);
  void ReadPrivate(int fd);
  void DictOperator(int op, FkDictKind kind);
  void FontMatrix(FkDictKind kind);
  void PostScriptText(char* text, int32_t sid);

  // ---- cff_tables.cpp
  void ReadCharset();
  void ReadEncoding();
  void ReadFdSelect();
  void AddCode(FkGlyphInfo& glyph, int32_t code);
};

}  // namespace zolf
