/*
 * Finds the characters of a page that its drawing does not show, and can take them out or draw a
 * preview of them. Scan hands AnalysePass to HTRunScanPasses, which repeats it until one pass
 * completes. A pass marks the pixels that the text changes, then reads from the recoloured drawing
 * which character owns each pixel. The character records and stream mappers are shared with the
 * colorers, so a preview drawn after the scan finds the same indices again. The hidden area starts
 * as the crop box and sets the extent of the preview.
 */
#include "marking/hidden/page_object.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/pages/page.h"
#include "fonts/merging/records.h"
#include "marking/hidden/content_walker.h"
#include "marking/hidden/page_drawing.h"
#include "marking/hidden/text_colorers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// Failed passes are tried again, this often in all; those that want memory at a smaller scale.
constexpr int kMostPasses = 8;
// Eight passes allow seven reductions, so the last can run at about 0.13 of the first scale, with
// under a fiftieth of its pixels.
constexpr float kRetryScale = 0.75f;
// A character drawn again within this distance is at the same place.
constexpr float kSamePlace = 0.1f;

// Sorts the corners, since a box stored with its sides swapped would pass for empty in IsEmpty.
KSFloatRect CropBoxOf(PDPage page) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  const float x0 = KSFixedToFloat(box.left), x1 = KSFixedToFloat(box.right);
  const float y0 = KSFixedToFloat(box.bottom), y1 = KSFixedToFloat(box.top);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The negated comparisons make a rectangle with a NaN side empty as well as one without width or
// height.
bool IsEmpty(const KSFloatRect& r) { return !(r.left < r.right) || !(r.bottom < r.top); }

// An empty rectangle adds nothing, and an empty area is replaced rather than merged, because its
// corners would otherwise stretch the result to a place where nothing lies.
void Widen(KSFloatRect& area, const KSFloatRect& by) {
  if (IsEmpty(by)) return;
  if (IsEmpty(area)) {
    area = by;
    return;
  }
  area = {std::min(area.left, by.left), std::min(area.bottom, by.bottom),
          std::max(area.right, by.right), std::max(area.top, by.top)};
}

bool Near(float a, float b) { return a - b > -kSamePlace && a - b < kSamePlace; }

// Eight pixels of 3 bytes are 24 bytes, exactly the three words that IsWhiteRun loads; the two
// must change together.
constexpr uint32_t kWhiteRun = 8;

// Whether the kWhiteRun pixels from `pixel` on are all white.
bool IsWhiteRun(const uint8_t* pixel) {
  // The copy allows a pixel at any address, as rows of 3-byte pixels are not aligned for 64-bit
  // reads. The AND has all bits set only when every byte is 255.
  uint64_t words[3];
  std::memcpy(words, pixel, sizeof words);
  return (words[0] & words[1] & words[2]) == UINT64_MAX;
}

// The memory of a pass, kept with the document so that its next page draws into the same memory
// instead of asking for and clearing new pages of it.
struct HTPassBitmaps {
  static constexpr Layer kLayer = Layer::kMarking;
  Bytes drawing;
  Vector<uint64_t> changed;  // a bit a pixel, row by row
};

