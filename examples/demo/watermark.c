/* zolf-demo watermark: a text or a page stamped onto pages, in front of or behind their content.
 *
 *   watermark IN OUT (--text T [--font NAME] [--size PT] [--color R,G,B] | --page FILE[:N])
 *             [--behind] [--pages RANGES] [--align H,V] [--offset X,Y [--fractions]]
 *             [--scale S] [--rotate DEG] [--opacity O] [--fixed-print]
 *             [--screen on|off] [--print on|off]
 *
 * H and V are 0 (left, top), 1 (centre), 2 (right, bottom) or 3 (stretch). RANGES such as
 * "1-3, 5; 8-" are read by the library, and each range is one addition. Without --fixed-print the
 * addition is page content on a layer that viewers can switch; with it, a Watermark annotation.
 * OUT is saved in full. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/save.h"
#include "zolf/text.h"
#include "zolf/watermark.h"

/* Index into the function table that RunWatermark fetches; the entry is cast to
   PDCDParsePageRangesProc there, so number and type must change together. */
enum { kParsePageRangesSelector = 409 };

/* What the command line asks for. After ReadStamp succeeds, exactly one of text and page_file is
   set. The strings point into the argument list, except a page_file that had its ":N" cut off,
   which is an owned copy. */
typedef struct Stamp {
  const char* text;
  const char* font;
  double size;
  /* Red, green and blue from 0 to 255; TextParamsOf turns them into fixed-point numbers. */
  int color[3];
  const char* page_file;
  int page_number; /* from 1 */
  /* NULL when --pages is not given; the range in params then covers the whole document. */
  const char* pages;
  const char* password;
  WatermarkParams params;
} Stamp;

/* Accepts two numbers with one comma between them and nothing after, such as "10,-5". The isfinite
   tests refuse "inf" and "nan", which strtod itself accepts. */
static bool ReadPair(const char* text, double* a, double* b) {
  char* end;
  *a = strtod(text, &end);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  *b = strtod(second, &end);
  return end != second && *end == '\0' && isfinite(*a) && isfinite(*b);
}

/* The two tests on end refuse a string with no number in it and one with a tail, such as "12pt". */
static bool ReadReal(const char* text, double* value) {
  char* end;
  *value = strtod(text, &end);
  return end != text && *end == '\0' && isfinite(*value);
}

/* The comma operator stores the switch and then returns true; for other words the value stays as
   it was. */
static bool ReadSwitch(const char* text, KSBool* value) {
  if (strcmp(text, "on") == 0) return *value = true, true;
  if (strcmp(text, "off") == 0) return *value = false, true;
  return false;
}

/* The trailing %c must fail to convert: "255,0,0" gives 3, while "255,0,0x" gives 4 and is
   refused. %3d stops after three characters, so in "1000,0,0" the comma is looked for at the last
   0 and the scan ends with 1. */
static bool ReadColor(const char* text, int color[3]) {
  char rest;
  return sscanf(text, "%3d,%3d,%3d%c", &color[0], &color[1], &color[2], &rest) == 3 &&
         color[0] >= 0 && color[0] <= 255 && color[1] >= 0 && color[1] <= 255 && color[2] >= 0 &&
         color[2] <= 255;
}

/* Each number is a single digit, so "12,1" fails at the comma. The parameters are written only
   after both digits have passed. */
static bool ReadAlign(const char* text, WatermarkParams* params) {
  unsigned h, v;
  char rest;
  if (sscanf(text, "%1u,%1u%c", &h, &v, &rest) != 2 || h > 3 || v > 3) return false;
  params->horizontalAlign = (uint16_t)h;
  params->verticalAlign = (uint16_t)v;
  return true;
}

/* The defaults that --virtual-watermark shares with "--text T --fixed-print". */
static void DefaultStamp(Stamp* stamp) {
  /* Zeros leave the text, page file, page ranges and password NULL, the offsets and rotation 0,
     and each colour component 0. Only the fields that need another default follow. */
  memset(stamp, 0, sizeof *stamp);
  stamp->font = "Helvetica";
  stamp->size = 48;
  stamp->page_number = 1;
  WatermarkParams* p = &stamp->params;
  p->size = sizeof *p;
  p->firstPage = 0;
  p->lastPage = kWatermarkLastPage;
  p->pageSelector = kWatermarkAllPages;
  p->onTop = true;
  p->showOnScreen = true;
  p->showOnPrint = true;
  p->horizontalAlign = kWatermarkAlignCentre;
  p->verticalAlign = kWatermarkAlignCentre;
  p->scale = 1;
  p->opacity = 1;
}

