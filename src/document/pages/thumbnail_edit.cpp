// Making, storing and deleting thumbnails.
#include <algorithm>
#include <optional>

#include "document/document.h"
#include "document/hooks.h"
#include "document/pages/page_change.h"
#include "document/pages/thumbnail.h"
#include "document/purge.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "runtime/notifications.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

// The longer side of a thumbnail in pixels. At the usual eighth of the page's size, pages up to
// about 848 units long stay within it, since 848 / 8 = 106.
constexpr int32_t kMaxThumbExtent = 106;
constexpr KSFixed kThumbScale = kKSFixedOne / 8;
// An index of 8 bits reaches 256 table entries, so the last one is 255.
constexpr int32_t kMaxHival = 255;
constexpr int32_t kPhotoBitsPerPixel = 24;

int32_t ComponentsOf(KSAtom space) {
  switch (space) {
    case atoms::DeviceGray:
      return 1;
    case atoms::DeviceRGB:
      return 3;
    case atoms::DeviceCMYK:
      return 4;
    default:
      Raise(kErrBadParameter);
  }
}

// Decoders apply the filters in this order, so the data is compressed first and the result is then
// written as ASCII85 text.
CosArray PrintableFilter(CosDoc doc, KSAtom compression) {
  return CosArray::New(doc, {CosValue::Name(atoms::ASCII85Decode), CosValue::Name(compression)});
}

// `kind` concerns only the array. The lookup table is a stream either way, encoded with `filter`.
CosArray NewIndexedSpace(CosDoc doc, KSAtom base, int32_t hival, ByteSpan lookup, CosValue filter,
                         CosKind kind) {
  const CosStream table = CosStream::New(doc, lookup, CosDict::New(doc, {{atoms::Filter, filter}}));
  return CosArray::New(
      doc, {CosValue::Name(atoms::Indexed), CosValue::Name(base), CosValue::Int(hival), table},
      kind);
}

// `space` may be a name, a direct array or a reference to an object that several images share.
CosDict ImageAttributes(CosDoc doc, int32_t width, int32_t height, int32_t bits, CosValue space,
                        CosValue filter) {
  return CosDict::New(doc, {{atoms::Width, CosValue::Int(width)},
                            {atoms::Height, CosValue::Int(height)},
                            {atoms::BitsPerComponent, CosValue::Int(bits)},
                            {atoms::ColorSpace, space},
                            {atoms::Filter, filter}});
}

// Makes the thumbnails of one run, page by page. The format and the colour space object are
// created when first needed and then kept, so one instance must serve a single set of colours and
// a single document.
class ThumbnailMaker {
 public:
  // Without `procs` an empty set stands in, so no callback is made and the library draws. A
  // `hival` above 255 is cut to 255, while a negative one passes through here and is refused by
  // MakeFormat if there is a lookup table.
  ThumbnailMaker(PDDoc doc, const PDThumbMakerProcs* procs, void* data, KSAtom space, int32_t bits,
                 int32_t hival, const char* lookup, Canceller cancelled)
      : doc_(doc),
        procs_(procs ? *procs : PDThumbMakerProcs{}),
        data_(data),
        base_(space),
        bits_(bits),
        hival_(std::min(hival, kMaxHival)),
        lookup_(lookup),
        cancelled_(cancelled) {}

  // Returns whether to go on.
  bool Make(int32_t number) {
    // Asked before the page is opened, so a host can end the run without the cost of loading it.
    if (procs_.startPage && !procs_.startPage(number, data_)) return false;
    const SmartPDPage page(doc_, number);
    // An existing thumbnail is kept. To make it anew, it has to be deleted first.
    if (PDPageHasThumb(page)) return true;

    MakeFormat();
    ThumbnailRequest request = RequestFor(page->geometry);
    // `rows` owns the samples and the request only refers to them, so the buffer has to live until
    // Store has returned.
    Bytes rows(format_->RowBytes(request.width) * request.height);
    request.rows = rows;
    // A drawing that was stopped ends the run, and the page gets no thumbnail from a half-filled
    // buffer.
    if (!Draw(page, request)) return false;
    const CosStream stream = Store(request);
    page->dict.Put(atoms::Thumb, stream);
    if (procs_.thumbMade) {
      // The reference taken here lasts only for the callback. The record's count falls again on
      // leaving the block, after which EditThumbs may free the record unless someone else holds
      // it.
      const PDThumb thumb = AcquireThumbRecord(doc_, page->dict, stream);
      const ScopeExit release([&] { PDThumbRelease(thumb); });
      procs_.thumbMade(thumb, data_);
    }
    return true;
  }

