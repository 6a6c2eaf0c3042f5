/*
 * Checks colour spaces of the content layer: how they are made from names, document objects,
 * family records and graphics-library spaces, what they report, and which sRGB values their
 * colours give. Most tests write a small document from strings, take a space from one of its
 * objects by number and compare the answers or the error code raised. OwnedSpace holds one
 * reference for the length of a test or of a single expression. SrgbOf carries a colour through
 * the conversion for the tests in the last part.
 */
#include <cstring>
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/color_space.h"
#include "graphics/model/color_space.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"

namespace zolf::test {
namespace {

// Gives back one reference; the object lives on while others hold it. A unique_ptr does not call
// its deleter for null, so a refused space needs no check.
struct Released {
  void operator()(PDEColorSpace space) const { PDERelease(reinterpret_cast<PDEObject>(space)); }
};
using OwnedSpace = std::unique_ptr<_t_PDEColorSpace, Released>;

class ColorSpaceTest : public ContentTest {
 protected:
  // Object 4 of a document whose objects begin with `objects`.
  OwnedSpace SpaceOf(PDDoc doc, uint32_t number = 4) {
    // The strings given to OpenObjects are numbered from 4, so string i of a test is object 4 + i.
    // References such as "5 0 R" inside the strings count on this, and inserting a string shifts
    // all that follow.
    const CosObj obj = Object(doc, number);
    return OwnedSpace(PDEColorSpaceCreateFromCosObj(&obj));
  }
};

TEST_F(ColorSpaceTest, DeviceSpacesAreSharedByTheThread) {
  const OwnedSpace rgb(PDEColorSpaceCreateFromName(Intern("RGB")));
  // The abbreviation and the full name lead to one object, and its name reads back in full.
  const OwnedSpace again(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  EXPECT_EQ(rgb.get(), again.get());
  EXPECT_EQ(PDEColorSpaceGetName(rgb.get()), atoms::DeviceRGB);
  EXPECT_EQ(rgb->ref_count(), 3);  // the thread's and the two callers'
  for (const auto& [abbreviation, family, count] :
       {std::tuple{"G", atoms::DeviceGray, 1}, {"CMYK", atoms::DeviceCMYK, 4}}) {
    const OwnedSpace space(PDEColorSpaceCreateFromName(Intern(abbreviation)));
    EXPECT_EQ(PDEColorSpaceGetName(space.get()), family);
    EXPECT_EQ(PDEColorSpaceGetNumComps(space.get()), count);
  }
  // A space not of the three is made anew.
  const OwnedSpace pattern(PDEColorSpaceCreateFromName(atoms::Pattern));
  // Both are held at once, so the differing pointers prove two objects and not a reused address.
  const OwnedSpace other(PDEColorSpaceCreateFromName(atoms::Pattern));
  EXPECT_NE(pattern.get(), other.get());
  EXPECT_EQ(PDEColorSpaceGetNumComps(pattern.get()), 1);
  // A Pattern without an underlying space has no base, which is reported as the all-ones atom.
  EXPECT_EQ(PDEColorSpaceGetBase(pattern.get()), KSAtom{0xFFFFFFFF});
}

TEST_F(ColorSpaceTest, OneObjectForEachArrayOfADocument) {
  const PDDoc doc = OpenObjects({"[/Indexed/DeviceRGB 1<ff0000 00ff00>]"});
  // The first space is still held when the second is asked for, so equal pointers mean that the
  // same object was handed out twice.
  const OwnedSpace first = SpaceOf(doc), second = SpaceOf(doc);
  EXPECT_EQ(first.get(), second.get());
  CosObj obj;
  PDEColorSpaceGetCosObj(first.get(), &obj);
  EXPECT_TRUE(CosObjEqual(obj, Object(doc, 4)));
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateFromCosObj(nullptr));
  // An integer can describe no colour space, and it is refused with the same code as a null
  // pointer.
  const CosObj number = CosNewInteger(doc->cos, false, 1);
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateFromCosObj(&number));
  EXPECT_RAISES(kErrPDEWrongType, PDEColorSpaceGetName(nullptr));
}

TEST_F(ColorSpaceTest, ASpaceOutlivesItsDocument) {
  const PDDoc doc =
      OpenObjects({"[/Indexed/DeviceRGB 1 5 0 R]", "<</Length 6>>stream\nabcdef\nendstream"});
  OwnedSpace space = SpaceOf(doc);
  // The lookup table sits in a stream of its own, and it is first asked for after the document is
  // closed. The space must therefore keep what it needs to read it: (1 + 1) entries x 3 components
  // = 6 bytes, the last being 'f'.
  PDDocClose(doc);
  EXPECT_EQ(PDEColorSpaceGetBaseNumComps(space.get()), 3);
  uint8_t table[6];
  PDEColorSpaceGetCTable(space.get(), table);
  EXPECT_EQ(table[5], 'f');
  CosObj obj;
  PDEColorSpaceGetCosObj(space.get(), &obj);
  EXPECT_TRUE(PDDocFromCosDoc(CosObjGetDoc(obj)));
}

TEST_F(ColorSpaceTest, ComponentCounts) {
  const PDDoc doc = OpenObjects({
      "[/CalRGB<</WhitePoint[1 1 1]>>]",
      "[/ICCBased 13 0 R]",
      "[/DeviceN[/Cyan/Magenta]/DeviceCMYK 14 0 R]",
      "[/Separation/Spot/DeviceCMYK 14 0 R]",
      "[/Indexed/DeviceCMYK 0<00000000>]",
      "[/I[/CalRGB<</WhitePoint[1 1 1]>>] 0<000000>]",
      "[/Pattern]",
      "[/Pattern/DeviceCMYK]",
      "[/Lab<</WhitePoint[1 1 1]>>]",
      "<</N 4/Length 0>>stream\nendstream",
      "<</FunctionType 2/Domain[0 1]/C1[1 1 1 1]/N 1>>",
  });
  // One count for each of objects 4 to 12; 13 and 14 are there to be referred to. An Indexed space
  // has one component whatever its base, while a Pattern reports the count of its underlying
  // space, or 1 without one.
  const int32_t expected[] = {3, 4, 2, 1, 1, 1, 1, 4, 3};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    // The temporary OwnedSpace lives until the end of the full expression, which covers the call.
    // Storing the bare pointer from get() and using it in a later statement would leave it
    // dangling.
    EXPECT_EQ(PDEColorSpaceGetNumComps(SpaceOf(doc, 4 + i).get()), expected[i]) << i;
  }
  const OwnedSpace indexed = SpaceOf(doc, 8), abbreviated = SpaceOf(doc, 9);
  EXPECT_EQ(PDEColorSpaceGetBase(indexed.get()), atoms::DeviceCMYK);
  EXPECT_EQ(PDEColorSpaceGetBaseNumComps(indexed.get()), 4);
  // A space read from a document keeps the abbreviated family name it was written with.
  EXPECT_EQ(PDEColorSpaceGetName(abbreviated.get()), atoms::I);
  EXPECT_EQ(PDEColorSpaceGetBase(abbreviated.get()), atoms::CalRGB);
  EXPECT_EQ(PDEColorSpaceGetBase(SpaceOf(doc, 11).get()), atoms::DeviceCMYK);
  // The Indexed queries accept no other family.
  EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceGetHiVal(SpaceOf(doc, 4).get()));
}

