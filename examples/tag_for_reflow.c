/* Builds a two-page tagged document prepared for the reflowed view, through the creation table
 * that producers of tagged documents use: typed elements that PDF 1.7 and 2.0 readers both
 * understand, styled text in an embedded font, colours by name, hex and rgba, a base font size,
 * a table with spans, a numbered list, a footnote and its reference, and a chart to be shown as a
 * picture. Usage: tag_for_reflow OUT.pdf */
#include <stdio.h>
#include <string.h>

#include <zolf/atom.h>
#include <zolf/content_elements.h>
#include <zolf/content_fonts.h>
#include <zolf/content_objects.h>
#include <zolf/content_text.h>
#include <zolf/cos.h>
#include <zolf/cos_doc.h>
#include <zolf/document.h>
#include <zolf/dynamic_view.h>
#include <zolf/exception.h>
#include <zolf/file_sys.h>
#include <zolf/hft.h>
#include <zolf/init.h>
#include <zolf/page.h>
#include <zolf/page_content.h>
#include <zolf/page_edit.h>
#include <zolf/save.h>
#include <zolf/structure.h>
#include <zolf/sys_encoding.h>
#include <zolf/sys_font.h>

/* The slots of the creation table that this program uses. */
enum {
  /* Each value is an index into the table held in creation. The compiler cannot check that a slot
     fits the function type written at its call, so the two must be kept in step by hand. */
  kSetCompatible = 1,
  kHintsCreate = 2,
  kHintsCommit = 3,
  kCreateElement = 4,
  kGetStyling = 14,
  kSetAttrName = 11,
  kSetAttrNumber = 12,
  kSetFontObject = 18,
  kSetTextAttr = 19,
  kSetTableAttr = 21,
  kSetListAttr = 22,
  kAddNoteRef = 23,
  kMatchNote = 24,
  kSetHintBool = 27,
  kSetDocHint = 9
};

/* Filled at the start of Build; the helpers below that use CALL depend on it. */
static HFT creation;

/* Casts one entry to the function type given; the arguments follow in a second pair of brackets. */
#define CALL(slot, type) ((type)creation[slot])

/* Makes an element that is not yet part of the tree; AddKid links it to its parent. */
static PDSElement Element(PDDoc doc, const char* type) {
  PDSElement element;
  memset(&element, 0, sizeof element);
  CALL(kCreateElement, KSBool(*)(PDDoc, PDSElement*, KSAtom))
  (doc, &element, KSAtomFromString(type));
  return element;
}

static FTPStylingObj Styling(FTPDoc hints, PDSElement element) {
  return CALL(kGetStyling, FTPStylingObj(*)(FTPDoc, CosObj))(hints, element);
}

/* Build passes selector 1 with font sizes, 3 with "bold" and 4 with colours; the values are all
   strings. */
static void TextAttr(FTPStylingObj styling, int32_t selector, const char* value) {
  CALL(kSetTextAttr, void (*)(FTPStylingObj, int32_t, const char*))(styling, selector, value);
}

/* Appends a kid (an element, or marked content by its number) to an element's K array. */
static void AddKid(PDSElement parent, CosObj kid) {
  /* K may be missing, a single kid or an array. The first two are turned into an array, so that
     kids can be appended in reading order. */
  CosDoc cos = CosObjGetDoc(parent);
  CosObj kids = CosDictGetKeyString(parent, "K");
  if (CosObjGetType(kids) != kCosArray) {
    CosObj array = CosNewArray(cos, 0, 4);
    /* A single kid that was there already stays first. */
    if (CosObjGetType(kids) != kCosNull) CosArrayInsert(array, 0, kids);
    CosDictPutKeyString(parent, "K", array);
    kids = array;
  }
  CosArrayInsert(kids, CosArrayLength(kids), kid);
  /* Only elements are dictionaries and get a link back to their parent; a marked content number is
     a plain integer. */
  if (CosObjGetType(kid) == kCosDict) CosDictPutKeyString(kid, "P", parent);
}

/* A page under construction: its content, and the elements of its marked content by number. */
typedef struct {
  /* Build makes one for each page, and Text advances its fields with every line. */
  PDPage page;
  PDEContent content;
  /* Entry n is the element that owns marked content n. The array later becomes the page's value in
     the ParentTree. */
  CosObj parents;
  /* The last baseline in points from the bottom edge; it falls as lines are added. */
  double y;
} Page;

