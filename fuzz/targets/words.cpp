// Finds the words of a file's first pages with each version of the word finder, and asks each word
// for its text, quads and styles. The file's bytes, as UTF-16, are also cut into words.

#include "zolf/word.h"

#include "runtime/containers.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/page.h"
#include "zolf/word_finder.h"

namespace zolf::fuzz {
namespace {

constexpr int kMostPages = 3;
// Applies to the page lists in FindWords; CutText sets no such limit.
constexpr int32_t kMostWords = 2000;
constexpr int16_t kVersions[] = {1, 2, 3, 4};

// Serves both the words of a page list and those handed to the callback in CutText, so it needs
// only the finder and the word.
void AskWord(PDWordFinder finder, PDWord word) {
  char text[256];
  PDWordGetString(word, text, sizeof text);
  uint16_t types[256];
  PDWordGetCharacterTypes(word, types, PDWordGetLength(word));
  PDWordGetAttr(word);
  KSFixedQuad quad;
  for (int16_t n = 0; n < PDWordGetNumQuads(word); ++n) PDWordGetNthQuad(word, n, &quad);
  const uint32_t characters = PDWordGetNumHiliteChar(word);
  for (uint32_t index = 0; index < characters; ++index) {
    PDWordGetCharQuad(word, index, &quad);
    PDWordGetByteIdxFromHiliteChar(word, index);
    // A style or font that can't be had for one character leaves the others to be asked.
    Try([&] { PDStyleGetFont(PDWordGetNthCharStyle(finder, word, static_cast<int32_t>(index))); });
  }
  int16_t starts[64];
  // The capacity is counted in elements, 64, not in bytes as for the text above.
  PDWordGetStyleTransition(word, starts, static_cast<int16_t>(std::size(starts)));
}

void FindWords(PDDoc doc, int16_t version, int32_t page) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, version, version > 2, nullptr);
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  PDWord first;
  PDWord* reading;
  PDWord* xy;
  int32_t count = 0;
  PDWordFinderAcquireWordList(finder, page, &first, &reading, &xy, &count);
  // Registered only once the list is acquired, and after destroy, so on leaving the list is
  // released first and the finder destroyed last.
  const ScopeExit release([&] { PDWordFinderReleaseWordList(finder, page); });
  // Both arrays are indexed up to the same bound: with 5000 words, the first 2000 entries of each
  // are visited.
  for (int32_t i = 0; i < std::min(count, kMostWords); ++i) {
    AskWord(finder, reading[i]);
    PDWordIsRotated(xy[i]);
  }
}

void CutText(PDDoc doc, int16_t version, ByteSpan input) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, version, true, nullptr);
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  // Two bytes make a unit, low byte first, so 41 00 becomes 0x0041. An odd last byte is dropped:
  // five bytes give two units.
  Vector<KSUTF16> text(input.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<KSUTF16>(input[2 * i] | input[2 * i + 1] << 8);
  }
  PDWordFinderEnumWordsStr(
      finder, text.data(), static_cast<uint32_t>(text.size() * 2), 0,
      [](PDWordFinder finder, PDWord word, int32_t, void*) -> KSBool {
        AskWord(finder, word);
        return true;
      },
      nullptr);
}

}  // namespace

void Run(ByteSpan input) {
  {
    // The cutting needs a document but none of its content, so an empty one serves, and it runs
    // even for input that is no readable file.
    const PDDoc empty = PDDocCreate();
    const ScopeExit close([&] { PDDocClose(empty); });
    for (const int16_t version : {3, 4}) Try([&] { CutText(empty, version, input); });
  }
  const OpenDocument doc(input);
  const int pages = std::min(PDDocGetNumPages(doc), kMostPages);
  for (const int16_t version : kVersions) {
    // Each pairing of version and page gets its own finder and Try: at most twelve, none stopped
    // by another's failure.
    for (int32_t page = 0; page < pages; ++page) Try([&] { FindWords(doc, version, page); });
  }
}

}  // namespace zolf::fuzz
