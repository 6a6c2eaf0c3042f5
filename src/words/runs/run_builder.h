// Makes runs of shown strings and of plain text, and numbers their styles.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "render/interpreter/text_sink.h"
#include "words/runs/font_mapping.h"

namespace zolf::words {

struct Style {
  static constexpr uint32_t kNoFont = UINT32_MAX;

  bool operator==(const Style&) const = default;

  KSFixed font_size = 0;
  uint32_t color_space = kPDDeviceGray;
  std::array<KSFixed, 4> color = {};
  uint32_t font = kNoFont;  // in the document's table
};

class RunBuilder {
 public:
  RunBuilder(const CharacterRules& rules, const OutputEncoding& output)
      : rules_(rules), output_(output) {}

  // With `spacing_is_width`, the character spacing belongs to the glyphs and so leaves no gaps.
  // The style takes `font_size` when given, else the length of the matrix's y axis.
  void FromShownString(const ShownString& text, bool spacing_is_width, RunDraft& draft,
                       std::optional<KSFixed> font_size = std::nullopt);
  // A run without geometry, whose offsets count the bytes of the text.
  void FromText(std::u16string_view text, uint32_t first_offset, RunDraft& draft) const;
  // Makes the run one glyph that stands for this text.
  void ReplaceText(std::u16string_view text, RunDraft& draft) const;
  // Sets the run's direction and height. The matrix maps its text space to the page.
  static void Orient(const vexel::Matrix& matrix, bool vertical_mode, float ascent, float descent,
                     Run& run);

  uint32_t IndexOf(const Style& style);
  // Null before the first style is met.
  const Style* FindStyle(uint32_t index) const {
    return index < styles_.size() ? &styles_[index] : nullptr;
  }

  // Versions 1 and 2 map codes by rules of their own.
  void SetEarly(bool is_early) {
    if (std::exchange(is_early_, is_early) != is_early) ForgetFonts();
  }
  size_t font_count() const { return fonts_.size(); }
  void ForgetFonts() {
    last_font_ = nullptr;
    fonts_.clear();
  }

 private:
  struct StyleHasher {
    size_t operator()(const Style& style) const {
      return std::hash<std::string_view>()({reinterpret_cast<const char*>(&style), sizeof style});
    }
  };

  FontMapping& MappingOf(PDFont font);

  const CharacterRules& rules_;
  const OutputEncoding& output_;
  bool is_early_ = false;

  CosObjMap<std::unique_ptr<FontMapping>> fonts_;
  decltype(fonts_)::value_type* last_font_ = nullptr;

  Vector<Style> styles_;
  HashMap<Style, uint32_t, StyleHasher> style_indexes_;
  uint32_t last_style_ = 0;
};

}  // namespace zolf::words
