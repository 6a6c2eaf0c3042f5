// Reads the glyph metrics of a CIDFont (ISO 32000-1, 9.7.4.3).
#include <algorithm>
#include <cmath>

#include "fonts/problems.h"
#include "fonts/widths.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Bounds the magnitude of a metric in glyph units, before the division that brings it to text
// space.
constexpr double kLargestWidth = 32768;
constexpr int64_t kLastCID = UINT16_MAX;

// Clamps before dividing, so a number beyond the bound on either side comes out as the bound's
// value rather than failing.
float ToTextSpace(double width) {
  return static_cast<float>(std::clamp(width, -kLargestWidth, kLargestWidth) / kGlyphUnitsPerEm);
}

// Walks a /W or /W2 array, in which each CID has kCount numbers.
template <int32_t kCount>
class WidthArrayReader {
 public:
  using Numbers = std::array<float, kCount>;

  explicit WidthArrayReader(PDFont font) : font_(font) {}

  // Each round reads one of two layouts, told apart by the element after the first CID. With three
  // numbers per CID, "10 [a b c d e f]" gives a b c to CID 10 and d e f to CID 11, while "10 20 a
  // b c" gives the same three to CIDs 10 through 20.
  template <typename Store>
  void Read(KSAtom key, Store store) {
    const CosArray array = font_->dict.Get(key);
    Require(array || array.IsNull(), kErrBadFontWidths);
    for (int32_t i = 0; i < array.size();) {
      const int64_t first = CIDAt(array, i);
      if (const CosArray list = array[i + 1].AsArray()) {
        Require(list.size() % kCount == 0, kErrBadFontWidths);
        // An empty list gives a last CID just below the first, so nothing is stored for it.
        const int64_t last = first + list.size() / kCount - 1;
        ForEachCID(first, last, [&](uint16_t cid) {
          store(cid, NumbersAt(list, static_cast<int32_t>(cid - first) * kCount));
        });
        i += 2;
      } else {
        const Numbers numbers = NumbersAt(array, i + 2);
        ForEachCID(first, CIDAt(array, i + 1), [&](uint16_t cid) { store(cid, numbers); });
        i += 2 + kCount;
      }
    }
  }

 private:
  static int64_t CIDAt(CosArray array, int32_t index) {
    const int64_t cid = array[index].AsInt().value_or(-1);
    Require(cid >= 0, kErrBadFontWidths);
    return cid;
  }

  Numbers NumbersAt(CosArray array, int32_t index) const {
    Numbers numbers;
    for (float& number : numbers) {
      const auto value = array[index++].AsNumber();
      Require(value.has_value(), kErrBadFontWidths);
      // An outsize number is only reported: the clamped value is used and the reading goes on,
      // whereas an element that is no number ends it.
      if (std::abs(*value) > kLargestWidth) PDFontReportProblem(font_, kErrBadFontWidths);
      number = ToTextSpace(*value);
    }
    return numbers;
  }

  template <typename Visit>
  void ForEachCID(int64_t first, int64_t last, Visit visit) {
    // The counter is wider than a CID, so it can step past 65535 and end the loop. CIDs beyond
    // that are dropped without an error.
    for (int64_t cid = first; cid <= std::min(last, kLastCID); ++cid) {
      Require(++entries_ <= limits::kCIDWidthEntries, kErrBadFontWidths);
      visit(static_cast<uint16_t>(cid));
    }
  }

  PDFont font_;
  // Counts over the whole array, so ranges that repeat the same CIDs still use up the limit.
  size_t entries_ = 0;
};

}  // namespace

// Sets both defaults or neither. An absent entry counts as success and leaves the table's own
// values.
bool PDFontReadDW2(CosDict cid_font, WidthTable& table) {
  const CosArray defaults = cid_font.Get(atoms::DW2);
  if (defaults.IsNull()) return true;
  double numbers[2];
  if (defaults.size() != 2 || !defaults.ReadNumbers(numbers)) return false;
  table.default_position_y = ToTextSpace(numbers[0]);
  table.default_displacement = ToTextSpace(numbers[1]);
  return true;
}

WidthTable PDFontReadCIDWidths(PDFont cid_font) {
  WidthTable table;
  const KSErrorCode error = TryFontData([&] {
    table.default_width =
        ToTextSpace(cid_font->dict.FindNumber(atoms::DW).value_or(kGlyphUnitsPerEm));
    // The defaults come first, so that a bad W or W2 leaves them standing.
    Require(PDFontReadDW2(cid_font->dict, table), kErrBadFontWidths);
    // The table grows only as far as the highest CID seen, and CIDs skipped on the way hold
    // kNoWidth. A CID given twice keeps its later width.
    WidthArrayReader<1>(cid_font).Read(atoms::W, [&](uint16_t cid, const auto& numbers) {
      if (cid >= table.widths.size()) table.widths.resize(cid + size_t{1}, WidthTable::kNoWidth);
      table.widths[cid] = numbers[0];
    });
    WidthArrayReader<3>(cid_font).Read(atoms::W2, [&](uint16_t cid, const auto& numbers) {
      table.vertical[cid] = {numbers[0], {numbers[1], numbers[2]}};
    });
  });
  if (error != 0) PDFontReportProblem(cid_font, kErrBadFontWidths);
  return table;
}

}  // namespace zolf
