/*
 * Runs two threads that each open their own documents from one shared file and add text in two
 * installed faces, to show that font work can go on in parallel. AddText takes a face through the
 * whole path: find it, pair it with an encoding, create the font, put text on the page, then write
 * what the font still owes and check the result. Each thread starts the library for itself before
 * its first call.
 */
#include <string>
#include <thread>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "runtime/atoms.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_text.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"

// These need the fonts of fonts-dejavu-core and fonts-ipafont-gothic. CI runs them under the thread
// sanitizer too.
namespace zolf::test {
namespace {

// Only its address is used, as the identity that acquires, sets and releases page content. Nothing
// reads or writes it, so the threads can share it.
char client;

std::string NameOf(CosObj obj) {
  return CosObjGetType(obj) == kCosName ? std::string(AtomName(CosNameValue(obj))) : "";
}

// Text in a font of an installed face, on the document's page, with what the font owes written.
void AddText(PDDoc doc, const char* face, const char* cmap, const std::string& codes) {
  PDEFontAttrs wanted{};
  wanted.name = Intern(face);
  const PDSysFont sys_font = PDFindSysFont(&wanted, sizeof wanted, 0);
  ASSERT_NE(sys_font, nullptr);
  const PDSysEncoding encoding =
      cmap ? PDSysEncodingCreateFromCMapName(Intern(cmap))
           : PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), nullptr);
  const CosDoc cos = PDDocGetCosDoc(doc);
  const PDEFont font = PDEFontCreateFromSysFontAndEncodingInCosDoc(
      sys_font, encoding, KSAtomNull, kPDEFontCreateSubset | kPDEFontCreateToUnicode, cos);
  // Fixed-point numbers with 16 fraction bits: text scaled by 12, placed at (36, 36).
  const KSFixedMatrix matrix = {12 << 16, 0, 0, 12 << 16, 36 << 16, 36 << 16};
  const PDEText text = PDETextCreate();
  PDETextAdd(text, kPDETextByRun, 0, reinterpret_cast<const uint8_t*>(codes.data()),
             static_cast<int32_t>(codes.size()), font, nullptr, 0, nullptr, 0, &matrix, nullptr);
  const PDPage page = PDDocAcquirePage(doc, 0);
  const PDEContent content = PDPageAcquirePDEContent(page, &client);
  PDEContentAddElem(content, PDEContentGetNumElems(content), reinterpret_cast<PDEElement>(text));
  PDPageSetPDEContentCanRaise(page, &client);
  PDPageReleasePDEContent(page, &client);
  PDPageRelease(page);
  // These come after the text has been added. The need flags must then be zero, which shows that
  // no part of the font is still owed.
  PDEFontEmbedNow(font, cos);
  PDEFontCreateWidthsNow(font, cos);
  PDEFontCreateToUnicodeNow(font, cos);
  EXPECT_EQ(PDEFontGetCreateNeedFlags(font), 0u);
  CosObj dict = PDEFontGetCosObj(font);
  // With a CMap, the descriptor is on the descendant font, so the checks below move there.
  if (cmap) dict = CosArrayGet(CosDictGet(dict, Intern("DescendantFonts")), 0);
  const std::string base = NameOf(CosDictGet(dict, Intern("BaseFont")));
  EXPECT_EQ(base.substr(6), std::string("+") + face);
  const CosObj descriptor = CosDictGet(dict, Intern("FontDescriptor"));
  EXPECT_TRUE(CosDictKnown(descriptor, Intern("FontFile2")));
  PDERelease(reinterpret_cast<PDEObject>(text));
  PDERelease(reinterpret_cast<PDEObject>(font));
  PDERelease(reinterpret_cast<PDEObject>(encoding));
}

// Each thread has a set of its own over faces that the threads share.
TEST_F(ContentTest, FontThreadsAddTextToTheirOwnDocuments) {
  const std::string path =
      Write(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>"}));
  const auto work = [&path] {
    // Declared outside Try, so the library stays started until all the work in it has ended.
    const StartedLibrary library;
    const KSErrorCode code = Try([&] {
      for (int round = 0; round < 3; ++round) {
        const PDDoc doc = OpenPath(path);
        AddText(doc, "DejaVuSans", nullptr, "Zolf Gr\xFC\xDF");
        // Two-byte codes, high byte first: U+3042 and U+3044. The line above uses single WinAnsi
        // bytes, where FC and DF are ü and ß.
        AddText(doc, "IPAGothic", "UniJIS-UCS2-H", "\x30\x42\x30\x44");
        PDDocClose(doc);
      }
    });
    EXPECT_EQ(code, kNoError);
  };
  std::thread first(work);
  std::thread second(work);
  // Both joins must come before path goes out of scope, since the threads hold it by reference.
  first.join();
  second.join();
}

}  // namespace
}  // namespace zolf::test
