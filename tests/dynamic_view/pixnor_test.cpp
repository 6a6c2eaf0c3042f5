/*
 * Drives the Pixnor GIF, JPEG and PNG encoders with generated pictures and checks the files they
 * write, the codes they throw and how failures in an output stream come back. A test makes a
 * Library, builds a stream on its instance, and Encode sends the pixels of a Picture into that
 * stream. Where the picture matters, the bytes go on through DecodeWithPil, an outside decoder,
 * and are held against Expected, both in RGBA. The instance must outlive the streams and encoders
 * made from it, so tests declare it before them. Without Python's PIL the two decoding tests skip,
 * while the two failure tests still run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dynamic_view/html/pixnor.h"
#include "runtime/bytes.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {
namespace {

// Keeps the encoder's output in memory, where a test can read it. With fails set, Write throws a
// std::runtime_error, which is no Pixnor::Exception, so a test that catches the latter knows the
// error was translated on its way through the encoder.
class MemoryStream : public Pixnor::OutputStream {
 public:
  explicit MemoryStream(PixnorLibInstance instance, bool fails = false)
      : Pixnor::OutputStream(instance), fails_(fails) {}
  int64_t Write(const uint8_t* bytes, uint64_t count) override {
    if (fails_) throw std::runtime_error("disk full");
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    // The count tells the encoder how much was taken. A stream that reports less than it was
    // offered ends in kPixnorShortWrite, as the stream without a file shows below.
    return static_cast<int64_t>(count);
  }
  std::string bytes_;

 private:
  bool fails_;
};

// Holds one instance for the length of a test. Locals are destroyed in reverse order, so a Library
// declared first goes after the streams built on it.
class Library {
 public:
  Library() { Pixnor::CreateLibInstance(instance); }
  ~Library() { Pixnor::DestroyLibInstance(instance); }
  PixnorLibInstance instance = nullptr;
};

enum class Kind { kGif, kJpeg, kPng };

struct Picture {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t color_space = kPixnorRGB;
  bool alpha = false;
  // Rows follow each other without padding, width * height * Samples() bytes in all: 48 for a 4 by
  // 4 RGB picture.
  std::string pixels;  // interleaved samples

  // The bool adds 0 or 1, so gray has 1 or 2 samples and RGB 3 or 4. Alpha, when present, is the
  // last sample.
  size_t Samples() const { return (color_space == kPixnorGray ? 1 : 3) + alpha; }
};

// Sends the pixels in `parts` pieces and gives what the encoder wrote.
void Encode(Pixnor::OutputStream& stream, PixnorLibInstance instance, Kind kind,
            const Picture& picture, uint32_t parts = 1, uint32_t level = kPixnorDefaultQuality) {
  PixnorEncoder encoder = nullptr;
  PixnorGifEncodeOptions gif = nullptr;
  PixnorJpegEncodeOptions jpeg = nullptr;
  PixnorPngEncodeOptions png = nullptr;
  // Holds references because the handles are still null here and are filled in below. The
  // destructor thus frees whatever was made by then, also when a call throws halfway. One kind is
  // encoded per run, so the options of the other two arrive at their destroy calls as null. The
  // encoder goes before the options it was created with.
  struct Cleanup {
    PixnorEncoder& encoder;
    PixnorGifEncodeOptions& gif;
    PixnorJpegEncodeOptions& jpeg;
    PixnorPngEncodeOptions& png;
    ~Cleanup() {
      Pixnor::LibDestroyEncoder(encoder);
      Pixnor::LibDestroyGifEncodeOptions(gif);
      Pixnor::LibDestroyJpegEncodeOptions(jpeg);
      Pixnor::LibDestroyPngEncodeOptions(png);
    }
  } cleanup{encoder, gif, jpeg, png};
  switch (kind) {
    case Kind::kGif:
      Pixnor::LibCreateGifEncodeOptions(instance, gif);
      Pixnor::LibCreateEncoderForGIF(instance, stream.handle, gif, encoder);
      break;
    case Kind::kJpeg:
      Pixnor::LibCreateJpegEncodeOptions(instance, jpeg);
      // The level matters for JPEG alone; the other two branches ignore the argument.
      Pixnor::JpegEncodeOptionsSetQualityLevel(jpeg, level);
      Pixnor::LibCreateEncoderForJPEG(instance, stream.handle, jpeg, encoder);
      break;
    case Kind::kPng:
      Pixnor::LibCreatePngEncodeOptions(instance, png);
      Pixnor::LibCreateEncoderForPNG(instance, stream.handle, png, encoder);
      break;
  }
  Pixnor::EncoderSetColorSpace(encoder, picture.color_space);
  Pixnor::EncoderSetCommonColorBitDepth(encoder, 8);
  // The size has to be known before the first pixel. FailingCallsThrowTheirCode shows both sides
  // of this: pixels without a size are refused, and so is a new size once pixels have come.
  Pixnor::EncoderSetImageSize(encoder, PixnorDimension(picture.width, picture.height));
  Pixnor::EncoderSetTransparencyType(encoder, picture.alpha ? kPixnorAlphaChannel : kPixnorOpaque);
  std::vector<PixnorPixelPartBuffer> buffers;
  const auto* bytes = reinterpret_cast<const uint8_t*>(picture.pixels.data());
  // The division rounds down and the last part takes the rest. A 300 by 200 RGBA picture has
  // 240000 bytes, so seven parts are six of 34285 and one of 34290. As 34285 is no multiple of 4,
  // a part may end inside a pixel, and the encoder has to join the pieces.
  const size_t step = picture.pixels.size() / parts;
  for (uint32_t i = 0; i < parts; ++i) {
    const size_t begin = i * step;
    const size_t end = i + 1 == parts ? picture.pixels.size() : begin + step;
    buffers.push_back({bytes + begin, end - begin});
  }
  // Two calls, to show that pixels may arrive over several.
  const uint32_t first = parts / 2;
  // With one part, first is 0 and this call hands over no buffers at all; the next one then brings
  // the whole picture. Five parts go as two and three.
  Pixnor::EncoderWritePixelPartBuffers(encoder, buffers.data(), first);
  Pixnor::EncoderWritePixelPartBuffers(encoder, buffers.data() + first, parts - first);
}

// Draws a palette of random pixels and fills the picture from it. The seed is fixed and
// std::mt19937 gives the same numbers on every platform, so a failing case can be repeated. colors
// must be at least 1, as it is the divisor below, and it is an upper bound: entries may be equal
// by chance.
Picture Make(uint32_t width, uint32_t height, uint32_t color_space, bool alpha, uint32_t colors,
             uint32_t seed = 1) {
  Picture picture{width, height, color_space, alpha, {}};
  std::mt19937 random(seed);
  std::vector<std::string> palette;
  for (uint32_t i = 0; i < colors; ++i) {
    std::string pixel;
    for (size_t s = 0; s < picture.Samples(); ++s) pixel += static_cast<char>(random());
    // Alpha is either fully clear or fully opaque, the two states a GIF can hold. Entries 0, 3, 6
    // and so on are clear.
    if (alpha) pixel.back() = static_cast<char>(i % 3 == 0 ? 0 : 255);
    palette.push_back(pixel);
  }
  // Widening width first keeps the product from wrapping at 32 bits. With many colours, pixels 7,
  // 8 and 9 take entry 1, pixel 10 jumps to a random entry, and 11 to 13 are back at entry 1.
  for (size_t p = 0; p < size_t{width} * height; ++p) {
    // Runs of one colour as well as changes, so that the coder meets long strings.
    const size_t pick = (p / 7 + (p % 5 == 0 ? random() : 0)) % colors;
    picture.pixels += palette[pick];
  }
  return picture;
}

// The decoder's view of a file: its mode, size and RGBA bytes.
struct Decoded {
  std::string description;
  std::string rgba;
};

// Passes the encoded file to Python through the folder. The script loads the image in full,
// because Image.open alone reads little more than the header, then writes the RGBA bytes beside
// the file and prints format, mode and size. The print ends in a line feed, so the expected
// descriptions do too. The file name is the same for each picture, so after a failed run the
// pixels of an earlier one may still lie there; the status check is what reveals this.
Decoded DecodeWithPil(const TempFolder& folder, const std::string& file) {
  const std::string path = folder / "picture";
  WriteFile(path, file);
  const CommandResult result = RunCommand(
      "/usr/bin/python3 -c 'import sys; from PIL import Image\n"
      "im = Image.open(sys.argv[1]); im.load(); fmt = im.format\n"
      "open(sys.argv[1] + \".rgba\", \"wb\").write(im.convert(\"RGBA\").tobytes())\n"
      "print(fmt, im.mode, im.size[0], im.size[1])' " +
      path);
  EXPECT_EQ(result.status, 0) << result.output;
  return {result.output, ReadFile(path + ".rgba")};
}

// What a lossless file must decode to; a clear pixel's colour is free.
std::string Expected(const Picture& picture) {
  std::string rgba;
  for (size_t at = 0; at < picture.pixels.size(); at += picture.Samples()) {
    const char* pixel = picture.pixels.data() + at;
    // Gray is repeated over the three colours: a gray 0x40 without alpha becomes 40 40 40 ff.
    const bool gray = picture.color_space == kPixnorGray;
    rgba += pixel[0];
    rgba += gray ? pixel[0] : pixel[1];
    rgba += gray ? pixel[0] : pixel[2];
    rgba += picture.alpha ? pixel[picture.Samples() - 1] : '\xff';
  }
  return rgba;
}

bool PilPresent() { return RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status == 0; }

TEST(PixnorTest, FilesDecodeAsTheirFormatSays) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  struct Case {
    Kind kind;
    Picture picture;
    uint32_t parts;
    const char* description;
    // When false, because JPEG is lossy or the GIF table too small, the format, mode and size are
    // still checked.
    bool exact;  // the decoded pixels are the picture's own
  };
  // The mode in the description shows what the encoder kept: a JPEG made from RGB with alpha comes
  // back as plain RGB, and a GIF as P, a palette image, even from gray samples.
  const Case cases[] = {
      {Kind::kPng, Make(1, 1, kPixnorGray, false, 1), 1, "PNG L 1 1\n", true},
      {Kind::kPng, Make(37, 23, kPixnorRGB, false, 4000), 5, "PNG RGB 37 23\n", true},
      {Kind::kPng, Make(16, 9, kPixnorGray, true, 50), 3, "PNG LA 16 9\n", true},
      {Kind::kPng, Make(300, 200, kPixnorRGB, true, 60000), 7, "PNG RGBA 300 200\n", true},
      // One colour, two, and 256: the smallest tables and the fullest.
      {Kind::kGif, Make(1, 1, kPixnorRGB, false, 1), 1, "GIF P 1 1\n", true},
      {Kind::kGif, Make(5, 3, kPixnorGray, false, 2), 2, "GIF P 5 3\n", true},
      {Kind::kGif, Make(400, 300, kPixnorRGB, false, 256), 4, "GIF P 400 300\n", true},
      // 255 colours and a clear one; then too many colours for the table.
      {Kind::kGif, Make(64, 64, kPixnorRGB, true, 255), 1, "GIF P 64 64\n", true},
      {Kind::kGif, Make(320, 240, kPixnorRGB, false, 100000), 3, "GIF P 320 240\n", false},
      {Kind::kJpeg, Make(1, 1, kPixnorRGB, false, 1), 1, "JPEG RGB 1 1\n", false},
      {Kind::kJpeg, Make(33, 17, kPixnorGray, false, 20), 2, "JPEG L 33 17\n", false},
      {Kind::kJpeg, Make(40, 40, kPixnorRGB, true, 20), 1, "JPEG RGB 40 40\n", false},
  };
  TempFolder folder;
  Library library;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    MemoryStream stream(library.instance);
    Encode(stream, library.instance, test.kind, test.picture, test.parts);
    const Decoded decoded = DecodeWithPil(folder, stream.bytes_);
    EXPECT_EQ(decoded.description, test.description);
    const std::string expected = Expected(test.picture);
    // Fatal, because the loop below indexes the decoded bytes by the expected length.
    ASSERT_EQ(decoded.rgba.size(), expected.size());
    if (!test.exact) continue;
    for (size_t at = 0; at < expected.size(); at += 4) {
      // A GIF marks clear pixels by a palette index, so their colour is lost and only alpha can be
      // compared. PNG keeps the colour under a clear pixel and goes on to the full comparison.
      if (expected[at + 3] == 0 && test.kind == Kind::kGif) {
        ASSERT_EQ(decoded.rgba[at + 3], 0) << at / 4;
        continue;
      }
      ASSERT_EQ(decoded.rgba.substr(at, 4), expected.substr(at, 4)) << "pixel " << at / 4;
    }
  }
}

TEST(PixnorTest, MedianCutAndQualityStayClose) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  // A smooth gradient: every sample is near its neighbours, so a fair coding stays near it.
  Picture picture{128, 96, kPixnorRGB, false, {}};
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x)
      picture.pixels +=
          {static_cast<char>(x * 2), static_cast<char>(y * 2), static_cast<char>((x + y) % 256)};
  const std::string expected = Expected(picture);
  // The mean runs over alpha too, which is 255 on both sides here and adds nothing, so a mean of
  // 3.0 stands for 4.0 over the colour samples. The casts matter where char is signed: 0x80 and
  // 0x7f would otherwise lie 255 apart instead of 1.
  const auto mean_error = [&](const std::string& rgba) {
    double sum = 0;
    for (size_t at = 0; at < expected.size(); ++at)
      sum += std::abs(static_cast<uint8_t>(rgba[at]) - static_cast<uint8_t>(expected[at]));
    return sum / expected.size();
  };
  TempFolder folder;
  Library library;
  MemoryStream gif(library.instance);
  Encode(gif, library.instance, Kind::kGif, picture);
  EXPECT_LT(mean_error(DecodeWithPil(folder, gif.bytes_).rgba), 3.0);
  // Starting values that the first level beats in any case; from then on each level must give a
  // larger file and a smaller error than the one before.
  size_t previous_size = 0;
  double previous_error = 1e9;
  for (const uint32_t level : {0u, 6u, 12u}) {
    SCOPED_TRACE(level);
    MemoryStream jpeg(library.instance);
    Encode(jpeg, library.instance, Kind::kJpeg, picture, 1, level);
    const double error = mean_error(DecodeWithPil(folder, jpeg.bytes_).rgba);
    EXPECT_GT(jpeg.bytes_.size(), previous_size);
    EXPECT_LT(error, previous_error);
    previous_size = jpeg.bytes_.size();
    previous_error = error;
  }
  // After the loop this is the error of level 12, the highest accepted: 13 is refused in the next
  // test.
  EXPECT_LT(previous_error, 2.0);
}

TEST(PixnorTest, FailingCallsThrowTheirCode) {
  Library library;
  const Picture picture = Make(4, 4, kPixnorRGB, false, 3);
  MemoryStream stream(library.instance);
  // Gives the code of a Pixnor::Exception, or 0 when the call returns normally. Other exceptions
  // leave the lambda and fail the test.
  const auto code_of = [](auto call) -> uint32_t {
    try {
      call();
    } catch (const Pixnor::Exception& failure) {
      return failure.code;
    }
    return 0;
  };
  PixnorJpegEncodeOptions jpeg = nullptr;
  Pixnor::LibCreateJpegEncodeOptions(library.instance, jpeg);
  EXPECT_EQ(code_of([&] { Pixnor::JpegEncodeOptionsSetQualityLevel(jpeg, 13); }),
            kPixnorBadArgument);
  // A value that is not null, so that the clearing can be seen.
  PixnorEncoder encoder = reinterpret_cast<PixnorEncoder>(1);
  EXPECT_EQ(
      code_of([&] { Pixnor::LibCreateEncoderForJPEG(library.instance, nullptr, jpeg, encoder); }),
      kPixnorBadArgument);
  EXPECT_EQ(encoder, nullptr);  // cleared before the call
  Pixnor::LibCreateEncoderForJPEG(library.instance, stream.handle, jpeg, encoder);
  EXPECT_EQ(code_of([&] { Pixnor::EncoderSetCommonColorBitDepth(encoder, 16); }),
            kPixnorUnsupported);
  EXPECT_EQ(code_of([&] { Pixnor::EncoderSetColorSpace(encoder, 7); }), kPixnorUnsupported);
  // An empty side is a bad argument, while 70000 is a proper size that JPEG cannot hold: its
  // header has 16 bits for each side, at most 65535.
  EXPECT_EQ(code_of([&] { Pixnor::EncoderSetImageSize(encoder, PixnorDimension(0, 3)); }),
            kPixnorBadArgument);
  EXPECT_EQ(code_of([&] { Pixnor::EncoderSetImageSize(encoder, PixnorDimension(70000, 3)); }),
            kPixnorUnsupported);
  // Half of the picture: 4 * 4 * 3 = 48 bytes in all. The steps below depend on each other, as the
  // encoder counts what it has accepted.
  const PixnorPixelPartBuffer part = {reinterpret_cast<const uint8_t*>(picture.pixels.data()), 24};
  EXPECT_EQ(code_of([&] { Pixnor::EncoderWritePixelPartBuffers(encoder, &part, 1); }),
            kPixnorBadState);  // no size yet
  Pixnor::EncoderSetImageSize(encoder, PixnorDimension(4, 4));
  Pixnor::EncoderWritePixelPartBuffers(encoder, &part, 1);
  EXPECT_EQ(code_of([&] { Pixnor::EncoderSetImageSize(encoder, PixnorDimension(2, 2)); }),
            kPixnorBadState);
  // With 24 bytes already in, 48 more would make 72 of 48. The call is refused as a whole, since a
  // single further part of 24 still completes the picture.
  const PixnorPixelPartBuffer too_many = {part.bytes, 48};
  EXPECT_EQ(code_of([&] { Pixnor::EncoderWritePixelPartBuffers(encoder, &too_many, 1); }),
            kPixnorBadArgument);
  EXPECT_TRUE(stream.bytes_.empty());  // the file waits for its last pixel
  Pixnor::EncoderWritePixelPartBuffers(encoder, &part, 1);
  // Every JPEG file starts with this marker.
  EXPECT_EQ(stream.bytes_.substr(0, 2), "\xff\xd8");
  EXPECT_EQ(code_of([&] { Pixnor::EncoderWritePixelPartBuffers(encoder, &part, 1); }),
            kPixnorBadState);
  Pixnor::LibDestroyEncoder(encoder);
  Pixnor::LibDestroyJpegEncodeOptions(jpeg);

  // Only the low 32 bits tell a failure.
  EXPECT_NO_THROW(Pixnor::Check(PixnorResult{1} << 32));
  // The shift binds before the or: the high half holds 1, the low half 3, and the low half becomes
  // the code.
  EXPECT_EQ(code_of([] { Pixnor::Check(PixnorResult{1} << 32 | 3); }), 3u);
  PixnorLibInstance instance = reinterpret_cast<PixnorLibInstance>(1);
  EXPECT_EQ(PixnorCreateLibInstance(0, 1, 0, &instance, 0), kPixnorBadArgument);
  EXPECT_EQ(instance, nullptr);
}

TEST(PixnorTest, StreamFailuresReachTheCaller) {
  Library library;
  const Picture picture = Make(8, 8, kPixnorGray, false, 5);
  // Catches Pixnor::Exception and nothing else, so that other types thrown by a stream can be seen
  // to pass through Encode.
  const auto code_of = [&](Pixnor::OutputStream& stream) -> uint32_t {
    try {
      Encode(stream, library.instance, Kind::kPng, picture);
    } catch (const Pixnor::Exception& failure) {
      return failure.code;
    }
    return 0;
  };
  // A standard exception from the stream is the encoder's write failure.
  MemoryStream failing(library.instance, true);
  EXPECT_EQ(code_of(failing), kPixnorWriteFailed);

  // With no file nothing is taken: the trampoline succeeds, and the encoder reports the loss.
  FileOutputStream no_file(library.instance, nullptr);
  // Starts away from 0 to show that the trampoline stores the count. The call with a null pointer
  // shows that the count may be left out.
  uint64_t written = 99;
  const uint8_t byte = 0;
  EXPECT_EQ(PixnorWriteTrampoline(&no_file, &byte, 1, &written), 0u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(PixnorWriteTrampoline(&no_file, &byte, 1, nullptr), 0u);
  EXPECT_EQ(code_of(no_file), kPixnorShortWrite);

  // Anything else passes through the encoder untouched.
  class Raising : public Pixnor::OutputStream {
   public:
    using Pixnor::OutputStream::OutputStream;
    // An int is not a std::exception, so it is not turned into a write failure as in the case
    // above.
    int64_t Write(const uint8_t*, uint64_t) override { throw 42; }
  } raising(library.instance);
  EXPECT_THROW(code_of(raising), int);

  // A stream whose handle has gone calls nothing on its way out.
  {
    MemoryStream gone(library.instance);
    Pixnor::LibDestroyOutputStream(gone.handle);
    // The null tells the destructor that the handle has already been destroyed, so it does not
    // destroy it a second time.
    gone.handle = nullptr;
  }
}

}  // namespace
}  // namespace zolf::test
