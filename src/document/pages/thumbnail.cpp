// Reading thumbnails.
#include "document/pages/thumbnail.h"

#include <algorithm>

#include "cos/streams/stream_access.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/globals.h"
#include "document/linearized_reader.h"
#include "document/pages/page_errors.h"

using namespace zolf;

namespace zolf {
namespace {

struct ThumbRecords {
  static constexpr Layer kLayer = Layer::kDocument;

  Vector<std::unique_ptr<_t_PDPageThumb>> list;
};

// The record itself may be gone, so it is looked for before it is looked at.
_t_PDPageThumb& Checked(PDThumb thumb) {
  for (const PDDoc doc : PDGetGlobals().documents) {
    for (const auto& record : doc->slots.Get<ThumbRecords>().list) {
      if (record.get() == thumb) return *thumb;
    }
  }
  Raise(kErrBadParameter);
}

int32_t ReadDimension(CosValue value) {
  const int32_t number = CosIntegerValue(value);
  Require(number >= INT16_MIN && number <= INT16_MAX, kErrNumberOutOfRange);
  Require(number >= 0, kErrBadThumbnail);
  return number;
}

CosValue ColorSpaceOf(CosStream stream) {
  const CosValue space = stream.Get(atoms::ColorSpace);
  return space.AsArray().size() == 1 ? CosArray(space)[0] : space;
}

int32_t ComponentsOf(CosValue space) {
  Require(space.IsName(atoms::DeviceGray) || space.IsName(atoms::DeviceRGB), kErrBadThumbnail);
  return space.IsName(atoms::DeviceRGB) ? 3 : 1;
}

// Reads no further than one byte past `most`, however much the filters would give.
uint64_t CountBytes(CosValue data, uint64_t most) {
  if (const auto string = data.AsString()) return string->size();
  const StmPtr stream = CosStreamOpenInternal(data);
  const uint64_t count = stream->Skip(most + 1);
  // Damaged data counts as short; a read that ran out of memory or waits for bytes says so.
  if (IsPassingError(stream->error())) Raise(stream->error());
  return count;
}

// The bits of an index into a table of `entries` colours: 16 entries give 4 bits and 256 give 8.
uint64_t IndexBits(uint64_t entries) {
  uint64_t bits = 1;
  for (uint64_t rest = entries / 2; rest > 1; rest /= 2) ++bits;
  return bits;
}

struct PixelForm {
  uint64_t components;
  uint64_t index_bits;  // 0 unless indexed
};

PixelForm CheckColorSpace(CosValue space) {
  const CosArray indexed = space.AsArray();
  if (!indexed) return {static_cast<uint64_t>(ComponentsOf(space)), 0};
  Require(indexed.size() == 4 && indexed[0].IsName(atoms::Indexed), kErrBadThumbnail);
  const uint64_t entries = ReadDimension(indexed[2]) + 1;
  const uint64_t lookup_bytes = ComponentsOf(indexed[1]) * entries;
  Require(CountBytes(indexed[3], lookup_bytes) >= lookup_bytes, kErrBadThumbnail);
  return {1, IndexBits(entries)};
}

void CheckThumbnail(CosStream stream) {
  Require(stream, kErrBadThumbnail);
  const uint64_t width = ReadDimension(stream.Get(atoms::Width));
  const uint64_t height = ReadDimension(stream.Get(atoms::Height));
  const uint64_t bits = ReadDimension(stream.Get(atoms::BitsPerComponent));
  const PixelForm pixel = CheckColorSpace(ColorSpaceOf(stream));
  // An indexed image may have the bits that its table needs, whatever BitsPerComponent says. The
  // thumbnails made here keep to BitsPerComponent.
  Vector<uint64_t> rows = {(width * bits * pixel.components + 7) / 8};
  if (pixel.index_bits) rows.push_back((width * pixel.index_bits + 7) / 8);
  // Some producers pad the rows to four bytes.
  const auto padded = [&](uint64_t row) { return (row + 3) / 4 * 4 * height; };
  const uint64_t most = padded(*std::max_element(rows.begin(), rows.end()));
  const uint64_t size = CountBytes(stream, most);
  Require(std::any_of(rows.begin(), rows.end(),
                      [&](uint64_t row) { return size == row * height || size == padded(row); }),
          kErrBadThumbnail);
}

}  // namespace

namespace {
_t_PDPageThumb* FindThumbRecord(PDDoc doc, CosDict page) {
  for (const auto& record : doc->slots.Get<ThumbRecords>().list) {
    if (record->page == page) return record.get();
  }
  return nullptr;
}
}  // namespace

PDThumb AcquireThumbRecord(PDDoc doc, CosDict page, CosStream stream) {
  _t_PDPageThumb* record = FindThumbRecord(doc, page);
  if (!record) {
    PDDocFreeThumbs(doc, 1);
    auto& list = doc->slots.Get<ThumbRecords>().list;
    record = list.insert(list.end(), std::make_unique<_t_PDPageThumb>(doc, page))->get();
  }
  // Those who hold the record see the page's new thumbnail too.
  record->stream = stream;
  ++record->ref_count;
  PDDocAddRef(doc);
  return record;
}

void PDPageDeleteThumb(PDPage page) {
  if (!Checked(page).dict.Has(atoms::Thumb)) return;
  page->dict.Remove(atoms::Thumb);
  PDDocFreeThumbs(page->doc, 0);
}

bool PDDocFreeThumbs(PDDoc doc, size_t keep) {
  auto& list = doc->slots.Get<ThumbRecords>().list;
  bool freed = false;
  // From the last record, so the ones read first stay.
  for (size_t i = list.size(); i-- > 0 && list.size() > keep;) {
    if (list[i]->ref_count != 0) continue;
    list.erase(list.begin() + static_cast<ptrdiff_t>(i));
    freed = true;
  }
  return freed;
}

size_t PDDocCountThumbRecords(PDDoc doc) {
  const ThumbRecords* records = doc->slots.Find<ThumbRecords>();
  return records ? records->list.size() : 0;
}

// In a file that is still arriving, the hints place a page's thumbnail, and reading it there waits
// for its bytes. What the page names still counts, as a host may have replaced it since.
namespace {
void FetchHintedThumb(PDPage page) {
  const KSErrorCode error =
      Try([&] { PDDocGetReaderPageThumb(page->doc, page->number, /*keep_mode=*/false); });
  if (IsPassingError(error)) Raise(error);
}
}  // namespace

}  // namespace zolf