// Sets the bit in `changed` of each pixel whose colour differs between the two drawings.
void MarkChanged(const Bytes& whole, const Bytes& without_text, const HTBitmapGeometry& g,
                 uint8_t tolerance, Vector<uint64_t>& changed) {
  // Widened before multiplying, so that a large bitmap does not overflow 32 bits. The word count
  // is rounded up: 130 pixels take 3 words. The assign also clears the bits of an earlier pass.
  const size_t count = size_t{g.width} * g.height;
  changed.assign((count + 63) / 64, 0);
  for (uint32_t y = 0; y < g.height; ++y) {
    const uint8_t* p = whole.data() + size_t{y} * g.row_bytes;
    const uint8_t* q = without_text.data() + size_t{y} * g.row_bytes;
    // Most rows, and most runs of a row, are the same in both.
    if (std::memcmp(p, q, g.row_width) == 0) continue;
    for (uint32_t x = 0; x < g.width; ++x, p += 3, q += 3) {
      while (x + kWhiteRun <= g.width && std::memcmp(p, q, 3 * kWhiteRun) == 0) {
        x += kWhiteRun, p += 3 * kWhiteRun, q += 3 * kWhiteRun;
      }
      // A run may end exactly at the row's end, as with two equal runs in a width of 16; comparing
      // on would read past the row's pixels.
      if (x == g.width) break;
      if (HTPixelsMatch(p, q, tolerance)) continue;
      // Bits are numbered by width, without the padding of the rows. At width 100, pixel 5 of row
      // 2 is number 205: word 3, bit 13. AnalysePass looks the bits up by the same formula.
      const size_t n = size_t{y} * g.width + x;
      changed[n / 64] |= uint64_t{1} << (n % 64);
    }
  }
}

}  // namespace

// Members are initialised in the order of their declaration, so the page is there for the crop box
// to be read, and the crop box for the hidden area to copy. A `percent` of 10 becomes a ratio of
// 0.1.
HTPageObjectPrivate::HTPageObjectPrivate(PDDoc doc, int32_t page_number, uint8_t tolerance,
                                         double percent)
    : page_(PDDocAcquirePage(doc, page_number)),
      page_number_(page_number),
      doc_(doc),
      tolerance_(tolerance),
      visible_ratio_(percent / 100),
      crop_box_(CropBoxOf(page_)),
      hidden_area_(crop_box_) {}

HTPageObjectPrivate::~HTPageObjectPrivate() { PDPageRelease(page_); }

int32_t HTPageObjectPrivate::Rotation() const {
  int32_t rotation = 0;
  // A Rotate that cannot be read is logged and taken as 0, so that the scan goes on.
  if (const KSErrorCode error = Try([&] { rotation = PDPageGetRotate(page_); })) {
    merging::LogHandled(doc_, error, __FILE__, __LINE__);
    return 0;
  }
  // A Rotate that is no right angle draws the page upright, so that is how it is scanned; a grid
  // for such an angle would hold no pixel, and every character would pass for hidden.
  return rotation % 90 == 0 ? rotation : 0;
}

// The records and the mappers must be emptied together: a colorer records only if it finds the
// mappers empty, and the indices they hold are positions in the records.
void HTPageObjectPrivate::Reset() {
  hidden_count_ = 0;
  hidden_text_.clear();
  characters_->items.clear();
  mappers_->streams.clear();
  scanned_ = false;
}

void HTRunScanPasses(float scale, const std::function<void(float scale)>& pass) {
  for (int count = 1;; ++count) {
    // A raise of code 0 is still a failed pass, though Try answers 0 for it as for success.
    bool completed = false;
    const KSErrorCode error = Try([&] {
      pass(scale);
      completed = true;
    });
    if (completed) return;
    // Both kinds of retry share one count. Running out of memory at scale 2 leads to 1.5 and then
    // 1.125, while a code of 0 leaves the scale as it was.
    if ((error != kNoError && error != kErrNoMemory) || count == kMostPasses) Raise(error);
    if (error == kErrNoMemory) scale *= kRetryScale;
  }
}

// The flag is set only after a completed pass, so a raised failure leaves the page unscanned and
// the next call starts over. Once it is set, `remove` has no effect until Reset.
void HTPageObjectPrivate::Scan(bool remove) {
  if (scanned_) return;
  HTRunScanPasses(HTScanScale(crop_box_), [&](float scale) { AnalysePass(remove, scale); });
  scanned_ = true;
}

