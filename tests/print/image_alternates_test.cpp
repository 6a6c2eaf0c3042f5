// An image's alternate for printing, and a plug-in that takes the choice over.
#include <gtest/gtest.h>

#include <string>

#include "cos/objects/handle.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "zolf/cos_doc.h"
#include "zolf/print.h"

namespace zolf::test {
namespace {

// The entry of the PDModel table through which PDImageSelectAlternate is dispatched; the
// replacement test swaps this one.
constexpr int32_t kSelectAlternate = 345;

// Object 3 is the image whose "Alternates" is the case's text; 4 is a stream with a name
// "Subtype", 5 one without, 6 a dictionary.
std::string Images(const std::string& alternates) {
  const std::string image =
      "/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
      "/ColorSpace/DeviceGray";
  // Objects are numbered from 1 in list order, and the cases and Kids name them by number, so an
  // object put in before the page shifts those references.
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[7 0 R]>>",
                  StreamObject(image + "/Alternates " + alternates, "x"), StreamObject(image, "y"),
                  StreamObject("/Width 1", "z"), "<</Subtype/Image>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"});
}

TEST_F(DocumentTest, TheAlternateMarkedForPrintingStandsInOnPaper) {
  struct Case {
    const char* alternates;
    KSBool printing;
    uint32_t chosen;
  };
  // Only an entry without the mark, or with it false, is passed over. The search ends at the first
  // entry that is no dictionary, has a mark that is no boolean, or is marked true with an unusable
  // Image: the image itself, 3, is then kept even if a good alternate follows, as with the number
  // 1 placed before a marked entry.
  const Case cases[] = {
      {"[<</DefaultForPrinting false/Image 4 0 R>><</Image 4 0 R/DefaultForPrinting true>>]", 1, 4},
      {"[<</Image 4 0 R>><</Image 4 0 R/DefaultForPrinting true>>]", 1, 4},
      {"[<</Image 4 0 R/DefaultForPrinting true>>]", 0, 3},
      {"[1 <</Image 4 0 R/DefaultForPrinting true>>]", 1, 3},
      {"[<</Image 4 0 R/DefaultForPrinting 1>><</Image 4 0 R/DefaultForPrinting true>>]", 1, 3},
      {"[<</Image 6 0 R/DefaultForPrinting true>><</Image 4 0 R/DefaultForPrinting true>>]", 1, 3},
      {"[<</Image 5 0 R/DefaultForPrinting true>>]", 1, 3},
      {"[<</Image 4 0 R/DefaultForPrinting false>>]", 1, 3},
      {"<</Image 4 0 R/DefaultForPrinting true>>", 1, 3},
      {"null", 1, 3},
  };
  for (const Case& c : cases) {
    const PDDoc doc = Open(Images(c.alternates));
    const CosDoc cos = PDDocGetCosDoc(doc);
    // Neither 0 nor 1, so the comparison below fails if the call leaves the flag unwritten.
    KSBool unchanged = 7;
    const CosObj chosen =
        PDImageSelectAlternate(CosDocGetObjByID(cos, 3), c.printing, 0, &unchanged, nullptr);
    EXPECT_TRUE(CosObjEqual(chosen, CosDocGetObjByID(cos, c.chosen))) << c.alternates;
    EXPECT_EQ(unchanged, c.chosen == 3) << c.alternates;
    PDDocClose(doc);
  }
}

// Its signature must match the table entry, as the cast to HFTEntry hides a mismatch from the
// compiler. The sum put in the flag shows that both numbers arrive: printing 1 and reserved 40
// give 41.
CosObj ChooseNothing(CosObj, KSBool printing, int32_t reserved, KSBool* unchanged, void* data) {
  *unchanged = static_cast<KSBool>(printing + reserved);
  *static_cast<int*>(data) += 1;
  return kCosNullObj;
}

TEST_F(DocumentTest, AReplacementTakesOverEveryChoiceOfAlternate) {
  const PDDoc doc = Open(Images("[<</Image 4 0 R/DefaultForPrinting true>>]"));
  const HFT model = KSGetHFTByNameAndVersion(atoms::PDModel, 0);
  const auto own = reinterpret_cast<HFTEntry>(ChooseNothing);
  HFTReplaceEntry(model, kSelectAlternate, own, kHFTEntryReplaceable);
  int calls = 0;
  KSBool unchanged = 0;
  const CosObj image = CosDocGetObjByID(PDDocGetCosDoc(doc), 3);
  EXPECT_EQ(PDImageSelectAlternate(image, 1, 40, &unchanged, &calls), kCosNullObj);
  EXPECT_EQ(unchanged, 41);
  EXPECT_EQ(calls, 1);
  // With the replacement taken out, the same arguments yield the alternate's stream and a flag of
  // 0, and the count stays at 1 because the built-in choice leaves the client data alone.
  HFTUnreplaceEntry(model, kSelectAlternate, own, nullptr);
  EXPECT_EQ(CosObjGetType(PDImageSelectAlternate(image, 1, 40, &unchanged, &calls)), kCosStream);
  EXPECT_EQ(unchanged, 0);
  EXPECT_EQ(calls, 1);
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test
