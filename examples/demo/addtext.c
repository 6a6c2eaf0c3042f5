/* zolf-demo addtext: new text on a page, in an installed font.
 *
 *   addtext IN OUT TEXT --font NAME [--cmap CMAP] [--embed none|whole|subset] [--page N]
 *                       [--at X Y] [--size S]
 *
 * TEXT is UTF-8. It is shown in WinAnsiEncoding, under a Unicode CMap in UTF-16, or under an
 * Identity CMap as the glyphs of the face's own cmap, filled black, with its baseline starting at
 * X Y of the page's default user space (points, y up). */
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

/* Glyph runs index their characters in 16 signed bits. */
enum { kMaxGlyphText = 0x8000 };

/* The Unicode values of TEXT, owned; UTF-16 pairs become one value. */
static uint32_t* CharsOf(const char* utf8, uint32_t* count) {
  KSText text = OwnText(KSTextFromUnicode(utf8, kKSUTF8));
  const char16_t* units = KSTextGetUnicode(text);
  const int32_t length = KSTextGetUnicodeByteLength(text) / 2;
  uint32_t* chars = Own(malloc((size_t)length * sizeof *chars + 1), free);
  *count = 0;
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    chars[(*count)++] = c;
  }
  return chars;
}

/* Adds TEXT in a font whose codes are glyph ids (an Identity CMap): each character becomes its
 * glyph in the face's own cmap and the glyph names the character, for the ToUnicode map. False,
 * after a report, when the face cannot give a glyph for every character. */
static bool AddGlyphText(PDEText text, const char* utf8, const char* name, PDSysFont sys_font,
                         PDEFont font, const PDEGraphicState* state, const KSFixedMatrix* matrix) {
  PDEFontAttrs attrs;
  memset(&attrs, 0, sizeof attrs);
  PDSysFontGetAttrs(sys_font, &attrs, sizeof attrs);
  uint32_t count = 0;
  uint32_t* chars = CharsOf(utf8, &count);
  if (count > kMaxGlyphText) {
    Report(0, "addtext shows at most %d characters in glyphs", kMaxGlyphText);
    return false;
  }
  uint32_t* glyph_ids = Own(malloc((size_t)count * sizeof *glyph_ids + 1), free);
  if (!FaceGlyphsOf(sys_font, chars, count, glyph_ids)) {
    Report(0,
           "an Identity CMap shows glyph ids, which only a face with a Unicode cmap, in a file of "
           "its own, gives here");
    return false;
  }
  PDEGlyphDescription* glyphs = Own(calloc((size_t)count + 1, sizeof *glyphs), free);
  int16_t* indexes = Own(malloc((size_t)count * sizeof *indexes + 1), free);
  for (uint32_t i = 0; i < count; ++i) {
    if (glyph_ids[i] == 0 || glyph_ids[i] > 0xFFFF) {
      Report(0, "%s has no glyph for U+%04X", name, chars[i]);
      return false;
    }
    indexes[i] = (int16_t)i;
    glyphs[i].glyph_id = glyph_ids[i];
    glyphs[i].text_indexes = &indexes[i];
    glyphs[i].text_index_count = 1;
  }
  const PDEGlyphRun run = {glyphs, count, chars, count};
  PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font, state, sizeof *state, NULL, 0, matrix, NULL);
  return true;
}

static PDSysFont FindFont(const char* name) {
  PDEFontAttrs wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.name = KSAtomFromString(name);
  return PDFindSysFont(&wanted, sizeof wanted, 0);
}

/* Whether the face's glyphs are keyed by CID (bare or in OpenType), so that no simple encoding
 * such as WinAnsiEncoding reaches them. */
static bool IsCIDKeyed(PDSysFont sys_font) {
  PDEFontAttrs attrs;
  memset(&attrs, 0, sizeof attrs);
  PDSysFontGetAttrs(sys_font, &attrs, sizeof attrs);
  return attrs.fontType == 3 || attrs.fontType == 8;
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
  if (!options->cmap && IsCIDKeyed(sys_font)) {
    Report(0, "%s is a CID-keyed face, which shows text only under a CMap: give --cmap CMAP",
           options->font);
    return kExitUsage;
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

  PDEGraphicState state;
  PDEDefaultGState(&state, sizeof state);
  Own(state.fill.space, ReleaseObject);
  Own(state.stroke.space, ReleaseObject);
  const KSFixed size = FloatToKSFixed(options->size);
  const KSFixedMatrix matrix = {
      size, 0, 0, size, FloatToKSFixed(options->at_x), FloatToKSFixed(options->at_y)};
  PDEText text = Own(PDETextCreate(), ReleaseObject);
  if (PDSysEncodingIsIdentity(encoding)) {
    if (!AddGlyphText(text, options->operands[2], options->font, sys_font, font, &state, &matrix)) {
      return kExitFailure;
    }
  } else {
    int32_t length = 0;
    const uint8_t* codes = CodesOf(options->operands[2], options->cmap != NULL, &length);
    PDETextAdd(text, kPDETextByRun, 0, codes, length, font, &state, sizeof state, NULL, 0, &matrix,
               NULL);
  }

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
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}