// A profile that claims no components, or fewer than none, gives a space of no known count: its
// lookup table is refused as such, not as a block too large to allocate.
TEST_F(ColorSpaceTest, AProfileOfNoComponentsHasNoCount) {
  const PDDoc doc = OpenObjects({
      "[/ICCBased 6 0 R]",
      "[/Indexed[/ICCBased 6 0 R]255 7 0 R]",
      "<</N -1/Length 0>>stream\nendstream",
      "<</Length 3>>stream\nabc\nendstream",
      "[/ICCBased 9 0 R]",
      "<</N 0/Length 0>>stream\nendstream",
  });
  for (const uint32_t number : {4u, 8u}) {
    EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceGetNumComps(SpaceOf(doc, number).get()))
        << number;
  }
  // The Indexed space itself can be made; the failure comes when the count of its base is needed.
  const OwnedSpace indexed = SpaceOf(doc, 5);
  EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceGetBaseNumComps(indexed.get()));
  // Room for 256 entries of three components, should the call write before it fails.
  uint8_t table[768] = {};
  EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceGetCTable(indexed.get(), table));
}

TEST_F(ColorSpaceTest, LookupTables) {
  const PDDoc doc = OpenObjects({
      "[/Indexed/DeviceRGB 1<102030 405060>]",
      "[/Indexed/DeviceRGB 1<102030 4050>]",
      "[/Indexed/DeviceGray 256<00>]",
      "[/Indexed/DeviceGray -1<00>]",
      "[/Indexed/DeviceGray 2 9 0 R]",
      "<</Length 3>>stream\nabc\nendstream",
      "[/Indexed/DeviceGray 3 9 0 R]",
      "[/Indexed/DeviceGray 2()]",
      "[/Indexed/DeviceGray 4294967297<0000>]",
      "[/Indexed/DeviceRGB 1<102030 405060 708090>]",
  });
  // The longest table below takes six bytes. The two to spare show whether a copy runs on.
  uint8_t table[8] = {};
  PDEColorSpaceGetCTable(SpaceOf(doc, 4).get(), table);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 6), "\x10\x20\x30\x40\x50\x60");

  std::memset(table, 0, sizeof table);
  // Two entries of three bytes need six and the string has five. The five are delivered before the
  // error is raised, so a caller that catches it holds a partial table.
  EXPECT_RAISES(kErrPDEShortImageColorData, PDEColorSpaceGetCTable(SpaceOf(doc, 5).get(), table));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 6),
            std::string("\x10\x20\x30\x40\x50\0", 6));

  // The highest index must lie in 0..255. Object 12 gives 2^32 + 1, which would pass as 1 if it
  // were cut to 32 bits before the check.
  for (const uint32_t number : {6u, 7u, 12u}) {
    EXPECT_RAISES(kErrPDEImageParse, PDEColorSpaceGetHiVal(SpaceOf(doc, number).get()));
  }
  PDEColorSpaceGetCTable(SpaceOf(doc, 8).get(), table);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 3), "abc");
  // The stream that was enough for a highest index of 2 is one byte short for 3.
  EXPECT_RAISES(kErrPDEShortImageColorData, PDEColorSpaceGetCTable(SpaceOf(doc, 10).get(), table));
  // A string without bytes leaves zeros where the table goes, and only there.
  std::memset(table, 0xAB, sizeof table);
  // The table would take (2 + 1) x 1 = 3 bytes, so three are zeroed and the fourth keeps its fill.
  EXPECT_RAISES(kErrPDEShortImageColorData, PDEColorSpaceGetCTable(SpaceOf(doc, 11).get(), table));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 4), std::string("\0\0\0\xAB", 4));
  // A longer string gives its first bytes and leaves the rest of the buffer alone.
  std::memset(table, 0xAB, sizeof table);
  // The string holds three entries but the highest index is 1, so 2 x 3 = 6 bytes are copied.
  PDEColorSpaceGetCTable(SpaceOf(doc, 13).get(), table);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 7), "\x10\x20\x30\x40\x50\x60\xAB");
}

