/* zolf-demo redact: marks each hit of a phrase, or an area, as a Redact annotation, applies the
 * marks and saves the document in full. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/redaction.h"
#include "zolf/save.h"
#include "zolf/text.h"
#include "zolf/word_finder.h"

/* Finds what is to be removed, turns it into Redact annotations and writes the result only if
   applying them succeeds. RunRedact fills a Request from the arguments; phrases go through
   MarkPhrases and areas through MarkArea, and both end in Mark, which creates the annotation and
   adds it to the shared Marks list. Areas are checked against the page count before anything is
   marked. The list goes to RedactApply after the last mark is made, and the save follows. Most
   cleanup hangs on Own and ReleaseTo, but the growing list of annotations is released by hand
   until it is complete. */
enum { kAlgorithmVersion = 3, kMostQuads = 4096 };

/* Two opposite corners as typed, in either order; MarkArea sorts them. */
typedef struct Area {
  int page; /* from 0 */
  double x0, y0, x1, y1;
} Area;

/* The strings point into the argument array and are not copied. rgb counts only when fill is set,
   and open carries nothing but the password. */
typedef struct Request {
  const char* in;
  const char* out;
  const char** phrases;
  int phrase_count;
  Area* areas;
  int area_count;
  bool fill, keep_marks, marks;
  int rgb[3];
  Options open;
} Request;

/* The marks made so far, to apply. */
typedef struct Marks {
  /* Grown with realloc and so liable to move: it is handed to Own only once no more marks will be
     added. */
  PDAnnot* annots;
  uint32_t count, capacity;
} Marks;

static void Free(void* block) { free(block); }
static void DestroyFinder(void* finder) { PDWordFinderDestroy(finder); }
static void ReleaseWords(void* finder) { PDWordFinderReleaseWordList(finder, 0); }

/* Reads exactly count numbers from 0 to 255, with the separator between them and nothing after the
   last. For three numbers "255,0,10" passes, while "255,0" fails because the second number is
   followed by the end of the text. */
static bool ReadInts(const char* text, int* values, int count, char separator) {
  for (int i = 0; i < count; ++i) {
    char* end;
    const long value = strtol(text, &end, 10);
    if (end == text || value < 0 || value > 255) return false;
    values[i] = (int)value;
    if (i + 1 < count && *end != separator) return false;
    text = end + 1;
    if (i + 1 == count && *end != '\0') return false;
  }
  return true;
}

static bool ReadArea(const char* text, Area* area) {
  char rest;
  int page;
  /* The extra %c catches trailing text: "2:10,20,110,40" converts 5 items, and a letter after the
     40 makes it 6 and is refused. The width in %9d keeps the page number within an int. */
  if (sscanf(text, "%9d:%lf,%lf,%lf,%lf%c", &page, &area->x0, &area->y0, &area->x1, &area->y1,
             &rest) != 5 ||
      page < 1) {
    return false;
  }
  /* The library takes 16.16 fixed numbers: a coordinate beyond them would wrap round. */
  const double values[] = {area->x0, area->y0, area->x1, area->y1};
  for (int i = 0; i < 4; ++i) {
    /* Written as a negated range so that a NaN, which sscanf can read and which fails every
       comparison, is refused as well. */
    if (!(values[i] >= -32767.0 && values[i] <= 32767.0)) return false;
  }
  area->page = page - 1;
  return true;
}

static bool ReadRequest(const Options* options, Request* request) {
  const int count = options->raw_count;
  char** arguments = options->raw;
  /* One argument adds at most one phrase or area, so these arrays never need to grow. The extra
     element keeps the size above zero when there are no arguments. */
  request->phrases = Own(calloc((size_t)count + 1, sizeof *request->phrases), Free);
  request->areas = Own(calloc((size_t)count + 1, sizeof *request->areas), Free);
  int operands = 0;
  for (int i = 0; i < count; ++i) {
    const char* argument = arguments[i];
    const bool has_value = i + 1 < count;
    if (strcmp(argument, "--keep-marks") == 0) {
      request->keep_marks = true;
    } else if (strcmp(argument, "--marks") == 0) {
      request->marks = true;
    } else if (strcmp(argument, "--phrase") == 0 && has_value && arguments[i + 1][0]) {
      /* Only a phrase of at least one byte gets here. MarkPhrases depends on it: with a size of 0,
         its index at + size - 1 would fall before the hit. */
      request->phrases[request->phrase_count++] = arguments[++i];
    } else if (strcmp(argument, "--area") == 0 && has_value) {
      if (!ReadArea(arguments[++i], &request->areas[request->area_count++])) return false;
    } else if (strcmp(argument, "--fill") == 0 && has_value) {
      if (!ReadInts(arguments[++i], request->rgb, 3, ',')) return false;
      request->fill = true;
    } else if (strcmp(argument, "--password") == 0 && has_value) {
      request->open.password = arguments[++i];
    } else if (!TakeInOut(argument, &request->in, &request->out, &operands)) {
      return false;
    }
  }
  /* Both files are required, and at least one thing to redact: a phrase, an area or the marks
     already in the document. */
  return operands == 2 && (request->phrase_count || request->area_count || request->marks);
}