/* Overwrites only what the arguments name, so DefaultStamp has to run first. When an option is
   repeated, the last one counts. Returns false for an unknown option, a missing or malformed
   value, or a number of operands other than two. */
static bool ReadStamp(int count, char** arguments, Stamp* stamp, const char** operands) {
  int operand_count = 0;
  WatermarkParams* p = &stamp->params;
  for (int i = 0; i < count; ++i) {
    const char* name = arguments[i];
    double a, b;
    /* A value has already been stepped over with its option, so "--offset -5,10" does not reach
       this test with "-5,10". */
    if (strncmp(name, "--", 2) != 0) {
      if (operand_count == 2) return false;
      operands[operand_count++] = name;
      continue;
    }
    if (strcmp(name, "--behind") == 0) {
      p->onTop = false;
      continue;
    }
    if (strcmp(name, "--fractions") == 0) {
      p->offsetsAreFractions = true;
      continue;
    }
    if (strcmp(name, "--fixed-print") == 0) {
      p->fixedPrint = true;
      continue;
    }
    /* From here on an option takes the next argument as its value; one that stands last has none. */
    if (++i == count) return false;
    const char* value = arguments[i];
    bool understood = true;
    if (strcmp(name, "--text") == 0) {
      stamp->text = value;
    } else if (strcmp(name, "--font") == 0) {
      stamp->font = value;
    } else if (strcmp(name, "--size") == 0) {
      understood = ReadReal(value, &stamp->size) && stamp->size > 0;
    } else if (strcmp(name, "--color") == 0) {
      understood = ReadColor(value, stamp->color);
    } else if (strcmp(name, "--page") == 0) {
      stamp->page_file = value;
      /* The last colon is tried, as a path may hold others. "a.pdf:3" becomes page 3 of a.pdf. If
         what follows the colon is not wholly a number, as in "C:\a.pdf", the full value is the
         file name, and page_number, which the test has overwritten, goes back to 1. */
      const char* colon = strrchr(value, ':');
      char* end;
      if (colon && colon[1] != '\0' &&
          (stamp->page_number = (int)strtol(colon + 1, &end, 10), *end == '\0')) {
        /* The argument itself is left intact, so the name is copied: the characters before the
           colon and one more for the terminator. */
        char* file = Own(malloc((size_t)(colon - value) + 1), free);
        memcpy(file, value, (size_t)(colon - value));
        file[colon - value] = '\0';
        stamp->page_file = file;
        /* Page numbers count from 1 here, so "a.pdf:0" is refused. */
        understood = stamp->page_number >= 1;
      } else {
        stamp->page_number = 1;
      }
    } else if (strcmp(name, "--pages") == 0) {
      stamp->pages = value;
    } else if (strcmp(name, "--align") == 0) {
      understood = ReadAlign(value, p);
    } else if (strcmp(name, "--offset") == 0) {
      understood = ReadPair(value, &a, &b);
      p->horizontalOffset = (float)a;
      p->verticalOffset = (float)b;
    } else if (strcmp(name, "--scale") == 0) {
      understood = ReadReal(value, &a) && a != 0;
      p->scale = (float)a;
    } else if (strcmp(name, "--rotate") == 0) {
      understood = ReadReal(value, &a);
      p->rotation = (float)a;
    } else if (strcmp(name, "--opacity") == 0) {
      understood = ReadReal(value, &a);
      p->opacity = (float)a;
    } else if (strcmp(name, "--screen") == 0) {
      understood = ReadSwitch(value, &p->showOnScreen);
    } else if (strcmp(name, "--print") == 0) {
      understood = ReadSwitch(value, &p->showOnPrint);
    } else if (strcmp(name, "--password") == 0) {
      stamp->password = value;
    } else {
      understood = false;
    }
    if (!understood) return false;
  }
  /* Comparing the two NULL tests demands exactly one source: giving both --text and --page fails,
     and so does giving neither. */
  return operand_count == 2 && (stamp->text == NULL) != (stamp->page_file == NULL);
}

/* Own takes a clean-up function with a void pointer, so this one converts the type before the text
   is destroyed. */
static void FreeText(void* text) { KSTextDestroy((KSText)text); }

/* The text record of a stamp; its text is owned. */
static WatermarkTextParams TextParamsOf(const Stamp* stamp) {
  /* AddOnce builds this record anew for each addition, so every range gets a text object of its
     own. */
  WatermarkTextParams text;
  memset(&text, 0, sizeof text);
  text.size = sizeof text;
  text.text = Own(KSTextFromUnicode(stamp->text, kKSUTF8), FreeText);
  text.textAlign = 1;
  text.sysFontName = KSAtomFromString(stamp->font);
  text.fontSize = (float)stamp->size;
  text.color.colorSpace = 1;
  /* Maps 0 to 255 onto 0 to 1 in 16.16 fixed point. Adding 127 rounds to the nearest: 255 gives
     exactly 65536, and 128 gives 32897 rather than 32896. */
  for (int i = 0; i < 3; ++i)
    text.color.value[i] = (KSFixed)((stamp->color[i] * 65536 + 127) / 255);
  return text;
}