void HTPageObjectPrivate::AnalysePass(bool remove, float scale) {
  // A failed pass can leave half its records behind, so each one starts from nothing. This must
  // come before the colorer is made, which takes its first index and its right to record from
  // these lists.
  hidden_count_ = 0;
  hidden_text_.clear();
  characters_->items.clear();
  mappers_->streams.clear();

  const HTBitmapGeometry geometry = HTBitmapGeometry::Make(scale, crop_box_, Rotation());
  HTAnalysisTextColorer colorer(characters_, mappers_);
  // The drawing holds `geometry` by reference, so the geometry has to outlive it.
  HTPageDrawing drawing{page_, geometry, crop_box_};
  HTPassBitmaps& bitmaps = doc_->slots.Get<HTPassBitmaps>();
  drawing.DrawInto(bitmaps.drawing, DrawMode::kEverything, false, nullptr);
  {
    // Let go at once, so that its memory serves the character records of the next drawing.
    Bytes without_text;
    drawing.DrawInto(without_text, DrawMode::kNoText, false, nullptr);
    MarkChanged(bitmaps.drawing, without_text, geometry, tolerance_, bitmaps.changed);
  }
  // What changed is all that is kept of the first two drawings: the text is drawn over the first.
  drawing.DrawInto(bitmaps.drawing, DrawMode::kRecoloredText, false, &colorer);
  const Bytes& text = bitmaps.drawing;
  const Vector<uint64_t>& changed = bitmaps.changed;

  Vector<InfoForEachChar>& records = characters_->items;
  if (records.empty()) return;
  // Beyond this the colours repeat, and one character's pixels would be counted for another.
  Require(records.size() <= HTAnalysisTextColorer::kMaxCharacters, kErrTooComplex);
  const size_t count = records.size();
  for (uint32_t y = 0; y < geometry.height; ++y) {
    const size_t row = size_t{y} * geometry.row_bytes;
    const uint8_t* pixel = text.data() + row;
    for (uint32_t x = 0; x < geometry.width; ++x, pixel += 3) {
      // Most of the text drawing is its white background: eight such pixels are passed at once.
      while (x + kWhiteRun <= geometry.width && IsWhiteRun(pixel)) {
        x += kWhiteRun, pixel += 3 * kWhiteRun;
      }
      if (x == geometry.width) break;
      if ((pixel[0] | pixel[1] | pixel[2]) & 1) continue;  // the white background
      // Undoes the packing of HTAnalysisTextColorer. Index 300 was painted as red 88, green 4,
      // blue 0, and comes back as 4 << 6 = 256 combined with 88 >> 1 = 44.
      const size_t index = size_t{pixel[2]} << 13 | size_t{pixel[1]} << 6 | pixel[0] >> 1;
      // An even colour need not be a character's code; one beyond the records would index past
      // their end.
      if (index >= count) continue;
      InfoForEachChar& record = records[index];
      ++record.pixels;
      const size_t n = size_t{y} * geometry.width + x;
      if (changed[n / 64] >> (n % 64) & 1) ++record.changed_pixels;
    }
  }

  bool all_visible = true;
  for (InfoForEachChar& record : records) {
    // The comparison is strict: at a ratio of 0.1, a character of 50 pixels is hidden with 5
    // changed and visible with 6. One without pixels is not visible, which includes blanks, so a
    // page with spaces goes on to the walk below.
    record.visible = record.pixels != 0 && static_cast<double>(record.changed_pixels) >
                                               static_cast<double>(record.pixels) * visible_ratio_;
    all_visible = all_visible && record.visible;
  }
  if (all_visible) return;

  {
    // The colorer filled in only the stream and the indices, so this walk has to come before the
    // loop below, which reads bounds, text and white space. The records are passed in page order,
    // and one that the walker cannot reach fails the scan.
    HTContentWalker walker(page_);
    walker.Begin();
    for (InfoForEachChar& record : records) {
      Require(walker.Advance(record.content_stream, record.index, &record), kErrTooComplex);
    }
    walker.Finish();
  }

  // Indices 3, 4 and 7 give the text of 3 and 4 joined, a space, then that of 7. A skipped blank
  // between two hidden words leaves the same gap, so the words stay apart.
  std::optional<uint32_t> last_hidden;
  for (uint32_t i = 0; i < count; ++i) {
    InfoForEachChar& record = records[i];
    // White space is not reported and so not removed either. IsExcluded looks at later records,
    // which is why visibility was settled for all of them first.
    if (record.white_space || record.visible || IsExcluded(i)) continue;
    record.hidden = true;
    Widen(hidden_area_, record.bounds);
    ++hidden_count_;
    if (last_hidden && *last_hidden + 1 != i) hidden_text_ += u' ';
    hidden_text_.append(record.text.data(), record.text_length);
    last_hidden = i;
  }

  // Removal waits until every record is judged, and a page with nothing hidden is not walked
  // again. The records, the count and the text stay as they were found.
  if (hidden_count_ != 0 && remove) {
    HTContentWalker walker(page_);
    walker.Begin();
    for (const InfoForEachChar& record : records) {
      if (record.hidden) walker.MarkForRemoval(record.content_stream, record.index);
    }
    walker.Finish();
  }
}

