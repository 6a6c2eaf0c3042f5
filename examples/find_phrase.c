/* Finds a phrase in a PDF file, and prints the page and the quadrilaterals of each place.
 *
 * The library cuts text into words; what counts as a match is up to the host. Here the phrase is
 * cut by the same rules as the pages, and the words must be equal but for punctuation. */
#include <stdio.h>
#include <zolf/atom.h>
#include <zolf/exception.h>
#include <zolf/file_sys.h>
#include <zolf/init.h>
#include <zolf/text_select.h>

/* The same types are left out of the phrase and of the page's words, so "end" in the phrase also
   finds "end." on a page. */
enum { kMaxPhraseWords = 64, kIgnoredTypes = kPDCharSoftHyphen | kPDCharPunctuation };

/* The state shared by main and the callbacks. The first length entries of words hold texts that
   main destroys. */
typedef struct Search {
  KSText words[kMaxPhraseWords];
  int32_t length;
  /* The candidate is one scratch text, refilled for each page word that is compared. */
  KSText phrase, candidate;
  KSPathName path;
  PDDoc doc;
  PDWordFinder finder;
  int matches;
} Search;

/* Called for each word of the phrase. A 65th word has no slot, so the callback returns 0 instead
   of writing past the array. */
static KSBool AddToPhrase(PDWordFinder finder, PDWord word, int32_t page, void* client_data) {
  (void)finder, (void)page;
  Search* search = client_data;
  if (search->length == kMaxPhraseWords) return 0;
  /* The text is stored and counted before it is filled, so main still destroys it if the next call
     raises. */
  KSText text = search->words[search->length] = KSTextNew();
  ++search->length;
  PDWordGetKSText(word, kIgnoredTypes, text);
  return 1;
}

static void ReadPhrase(Search* search, const char* utf8) {
  search->phrase = KSTextFromUnicode(utf8, kKSUTF8);
  const KSUTF16* units = KSTextGetUnicode(search->phrase);
  const uint32_t size = (uint32_t)KSTextGetUnicodeByteLength(search->phrase);
  /* The length is passed in bytes, not in UTF-16 units. */
  if (!PDWordFinderEnumWordsStr(search->finder, units, size, 0, AddToPhrase, search)) {
    KSRaise(kErrBadParameter);
  }
}

/* The caller must make sure that at least length words can be read from this position. */
static KSBool Matches(Search* search, const PDWord* words) {
  for (int32_t i = 0; i < search->length; ++i) {
    PDWordGetKSText(words[i], kIgnoredTypes, search->candidate);
    if (KSTextCmp(search->candidate, search->words[i]) != 0) return 0;
  }
  /* A phrase without words would pass the loop untested and match everywhere, so it counts as no
     match. */
  return search->length > 0;
}

static KSBool PrintQuad(void* client_data, int32_t page, KSFixedQuad* quad) {
  (void)client_data, (void)page;
  /* Goes round the outline from the top left, so neighbouring points in the output share an edge. */
  const KSFixedPoint corners[] = {quad->tl, quad->tr, quad->br, quad->bl};
  for (int i = 0; i < 4; ++i) {
    printf("  %.2f,%.2f", KSFixedToFloat(corners[i].h), KSFixedToFloat(corners[i].v));
  }
  return putchar('\n') != EOF;
}

static void SearchPage(Search* search, int32_t number) {
  PDWord first;
  PDWord* words;
  int32_t count;
  PDPage page = PDDocAcquirePage(search->doc, number);
  PDWordFinderAcquireVisibleWordList(search->finder, number, NULL, &first, &words, NULL, &count);
  /* With 5 words on the page and 2 in the phrase, i runs from 0 to 3. It moves one word at a time,
     so matches may overlap: "a a" is found twice in "a a a". */
  for (int32_t i = 0; i + search->length <= count; ++i) {
    if (!Matches(search, words + i)) continue;
    ++search->matches;
    printf("page %d\n", number + 1);
    PDTextSelect selection = PDWordCreateTextSelect(page, words + i, (uint32_t)search->length);
    PDTextSelectEnumQuads(selection, PrintQuad, NULL);
    PDTextSelectDestroy(selection);
  }
  /* The words belong to the finder's list for this page, so the list is released only after the
     last selection is made. */
  PDWordFinderReleaseWordList(search->finder, number);
  PDPageRelease(page);
}

int main(int argc, char** argv) {
  /* Static storage starts as zeros, so after an early error the clean-up sees a length of 0 and a
     NULL path. */
  static Search search;
  ZolfInitData data = {.size = sizeof data};
  if (argc != 3) {
    fputs("usage: find_phrase FILE PHRASE\n", stderr);
    return 2;
  }
  if (ZolfInit(&data) != 0) return 2;

  KS_TRY {
    search.path = KSFileSysCreatePathName(NULL, KSAtomFromString("Cstring"), argv[1], NULL);
    search.doc = PDDocOpen(search.path, NULL, NULL, /*repair=*/1);
    /* Selections read through the document's own finder, so each page is cut only once. */
    search.finder = PDDocGetWordFinder(search.doc, kPDWordFinderDefaultVersion);
    search.candidate = KSTextNew();
    ReadPhrase(&search, argv[2]);
    for (int32_t page = 0; page < PDDocGetNumPages(search.doc); ++page) SearchPage(&search, page);
    PDDocClose(search.doc);
  }
  /* An error also clears the matches already printed, so the program exits with 1, as it does when
     nothing is found. */
  KS_HANDLER {
    char message[256] = "";
    fprintf(stderr, "%s\n", KSGetErrorString(KS_ERROR_CODE, message, sizeof message));
    search.matches = 0;
  }
  KS_END_TRY

  for (int32_t i = 0; i < search.length; ++i) KSTextDestroy(search.words[i]);
  KSTextDestroy(search.phrase);
  KSTextDestroy(search.candidate);
  if (search.path) KSFileSysReleasePathName(NULL, search.path);
  ZolfTerm();
  return search.matches > 0 ? 0 : 1;
}
