/*
 * Turns a PDF image object into a block of bytes made of a fixed header and 8-bit samples, with
 * the rows stored bottom up, and offers it as a read stream. PD3DEnumImageSamples checks the
 * image, unpacks indexed or shallow samples and scales the soft mask to the image's size;
 * PD3DBuildRGBAImage then lays out colour and alpha. The stream function gives the finished block
 * to an OwnedBytes, which lives as long as the stream. Images of an unsupported kind give an empty
 * block, and from that a null stream.
 */
#include "threed/image_rgba.h"

#include <algorithm>
#include <cstring>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "threed/image_samples.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_objects.h"
#include "zolf/threed.h"

namespace zolf::threed {
namespace {

constexpr size_t kHeaderBytes = 512;

// Up to `count` bytes, reading again until full or the data ends; the number read.
size_t ReadFull(KSStm stm, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    // The read takes a signed 32-bit count, so a larger request goes in pieces of at most 1 << 30
    // bytes.
    const auto chunk = static_cast<int32_t>(std::min<size_t>(count - done, 1 << 30));
    const int32_t got = KSStmRead(out + done, 1, chunk, stm);
    if (got < 1) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// The high byte goes first whatever the host's byte order: 640, which is 0x0280, is stored as 02
// 80.
void PutBig16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

// PutBig16 keeps only the low 16 bits, so without this test a width of 65536 would be written as
// 0.
uint32_t Fits16(uint32_t value) {
  if (value > 0xFFFF) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  return value;
}

// Closes a stream when it goes.
struct StreamHolder {
  KSStm stm = nullptr;
  ~StreamHolder() {
    if (stm) KSStmClose(stm);
  }
};

struct ColourSpaceHolder {
  PDEColorSpace space = nullptr;
  ~ColourSpaceHolder() {
    if (space) PDERelease(reinterpret_cast<PDEObject>(space));
  }
};

// Travels through PD3DUnpackSampleRow as the client data of MaskPixel; `out` is the start of the
// current row in the unpacked mask.
struct MaskRow {
  uint8_t* out;
};

// A mask sample as alpha: its largest value is opaque whatever its depth, and 16 bits give their
// high byte.
uint8_t MaskAlpha(uint16_t sample, int32_t bits) {
  // A 12-bit sample 0xABC is shifted by 4 and gives 0xAB. A 2-bit sample 1 takes the other way and
  // gives 1 * 255 / 3 = 85.
  if (bits > 8) return static_cast<uint8_t>(sample >> (bits - 8));
  const uint32_t most = (1u << bits) - 1;
  return static_cast<uint8_t>((sample & most) * 255 / most);
}

bool MaskPixel(const uint16_t* samples, int32_t, int32_t bits, int32_t index, void* data) {
  static_cast<MaskRow*>(data)->out[index] = MaskAlpha(samples[0], bits);
  return true;
}

// The soft mask's samples at 8 bits, taken for each pixel of the image from the mask pixel that
// covers the same place.
Vector<uint8_t> MaskSamples(CosStream mask, uint32_t width, uint32_t height) {
  const int64_t mask_width = mask.FindInt(atoms::Width).value_or(0);
  const int64_t mask_height = mask.FindInt(atoms::Height).value_or(0);
  const int32_t bits = mask.FindInt(atoms::BitsPerComponent).value_or(8);
  // Starts as all zeros, so each early return below hands back a fully transparent mask of the
  // right size.
  Vector<uint8_t> alpha(static_cast<size_t>(width) * height);
  if (mask_width < 1 || mask_height < 1 || mask_width > limits::kImageSide ||
      mask_height > limits::kImageSide || bits < 1 || bits > 16 ||
      mask_width * mask_height > limits::kRuntimeImageBytes) {
    return alpha;  // no usable mask: transparent
  }
  StreamHolder data{CosStreamOpenStm(mask, kCosOpenFiltered)};
  if (!data.stm) return alpha;
  // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  Vector<uint8_t> row(static_cast<size_t>((mask_width * bits + 7) / 8));
  Vector<uint8_t> samples(static_cast<size_t>(mask_width * mask_height));
  for (int64_t y = 0; y < mask_height; ++y) {
    // When the data ends early, the remaining rows keep their zeros and come out transparent.
    if (ReadFull(data.stm, row.data(), row.size()) < row.size()) break;
    MaskRow target{samples.data() + y * mask_width};
    PD3DUnpackSampleRow(row.data(), static_cast<int32_t>(mask_width), bits, 1, MaskPixel, &target);
  }
  for (uint64_t y = 0; y < height; ++y) {
    // For an image 4 rows high and a mask of 2 rows, y = 0, 1, 2, 3 gives mask rows 0, 0, 1, 1. As
    // y stays below `height`, the result stays below the mask's height; columns work the same way.
    const uint64_t my = y * static_cast<uint64_t>(mask_height) / height;
    for (uint64_t x = 0; x < width; ++x) {
      const uint64_t mx = x * static_cast<uint64_t>(mask_width) / width;
      alpha[y * width + x] = samples[my * static_cast<uint64_t>(mask_width) + mx];
    }
  }
  return alpha;
}

// A read stream that owns the bytes it reads.
struct OwnedBytes : KSAlloc {
  Vector<uint8_t> bytes;
  size_t at = 0;
};

int32_t ReadOwned(char* data, int32_t count, void* client_data) {
  auto& owned = *static_cast<OwnedBytes*>(client_data);
  // A negative count reads nothing. Since n never exceeds what is left, `at` cannot pass the end
  // and the subtraction cannot wrap.
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), owned.bytes.size() - owned.at);
  std::memcpy(data, owned.bytes.data() + owned.at, n);
  owned.at += n;
  return static_cast<int32_t>(n);
}

void DestroyOwned(void* client_data) { delete static_cast<OwnedBytes*>(client_data); }

}  // namespace

