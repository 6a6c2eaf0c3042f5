// Makes a symbol-encoded TrueType file of at most 256 codes from cubic outlines.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/geometry.h"

namespace zolf {

struct TTHeadParams {
  uint32_t font_revision = 0;
  uint16_t flags = 0;
  uint16_t units_per_em = 0;
  std::array<uint8_t, 8> created{}, modified{};
  uint16_t mac_style = 0;
  uint16_t lowest_rec_ppem = 0;
  int16_t font_direction_hint = 0;
};

struct TTHheaParams {
  int16_t ascender = 0, descender = 0, line_gap = 0;
  int16_t caret_slope_rise = 0, caret_slope_run = 0;
};

struct TTPostParams {
  KSFixed italic_angle = 0;
  int16_t underline_position = 0, underline_thickness = 0;
  uint32_t is_fixed_pitch = 0;
  std::array<uint32_t, 4> memory_hints{};
};

struct TTOS2Params {
  int16_t average_width = 0, weight_class = 0, width_class = 0, fs_type = 0;
  std::array<int16_t, 4> subscript{}, superscript{};  // x size, y size, x offset, y offset.
  int16_t strikeout_size = 0, strikeout_position = 0, family_class = 0;
  std::array<uint8_t, 10> panose{};
  std::array<uint32_t, 4> unicode_ranges{};
  std::array<uint8_t, 4> vendor{};
  int16_t fs_selection = 0, typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
};

struct TTFontParams {
  TTHeadParams head;
  TTHheaParams hhea;
  TTPostParams post;
  TTOS2Params os2;
  std::array<String, 8> names;  // By name ID; an empty one is left out.
};

// Coordinates are 16.16 numbers in font units. Glyphs are numbered in the order in which they are
// begun. There must be at least one, and every contour must be closed before its glyph ends.
class TTBuilder {
 public:
  explicit TTBuilder(TTFontParams params) : params_(std::move(params)) {}

  void BeginGlyph(uint32_t code, uint16_t advance);
  void MoveTo(KSFixedPoint to) { current_ = to; }
  void LineTo(KSFixedPoint to);
  void CurveTo(KSFixedPoint first, KSFixedPoint second, KSFixedPoint to);
  void ClosePath();
  void EndGlyph();
  // Ignored unless both are below 256.
  void MapCode(uint32_t code, size_t glyph);

  // The whole file.
  Bytes Finish() const;

 private:
  struct Point {
    int16_t x, y;
    bool on_curve;
    bool ends_contour;
  };
  struct Glyph {
    uint32_t offset;
    uint16_t advance;
    int16_t left_side_bearing;
  };
  struct Box {
    int16_t x_min = INT16_MAX, y_min = INT16_MAX, x_max = 0, y_max = 0;
  };

  void AddPoint(KSFixedPoint point, bool on_curve);
  void OpenContour();
  void NoteMetrics(const Box& box, size_t contours);
  void WriteGlyph(const Box& box, size_t contours);

  bool HasShortOffsets() const;
  Bytes LocaTable() const;
  Bytes HmtxTable() const;
  Bytes MaxpTable() const;
  Bytes HheaTable() const;
  Bytes PostTable() const;
  Bytes OS2Table() const;
  Bytes NameTable() const;
  Bytes CmapTable() const;
  Bytes HeadTable() const;

  TTFontParams params_;
  Vector<Glyph> glyphs_;
  Bytes glyf_;
  std::array<uint8_t, 256> code_map_{};

  // The glyph under construction.
  Vector<Point> points_;
  KSFixedPoint current_{};
  bool contour_open_ = false;

  // Over all glyphs.
  Box font_box_;
  size_t max_points_ = 0, max_contours_ = 0;
  uint16_t max_advance_ = 0;
  int16_t min_left_bearing_ = INT16_MAX, min_right_bearing_ = INT16_MAX, max_extent_ = 0;
};

}  // namespace zolf
