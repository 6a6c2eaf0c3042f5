// The shared font record of the kit's CFF reader and writer: the top DICT, the font DICTs with
// their Private DICTs, one record per glyph, and the callbacks through which a glyph is handed
// to a consumer (Compact Font Format, "DICT Data" and its Top, Font and Private DICT operators).
#pragma once

#include <cstdint>

namespace zolf {

inline constexpr int32_t kFkNoSid = -1;

struct FkString {
  const char* text;  // NUL-terminated; a standard string or in the reader's store
  int32_t sid;       // kFkNoSid when none
};

template <typename T, int N>
struct FkValues {
  int32_t count;
  T values[N];
};

struct FkPrivateDict {
  FkValues<float, 14> BlueValues;  // absolute values: the DICT's deltas summed
  FkValues<float, 10> OtherBlues;
  FkValues<float, 14> FamilyBlues;
  FkValues<float, 10> FamilyOtherBlues;
  float BlueScale;
  float BlueShift;
  float BlueFuzz;
  float StdHW;  // -1 when unset
  float StdVW;
  FkValues<float, 12> StemSnapH;
  FkValues<float, 12> StemSnapV;
  int32_t ForceBold;
  int32_t LanguageGroup;
  float ExpansionFactor;
  float initialRandomSeed;
};

struct FkFontDict {
  FkString FontName;
  int32_t PaintType;
  FkValues<float, 6> FontMatrix;  // count 0: the default matrix
  FkPrivateDict Private;
};

inline constexpr uint32_t kFkTopCidKeyed = 1 << 0;
inline constexpr uint32_t kFkTopFromSing = 1 << 2;  // the font came with a SING table

enum : int32_t {
  kFkSourceNameKeyedCff = 2,
  kFkSourceCidKeyedCff = 3,
};

struct FkCidValues {
  FkValues<float, 6> FontMatrix;
  FkString CIDFontName;
  FkString Registry;
  FkString Ordering;
  int32_t Supplement;  // -1 when unset
  float CIDFontVersion;
  int32_t CIDFontRevision;
  int32_t CIDCount;
  int32_t UIDBase;  // -1 when unset
};

struct FkTopDict {
  FkString version;
  FkString Notice;
  FkString Copyright;
  FkString FullName;
  FkString FamilyName;
  FkString Weight;
  int32_t isFixedPitch;
  float ItalicAngle;
  float UnderlinePosition;
  float UnderlineThickness;
  int32_t UniqueID;  // -1 when unset
  float FontBBox[4];
  float StrokeWidth;
  FkValues<int32_t, 16> XUID;
  FkString PostScript;
  FkString BaseFontName;
  FkValues<int32_t, 15> BaseFontBlend;
  int32_t FSType;        // -1 when absent
  int32_t OrigFontType;  // -1 when absent; 0 Type1, 1 CID, 2 TrueType, 3 OCF
  int32_t reserved_value;
  FkString reserved_string;
  FkCidValues cid;
  int32_t FDArray_count;
  FkFontDict* FDArray;
  uint32_t flags;
  int32_t source_kind;  // -1 when unset
  int64_t reserved_wide;
  int32_t units_per_em;
  int32_t glyph_count;  // -1 when unset
};

// A further code of a glyph that an encoding names more than once.
struct FkCodeNode {
  FkCodeNode* next;
  int32_t code;
};

inline constexpr uint16_t kFkGlyphCidKeyed = 1 << 0;
inline constexpr uint16_t kFkGlyphParsed = 1 << 1;
inline constexpr uint16_t kFkGlyphUsed = 1 << 2;
inline constexpr uint16_t kFkGlyphLanguageGroup1 = 1 << 3;

struct FkGlyphInfo {
  uint16_t flags;
  uint16_t index;
  FkString name;  // name-keyed fonts: the glyph's name and SID
  struct {
    FkCodeNode* next;
    int32_t code;  // -1 when unencoded
  } encoding;
  uint16_t cid;
  uint8_t fd;
  struct {
    uint32_t begin;  // offsets in the source stream; 0xFFFFFFFF when unset
    uint32_t end;
  } charstring;
};

// begin's answers.
enum : int {
  kFkGlyphParse = 0,
  kFkGlyphWidthOnly = 1,
  kFkGlyphSkip = 2,
  kFkGlyphQuit = 3,
  kFkGlyphFail = 4,
};

// Stem flags.
inline constexpr uint32_t kFkStemVertical = 1 << 0;
inline constexpr uint32_t kFkStemCounterOnly = 1 << 1;
inline constexpr uint32_t kFkStemCounterAndHint = 1 << 2;
inline constexpr uint32_t kFkStemNewHintSet = 1 << 3;
inline constexpr uint32_t kFkStemNewCounterGroup = 1 << 4;

// Two-byte Type 2 operators are 12 x 256 + the second byte.
inline constexpr int kFkOpDotSection = 3072;
inline constexpr int kFkOpCounterMask = 3105;
inline constexpr int kFkOpThreeStemOff = 3110;

// A consumer of glyphs. Coordinates are absolute, in font units; every procedure takes the
// record first.
struct FkGlyphCallbacks {
  void* direct;
  void* indirect;
  FkGlyphInfo* info;  // the glyph being delivered
  int (*begin)(FkGlyphCallbacks* record, FkGlyphInfo* info);
  void (*width)(FkGlyphCallbacks* record, float width);
  void (*move)(FkGlyphCallbacks* record, float x, float y);
  void (*line)(FkGlyphCallbacks* record, float x, float y);
  void (*curve)(FkGlyphCallbacks* record, float x1, float y1, float x2, float y2, float x3,
                float y3);
  void (*stem)(FkGlyphCallbacks* record, uint32_t flags, float edge0, float edge1);
  void (*flex)(FkGlyphCallbacks* record, float depth, float x1, float y1, float x2, float y2,
               float x3, float y3, float x4, float y4, float x5, float y5, float x6, float y6);
  void (*generic)(FkGlyphCallbacks* record, int count, const float* arguments, int op);
  void (*seac)(FkGlyphCallbacks* record, float accent_x, float accent_y, int base, int accent);
  void (*end)(FkGlyphCallbacks* record);
};

// The defaults of each record, which the reader installs and the writer compares against.
void FkInitTopDict(FkTopDict* top);
void FkInitFontDict(FkFontDict* font);
void FkInitGlyphInfo(FkGlyphInfo* glyph);

// Where the plausibility checks report: report(record, code, font DICT index or -1).
struct FkCheckContext {
  void* client;
  void (*report)(FkCheckContext* record, int code, int fd);
};

// Checks a parsed font's values and reports what is implausible; with a null context nothing is
// reported, but out-of-range isFixedPitch, ForceBold and LanguageGroup still become 0.
void FkCheckFontDicts(FkCheckContext* context, FkTopDict* top);
const char* FkFontDictErrorString(int code);

}  // namespace zolf
