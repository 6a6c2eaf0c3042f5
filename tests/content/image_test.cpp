/*
 * Checks images through the public calls: making them from data or from a document's objects,
 * reading their attributes and samples, and turning them into XObjects. Images of samples work out
 * their size from their attributes, while images of objects read a dictionary and its stream. JPEG
 * 2000 images also take depth and colour space from the code stream when the dictionary is silent.
 * Handles that a call creates or acquires are kept in an owner that releases them at the end of
 * the scope. Those from PDEImageGetColorSpace are only borrowed and are used while the image
 * lives.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "codecs/jpx/filters.h"
#include "content/fixtures.h"
#include "content/model/content.h"
#include "content/model/image.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "support/jpx_files.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_images.h"

namespace zolf::test {
namespace {

// Converts to 16.16 fixed point, dropping what is finer than 1/65536: F(0.5) is 0x8000.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }
constexpr KSFixedMatrix kIdentity = {F(1), 0, 0, F(1), 0, 0};

// Releases one handle when its scope ends, also when an ASSERT leaves the test early. Use it for
// handles that a call creates or acquires, not for borrowed ones, which would then be released
// once too often.
template <class T>
struct Owned {
  explicit Owned(T object) : object(object) {}
  ~Owned() { PDERelease(reinterpret_cast<PDEObject>(object)); }
  // A copy would release the same handle twice.
  Owned(const Owned&) = delete;
  // Lets the owner stand where a call wants the handle. A reinterpret_cast does not use this
  // conversion, so casts name the member.
  operator T() const { return object; }
  T object;
};

std::string ReadAll(KSStm stm) {
  // Takes over the stream, so the caller must not use it after this.
  StmPtr owned(stm);
  Bytes bytes;
  owned->ReadAll(bytes);
  return std::string(AsChars(bytes));
}

class ImageTest : public ContentTest {
 protected:
  // Object 4 is the first one given to OpenObjects. The caller owns the image.
  PDEImage ImageOf(PDDoc doc, uint32_t number = 4) {
    const CosObj obj = Object(doc, number);
    return PDEImageCreateFromCosObj(&obj, &kIdentity, nullptr, nullptr);
  }
  static std::string DataOf(PDEImage image, uint32_t flags = 0) {
    // The buffer has the length the image reports. For 16-bit samples that is the stored length,
    // twice what GetData gives by default, so the test of those uses a buffer of its own.
    std::string data(static_cast<size_t>(PDEImageGetDataLen(image)), '\0');
    PDEImageGetData(image, flags, reinterpret_cast<uint8_t*>(data.data()));
    return data;
  }
};

TEST_F(ImageTest, DataSizesOfImagesMadeFromData) {
  // Each row is rounded up to whole bytes. Ten mask bits take 2 bytes, times 5 rows is 10; three
  // CMYK pixels of 4 bits are 48 bits or 6 bytes, times 2 rows is 12; nine 1-bit samples take 2
  // bytes.
  const struct {
    uint32_t flags;
    int32_t width, height, bits;
    const char* space;
    int32_t size;
  } cases[] = {
      {0, 10, 5, 8, "DeviceRGB", 150}, {kPDEImageAttrIsMask, 10, 5, 1, nullptr, 10},
      {0, 3, 2, 4, "DeviceCMYK", 12},  {0, 9, 1, 1, "DeviceGray", 2},
      {0, 4, 4, 16, "DeviceGray", 32},
  };
  for (const auto& c : cases) {
    PDEImageAttrs attrs{};
    attrs.flags = c.flags;
    attrs.width = c.width;
    attrs.height = c.height;
    attrs.bits_per_component = c.bits;
    // A mask has no colour space and counts as one component.
    const PDEColorSpace space = c.space ? PDEColorSpaceCreateFromName(Intern(c.space)) : nullptr;
    const std::string data(static_cast<size_t>(c.size), 'x');
    const Owned<PDEImage> image(PDEImageCreate(&attrs, sizeof attrs, &kIdentity, 0, space, nullptr,
                                               nullptr, nullptr,
                                               reinterpret_cast<const uint8_t*>(data.data()), 0));
    EXPECT_EQ(PDEImageGetDataLen(image), c.size) << c.width << "x" << c.height;
    EXPECT_EQ(DataOf(image), data);
    if (space) PDERelease(reinterpret_cast<PDEObject>(space));
  }
  PDEImageAttrs huge{};
  // With 8 bits a sample this makes 2^40 bytes, beyond what 32 bits can hold.
  huge.width = huge.height = 1 << 20;
  huge.bits_per_component = 8;
  huge.flags = kPDEImageAttrIsMask;
  // Data are taken for a size of 32 bits at the most: a larger one would read past the caller's.
  const uint8_t few[16] = {};
  // The size is checked before the data pointer: the null pointer gives the range error here, and
  // a bad parameter only once the size is acceptable.
  for (const uint8_t* data : {static_cast<const uint8_t*>(nullptr), few}) {
    EXPECT_RAISES(kErrNumberOutOfRange, PDEImageCreate(&huge, sizeof huge, &kIdentity, 0, nullptr,
                                                       nullptr, nullptr, nullptr, data, 0));
  }
  huge.width = huge.height = 4;
  EXPECT_RAISES(kErrBadParameter, PDEImageCreate(&huge, sizeof huge, &kIdentity, 0, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, 0));
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 100000/Height 100000/BitsPerComponent 16/ColorSpace/DeviceRGB", "")});
  const Owned<PDEImage> large(ImageOf(doc));
  // An XObject of this size, 100000 x 100000 x 6 bytes, can be opened; the limit applies when new
  // data are set.
  EXPECT_RAISES(kErrNumberOutOfRange, PDEImageSetData(large, 0, few, 0));
}

// A stencil mask made from data paints in its colour: it answers no colour space, even when it
// was given one, and keeps none that it is given later; an image that is not a mask answers its
// own.
TEST_F(ImageTest, AStencilMaskMadeFromDataHasNoColorSpace) {
  const Owned<PDEColorSpace> rgb(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  const Owned<PDEColorSpace> gray(PDEColorSpaceCreateFromName(atoms::DeviceGray));
  // Ten bytes are enough for both rounds: ten 8-bit samples, or ten mask bits in 2 bytes.
  const uint8_t data[10] = {};
  for (const uint32_t flags : {uint32_t{0}, uint32_t{kPDEImageAttrIsMask}}) {
    PDEImageAttrs attrs{};
    attrs.flags = flags;
    attrs.width = 10;
    attrs.height = 1;
    attrs.bits_per_component = flags ? 1 : 8;
    const Owned<PDEImage> image(PDEImageCreate(&attrs, sizeof attrs, &kIdentity, 0, gray, nullptr,
                                               nullptr, nullptr, data, 0));
    PDEImageSetColorSpace(image, rgb);
    // The cast gives both branches the handle type. The same handle must come back, not just an
    // equal space.
    EXPECT_EQ(PDEImageGetColorSpace(image), flags ? nullptr : PDEColorSpace(rgb)) << flags;
  }
}

TEST_F(ImageTest, AttributesAreCopiedBySize) {
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 2/Height 3/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 0<000000>]"
      "/Interpolate true/Intent/Saturation/Mask[0 0]/Decode[1 0]",
      "abcdef")});
  const Owned<PDEImage> image(ImageOf(doc));
  // Longer than the attributes, which end at byte 52; the rest must be cleared and not left at
  // 0xAA.
  unsigned char record[60];
  std::memset(record, 0xAA, sizeof record);
  PDEImageGetAttrs(image, reinterpret_cast<PDEImageAttrs*>(record), sizeof record);
  for (size_t i = 52; i < 60; ++i) EXPECT_EQ(record[i], 0) << i;
  PDEImageAttrs attrs;
  // Copied into a real structure, since a byte array need not be aligned for one.
  std::memcpy(&attrs, record, sizeof attrs);
  EXPECT_EQ(attrs.flags,
            uint32_t{kPDEImageAttrXObject | kPDEImageAttrIsIndexed | kPDEImageAttrInterpolate |
                     kPDEImageAttrMaskArray | kPDEImageAttrHasDecode});
  EXPECT_EQ(attrs.width, 2);
  EXPECT_EQ(attrs.height, 3);
  EXPECT_EQ(attrs.bits_per_component, 8);
  EXPECT_EQ(attrs.decode[0], F(1));
  EXPECT_EQ(attrs.decode[1], 0);
  EXPECT_EQ(attrs.intent, atoms::Saturation);
  // With no array the call gives the number of values: an Indexed space has one component, hence
  // 2.
  EXPECT_EQ(PDEImageGetDecodeArray(image, nullptr, 0), 2);
  // A record shorter than the whole takes what fits.
  int32_t short_record[2] = {-1, -1};
  PDEImageGetAttrs(image, reinterpret_cast<PDEImageAttrs*>(short_record), 4);
  // Four bytes were allowed, so the second field keeps its -1.
  EXPECT_EQ(short_record[1], -1);
}

// Each image holds the thread's interned copy of its attributes, so that equal records are one.
TEST_F(ImageTest, ImagesInternTheirAttributes) {
  using Seen = std::vector<std::pair<int32_t, uint32_t>>;  // width, images holding it
  // Lists the records of the table as it stands at the moment of the call. The table belongs to
  // the thread, so images left over from elsewhere in it would upset the exact comparisons below.
  const auto seen = [] {
    Seen records;
    PDEAttrEnumTable(
        [](const void* data, uint32_t refs, uint32_t size, void* out) {
          EXPECT_EQ(size, sizeof(PDEImageAttrs));
          static_cast<Seen*>(out)->emplace_back(static_cast<const PDEImageAttrs*>(data)->width,
                                                refs);
        },
        &records);
    return records;
  };
  const Owned<PDEColorSpace> gray(PDEColorSpaceCreateFromName(atoms::DeviceGray));
  const uint8_t samples[3] = {0, 128, 255};
  PDEImageAttrs attrs{};
  attrs.width = 3;
  attrs.height = 1;
  attrs.bits_per_component = 8;
  // Takes the attributes by reference, so the change of width below affects the images made after
  // it.
  const auto make = [&] {
    return PDEImageCreate(&attrs, sizeof attrs, &kIdentity, 0, gray, nullptr, nullptr, nullptr,
                          samples, 0);
  };
  {
    const Owned<PDEImage> first(make()), second(make());
    // Two images with equal attributes hold one record with two references.
    EXPECT_EQ(seen(), (Seen{{3, 2}}));
    attrs.width = 1;
    const Owned<PDEImage> narrow(make());
    // A copied image adds a reference to the record and makes no new one.
    const Owned<PDEElement> copy(PDEElementCopy(reinterpret_cast<PDEElement>(narrow.object), 0));
    EXPECT_EQ(seen(), (Seen{{1, 2}, {3, 2}}));
  }
  // The last image to go takes its record out of the table.
  EXPECT_EQ(seen(), Seen{});

  // An XObject's record is made from its dictionary when first asked for.
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "ab")});
  const Owned<PDEImage> drawn(ImageOf(doc));
  // Asking for the attributes is what makes the record; the image alone would not put it in the
  // table.
  PDEImageGetAttrs(drawn, &attrs, sizeof attrs);
  EXPECT_EQ(seen(), (Seen{{2, 1}}));
}

TEST_F(ImageTest, XObjectsAreNotEncodedDataAndNameTheirFilter) {
  const PDDoc doc = OpenObjects({
      StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray"
                   "/Filter[/AHx/FlateDecode]",
                   "789c6b0000008100813e>"),
      StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "x"),
      StreamObject("/Subtype/Image/Width 2/BitsPerComponent 8/ColorSpace/DeviceGray", "xx"),
  });
  const Owned<PDEImage> flate(ImageOf(doc));
  const Owned<PDEImage> plain(ImageOf(doc, 5));
  // An arbitrary value, to show that the length is left untouched when the data are not encoded.
  uint32_t length = 7;
  EXPECT_FALSE(PDEImageDataIsEncoded(flate, &length));
  EXPECT_EQ(length, 7u);
  EXPECT_TRUE(PDEImageIsCosObj(flate));
  // With several filters the type is the last one, the filter nearest to the samples. Without a
  // filter it is Unknown.
  EXPECT_EQ(PDEImageGetType(flate), atoms::FlateDecode);
  EXPECT_EQ(PDEImageGetType(plain), atoms::Unknown);
  EXPECT_EQ(DataOf(flate), std::string(1, '\x80'));
  PDEFilterArray filters[2];
  // The count comes back with or without an array to fill, so a caller can ask first.
  EXPECT_EQ(PDEImageGetFilterArray(flate, nullptr), 2);
  EXPECT_EQ(PDEImageGetFilterArray(flate, filters), 2);
  EXPECT_EQ(filters->spec[1].name, atoms::FlateDecode);
  EXPECT_EQ(PDEImageGetFilterArray(plain, filters), 0);

  const Owned<PDEImageFlate> view(PDEImageAcquireImageFlate(flate));
  ASSERT_NE(view.object, nullptr);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(view.object)), kPDEImageFlate);
  // A view exists only for the image's own filter, and another kind gives null, not an error.
  EXPECT_EQ(PDEImageAcquireImageJPX(flate), nullptr);
  EXPECT_EQ(PDEImageAcquireImageFlate(plain), nullptr);
  PDEImageAttrs attrs;
  PDEImageFlateGetAttrs(view, &attrs);
  EXPECT_EQ(attrs.flags, uint32_t{kPDEImageAttrXObject});
  EXPECT_EQ(attrs.width, 1);
  // The second argument chooses between decoded samples, with 0, and the bytes as they are stored,
  // with 1, where even the hexadecimal filter is still in place.
  EXPECT_EQ(ReadAll(PDEImageFlateGetDataStm(view, 0)), std::string(1, '\x80'));
  EXPECT_EQ(ReadAll(PDEImageFlateGetDataStm(view, 1)), "789c6b0000008100813e>");
  const Owned<PDEColorSpace> space(PDEImageFlateAcquireColorSpace(view));
  EXPECT_EQ(PDEColorSpaceGetName(space), atoms::DeviceGray);

  const CosObj no_height = Object(doc, 6);
  // A missing height is found when the image is made, not when its data are read.
  EXPECT_RAISES(kErrBadImage, PDEImageCreateFromCosObj(&no_height, &kIdentity, nullptr, nullptr));
}

TEST_F(ImageTest, HandlesOfTheWrongKindAreRefused) {
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "x")});
  const Owned<PDEImage> image(ImageOf(doc));
  const Owned<PDEContent> content(PDEContentCreate());
  // The cast gets past the compiler, so the kind has to be checked when the call runs.
  auto* not_image = reinterpret_cast<PDEImage>(content.object);
  EXPECT_RAISES(kErrPDEWrongType, PDEImageGetType(not_image));
  EXPECT_RAISES(kErrPDEWrongType, PDEImageAcquireImageFlate(not_image));
  // A null handle is reported as a wrong type as well. A null colour space, at the end of this
  // test, is a bad parameter instead.
  EXPECT_RAISES(kErrPDEWrongType, PDEImageAcquireImageJPX(nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEImageSetSMask(image, not_image));
  EXPECT_RAISES(kErrPDEWrongType, PDEImageSetSMask(image, nullptr));
  // The kind is checked before the output pointer is used, so the null attributes do no harm.
  EXPECT_RAISES(kErrPDEWrongType,
                PDEImageFlateGetAttrs(reinterpret_cast<PDEImageFlate>(image.object), nullptr));
  EXPECT_RAISES(kErrPDEWrongType, JPXColorSpaceGetType(nullptr));
  EXPECT_RAISES(kErrPDEWrongType, JPXPaletteGetNumEntries(nullptr));
  EXPECT_RAISES(kErrBadParameter, PDEImageSetColorSpace(image, nullptr));
}

TEST_F(ImageTest, InlineImagesSpellOutTheirSpaceAndHaveNoSoftMask) {
  const PDDoc doc = OpenObjects({"<</W 2/H 1/BPC 8/CS[/I/RGB 1<000000FFFFFF>]/IM false>>",
                                 StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                                              "/ColorSpace/DeviceGray/SMask 6 0 R",
                                              "x"),
                                 StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                                              "/ColorSpace/DeviceGray",
                                              "m")});
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  const Bytes samples = {0, 1};
  const Ref<_t_PDEImage> inline_image = _t_PDEImage::CreateFromCosObj(
      Object(doc, 4), identity, kPDEImageIsInlineImageFromCosObj, nullptr, nullptr, samples);
  const CosArray space = CosDict(Object(doc, 4)).FindArray(atoms::CS);
  EXPECT_TRUE(space.Get(0).IsName(atoms::Indexed));
  EXPECT_TRUE(space.Get(1).IsName(atoms::DeviceRGB));
  auto* handle = reinterpret_cast<PDEImage>(inline_image.get());
  // The string is given its length, since the first sample is a zero byte that would end it.
  EXPECT_EQ(DataOf(handle), std::string("\0\1", 2));
  EXPECT_FALSE(PDEImageIsCosObj(handle));
  EXPECT_EQ(PDEImageGetSMask(handle), nullptr);
  EXPECT_FALSE(PDEImageHasSMask(handle));
  PDEImageAttrs attrs;
  PDEImageGetAttrs(handle, &attrs, sizeof attrs);
  // IM is present but false, so the mask flag is not set.
  EXPECT_EQ(attrs.flags, uint32_t{kPDEImageAttrIsIndexed});

  const Owned<PDEImage> xobject(ImageOf(doc, 5));
  EXPECT_TRUE(PDEImageHasSMask(xobject));
  // The soft mask comes as a handle that the caller must release.
  const Owned<PDEImage> mask(PDEImageGetSMask(xobject));
  ASSERT_NE(mask.object, nullptr);
  EXPECT_EQ(DataOf(mask), "m");
  // An inline mask is no soft mask: nothing changes.
  const Owned<PDEImage> other(ImageOf(doc, 6));
  PDEImageSetSMask(other, handle);
  EXPECT_FALSE(PDEImageHasSMask(other));
  // An image XObject is accepted where the inline one just left the image unchanged.
  PDEImageSetSMask(other, xobject);
  EXPECT_TRUE(PDEImageHasSMask(other));
}

TEST_F(ImageTest, SixteenBitSamplesComeAsEightBits) {
  // The samples are 0xFFFF, 0x8000 and 0; as eight bits they are FF, 80 and 00.
  const std::string samples("\xFF\xFF\x80\x00\x00\x00", 6);
  const PDDoc doc = OpenObjects({
      StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 16/ColorSpace/DeviceRGB",
                   samples),
      StreamObject("/Subtype/Image/Width 1/Height 1/BitsPerComponent 16/ColorSpace"
                   "[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]",
                   std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6)),
  });
  const Owned<PDEImage> rgb(ImageOf(doc));
  // The length is that of the stored samples, 6, although the next call writes just 3 bytes. A
  // buffer of this length is therefore large enough either way.
  EXPECT_EQ(PDEImageGetDataLen(rgb), 6);
  std::string data(3, '\0');
  PDEImageGetData(rgb, 0, reinterpret_cast<uint8_t*>(data.data()));
  EXPECT_EQ(data, std::string("\xFF\x80\x00", 3));
  // This flag gives the samples with their full 16 bits.
  EXPECT_EQ(DataOf(rgb, kPDEImageAsStored), samples);
  EXPECT_EQ(ReadAll(PDEImageGetDataStm(rgb, 0)), std::string("\xFF\x80\x00", 3));
  EXPECT_EQ(PDEColorSpaceGetName(PDEImageGetColorSpace(rgb)), atoms::DeviceRGB);

  const Owned<PDEImage> calibrated(ImageOf(doc, 5));
  const PDEColorSpace substitute = PDEImageGetColorSpace(calibrated);
  EXPECT_EQ(PDEColorSpaceGetName(substitute), atoms::ICCBased);
  // Asking again gives the same handle: the substitute is made once and kept by the image, and the
  // caller does not release it.
  EXPECT_EQ(PDEImageGetColorSpace(calibrated), substitute);
  // This call names the space as the dictionary has it, without the substitute.
  EXPECT_EQ(PDEColorSpaceGetName(zolf::PDEImageGetColorSpaceEx(calibrated, 0)), atoms::CalRGB);
  std::string white(3, '\0');
  PDEImageGetData(calibrated, 0, reinterpret_cast<uint8_t*>(white.data()));
  // The samples are converted along with the space, so white must come out nearly white; the exact
  // values are left open.
  for (const char c : white) EXPECT_GE(static_cast<uint8_t>(c), 235);
}

TEST_F(ImageTest, ImagesOfDataBecomeXObjects) {
  const PDDoc doc = OpenObjects({});
  PDEImageAttrs attrs{};
  attrs.flags = kPDEImageAttrXObject | kPDEImageAttrHasDecode | kPDEImageAttrInterpolate;
  attrs.width = 2;
  attrs.height = 1;
  attrs.bits_per_component = 8;
  // The second value stays 0 from the initialisation, which makes the array 1 0.
  attrs.decode[0] = F(1);
  attrs.intent = 0xFFFFFFFF;
  const Owned<PDEColorSpace> gray(PDEColorSpaceCreateFromName(atoms::DeviceGray));
  const uint8_t data[] = {7, 9};
  const Owned<PDEImage> image(PDEImageCreateInCosDoc(&attrs, sizeof attrs, &kIdentity, 0, gray,
                                                     nullptr, nullptr, nullptr, data, 0, doc->cos));
  CosObj obj;
  PDEImageGetCosObj(image, &obj);
  const CosStream stream(obj);
  ASSERT_TRUE(static_cast<bool>(stream));
  EXPECT_EQ(stream.Doc(), doc->cos);
  EXPECT_EQ(stream.FindInt(atoms::Width), 2);
  EXPECT_TRUE(stream.HasName(atoms::ColorSpace, atoms::DeviceGray));
  EXPECT_EQ(stream.FindArray(atoms::Decode).size(), 2);
  EXPECT_TRUE(stream.FindBool(atoms::Interpolate).value_or(false));
  // This intent value is not the name of any intent, and no entry is written for it.
  EXPECT_FALSE(stream.Has(atoms::Intent));
  // Decode is stored as an entry and not applied: the samples are still 7 and 9.
  EXPECT_EQ(stream.ReadAll(), Bytes({7, 9}));
  EXPECT_EQ(DataOf(image), "\x07\x09");

  // Without a document, the scratch document takes it.
  attrs.flags = 0;
  const Owned<PDEImage> loose(PDEImageCreate(&attrs, sizeof attrs, &kIdentity, 0, gray, nullptr,
                                             nullptr, nullptr, data, 0));
  EXPECT_FALSE(PDEImageIsCosObj(loose));
  EXPECT_FALSE(PDEImageDataIsEncoded(loose, nullptr));
  // Asking for the object creates a stream in another document. The samples must read the same
  // from the image afterwards.
  PDEImageGetCosObj(loose, &obj);
  EXPECT_NE(CosObjGetDoc(obj), doc->cos);
  EXPECT_EQ(CosStream(obj).ReadAll(), Bytes({7, 9}));
  EXPECT_EQ(DataOf(loose), "\x07\x09");
  // An image made from data without the XObject flag has no stream to give, even once an object
  // has been made for it.
  EXPECT_RAISES(kErrBadParameter, PDEImageGetDataStm(loose, 0));

  const Owned<PDEElement> copy(PDEElementCopy(reinterpret_cast<PDEElement>(image.object), 0));
  // The copy must bring its samples along, not just its attributes.
  EXPECT_EQ(DataOf(reinterpret_cast<PDEImage>(copy.object)), "\x07\x09");
}

TEST_F(ImageTest, DecodeAndMatteArrays) {
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB", "xyz")});
  const Owned<PDEImage> image(ImageOf(doc));
  // Without an array this is the number of values a full Decode would have, two for each of three
  // components. With an array it is the number copied, which is 0 while the dictionary has no
  // Decode.
  EXPECT_EQ(PDEImageGetDecodeArray(image, nullptr, 0), 6);
  KSFixed values[8] = {};
  EXPECT_EQ(PDEImageGetDecodeArray(image, values, 8), 0);
  const KSFixed decode[8] = {F(1), 0, F(1), 0, F(1), 0, F(1), 0};
  EXPECT_RAISES(kErrBadParameter, PDEImageSetDecodeArray(image, decode, 0));
  // Eight values are offered, but RGB uses 6 and the rest are dropped. The array goes into the
  // document's own dictionary.
  PDEImageSetDecodeArray(image, decode, 8);
  EXPECT_EQ(CosDict(Object(doc, 4)).FindArray(atoms::Decode).size(), 6);
  // The copy stops at the room the caller has.
  EXPECT_EQ(PDEImageGetDecodeArray(image, values, 4), 4);
  EXPECT_EQ(values[0], F(1));
  EXPECT_EQ(PDEImageGetMatteArray(image, values, 3), 0);
  const KSFixed matte[3] = {F(0.5), 0, F(1)};
  PDEImageSetMatteArray(image, matte, 3);
  EXPECT_EQ(PDEImageGetMatteArray(image, values, 8), 3);
  EXPECT_EQ(values[0], F(0.5));
}

TEST_F(ImageTest, BoxesAndHitTests) {
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "x")});
  const CosObj obj = Object(doc, 4);
  // The unit square is scaled by 10 and 20 and moved by 5, which gives the box from 5, 5 to 15,
  // 25.
  const KSFixedMatrix matrix = {F(10), 0, 0, F(20), F(5), F(5)};
  const Owned<PDEImage> image(PDEImageCreateFromCosObj(&obj, &matrix, nullptr, nullptr));
  auto* element = reinterpret_cast<PDEElement>(image.object);
  KSFixedRect box;
  PDEElementGetBBox(element, &box);
  EXPECT_EQ(box, Rect(5, 5, 15, 25));
  // The far corner counts as inside; one unit further does not.
  EXPECT_TRUE(PDEElementIsAtPoint(element, {F(15), F(25)}));
  EXPECT_FALSE(PDEElementIsAtPoint(element, {F(16), F(25)}));
  // Touching at the corner is enough to hit. The next rectangle lies inside the image but has no
  // width, and so hits nothing.
  EXPECT_TRUE(PDEElementIsAtRect(element, {F(15), F(30), F(20), F(25)}));
  EXPECT_FALSE(PDEElementIsAtRect(element, {F(6), F(6), F(6), F(7)}));
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  // Unsigned, because a negative byte shifted right would index before the digits. The byte 0x3D
  // gives "3D".
  for (const unsigned char byte : bytes) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  return hex;
}

// With a palette the file has one component holding the indices 0 and 1; without one it has a red
// and a green pixel in RGB.
std::string EncodeJpx(jpx::Palette* palette, Vector<jpx::ColorSpec> specs) {
  const std::string file =
      EncodedJpx({.width = 2,
                  .height = 1,
                  .colors = palette ? 1u : 3u,
                  .bits_per_component = 8,
                  .lossless = true,
                  .color_specs = std::move(specs),
                  .palette = palette ? std::optional(*palette) : std::nullopt},
                 palette ? std::string("\0\1", 2) : std::string("\xFF\0\0\0\xFF\0", 6));
  // A failed encoding is reported, but the empty file is still returned and the test goes on.
  EXPECT_FALSE(file.empty());
  return file;
}

TEST_F(ImageTest, JpegTwoThousandViewsShowTheCodeStream) {
  jpx::Palette palette{.entries = 256};
  std::string column(256, '\0');
  // The same ramp serves all three columns, so entry n is the gray n, n, n and is easy to
  // recognise below.
  for (int i = 0; i < 256; ++i) column[i] = static_cast<char>(i);
  for (int c = 0; c < 3; ++c) palette.AddColumn(8, AsBytes(column));
  // The encoder takes the least preferred first.
  const std::string plain = EncodeJpx(nullptr, {{.space = jpx::kGreyscale}, {.space = jpx::kSRgb}});
  const std::string indexed = EncodeJpx(&palette, {{.space = jpx::kSRgb}});
  const std::string dict = "/Subtype/Image/Width 2/Height 1/Filter/JPXDecode";
  // These are objects 4 to 8: the plain file, the one with a palette, the plain one with a space
  // stated, the plain one behind a hexadecimal filter, and the palette with a space stated.
  const PDDoc doc = OpenObjects({StreamObject(dict, plain), StreamObject(dict, indexed),
                                 StreamObject(dict + "/ColorSpace/DeviceRGB", plain),
                                 StreamObject("/Subtype/Image/Width 2/Height 1/Filter"
                                              "[/ASCIIHexDecode/JPXDecode]",
                                              Hex(plain) + ">"),
                                 StreamObject(dict + "/ColorSpace/DeviceRGB", indexed)});
  const Owned<PDEImage> image(ImageOf(doc));
  EXPECT_EQ(PDEImageGetType(image), atoms::JPXDecode);
  EXPECT_EQ(PDEImageAcquireImageFlate(image), nullptr);
  EXPECT_EQ(PDEImageGetDataLen(image), 6);
  EXPECT_EQ(DataOf(image), std::string("\xFF\0\0\0\xFF\0", 6));
  PDEImageAttrs attrs;
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  // The dictionary has no BitsPerComponent; the depth is the code stream's.
  EXPECT_EQ(attrs.bits_per_component, 8);

  const Owned<PDEImageJPX> view(PDEImageAcquireImageJPX(image));
  ASSERT_NE(view.object, nullptr);
  JPXImageAttrs jpx_attrs;
  PDEImageJPXGetAttrs(view, &jpx_attrs, sizeof jpx_attrs);
  EXPECT_EQ(jpx_attrs.filled, 1u);
  EXPECT_EQ(jpx_attrs.width, 2u);
  EXPECT_EQ(jpx_attrs.num_components, 3u);
  // Eight bytes cover two of the three numbers, so the third must keep its 9.
  uint32_t first_two[3] = {9, 9, 9};
  PDEImageJPXGetAttrs(view, reinterpret_cast<JPXImageAttrs*>(first_two), 8);
  EXPECT_EQ(first_two[2], 9u);
  EXPECT_EQ(PDEImageJPXGetNumColorSpaces(view), 2u);
  std::vector<uint32_t> order;
  for (JPXColorSpace space = PDEImageJPXAcquireJPXColorSpace(view); space;) {
    JPXEnumColorSpaceAttrs enum_attrs;
    EXPECT_TRUE(JPXColorSpaceGetEnumAttrs(space, &enum_attrs));
    EXPECT_EQ(JPXColorSpaceGetType(space), uint32_t{kJPXCSEnumerated});
    EXPECT_EQ(JPXColorSpaceGetProfile(space, nullptr, 0), 0u);
    order.push_back(enum_attrs.space);
    // The next space is acquired before the current one is released, since it is reached through
    // it. Each handle of the walk is released once.
    const JPXColorSpace next = JPXColorSpaceAcquireNext(space);
    PDERelease(reinterpret_cast<PDEObject>(space));
    space = next;
  }
  // The encoder gives the last of them the highest precedence.
  EXPECT_EQ(order, std::vector<uint32_t>({jpx::kSRgb, jpx::kGreyscale}));
  EXPECT_FALSE(PDEImageJPXHasPalette(view));
  // The view answers only a space stated in the dictionary, and this one has none.
  EXPECT_EQ(PDEImageJPXAcquireColorSpace(view), nullptr);
  EXPECT_EQ(ReadAll(PDEImageJPXGetDataStm(view, 0)).size(), 6u);

  const Owned<PDEImage> paletted(ImageOf(doc, 5));
  const Owned<PDEImageJPX> paletted_view(PDEImageAcquireImageJPX(paletted));
  ASSERT_TRUE(PDEImageJPXHasPalette(paletted_view));
  const Owned<JPXPalette> table(PDEImageJPXAcquirePalette(paletted_view));
  EXPECT_EQ(JPXPaletteGetNumEntries(table), 256);
  EXPECT_EQ(JPXPaletteGetNumComponents(table), 3);
  uint32_t depths[3];
  JPXPaletteGetBitDepths(table, depths);
  EXPECT_EQ(std::vector<uint32_t>(depths, depths + 3), std::vector<uint32_t>({8, 8, 8}));
  uint32_t size = 0;
  const std::string bytes = ReadAll(JPXPaletteGetTable(table, &size));
  // The table has 256 entries of 3 bytes, stored entry by entry, so entry 1 begins at byte 3.
  EXPECT_EQ(size, 768u);
  EXPECT_EQ(bytes.substr(3, 3), "\1\1\1");
  // The samples of the code stream's own Indexed space are the indices, one byte a pixel.
  EXPECT_EQ(PDEColorSpaceGetName(PDEImageGetColorSpace(paletted)), atoms::Indexed);
  EXPECT_EQ(PDEColorSpaceGetNumComps(PDEImageGetColorSpace(paletted)), 1);
  EXPECT_EQ(PDEImageGetDataLen(paletted), 2);
  EXPECT_EQ(DataOf(paletted), std::string("\0\1", 2));
  EXPECT_EQ(ReadAll(PDEImageGetDataStm(paletted, 0)), std::string("\0\1", 2));
  // Under a space of the dictionary's own the palette's colours are the samples.
  const Owned<PDEImage> paletted_rgb(ImageOf(doc, 8));
  EXPECT_EQ(PDEImageGetDataLen(paletted_rgb), 6);
  // The indices 0 and 1 have been looked up in the palette: two pixels of three samples, not one
  // byte a pixel as above.
  EXPECT_EQ(DataOf(paletted_rgb), std::string("\0\0\0\1\1\1", 6));

  const Owned<PDEImage> stated(ImageOf(doc, 6));
  const Owned<PDEImageJPX> stated_view(PDEImageAcquireImageJPX(stated));
  const Owned<PDEColorSpace> space(PDEImageJPXAcquireColorSpace(stated_view));
  EXPECT_EQ(PDEColorSpaceGetName(space), atoms::DeviceRGB);

  // JPEG 2000 data behind another filter is no usable stream for a view.
  const Owned<PDEImage> layered(ImageOf(doc, 7));
  EXPECT_EQ(PDEImageGetType(layered), atoms::JPXDecode);
  const Owned<PDEImageJPX> layered_view(PDEImageAcquireImageJPX(layered));
  ASSERT_NE(layered_view.object, nullptr);
  JPXImageAttrs zeros;
  // Filled first, so that zeros in the result must have been written by the call. The view itself
  // exists, but reports nothing and gives no stream.
  std::memset(&zeros, 0xAA, sizeof zeros);
  PDEImageJPXGetAttrs(layered_view, &zeros, sizeof zeros);
  EXPECT_EQ(zeros.filled, 0u);
  EXPECT_EQ(zeros.width, 0u);
  EXPECT_EQ(PDEImageJPXGetDataStm(layered_view, 0), nullptr);
}

// Samples in sYCC and CIELab are given as the RGB colours that drawing shows.
TEST_F(ImageTest, JpegTwoThousandSamplesInYccAndLabComeAsRgb) {
  // Encodes two pixels of three 8-bit samples without loss and returns what the image gives for
  // them. The stream and the buffer must agree, so conversion has to happen on both ways out.
  const auto data_of = [&](jpx::EnumeratedSpace space, const std::string& samples) {
    const std::string file = LosslessJpx(2, 1, 3, 8, space, samples);
    EXPECT_FALSE(file.empty());
    const std::string dict = "/Subtype/Image/Width 2/Height 1/Filter/JPXDecode";
    const PDDoc doc = OpenObjects({StreamObject(dict, file)});
    const Owned<PDEImage> image(ImageOf(doc));
    EXPECT_EQ(PDEColorSpaceGetNumComps(PDEImageGetColorSpace(image)), 3);
    const std::string data = DataOf(image);
    EXPECT_EQ(ReadAll(PDEImageGetDataStm(image, 0)), data);
    return data;
  };
  // The first pixel has Y 100, Cb 150 and Cr 100. Red is 100 + 1.402 x (100 - 128) = 61, green
  // comes to 112, and blue is 100 + 1.772 x (150 - 128) = 139: 3D 70 8B. The second has neutral
  // chroma at full luma and is white.
  EXPECT_EQ(data_of(jpx::kSYcc, std::string("\x64\x96\x64\xFF\x80\x80", 6)),
            std::string("\x3D\x70\x8B\xFF\xFF\xFF", 6));
  const std::string lab = data_of(jpx::kCieLab, std::string("\x64\x96\x64\xFF\x80\x80", 6));
  ASSERT_EQ(lab.size(), 6u);
  // Drawing shows L* 39.2, a* 14.7, b* 3.1 as 117 83 88, rounding in its own way.
  const int drawn[3] = {117, 83, 88};
  // A difference of 2 allows for the other rounding. The cast keeps samples above 127 from turning
  // negative.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(static_cast<uint8_t>(lab[c]), drawn[c], 2) << c;
}

// An image in an enumerated RGB space is labelled with that space's own profile, as drawing
// takes it, and not with the device profile.
TEST_F(ImageTest, JpegTwoThousandRgbSpacesKeepTheirOwnProfiles) {
  // Collects the profile bytes; as a set it drops duplicates, so two spaces sharing a profile
  // would leave fewer than three.
  std::set<std::string> profiles;
  for (const jpx::EnumeratedSpace space : {jpx::kSRgb, jpx::kESRgb, jpx::kRommRgb}) {
    const std::string file = LosslessJpx(2, 1, 3, 8, space, "\x10\x20\x30\x40\x50\x60");
    ASSERT_FALSE(file.empty());
    const PDDoc doc =
        OpenObjects({StreamObject("/Subtype/Image/Width 2/Height 1/Filter/JPXDecode", file)});
    const Owned<PDEImage> image(ImageOf(doc));
    const PDEColorSpace color_space = PDEImageGetColorSpace(image);
    ASSERT_EQ(PDEColorSpaceGetName(color_space), atoms::ICCBased) << space;
    CosObj obj;
    PDEColorSpaceGetCosObj(color_space, &obj);
    // An ICCBased space is an array of its name and the profile stream, so the profile is at index
    // 1.
    const CosStream profile = CosArray(obj)[1].AsStream();
    EXPECT_EQ(profile.FindInt(atoms::N), 3) << space;
    const Bytes bytes = profile.ReadAll();
    profiles.insert(std::string(AsChars(bytes)));
    // The samples stay as they are.
    EXPECT_EQ(DataOf(image), "\x10\x20\x30\x40\x50\x60") << space;
  }
  EXPECT_EQ(profiles.size(), 3u);
}

TEST_F(ImageTest, AnImageOutlivesItsDocument) {
  const PDDoc doc = OpenObjects({StreamObject(
      "/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "ab")});
  const Owned<PDEImage> image(ImageOf(doc));
  // The document is closed while the image still holds an object in it. Samples, object and colour
  // space must all stay usable afterwards, and the object must still lead to an open document.
  PDDocClose(doc);
  EXPECT_EQ(DataOf(image), "ab");
  CosObj obj;
  PDEImageGetCosObj(image, &obj);
  EXPECT_TRUE(PDDocFromCosDoc(CosObjGetDoc(obj)));
  EXPECT_EQ(PDEColorSpaceGetName(PDEImageGetColorSpace(image)), atoms::DeviceGray);
}

}  // namespace
}  // namespace zolf::test