// A lookup stream or tint transform that cannot be read fails with its own code, and the failure
// is left in the document's log first.
TEST_F(ColorSpaceTest, UnreadableTablesAndTintsAreLogged) {
  Strings objects = {
      "[/Indexed/DeviceGray 2 5 0 R]",
      "<</Length 4/Filter/Bogus>>stream\nzzzz\nendstream",
      "[/Separation/Spot/DeviceGray 7 0 R]",
      "<</FunctionType 4/Domain[0 1]/Range[0 1]/X 8 0 R/Length 4>>stream\n{ }\nendstream",
  };
  // Objects from 8 on form a chain of arrays, each holding a reference to the next. The tint
  // function refers to the first, so copying it has to follow more links than kContentCopyDepth.
  for (int i = 0; i < limits::kContentCopyDepth + 10; ++i) {
    objects.push_back("[" + std::to_string(9 + i) + " 0 R]");
  }
  const PDDoc doc = OpenObjects(objects);
  // Runs work that must fail, checks that it left exactly one log entry with the code it raised,
  // and returns the entry's text. The log is cleared first, so entries from opening the document
  // or from an earlier call do not count.
  const auto logged = [&](const auto& work) {
    PDDocErrLogClear(doc);
    const KSErrorCode code = Try(work);
    EXPECT_NE(code, kNoError);
    EXPECT_EQ(PDDocErrLogCount(doc), 1) << std::hex << code;
    // EXPECT_EQ does not end the function, so this keeps a missing entry from being read.
    if (PDDocErrLogCount(doc) < 1) return std::string();
    const LoggedError entry = LoggedAt(doc, 0);
    EXPECT_EQ(entry.code, code);
    return entry.text;
  };
  uint8_t table[3];
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // line number after it free to change.
  EXPECT_EQ(logged([&] {
              PDEColorSpaceGetCTable(SpaceOf(doc, 4).get(), table);
            }).rfind("HANDLER color_space.cpp line ", 0),
            0u);
  EXPECT_EQ(logged([&] {
              void* record = nullptr;
              PDEColorSpaceCopyRecord(SpaceOf(doc, 6).get(), &record);
            }).rfind("HANDLER color_space.cpp line ", 0),
            0u);
}

