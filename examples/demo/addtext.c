/* zolf-demo addtext: new text on a page, in an installed font.
 *
 *   addtext IN OUT TEXT --font NAME [--cmap CMAP] [--embed none|whole|subset] [--page N]
 *                       [--at X Y] [--size S]
 *
 * TEXT is UTF-8. It is shown in WinAnsiEncoding, or under a Unicode CMap in UTF-16, filled black,
 * with its baseline starting at X Y of the page's default user space (points, y up). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/geometry.h"
#include "zolf/host_text.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/save.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"
#include "zolf/text.h"

/* The client that acquires the page's content. */
static char client;

static void ReleaseObject(void* object) { PDERelease((PDEObject)object); }

static void ReleaseContent(void* page) { PDPageReleasePDEContent((PDPage)page, &client); }

/* The creation flags of --embed; 0 for a value it does not know. */
static uint32_t EmbedFlags(const char* embed) {
  if (!embed || strcmp(embed, "subset") == 0) return kPDEFontCreateSubset;
  if (strcmp(embed, "whole") == 0) return kPDEFontCreateEmbedded;
  if (strcmp(embed, "none") == 0) return kPDEFontCreateNotEmbedded;
  return 0;
}

/* The codes of TEXT: host (WinAnsi) bytes, or UTF-16 with the high byte first. */
static const uint8_t* CodesOf(const char* utf8, bool unicode, int32_t* length) {
  KSText text = OwnText(KSTextFromUnicode(utf8, kKSUTF8));
  if (!unicode) {
    const char* bytes = KSTextGetEncoded(text, PDGetHostEncoding());
    *length = (int32_t)strlen(bytes);
    return (const uint8_t*)bytes;
  }
  const char16_t* units = KSTextGetUnicode(text);
  const int32_t count = KSTextGetUnicodeByteLength(text) / 2;
  uint8_t* codes = Own(malloc((size_t)count * 2 + 1), free);
  for (int32_t i = 0; i < count; ++i) {
    codes[2 * i] = (uint8_t)(units[i] >> 8);
    codes[2 * i + 1] = (uint8_t)units[i];
  }
  *length = count * 2;
  return codes;
}

static PDSysFont FindFont(const char* name) {
  PDEFontAttrs wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.name = KSAtomFromString(name);
  return PDFindSysFont(&wanted, sizeof wanted, 0);
}

int RunAddText(const Options* options) {
  const uint32_t embed = EmbedFlags(options->embed);
  if (!options->font || !embed || options->size <= 0) {
    Report(0, "addtext needs --font NAME, --embed none, whole or subset, and a positive --size");
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "addtext writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  const int count = PDDocGetNumPages(doc);
  if (options->page < 1 || options->page > count) {
    Report(0, "--page %d, but %s has %d page%s", options->page, options->operands[0], count,
           count == 1 ? "" : "s");
    return kExitFailure;
  }
  PDSysFont sys_font = FindFont(options->font);
  if (!sys_font) {
    Report(0, "no installed font is called %s", options->font);
    return kExitFailure;
  }
  PDSysEncoding encoding =
      options->cmap ? PDSysEncodingCreateFromCMapName(KSAtomFromString(options->cmap))
                    : PDSysEncodingCreateFromBaseName(KSAtomFromString("WinAnsiEncoding"), NULL);
  Own(encoding, ReleaseObject);
  CosDoc cos = PDDocGetCosDoc(doc);
  PDEFont font = Own(PDEFontCreateFromSysFontAndEncodingInCosDoc(
                         sys_font, encoding, KSAtomFromString(options->font),
                         kPDEFontCreateToUnicode | embed, cos),
                     ReleaseObject);

  int32_t length = 0;
  const uint8_t* codes = CodesOf(options->operands[2], options->cmap != NULL, &length);
  PDEGraphicState state;
  PDEDefaultGState(&state, sizeof state);
  Own(state.fill.space, ReleaseObject);
  Own(state.stroke.space, ReleaseObject);
  const KSFixed size = FloatToKSFixed(options->size);
  const KSFixedMatrix matrix = {
      size, 0, 0, size, FloatToKSFixed(options->at_x), FloatToKSFixed(options->at_y)};
  PDEText text = Own(PDETextCreate(), ReleaseObject);
  PDETextAdd(text, kPDETextByRun, 0, codes, length, font, &state, sizeof state, NULL, 0, &matrix,
             NULL);

  PDPage page = AcquirePage(doc, options->page - 1);
  PDEContent content = PDPageAcquirePDEContent(page, &client);
  Own(page, ReleaseContent);
  PDEContentAddElem(content, PDEContentGetNumElems(content), (PDEElement)text);
  PDPageSetPDEContentCanRaise(page, &client);

  /* What the font owes for the codes the page now shows. */
  PDEFontEmbedNow(font, cos);
  PDEFontCreateWidthsNow(font, cos);
  PDEFontCreateToUnicodeNow(font, cos);

  ReportProblems(doc);
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(options->operands[1]),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}