 private:
  // Only a page that needs a thumbnail asks for the colours, so pages that all have one raise
  // nothing.
  void MakeFormat() {
    // The format depends on nothing in the page, so the first page that needs it settles it for
    // the run.
    if (format_) return;
    ThumbnailFormat format{ComponentsOf(base_), bits_, {}};
    Require(bits_ >= INT16_MIN && bits_ <= INT16_MAX, kErrNumberOutOfRange);
    Require(bits_ > 0 && (!lookup_ || hival_ >= 0));
    // The table must hold hival + 1 colours of one byte per component: with a hival of 255 over
    // DeviceRGB that is 256 * 3 = 768 bytes. The format keeps a span of the caller's memory, which
    // therefore has to stay valid for the whole run.
    if (lookup_) format.lookup = AsBytes(CheckedBytes(lookup_, (hival_ + 1) * format.components));
    format_ = format;
  }

  // A page of 612 by 792 units is drawn at an eighth, as 76 by 99 pixels. One of 1000 by 2000
  // would be 250 high, so its scale becomes 106 / 2000, giving about 53 by 106, where truncation
  // may take a pixel off either side.
  ThumbnailRequest RequestFor(const PageGeometry& page) const {
    const int32_t width = page.width / kKSFixedOne;
    const int32_t height = page.height / kKSFixedOne;
    const int32_t longer = std::max(width, height);
    const bool fits = longer * kThumbScale / kKSFixedOne <= kMaxThumbExtent;
    // An extent of 0 counts as fitting, so the division by `longer` is not reached with 0.
    const KSFixed scale = fits ? kThumbScale : kMaxThumbExtent * kKSFixedOne / longer;
    // A narrow page keeps at least one pixel: 10 units beside 2000 would scale to about 0.5 and
    // truncate to 0.
    const auto scaled = [&](int32_t extent) { return std::max(extent * scale / kKSFixedOne, 1); };
    return {*format_, scale, scaled(width), scaled(height), {}, cancelled_};
  }

  // The host's own procedure goes first, and false from either way of drawing ends the run.
  bool Draw(PDPage page, const ThumbnailRequest& request) const {
    if (procs_.draw) {
      // RequestFor keeps both sides between 1 and 106, so the casts to 16 bits lose nothing.
      return procs_.draw(page, request.scale, static_cast<uint16_t>(request.width),
                         static_cast<uint16_t>(request.height), request.rows.data(), data_);
    }
    // The drawing code is reached through a hook, so a program that installed none gets an error
    // here unless the host draws.
    Require(document_hooks::draw_thumbnail, kErrRasterizerPort);
    return document_hooks::draw_thumbnail(page, request);
  }

  // One object serves all thumbnails of the run.
  CosValue ColorSpace() {
    const CosDoc cos = doc_->cos;
    // Later pages refer to the object that the first stored thumbnail created.
    if (space_) return space_;
    if (format_->lookup.empty()) return space_ = CosNewName(cos, true, base_);
    // The array has to be indirect to be shared, as a direct one would belong to a single image
    // dictionary.
    return space_ = NewIndexedSpace(cos, base_, hival_, format_->lookup,
                                    PrintableFilter(cos, atoms::FlateDecode), CosKind::kIndirect);
  }

  CosStream Store(const ThumbnailRequest& request) {
    const CosDoc cos = doc_->cos;
    // DeviceRGB with 8 bits a component gives 3 * 8 = 24 and is stored as JPEG. The base is tested
    // too because other combinations can also come to 24 bits, such as DeviceGray with 24 bits a
    // component. An indexed image counts only the bits of its index.
    const bool is_photo =
        format_->BitsPerPixel() == kPhotoBitsPerPixel && base_ == atoms::DeviceRGB;
    const CosDict attributes = ImageAttributes(
        cos, request.width, request.height, format_->bits_per_component, ColorSpace(),
        PrintableFilter(cos, is_photo ? atoms::DCTDecode : atoms::FlateDecode));
    if (!is_photo) return CosStream::New(cos, ByteSpan(request.rows), attributes);

    // Raw samples do not tell their own layout, so the JPEG encoder is given the columns, rows and
    // components.
    const CosDict jpeg = CosDict::New(cos, {{atoms::Columns, CosValue::Int(request.width)},
                                            {atoms::Rows, CosValue::Int(request.height)},
                                            {atoms::Colors, CosValue::Int(format_->components)}});
    const std::string_view samples = AsChars(request.rows);
    const KSStm source = KSMemStmRdOpen(samples.data(), samples.size());
    // The source reads straight from the request's rows and is closed only after CosNewStream has
    // returned.
    const ScopeExit close([&] { KSStmClose(source); });
    // The parameters run parallel to the filters: null for ASCII85, which takes none, and the JPEG
    // dictionary for the second filter.
    return CosNewStream(cos, true, source, 0, true, attributes,
                        CosArray::New(cos, {CosValue(), jpeg}), -1);
  }