/* The cast cuts towards zero, so half a unit is added away from zero first to round to the
   nearest. 1.5 becomes 98304. The value must already be in the range that ReadArea checks. */
static KSFixed ToFixed(double value) {
  return (KSFixed)(value * 65536.0 + (value < 0 ? -0.5 : 0.5));
}

static void PrintRect(int page, const KSFixedRect* r) {
  printf("%d %.2f %.2f %.2f %.2f\n", page + 1, r->left / 65536.0, r->bottom / 65536.0,
         r->right / 65536.0, r->top / 65536.0);
}

/* The box of one quadrilateral. */
static KSFixedRect QuadBox(const KSFixedQuad* q) {
  /* The text may be turned, so no corner can be taken for the leftmost or the highest: all four
     are compared. */
  const KSFixedPoint corners[] = {q->tl, q->tr, q->bl, q->br};
  KSFixedRect box = {
      .left = corners[0].h, .top = corners[0].v, .right = corners[0].h, .bottom = corners[0].v};
  for (int i = 1; i < 4; ++i) {
    if (corners[i].h < box.left) box.left = corners[i].h;
    if (corners[i].h > box.right) box.right = corners[i].h;
    if (corners[i].v < box.bottom) box.bottom = corners[i].v;
    if (corners[i].v > box.top) box.top = corners[i].v;
  }
  return box;
}

/* Makes one mark over the quadrilaterals and prints the box of each: what the mark removes is the
 * quadrilaterals, not the rectangle around them (a phrase broken over two lines covers the end of
 * one and the start of the next, and none of the text between). */
static void Mark(PDDoc doc, const Request* request, int page, KSFixedQuad* quads, uint32_t count,
                 Marks* marks) {
  RedactColorValue color = {kRedactColorRGB, {0, 0, 0, 0}};
  /* Scales 0 to 255 onto 0 to 65536, which is 1.0 in 16.16, rounding to the nearest: 255 gives
     65536 and 128 gives 32897. The fourth value stays 0, as RGB has three. */
  for (int i = 0; i < 3; ++i) color.value[i] = (KSFixed)((request->rgb[i] * 65536 + 127) / 255);
  RedactRegionDesc desc = {.size = sizeof desc,
                           .page = page,
                           .quads = quads,
                           .numQuads = count,
                           .color = request->fill ? &color : NULL};
  /* Room is made before the annotation is created, so that a failed allocation cannot leave an
     annotation in the document that the list lacks. */
  if (marks->count == marks->capacity) {
    const uint32_t capacity = marks->capacity ? 2 * marks->capacity : 64;
    PDAnnot* grown = realloc(marks->annots, capacity * sizeof *grown);
    if (!grown) KSRaise(kErrNoMemory);
    marks->annots = grown;
    marks->capacity = capacity;
  }
  const PDAnnot annot = RedactCreateAnnots(doc, &desc);
  marks->annots[marks->count++] = annot;
  for (uint32_t i = 0; i < count; ++i) {
    const KSFixedRect box = QuadBox(&quads[i]);
    PrintRect(page, &box);
  }
}

/* The text of one page and, in step with it, the index of the word that each byte comes from. Both
   arrays have capacity elements. */
typedef struct PageText {
  char* text;
  int32_t* owner;
  size_t capacity;
} PageText;

static void FreePageText(void* thing) {
  PageText* page_text = thing;
  free(page_text->text);
  free(page_text->owner);
  free(page_text);
}

static void Reserve(PageText* page_text, size_t size) {
  if (size <= page_text->capacity) return;
  size_t capacity = page_text->capacity ? page_text->capacity : 1024;
  while (capacity < size) capacity *= 2;
  /* Each new pointer is stored as soon as its realloc succeeds, even if the other fails, because
     the old block is gone by then and FreePageText would free it again. The capacity changes only
     when both arrays have grown. */
  char* text = realloc(page_text->text, capacity);
  if (text) page_text->text = text;
  int32_t* owner = realloc(page_text->owner, capacity * sizeof *owner);
  if (owner) page_text->owner = owner;
  if (!text || !owner) KSRaise(kErrNoMemory);
  page_text->capacity = capacity;
}

/* Case-insensitive for ASCII letters; other bytes must match exactly. */
static bool SameAt(const char* text, const char* phrase) {
  /* Text that ends first stops the loop too, since its terminator differs from any byte of the
     phrase. The casts are needed because tolower must not be given a negative char. */
  for (; *phrase; ++text, ++phrase) {
    if (tolower((unsigned char)*text) != tolower((unsigned char)*phrase)) return false;
  }
  return true;
}

