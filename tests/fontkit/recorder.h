// A glyph consumer that writes down what it is handed, one short word per callback.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fontkit/font_record.h"

namespace zolf::test {

// begin opens a new string in outlines and the other callbacks append to the last one, so a glyph
// reads like "w500 m0,0 l10,0 e". Tests compare that text or look into glyphs.
class GlyphRecorder {
 public:
  GlyphRecorder() {
    callbacks_.direct = this;
    callbacks_.begin = [](FkGlyphCallbacks* self, FkGlyphInfo* info) {
      // With stride 3, glyphs 0, 3 and 6 are recorded. A skipped glyph adds to neither vector, so
      // glyphs and outlines keep matching indexes. The stride must not be 0.
      if (info->index % Self(self).stride != 0) return int{kFkGlyphSkip};
      Self(self).glyphs.push_back(*info);
      Self(self).outlines.emplace_back();
      // A test can set begin_answer to see how the caller of begin handles other answers.
      return Self(self).begin_answer;
    };
    callbacks_.width = [](FkGlyphCallbacks* self, float w) { Self(self).Add("w", {w}); };
    callbacks_.move = [](FkGlyphCallbacks* self, float x, float y) { Self(self).Add("m", {x, y}); };
    callbacks_.line = [](FkGlyphCallbacks* self, float x, float y) { Self(self).Add("l", {x, y}); };
    callbacks_.curve = [](FkGlyphCallbacks* self, float x1, float y1, float x2, float y2, float x3,
                          float y3) {
      Self(self).Add("c", {x1, y1, x2, y2, x3, y3});
    };
    callbacks_.stem = [](FkGlyphCallbacks* self, uint32_t flags, float e0, float e1) {
      // Flags 1 with edges 10 and 30 are written as "s1:10,30".
      Self(self).Add("s" + std::to_string(flags) + ":", {e0, e1});
    };
    callbacks_.flex = [](FkGlyphCallbacks* self, float depth, float x1, float y1, float x2,
                         float y2, float x3, float y3, float x4, float y4, float x5, float y5,
                         float x6, float y6) {
      Self(self).Add("f", {depth, x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, x6, y6});
    };
    callbacks_.generic = [](FkGlyphCallbacks* self, int count, const float* args, int op) {
      Self(self).Add("g" + std::to_string(op) + ":", std::vector<float>(args, args + count));
    };
    callbacks_.seac = [](FkGlyphCallbacks* self, float x, float y, int base, int accent) {
      Self(self).Add("seac", {x, y, float(base), float(accent)});
    };
    callbacks_.end = [](FkGlyphCallbacks* self) { Self(self).Add("e", {}); };
  }
  // A copy's callbacks would still have direct pointing at the original and record there.
  GlyphRecorder(const GlyphRecorder&) = delete;

  FkGlyphCallbacks* callbacks() { return &callbacks_; }
  // What was recorded of the current glyph (or of a parse without begin).
  const std::string& last() {
    // Makes sure that there is a string to refer to even if nothing was recorded. The reference
    // holds until the next glyph is added, which may move the strings.
    if (outlines.empty()) outlines.emplace_back();
    return outlines.back();
  }

  int begin_answer = kFkGlyphParse;
  int stride = 1;  // only every stride-th glyph is recorded; the others are skipped
  std::vector<FkGlyphInfo> glyphs;
  std::vector<std::string> outlines;

 private:
  // Relies on direct still being the recorder, so a user of callbacks() must not replace it.
  static GlyphRecorder& Self(FkGlyphCallbacks* record) {
    return *static_cast<GlyphRecorder*>(record->direct);
  }
  void Add(const std::string& word, std::vector<float> values) {
    if (outlines.empty()) outlines.emplace_back();
    std::string& text = outlines.back();
    if (!text.empty()) text += ' ';
    text += word;
    for (size_t i = 0; i < values.size(); ++i) {
      char number[32];
      // "%g" keeps six significant digits and drops trailing zeros: 500 is written "500" and 0.5
      // "0.5".
      std::snprintf(number, sizeof number, "%g", values[i]);
      text += (i ? "," : "") + std::string(number);
    }
  }
  FkGlyphCallbacks callbacks_{};
};

}  // namespace zolf::test
