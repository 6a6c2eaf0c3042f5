/*
 * Copies COS objects from a source document into a target one and checks what is shared, made anew
 * or dropped; it also compares whole object trees and reads filters, matrices and rectangles out
 * of dictionaries. The tests write their source as object texts: the first string given to
 * OpenObjects is object 4, the next is 5, and Object fetches them by number. The target document
 * lives from SetUp to TearDown. Comparing the handles of two indirect objects tells whether a copy
 * was reused or made again.
 */
#include <string>

#include "content/fixtures.h"
#include "content/model/cos_routines.h"
#include "content/model/deep_copy.h"
#include "cos/objects/document_access.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf::test {
namespace {

class DeepCopyTest : public ContentTest {
 protected:
  void SetUp() override { target_ = PDDocCreate(); }
  void TearDown() override { PDDocClose(target_); }

  // Goes through target_, so it may be called only between SetUp and TearDown; before SetUp the
  // pointer is null.
  CosDoc target() const { return target_->cos; }
  PDDoc target_ = nullptr;
};

TEST_F(DeepCopyTest, ObjectsThatContainThemselves) {
  // Two cycles in one source: object 4 holds itself, and it also holds object 5, which leads back
  // to 4.
  const PDDoc doc = OpenObjects({"<</Me 4 0 R/List[4 0 R 5 0 R]>>", "[4 0 R]"});
  const CosDict copy = PDECosCopyRecursive(target(), Object(doc, 4), true);
  // The copy has to be indirect, since only a reference can lead back to an object from inside it.
  EXPECT_TRUE(copy.IsIndirect());
  EXPECT_EQ(copy.Get("Me"), copy);
  EXPECT_EQ(copy.FindArray("List")[0], copy);
  EXPECT_EQ(CosArray(copy.FindArray("List")[1])[0], copy);
}

TEST_F(DeepCopyTest, RealsKeepTheirValues) {
  // Indirect reals are stored, so they are made anew; a trip through 16.16 would change them.
  const PDDoc doc = OpenObjects({"[4 0 R 5 0 R 6 0 R 7 0 R]", "100000.5", "0.00001", "0.001"});
  const CosArray copy = PDECosCopyRecursive(target(), Object(doc, 4), true);
  EXPECT_EQ(copy[0], copy);
  for (int i = 1; i < 4; ++i) {
    // A 16.16 number ends just below 32768, so 100000.5 does not fit, and its step of 1/65536,
    // about 0.000015, cannot express 0.00001. Index i pairs with object 4 + i: copy[1] is the copy
    // of object 5.
    EXPECT_EQ(copy[i].AsNumber(), Object(doc, 4 + i).AsNumber()) << i;
    EXPECT_TRUE(copy[i].IsIndirect());
  }
}

TEST_F(DeepCopyTest, WithoutIndirectCopiesAReferenceElsewhereBecomesNull) {
  const PDDoc doc = OpenObjects({"<</DecodeParms[5 0 R<</K -1>>]/Own 5 0 R>>", "<</K 1>>"});
  const CosDict source = Object(doc, 4);
  const CosDict copy = PDECosCopyDirectParts(target(), source, false);
  const CosArray parms = copy.FindArray("DecodeParms");
  ASSERT_EQ(parms.size(), 2);
  // The entry turns to null instead of vanishing, so the direct dictionary after it keeps index 1.
  // Decode parameters belong to filters by position, and a shorter array would pair them wrongly.
  EXPECT_TRUE(parms[0].IsNull());
  EXPECT_EQ(CosDict(parms[1]).FindInt("K"), -1);
  // In a dictionary a null value means the same as a missing key, so here the entry is simply
  // absent.
  EXPECT_FALSE(copy.Has("Own"));
  // Within one document the reference stays.
  const CosDict same = PDECosCopyDirectParts(doc->cos, source, false);
  EXPECT_EQ(same.Get("Own"), Object(doc, 5));
  EXPECT_EQ(same.FindArray("DecodeParms")[0], Object(doc, 5));
}

TEST_F(DeepCopyTest, ObjectsWithWrappersAreCopiedOnceForEachTarget) {
  // Two images share one ICC profile, which a page-content object stands for.
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/Image/ColorSpace[/ICCBased 6 0 R]", "ab"),
                                 StreamObject("/Subtype/Image/ColorSpace[/ICCBased 6 0 R]", "cd"),
                                 StreamObject("/N 1", "profile")});
  // Held to the end of the test, so the wrapper is alive during both copies and can be asked for
  // its copy afterwards.
  const Ref<_t_PDECosObj> profile = Wrap(Object(doc, 6));
  const CosStream first = PDECosCopyRecursive(target(), Object(doc, 4), true);
  // A separate call, with no StreamCopyCacheScope open around the two, so the sharing checked
  // below has to come from the wrapper.
  const CosStream second = PDECosCopyRecursive(target(), Object(doc, 5), true);
  const CosValue shared = profile->GetCosObjForDoc(target());
  EXPECT_EQ(first.FindArray("ColorSpace")[1], shared);
  EXPECT_EQ(second.FindArray("ColorSpace")[1], shared);
  EXPECT_EQ(first.ReadAll(), Bytes({'a', 'b'}));
  // The sources are as they were.
  EXPECT_EQ(CosDict(Object(doc, 4)).FindArray("ColorSpace")[1], Object(doc, 6));
}