/* The client that acquires pages' content; any address that is the demo's own will do. */
static char client;

/* Why the page's content cannot be read, or kNoError. */
static KSErrorCode Unreadable(PDDoc doc, int page) {
  volatile KSErrorCode code = kNoError;
  const size_t mark = OwnedMark();
  PDPage handle = AcquirePage(doc, page);
  /* The content is acquired only to see whether that raises an error, and is given back at once. */
  KS_TRY {
    PDPageAcquirePDEContent(handle, &client);
    PDPageReleasePDEContent(handle, &client);
  }
  KS_HANDLER { code = KS_ERROR_CODE; }
  KS_END_TRY
  ReleaseTo(mark);
  return code;
}

/* Marks the phrases on the page. A page without words whose content cannot be read may show
 * them all the same: then the code of why it cannot be read is returned, and nothing is marked. */
static KSErrorCode MarkPhrases(PDDoc doc, PDWordFinder finder, int page, const Request* request,
                               Marks* marks) {
  PDWord first;
  PDWord* words;
  int32_t count;
  const size_t mark = OwnedMark();
  PDWordFinderAcquireWordList(finder, page, &first, &words, NULL, &count);
  /* What is owned here is the word list, not the finder: each way out releases the list through
     ReleaseTo, and the finder lives on for the next page. */
  Own(finder, ReleaseWords);
  if (count == 0) {
    const KSErrorCode code = Unreadable(doc, page);
    ReleaseTo(mark);
    return code;
  }
  /* The page's words joined by spaces, and the word that each byte comes from. */
  PageText* page_text = Own(calloc(1, sizeof(PageText)), FreePageText);
  size_t length = 0;
  KSText word_text = OwnText(KSTextNew());
  for (int32_t w = 0; w < count; ++w) {
    PDWordGetKSText(words[w], kPDCharIgnorable, word_text);
    /* Most words are ASCII, which is its own UTF-8: only the others are converted. */
    const KSUTF16* units = KSTextGetUnicode(word_text);
    size_t size = 0;
    while (units[size] != 0 && units[size] < 0x80) ++size;
    if (units[size] == 0) {
      /* The 2 bytes more are for the space after the word and the terminator after the last one. */
      Reserve(page_text, length + size + 2);
      for (size_t i = 0; i < size; ++i) page_text->text[length + i] = (char)units[i];
    } else {
      /* A mark of its own for each word, so that converted strings do not pile up over the page.
         The bytes are copied before the release. */
      const size_t word_mark = OwnedMark();
      const char* utf8 = Utf8Of(word_text);
      size = strlen(utf8);
      Reserve(page_text, length + size + 2);
      memcpy(page_text->text + length, utf8, size);
      ReleaseTo(word_mark);
    }
    for (size_t i = 0; i < size; ++i) page_text->owner[length + i] = w;
    length += size;
    page_text->text[length] = ' ';
    /* The space counts as part of the word before it, so every byte of the text has an owner. */
    page_text->owner[length++] = w;
  }
  Reserve(page_text, length + 1);
  page_text->text[length] = '\0';
  const char* text = page_text->text;
  const int32_t* owner = page_text->owner;
  KSFixedQuad* quads = Own(malloc(kMostQuads * sizeof *quads), Free);
  for (int p = 0; p < request->phrase_count; ++p) {
    const char* phrase = request->phrases[p];
    const size_t size = strlen(phrase);
    /* The sum is compared, not length - size, which would wrap round for a phrase longer than the
       page's text. */
    for (size_t at = 0; at + size <= length; ++at) {
      if (!SameAt(text + at, phrase)) continue;
      uint32_t quad_count = 0;
      /* Whole words are marked, even where the phrase covers only part of one. On "Top secret
         plan" the phrase "secret plan" is found at 4 with size 11; owner[4] is 1 and owner[14] is
         2, so the quadrilaterals of words 1 and 2 are taken. */
      for (int32_t w = owner[at]; w <= owner[at + size - 1] && quad_count < kMostQuads; ++w) {
        KSFixedQuad quad;
        /* One word can have several quadrilaterals; the call returns false when there is no nth
           one. */
        for (int16_t n = 0; quad_count < kMostQuads && PDWordGetNthQuad(words[w], n, &quad); ++n) {
          quads[quad_count++] = quad;
        }
      }
      if (quad_count) Mark(doc, request, page, quads, quad_count, marks);
      /* Goes on after the hit, with the loop's own step adding the last 1, so hits of one phrase
         do not overlap: "aa" is found in "aaaa" at 0 and 2. */
      at += size - 1;
    }
  }
  ReleaseTo(mark);
  return kNoError;
}

