/* zolf-demo text: the words of each page in reading order, as UTF-8. */
#include <stdio.h>

#include "demo.h"
#include "zolf/word_finder.h"

/* Version 3 goes by the layout, and so reads tagged and untagged documents alike. */
enum { kAlgorithmVersion = 3 };

static void DestroyFinder(void* finder) { PDWordFinderDestroy(finder); }

/* The page number plays no part in a release. */
static void ReleaseWords(void* finder) { PDWordFinderReleaseWordList(finder, 0); }

static void PrintPage(PDWordFinder finder, int page, KSText text) {
  PDWord first;
  PDWord* words;
  int32_t count;
  const size_t mark = OwnedMark();
  PDWordFinderAcquireVisibleWordList(finder, page, NULL, &first, &words, NULL, &count);
  Own(finder, ReleaseWords);
  for (int32_t i = 0; i < count; ++i) {
    const size_t word_mark = OwnedMark();
    PDWordGetKSText(words[i], kPDCharIgnorable, text);
    fputs(Utf8Of(text), stdout);
    ReleaseTo(word_mark);
    const uint16_t attributes = PDWordGetAttr(words[i]);
    if (attributes & kPDWordEndsLine || i == count - 1) {
      putchar('\n');
    } else if (attributes & kPDWordBeforeSpace) {
      putchar(' ');
    }
  }
  ReleaseTo(mark);
}

int RunText(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  PDWordFinder finder =
      Own(PDDocCreateWordFinderEx(doc, kAlgorithmVersion, true, NULL), DestroyFinder);
  KSText text = OwnText(KSTextNew());
  for (int page = first; page <= last; ++page) {
    PrintPage(finder, page, text);
    ShowProgress("Reading", page - first + 1, last - first + 1);
  }
  ReportProblems(doc);
  return kExitSuccess;
}
