// Embedding a container of page content as an SVG file.

#include "document/fixtures.h"
#include "zolf/attachments.h"
#include "zolf/content_elements.h"
#include "zolf/dynamic_view.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/text.h"

namespace zolf::test {
namespace {

TEST_F(DocumentTest, EmbedsAContainerThatConvertsToSvg) {
  const PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
      "/Resources<</Font<</F1 5 0 R>>>>>>",
      StreamObject("",
                   "/Figure <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC "
                   "/P <</MCID 1>> BDC BT /F1 10 Tf 20 100 Td (x) Tj ET EMC"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  }));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  ASSERT_EQ(PDEContentGetNumElems(content), 2);
  const KSText name = KSTextFromEncoded("figure.svg", 0);
  const PDEObject figure = reinterpret_cast<PDEObject>(PDEContentGetElem(content, 0));
  const CosObj spec = DVEmbedContainerAsSVG(figure, page, name);
  EXPECT_TRUE(PDFileAttachmentIsFileSpecDict(spec));
  EXPECT_GT(PDFileAttachmentGetSize(spec), 0u);

  // Text does not convert, and what is no container is not embedded.
  const PDEObject text = reinterpret_cast<PDEObject>(PDEContentGetElem(content, 1));
  EXPECT_EQ(CosObjGetType(DVEmbedContainerAsSVG(text, page, name)), kCosNull);
  const PDEObject path = reinterpret_cast<PDEObject>(
      PDEContentGetElem(PDEContainerGetContent(reinterpret_cast<PDEContainer>(figure)), 0));
  EXPECT_EQ(CosObjGetType(DVEmbedContainerAsSVG(path, page, name)), kCosNull);
  EXPECT_EQ(CosObjGetType(DVEmbedContainerAsSVG(figure, page, nullptr)), kCosNull);
  KSTextDestroy(name);
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test