TEST_F(ColorSpaceTest, AnICCBasedSpaceWithoutAProfileIsNoneOnlyInARepairedFile) {
  const std::string sound =
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>", "[/ICCBased null]"});
  const PDDoc whole = Open(sound);
  EXPECT_TRUE(SpaceOf(whole));
  std::string broken = sound;
  // The first "xref" is the keyword of the cross-reference table; "startxref" comes after it. The
  // replacement has the same length, so no object moves, but the table can no longer be found and
  // the file has to be repaired.
  broken.replace(broken.find("xref"), 4, "junk");
  const PDDoc repaired = Open(broken);
  // The same array gives null here and a space above. Creation does not raise in either case, so a
  // caller must allow for null.
  EXPECT_FALSE(SpaceOf(repaired));
}

TEST_F(ColorSpaceTest, DeviceNColorValues) {
  // The values are 16.16 fixed point: 1 << 16 is 1.0 and 1 << 15 is 0.5.
  const KSFixed values[] = {1 << 16, 1 << 15};
  const PDEDeviceNColors colors = PDEDeviceNColorsCreate(values, 2);
  EXPECT_EQ(PDEDeviceNColorsGetColorValue(colors, 1), 1 << 15);
  EXPECT_RAISES(kErrBadParameter, PDEDeviceNColorsGetColorValue(colors, 2));
  EXPECT_RAISES(kErrBadParameter, PDEDeviceNColorsGetColorValue(colors, -1));
  auto& object = *reinterpret_cast<_t_PDEDeviceNColors*>(colors);
  const float floats[] = {-0.5f, 1e9f};
  // -0.5 x 65536 fits and gives -32768. 1e9 x 65536 does not fit in 32 bits, so the value stops at
  // the largest integer instead of wrapping.
  PDEDeviceNColorsSetFromFloats(object, 2, floats);
  EXPECT_EQ(object.values[0], -(1 << 15));
  EXPECT_EQ(object.values[1], INT32_MAX);
  EXPECT_RAISES(kErrPDEWrongType, PDEDeviceNColorsGetColorValue(nullptr, 0));
  PDERelease(reinterpret_cast<PDEObject>(colors));
}