/* Build sets the font and the state before its first call of Text, which draws every line with
   them. */
static PDEFont font;
static PDEGraphicState state;

/* Shows a line of text on the page as marked content of the element. */
static void Text(Page* page, PDSElement element, const char* text, double size) {
  CosDoc cos = CosObjGetDoc(element);
  /* The array's length is the next free number, so numbers are unique within a page and equal the
     index used at the end of this function. */
  const int32_t mcid = CosArrayLength(page->parents);
  CosObj properties = CosNewDict(cos, 0, 1);
  CosDictPutKeyString(properties, "MCID", CosNewInteger(cos, 0, mcid));
  PDEContainer container =
      PDEContainerCreate(PDSElementGetType(element), &properties, /*is_inline=*/1);
  PDEContent inner = PDEContentCreate();
  /* Moves down before drawing, by one and a half times the size: from 760, a 24-point line lands
     at 724 and a 12-point line after it at 706. */
  page->y -= size * 1.5;
  const KSFixedMatrix matrix = {
      FloatToKSFixed((float)size),   0, 0, FloatToKSFixed((float)size), FloatToKSFixed(72),
      FloatToKSFixed((float)page->y)};
  PDEText run = PDETextCreate();
  PDETextAdd(run, kPDETextByRun, 0, (const uint8_t*)text, (int32_t)strlen(text), font, &state,
             sizeof state, NULL, 0, &matrix, NULL);
  PDEContentAddElem(inner, 0, (PDEElement)run);
  /* The content has the run now, so the local reference is given up; the inner content and the
     container are handled alike. */
  PDERelease((PDEObject)run);
  PDEContainerSetContent(container, inner);
  PDERelease((PDEObject)inner);
  PDEContentAddElem(page->content, PDEContentGetNumElems(page->content), (PDEElement)container);
  PDERelease((PDEObject)container);

  AddKid(element, CosNewInteger(cos, 0, mcid));
  /* Pg says on which page the element's bare numbers are to be looked up. It is set by the first
     line only, so all text of one element has to stay on one page. */
  if (CosObjGetType(CosDictGetKeyString(element, "Pg")) == kCosNull) {
    CosDictPutKeyString(element, "Pg", PDPageGetCosObj(page->page));
  }
  /* Has to land at index mcid, or a reader would go from this text to the wrong element. */
  CosArrayInsert(page->parents, mcid, element);
}

/* Works in a fixed order: the table, pages and font come first, then elements with their text and
   hints, then the commit, and last the page contents and the ParentTree. Errors are raised to
   main, which closes the document. */
