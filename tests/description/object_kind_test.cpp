/*
 * Checks how an object is sorted into a numbered kind and how that number is turned into a name.
 * CosObjKind looks at the object's type, whether it is indirect, its entries and, if given, the
 * key it was found under; KindName only looks a number up. Each test loads a small document whose
 * own objects start at 4, then asks for them by number.
 */
#include <string>

#include "cos/objects/views.h"
#include "description/cos_wrappers.h"
#include "description/object_kind.h"
#include "document/fixtures.h"
#include "runtime/format_names.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using description::CosObjKind;
using description::KindName;

class ObjectKindTest : public DocumentTest {
 protected:
  // Objects 4 on of a one-page file with `objects` there, and object 4 as the Info dictionary.
  CosDoc Load(const Strings& objects) {
    // The last match is taken so that the entry lands in the trailer and not in an object with the
    // same text. Object 4 thereby becomes the Info dictionary in each test, whatever it holds.
    std::string file = FlatPdf(1, "p", "", objects);
    const size_t trailer = file.rfind("/Root 1 0 R");
    file.insert(trailer, "/Info 4 0 R");
    return PDDocGetCosDoc(Open(file));
  }
};

TEST_F(ObjectKindTest, ClassifiesByTypeIndirectnessKeyAndEntries) {
  const CosDoc doc = Load({
      "<</Producer(x)>>",                                                           // 4: Info
      "7",                                                                          // 5
      "<</D<</Type/Page>>/E<<>>/F<</S/GoTo>>/G<</S/P/K 3>>/H<</S/X/Subtype/Y>>>>",  // 6
      "<<>>",                                                                       // 7
      "<</Type/Annot/Subtype/Widget/FT/Btn/Ff 98304>>",                             // 8
      "<</Type/Annot/Subtype/Widget>>",                                             // 9
      StreamObject("/ShadingType 2/PatternType 1", ""),                             // 10
      "<</Type/Font/Subtype/TrueType/FontDescriptor<</FontFile3 12 0 R>>>>",        // 11
      StreamObject("/Subtype/OpenType", ""),                                        // 12
      "<</Type/Font/FontDescriptor<</FontFile3 12 0 R>>>>",                         // 13
      "<</Subtype/Square>>",                                                        // 14
      "<</Fields[]>>",                                                              // 15
      "<</Linearized 1>>",                                                          // 16
      "<</Parent 18 0 R/FT/Tx/Subtype/Widget>>",                                    // 17
      "<</Ff 131072/FT/Ch>>",                                                       // 18
      StreamObject("/Type/XObject/Subtype/Form", ""),                               // 19
      "<</ShadingType 2.0>>",                                                       // 20
  });
  auto object = [&](uint32_t number) { return CosDocGetObjByID(doc, number); };
  // Gives the direct dictionaries inside object 6, as against the indirect objects that the other
  // helper fetches.
  auto entry = [&](const char* key) { return CosDict(object(6)).Get(key).handle(); };
  // Near pairs show what decides. The number 7 is kind 10 under Count but 31 under Contents. An
  // empty dictionary is 7 when direct, 16 when indirect and 37 under the form key. ShadingType
  // must be an integer: 2 gives 27, but 2.0 falls back to 16. A widget without a field type is
  // only 4, as object 9 shows.
  const struct {
    CosObj obj;
    const char* key;
    int32_t kind;
  } cases[] = {
      {object(5), "Count", 10},     {object(5), "Contents", 31},
      {entry("D"), "", 23},         {object(1), "", 19},
      {object(2), "", 22},          {object(3), "", 23},
      {entry("E"), "", 7},          {object(7), "", 16},
      {object(4), "", 20},          {entry("F"), "", 88},
      {entry("G"), "", 90},         {entry("H"), "", 4},
      {object(8), "", 39},          {object(9), "", 4},
      {object(10), "", 27},         {object(11), "", 85},
      {object(13), "", 24},         {object(14), "", 52},
      {object(15), "", 37},         {object(16), "", 87},
      {object(17), "", 42},         {object(18), "", 16},
      {object(19), "", 30},         {object(20), "", 16},
      {object(10), "-stream-", 18}, {object(7), format_names::kFormKey, 37},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CosObjKind(c.obj, c.key), c.kind) << CosObjGetID(c.obj) << " " << c.key;
  }
}

TEST_F(ObjectKindTest, ARingOfParentsAndAProgramWithoutANameRaise) {
  const CosDoc doc = Load({"<<>>", "<</Type/Annot/Subtype/Widget/Parent 5 0 R>>",
                           "<</Type/Font/Subtype/Type1/FontDescriptor<</FontFile3 7 0 R>>>>",
                           StreamObject("/Subtype 3", "")});
  // Object 5 is its own Parent and has no FT, so a climb in search of the field type would never
  // end; it has to stop with an error.
  EXPECT_RAISES(kErrTooComplex, CosObjKind(CosDocGetObjByID(doc, 5)));
  // The font program's Subtype is the number 3 where a name is needed to tell the kind.
  EXPECT_RAISES(kErrExpectedName, CosObjKind(CosDocGetObjByID(doc, 6)));
}

TEST_F(ObjectKindTest, NamesIgnoreTheKey) {
  const CosDoc doc = Load({"<<>>", "<</FT/Sig>>", StreamObject("", "")});
  std::string name;
  EXPECT_EQ(description::CCosObj(CosDocGetRoot(doc)).GetKindName(name), "Catalog");
  EXPECT_EQ(description::CCosObj(CosDocGetObjByID(doc, 5)).GetKindName(name), "");
  EXPECT_EQ(description::CCosObj(CosDocGetObjByID(doc, 6)).GetKindName(name), "");
  // A number below the range is "Unknown", while 46 gives an empty string, so callers must expect
  // both.
  EXPECT_STREQ(KindName(-1), "Unknown");
  EXPECT_STREQ(KindName(37), format_names::kFormKey);
  EXPECT_STREQ(KindName(81), "Font");
  EXPECT_STREQ(KindName(46), "");
}

}  // namespace
}  // namespace zolf::test
