/* The print command: a document to a printer of the platform, a description file in a "Printers"
 * folder of the resource folders (--printers DIR adds DIR to them). */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/permissions.h"
#include "zolf/print.h"

/* A printer job's settings: the PostScript defaults at level 3, document and comments, colours as
 * the source has them. */
static void SetPrinterDefaults(PDPrintSettings* s) {
  /* Fills the whole structure first; the lines after it replace single values and would be lost if
     they came earlier. */
  SetPrintDefaults(s);
  s->psLevel = 3;
  s->printWhat = kPDPrintDocumentAndComments;
  s->colorManagementNameGiven = 1;
  snprintf(s->colorManagementName, sizeof s->colorManagementName, "%s", kPDPrintSameAsSource);
}

/* Decodes UTF-8 into UTF-16 with a closing zero, which counts towards the capacity. False means
   malformed input or too little room, and the output may then lack its end. */
bool ToUtf16(const char* text, KSUTF16* out, size_t capacity) {
  const unsigned char* in = (const unsigned char*)text;
  size_t n = 0;
  while (*in) {
    unsigned long c = *in++;
    /* The first byte tells how many continuation bytes follow, and the mask below keeps its
       payload bits. A continuation byte in first place is refused. */
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) return false;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (; more > 0; --more) {
      /* The closing zero of the text fails this test too, so a sequence cut short at the end does
         not read past it. */
      if ((*in & 0xC0) != 0x80) return false;
      c = c << 6 | (*in++ & 0x3F);
    }
    if (c >= 0x10000) {
      if (n + 2 >= capacity) return false;
      /* Splits a code point above 0xFFFF into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
         which gives 0xD83D and 0xDE00. */
      c -= 0x10000;
      out[n++] = (KSUTF16)(0xD800 | c >> 10);
      out[n++] = (KSUTF16)(0xDC00 | (c & 0x3FF));
    } else {
      if (n + 1 >= capacity) return false;
      out[n++] = (KSUTF16)c;
    }
  }
  out[n] = 0;
  return true;
}

int RunPrint(const Options* options) {
  /* Checked before the document is opened, so a usage mistake costs no work. */
  if (!options->printer || options->copies < 1) return kExitUsage;
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (options->password) PDDocAuthorize(doc, kPDPermPrint, (void*)options->password);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;

  PDPrintPageRange range = {first, last, kPDPrintAllPages};
  PDPrintSettings settings;
  SetPrinterDefaults(&settings);
  settings.ranges = &range;
  settings.numRanges = 1;
  ZolfPrintDocParams params = {.size = sizeof params,
                               .settings = &settings,
                               .deviceName = options->printer,
                               .outputFile = options->output,
                               .firstPage = first,
                               .lastPage = last,
                               .annots = 1,
                               .psLevel = 3,
                               .copyCount = (uint32_t)options->copies,
                               .binaryOutput = 1};
  /* The sizes include the closing zero, so a printer name may have 220 units and an output path
     259. Longer ones count as usage errors. */
  KSUTF16 device[221], output[260];
  if (!ToUtf16(options->printer, device, 221) ||
      (options->output && !ToUtf16(options->output, output, 260))) {
    return kExitUsage;
  }
  params.deviceNameW = device;
  params.outputFileW = options->output ? output : NULL;
  volatile KSErrorCode failure = 0;
  /* The total counts each copy: pages 2 to 4 in 2 copies make 6. */
  StartPrintProgress("printing", (last - first + 1) * options->copies);
  KS_TRY { ZolfPrintDoc(doc, &params); }
  KS_HANDLER { failure = KS_ERROR_CODE; }
  KS_END_TRY
  StopPrintProgress();
  /* The failure was held back so that StopPrintProgress runs either way. One that IsLogged finds
     on the document is not raised again; the run goes on to ReportProblems and the page count. */
  if (failure && !IsLogged(doc, failure)) KSRaise(failure);
  ReportProblems(doc);
  /* Read as signed because the field also carries negative codes; -3 is taken as a cancelled job,
     and zero or any other negative value as nothing printed. */
  const int32_t printed = (int32_t)params.pagesPrinted;
  if (printed == -3) {
    Report(0, "the job was cancelled");
    return kExitFailure;
  }
  if (printed <= 0) {
    Report(0, "printer %s printed nothing", options->printer);
    return kExitFailure;
  }
  printf("printed %d page%s\n", printed, printed == 1 ? "" : "s");
  return kExitSuccess;
}
