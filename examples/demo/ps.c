/* The ps and resources commands: a document as PostScript or EPS, and the resources its pages
 * use. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/draw.h"
#include "zolf/permissions.h"
#include "zolf/preferences.h"
#include "zolf/print.h"

/* The library's defaults for a settings record, as zolf/print.h documents them. */
void SetPrintDefaults(PDPrintSettings* s) {
  // Clearing comes first, so each field not named below stays zero. That includes ranges and
  // numRanges, which RunPs fills in afterwards.
  memset(s, 0, sizeof *s);
  s->size = sizeof *s;
  s->annotFlags = 1;
  s->printPageContent = 1;
  // RunPs overwrites this: options that give no level get 3 there, not 2.
  s->psLevel = 2;
  s->standardFontMode = kPDFontDownloadStandard;
  s->fourthFontMode = 1;
  s->paperFromPage = 1;
  s->binaryOutput = 1;
  s->scale = 100.0f;
  s->center = 1;
  s->halftone2 = 1;
  s->clipPage = 1;
  s->transfer = 1;
  s->ucrBG1 = 1;
  s->ucrBG2 = 1;
  s->autoRotate = 1;
  s->lineArtDPI = 300;
  s->gradientDPI = 150;
  s->rasterVectorBalance = 80;
  s->marksValue = 1;
  s->countForms = 1;
  s->orientation = 1;
  s->loopValue = 1;
  s->flatness = 1;
  s->trappingMode = 1;
}

// Turns a comma-separated list into bits. A null or empty list gives no marks and succeeds; an
// unknown name fails the whole list, though *marks may by then hold the bits of the names before
// it.
static bool ReadMarks(const char* list, uint32_t* marks) {
  static const struct {
    const char* name;
    uint32_t bit;
  } kMarks[] = {{"crop", kPDMarkCrop},
                {"bleed", kPDMarkBleed},
                {"registration", kPDMarkRegistration},
                {"bars", kPDMarkColorBars},
                {"info", kPDMarkPageInfo}};
  *marks = 0;
  while (list && *list) {
    const size_t length = strcspn(list, ",");
    bool known = false;
    for (size_t i = 0; i < sizeof kMarks / sizeof *kMarks; ++i) {
      // The lengths are compared too, so that a mere beginning such as "cro" does not pass for
      // "crop".
      if (strlen(kMarks[i].name) == length && strncmp(kMarks[i].name, list, length) == 0) {
        *marks |= kMarks[i].bit;
        known = true;
      }
    }
    if (!known) return false;
    // Steps over the comma only if there is one, so the last name stops at the terminator. In
    // "crop,info" the length is 4 and the step 5, which leaves "info". A comma at the very end is
    // accepted, but an empty name between two commas matches nothing and fails.
    list += length + (list[length] == ',');
  }
  return true;
}

static void CloseStream(void* stream) { KSStmClose(stream); }
static void CloseFile(void* file) { KSFileClose(file); }

int RunPs(const Options* options) {
  uint32_t marks = 0;
  const int level = options->level ? options->level : 3;
  // A preview exists only as part of an EPS, so asking for one without the other is a usage error.
  // All this is checked before the document is opened.
  if ((level != 2 && level != 3) || (options->preview && !options->eps) ||
      !ReadMarks(options->marks, &marks)) {
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(options->operands[0], options);
  /* A file that opens without a password still takes one for the rights it withholds. */
  if (options->password) PDDocAuthorize(doc, kPDPermPrint | kPDPermCopy, (void*)options->password);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;

  PDPrintPageRange range = {first, last, kPDPrintAllPages};
  PDPrintSettings settings;
  SetPrintDefaults(&settings);
  // The settings point to the range and do not hold it, so range must stay in scope until
  // ZolfPrintDoc has returned.
  settings.ranges = &range;
  settings.numRanges = 1;
  settings.psLevel = level;
  settings.binaryOutput = options->binary;
  // The preview is a picture for the screen: its text and lines smoothed as a viewer shows them.
  if (options->preview) PDPrefSetAntialiasLevel(kPDSmoothText | kPDSmoothLineArt);
  settings.outputMode = !options->eps      ? kPDOutputPostScript
                        : options->preview ? kPDOutputEPSPreview
                                           : kPDOutputEPS;
  settings.printWhat = kPDPrintDocumentAndComments;
  settings.marks = marks;
  settings.colorManagementNameGiven = 1;
  snprintf(settings.colorManagementName, sizeof settings.colorManagementName, "%s",
           options->printer_cm ? kPDPrintPrinterColorManagement : kPDPrintSameAsSource);

  KSFile file = NULL;
  const KSErrorCode opened =
      KSFileSysOpenFile(NULL, PathOf(options->operands[1]), kKSFileWrite | kKSFileCreate, &file);
  if (opened) {
    Report(opened, "cannot write %s", options->operands[1]);
    return kExitFailure;
  }
  // Taken before the file and the stream are owned, so that ReleaseTo(mark) below closes both
  // while the function is still running.
  const size_t mark = OwnedMark();
  Own(file, CloseFile);
  KSStm stream = Own(KSFileStmWrOpen(file, 0), CloseStream);

  ZolfPrintDocParams params = {
      .size = sizeof params, .emitToPostScript = 1, .settings = &settings, .outputStream = stream};
  volatile KSErrorCode failure = 0;
  KS_TRY { ZolfPrintDoc(doc, &params); }
  KS_HANDLER { failure = KS_ERROR_CODE; }
  KS_END_TRY
  if (failure && !IsLogged(doc, failure)) KSRaise(failure);
  // IsLogged has to look before this call, which empties the log. A failure that the log holds is
  // told here as a warning instead of being raised.
  ReportProblems(doc);
  ReleaseTo(mark); /* closing flushes */
  return kExitSuccess;
}

// Carries the category's name to PrintResource, which is handed only the object and prints the
// name at the start of its line.
typedef struct Listing {
  const char* category;
} Listing;

static KSBool PrintResource(CosObj resource, CosObj unused, void* data) {
  (void)unused;
  /* Direct objects have no number: 0 0. */
  const bool indirect = CosObjIsIndirect(resource);
  printf("%s %u %u\n", ((const Listing*)data)->category, indirect ? CosObjGetID(resource) : 0,
         indirect ? CosObjGetGeneration(resource) : 0);
  return true;
}

int RunResources(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  static const char* const kCategories[] = {"Font",    "XObject", "ExtGState", "ColorSpace",
                                            "Pattern", "Shading", "Properties"};
  // A category given in the options replaces the whole table and is not checked against it, so
  // names outside the table can be listed too.
  const size_t count = options->category ? 1 : sizeof kCategories / sizeof *kCategories;
  for (size_t i = 0; i < count; ++i) {
    Listing listing = {options->category ? options->category : kCategories[i]};
    PDDocEnumResources(doc, first, last, KSAtomFromString(listing.category), PrintResource,
                       &listing);
  }
  ReportProblems(doc);
  return kExitSuccess;
}
