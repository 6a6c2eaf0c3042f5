/*
 * Places XObjects on pages and in forms, and draws one alone on a new page. CPDFTransform keeps a
 * 16.16 matrix and its operator text in step, and CPDFXObject wraps that text in q and Q as prefix
 * and suffix. CPDFImageXObject serves a stored stream, or writes an image held in memory into each
 * document on first use. Its fields must be filled before that, as later placements reuse the
 * stream. names_ and placed_ hold the name and stream per document, and an empty name means not
 * yet placed on a page there.
 */
#include "description/xobject.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "document/pages/geometry.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/memory.h"
#include "zolf/stream.h"

namespace zolf::description {

namespace {

constexpr KSFixed kOne = 0x10000;
// A form's box is enlarged by whole factors until both sides reach this many points.
constexpr double kLeastSide = 72.0;
// Each pass at least doubles a side that is short, so a box with area gets there long before.
constexpr int kEnlargingPasses = 64;

// Keeps a 64-bit result within 16.16: a width of 40000 shifted left by 16 is 2621440000 and comes
// back as 2147483647, just under 32768.
KSFixed Saturated(int64_t value) {
  return static_cast<KSFixed>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Laid out as in PDF: x' = a x + c y + e, y' = b x + d y + f.
struct DoubleMatrix {
  double a, b, c, d, e, f;
};

// `first` applies first, then `then`.
DoubleMatrix Concat(const DoubleMatrix& first, const DoubleMatrix& then) {
  return {
      first.a * then.a + first.b * then.c,          first.a * then.b + first.b * then.d,
      first.c * then.a + first.d * then.c,          first.c * then.b + first.d * then.d,
      first.e * then.a + first.f * then.c + then.e, first.e * then.b + first.f * then.d + then.f};
}

// A real as the file wrote it: the store keeps a little less than a double, which the number of
// digits the file gave brings back, so that a box of 1.6 does not come out a hair wider.
double ExactNumber(CosValue value) {
  const double stored = value.AsNumber().value_or(0);
  // Integers, indirect values and infinities are returned as stored, without the trip through
  // text.
  if (value.Type() != kCosReal || value.IsIndirect() || !std::isfinite(stored)) return stored;
  char text[64];
  // A stored 1.5999999 whose file text had two digits prints as 1.6 and is parsed back to the
  // double nearest 1.6. If either conversion fails, the stored value stands.
  const auto written = std::to_chars(text, text + sizeof text, stored, std::chars_format::general,
                                     cos_handle::RealDigits(value.handle()));
  double exact = stored;
  if (written.ec == std::errc()) std::from_chars(text, written.ptr, exact);
  return exact;
}

// A number that the array lacks reads as zero, as one that is no number does.
bool ReadNumbers(CosArray array, std::span<double> numbers) {
  for (size_t i = 0; i < numbers.size(); ++i) {
    numbers[i] = ExactNumber(array.Get(static_cast<int32_t>(i)));
    // On false, the numbers after this one are not filled in.
    if (!std::isfinite(numbers[i])) return false;
  }
  return true;
}

CosObj NewContentStream(CosDoc doc, const std::string& text) {
  // The memory stream reads from `text`, which must stay alive until the close at the end of this
  // scope.
  const KSStm source = KSMemStmRdOpen(text.data(), static_cast<uint32_t>(text.size()));
  const ScopeExit close([&] { KSStmClose(source); });
  return CosNewStream(doc, true, source, 0, false, kCosNullObj, kCosNullObj, -1);
}

}  // namespace

// Changes to matrix_ end in Update, so that GetText never shows an older matrix.
void CPDFTransform::Set(KSFixed a, KSFixed b, KSFixed c, KSFixed d, KSFixed h, KSFixed v) {
  matrix_ = {a, b, c, d, h, v};
  Update();
}

void CPDFTransform::Concat(const KSFixedMatrix* m) {
  // The product goes to a local first, since `m` may point at matrix_ itself when a transform is
  // concatenated with itself.
  KSFixedMatrix result;
  KSFixedMatrixConcat(&result, m, &matrix_);
  matrix_ = result;
  Update();
}

void CPDFTransform::Concat(KSFixed a, KSFixed b, KSFixed c, KSFixed d, KSFixed h, KSFixed v) {
  const KSFixedMatrix m{a, b, c, d, h, v};
  Concat(&m);
}

// An exact comparison: a matrix off by 1/65536 in one place is not the identity.
bool CPDFTransform::IsIdentity() const {
  return matrix_.a == kOne && matrix_.b == 0 && matrix_.c == 0 && matrix_.d == kOne &&
         matrix_.h == 0 && matrix_.v == 0;
}

void CPDFTransform::TransformPoint(KSFixed x, KSFixed y, KSFixed& out_x, KSFixed& out_y) const {
  out_x = Saturated(int64_t{matrix_.a} * x + int64_t{matrix_.c} * y + matrix_.h);
  out_y = Saturated(int64_t{matrix_.b} * x + int64_t{matrix_.d} * y + matrix_.v);
}

// `out` must be another rectangle than `r`: its corner is written before the sides of `r` are
// read.
void CPDFTransform::TransformRect(const KSFixedRect& r, KSFixedRect& out) const {
  TransformPoint(r.left, r.bottom, out.left, out.bottom);
  out.right = Saturated(int64_t{r.right} - r.left + out.left);
  out.top = Saturated(int64_t{r.top} - r.bottom + out.bottom);
}

void CPDFTransform::Update() {
  text_.clear();
  for (const KSFixed value : {matrix_.a, matrix_.b, matrix_.c, matrix_.d, matrix_.h, matrix_.v}) {
    AppendGeneral(text_, KSFixedToFloat(value));
    text_ += ' ';
  }
  text_ += "cm";
}

CPDFXObject::CPDFXObject(CosObj source) : source_(source), current_(source) {}

// Asking about a document where the XObject was not placed leaves an empty name in the map, which
// AddToPage takes as not yet placed.
std::string CPDFXObject::GetName(PDDoc doc) { return doc ? names_[doc] : last_name_; }

// Looks at the source, not at current_, so a stream written for an image in memory plays no part.
bool CPDFXObject::IsImage() const {
  return CosObjIsValidType(source_) && CosDict(source_).Get(atoms::Subtype).IsName(atoms::Image);
}

// Must run after each change of transform_, as the prefix holds a copy of its text. The prefix
// ends in "cm" without white space, so what is written after it has to begin with some.
void CPDFXObject::MakeBrackets() {
  prefix_ = "q\n" + transform_.GetTextString();
  suffix_ = "Q\n";
}

void CPDFXObject::ConcatTransform(const CPDFTransform& t) {
  transform_.Concat(t);
  MakeBrackets();
}

void CPDFXObject::SetTransform(const CPDFTransform& t) {
  transform_.Assign(t);
  MakeBrackets();
}

void CPDFXObject::ResetTransform() {
  transform_.Reset();
  MakeBrackets();
}

void CPDFXObject::DrawOnNewPage(CPDFDoc& doc, const double matrix[6]) {
  if (!CosObjIsValidType(source_)) return;
  const CosDict dict(source_);
  double w = 0, h = 0, left = 0, bottom = 0, scale = 1;
  const bool image = IsImage();
  if (image) {
    // An image's size is its pixel count, one unit to a pixel; its corner stays at 0, 0.
    w = CosDictGetInteger(source_, atoms::Width);
    h = CosDictGetInteger(source_, atoms::Height);
    if (w <= 0 || h <= 0) return;
  } else {
    // Box and matrix are numbers: a matrix of fractions must not read as zeros.
    double box[4];
    if (!dict.Get(atoms::BBox).IsArray() || !ReadNumbers(dict.FindArray(atoms::BBox), box)) return;
    double m[6] = {1, 0, 0, 1, 0, 0};
    // A form without Matrix keeps the identity set above; a Matrix that is no array of finite
    // numbers ends the drawing before a page is made.
    if (dict.Get(atoms::Matrix).handle() != kCosNullObj) {
      if (!dict.Get(atoms::Matrix).IsArray() || !ReadNumbers(dict.FindArray(atoms::Matrix), m)) {
        return;
      }
    }
    // BBox may name any two opposite corners, so they are put in order first.
    double x0 = std::min(box[0], box[2]), x1 = std::max(box[0], box[2]);
    double y0 = std::min(box[1], box[3]), y1 = std::max(box[1], box[3]);
    for (int pass = 0;; ++pass) {
      const double ax = m[0] * x0 + m[2] * y0 + m[4], ay = m[1] * x0 + m[3] * y0 + m[5];
      const double bx = m[0] * x1 + m[2] * y1 + m[4], by = m[1] * x1 + m[3] * y1 + m[5];
      left = std::min(ax, bx);
      bottom = std::min(ay, by);
      w = std::abs(ax - bx);
      h = std::abs(ay - by);
      // With an identity Matrix, a 10 by 100 box is too narrow: the factors are 1 for the height
      // and 8 for the width, so both sides take 8 and the next pass leaves with 80 by 800.
      if (w >= kLeastSide && h >= kLeastSide) break;
      // A box without area gives no page size at all.
      if (!(w > 0) || !(h > 0) || pass == kEnlargingPasses || !std::isfinite(w + h)) return;
      // Both sides are positive and finite here, so neither division is by zero.
      const double s = std::max(std::ceil(kLeastSide / h), std::ceil(kLeastSide / w));
      x0 *= s, y0 *= s, x1 *= s, y1 *= s;
      scale = s;
    }
  }
  // The members run left, top, right, bottom: a w by h box with its lower left corner at the
  // origin.
  const KSFixedRect extent{0, FloatToKSFixed(h), FloatToKSFixed(w), 0};
  const KSFixedMatrix placement{FloatToKSFixed(matrix[0]), FloatToKSFixed(matrix[1]),
                                FloatToKSFixed(matrix[2]), FloatToKSFixed(matrix[3]),
                                FloatToKSFixed(matrix[4]), FloatToKSFixed(matrix[5])};
  KSFixedRect box;
  KSFixedMatrixTransformRect(&box, &placement, &extent);
  // The page of an image under the least page side grows around it to that size.
  const KSFixed least = kLeastPageSide * kKSFixedOne;
  box.right = std::max(box.right, box.left + least);
  box.top = std::max(box.top, box.bottom + least);

  // Declared outside the Try so that the page can still be released after a failure.
  PDPage page = nullptr;
  const KSErrorCode failure = Try([&] {
    page = doc.AppendPage(box);
    if (!page) return;
    // A box past the range of 16.16 numbers is kept whole: the page must hold the placement.
    const double xs[4] = {0, w * matrix[0], h * matrix[2], w * matrix[0] + h * matrix[2]};
    const double ys[4] = {0, w * matrix[1], h * matrix[3], w * matrix[1] + h * matrix[3]};
    const double exact[4] = {
        *std::min_element(xs, xs + 4) + matrix[4], *std::min_element(ys, ys + 4) + matrix[5],
        *std::max_element(xs, xs + 4) + matrix[4], *std::max_element(ys, ys + 4) + matrix[5]};
    const CosDoc cos = PDDocGetCosDoc(doc.Doc());
    CosDict(PDPageGetCosObj(page)).Put(atoms::MediaBox, CosArray::NewNumbers(cos, exact));
    // A page can refer just to objects of its own document, so the source is copied into the
    // scratch document first.
    const CosObj copy = CosObjCopy(source_, cos, true);
    PDPageAddCosResource(page, "XObject", "X1", copy);
    std::string text = "q\n";
    const auto append = [&text](std::initializer_list<double> values) {
      for (const double value : values) {
        AppendFixedPoint(text, value);
        text += ' ';
      }
    };
    if (image) {
      // PDF paints an image into the unit square, so w and h first stretch it to its pixel size,
      // and the caller's matrix applies after that.
      const DoubleMatrix placed =
          Concat({w, 0, 0, h, -left, -bottom},
                 {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]});
      append({placed.a, placed.b, placed.c, placed.d, placed.e, placed.f});
    } else {
      // A form is only scaled and moved: its two zeros are written as such.
      append({scale});
      text += "0 0 ";
      append({scale, -left, -bottom});
    }
    text += "cm\n/X1 Do\nQ\n";
    PDPageAddCosContents(page, NewContentStream(cos, text));
  });
  // The caller gets no error: what went wrong is in the scratch document's log.
  if (failure != kNoError) LogHandled(doc.Doc(), failure, __FILE_NAME__, __LINE__);
  // Released in a Try of its own, so that an error in the release does not reach the caller
  // either.
  if (page) Try([&] { PDPageRelease(page); });
}

CPDFImageXObject::CPDFImageXObject(CosObj source) : CPDFXObject(source) {}

CPDFImageXObject::~CPDFImageXObject() {
  // One flag covers both buffers: when it is set, image and mask must both come from the allocator
  // that KSfree belongs to. Otherwise they stay the caller's to free.
  if (owns_data) {
    KSfree(data);
    KSfree(mask_data);
    data = nullptr;
    mask_data = nullptr;
  }
}

// A stored image answers from its dictionary, with 0 for a Height that is no number; an image in
// memory answers from its field.
KSFixed CPDFImageXObject::GetHeight() const {
  if (source_ == kCosNullObj) return height;
  const CosValue value = CosDict(source_).Get(atoms::Height);
  return CosObjIsNumber(value) ? CosSaturatedFixed(value) : 0;
}

KSFixed CPDFImageXObject::GetWidth() const {
  if (source_ == kCosNullObj) return width;
  const CosValue value = CosDict(source_).Get(atoms::Width);
  return CosObjIsNumber(value) ? CosSaturatedFixed(value) : 0;
}

KSFixedRect CPDFImageXObject::GetExtent() const {
  if (source_ != kCosNullObj) return {0, GetHeight(), GetWidth(), 0};
  // An image in memory that lacks either side has an empty extent.
  if (height != 0 && width != 0) return {0, height, width, 0};
  return {0, 0, 0, 0};
}

void CPDFImageXObject::ResetTransform() {
  CPDFXObject::ResetTransform();
  // The unit square is scaled to the image's size, so 640 by 480 gives 640 0 0 480 0 0. The base
  // call made the brackets for the identity, so they are made again.
  transform_.Set(Saturated(int64_t{width} << 16), 0, 0, Saturated(int64_t{height} << 16), 0, 0);
  MakeBrackets();
}

CosObj CPDFImageXObject::CreateImageStream(bool mask, CosDoc doc, CosObj soft_mask) const {
  const uint8_t* bytes = mask ? mask_data : data;
  const int32_t length = mask ? mask_length : data_length;
  // With a url the data lies outside the document: a reader takes it from the F entry set below
  // and ignores the stream's own bytes, so none are given.
  const KSStm source =
      url.empty() ? KSMemStmRdOpen(bytes, static_cast<uint32_t>(length)) : KSMemStmRdOpen("", 0);
  const ScopeExit close([&] { KSStmClose(source); });
  const CosDict dict = CosDict::New(doc);
  dict.PutName(atoms::Type, CosName(atoms::XObject));
  dict.PutName(atoms::Subtype, CosName(atoms::Image));
  dict.PutInt(atoms::Width, width);
  dict.PutInt(atoms::Height, height);
  dict.PutInt(atoms::BitsPerComponent, bits_per_component);
  dict.PutName(atoms::ColorSpace, CosName(mask ? atoms::DeviceGray : color_space));
  const int components = color_space == atoms::DeviceGray   ? 1
                         : color_space == atoms::DeviceRGB  ? 3
                         : color_space == atoms::DeviceCMYK ? 4
                                                            : 0;
  // A color key goes before a soft mask: when both are set, no SMask is written.
  if (!mask && has_color_key) {
    // No key text is defined for other spaces: such an image gets no Mask.
    if (components > 0) {
      std::string keys;
      for (int i = 0; i < components; ++i) {
        // PDF reads Mask as a lowest and highest value per component. Writing each key twice makes
        // a range of one value: 255, 0, 10 becomes "255 255 0 0 10 10 ".
        for (int twice = 0; twice < 2; ++twice) keys += std::to_string(color_key[i]) + ' ';
      }
      dict.Put(atoms::Mask, CosObjFromText(doc, keys, kCosArray));
    }
  } else if (!mask && mask_data) {
    dict.Put(atoms::SMask, soft_mask);
  } else if (mask) {
    // The mask's samples are read inverted: 0 becomes 1, which is opaque in a soft mask.
    dict.Put(atoms::Decode, CosArray::NewNumbers(doc, std::array<double, 2>{1, 0}));
  }
  // A mask is packed with Flate even when its image is a JPEG.
  dict.PutName(atoms::Filter, CosName(!mask && is_jpeg ? atoms::DCTDecode : atoms::FlateDecode));
  dict.PutInt(atoms::Length, length);
  if (!mask && invert_decode) {
    // One pair of 1 0 per component: one for gray, four for CMYK, three for RGB and the remaining
    // spaces.
    const size_t count = color_space == atoms::DeviceGray   ? 2
                         : color_space == atoms::DeviceCMYK ? 8
                                                            : 6;
    const double inverted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    dict.Put(atoms::Decode, CosArray::NewNumbers(doc, std::span(inverted, count)));
  }
  if (!url.empty()) {
    const CosDict spec = CosDict::New(doc, CosKind::kIndirect);
    spec.PutName(atoms::FS, CosName(atoms::URL));
    spec.PutString(atoms::F, url);
    dict.Put(atoms::F, spec);
  }
  const CosObj stream =
      CosNewStream(doc, true, source, 0, mask || !is_jpeg, dict, kCosNullObj, length);
  Require(CosObjIsValidType(stream), kErrExpectedStream);
  return stream;
}

// A stored source is returned whatever `doc` is, so it must already belong to that document.
CosObj CPDFImageXObject::StreamFor(CosDoc doc) {
  return source_ != kCosNullObj ? source_ : WrittenIn(doc);
}

CosObj CPDFImageXObject::WrittenIn(CosDoc doc) {
  CosObj& written = placed_[doc];
  // If writing raises, the entry stays without a valid stream and the next call tries again.
  if (!CosObjIsValidType(written)) {
    // The soft mask is written first because the image's dictionary has to refer to it.
    const CosObj soft_mask = mask_data ? CreateImageStream(true, doc, kCosNullObj) : kCosNullObj;
    written = CreateImageStream(false, doc, soft_mask);
  }
  return written;
}

void CPDFImageXObject::AddToPage(CPDFPage& page) {
  const PDDoc doc = PDPageGetDoc(page.Page());
  std::string& name = names_[doc];
  const CosDoc cos = PDDocGetCosDoc(doc);
  // Already placed in this document: the page gets the same stream under the same name, and no
  // second copy is written.
  if (!name.empty()) {
    page.AddResource("XObject", name.c_str(), placed_[cos]);
    return;
  }
  const CosObj obj = StreamFor(cos);
  if (obj == kCosNullObj) return;
  name = AssignResourceName(page, obj, "Img");
  current_ = obj;
  // For an image in memory WrittenIn has set this already; for a stored source it is set here, and
  // the early return above reads it on later pages.
  placed_[cos] = obj;
  last_name_ = name;
}

void CPDFImageXObject::AddToPage(PDPage page) {
  CPDFPage holder(page, false);
  AddToPage(holder);
}

// The name is the caller's: an entry already under it is replaced, and names_ is left alone.
// Missing resource dictionaries are made on the way.
bool CPDFImageXObject::AddToForm(CosObj form, const std::string& name) {
  if (!CosValue(form).IsStream()) return false;
  const CosDict dict(form);
  const CosDoc doc = CosObjGetDoc(form);
  const CosDict resources = dict.EnsureDict(atoms::Resources);
  const CosDict xobjects = resources.EnsureDict(atoms::XObject);
  // An image held in memory goes into each document once: a form of another document than the
  // last placement's gets a stream of its own.
  const CosObj value = CosObjIsValidType(source_) ? source_ : WrittenIn(doc);
  current_ = value;
  xobjects.Put(CosKey(std::string_view(name)), value);
  return true;
}

// Numbers are tried from 1, so gaps are filled: with SPEImg1 and SPEImg3 taken, the prefix "Img"
// gives SPEImg2.
std::string AssignResourceName(const CPDFPage& page, CosObj obj, const char* prefix) {
  const std::string base = std::string("SPE") + prefix;
  int n = 1;
  while (page.HasResource("XObject", (base + std::to_string(n)).c_str())) ++n;
  std::string name = base + std::to_string(n);
  page.AddResource("XObject", name.c_str(), obj);
  return name;
}

}  // namespace zolf::description
