// Inline images (ISO 32000-1, 8.9.7), for the interpreter and for hosts.

#include <algorithm>
#include <bit>

#include "cos/reading/damage.h"
#include "cos/streams/content_tokens.h"
#include "cos/streams/filters.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "io/streams/memory_streams.h"
#include "render/images/image_entries.h"
#include "render/resources/entries.h"
#include "runtime/limits.h"
#include "syntax/stream_cursor.h"
#include "zolf/content_stream.h"

namespace zolf {
namespace {

using Family = vexel::ColorFamily;

// The abbreviation wins when a dictionary has both keys. The full key is looked up only for want
// of the short one.
CosValue Entry(CosDict dict, KSAtom abbreviation, KSAtom key) {
  return dict.Find(abbreviation).value_or(dict.Get(key));
}

bool IsStencil(CosDict dict) { return Entry(dict, atoms::IM, atoms::ImageMask).AsBool() == true; }
bool HasFilter(CosDict dict) { return !Entry(dict, atoms::F, atoms::Filter).IsNull(); }

// Takes the short and the long names alike. Any other value, an array or the name of a resource
// included, gives nullopt, and the caller decides what that means.
std::optional<Family> DeviceFamily(CosValue name) {
  if (name.IsName(atoms::G) || name.IsName(atoms::DeviceGray)) return Family::kGray;
  if (name.IsName(atoms::RGB) || name.IsName(atoms::DeviceRGB)) return Family::kRgb;
  if (name.IsName(atoms::CMYK) || name.IsName(atoms::DeviceCMYK)) return Family::kCmyk;
  return std::nullopt;
}

// Takes an array of the form [/I /RGB 3 table]. The base must be a device space. The highest index
// starts from -1 when it is not an integer, so that the range check refuses it.
Ref<const vexel::ColorSpace> ReadIndexedSpace(const ResourceScope& scope, CosArray array) {
  const std::optional<Family> family = DeviceFamily(array[1]);
  const int32_t highest = array[2].AsInt().value_or(-1);
  const std::optional<std::string_view> table = array[3].AsString();
  Require((array[0].IsName(atoms::I) || array[0].IsName(atoms::Indexed)) && family &&
              highest >= 0 && highest <= UINT8_MAX && table,
          kErrBadColorSpace);
  const Ref<const vexel::ColorSpace>& base = scope.colors.DeviceSpace(*family);
  // The table must fit exactly. With a highest index of 3 over RGB it has (3 + 1) * 3 = 12 bytes.
  Require(table->size() == static_cast<size_t>(highest + 1) * base->components(),
          kErrBadColorSpace);
  return vexel::ColorSpace::Indexed(base, AsBytes(*table));
}

Ref<const vexel::ColorSpace> ReadColorSpace(const ResourceScope& scope, CosValue value) {
  // Device names are tried before the resources, so an entry there called RGB or G cannot take
  // their place. Other names are looked up under ColorSpace, and what is not a name is read as an
  // Indexed array.
  if (const std::optional<Family> family = DeviceFamily(value)) {
    return scope.colors.DeviceSpace(*family);
  }
  const std::optional<CosName> name = value.AsCosName();
  if (!name) return ReadIndexedSpace(scope, value);
  const CosValue object = scope.resources.FindDict(atoms::ColorSpace).Get(*name);
  Require(object, kErrBadColorSpace);
  return ReadImageColorSpace(scope, object);
}

// Builds the description from which the length of the data is worked out, so each reader here
// calls it before it takes any samples.
vexel::ImageInfo Describe(const ResourceScope& scope, CosDict dict) {
  vexel::ImageInfo info;
  info.width = ReadImageCount(Entry(dict, atoms::W, atoms::Width));
  info.height = ReadImageCount(Entry(dict, atoms::H, atoms::Height));
  info.interpolate = Entry(dict, atoms::I, atoms::Interpolate).AsBool() == true;
  const CosValue bits = Entry(dict, atoms::BPC, atoms::BitsPerComponent);
  const CosValue space = Entry(dict, atoms::CS, atoms::ColorSpace);
  if (IsStencil(dict)) {
    Require(!bits || bits.AsInt() == 1, kErrImageMaskTooDeep);
    Require(!space || DeviceFamily(space) == Family::kGray, kErrBadImage);
    info.kind = vexel::ImageKind::kStencil;
    info.bits_per_component = 1;
  } else {
    info.bits_per_component = ReadImageCount(bits);
    const auto depth = static_cast<unsigned>(info.bits_per_component);
    // Zero has no single bit, so a depth of 0 is refused along with 3 or 6, and only 1, 2, 4 and 8
    // get through.
    Require(std::has_single_bit(depth) && depth <= 8 && space, kErrBadImage);
    info.color_space = ReadColorSpace(scope, space);
  }
  // The limit is checked here because callers read this many bytes into memory.
  Require(ImageDataSize(info) <= limits::kResourceDataBytes, kErrBadImage);
  // Must stay behind the kind and the colour space, which settle how many numbers are expected and
  // which pairs a stencil may have.
  ReadImageDecode(Entry(dict, atoms::D, atoms::Decode), info);
  return info;
}

// Looks only at the stated length, which is not used to find the end of the data. A length of 4096
// passes and 4097 does not. What follows then depends on the mode: nothing, a log entry or a
// raise.
void CheckStatedLength(PDDoc doc, CosDict dict, uint32_t mode) {
  enum : uint32_t { kNoCheck, kLog, kRaise };
  constexpr int kLongestData = 4096;
  constexpr uint32_t kOtherErrorLogged = 0x40;
  const CosValue length = dict.Get(atoms::L);
  // The count is read before the mode is looked at, so a negative length raises even in the mode
  // without checks.
  if (!length || ReadImageCount(length) <= kLongestData) return;
  Require(mode != kRaise, kErrInlineImageOutOfRange);
  if (mode == kLog && doc->errors.ShouldReport(kOtherErrorLogged)) {
    PDDocErrLogAdd(doc, kErrInlineImageOutOfRange,
                   "Image data for an inline image object is greater than 4096");
  }
}

// Up to `size` decoded bytes. The content is left after the encoded data.
Bytes ReadSamples(Stream& content, CosDict dict, size_t size) {
  // The chain shares the content instead of copying it, so decoding moves the caller's stream.
  StmPtr data;
  const KSErrorCode error = Try(
      [&] { data = CosOpenDecodeChain(StmPtr::Share(&content), dict, FilterKeys::kAbbreviated); });
  // The filters answer "out of memory" for data that they cannot even begin with.
  Require(error != kErrNoMemory, kErrBadImage);
  RaiseIfError(error == kErrNoDecodeFilter ? kErrUnknownFilterName : error);
  Bytes samples;
  // Short data is no error at this point. Callers compare the size of the result with the one they
  // asked for.
  data->ReadAll(samples, size);
  if (IsPassingError(data->error())) Raise(data->error());
  return samples;
}

// One stray token, such as the rest of an end-of-data marker, may come first.
void ExpectEnd(Stream& content) {
  CosToken token;
  // With "x EI" the second pass finds the end, while "x y EI" raises.
  for (int tries = 0; tries < 2; ++tries) {
    CosReadToken(&content, token);
    if (token.Is("EI")) return;
  }
  Raise(kErrExpectedImageEnd);
}

// 0 unless the dictionary alone tells it.
uint64_t PlainDataSize(CosDict dict) {
  // Filtered data has no length that the dictionary could tell, so the search has to begin at the
  // first byte.
  if (HasFilter(dict)) return 0;
  const auto count = [&](KSAtom abbreviation, KSAtom key) {
    return static_cast<uint64_t>(
        std::clamp(Entry(dict, abbreviation, key).AsInt().value_or(0), 0, UINT16_MAX));
  };
  const std::optional<Family> family = DeviceFamily(Entry(dict, atoms::CS, atoms::ColorSpace));
  // A named space has at least one component.
  const int components = family == Family::kCmyk ? 4 : family == Family::kRgb ? 3 : 1;
  const uint64_t bits =
      IsStencil(dict) ? 1 : components * count(atoms::BPC, atoms::BitsPerComponent);
  // Each row is rounded up to whole bytes. A stencil 10 wide and 3 high has (10 + 7) / 8 = 2 bytes
  // a row, 6 in all; in RGB at 8 bits it would be 30 a row and 90 in all.
  return (count(atoms::W, atoms::Width) * bits + 7) / 8 * count(atoms::H, atoms::Height);
}

// Data can hold the letters by chance, but seldom with text behind them.
bool EndsImage(std::string_view after_keyword) {
  constexpr size_t kLookAhead = 6;
  // The keyword may be the last thing in the content.
  if (after_keyword.empty()) return true;
  const ByteSpan next = AsBytes(after_keyword.substr(0, kLookAhead));
  // "EI Q" passes. "EIx" fails for want of white space, and a zero or a byte above '~' among the
  // next six fails as binary data.
  return HasClass(next[0], kWhiteSpace) && std::all_of(next.begin(), next.end(), [](uint8_t c) {
           return (c >= ' ' && c <= '~') || (c != 0 && HasClass(c, kWhiteSpace));
         });
}

}  // namespace

ImageResource ReadInlineImage(const ResourceScope& scope, CosDict dict, ByteCursor& input,
                              const ImageOptions& options) {
  vexel::ImageInfo info = Describe(scope, dict);
  RequireDrawableSize(info);
  CheckStatedLength(scope.doc, dict, options.inline_length_key_flags);
  const size_t size = ImageDataSize(info);
  // Decoding runs over a reader of its own. The input is advanced only once the end keyword is
  // found, which is why a raise leaves it in place.
  const StmPtr content = OpenMemoryReader(input.Window());
  Bytes samples = ReadSamples(*content, dict, size);
  Require(samples.size() == size, kErrImageDataShort);
  ExpectEnd(*content);
  input.Advance(content->Tell());
  return {vexel::Image::FromBuffer(std::move(info), std::move(samples)), ReadImageIntent(dict)};
}

// Looks for the keyword first from where unfiltered data should end, so that letters inside the
// samples are not taken for it. With 90 bytes of samples the search starts at offset 90.
void SkipInlineImage(CosDict dict, ByteCursor& input) {
  constexpr std::string_view kEnd = "EI";
  input.Peek();  // a cursor over a stream has no window after a seek
  const std::string_view rest = AsChars(input.Window());
  const auto end_from = [&](size_t from) {
    size_t at = rest.find(kEnd, from);
    while (at != rest.npos && !EndsImage(rest.substr(at + kEnd.size())))
      at = rest.find(kEnd, at + 1);
    return at;
  };
  const uint64_t size = PlainDataSize(dict);
  size_t at = size < rest.size() ? end_from(size) : rest.npos;
  // Data shorter than the dictionary says end before where they should.
  if (at == rest.npos) at = end_from(0);
  // Without any keyword the rest of the content is given up.
  input.Advance(at == rest.npos ? rest.size() : at + kEnd.size());
}

// Finds its document through the dictionary, as no scope is handed in, and decodes the data just
// to learn where it ends.
void ReadPastInlineImage(CosDict resources, CosDict dict, Stream& content) {
  const PDDoc doc = FindDocument(dict);
  Require(doc);
  const auto colors = MakeRef<ColorSetupObject>(dict, resources);
  const size_t size = ImageDataSize(Describe({doc, resources, *colors}, dict));
  Require(ReadSamples(content, dict, size).size() == size, kErrImageDataShort);
  ExpectEnd(content);
}

void ReadPastInlineImage(CosDict resources, CosDict dict, ByteCursor& input) {
  input.Peek();  // a cursor over a stream has no window after a seek
  const StmPtr content = OpenMemoryReader(input.Window());
  ReadPastInlineImage(resources, dict, *content);
  input.Advance(content->Tell());
}

void PassInlineImage(CosDict resources, CosDict dict, ByteCursor& input) {
  // The skip can start at the data because a failed reading has not moved the input.
  if (TryDamaged([&] { ReadPastInlineImage(resources, dict, input); })) {
    SkipInlineImage(dict, input);
  }
}

}  // namespace zolf

