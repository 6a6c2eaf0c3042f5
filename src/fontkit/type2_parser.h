// Interpreting one glyph's Type 2 charstring (Technical Note #5177) from the client's
// stream, and handing the glyph to a consumer: its width, absolute path elements, stems with
// their hint-set and counter-group flags, flex, seac and the operators it does not interpret.
#pragma once

#include <cstdint>

#include "fontkit/font_record.h"
#include "fontkit/frame.h"

namespace zolf {

// Where a charstring or subroutine lies in the source stream.
struct FkCharstringRange {
  uint32_t begin;
  uint32_t end;
};

inline constexpr uint32_t kFkType2WidthOnly = 1 << 0;
inline constexpr uint32_t kFkType2Transform = 1 << 1;
inline constexpr uint32_t kFkType2ExpandSeac = 1 << 2;

struct FkType2Source {
  uint32_t options;
  FkStream* stream;
  FkStreamCallbacks* streams;
  struct {
    int32_t count;
    const FkCharstringRange* ranges;
  } local, global;
  float defaultWidthX;
  float nominalWidthX;
  void* lookup_context;
  // The charstring of the glyph that a StandardEncoding code names, for seac; false when none.
  bool (*lookup)(void* context, int code, FkCharstringRange* range);
  uint8_t seac_base;  // the codes of the last seac
  uint8_t seac_accent;
  float transform[6];  // a b c d tx ty
  FkFontDict* font;
};

enum : int {
  kFkType2Ok = 0,
  kFkType2StreamError = 1,
  kFkType2StackUnderflow = 2,
  kFkType2StackOverflow = 3,
  kFkType2InvalidOperator = 4,
  kFkType2InvalidLocalCall = 5,
  kFkType2InvalidGlobalCall = 6,
  kFkType2StemOverflow = 7,
  kFkType2InvalidMask = 8,
  kFkType2InvalidSeac = 9,
  kFkType2BoundsPut = 10,
  kFkType2BoundsGet = 11,
  kFkType2BoundsIndex = 12,
  kFkType2BoundsRoll = 13,
  kFkType2Sqrt = 14,
};

// Parses the charstring in range into the callbacks: 0, or the first error's code. Running past
// the end of a charstring or subroutine is a stream error, and so is a glyph whose subroutines
// make it read more than limits::kType2GlyphBytes.
int FkType2Parse(FkCharstringRange range, FkType2Source* source, FkGlyphCallbacks* callbacks);
const char* FkType2ErrorString(int code);

}  // namespace zolf
