// The CFF writer's records, shared by its parts: the font set, the string pool, the charset,
// encoding and FDSelect tables, and the charstring builder.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "fontkit/array.h"
#include "fontkit/cff_writer.h"

namespace zolf {

inline constexpr int kFkMaxStems = 96;
inline constexpr int kFkMaskBytes = 12;
inline constexpr int kFkCharstringStack = 48;
inline constexpr int32_t kFkNoOutputSid = 65535;
inline constexpr int kFkWarnings = 15;

struct FkWGlyph {
  FkGlyphInfo* info;
  float width;
  uint32_t length;
  uint32_t offset;  // in the temporary stream
  uint8_t fd;
};

struct FkWGlyphKey {
  int32_t glyph;
  FkGlyphInfo* info;
};

struct FkWWidth {
  float width;
  int32_t count;
};

struct FkWFd {
  FkFontDict font;
  int32_t font_name_sid;
  FkPrivateDict priv;
  FkArray font_bytes;     // uint8_t
  FkArray private_bytes;  // uint8_t
  int64_t private_size;
  int64_t private_offset;
  FkArray widths;  // FkWWidth, sorted by width
  float default_width;
  float nominal_width;
};

// The string records of a top DICT, in the order the writer turns them into SIDs.
enum FkTopString {
  kTsVersion,
  kTsNotice,
  kTsCopyright,
  kTsFullName,
  kTsFamilyName,
  kTsWeight,
  kTsPostScript,
  kTsBaseFontName,
  kTsCIDFontName,
  kTsRegistry,
  kTsOrdering,
  kTsReserved,
  kTopStrings
};

struct FkWFont {
  uint32_t flags;  // kFkTopCidKeyed
  FkTopDict top;
  int32_t sids[kTopStrings];
  FkArray top_bytes;  // uint8_t
  FkArray fds;        // FkWFd
  FkArray glyphs;     // FkWGlyph
  FkArray keys;       // FkWGlyphKey, merge mode
  FkArray fd_names;   // int32_t FD numbers, sorted by FontName
  uint16_t charstring_count;
  uint8_t charstring_offset_size;
  uint32_t charstring_data;
  int32_t charset, encoding, fdselect;
  int64_t top_size, charstrings_size, fdarray_size, private_total;
  int64_t width_bytes;
  int64_t charset_offset, encoding_offset, fdselect_offset, charstrings_offset, fdarray_offset,
      private_offset;
  FkCffGlyphMap* map;
};

struct FkWCharset {
  const uint16_t* fixed;  // the predefined ones
  int32_t fixed_count;
  FkArray entries;  // uint16_t, glyph 0 excluded
  uint8_t format;
  int64_t offset;
  uint32_t cid;
};

struct FkWSupplement {
  uint8_t code;
  uint16_t sid;
};

struct FkWEncoding {
  FkArray codes;        // uint8_t
  FkArray supplements;  // FkWSupplement
  uint8_t ranges;
  uint8_t format;
  int64_t offset;
};

struct FkWFdSelect {
  FkArray fds;  // uint8_t
  uint16_t ranges;
  uint8_t format;
  int64_t offset;
};

struct FkWStem {
  float edge0, edge1;
  uint8_t id;
  uint8_t flags;  // bit 0 vertical, bit 1 counter member only
};

struct FkWHintSet {
  int32_t position;
  int32_t mask_offset;
  int32_t mask_size;
};

struct FkWCounterGroup {
  int32_t mask_offset;
  int32_t mask_size;
};

// Builder flags.
inline constexpr uint32_t kBuiltMoveTo = 1;
inline constexpr uint32_t kBuiltHintSubs = 2;
inline constexpr uint32_t kBuiltCounterOpen = 4;
inline constexpr uint32_t kBuiltWarnings = 8;

struct FkWBuilder {
  uint32_t flags;
  int pending;
  int sequence_start;
  int count;
  float stack[kFkCharstringStack];
  float x, y;
  FkArray body;  // uint8_t, plain context
  int stem_count;
  FkWStem stems[kFkMaxStems];
  int32_t hint_start;
  FkArray masks;     // uint8_t
  FkArray sets;      // FkWHintSet
  FkArray counters;  // FkWCounterGroup
  uint8_t last_mask[kFkMaskBytes], initial_mask[kFkMaskBytes], current_mask[kFkMaskBytes],
      counter_mask[kFkMaskBytes];
  int mask_bytes;
  FkGlyphInfo* info;
  float width;
  int64_t start;  // in the temporary stream
  uint16_t warnings[kFkWarnings];
  bool seac;
  float seac_args[4];
  bool flushed;  // the last new-hint-set step flushed an operator
};

struct FkCffWriter {
  uint32_t flags = 0;
  FkMemCallbacks memory{};
  FkStreamCallbacks streams{};
  FkStream* destination = nullptr;
  FkStream* temporary = nullptr;
  FkStream* messages = nullptr;
  // The read window on the temporary stream.
  int64_t window_offset = 0;
  const uint8_t* window_start = nullptr;
  const uint8_t* window_end = nullptr;
  FkArrayContext* raising = nullptr;
  FkArrayContext* plain = nullptr;
  // The font set.
  FkArray fonts{};  // FkWFont
  int32_t current = -1;
  bool fds_added = false;
  FkArray compare[2]{};  // uint8_t
  // The set's layout.
  int64_t name_index_size = 0, top_index_size = 0, string_index_size = 0, gsubr_index_size = 2;
  int64_t charsets_size = 0, encodings_size = 0, fdselects_size = 0;
  int64_t charsets_offset = 0, encodings_offset = 0, fdselects_offset = 0, total = 0;
  // Modules.
  FkArray charsets{};        // FkWCharset
  FkArray encodings{};       // FkWEncoding
  FkArray fdselects{};       // FkWFdSelect
  FkArray string_records{};  // {int32_t offset, int32_t output sid}
  FkArray string_pool{};     // char
  FkArray string_names{};    // uint16_t, sorted by text
  int32_t next_output_sid = 391;
  FkArray text{};  // char, the PostScript text work area
  FkWBuilder builder{};
  int status = 0;