Vector<uint8_t> PD3DBuildRGBAImage(KSStm colour, const Vector<uint8_t>& alpha, uint32_t width,
                                   uint32_t height, uint32_t components, bool interleaved) {
  if (!colour || width == 0 || height == 0 || components == 0) return {};
  Fits16(components);
  Fits16(width);
  Fits16(height);
  const bool has_alpha = !alpha.empty();
  const uint32_t channels = components + (has_alpha ? 1 : 0);
  const uint64_t pixels = uint64_t{width} * height;
  // Computed in 64 bits, because the largest sides with several channels exceed 32 bits; the limit
  // is tested before anything is allocated.
  const uint64_t size = kHeaderBytes + pixels * channels;
  if (size > static_cast<uint64_t>(limits::kRuntimeImageBytes)) return {};
  // The loop below takes one alpha byte for each pixel, so a shorter mask would be read past its
  // end.
  if (has_alpha && alpha.size() < pixels) return {};
  // The block starts zeroed, and header bytes that are not set below stay zero.
  Vector<uint8_t> image(static_cast<size_t>(size));
  PutBig16(&image[0], 474);
  image[3] = 8;
  PutBig16(&image[4], channels);
  PutBig16(&image[6], width);
  PutBig16(&image[8], height);
  PutBig16(&image[10], channels);
  Vector<uint8_t> row(static_cast<size_t>(width) * components);
  uint8_t* samples = image.data() + kHeaderBytes;
  // Source rows come top first and are stored bottom first. For a 2 by 2 image with 4 channels, x
  // = 1, y = 0, c = 2 has flipped = 1: interleaved it lands at 1 * 2 * 4 + 1 * 4 + 2 = 14, in
  // planes at 2 * 4 + 1 * 2 + 1 = 11.
  const auto place = [&](uint64_t x, uint64_t y, uint64_t c, uint8_t value) {
    const uint64_t flipped = height - 1 - y;
    const uint64_t at = interleaved ? flipped * width * channels + x * channels + c
                                    : c * pixels + flipped * width + x;
    samples[at] = value;
  };
  bool ended = false;
  for (uint64_t y = 0; y < height; ++y) {
    if (!ended) {
      const size_t got = ReadFull(colour, row.data(), row.size());
      // A short row keeps the samples that were read and is filled up with zeros; later rows are
      // zero throughout and the stream is not read again.
      std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 0);
      ended = got < row.size();
    } else {
      std::fill(row.begin(), row.end(), 0);
    }
    for (uint64_t x = 0; x < width; ++x) {
      for (uint64_t c = 0; c < components; ++c) place(x, y, c, row[x * components + c]);
      // Alpha is the last channel, after all colour components.
      if (has_alpha) place(x, y, components, alpha[y * width + x]);
    }
  }
  return image;
}