TEST_F(DeepCopyTest, OneWriteCopiesAStreamOnce) {
  const PDDoc doc = OpenObjects({StreamObject("/Subtype/Image", "ab")});
  CosObj first, second;
  {
    // Reuse lasts as long as this object: both copies inside the block give one stream, while the
    // copy after the block is a new one.
    const StreamCopyCacheScope write;
    first = PDECosCopyRecursive(target(), Object(doc, 4), true);
    second = PDECosCopyRecursive(target(), Object(doc, 4), true);
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(PDECosCopyRecursive(target(), Object(doc, 4), true), first);
}

TEST_F(DeepCopyTest, CopyingLeavesTheSourceUnchanged) {
  const PDDoc doc = OpenObjects(
      {StreamObject("/Subtype/Image/ColorSpace[/Indexed/DeviceRGB 0 5 0 R]", "a"), "(abc)"});
  // Checked before the copy as well, or a document that was dirty from the start would make the
  // later check meaningless.
  EXPECT_FALSE(CosDocIsDirty(doc->cos));
  const CosStream copy = PDECosCopyRecursive(target(), Object(doc, 4), true);
  EXPECT_FALSE(CosDocIsDirty(doc->cos));
  EXPECT_EQ(CosArray(copy.FindArray("ColorSpace")[3]).AsString(), "abc");
  // The source array still holds the reference to object 5, not a resolved string or a handle from
  // the target.
  EXPECT_EQ(CosArray(CosDict(Object(doc, 4)).FindArray("ColorSpace"))[3], Object(doc, 5));
}

TEST_F(DeepCopyTest, DeepEquality) {
  const std::string long_data(1500, 'x');
  // Objects 4 and 5 list their keys in different order and point to different dictionaries, 6 and
  // 7, with the same content. Neither difference may count.
  const PDDoc doc = OpenObjects(
      {"<</TR[6 0 R 6 0 R]/N 1>>", "<</N 1/TR[7 0 R 7 0 R]>>", "<</F 1>>", "<</F 1>>",  // 4-7
       StreamObject("", long_data), StreamObject("", long_data.substr(0, 1499) + "y"),  // 8-9
       "<</Me 10 0 R>>", "<</Me 11 0 R>>", "[1 2]", "[2 1]"});                          // 10-13
  const auto equal = [&](uint32_t a, uint32_t b) {
    return PDECosObjEqualDeep(Object(doc, a), Object(doc, b));
  };
  EXPECT_TRUE(equal(4, 5));  // one object twice in each is no cycle
  EXPECT_TRUE(equal(6, 7));
  EXPECT_FALSE(equal(8, 9));  // they differ after the first 1024 bytes
  EXPECT_TRUE(equal(8, 8));
  // Arrays compare by position, so [1 2] and [2 1] differ although they hold the same numbers.
  EXPECT_FALSE(equal(12, 13));
  EXPECT_FALSE(equal(4, 12));
  // Each of these contains itself, so a plain descent would not end; the comparison raises an
  // error instead of giving an answer.
  EXPECT_EQ(Try([&] { equal(10, 11); }), kErrBadParameter);

  // Streams that cannot be read are not equal, and the failure goes into the document's log.
  const PDDoc unreadable =
      OpenObjects({StreamObject("/Filter/Bogus", "data"), StreamObject("/Filter/Bogus", "data")});
  // Emptied first, so that the one entry expected below can come only from the comparison.
  PDDocErrLogClear(unreadable);
  EXPECT_FALSE(PDECosObjEqualDeep(Object(unreadable, 4), Object(unreadable, 5)));
  ASSERT_EQ(PDDocErrLogCount(unreadable), 1);
  const LoggedError logged = LoggedAt(unreadable, 0);
  EXPECT_NE(logged.code, kNoError);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The line number that follows is left open.
  EXPECT_EQ(logged.text.rfind("HANDLER deep_copy.cpp line ", 0), 0u) << logged.text;
}

TEST_F(DeepCopyTest, DeepNestingIsBounded) {
  std::string nested = "1";
  for (int i = 0; i < 100; ++i) nested = "[" + nested + "]";
  Strings chain;
  // Entry i is object 4 + i and refers to object 5 + i. With three links, objects 4, 5 and 6 would
  // lead to object 7, the nested array pushed last, whose number is 4 + 4 - 1.
  for (int i = 0; i < limits::kContentCopyDepth + 10; ++i) {
    chain.push_back("[" + std::to_string(5 + i) + " 0 R]");
  }
  chain.push_back(nested);
  const PDDoc doc = OpenObjects(chain);
  EXPECT_EQ(Try([&] { PDECosCopyRecursive(target(), Object(doc, 4), true); }), kErrTooComplex);
  const CosValue last = Object(doc, static_cast<uint32_t>(4 + chain.size() - 1));
  // This object has 100 levels of direct arrays but no chain of references before it, and that
  // much nesting must still copy.
  EXPECT_TRUE(CosValue(PDECosCopyRecursive(target(), last, false)).IsArray());
}

TEST_F(DeepCopyTest, OptionalContentGroupsAreCopiedOnce) {
  const PDDoc doc = OpenObjects(
      {"<</Type/OCG/Name(a)>>", "<</Type/OCMD/OCGs[4 0 R]>>", "<</Type/O>>", "<</Name(no type)>>"});
  const CosDict group = PDECosCopyOCReference(target(), Object(doc, 4), true);
  EXPECT_EQ(group.FindString("Name"), "a");
  EXPECT_EQ(PDECosCopyOCReference(target(), Object(doc, 4), true), group.handle());
  const CosDict membership = PDECosCopyOCReference(target(), Object(doc, 5), true);
  // The membership dictionary refers to the group copied above, and its copy must point to that
  // same copy instead of bringing a second group.
  EXPECT_EQ(membership.FindArray("OCGs")[0], group);
  // Only the whole name counts.
  EXPECT_EQ(PDECosCopyOCReference(target(), Object(doc, 6), true), kCosNullObj);
  EXPECT_EQ(PDECosCopyOCReference(target(), Object(doc, 7), true), kCosNullObj);
  // When the target is the object's own document there is nothing to copy, and the source handle
  // itself comes back.
  EXPECT_EQ(PDECosCopyOCReference(doc->cos, Object(doc, 4), true), Object(doc, 4).handle());
}

TEST_F(DeepCopyTest, FilterArrays) {
  const PDDoc doc =
      OpenObjects({"<</Filter[/LZWDecode/FlateDecode]>>",
                   "<</Filter/FlateDecode/DecodeParms<</Predictor 12>>>>",
                   "<</Filter[/A85/FlateDecode]/DecodeParms[null<</K 1>>]>>", "<</Filter 3>>"});
  // Covers an array of names, a single name, an array with parameters and a filter that is a
  // number, which counts as no filter. The second name is compared only where the count is 2.
  struct {
    uint32_t object;
    int32_t count;
    KSAtom second_name;
  } cases[] = {{4, 2, atoms::FlateDecode}, {5, 1, 0}, {6, 2, atoms::FlateDecode}, {7, 0, 0}};
  for (const auto& c : cases) {
    // Room for 4 bytes and two entries of 24, 52 bytes in all, which suffices because no case has
    // more than two filters.
    alignas(8) unsigned char buffer[4 + 24 * 2];
    auto* filters = reinterpret_cast<PDEFilterArray*>(buffer);
    // With a null record the call only counts, so a caller can learn the size before providing a
    // buffer.
    EXPECT_EQ(PDECosDictGetFilterArray(Object(doc, c.object), nullptr), c.count);
    ASSERT_EQ(PDECosDictGetFilterArray(Object(doc, c.object), filters), c.count);
    if (c.count == 2) {
      EXPECT_EQ(filters->spec[1].name, c.second_name);
    }
  }
  alignas(8) unsigned char buffer[4 + 24 * 2];
  auto* filters = reinterpret_cast<PDEFilterArray*>(buffer);
  PDECosDictGetFilterArray(Object(doc, 4), filters);
  EXPECT_EQ(filters->spec[0].name, atoms::LZWDecode);
  // The record is packed: its handles are read by value, never bound to a reference.
  const CosObj first_parms = filters->spec[0].decode_parms;
  const CosObj second_parms = filters->spec[1].decode_parms;
  EXPECT_EQ(first_parms, kCosNullObj);
  EXPECT_EQ(second_parms, kCosNullObj);
  PDECosDictGetFilterArray(Object(doc, 5), filters);
  EXPECT_EQ(CosDict(filters->spec[0].decode_parms).FindInt("Predictor"), 12);
  PDECosDictGetFilterArray(Object(doc, 6), filters);
  // The parameters are [null <</K 1>>], so K belongs to the second filter.
  EXPECT_EQ(CosDict(filters->spec[1].decode_parms).FindInt("K"), 1);
}

TEST_F(DeepCopyTest, MatricesAndRectangles) {
  const PDDoc doc = OpenObjects({"<</M[1 0 0 2 3.5 -4]/R[1 2 3 4]/Short[1 2 3]>>"});
  const CosDict dict = Object(doc, 4);
  double matrix[6];
  ASSERT_TRUE(PDECosDictGetDoubleMatrix(dict, Intern("M"), matrix));
  EXPECT_EQ(matrix[4], 3.5);
  // R holds four numbers where a matrix needs six, so the read is refused.
  EXPECT_FALSE(PDECosDictGetDoubleMatrix(dict, Intern("R"), matrix));
  KSDoubleRect rect;
  ASSERT_TRUE(PDECosDictGetDoubleRect(dict, Intern("R"), &rect));
  // The array gives left, bottom, right, top, while the record has top before bottom: [1 2 3 4]
  // becomes left 1, top 4, right 3, bottom 2.
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 4);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 2);
  KSFixedRect fixed;
  EXPECT_FALSE(PDECosArrayGetFixedRect(dict.FindArray("Short"), &fixed));
  KSFixed values[2];
  // The array has three numbers but there is room for two, so two are read and the result says so.
  // The same array was too short for a rectangle above.
  EXPECT_EQ(PDECosArrayGetFixedValues(dict.FindArray("Short"), values), 2);
  EXPECT_EQ(values[1], 2 * kKSFixedOne);
  const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  KSFixedMatrix read;
  ASSERT_TRUE(PDECosArrayGetFixedMatrix(PDECosNewFixedMatrix(doc->cos, false, identity), &read));
  EXPECT_EQ(read.d, kKSFixedOne);
  CosObj found;
  // X is absent, so the second key, M, is tried and has the wanted type. The next call finds M
  // too, but refuses it as it is no dictionary.
  EXPECT_TRUE(PDECosDictGetEither(dict, Intern("X"), Intern("M"), kCosArray, &found));
  EXPECT_FALSE(PDECosDictGetTyped(dict, Intern("M"), kCosDict, &found));
}

}  // namespace
}  // namespace zolf::test