// Tells whether a character without pixels was merely painted over by a visible one drawn later at
// the same place. If records 5 and 9 share origin and bounds and 9 took all the pixels, 5 is not
// reported. Only positions are compared, not the text.
bool HTPageObjectPrivate::IsExcluded(uint32_t index) const {
  const Vector<InfoForEachChar>& records = characters_->items;
  const InfoForEachChar& record = records[index];
  if (record.pixels != 0) return false;
  const KSFloatRect& b = record.bounds;
  // A box that only touches the crop box, or has no width or height, does not overlap it, so such
  // a character stays reported.
  const bool overlaps = std::max(b.left, crop_box_.left) < std::min(b.right, crop_box_.right) &&
                        std::max(b.bottom, crop_box_.bottom) < std::min(b.top, crop_box_.top);
  if (!overlaps) return false;
  for (size_t j = index + 1; j < records.size(); ++j) {
    const InfoForEachChar& later = records[j];
    if (later.visible && Near(later.origin.x, record.origin.x) &&
        Near(later.origin.y, record.origin.y) && Near(later.bounds.left, b.left) &&
        Near(later.bounds.right, b.right) && Near(later.bounds.bottom, b.bottom) &&
        Near(later.bounds.top, b.top)) {
      return true;
    }
  }
  return false;
}

// The reference is to a member that Reset and a new pass clear, so a caller that needs the text
// longer must copy it.
const std::u16string& HTPageObjectPrivate::GetHiddenText() {
  Scan(false);
  return hidden_text_;
}

// Before a scan the hidden area is still the crop box, so the size may grow once hidden text is
// found outside it.
std::pair<uint32_t, uint32_t> HTPageObjectPrivate::GetPreviewSize(float scale) const {
  const HTBitmapGeometry geometry = HTBitmapGeometry::Make(scale, hidden_area_, Rotation());
  return {geometry.width, geometry.height};
}

// Without the reset a page already scanned would return from Scan at once and keep its hidden
// text.
void HTPageObjectPrivate::RemoveHiddenText() {
  Reset();
  Scan(true);
}

bool HTPageObjectPrivate::HasHiddenText() {
  Scan(false);
  return hidden_count_ != 0;
}

// Exact comparison works because the hidden area starts as a copy of the crop box and changes only
// through Widen. Reset keeps it, so the answer stays true after the text is removed.
bool HTPageObjectPrivate::HasHiddenTextOutsideCropBox() const {
  return hidden_area_.left != crop_box_.left || hidden_area_.bottom != crop_box_.bottom ||
         hidden_area_.right != crop_box_.right || hidden_area_.top != crop_box_.top;
}

