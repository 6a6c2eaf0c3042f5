#include "content/reader/inline_images.h"

#include <algorithm>

#include "cos/streams/content_tokens.h"
#include "cos/streams/filters.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf::reader {
namespace {

constexpr size_t kReadPiece = size_t{64} << 10;

// The components of a device space named in an inline image; 0 for anything else.
int32_t DeviceComponents(CosValue name) {
  if (name.IsName(atoms::G) || name.IsName(atoms::DeviceGray)) return 1;
  if (name.IsName(atoms::RGB) || name.IsName(atoms::DeviceRGB)) return 3;
  if (name.IsName(atoms::CMYK) || name.IsName(atoms::DeviceCMYK)) return 4;
  return 0;
}

}  // namespace

// Only the filters and their parameters decide: a /Length or /L that the dictionary gives is not
// trusted to bound the data, which end where the filters say.
StmPtr OpenInlineData(Stream& content, CosDict dict) {
  CosFilterContext context;
  context.image_width = static_cast<uint32_t>(std::clamp<int64_t>(
      InlineEntry(dict, atoms::W, atoms::Width).AsInt64().value_or(0), 0, UINT32_MAX));
  context.image_height = static_cast<uint32_t>(std::clamp<int64_t>(
      InlineEntry(dict, atoms::H, atoms::Height).AsInt64().value_or(0), 0, UINT32_MAX));
  return CosBuildFilterChain(StmPtr::Share(&content), InlineEntry(dict, atoms::F, atoms::Filter),
                             InlineEntry(dict, atoms::DP, atoms::DecodeParms),
                             FilterDirection::kDecode, context);
}

CosValue InlineEntry(CosDict dict, KSAtom abbreviation, KSAtom key) {
  return dict.Find(abbreviation).value_or(dict.Get(key));
}

std::optional<uint64_t> InlineDataSize(int64_t width, int64_t height, int64_t components,
                                       int64_t bits) {
  if (width < 0 || height < 0 || components < 0 || bits < 0) return std::nullopt;
  uint64_t row_bits = 0;
  uint64_t total = 0;
  if (!CheckedSizeMul(static_cast<uint64_t>(width), static_cast<uint64_t>(components), &row_bits) ||
      !CheckedSizeMul(row_bits, static_cast<uint64_t>(bits), &row_bits) ||
      row_bits > UINT64_MAX - 7 ||
      !CheckedSizeMul((row_bits + 7) / 8, static_cast<uint64_t>(height), &total)) {
    return std::nullopt;
  }
  return total;
}

Bytes ReadInlineData(StreamCursor& input, CosDict dict, uint64_t size) {
  Stream& content = input.Sync();
  StmPtr data = OpenInlineData(content, dict);
  Bytes samples;
  // Grown as the data come: a dictionary may claim far more than the content holds.
  while (samples.size() < size) {
    const size_t have = samples.size();
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - have, kReadPiece));
    samples.resize(have + piece);
    const size_t got = data->Read({samples.data() + have, piece});
    samples.resize(have + got);
    if (got == 0) break;
  }
  Require(samples.size() == size, kErrPDEImageData);
  return samples;
}

void ExpectInlineEnd(StreamCursor& input) {
  CosToken token;
  for (int tries = 0; tries < 2; ++tries) {
    CosReadToken(input, token, Comments::kSkip);
    if (token.Is("EI")) return;
  }
  Raise(kErrPDEImageData);
}

bool SkipInlineImage(CosDoc doc, StreamCursor& input) {
  const CosDict dict = CosReadInlineImage(doc, input);
  if (!dict) return false;
  const ScopeExit destroy([&] { CosObjDestroy(dict); });
  int64_t components = 1;
  int64_t bits = 1;
  if (InlineEntry(dict, atoms::IM, atoms::ImageMask).AsBool() != true) {
    bits = InlineEntry(dict, atoms::BPC, atoms::BitsPerComponent).AsInt().value_or(0);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
    CosValue space = InlineEntry(dict, atoms::CS, atoms::ColorSpace);
    // An Indexed space is judged by its base, but its samples are indexes: one component.
    bool indexed = false;
    if (const CosArray array = space.AsArray()) {
      indexed = array.Get(0).IsName(atoms::I) || array.Get(0).IsName(atoms::Indexed);
      space = array.Get(1);
    }
    components = DeviceComponents(space);
    if (components == 0) return false;
    if (indexed) components = 1;
  }
  const int64_t width = InlineEntry(dict, atoms::W, atoms::Width).AsInt64().value_or(0);
  const int64_t height = InlineEntry(dict, atoms::H, atoms::Height).AsInt64().value_or(0);
  if (width < 1 || height < 1) return false;
  const std::optional<uint64_t> size = InlineDataSize(width, height, components, bits);
  if (!size) return false;
  // The dictionary reader has taken the white space after ID already, so the data start here
  // whatever the filter; ASCII filters would skip white space of their own anyway.
  return Try([&] {
           Stream& content = input.Sync();
           StmPtr data = OpenInlineData(content, dict);
           uint8_t sink[4096];
           uint64_t left = *size;
           while (left > 0) {
             const size_t got =
                 data->Read({sink, static_cast<size_t>(std::min<uint64_t>(left, sizeof sink))});
             if (got == 0) break;
             left -= got;
           }
           data = {};
           CosToken token;
           CosReadToken(input, token, Comments::kSkip);
           Require(token.Is("EI"), kErrPDEImageData);
         }) == kNoError;
}

}  // namespace zolf::reader