/* A source page takes precedence; NULL means that the stamp is text. */
static void AddOnce(PDDoc doc, PDPage source, const Stamp* stamp, WatermarkParams* params) {
  if (source) {
    PDDocAddWatermarkFromPDPage(doc, source, params);
  } else {
    WatermarkTextParams text = TextParamsOf(stamp);
    PDDocAddWatermarkFromText(doc, &text, params);
  }
}

static int RunWatermark(int count, char** arguments) {
  Stamp stamp;
  DefaultStamp(&stamp);
  const char* operands[2] = {NULL, NULL};
  if (!ReadStamp(count, arguments, &stamp, operands)) return kExitUsage;
  Options options;
  memset(&options, 0, sizeof options);
  /* One password serves both the document to be stamped and the file given with --page. */
  options.password = stamp.password;
  PDDoc doc = OpenDocument(operands[0], &options);
  /* Tested before any stamp is added, so a run that is refused has changed no page. */
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(operands[1]), NULL)) {
    Report(kNoError, "watermark writes a new file, so OUT cannot be %s", operands[0]);
    return kExitFailure;
  }
  PDPage source = NULL;
  if (stamp.page_file) {
    PDDoc stamp_doc = OpenDocument(stamp.page_file, &options);
    /* The number counts from 1 and the library's index from 0, so page 2 of a two-page file passes
       and is acquired as index 1. */
    if (stamp.page_number > PDDocGetNumPages(stamp_doc)) {
      Report(0, "%s has no page %d", stamp.page_file, stamp.page_number);
      return kExitFailure;
    }
    source = AcquirePage(stamp_doc, stamp.page_number - 1);
  }
  /* Without ranges a single addition covers the document, from the default first page 0 to
     kWatermarkLastPage. */
  if (!stamp.pages) {
    AddOnce(doc, source, &stamp, &stamp.params);
  } else {
    const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
    if (!table) KSRaise(kErrOutOfDateHFT);
    WatermarkPageRange* ranges = NULL;
    const int32_t found = ((PDCDParsePageRangesProc)table[kParsePageRangesSelector])(
        stamp.pages, &ranges, PDDocGetNumPages(doc), kWatermarkAllPages);
    /* The library allocates the array and the caller has to free it, with the library's own
       KSfree. */
    if (ranges) Own(ranges, KSfree);
    for (int32_t i = 0; i < found; ++i) {
      /* An empty item names no page. */
      if (ranges[i].firstPage < 0) continue;
      /* Each range starts from a fresh copy, so nothing of one range carries over to the next.
         "1-3, 5; 8-" makes three additions that differ only in their pages. */
      WatermarkParams params = stamp.params;
      params.firstPage = ranges[i].firstPage;
      /* "N-" runs to the last page. */
      params.lastPage = ranges[i].lastPage < 0 ? kWatermarkLastPage : ranges[i].lastPage;
      params.pageSelector = ranges[i].pageSelector;
      AddOnce(doc, source, &stamp, &params);
    }
  }
  ReportProblems(doc);
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}

/* Passes on the raw arguments, because ReadStamp does its own parsing of options and operands. */
int RunWatermarkCommand(const Options* options) {
  return RunWatermark(options->raw_count, options->raw);
}

/* Builds the same stamp as the command does, but hands it to another entry of the table. The text
   is borrowed for the length of the call. */
void AddVirtualWatermark(PDDoc doc, const char* text) {
  enum { kAddVirtualWatermarkFromTextSelector = 497 };
  Stamp stamp;
  DefaultStamp(&stamp);
  stamp.text = text;
  stamp.params.fixedPrint = true;
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  if (!table) KSRaise(kErrOutOfDateHFT);
  WatermarkTextParams text_params = TextParamsOf(&stamp);
  const uint16_t id =
      ((PDDocAddVirtualWatermarkFromTextProc)table[kAddVirtualWatermarkFromTextSelector])(
          doc, &text_params, &stamp.params, NULL, NULL);
  /* A stamp that cannot be made is only a warning and the caller carries on, whereas a missing
     table raises. */
  if (id == kVirtualWatermarkNone) Report(0, "warning: the virtual watermark could not be made");
}
