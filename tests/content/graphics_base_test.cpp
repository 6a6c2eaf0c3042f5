// The ground of the graphics resource objects: lists, entries, bounds, buffers and streams.

#include <cfloat>

#include "content/graphics/color_space_bridge.h"
#include "content/graphics/cos_access.h"
#include "content/graphics/shading_bridge.h"
#include "content/graphics/streams.h"
#include "content/graphics_fixture.h"
#include "io/streams/memory_streams.h"
#include "render/resources/resources.h"
#include "support/failing_file_sys.h"
#include "support/files.h"

namespace zolf::test {
namespace {

using namespace gro;
using GraphicsBase = GraphicsObjectTest;

// The list has a hard limit that equals kListItems. The append after the loop raises kErrListFull
// and leaves the count at 501, so a refused item does not disturb those already held.
TEST_F(GraphicsBase, ListHoldsFiveHundredAndOneItems) {
  PDFList<int> list;
  for (int i = 0; i < kListItems; ++i) list.Append(i);
  EXPECT_EQ(ModelError([&] { list.Append(0); }), kErrListFull);
  EXPECT_EQ(list.GetCount(), 501);

  const PDFList<int> shared = list;  // the same chain
  // Indexes run from 0 to 500. One step outside either end gives an empty result instead of
  // raising an error, so callers have to test what GetItem returns.
  EXPECT_EQ(shared.GetItem(500), 500);
  EXPECT_FALSE(shared.GetItem(-1));
  EXPECT_FALSE(shared.GetItem(501));

  // Stepping past the end of an iterator is an error, unlike GetItem, and it raises the same
  // kErrListFull code as an append to a full list. HasNext has to be asked first.
  PDFIterator<int> empty{PDFList<int>()};
  EXPECT_FALSE(empty.HasNext());
  EXPECT_EQ(ModelError([&] { empty.Next(); }), kErrListFull);
  // A null pointer wins over the count: three pairs are announced, yet the list comes back empty.
  EXPECT_EQ(BoundListFromPairs(nullptr, 3).GetCount(), 0);
}

TEST_F(GraphicsBase, EntriesAreReadThroughFixedPoint) {
  const CosValue dict = LoadOne("<</A[1 2 3 4 5 6]/R 0.1/Odd[0 1 2]>>");
  float out[6] = {};
  // The return value is the number of floats written, limited by the room given. Six entries with
  // room for four fill out[0] to out[3], and out[4] keeps its initial 0.
  EXPECT_EQ(PDFCosDictGetFloats(dict, KSAtomFromString("A"), out, 4), 4);
  EXPECT_EQ(out[3], 4.f);
  EXPECT_EQ(out[4], 0.f);
  // Without a buffer the call reports the full length, 6, so a caller can size its storage first.
  // A missing key gives -1, which keeps it distinct from an empty array.
  EXPECT_EQ(PDFCosDictGetFloats(dict, KSAtomFromString("A"), nullptr, 0), 6);
  EXPECT_EQ(PDFCosDictGetFloats(dict, KSAtomFromString("None"), out, 4), -1);

  bool found = true;
  // 0.1 * 65536 is 6553.6, which rounds to 6554, so the float read back is about 0.100006 and not
  // the nearest float to 0.1. Comparing with 0.1f here would fail.
  EXPECT_EQ(PDFCosDictGetFloat(dict, KSAtomFromString("R"), &found), 6554 / 65536.f);
  EXPECT_TRUE(found);
  EXPECT_EQ(PDFCosDictGetIntDefault(dict, KSAtomFromString("None"), 7, &found), 7);
  EXPECT_FALSE(found);
  const float defaults[2] = {5, 6};
  // When the key is missing, the defaults are copied out and their count is returned, so the
  // result looks the same as for an entry that was found.
  EXPECT_EQ(PDFCosDictGetFloatsDefault(dict, KSAtomFromString("None"), out, 2, defaults), 2);
  EXPECT_EQ(out[1], 6.f);

  // Three numbers still make two pairs, (0, 1) and (2, 0): the last one lacks its partner, and its
  // max becomes 0.
  const PDFBoundList odd = BoundListFromCos(CosDictGet(dict, KSAtomFromString("Odd")));
  ASSERT_EQ(odd.GetCount(), 2);
  EXPECT_EQ(odd.GetItem(1)->min, 2.f);
  EXPECT_EQ(odd.GetItem(1)->max, 0.f);
  EXPECT_EQ(BoundListFromCos(CosNewNull()).GetCount(), 0);
  // An empty list is written as null, not as an empty array.
  EXPECT_TRUE(CosValue(BoundListToCos({}, PDFDoc(target))).IsNull());
}

TEST_F(GraphicsBase, BoundsPastFixedPointKeepTheirValues) {
  // Bounds read through 16.16 where it reaches, and a Domain past it is written back as it was,
  // not clamped; a number past the floats is the largest float.
  const std::string huge = "1" + std::string(40, '0');
  // Ten to the 40th is beyond FLT_MAX, about 3.4e38, so the third pair tests the float limit. The
  // last pair lies just inside the 16.16 range, whose ends are -32768 and a little under 32768.
  const CosValue array =
      LoadOne("[0 0.1 -40000.5 40000.5 -" + huge + ".0 " + huge + ".0 32767.5 -32768]");
  const PDFBoundList list = BoundListFromCos(array);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetItem(0)->max, 6554 / 65536.f);
  EXPECT_EQ(list.GetItem(1)->min, -40000.5f);
  EXPECT_EQ(list.GetItem(1)->max, 40000.5f);
  EXPECT_EQ(list.GetItem(2)->min, -FLT_MAX);
  EXPECT_EQ(list.GetItem(2)->max, FLT_MAX);
  // The min of this pair is greater than its max, and both stay where they were: the pairs are not
  // sorted or checked for order.
  EXPECT_EQ(list.GetItem(3)->min, 32767.5f);
  EXPECT_EQ(list.GetItem(3)->max, -32768.f);
  const CosObj written = BoundListToCos(list, PDFDoc(target));
  // Pairs are written flat, min before max, so the pair at index 1 fills array elements 2 and 3.
  // Half values such as 40000.5 are exact in a float, which allows an exact comparison after the
  // round trip.
  EXPECT_EQ(CosDoubleValue(CosArrayGet(written, 3)), 40000.5);
  EXPECT_EQ(CosDoubleValue(CosArrayGet(written, 2)), -40000.5);
}

// Numbers that 16.16 cannot hold, past its ends or too small for it, as maps and large plots have
// them: spaces and their tint transforms, and shadings, read and written again keep them as the
// file has them, where they used to be clamped or made 0.
TEST_F(GraphicsBase, NumbersPastFixedPointSurviveTheGraphicsLibrary) {
  // In 16.16, .000001 * 65536 is about 0.07 and would round to 0, while 40000.5 and -50000 lie
  // past the ends. The exponent N is among the small values too.
  const std::string exponential =
      "<</FunctionType 2/Domain[0 40000.5]/C0[-50000 .000001 0]/C1[1 40000.5 0]/N .000001>>";
  // The loaded objects are numbered from 3: the four color spaces are 3 to 6, the shading is 7 and
  // the last function is 8. The stitching function in object 4 names 8 0 R, so adding or moving an
  // entry means changing these numbers as well.
  Load({"[/Separation/Gold/DeviceRGB" + exponential + "]",
        "[/DeviceN[/Spot]/DeviceGray<</FunctionType 3/Domain[0 80000]/Functions[8 0 R 8 0 R]"
        "/Bounds[40000.5]/Encode[0 1 -.000001 50000]>>]",
        "[/Lab<</WhitePoint[.5 1 .75]/BlackPoint[.000001 0 40000.5]"
        "/Range[-40000.5 40000.5 -.000001 100]>>]",
        "[/CalRGB<</WhitePoint[.5 1 .75]/BlackPoint[0 0 0]/Gamma[2 1 .5]"
        "/Matrix[.5 .000001 0 0 1 0 0 0 -.000001]>>]",
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[-40000.5 .000001 50000 0]"
        "/Domain[0 40000.5]/Extend[false true]/Function" +
            exponential + "/BBox[-40000.5 0 40000.5 .000001]>>",
        "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 40000.5>>"});
  const Ref<ColorSetupObject> colors =
      MakeRef<ColorSetupObject>(CosDict::New(PDDocGetCosDoc(source)), CosDict(),
                                ColorSetupFlags{.do_not_substitute_working_spaces = true});
  for (uint32_t number = 3; number <= 6; ++number) {
    const Ref<const vexel::ColorSpace> space = MakeVexelColorSpaceFromCos(Object(number));
    // This has to be an ASSERT, since the next statement hands the pointer on. The number tells
    // which of the four spaces failed.
    ASSERT_TRUE(space) << number;
    ExpectSameObject(Object(number), CosColorSpaceFromVexel(target, space.get()),
                     std::to_string(number), true);
  }
  const Ref<const vexel::Shading> shading = AcquireShading({source, CosDict(), *colors}, Object(7));
  ASSERT_TRUE(shading);
  ExpectSameObject(Object(7), CosShadingFromVexel(target, shading.get()), "7", true);
}

TEST_F(GraphicsBase, ValuesFromAnotherDocumentAreCopiedIn) {
  const CosValue array = LoadOne("[1 2 3]");
  const CosObj dict = CosNewDict(target, true, 1);
  ASSERT_TRUE(PDFCosDictPutObj(dict, KSAtomFromString("A"), array));
  const CosValue copy = CosDictGet(dict, KSAtomFromString("A"));
  // The array comes from another document, so the stored value must belong to the target and still
  // have equal content.
  EXPECT_EQ(copy.Doc(), target);
  ExpectSameObject(array, copy);
  // A null value is refused, and the caller learns of it through the false result.
  EXPECT_FALSE(PDFCosDictPutObj(dict, KSAtomFromString("B"), CosNewNull()));
}

// A value that cannot be copied into the document is not put there, and the failure goes into
// the document's log.
TEST_F(GraphicsBase, AFailedCopyIntoTheDocumentIsLogged) {
  const TempFolder folder;
  const std::string path = folder / "source.pdf";
  // Objects are numbered from 1 in this order, so the stream is object 3 and the page, which Kids
  // names, is object 4. Nothing in the page tree refers to the stream; it is fetched by its number
  // below.
  WriteFile(path, MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[4 0 R]/Count 1>>",
                           StreamObject("", std::string(5000, 'x')),
                           "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}));
  FailingFileSys files;
  KSPathName name =
      KSFileSysCreatePathName(files.get(), KSAtomFromString("Cstring"), path.c_str(), nullptr);
  const PDDoc from = PDDocOpen(name, files.get(), nullptr, false);
  KSFileSysReleasePathName(files.get(), name);
  const CosObj stream = CosDocGetObjByIDInTable(PDDocGetCosDoc(from), 3);
  ASSERT_EQ(CosObjGetType(stream), kCosStream);
  const CosObj dict = CosNewDict(target, true, 1);
  // The log is emptied and the failure armed only after the file is open and the stream object is
  // in hand. Opening therefore works normally, and the single log entry counted below comes from
  // the copy.
  PDDocErrLogClear(target_doc);
  files.FailAt(1);  // the stream's data cannot be read
  EXPECT_FALSE(PDFCosDictPutObj(dict, KSAtomFromString("A"), stream));
  files.FailAt(0);
  EXPECT_FALSE(CosDictKnown(dict, KSAtomFromString("A")));
  ASSERT_EQ(PDDocErrLogCount(target_doc), 1);
  const LoggedError logged = LoggedAt(target_doc, 0);
  EXPECT_NE(logged.code, kNoError);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It leaves the line number in the message free to change.
  EXPECT_EQ(logged.text.rfind("HANDLER cos_access.cpp line ", 0), 0u) << logged.text;
  PDDocClose(from);
}

TEST_F(GraphicsBase, ResourcesReadOnlyDictionaries) {
  Load({"<</Type/Font/Subtype/Type1>>", StreamObject("/Type/XObject", ""), "[/Type]"});
  const PDFDoc doc(PDDocGetCosDoc(source));
  EXPECT_EQ(PDFResource(doc, Object(3)).GetSubtype(), atoms::Type1);
  // A stream has a dictionary of its own, here with a Type of XObject, but the resource does not
  // look into it and answers with the null atom, as it does for the array.
  EXPECT_EQ(PDFResource(doc, Object(4)).GetType(), KSAtomNull);
  EXPECT_EQ(PDFResource(doc, Object(5)).GetType(), KSAtomNull);
  // A new resource can be made as an array, which becomes an indirect object of the document, but
  // asking for a string gives an invalid resource.
  EXPECT_FALSE(PDFResource(PDFDoc(target), kCosString, 4).IsValid());
  EXPECT_TRUE(CosObjIsIndirect(PDFResource(PDFDoc(target), kCosArray, 4).GetCosObj()));
}

TEST_F(GraphicsBase, BufferGrowsByAtLeastAKilobyte) {
  PDFBuffer buffer;
  EXPECT_EQ(buffer.GetData(), nullptr);
  buffer.Append(AsBytes("0123456789"));
  // Ten bytes grow the empty buffer straight to 1025, so small appends that follow need no new
  // allocation.
  EXPECT_EQ(buffer.GetCapacity(), 1025);

  const Bytes data(1024, 7);
  StmPtr stm = OpenMemoryReader(data);
  PDFBuffer all;
  // A length of -1 reads to the end of the stream, and the return value is the number of bytes
  // read.
  EXPECT_EQ(all.ReadFromStm(*stm, -1), 1024);
  EXPECT_EQ(all.GetLength(), 1024);
}

// Both read from a stream that is already open: a count of plain bytes, or everything.
TEST_F(GraphicsBase, BuffersAndStreamsAreFilledFromAnOpenStream) {
  StmPtr source = OpenMemoryReader(AsBytes("abcdefgh"));
  const PDFBuffer five(*source, 5);
  EXPECT_EQ(five.GetCapacity(), 1025);
  EXPECT_EQ(AsChars(five.Span()), "abcde");
  // The first buffer took exactly five bytes and left the stream at "f", so the second gets only
  // what remains.
  EXPECT_EQ(AsChars(PDFBuffer(*source, -1).Span()), "fgh");

  const PDFDoc doc(target);
  source = OpenMemoryReader(AsBytes("abcdef"));
  // The data is plain here, so the length counts bytes before encoding: three of the six are taken
  // and compressed, and GetData decodes them again to "abc".
  const PDFStream plain(doc, *source, 3, true, PDFFilterList(PDFFlateFilter(doc)));
  EXPECT_TRUE(CosObjIsIndirect(plain.GetCosObj()));
  EXPECT_TRUE(CosDict(plain.GetCosObj()).Get(atoms::Filter).IsName(atoms::FlateDecode));
  EXPECT_EQ(AsChars(plain.GetData(-1).Span()), "abc");

  // Encoded data is taken whole, whatever the length says.
  const KSAtom hex[] = {atoms::ASCIIHexDecode};
  // These are the hex digits of "abc" with the > that ends the data. Had the length of 2 been
  // obeyed, only "61" would be stored and the result would be "a".
  source = OpenMemoryReader(AsBytes("616263>"));
  const PDFStream encoded(doc, *source, 2, false, FilterListFromAtoms(doc, hex));
  EXPECT_EQ(AsChars(encoded.GetData(-1).Span()), "abc");
}

TEST_F(GraphicsBase, FilterListsBecomeFilterAndDecodeParms) {
  const PDFDoc doc(target);
  const KSAtom two[] = {atoms::ASCIIHexDecode, atoms::FlateDecode};
  const CosDict plain =
      PDFStream(doc, AsBytes("abc"), true, FilterListFromAtoms(doc, two)).GetCosObj();
  // Two filters need an array, while the single filter further down is written as a bare name with
  // a bare parameter dictionary. Without parameters DecodeParms is left out.
  EXPECT_EQ(plain.FindArray(atoms::Filter).size(), 2);
  EXPECT_FALSE(plain.Has(atoms::DecodeParms));

  // Predictor 1 means no prediction, so the parameters make the round trip without changing the
  // three bytes of data.
  const CosObj parms = CosDict::New(target, {{atoms::Predictor, CosValue::Int(1)}});
  PDFFilterList one;
  one.Append(PDFFilter(doc, CosValue::Name(atoms::FlateDecode), parms));
  const PDFStream with_parms(doc, AsBytes("abc"), true, one);
  const CosDict dict = with_parms.GetCosObj();
  EXPECT_TRUE(dict.Get(atoms::Filter).IsName(atoms::FlateDecode));
  EXPECT_EQ(dict.FindDict(atoms::DecodeParms).FindInt(atoms::Predictor), 1);
  EXPECT_TRUE(CosObjIsIndirect(with_parms.GetCosObj()));
  EXPECT_EQ(with_parms.GetData(-1).GetLength(), 3);
  EXPECT_EQ(with_parms.GetFilterList().GetCount(), 1);

  const CosDict bare = PDFStream(doc, AsBytes("abc"), true, PDFFilterList()).GetCosObj();
  EXPECT_FALSE(bare.Has(atoms::Filter));
  EXPECT_EQ(PDFStream(doc, bare).GetFilterList().GetCount(), 0);
}

// A stream whose data cannot be opened fails inside the model with the library's code, and the
// failure goes into the document's log where it happened.
TEST_F(GraphicsBase, AStreamThatCannotBeOpenedIsLogged) {
  Load({StreamObject("/Filter/BogusDecode", "abc")});
  // Making the stream object does not open its data, so the unknown filter goes unnoticed until
  // GetData or a client stream needs the bytes.
  const PDFStream stream(PDFDoc(PDDocGetCosDoc(source)), Object(3));
  PDDocErrLogClear(source);
  EXPECT_EQ(ModelError([&] { stream.GetData(-1); }), kErrNoDecodeFilter);
  // The braces matter: with parentheses this would declare a new variable named stream instead of
  // building a client stream from the existing one.
  EXPECT_EQ(ModelError([&] { PDFClientStream{stream}; }), kErrNoDecodeFilter);
  // Each of the two attempts adds its own entry; the one examined below belongs to GetData.
  ASSERT_EQ(PDDocErrLogCount(source), 2);
  const LoggedError logged = LoggedAt(source, 0);
  EXPECT_EQ(logged.code, kErrNoDecodeFilter);
  EXPECT_EQ(logged.text.rfind("HANDLER streams.cpp line ", 0), 0u) << logged.text;
}

TEST_F(GraphicsBase, ClientStreamSeeksBothWays) {
  const PDFDoc doc(target);
  PDFClientStream stream(PDFStream(doc, AsBytes("abcdef"), true, PDFFlateFilter(doc)));
  uint8_t byte = 0;
  // The second argument is the origin: 0 counts from the start and 1 from the current position, so
  // this call moves nothing.
  EXPECT_TRUE(stream.Seek(0, 1));
  EXPECT_EQ(stream.Tell(), 0u);
  EXPECT_TRUE(stream.Seek(4, 0));
  EXPECT_EQ(stream.Read({&byte, 1}), 1u);
  EXPECT_EQ(byte, 'e');
  EXPECT_TRUE(stream.Seek(1, 0));  // back: opened again
  EXPECT_EQ(stream.Read({&byte, 1}), 1u);
  EXPECT_EQ(byte, 'b');
  // Seeking from the end is refused even with offset 0, and so are targets before the start or
  // past the six decoded bytes.
  EXPECT_FALSE(stream.Seek(0, 2));
  EXPECT_FALSE(stream.Seek(-1, 0));
  EXPECT_FALSE(stream.Seek(7, 0));
}

}  // namespace
}  // namespace zolf::test
