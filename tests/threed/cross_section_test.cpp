/*
 * Checks that a view's cross sections are read from their PDF array into one record and written
 * back as an equivalent array. Each orientation case makes the full round trip, because angles are
 * folded on reading and unfolded on writing. The remaining tests cover which entry is used, the
 * defaults for absent keys, and the difference between an empty array, an unusable one and a value
 * of the wrong type, which raises an error.
 */
#include <gtest/gtest.h>

#include "support/library.h"
#include "threed/view.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

class CrossSections : public testing::Test {
 protected:
  CrossSections() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {}
  ~CrossSections() override { PDDocClose(pd_doc); }

  CosArray Numbers(std::initializer_list<std::optional<double>> numbers) const {
    const CosArray array = CosArray::New(doc);
    // A missing number becomes a null entry, which in O marks the axis that has no angle.
    for (const auto& number : numbers) array.Append(number ? CosValue::Real(*number) : CosValue());
    return array;
  }
  CosArray Section(CosArray o) const {
    const CosDict entry = CosDict::New(doc);
    entry.Put("O", o);
    return CosArray::New(doc, {entry});
  }
  // The O array written back, nulls as NaN.
  std::vector<double> WrittenO(const _t_PD3DView& view) const {
    std::vector<double> out;
    for (const CosValue entry :
         PD3DViewCrossSectionsToCosObj(view, doc)[0].AsDict().FindArray("O")) {
      // Null is turned into -999 because the vectors are compared for equality, and a NaN never
      // equals itself.
      out.push_back(entry.IsNull() ? -999 : *entry.AsNumber());
    }
    return out;
  }

  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(CrossSections, OrientationsFoldAndComeBack) {
  // Angles are brought into range by half turns, and an odd number of them sets flip. 200 becomes
  // 20 with flip set, and writing puts the half turn on the first angle: 10 comes back as 190. For
  // -200 and 190 the two half turns cancel, so -20 and 10 are written as they are. With three
  // numbers and no null, the third is dropped and written as null.
  const struct {
    std::initializer_list<std::optional<double>> o;
    double first, second;
    bool flip;
    std::vector<double> written;
  } cases[] = {
      {{std::nullopt, 270, 0}, 90, 0, true, {-999, 270, 0}},
      {{10, 200, std::nullopt}, 10, 20, true, {190, 20, -999}},
      {{5, std::nullopt, 7}, 5, 7, false, {5, -999, 7}},
      {{1, 2, 3}, 1, 2, false, {1, 2, -999}},
      {{-200, 190, std::nullopt}, -20, 10, false, {-20, 10, -999}},  // two half turns
  };
  for (const auto& [o, first, second, flip, written] : cases) {
    _t_PD3DView view;
    PD3DViewReadCrossSections(view, Section(Numbers(o)));
    ASSERT_TRUE(view.mHasCrossSection);
    EXPECT_EQ(view.mCrossSection.orientation[0], first);
    EXPECT_EQ(view.mCrossSection.orientation[1], second);
    EXPECT_EQ(view.mCrossSection.flip != 0, flip);
    EXPECT_EQ(WrittenO(view), written) << first;
  }
}

TEST_F(CrossSections, OnlyTheLastIsReadWithISODefaults) {
  _t_PD3DView view;
  const CosDict first = CosDict::New(doc);
  // Were entries merged, this 0.9 would show up below; the default 0.351 there shows that the
  // earlier entry is ignored.
  first.PutNumber("PO", 0.9);
  const CosDict last = CosDict::New(doc);
  // One number too many does not spoil the center; its third value is still taken.
  last.Put("C", Numbers({1, 2, 3, 4}));
  last.PutBool("PV", false);
  last.PutBool("SC", true);
  const CosArray gray = CosArray::New(
      doc, {CosValue::Name(CosName::FromText(doc, "DeviceGray")), CosValue::Real(0.5)});
  last.Put("PC", gray);
  PD3DViewReadCrossSections(view, CosArray::New(doc, {first, last}));
  const XyvoCrossSection& section = view.mCrossSection;
  EXPECT_EQ(section.plane_opacity, 0.351);
  EXPECT_EQ(section.center[2], 3);
  EXPECT_EQ(section.plane_visible, 0);
  EXPECT_EQ(section.section_capping, 1);
  EXPECT_EQ(section.plane_color[1], 1);  // 1 1 1 for another space
  EXPECT_EQ(section.intersection_color[0], 0);
  EXPECT_EQ(section.intersection_color[1], 1);
  EXPECT_TRUE(view.mCrossSectionRead);

  const CosArray written = PD3DViewCrossSectionsToCosObj(view, doc);
  ASSERT_EQ(written.size(), 1);
  EXPECT_TRUE(written.IsIndirect());
  const CosDict entry = written[0].AsDict();
  EXPECT_EQ(entry.FindBool("PV"), false);
  // Index 0 holds the colour space name, so the components start at 1 and green is at 2.
  EXPECT_EQ(entry.FindArray("IC")[2].AsNumber(), 1.0);  // the green of 0 1 0
  EXPECT_EQ(entry.FindArray("PC")[1].AsNumber(), 1.0);
  EXPECT_FALSE(entry.Has("Type"));
}

TEST_F(CrossSections, EmptyAndUnusableArrays) {
  _t_PD3DView view;
  PD3DViewReadCrossSections(view, CosArray::New(doc));
  // An empty array counts as present but unfilled and is written back as an empty array, not as
  // null.
  EXPECT_TRUE(view.mHasCrossSection);
  EXPECT_EQ(view.mCrossSection.filled, 0);
  const CosArray empty = PD3DViewCrossSectionsToCosObj(view, doc);
  EXPECT_TRUE(empty.IsArray());
  EXPECT_TRUE(empty.empty());

  PD3DViewReadCrossSections(view, CosArray::New(doc, {CosValue::Int(4)}));
  // An entry that is no dictionary also clears the flag left by the previous read, so null is
  // written.
  EXPECT_FALSE(view.mHasCrossSection);
  EXPECT_TRUE(PD3DViewCrossSectionsToCosObj(view, doc).IsNull());

  const CosDict entry = CosDict::New(doc);
  entry.PutString("PO", "half");
  // An opacity of the wrong type raises an error, whereas an absent one takes the default.
  EXPECT_RAISES(kErrExpectedNumber, PD3DViewReadCrossSections(view, CosArray::New(doc, {entry})));
  // So does a colour component that is no number.
  const CosDict colored = CosDict::New(doc);
  const CosArray plane =
      CosArray::New(doc, {CosValue::Name(CosName::FromText(doc, "DeviceRGB")), CosValue::Real(1),
                          CosValue::NewString(doc, "x"), CosValue::Real(0)});
  colored.Put("PC", plane);
  EXPECT_RAISES(kErrExpectedNumber, PD3DViewReadCrossSections(view, CosArray::New(doc, {colored})));
}

}  // namespace
}  // namespace zolf::threed