static void Build(PDDoc doc) {
  CosDoc cos = PDDocGetCosDoc(doc);
  creation = KSGetHFTByNameAndVersion(KSAtomFromString("RavloCreationPrivate"), 0x800D0000);
  if (!creation) KSRaise(kErrUnfilledSelector);

  /* The order is left, top, right, bottom: 612 by 792 points is US Letter. */
  const KSFixedRect letter = {0, FloatToKSFixed(792), FloatToKSFixed(612), 0};
  Page pages[2];
  for (int i = 0; i < 2; ++i) {
    /* The index names the page to insert after: -1 puts the first page at the front, and 0 puts
       the second behind it. */
    pages[i].page = PDDocCreatePage(doc, i - 1, letter);
    pages[i].content = PDPageAcquirePDEContent(pages[i].page, NULL);
    pages[i].parents = CosNewArray(cos, 0, 8);
    pages[i].y = 760;
  }

  PDEFontAttrs wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.name = KSAtomFromString("DejaVuSans");
  PDSysFont sys_font = PDFindSysFont(&wanted, sizeof wanted, 0);
  /* No other font is tried. The message is printed here because the error raised does not name the
     font. */
  if (!sys_font) {
    fprintf(stderr, "tag_for_reflow: no installed font is called DejaVuSans\n");
    KSRaise(kErrBadParameter);
  }
  PDSysEncoding encoding =
      PDSysEncodingCreateFromBaseName(KSAtomFromString("WinAnsiEncoding"), NULL);
  font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
      sys_font, encoding, wanted.name, kPDEFontCreateToUnicode | kPDEFontCreateEmbedded, cos);
  PDERelease((PDEObject)encoding);
  PDEDefaultGState(&state, sizeof state);

  PDSTreeRoot root;
  PDDocCreateStructTreeRoot(doc, &root);
  FTPDoc hints = CALL(kHintsCreate, FTPDoc(*)(PDDoc))(doc);
  CALL(kSetDocHint, void (*)(FTPDoc, int32_t, const char*))(hints, 1, "12");

  PDSElement document = Element(doc, "Document");
  /* The root has this one kid, so K holds the element itself rather than an array, and P is set by
     hand. */
  CosDictPutKeyString(root, "K", document);
  CosDictPutKeyString(document, "P", root);

  /* Page one: a heading in the embedded font, a paragraph citing a note, a section. */
  PDSElement title = Element(doc, "H1");
  AddKid(document, title);
  Text(&pages[0], title, "Tagged for the reflowed view", 24);
  FTPStylingObj styling = Styling(hints, title);
  CALL(kSetFontObject, void (*)(FTPStylingObj, int32_t, CosObj))
  (styling, 0, PDEFontGetCosObj(font));
  TextAttr(styling, 1, "24");
  TextAttr(styling, 4, "red");
  CALL(kSetAttrName, void (*)(FTPStylingObj, KSAtom, const char*))
  (styling, KSAtomFromString("text-align"), "center");

  PDSElement intro = Element(doc, "P");
  AddKid(document, intro);
  Text(&pages[0], intro, "This paragraph carries a note, cited here:", 12);
  TextAttr(Styling(hints, intro), 4, "#FF8000");
  /* The reference sits inside the paragraph, so the paragraph's K becomes its own marked content 1
     followed by this element, whose text is marked content 2. The title took 0. */
  PDSElement cite = Element(doc, "Reference");
  AddKid(intro, cite);
  Text(&pages[0], cite, "1", 8);
  /* The number 1 ties this reference to the footnote, which passes the same pair of values to
     kMatchNote. */
  CALL(kAddNoteRef, void (*)(FTPDoc, CosObj, uint16_t, uint32_t))(hints, cite, 1, 0);

  PDSElement section = Element(doc, "Sect");
  AddKid(document, section);
  PDSElement body = Element(doc, "P");
  AddKid(section, body);
  Text(&pages[0], body, "A section with a translucent blue paragraph, set in.", 12);
  styling = Styling(hints, body);
  TextAttr(styling, 4, "rgba(0,0,255,0.5)");
  TextAttr(styling, 3, "bold");
  CALL(kSetAttrNumber, void (*)(FTPStylingObj, KSAtom, float, uint32_t))
  (styling, KSAtomFromString("margin-left"), 18, 3);

  PDSElement chart = Element(doc, "Chart");
  AddKid(section, chart);
  Text(&pages[0], chart, "Chart: sales by quarter", 10);
  /* This slot takes the element itself, not a styling object. */
  CALL(kSetHintBool, void (*)(CosObj, KSAtom, KSBool))(chart, KSAtomFromString("Rasterize"), 1);

  /* A table whose first row spans two columns and whose first cell below spans two rows. */
  PDSElement table = Element(doc, "Table");
  AddKid(section, table);
  /* NULL stands for a place that a spanning cell covers: the first row's only cell takes both
     columns, and "Year" reaches down into the last row, which therefore has just "Q2 12". */
  const char* cells[3][2] = {{"Quarter and total", NULL}, {"Year", "Q1 10"}, {"Q2 12", NULL}};
  for (int r = 0; r < 3; ++r) {
    PDSElement row = Element(doc, "TR");
    AddKid(table, row);
    /* The first NULL ends the row, so no empty cell is made for a covered place. */
    for (int c = 0; c < 2 && cells[r][c]; ++c) {
      PDSElement cell = Element(doc, "TD");
      AddKid(row, cell);
      Text(&pages[0], cell, cells[r][c], 10);
      if (r == 0)
        CALL(kSetTableAttr, void (*)(FTPStylingObj, int32_t, int32_t))(Styling(hints, cell), 1, 2);
      /* Attribute 0 is the span over rows, while 1 above is the span over columns. */
      if (r == 1 && c == 0)
        CALL(kSetTableAttr, void (*)(FTPStylingObj, int32_t, int32_t))(Styling(hints, cell), 0, 2);
    }
  }

  /* Page two: a numbered list and the footnote. */
  PDSElement list = Element(doc, "L");
  AddKid(section, list);
  CALL(kSetListAttr, void (*)(FTPStylingObj, int32_t, const char*))
  (Styling(hints, list), 0, "Decimal");
  const char* items[] = {"First, the plan.", "Then, the work."};
  for (int i = 0; i < 2; ++i) {
    PDSElement item = Element(doc, "LI");
    AddKid(list, item);
    /* The text goes into the body; the list item has no marked content of its own. */
    PDSElement item_body = Element(doc, "LBody");
    AddKid(item, item_body);
    /* The second page counts its marked content from 0 again, because it has its own array of
       parents. */
    Text(&pages[1], item_body, items[i], 12);
  }
  PDSElement note = Element(doc, "Footnote");
  /* Hung from the document, not from the section, although its reference lies in a paragraph on
     the other page. */
  AddKid(document, note);
  Text(&pages[1], note, "1 The note that the first page cites.", 9);
  TextAttr(Styling(hints, note), 1, "9");
  CALL(kMatchNote, KSBool(*)(FTPDoc, CosObj, uint16_t, uint32_t))(hints, note, 1, 0);

  /* Closes the work begun by kHintsCreate, so every styling call and note link has to come before
     it. */
  CALL(kHintsCommit, void (*)(FTPDoc))(hints);

  /* The pages' content, and the tree that finds each element from its marked content. */
  CosObj numbers = CosNewArray(cos, 0, 4);
  /* A number tree lists keys and values in turn, with rising keys: 0, the first page's array, 1,
     the second page's array. */
  for (int i = 0; i < 2; ++i) {
    /* The edited content has to be set on the page before the hold on it, taken when the page was
       made, is released. */
    PDPageSetPDEContentCanRaise(pages[i].page, NULL);
    PDPageReleasePDEContent(pages[i].page, NULL);
    /* The key that leads from page to tree: on the second page, key 1 finds its array, and entry 0
       there is the body of "First, the plan." */
    CosDictPutKeyString(PDPageGetCosObj(pages[i].page), "StructParents", CosNewInteger(cos, 0, i));
    CosArrayInsert(numbers, 2 * i, CosNewInteger(cos, 0, i));
    CosArrayInsert(numbers, 2 * i + 1, pages[i].parents);
    PDPageRelease(pages[i].page);
  }
  CosObj parent_tree = CosNewDict(cos, 1, 1);
  CosDictPutKeyString(parent_tree, "Nums", numbers);
  CosDictPutKeyString(root, "ParentTree", parent_tree);
  /* The next unused key, as the pages have taken 0 and 1. */
  CosDictPutKeyString(root, "ParentTreeNextKey", CosNewInteger(cos, 0, 2));
  /* Marked declares the file to be tagged PDF. */
  CosObj mark = CosNewDict(cos, 0, 1);
  CosDictPutKeyString(mark, "Marked", CosNewBoolean(cos, 0, 1));
  CosDictPutKeyString(CosDocGetRoot(cos), "MarkInfo", mark);

  /* The font data, widths and ToUnicode map are written after the last text is shown and before
     the font is released. */
  PDEFontEmbedNow(font, cos);
  PDEFontCreateWidthsNow(font, cos);
  PDEFontCreateToUnicodeNow(font, cos);
  PDERelease((PDEObject)font);
  CALL(kSetCompatible, void (*)(PDDoc, KSBool))(doc, 1);
}