Vector<uint8_t> PD3DEnumImageSamples(CosObj object, bool interleaved) {
  const CosStream image = CosValue(object).AsStream();
  const std::optional<CosName> subtype =
      image ? image.Get(atoms::Subtype).AsCosName() : std::optional<CosName>();
  const int32_t bits = image ? image.FindInt(atoms::BitsPerComponent).value_or(8) : 0;
  if (!subtype || subtype->Text() != "Image" || bits < 1 || bits > 8) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return {};
  }
  const CosObj space_object = image.Get(atoms::ColorSpace);
  ColourSpaceHolder space{PDEColorSpaceCreateFromCosObj(&space_object)};
  if (!space.space) return {};
  std::string_view family = AtomName(PDEColorSpaceGetName(space.space));
  const bool indexed = family == "Indexed";
  // An indexed image is judged by its base space, since its pixels end up as colours of that
  // space.
  if (indexed) family = AtomName(PDEColorSpaceGetBase(space.space));
  if (family != "DeviceGray" && family != "DeviceRGB") return {};
  const int64_t width = image.FindInt(atoms::Width).value_or(0);
  const int64_t height = image.FindInt(atoms::Height).value_or(0);
  const int32_t components = PDEColorSpaceGetNumComps(space.space);
  if (width < 1 || height < 1 || components < 1) return {};
  // Tested before the sides are used for buffer sizes; PD3DBuildRGBAImage would refuse them too,
  // but only after the unpacking.
  if (width > 0xFFFF || height > 0xFFFF) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
    Raise(kErrNumberOutOfRange);
  }
  StreamHolder data{CosStreamOpenStm(image, kCosOpenFiltered)};
  if (!data.stm) return {};
  // `components` counts the samples of a pixel in the image data, `out_components` the channels
  // they become; the two can differ for an indexed image.
  int32_t out_components = components;
  StreamHolder samples;
  Vector<uint8_t> unpacked;
  // Plain 8-bit samples need no unpacking: their stream goes straight to PD3DBuildRGBAImage.
  if (indexed || bits < 8) {
    out_components = indexed ? PDEColorSpaceGetBaseNumComps(space.space) : components;
    if (out_components < 1 || out_components > 4) return {};
    const uint64_t size = uint64_t(width) * height * out_components;
    if (size > static_cast<uint64_t>(limits::kRuntimeImageBytes)) return {};
    Vector<uint8_t> row(static_cast<size_t>((components * width * bits + 7) / 8));
    unpacked.resize(static_cast<size_t>(size));
    Vector<uint8_t> table;
    if (indexed) {
      // The highest index is itself valid, hence the + 1: an RGB table with a highest index of 255
      // takes 256 * 3 = 768 bytes.
      table.resize(static_cast<size_t>(PDEColorSpaceGetHiVal(space.space) + 1) * out_components);
      PDEColorSpaceGetCTable(space.space, table.data());
    }
    for (int64_t y = 0; y < height; ++y) {
      if (ReadFull(data.stm, row.data(), row.size()) < row.size()) break;  // the rest stays zero
      PD3DEnumImageData target{unpacked.data() + y * width * out_components, table, out_components};
      PD3DUnpackSampleRow(row.data(), static_cast<int32_t>(width), bits, components,
                          PD3DImagePixelToRGBA, &target);
    }
    samples.stm = KSMemStmRdOpen(unpacked.data(), static_cast<uint32_t>(unpacked.size()));
  }
  Vector<uint8_t> alpha;
  // Without a soft mask `alpha` stays empty and the result has no alpha channel. A mask that
  // cannot be used still adds the channel, with every pixel transparent.
  if (const CosStream mask = image.FindStream(atoms::SMask)) {
    alpha = MaskSamples(mask, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  }
  return PD3DBuildRGBAImage(samples.stm ? samples.stm : data.stm, alpha,
                            static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            static_cast<uint32_t>(out_components), interleaved);
}

KSStm PD3DGetRGBAStmFromImage(CosObj image, uint16_t interleaved) {
  Vector<uint8_t> pixels = PD3DEnumImageSamples(image, interleaved != 0);
  if (pixels.empty()) return nullptr;
  // Until the stream is open the bytes belong to this function, which deletes them when opening
  // fails and raises the error again. Afterwards they belong to the stream, which frees them
  // through DestroyOwned.
  auto* owned = new OwnedBytes;
  owned->bytes = std::move(pixels);
  const KSProcStmRdExHandlerRec handler = {
      sizeof(KSProcStmRdExHandlerRec), ReadOwned, DestroyOwned, 0, 0, 0};
  KSStm stm = nullptr;
  const KSErrorCode error = Try([&] { stm = KSProcStmRdOpenEx(&handler, owned); });
  if (error != kNoError) {
    delete owned;
    Raise(error);
  }
  return stm;
}

}  // namespace zolf::threed

KSStm PD3DGetRGBAStmFromImage(CosObj image, KSBool interleaved) {
  // The namespace is spelled out because the bare name could find this function again.
  return zolf::Guard([&] { return zolf::threed::PD3DGetRGBAStmFromImage(image, interleaved); });
}