  // ---- cff_writer.cpp
  [[noreturn]] void Fail(int code);
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  template <typename T>
  T& Add(FkArray& array) {
    const int32_t index = FkArrayNext(&array, sizeof(T));
    if (index < 0) Fail(kFkCffwNoMemory);
    return FkItem<T>(array, index);
  }
  void Reserve(FkArray& array, size_t size, int32_t count) {
    if (FkArraySetCount(&array, size, count) != 0) Fail(kFkCffwNoMemory);
  }
  FkWFont& Font() { return FkItem<FkWFont>(fonts, current); }
  void Out(const void* bytes, size_t count);
  void OutByte(uint8_t value) { Out(&value, 1); }
  void OutU16(uint32_t value);
  void OutOffset(uint32_t value, int size);

  // ---- cff_write_strings.cpp
  int32_t Sid(const char* text);
  int32_t OutputSid(int32_t sid);
  const char* SidText(int32_t sid);
  int64_t StringIndexSize();
  void WriteStringIndex();
  void ResetStrings();
  void CopyTopDict(FkWFont& font, const FkTopDict& top);
  void CopyFontDict(FkWFd& fd, const FkFontDict& font);
  void TopDictBytes(FkWFont& font);
  void FontDictBytes(FkWFd& fd);
  void PrivateDictBytes(FkWFd& fd);

  // ---- cff_write_tables.cpp
  void SetUpCharsets();
  void CharsetBegin(bool cid);
  void CharsetAdd(uint16_t value);
  int32_t CharsetEnd();
  int64_t CharsetsSize();
  int64_t CharsetOffset(int32_t id, int64_t base);
  void WriteCharsets();
  void EncodingBegin();
  void EncodingAdd(uint8_t code);
  void EncodingSupplement(uint8_t code, uint16_t sid);
  int32_t EncodingEnd();
  int64_t EncodingsSize();
  int64_t EncodingOffset(int32_t id, int64_t base);
  void WriteEncodings();
  void FdSelectBegin();
  void FdSelectAdd(uint8_t fd);
  int32_t FdSelectEnd();
  int64_t FdSelectsSize();
  int64_t FdSelectOffset(int32_t id, int64_t base);
  void WriteFdSelects();
  void ResetTables();
  void FreeTables();

  // ---- cff_write_layout.cpp
  void CompleteFont(FkWFont& font);
  void WriteSet();

  // ---- cff_write_hints.cpp
  void Stem(uint32_t flags, float edge0, float edge1);
  void NewHintSet();
  void NewCounterGroup();
  void WriteHints();
  void WriteMask(int op, const uint8_t* mask);

  // ---- cff_write_glyphs.cpp
  void Push(float value);
  void Flush(int op);
  bool TempWrite(const void* bytes, size_t count);
  void Warn(int counter) {
    ++builder.warnings[counter];
    builder.flags |= kBuiltWarnings;
  }
  bool BodyPut(const void* bytes, size_t count);
};

// Number forms shared by the DICT and charstring writers.
// The integer forms that DICT data and Type 2 charstrings share (note 5176, table 3, and note
// 5177, 3.2): one byte to 107, two to 1131, then 28 and 16 bits. Writes them to `out` and gives
// their size, or 0 for a value that needs more than 16 bits.
int FkEncodeShortInteger(int32_t value, uint8_t out[3]);
int FkDictIntegerSize(int64_t value);
void FkAppendDictInteger(FkCffWriter& writer, FkArray& bytes, int64_t value);
// A charstring number: the short integer forms for integers within 16 bits, else 255 and the value
// as 16.16 fixed (byte 29 is an operator in a charstring). Writes it to `out` and gives its size,
// which FkCharstringNumberSize tells beforehand.
int FkEncodeCharstringNumber(float value, uint8_t out[5]);
int FkCharstringNumberSize(float value);
// A value as 16.16 fixed, rounded half away from zero; values out of its reach are clamped.
inline int32_t FkFixed(double value) {
  const double scaled = value * 65536.0;
  if (!(scaled > -2147483648.0)) return INT32_MIN;
  if (scaled >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
}

}  // namespace zolf
