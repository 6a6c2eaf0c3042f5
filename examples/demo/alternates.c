/* alternates: the renditions that a document carries of itself, such as HTML packages for small
 * screens, and which of them suits a screen. */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/alternates.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/memory.h"
#include "zolf/save.h"
#include "zolf/text.h"

/* The environment that --match describes; a feature it does not give is absent. */
typedef struct Screen {
  /* The option's text, still unparsed; ScreenFeature turns it into an integer when a query asks
     for it. */
  const char* width;
  const char* height;
  const char* orientation;
} Screen;

/* True when the whole text is one decimal number that fits 32 signed bits, so callers can cast it
   without loss. "480" passes; "480px" fails because the parse stops at "p", and an empty text
   fails too. `errno` is cleared first because strtol leaves it alone on success, so an older error
   would look like an overflow. */
static bool ReadNumber(const char* text, long* number) {
  char* end;
  errno = 0;
  *number = strtol(text, &end, 10);
  return text[0] != '\0' && *end == '\0' && errno == 0 && *number >= INT32_MIN &&
         *number <= INT32_MAX;
}

/* Called back through PDDocFindAlternateForMedia in Match, with the Screen as client data. A
   feature the user gave comes back as an integer or a name, and one that is unknown or was not
   given as the null object. */
static CosObj ScreenFeature(KSAtom name, CosType type, void* client_data) {
  (void)type;
  const Screen* screen = client_data;
  const char* feature = KSAtomGetString(name);
  long number;
  if (strcmp(feature, "width") == 0 && screen->width && ReadNumber(screen->width, &number)) {
    return PDMediaFeatureNewInteger((int32_t)number);
  }
  if (strcmp(feature, "height") == 0 && screen->height && ReadNumber(screen->height, &number)) {
    return PDMediaFeatureNewInteger((int32_t)number);
  }
  if (strcmp(feature, "orientation") == 0 && screen->orientation) {
    return PDMediaFeatureNewName(KSAtomFromString(screen->orientation));
  }
  return CosNewNull();
}

/* The rendition's name from its dictionary, with what would break the line made spaces. */
static void PrintName(PDAlt alt) {
  const CosObj name = CosDictGet(PDAltGetCosObj(alt), KSAtomFromString("Name"));
  if (CosObjGetType(name) != kCosString) return;
  int32_t length = 0;
  const char* bytes = CosStringValue(name, &length);
  /* Two owners are at work: the KSText is handed to OwnText, while the UTF-8 copy belongs to this
     function and goes back through KSfree, not free. */
  char* utf8 = KSTextGetUnicodeCopy(OwnText(KSTextFromSizedPDText(bytes, length)), kKSUTF8);
  for (char* c = utf8; c && *c; ++c) {
    if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
  }
  fputs(utf8 ? utf8 : "", stdout);
  KSfree(utf8);
}

static const char* SubtypeName(int32_t subtype) {
  if (subtype == kPDAltPDF) return "PDF";
  return subtype == kPDAltHTML ? "HTML" : "unknown";
}

/* Numbers are positions from 1, and an alternate that cannot be had is skipped without
   renumbering: if the second of three is missing, the lines say 1 and 3. */
static int List(PDDoc doc) {
  const int32_t count = PDDocGetNumAlternates(doc);
  for (int32_t i = 0; i < count; ++i) {
    const PDAlt alt = PDDocGetAlternate(doc, i);
    if (!alt) continue;
    unsigned media = 0;
    /* Each media type is one bit, so shifting left walks from print to speech, and the types that
       match are gathered in one mask. It is printed in decimal, the form in which --match reads
       its mask. */
    for (unsigned type = kPDMediaPrint; type <= kPDMediaSpeech; type <<= 1) {
      if (PDAltMatchesMedia(alt, type, NULL, NULL)) media |= type;
    }
    printf("%d: ", (int)i + 1);
    PrintName(alt);
    printf(" %s media=%u sections=%d main=%s\n", SubtypeName(PDAltGetSubtype(alt)), media,
           (int)PDAltGetNumSections(alt),
           CosObjGetType(PDAltGetMainFile(alt)) == kCosNull ? "no" : "yes");
  }
  return kExitSuccess;
}

/* Puts a width into the feature set, with `prefix` making it a lower or an upper bound. A bound
   that was not given adds nothing. */
static void SetWidth(PDMediaQuery query, CosObj features, const char* prefixed, uint32_t prefix) {
  long width;
  if (!prefixed || !ReadNumber(prefixed, &width)) return;
  PDMediaQuerySetFeature(query, features, prefix, KSAtomFromString("width"),
                         PDMediaFeatureNewInteger((int32_t)width));
}