uint32_t PDPageStmGetInlineImage(KSStm stm, uint32_t /*flags*/, CosDoc cos_doc, CosObj resources,
                                 uint32_t* data_start, uint32_t* data_length, CosObj* image_dict,
                                 PDPageStmImageDataProc data_proc, void* client_data) {
  using namespace zolf;
  return Guard([&] {
    Require(stm && cos_doc);
    // The count returned at the end runs from here, so it takes in the dictionary, the data and
    // the keyword.
    const int64_t start = stm->Tell();
    const CosDict dict = CosReadInlineImage(cos_doc, stm);
    // The dictionary is destroyed on a raise, and also when the caller did not ask for it.
    // Dismissing this hands it to the caller.
    ScopeExit discard([&] { CosObjDestroy(dict); });
    const PDDoc doc = FindDocument(dict);
    Require(doc);
    const auto colors = MakeRef<ColorSetupObject>(dict, CosDict(resources));
    const size_t size = ImageDataSize(Describe({doc, resources, *colors}, dict));

    const int64_t position = stm->Tell();
    Require(position <= UINT32_MAX, kErrFileTooBig);
    if (data_start) *data_start = static_cast<uint32_t>(position);
    const Bytes samples = ReadSamples(*stm, dict, size);
    if (data_proc) data_proc(samples.data(), samples.size(), client_data);
    Require(samples.size() == size, kErrImageDataShort);
    // Taken before the keyword is read, so this is the length of the encoded data alone. Data from
    // 120 to 210 gives 90, however many samples came out.
    if (data_length) *data_length = static_cast<uint32_t>(stm->Tell() - position);
    ExpectEnd(*stm);
    if (image_dict) {
      *image_dict = dict;
      discard.Dismiss();
    }
    return static_cast<uint32_t>(stm->Tell() - start);
  });
}