int main(int argc, char** argv) {
  ZolfInitData data = {.size = sizeof data};
  if (argc != 2) {
    fprintf(stderr, "usage: tag_for_reflow OUT.pdf\n");
    return 2;
  }
  if (ZolfInit(&data) != 0) return 2;
  /* Starts as failure and turns to 0 only once the save has returned. These variables are volatile
     because they change inside KS_TRY and are read after it. */
  volatile int status = 1;
  volatile KSPathName path = NULL;
  PDDoc volatile doc = NULL;
  KS_TRY {
    doc = PDDocCreate();
    Build(doc);
    path = KSFileSysCreatePathName(NULL, KSAtomFromString("Cstring"), argv[1], NULL);
    PDDocSaveParams params;
    memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.flags = kPDSaveFull;
    params.targetPath = path;
    PDDocSaveWithParams(doc, &params);
    status = 0;
  }
  KS_HANDLER {
    char message[256] = "";
    fprintf(stderr, "tag_for_reflow: %s\n",
            KSGetErrorString(KS_ERROR_CODE, message, sizeof message));
  }
  KS_END_TRY
  if (doc) PDDocClose(doc);
  /* Reached after success and after an error alike; the path is released only if it was made, and
     before ZolfTerm ends the library. */
  if (path) KSFileSysReleasePathName(NULL, path);
  ZolfTerm();
  return status;
}