HTPreviewImage HTPageObjectPrivate::DrawPreview(float scale, std::optional<Rgb> hidden,
                                                std::optional<Rgb> visible) {
  // Scanned first, since the geometry needs the final hidden area and the colorer needs the
  // recorded streams and their hidden flags.
  Scan(false);
  if (!hidden && !visible) hidden = Rgb{0, 0, 0};
  const HTBitmapGeometry geometry = HTBitmapGeometry::Make(scale, hidden_area_, Rotation());
  HTPreviewTextColorer colorer(characters_, mappers_, hidden, visible);
  HTPageDrawing drawing{page_, geometry, crop_box_};
  HTPreviewImage image{.width = geometry.width,
                       .height = geometry.height,
                       .row_bytes = geometry.row_bytes,
                       .pixels = drawing.Draw(DrawMode::kRecoloredText, true, &colorer)};
  if (hidden) {
    for (const InfoForEachChar& record : characters_->items) {
      HTDrawPreviewMarker(record, image, geometry, *hidden, HTPageDrawing::kPreviewBackground,
                          crop_box_);
    }
  }
  return image;
}

void HTDrawPreviewMarker(const InfoForEachChar& record, HTPreviewImage& image,
                         const HTBitmapGeometry& g, HTPageObject::Rgb color,
                         HTPageObject::Rgb background, const KSFloatRect& crop_box) {
  if (!record.hidden || record.pixels != 0) return;
  // Converting a double that does not fit is undefined, so the range is checked first; NaN fails
  // the check too. The 64-bit result leaves room for the offsets below.
  const auto checked = [](double value) {
    Require(value >= INT32_MIN && value <= INT32_MAX, kErrNumberOutOfRange);
    return static_cast<int64_t>(value);
  };
  const float ox = record.origin.x, oy = record.origin.y;
  const int64_t x = checked(std::ceil(g.a * ox + g.c * oy + g.h));
  const int64_t y = checked(std::ceil(g.b * ox + g.d * oy + g.v));
  const int64_t width = image.width, height = image.height;
  const auto pixel = [&](int64_t column, int64_t row) {
    return image.pixels.data() + row * image.row_bytes + column * 3;
  };
  const bool outside =
      ox < crop_box.left || ox > crop_box.right || oy < crop_box.bottom || oy > crop_box.top;
  if (outside) {
    // The clamped bounds leave no turn for an origin far off the bitmap: at x = -5 the columns
    // would run from 0 to -3.
    for (int64_t row = std::max<int64_t>(y - 2, 0); row <= std::min(y + 2, height - 1); ++row) {
      for (int64_t column = std::max<int64_t>(x - 2, 0); column <= std::min(x + 2, width - 1);
           ++column) {
        // Earlier markers count as well. After one at column 20, which covers 19 to 21, one at 23
        // in the same row is dropped and one at 24 is painted.
        if (!std::equal(background.begin(), background.end(), pixel(column, row))) return;
      }
    }
  }
  for (int64_t row = std::max<int64_t>(y - 1, 0); row <= std::min(y + 1, height - 1); ++row) {
    for (int64_t column = std::max<int64_t>(x - 1, 0); column <= std::min(x + 1, width - 1);
         ++column) {
      std::copy(color.begin(), color.end(), pixel(column, row));
    }
  }
}

uint32_t HTScanPageObject(PDDoc doc, uint32_t page_number, uint16_t remove, KSText* hidden) {
  Require(hidden != nullptr, kErrInternal);
  Require(page_number <= INT32_MAX, kErrBadParameter);
  HTPageObjectPrivate page(doc, static_cast<int32_t>(page_number), 15, 10);
  page.Scan(remove != 0);
  page.Scan(false);
  // The page is scanned once, so after a removal the text and the count still describe what was
  // taken out.
  const std::u16string& text = page.GetHiddenText();
  *hidden = KSTextFromSizedUnicode(text.data(), kKSUTF16HostEndian,
                                   static_cast<int32_t>(text.size() * sizeof(char16_t)));
  return page.hidden_count();
}

}  // namespace zolf