  const PDDoc doc_;
  // A copy, so that a null set from the caller can be replaced by an empty one.
  const PDThumbMakerProcs procs_;
  void* const data_;
  const KSAtom base_;
  const int32_t bits_;
  const int32_t hival_;
  // Null when the samples are colours themselves rather than indexes into a table.
  const char* const lookup_;
  // Empty until a page needs a thumbnail. Drawing and storing read it without a test, so
  // MakeFormat must run before them.
  std::optional<ThumbnailFormat> format_;
  const Canceller cancelled_;
  CosValue space_;
};

// Calls `edit` with each page number until it returns false, and then tells listeners.
template <typename Edit>
void EditThumbs(PDDoc doc, PageRange range, KSProgressMonitor monitor, void* monitor_data,
                Edit edit) {
  // An error is held back here because earlier pages of the range may have changed already. Idle
  // records must still be freed and listeners told before it is raised again.
  const KSErrorCode error = Try([&] {
    ProgressOperation progress(range.count() > 1 ? monitor : nullptr, monitor_data, range.count());
    for (int32_t number = range.first; number <= range.last && edit(number); ++number) {
      progress.Set(number - range.first);
    }
    // Also reached when `edit` stops the loop early, but not after an error.
    progress.End();
  });
  PDDocFreeThumbs(doc, 0);
  Broadcast(kPDDocDidChangeThumbs, doc);
  RaiseIfError(error);
}

}  // namespace
}  // namespace zolf

void PDDocCreateThumbs(PDDoc doc, int32_t first, int32_t last, const PDThumbMakerProcs* maker,
                       void* maker_data, KSAtom color_space, int32_t bits_per_component,
                       int32_t hival, const char* lookup, KSProgressMonitor monitor,
                       void* monitor_data, KSCancelProc cancel, void* cancel_data) {
  Guard([&] {
    PDDocRequirePermission(&Checked(doc), kPDPermObjThumbnail, kPDPermOpCreate);
    // PDPageAcquireThumb gives null for the whole document once a bad thumbnail is noted. Clearing
    // the note lets it read thumbnails again.
    doc->errors.reported &= ~ErrorLog::kBadThumbnail;
    const PageRange range = PDDocCheckPageRange(doc, first, last);
    ThumbnailMaker thumbs(doc, maker, maker_data, color_space, bits_per_component, hival, lookup,
                          {cancel, cancel_data});
    // A run over many pages starts with room for their drawing.
    if (range.count() > 1) {
      PDDocFreeThumbs(doc, 0);
      PurgeIdlePages(doc);
    }
    EditThumbs(doc, range, monitor, monitor_data,
               [&](int32_t number) { return thumbs.Make(number); });
  });
}

void PDDocDeleteThumbs(PDDoc doc, int32_t first, int32_t last, KSProgressMonitor monitor,
                       void* monitor_data) {
  Guard([&] {
    PDDocRequirePermission(&Checked(doc), kPDPermObjThumbnail, kPDPermOpDelete);
    EditThumbs(doc, PDDocCheckPageRange(doc, first, last), monitor, monitor_data,
               [&](int32_t number) {
                 // Works on the page's dictionary directly, so no page has to be opened to lose
                 // its thumbnail.
                 const CosDict page = PDPageTreeGetPageObj(doc, number);
                 if (page.Has(atoms::Thumb)) page.Remove(atoms::Thumb);
                 return true;
               });
  });
}

void PDPageSetThumb(PDPage page, int32_t width, int32_t height, int32_t bits_per_component,
                    const char* data, int32_t data_length, KSAtom color_space, KSAtom base,
                    int32_t hival, const char* lookup, int32_t lookup_length) {
  Guard([&] {
    const CosDoc cos = Checked(page).doc->cos;
    const CosValue flate = CosValue::Name(atoms::FlateDecode);
    const bool is_indexed = color_space == atoms::Indexed;
    ComponentsOf(is_indexed ? base : color_space);  // raises for any other space
    const CosValue space =
        is_indexed ? NewIndexedSpace(cos, base, hival, AsBytes(CheckedBytes(lookup, lookup_length)),
                                     flate, CosKind::kDirect)
                   : CosValue::Name(color_space);
    const CosDict attributes =
        ImageAttributes(cos, width, height, bits_per_component, space, flate);
    // A record that someone holds shows the former stream until PDPageAcquireThumb next runs for
    // this page, finds that the streams differ and checks the new one.
    page->dict.Put(atoms::Thumb, CosStream::New(cos, CheckedBytes(data, data_length), attributes));
  });
}