static int Add(PDDoc doc, const Options* options) {
  long width;
  /* Both bounds are checked before the document is touched, so a bad number cannot leave an
     alternate half described. */
  if ((options->min_width && !ReadNumber(options->min_width, &width)) ||
      (options->max_width && !ReadNumber(options->max_width, &width))) {
    Report(kNoError, "a width is a whole number");
    return kExitUsage;
  }
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "alternates writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  KSText name = OwnText(KSTextFromUnicode(options->add, kKSUTF8));
  KSPathName main = PathOf(options->operands[2]);
  PDAlt alt;
  PDMediaQuery query;
  /* The first alternate and later ones take different calls. The Create calls return an error
     code, so the new alternate must then be found by its name; the New calls return the alternate
     itself. */
  if (!PDDocHasAlternates(doc)) {
    const KSErrorCode failed = options->whole_folder
                                   ? PDDocCreateHTMLAlternateFromFolder(doc, main, name, NULL, NULL)
                                   : PDDocCreateHTMLAlternateFromFile(doc, main, name, NULL, NULL);
    if (failed) {
      /* A result of 1 is reported without an error code of its own; other failures pass theirs on. */
      Report(failed == 1 ? kNoError : failed, "%s could not be stored", options->operands[2]);
      return kExitFailure;
    }
    alt = PDDocFindAlternateByName(doc, name, NULL);
    query = PDAltGetMediaQuery(alt, 0);
  } else {
    alt = options->whole_folder ? PDDocNewHTMLAlternateFromFolder(doc, main, name, NULL, NULL)
                                : PDDocNewHTMLAlternateFromFile(doc, main, name, NULL, NULL);
    query = PDAltAddMediaQuery(alt, kPDMediaScreen, NULL);
  }
  /* Without a query there is nothing to attach bounds to, and without bounds no feature set is
     made. Given both, say 320 and 480, one set holds two entries named "width", the minimum 320
     and the maximum 480. */
  if (query && (options->min_width || options->max_width)) {
    const CosObj features = PDMediaQueryAddFeatureSet(query);
    SetWidth(query, features, options->min_width, kPDMediaFeatureMin);
    SetWidth(query, features, options->max_width, kPDMediaFeatureMax);
  }
  PDDocSaveParams params = {.size = sizeof params,
                            .flags = kPDSaveFull,
                            .targetPath = PathOf(options->operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}

/* Has the signature that Own wants for a release function. */
static void CloseStream(void* stm) { KSStmClose(stm); }

/* Standard output carries nothing but the resource's bytes, so that it can be redirected to a
   file; messages and the MIME type go to standard error. */
static int OpenResource(PDDoc doc, const Options* options) {
  const PDAlt alt =
      PDDocFindAlternateByName(doc, OwnText(KSTextFromUnicode(options->open, kKSUTF8)), NULL);
  if (!alt) {
    Report(kNoError, "the document has no alternate named %s", options->open);
    return kExitFailure;
  }
  const char* resource = options->operand_count > 1 ? options->operands[1] : NULL;
  KSText mime = OwnText(KSTextNew());
  /* A null name asks for the main file. */
  KSText name = resource ? OwnText(KSTextFromUnicode(resource, kKSUTF8)) : NULL;
  KSStm data = PDAltOpenResource(alt, name, NULL, NULL, mime);
  if (!data) {
    Report(kNoError, "%s has no %s", options->open, resource ? resource : "main file");
    return kExitFailure;
  }
  Own(data, CloseStream);
  char block[16384];
  for (int32_t got; (got = KSStmRead(block, 1, sizeof block, data)) > 0;) {
    if (fwrite(block, 1, (size_t)got, stdout) != (size_t)got) {
      Report(kErrFileWrite, "standard output");
      return kExitFailure;
    }
  }
  /* The type is the last line on standard error, after any warnings. */
  ReportProblems(doc);
  fprintf(stderr, "%s\n", Utf8Of(mime));
  return kExitSuccess;
}

static int Match(PDDoc doc, const Options* options) {
  long mask;
  long number;
  /* `number` is only a place for the check to write to: the texts go on unchanged in the Screen,
     and ScreenFeature parses them again. The mask is required and cannot be negative, since it is
     cast to unsigned below. */
  const bool fair = ReadNumber(options->match, &mask) && mask >= 0 &&
                    (!options->width || ReadNumber(options->width, &number)) &&
                    (!options->height || ReadNumber(options->height, &number)) &&
                    (!options->orientation || strcmp(options->orientation, "portrait") == 0 ||
                     strcmp(options->orientation, "landscape") == 0);
  if (!fair) return kExitUsage;
  Screen screen = {options->width, options->height, options->orientation};
  const PDAlt alt = PDDocFindAlternateForMedia(doc, (uint32_t)mask, ScreenFeature, &screen);
  /* Finding no match is an answer, not a failure, so the status is still success. */
  if (!alt) {
    puts("none");
    return kExitSuccess;
  }
  PrintName(alt);
  putchar('\n');
  return kExitSuccess;
}

int RunAlternates(const Options* options) {
  /* --add takes three operands and a listing or --match takes one. --open takes its own count
     here, which passes the first test below, and the second then limits it to two: the document
     and an optional resource. */
  const int operands = options->add ? 3 : options->open ? options->operand_count : 1;
  if (options->operand_count != operands || operands > 2 + (options->add != NULL) ||
      (options->add && options->open) || ((options->add || options->open) && options->match)) {
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(options->operands[0], options);
  int status;
  if (options->add) {
    status = Add(doc, options);
  } else if (options->open) {
    status = OpenResource(doc, options);
  } else if (options->match) {
    status = Match(doc, options);
  } else {
    status = List(doc);
  }
  ReportProblems(doc);
  return status;
}
