// Destinations read back from what files hold, and named destinations found through both trees.

#include "document/destinations.h"
#include "document/fixtures.h"
#include "values/text/text_ptr.h"
#include "zolf/cos_doc.h"
#include "zolf/destination.h"

namespace zolf::test {
namespace {

using DestinationProbe = DocumentTest;

TEST_F(DestinationProbe, ReadsFitsAsFilesHoldThem) {
  const PDDoc doc = Open(MakePdf(
      {"<</Pages 2 0 R/Dests<</old<</D[3 0 R/Fit]>>>>"
       "/Names<</Dests<</Names[<FEFF006B00E9> [3 0 R/FitH 5]]>>>>>>",
       "<</Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>", "[3 0 R/FitR 0 500 400 100]",
       "[3 0 R 7 8 9 10]", "[<</S/P/P 1 0 R>>/XYZ 1 2 null]", "[3 0 R/XYZ 1 2 3]", "[3 0 R/Fit]"}));
  const auto Object = [&](uint32_t number) { return CosDocGetObjByID(doc->cos, number); };
  const auto attr = [](CosObj dest) {
    KSAtom fit;
    KSFixedRect r;
    PDViewDestGetAttr(dest, nullptr, &fit, &r, nullptr);
    return std::tuple(std::string(AtomName(fit)), r.left >> 16, r.bottom >> 16, r.right >> 16,
                      r.top >> 16);
  };
  EXPECT_EQ(attr(Object(4)), std::tuple(std::string("FitR"), 0, 100, 400, 500));
  // A second element that is no name reads as FitR over the elements that follow it; the missing
  // top, unspecified, lies below the bottom and trades places with it.
  EXPECT_EQ(attr(Object(5)), std::tuple(std::string("FitR"), 8, -32768, 10, 9));

  // The zoom starts as unspecified only when a rectangle is asked for too; otherwise only a zoom
  // that the destination holds is written.
  constexpr KSFixed kCallers = 42;
  const struct {
    uint32_t object;
    bool with_rect;
    KSFixed zoom;
  } zooms[] = {
      {7, false, 3 << 16},  {7, true, 3 << 16},
      {6, false, kCallers}, {6, true, kPDViewDestUnspecified},
      {8, false, kCallers}, {8, true, kPDViewDestUnspecified},
  };
  for (const auto& expected : zooms) {
    KSFixedRect r;
    KSFixed zoom = kCallers;
    PDViewDestGetAttr(Object(expected.object), nullptr, nullptr, expected.with_rect ? &r : nullptr,
                      &zoom);
    EXPECT_EQ(zoom, expected.zoom) << expected.object << " " << expected.with_rect;
  }

  const CosArray by_name =
      PDViewDestResolve(CosValue::Name(CosName::FromText(doc->cos, "old")), doc);
  EXPECT_TRUE(by_name[1].IsName(atoms::Fit));
  // "ké" in PDFDocEncoding finds the key that the file wrote in UTF-16.
  const CosArray by_string = PDViewDestResolve(CosValue::NewString(doc->cos, "k\xE9"), doc);
  EXPECT_TRUE(by_string[1].IsName(atoms::FitH));
  EXPECT_EQ(PDViewDestResolve(CosValue::NewString(doc->cos, "none"), doc), kCosNullObj);

  EXPECT_TRUE(PDViewDestIsValid(Object(6)));
  EXPECT_FALSE(PDStructDestIsValid(Object(4)));
  EXPECT_TRUE(PDStructDestIsValid(Object(6)));
  EXPECT_RAISES(kErrBadAction, PDStructDestFromCosObj(Object(4)));
  EXPECT_RAISES(kErrBadAction, PDStructDestCreate(doc, kCosNullObj, atoms::Fit, nullptr, 0));
}

}  // namespace
}  // namespace zolf::test
