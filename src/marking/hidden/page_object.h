// One page's scan for the text that it does not show. The page is drawn three times, whole,
// without its text and with only its text in colours that number the characters, and each
// character whose pixels barely change the whole drawing is hidden.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "marking/hidden/bitmap_geometry.h"
#include "marking/hidden/char_records.h"
#include "runtime/bytes.h"
#include "zolf/page.h"
#include "zolf/text.h"

namespace zolf {

// A picture made by the preview: RGB, 3 bytes a pixel, rows of `row_bytes`.
struct HTPreviewImage {
  uint32_t width = 0, height = 0, row_bytes = 0;
  Bytes pixels;
};

class HTPageObject {
 public:
  using Rgb = std::array<uint8_t, 3>;

  virtual ~HTPageObject() = default;
  virtual uint32_t GetZero() const = 0;
  virtual PDPage GetPage() const = 0;
  virtual int32_t GetPageNumber() const = 0;
  // Scans if that was not done yet. UTF-16 in page order, one space between runs that do not follow
  // each other.
  virtual const std::u16string& GetHiddenText() = 0;
  // The size of the preview at that scale; does not scan.
  virtual std::pair<uint32_t, uint32_t> GetPreviewSize(float scale) const = 0;
  // Only the text, on grey with the crop box white: hidden characters in `hidden`, the others in
  // `visible`, each in its own colour where no colour is given. Without either colour hidden ones
  // are black. Hidden characters that cover no pixel get a small marker.
  virtual HTPreviewImage DrawPreview(float scale, std::optional<Rgb> hidden,
                                     std::optional<Rgb> visible) = 0;
  // Scans again and takes the hidden characters out of the page's content.
  virtual void RemoveHiddenText() = 0;
  virtual bool IsScanned() const = 0;
  virtual bool HasHiddenText() = 0;
  // Whether a hidden character lay outside the crop box; does not scan.
  virtual bool HasHiddenTextOutsideCropBox() const = 0;
};

class HTPageObjectPrivate final : public HTPageObject {
 public:
  // Raises as PDDocAcquirePage does. `tolerance` is the most a channel may differ and still
  // match; a character shows when more than `percent` % of its pixels change.
  HTPageObjectPrivate(PDDoc doc, int32_t page_number, uint8_t tolerance, double percent);
  ~HTPageObjectPrivate() override;
  HTPageObjectPrivate(const HTPageObjectPrivate&) = delete;
  HTPageObjectPrivate& operator=(const HTPageObjectPrivate&) = delete;

  // Runs analysis passes until one completes, unless one did; with `remove`, that pass takes the
  // hidden characters out. Out of memory retries at three quarters of the scale, a few times.
  void Scan(bool remove);
  // Forgets the last scan, but not the hidden area.
  void Reset();
  uint32_t hidden_count() const { return hidden_count_; }
  const CharRecords& characters() const { return *characters_; }
  const KSFloatRect& hidden_area() const { return hidden_area_; }

  uint32_t GetZero() const override { return 0; }
  PDPage GetPage() const override { return page_; }
  int32_t GetPageNumber() const override { return page_number_; }
  const std::u16string& GetHiddenText() override;
  std::pair<uint32_t, uint32_t> GetPreviewSize(float scale) const override;
  HTPreviewImage DrawPreview(float scale, std::optional<Rgb> hidden,
                             std::optional<Rgb> visible) override;
  void RemoveHiddenText() override;
  bool IsScanned() const override { return scanned_; }
  bool HasHiddenText() override;
  bool HasHiddenTextOutsideCropBox() const override;

 private:
  class Pass;

  void AnalysePass(bool remove, float scale);
  bool IsExcluded(uint32_t index) const;
  int32_t Rotation() const;

  PDPage page_;
  int32_t page_number_;
  PDDoc doc_;
  uint8_t tolerance_;
  double visible_ratio_;
  KSFloatRect crop_box_;
  Ref<CharRecords> characters_ = MakeRef<CharRecords>();
  Ref<CharMappers> mappers_ = MakeRef<CharMappers>();
  bool scanned_ = false;
  uint32_t hidden_count_ = 0;
  std::u16string hidden_text_;
  KSFloatRect hidden_area_;
};

// Paints a 3 × 3 marker at the origin of a hidden character that covers no pixel. Outside the crop
// box it is painted only where the 5 × 5 area around it is all background.
void HTDrawPreviewMarker(const InfoForEachChar& record, HTPreviewImage& image,
                         const HTBitmapGeometry& geometry, HTPageObject::Rgb color,
                         HTPageObject::Rgb background, const KSFloatRect& crop_box);

// Runs analysis passes, starting at `scale`, until one completes. A pass that fails with code 0
// runs again at the same scale, one that runs out of memory at three quarters of it; any other
// failure, or the last of a few tries, is raised with its code.
void HTRunScanPasses(float scale, const std::function<void(float scale)>& pass);

// The number of hidden characters of page `page_number` (from 0), and their text in `hidden`, a
// new text that the caller owns; with `remove`, they are taken out of the page. Raises
// kErrInternal without a place for the text.
uint32_t HTScanPageObject(PDDoc doc, uint32_t page_number, uint16_t remove, KSText* hidden);

}  // namespace zolf