// Through the graphics library and back: a new object of the same family and components.
TEST_F(ColorSpaceTest, SpacesCrossToTheGraphicsLibraryAndBack) {
  const PDDoc doc = OpenObjects({
      "[/Indexed/DeviceRGB 1<ff0000 00ff00>]",
      "[/Pattern/DeviceRGB]",
      "[/Pattern]",
      "[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 1.8>>]",
  });
  const struct {
    uint32_t number;
    KSAtom family;
    int32_t components;
  } cases[] = {{4, atoms::Indexed, 1},
               {5, atoms::Pattern, 3},
               {6, atoms::Pattern, 1},
               {7, atoms::CalGray, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const OwnedSpace space = SpaceOf(doc, c.number);
    // The handle is a reference that the caller must release. It is dropped as soon as the new
    // space exists, and the checks after that show that the new space does not lean on it.
    const VexelColorSpace handed = PDEColorSpaceGetVexelColorSpace(space.get());
    ASSERT_TRUE(handed);
    const OwnedSpace back(PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(handed, doc->cos));
    VexelColorSpaceRelease(handed);
    ASSERT_TRUE(back);
    EXPECT_NE(back.get(), space.get());
    EXPECT_EQ(PDEColorSpaceGetName(back.get()), c.family);
    EXPECT_EQ(PDEColorSpaceGetNumComps(back.get()), c.components);
    CosObj obj;
    PDEColorSpaceGetCosObj(back.get(), &obj);
    // The space written into the document is an object of its own there, not a direct value.
    EXPECT_TRUE(CosObjIsIndirect(obj));
    EXPECT_EQ(CosObjGetDoc(obj), doc->cos);
  }
  const OwnedSpace rgb(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  // A device space made by name is refused by both crossings with an error, not with a null
  // result.
  EXPECT_RAISES(kErrInvalidObject, PDEColorSpaceGetVexelColorSpace(rgb.get()));
  EXPECT_RAISES(kErrInvalidObject, PDEColorSpaceGetEngineProfile(*rgb));
  const Ref<const kce::Profile> gray = PDEColorSpaceGetEngineProfile(*SpaceOf(doc, 7));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->space(), kce::ProfileSpace::kGray);
  // An Indexed space has no engine profile of its own. That is reported as null, without an error.
  EXPECT_FALSE(PDEColorSpaceGetEngineProfile(*SpaceOf(doc, 4)));
  VexelColorSpaceRelease(nullptr);
}

// What the graphics library cannot stand for is refused, and the refusal logged in the document.
TEST_F(ColorSpaceTest, SpacesTheGraphicsLibraryCannotHoldAreRefused) {
  std::string names;
  for (int i = 0; i < 40; ++i) names += "/C" + std::to_string(i);
  const PDDoc doc = OpenObjects({"[/DeviceN[" + names + "]/DeviceGray<</FunctionType 2>>]"});
  const OwnedSpace space = SpaceOf(doc);
  // The content layer accepts the space; it is the crossing that is refused.
  ASSERT_TRUE(space);
  PDDocErrLogClear(doc);
  EXPECT_RAISES(kErrBadColorSpace, PDEColorSpaceGetVexelColorSpace(space.get()));
  EXPECT_EQ(PDDocErrLogCount(doc), 1);
  EXPECT_RAISES(kErrBadColorSpace, PDEColorSpaceGetEngineProfile(*space));
  // The log is not cleared between the two calls, so the second refusal brings the count to 2.
  EXPECT_EQ(PDDocErrLogCount(doc), 2);
  EXPECT_RAISES(kErrBadParameter,
                PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(nullptr, doc->cos));
}

TEST_F(ColorSpaceTest, SpacesFromFamilyRecords) {
  const PDDoc doc = OpenObjects({
      "<</FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1]/Length 10>>stream\n{dup dup} \nendstream",
      "[/Lab<</WhitePoint[0.9 1 1.1]>>]",
  });
  // The records are read from one document and the spaces made in another, so whatever a record
  // refers to has to be copied across.
  const PDDoc other = PDDocCreate();
  const CosDoc target = PDDocGetCosDoc(other);
  // Returns a record that the caller must free with KSfree. A base or alternate in it is a
  // reference to release, and a lookup table is a block of its own to free.
  auto read = [](PDEColorSpace space) {
    void* record = nullptr;
    PDEColorSpaceCopyRecord(space, &record);
    return record;
  };

  PDECalRGBRecord cal = {{0.9505f, 1, 1.089f}, {}, {2.2f, 2.2f, 2.2f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // The cell holds only a pointer, so it is aimed at a new record before each family, and the
  // record must stay alive during the call.
  PDEColorSpaceRecord cell = {&cal};
  const OwnedSpace rgb(PDEColorSpaceCreateInCosDoc(atoms::CalRGB, &cell, target));
  EXPECT_EQ(PDEColorSpaceGetNumComps(rgb.get()), 3);
  auto* back = static_cast<PDECalRGBRecord*>(read(rgb.get()));
  // Reals pass through 16.16 on the way.
  EXPECT_EQ(back->gamma[1], KSFixedToFloat(FloatToKSFixed(2.2f)));
  EXPECT_NE(back->gamma[1], 2.2f);
  EXPECT_EQ(back->matrix[4], 1);
  KSfree(back);

  const OwnedSpace spot_alternate(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  PDESeparationRecord separation = {sizeof separation, Intern("Spot"), spot_alternate.get(),
                                    Object(doc, 4)};
  cell.record = &separation;
  const OwnedSpace spot(PDEColorSpaceCreateInCosDoc(atoms::Separation, &cell, target));
  CosObj spot_cos;
  PDEColorSpaceGetCosObj(spot.get(), &spot_cos);
  // The tint transform is a new stream of the target, with the same program.
  const CosStream tint = CosValue(CosArrayGet(spot_cos, 3)).AsStream();
  ASSERT_TRUE(tint);
  EXPECT_EQ(tint.Doc(), target);
  const Bytes program = tint.ReadAll();
  EXPECT_EQ(std::string(program.begin(), program.end()), "{dup dup} ");

  const uint8_t lookup[] = {1, 2, 3, 4, 5, 6};
  // A highest index of 1 over three components needs 2 x 3 = 6 bytes, which is the length given.
  PDEIndexedRecord indexed = {sizeof indexed, spot_alternate.get(), 1, lookup, sizeof lookup};
  cell.record = &indexed;
  const OwnedSpace palette(PDEColorSpaceCreateInCosDoc(atoms::I, &cell, target));
  // Made from a record, the space gets the full family name, unlike one read from an array that
  // says /I.
  EXPECT_EQ(PDEColorSpaceGetName(palette.get()), atoms::Indexed);
  auto* indexed_back = static_cast<PDEIndexedRecord*>(read(palette.get()));
  EXPECT_EQ(indexed_back->lookup_length, 6u);
  EXPECT_EQ(indexed_back->lookup[5], 6);
  EXPECT_EQ(PDEColorSpaceGetName(indexed_back->base), atoms::DeviceRGB);
  // The base and the lookup table are reached through the record, so they have to go before the
  // record does.
  PDERelease(reinterpret_cast<PDEObject>(indexed_back->base));
  KSfree(const_cast<uint8_t*>(indexed_back->lookup));
  KSfree(indexed_back);

  // The read-back fills each record's leading 64-bit size, the colorant and alternate after it.
  auto* spot_back = static_cast<PDESeparationRecord*>(read(spot.get()));
  uint64_t spot_size = 0;
  // Size and colorant are copied from byte offsets 0 and 8 instead of being read as members, so
  // this pins the layout that clients see.
  std::memcpy(&spot_size, spot_back, sizeof spot_size);
  EXPECT_EQ(spot_size, 32u);
  KSAtom colorant = 0;
  std::memcpy(&colorant, reinterpret_cast<const char*>(spot_back) + 8, sizeof colorant);
  EXPECT_EQ(colorant, Intern("Spot"));
  PDERelease(reinterpret_cast<PDEObject>(spot_back->alternate));
  KSfree(spot_back);

  auto* lab = static_cast<PDELabRecord*>(read(SpaceOf(doc, 5).get()));
  // The source array gives neither black point nor range, so these are the defaults: 0, and -100
  // to 100 for both axes.
  EXPECT_EQ(lab->black_point[2], 0);
  EXPECT_EQ(lab->range[0], -100);
  EXPECT_EQ(lab->range[3], 100);
  KSfree(lab);

  // What a family may not hold, and families without a record.
  const OwnedSpace pattern(PDEColorSpaceCreateFromName(atoms::Pattern));
  // The cell still points at this record, so changing its base is enough to try a Pattern under an
  // Indexed space.
  indexed.base = pattern.get();
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateInCosDoc(atoms::Indexed, &cell, target));
  // An Indexed space may not be the alternate of a Separation.
  separation.alternate = palette.get();
  cell.record = &separation;
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateInCosDoc(atoms::Separation, &cell, target));
  EXPECT_RAISES(kErrPDEUnknownColorSpace,
                PDEColorSpaceCreateInCosDoc(Intern("Unknown"), &cell, target));
  void* none = nullptr;
  EXPECT_RAISES(kErrExpectedArrayClass4, PDEColorSpaceCopyRecord(spot_alternate.get(), &none));
  // A null record is allowed for Pattern and means that there is no underlying space. Such a space
  // cannot be read back into a record.
  cell.record = nullptr;
  const OwnedSpace bare(PDEColorSpaceCreateInCosDoc(atoms::Pattern, &cell, target));
  EXPECT_EQ(PDEColorSpaceGetNumComps(bare.get()), 1);
  EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceCopyRecord(bare.get(), &none));
  // A device family needs no cell at all, and even with a target document it gives the object
  // shared by the thread.
  const OwnedSpace gray(PDEColorSpaceCreateInCosDoc(atoms::G, nullptr, target));
  const OwnedSpace shared(PDEColorSpaceCreateFromName(atoms::DeviceGray));
  EXPECT_EQ(gray.get(), shared.get());
  PDDocClose(other);
}

struct Srgb {
  KSFixed red, green, blue;
};

// Converts one colour and returns its 16.16 parts, where 0x10000 is full intensity. Values fill
// the colour from the front and the rest stay 0; the object carries DeviceN values instead. An
// output left at -1 was not written.
Srgb SrgbOf(PDEColorSpace space, std::initializer_list<double> values, PDEObject object = nullptr) {
  PDEColorSpec spec = {space, {}};
  int i = 0;
  for (const double value : values) spec.value.color[i++] = FloatToKSFixed(value);
  spec.value.color_obj = object;
  Srgb rgb{-1, -1, -1};
  PDEColorSpecTosRGBValues(&spec, &rgb.red, &rgb.green, &rgb.blue);
  return rgb;
}

constexpr KSFixed kNear = 0x0500;  // 5/255

TEST_F(ColorSpaceTest, ColoursInSrgb) {
  const PDDoc doc = OpenObjects({
      "[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0.2 0.4 0.6]/N 1>>]",
      "[/DeviceN[/Cyan/Magenta]/DeviceCMYK 12 0 R]",
      "[/Indexed/DeviceRGB 1<ff0000 00ff00>]",
      "[/Indexed[/Lab<</WhitePoint[0.9505 1 1.089]>>] 1<ff8080 008080>]",
      "[/ICCBased 13 0 R]",
      "[/ICCBased 14 0 R]",
      "[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 1>>]",
      "[/DeviceN[/Cyan/Magenta]/DeviceCMYK 12 0 R]",
      "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]/Length 7>>stream\n{0 0}\nendstream",
      "<</N 2/Length 4>>stream\n\0\0\0\4\nendstream",
      "<</N 3/Length 4>>stream\n\x00\x1e\x84\x81\nendstream",
      "[/Indexed 4 0 R 1<00ff>]",
      "[/ICCBased 18 0 R]",
      "[/Indexed 16 0 R 1<000000ffffff>]",
      "<</Length 4>>stream\n\0\0\0\4\nendstream",
  });
  const struct {
    uint32_t number;
    std::initializer_list<double> values;
    Srgb wanted;
  } exact[] = {
      {4, {1}, {0x3333, 0x6666, 0x9999}},  // the tint transform's three outputs
      {6, {1}, {0, 0x10000, 0}},
      {6, {7}, {0, 0x10000, 0}},            // the index is clamped to hival
      {8, {0.5}, {0, 0, 0}},                // N = 2: no pixel to convert
      {9, {0.5, 0.5, 0.5}, {0, 0, 0}},      // a profile larger than the limit
      {15, {1}, {0x3333, 0x6666, 0x9999}},  // the entry through the Separation base
      {16, {1, 1, 1}, {0, 0, 0}},           // a profile without N: no count to convert
      {17, {1}, {0, 0, 0}},                 // and so over one
  };
  // The tolerance of 2 in 65536 leaves room for rounding alone. For object 4, 0.2 x 65536 is
  // 13107, or 0x3333. Object 15 looks up byte 0xFF at index 1, which is a full tint, and so must
  // end at the same colour.
  for (const auto& c : exact) {
    const Srgb rgb = SrgbOf(SpaceOf(doc, c.number).get(), c.values);
    EXPECT_NEAR(rgb.red, c.wanted.red, 2) << c.number;
    EXPECT_NEAR(rgb.green, c.wanted.green, 2) << c.number;
    EXPECT_NEAR(rgb.blue, c.wanted.blue, 2) << c.number;
  }
  // Magenta, through every DeviceN value: not the white of the first value alone.
  const Srgb magenta = SrgbOf(SpaceOf(doc, 5).get(), {0, 1});
  EXPECT_GT(magenta.red, 0xC000);
  EXPECT_LT(magenta.green, 0x4000);
  const KSFixed values[] = {0, 1 << 16};
  const PDEDeviceNColors colors = PDEDeviceNColorsCreate(values, 2);
  // The same array written as another object, with its values passed through the colour object and
  // none in the spec. Both routes must give one result.
  const Srgb same = SrgbOf(SpaceOf(doc, 11).get(), {}, reinterpret_cast<PDEObject>(colors));
  EXPECT_EQ(same.green, magenta.green);
  PDERelease(reinterpret_cast<PDEObject>(colors));
  // Over Lab the entry is looked up at index x 3, and index 1 is black.
  const Srgb lab_black = SrgbOf(SpaceOf(doc, 7).get(), {1});
  EXPECT_LT(lab_black.red + lab_black.green + lab_black.blue, 3 * kNear);
  const Srgb calibrated = SrgbOf(SpaceOf(doc, 10).get(), {0.5});
  EXPECT_EQ(calibrated.red, calibrated.green);
  // Linear 0.5 is sRGB 0.735.
  EXPECT_NEAR(calibrated.red, 0xBC2A, kNear);
}

// Entries of the wrong shape are passed over, and values are cut to what a byte can say: each
// pair gives the same colour.
TEST_F(ColorSpaceTest, WhatDoesNotFitIsPassedOver) {
  const PDDoc doc = OpenObjects({
      "[/CalRGB<</WhitePoint[0.9505 1 1.089]/Matrix[1 0 0 0 1 0 0 0]/Gamma 2.2>>]",
      "[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]",
      "[/Lab<</WhitePoint[0.9505 1 1.089]>>]",
      "[/Indexed[/Lab<</WhitePoint[0.9505 1 1.089]>>] 2<000000 000000 ff3366>]",
  });
  // Object 4 has a matrix of eight numbers and a gamma that is no array, so both are dropped. In
  // object 7 the entry ff 33 66 spreads over the default ranges: 255 gives 100, 51 gives -100 +
  // 0.2 x 200 = -60, and 102 gives -20.
  const struct {
    uint32_t number;
    std::initializer_list<double> values;
    uint32_t same_number;
    std::initializer_list<double> same_values;
  } pairs[] = {
      {4, {0.2, 0.5, 0.7}, 5, {0.2, 0.5, 0.7}},        // the default matrix and gamma
      {6, {100.7, -128, 40}, 6, {100, -100, 40}},      // L past 100, a below its range
      {7, {2}, 6, {100, -60, -20}},                    // the entry at index 2 x 3
      {5, {0.5, 0.5, 0.5}, 5, {0.499, 0.499, 0.499}},  // 127.5 and 127.2 both cut to 127
  };
  for (const auto& c : pairs) {
    const Srgb a = SrgbOf(SpaceOf(doc, c.number).get(), c.values);
    const Srgb b = SrgbOf(SpaceOf(doc, c.same_number).get(), c.same_values);
    EXPECT_EQ(a.red, b.red) << c.number;
    EXPECT_EQ(a.green, b.green) << c.number;
    EXPECT_EQ(a.blue, b.blue) << c.number;
    // Two failed conversions could both give black and still be equal, so some light is required.
    EXPECT_GT(a.red + a.green + a.blue, 0) << c.number;
  }
}

TEST_F(ColorSpaceTest, DeviceColoursInSrgb) {
  const OwnedSpace gray(PDEColorSpaceCreateFromName(atoms::DeviceGray));
  const Srgb quarter = SrgbOf(gray.get(), {0.25});
  // Gray passes straight through: 0.25 x 65536 is 0x4000 in each part, with no tolerance needed.
  EXPECT_EQ(quarter.red, 0x4000);
  EXPECT_EQ(quarter.blue, 0x4000);
  const OwnedSpace pattern(PDEColorSpaceCreateFromName(atoms::Pattern));
  // A Pattern has no colour of its own to convert, and it comes out as mid gray.
  EXPECT_EQ(SrgbOf(pattern.get(), {}).green, 0x8000);
  // Cyan is cyan: red low, green and blue high.
  const OwnedSpace cmyk(PDEColorSpaceCreateFromName(atoms::DeviceCMYK));
  const Srgb cyan = SrgbOf(cmyk.get(), {1, 0, 0, 0});
  EXPECT_LT(cyan.red, 0x4000);
  EXPECT_GT(cyan.blue, 0xA000);
  // An ink's byte is the whole part of its value x 255.
  const Srgb half = SrgbOf(cmyk.get(), {0.5, 0, 0, 0.5});
  const Srgb under_half = SrgbOf(cmyk.get(), {0.499, 0, 0, 0.499});
  EXPECT_EQ(half.red, under_half.red);
  EXPECT_EQ(half.green, under_half.green);
  // One byte further the colour has to change. Without this, the equal pairs above could also come
  // from a conversion that ignores small steps altogether.
  const Srgb next = SrgbOf(cmyk.get(), {128 / 255.0, 0, 0, 128 / 255.0});
  EXPECT_NE(half.red + half.green + half.blue, next.red + next.green + next.blue);
  // Nothing is written without all three outputs.
  PDEColorSpec spec = {gray.get(), {}};
  KSFixed red = -1, green = -1;
  PDEColorSpecTosRGBValues(&spec, &red, &green, nullptr);
  // Red had a valid pointer and is still untouched, so the pointers are checked before the first
  // write.
  EXPECT_EQ(red, -1);
}

}  // namespace
}  // namespace zolf::test