static void MarkArea(PDDoc doc, const Request* request, const Area* area, Marks* marks) {
  /* The corners are put in order here, so left is never beyond right, nor bottom above top. */
  const KSFixed l = ToFixed(area->x0 < area->x1 ? area->x0 : area->x1);
  const KSFixed r = ToFixed(area->x0 < area->x1 ? area->x1 : area->x0);
  const KSFixed b = ToFixed(area->y0 < area->y1 ? area->y0 : area->y1);
  const KSFixed t = ToFixed(area->y0 < area->y1 ? area->y1 : area->y0);
  KSFixedQuad quad = {{l, t}, {r, t}, {l, b}, {r, b}};
  Mark(doc, request, area->page, &quad, 1, marks);
}

/* The Redact annotations that the document holds already, printed as they are applied. */
static void PrintMarks(PDDoc doc) {
  const int pages = PDDocGetNumPages(doc);
  const KSAtom redact = KSAtomFromString("Redact");
  for (int page = 0; page < pages; ++page) {
    const size_t mark = OwnedMark();
    PDPage handle = AcquirePage(doc, page);
    for (int32_t a = 0; a < PDPageGetNumAnnots(handle); ++a) {
      const PDAnnot annot = PDPageGetAnnot(handle, a);
      if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != redact) continue;
      KSFixedRect rect;
      PDAnnotGetRect(annot, &rect);
      PrintRect(page, &rect);
    }
    ReleaseTo(mark);
  }
}

int RunRedact(const Options* options) {
  Request request = {0};
  if (!ReadRequest(options, &request)) return kExitUsage;
  PDDoc doc = OpenDocument(request.in, &request.open);
  const int pages = PDDocGetNumPages(doc);
  Marks* marks = Own(calloc(1, sizeof(Marks)), Free);
  /* Done before any marking, so a bad page number ends the run with the document unchanged. Pages
     count from 0 here, hence >= in the test and + 1 in the message. */
  for (int i = 0; i < request.area_count; ++i) {
    if (request.areas[i].page >= pages) {
      Report(kErrBadParameter, "page %d is past the last page", request.areas[i].page + 1);
      free(marks->annots);
      return kExitFailure;
    }
  }
  /* Comes before any new mark is made. Mark prints its own boxes, so later this would print those
     a second time. */
  if (request.marks) PrintMarks(doc);
  if (request.phrase_count) {
    PDWordFinder finder =
        Own(PDDocCreateWordFinderEx(doc, kAlgorithmVersion, true, NULL), DestroyFinder);
    for (int page = 0; page < pages; ++page) {
      const KSErrorCode unreadable = MarkPhrases(doc, finder, page, &request, marks);
      if (unreadable) {
        ReportProblems(doc);
        Report(unreadable,
               "page %d cannot be read, so the phrases on it cannot be found; %s was not written",
               page + 1, request.out);
        /* The list is not yet in the hands of Own, so this early return has to free it. */
        free(marks->annots);
        return kExitFailure;
      }
      ShowProgress("Finding", page + 1, pages);
    }
  }
  for (int i = 0; i < request.area_count; ++i) MarkArea(doc, &request, &request.areas[i], marks);
  /* The last mark is made and the array will not move again, so it can now be owned, which covers
     the returns below. */
  if (marks->annots) Own(marks->annots, Free);
  if (request.marks || marks->count) {
    RedactProgressRec progress = {
        .size = sizeof progress, .monitor = ProgressMonitor(), .monitorData = "Redacting"};
    /* With request.marks no list is passed: the new annotations are in the document beside the
       older ones, and all are to be applied. Otherwise only those made in this run are named. */
    RedactApplyOptions apply = {.size = sizeof apply,
                                .annots = request.marks ? NULL : marks->annots,
                                .numAnnots = request.marks ? 0 : marks->count,
                                .keepAnnots = request.keep_marks,
                                .progress = &progress};
    /* A redaction that is not sure to be whole is not saved: the library's problems say what
     * was left. */
    volatile KSBool applied = false;
    KS_TRY { applied = RedactApply(doc, &apply); }
    KS_HANDLER {
      ReportProblems(doc);
      Report(KS_ERROR_CODE, "the redaction failed; %s was not written", request.out);
      return kExitFailure;
    }
    KS_END_TRY
    if (!applied && !request.marks) {
      /* Reached only without request.marks. With it, a result of false is let through, since the
         document may hold no marks at all. */
      ReportProblems(doc);
      Report(kErrInternal, "no page was redacted; %s was not written", request.out);
      return kExitFailure;
    }
  }
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(request.out),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  /* A full save writes the file anew. An incremental one would append to the old bytes and leave
     the removed content readable in them. */
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(doc, &params);
  ReportProblems(doc);
  return kExitSuccess;
}
