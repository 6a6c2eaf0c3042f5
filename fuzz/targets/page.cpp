// Draws a file's first page and finds its words: content, fonts, functions, images and annotations.

#include "zolf/page.h"

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/draw.h"
#include "zolf/word_finder.h"

namespace zolf::fuzz {
namespace {

constexpr int kSide = 128;

// At a scale of one sixth, the 128 pixels of a side cover 768 units of the page.
void Draw(PDDoc doc) {
  const PDPage page = PDDocAcquirePage(doc, 0);
  const ScopeExit release([&] { PDPageRelease(page); });
  const KSFixedMatrix zoom = {kKSFixedOne / 6, 0, 0, kKSFixedOne / 6, 0, 0};
  const KSFixedRect area = {0, kSide * kKSFixedOne, kSide * kKSFixedOne, 0};
  // Three components of 8 bits per pixel make 49152 bytes; the size passed to the draw call must
  // stay equal to this.
  Bytes pixels(kSide * kSide * 3);
  PDPageDrawContentsToMemory(page, kPDDrawAnnots, &zoom, nullptr,
                             kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage, atoms::DeviceRGB, 8,
                             &area, pixels.data(), kSide * kSide * 3, nullptr, nullptr);
}

// Building the list is the whole exercise: its words and count are not read. If acquiring raises,
// the release is skipped but the finder is still destroyed.
void FindWords(PDDoc doc, int16_t algorithm) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, algorithm, true, nullptr);
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  PDWord first;
  PDWord* sorted;
  int32_t count;
  PDWordFinderAcquireWordList(finder, 0, &first, &sorted, nullptr, &count);
  PDWordFinderReleaseWordList(finder, 0);
}

}  // namespace

void Run(ByteSpan input) {
  const OpenDocument doc(input);
  // Drawing and each word finder run under separate Trys, so a page that can't be drawn still has
  // its words found.
  Try([&] { Draw(doc); });
  for (const int16_t algorithm : {2, 3, 4}) Try([&] { FindWords(doc, algorithm); });
}

}  // namespace zolf::fuzz