KSBool PDPageHasThumb(PDPage page) {
  return Guard([&] { return Checked(page).dict.Has(atoms::Thumb); });
}

PDThumb PDPageAcquireThumb(PDPage page) {
  return Guard([&]() -> PDThumb {
    ErrorLog& log = Checked(page).doc->errors;
    if (log.reported & ErrorLog::kBadThumbnail) return nullptr;
    FetchHintedThumb(page);
    if (!PDPageHasThumb(page)) return nullptr;
    const CosStream stream = page->dict.Get(atoms::Thumb);
    // A thumbnail is read once, when the page's record does not show it yet. A record whose read
    // fails keeps what it showed.
    const _t_PDPageThumb* record = FindThumbRecord(page->doc, page->dict);
    if (!record || record->stream != stream) {
      const KSErrorCode error = Try([&] { CheckThumbnail(stream); });
      if (error) {
        PDDocLogHandled(page->doc, error, __FILE_NAME__, __LINE__);
        // Only bytes that have not arrived yet may be read later.
        if (error != kErrBytesNotReady) log.reported |= ErrorLog::kBadThumbnail;
        Raise(error);
      }
    }
    return AcquireThumbRecord(page->doc, page->dict, stream);
  });
}

void PDThumbRelease(PDThumb thumb) {
  Guard([&] {
    if (!thumb) return;
    Require(Checked(thumb).ref_count > 0, kErrBadUnlock);
    --thumb->ref_count;
    PDDocRelease(thumb->doc);
  });
}

KSStm PDThumbGetImageData(PDThumb thumb, int32_t* height, int32_t* width,
                          int32_t* bits_per_component, KSAtom* color_space) {
  return Guard([&] {
    const CosStream stream = Checked(thumb).stream;
    const CosValue space = stream.Get(atoms::ColorSpace);
    const std::optional<KSAtom> family = (space.IsArray() ? CosArray(space)[0] : space).AsName();
    Require(family);
    if (height) *height = stream.FindInt(atoms::Height).value_or(0);
    if (width) *width = stream.FindInt(atoms::Width).value_or(0);
    if (bits_per_component)
      *bits_per_component = stream.FindInt(atoms::BitsPerComponent).value_or(0);
    if (color_space) *color_space = *family;
    return CosStreamOpenStm(stream, kCosOpenFiltered);
  });
}

KSStm PDThumbGetIndexedColorSpace(PDThumb thumb, int32_t* hival, KSAtom* base) {
  return Guard([&]() -> KSStm {
    const CosArray space = Checked(thumb).stream.FindArray(atoms::ColorSpace);
    if (!space[0].IsName(atoms::Indexed)) return nullptr;
    if (base) *base = CosNameValue(space[1]);
    if (hival) *hival = CosIntegerValue(space[2]);
    const auto table = space[3].AsString();
    return table ? KSMemStmRdOpen(table->data(), table->size())
                 : CosStreamOpenStm(space[3], kCosOpenFiltered);
  });
}
