#include "dynamic_view/html/run_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "content/model/text.h"
#include "content/model/text_item.h"
#include "description/elements.h"
#include "fonts/translation.h"
#include "values/encoding/char_class.h"
#include "values/encoding/unicode.h"
#include "zolf/content_fonts.h"
#include "zolf/content_text.h"
#include "zolf/font.h"

namespace zolf::dynamic_view {

// Reads the runs of text elements as UTF-16, its buffers and what it learnt of each font's codes
// kept from run to run and from element to element.
class RunTextReader::Impl {
 public:
  // An element's runs hold its fonts: an element font seen in an earlier element may since have
  // gone, and another may have its address.
  void StartElement() { last_element_font_.reset(); }

  // Appends the run's characters; with `reverse` they come in reverse order.
  void Append(const _t_PDETextItem& item, bool reverse, std::u16string& units) {
    // The run's codes are read in place: this is done for every run of the document.
    const std::span<const uint8_t> codes = item.text();
    if (codes.empty()) return;
    const PDFont font = FontOf(reinterpret_cast<PDEFont>(item.font()));
    const size_t before = units.size();
    // Most runs of a line that is spaced letter by letter are one code, and a document uses few
    // codes of each font: each code's characters are looked up once. A longer run is taken code
    // by code where the font translates its bytes alone as it does them together.
    if (codes.size() == 1 || TakesByByte(font)) {
      if (!AppendKnown(font, codes, units)) Translate(font, codes, units);
    } else {
      Translate(font, codes, units);
      singles_->translated = true;
    }
    if (reverse) {
      std::u16string added = units.substr(before);
      units.resize(before);
      description::CPDFTextElement::ReverseUnits(added);
      units.insert(0, added);
    }
  }

 private:
  // What is known of the font's characters for a run of one code: kLong when they are too many
  // to keep here, or cannot be joined to those of other codes.
  enum State : uint8_t { kUnknown, kKnown, kLong };
  static constexpr size_t kMostUnits = 6;

  // Appends the characters of every code from what was learnt of each, or nothing when one of
  // them is not known.
  bool AppendKnown(PDFont font, std::span<const uint8_t> codes, std::u16string& units) {
    Singles& singles = *singles_;
    for (const uint8_t code : codes) {
      if (singles.states[code] == kUnknown) Learn(font, code);
      if (singles.states[code] != kKnown) return false;
    }
    for (const uint8_t code : codes) units.append(singles.units[code].data(), singles.counts[code]);
    return true;
  }

  // Whether the font's runs may be taken code by code. That is settled once the font has
  // translated some text, which reads its ToUnicode map if it can be read.
  bool TakesByByte(PDFont font) {
    Singles& singles = *singles_;
    if (singles.by_byte == ByByte::kUnsettled && singles.translated) {
      singles.by_byte = PDFontXlatesByteByByte(font) ? ByByte::kYes : ByByte::kNo;
    }
    return singles.by_byte == ByByte::kYes;
  }

  // Appends the characters of the codes, without a byte order mark that begins them. Codes that a
  // ToUnicode map leaves out keep the characters of the font's encoding: no text is dropped.
  // Answers whether the characters may be joined to those of other codes: not when a mark was
  // left out, nor when an odd last byte was.
  bool Translate(PDFont font, std::span<const uint8_t> codes, std::u16string& units) {
    // Most runs fit a buffer of four bytes a code; one that may not is measured first.
    const size_t guess = 4 * codes.size() + 16;
    if (out_.size() < guess) out_.resize(guess);
    int32_t written = PDFontXlateToUCSKeepingUnmapped(font, codes, out_);
    if (written < 0 || static_cast<size_t>(written) >= out_.size()) {
      int32_t needed = PDFontXlateToUCSKeepingUnmapped(font, codes, {});
      if (needed < 0) needed = -needed;
      if (needed <= 0) return true;
      if (out_.size() < static_cast<size_t>(needed)) out_.resize(static_cast<size_t>(needed));
      written = std::clamp(PDFontXlateToUCSKeepingUnmapped(
                               font, codes, std::span(out_).first(static_cast<size_t>(needed))),
                           0, needed);
    }
    if (written <= 0) return true;
    const size_t start = written >= 2 && out_[0] == 0xFE && out_[1] == 0xFF ? 2 : 0;
    for (size_t i = start; i + 1 < static_cast<size_t>(written); i += 2) {
      units.push_back(static_cast<char16_t>(out_[i] << 8 | out_[i + 1]));
    }
    return start == 0 && written % 2 == 0;
  }

  enum class ByByte : uint8_t { kUnsettled, kYes, kNo };

  // What is known of one font's codes, by code.
  struct Singles {
    PDFont font = nullptr;
    bool translated = false;  // some text of the font went through the translation
    ByByte by_byte = ByByte::kUnsettled;
    std::array<State, 256> states;
    std::array<uint8_t, 256> counts;
    std::array<std::array<char16_t, kMostUnits>, 256> units;
  };
  // A document of very many fonts starts over rather than keep a table for each.
  static constexpr size_t kMostFonts = 64;

  void Learn(PDFont font, uint8_t code) {
    std::u16string learnt;
    const bool joins = Translate(font, std::span<const uint8_t>(&code, 1), learnt);
    Singles& singles = *singles_;
    singles.translated = true;
    if (!joins || learnt.size() > kMostUnits) {
      singles.states[code] = kLong;
      return;
    }
    std::copy(learnt.begin(), learnt.end(), singles.units[code].begin());
    singles.counts[code] = static_cast<uint8_t>(learnt.size());
    singles.states[code] = kKnown;
  }

  // Neighbouring runs mostly share their font. A document's fonts last as long as it does.
  PDFont FontOf(PDEFont element_font) {
    if (!last_element_font_ || *last_element_font_ != element_font) {
      const PDFont font = PDFontFromCosObj(PDEFontGetCosObj(element_font));
      if (!singles_ || singles_->font != font) singles_ = &SinglesOf(font);
      last_element_font_ = element_font;
    }
    return singles_->font;
  }

  Singles& SinglesOf(PDFont font) {
    for (const std::unique_ptr<Singles>& known : fonts_) {
      if (known->font == font) return *known;
    }
    if (fonts_.size() >= kMostFonts) fonts_.clear();
    auto made = std::make_unique<Singles>();
    made->font = font;
    made->states.fill(kUnknown);
    fonts_.push_back(std::move(made));
    return *fonts_.back();
  }

  std::optional<PDEFont> last_element_font_;
  Singles* singles_ = nullptr;  // of the last run's font
  std::vector<std::unique_ptr<Singles>> fonts_;
  std::vector<uint8_t> out_;
};

namespace {

// Numbers are laid out left to right in right-to-left text too, so digits of every script count
// with the letters of left-to-right scripts.
bool KeepsItsOrder(char16_t unit) {
  const uint32_t flags = EncCharClass(unit);
  if (flags & kCharDigit) return true;
  return (flags & kCharLetter) && (flags & kCharLeftToRight);
}

bool IsRightToLeft(char16_t unit) {
  const uint32_t flags = EncCharClass(unit);
  if (flags & kCharDigit) return false;
  // The blocks from Hebrew to Arabic Extended-A, their presentation forms, and by their lead
  // surrogates the right-to-left blocks beyond the Basic Multilingual Plane.
  return (flags & (kCharRightToLeft | kCharArabic)) || (unit >= 0x0590 && unit <= 0x08FF) ||
         (unit >= 0xFB1D && unit <= 0xFDFF) || (unit >= 0xFE70 && unit <= 0xFEFF) ||
         (unit >= 0xD802 && unit <= 0xD803) || (unit >= 0xD83A && unit <= 0xD83B);
}

// Right-to-left text is stored in the order in which it is drawn, from the left, but the words and
// numbers of left-to-right scripts in it are drawn in their reading order already: once the whole
// text is turned, each stretch of them from its first to its last such character turns back.
void RestoreLeftToRight(std::u16string& units) {
  for (size_t at = 0; at < units.size();) {
    if (!KeepsItsOrder(units[at])) {
      ++at;
      continue;
    }
    size_t last = at;
    size_t end = at;
    for (; end < units.size() && !IsRightToLeft(units[end]); ++end) {
      if (KeepsItsOrder(units[end])) last = end;
    }
    std::u16string stretch = units.substr(at, last + 1 - at);
    description::CPDFTextElement::ReverseUnits(stretch);
    units.replace(at, stretch.size(), stretch);
    at = end;
  }
}

}  // namespace

RunTextReader::RunTextReader() : impl_(std::make_unique<Impl>()) {}
RunTextReader::~RunTextReader() = default;

std::string RunTextReader::TextUTF8(PDEText text, bool reverse) {
  std::u16string all;
  Impl& reader = *impl_;
  reader.StartElement();
  // The element is checked once for all its runs.
  const _t_PDEText& checked = CheckedText(text);
  const int32_t runs = checked.num_runs();
  for (int32_t run = 0; run < runs; ++run) reader.Append(checked.Run(run), reverse, all);
  if (reverse) {
    if (std::none_of(all.begin(), all.end(), IsRightToLeft)) {
      // Text of left-to-right scripts alone reads as it is stored.
      all.clear();
      for (int32_t run = 0; run < runs; ++run) reader.Append(checked.Run(run), false, all);
    } else {
      RestoreLeftToRight(all);
    }
  }
  std::string utf8;
  utf8.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    uint32_t code = all[i];
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
      continue;
    }
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < all.size() && all[i + 1] >= 0xDC00 &&
        all[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (all[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(utf8, code);
  }
  return utf8;
}

}  // namespace zolf::dynamic_view
