#include "description/elements.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/font.h"
#include "zolf/page_content.h"
#include "zolf/sys_font.h"
#include "zolf/text.h"

namespace zolf::description {

namespace {

std::atomic<uint32_t> element_counter{0};

constexpr KSFixedMatrix kIdentity{0x10000, 0, 0, 0x10000, 0, 0};

thread_local int descent = 0;
// The deepest descent entered since an element's bounds were last computed.
thread_local int deepest = 0;

}  // namespace

DescentGuard::DescentGuard() : entered_(descent < limits::kContentNesting) {
  if (entered_) deepest = std::max(deepest, ++descent);
}

DescentGuard::~DescentGuard() {
  if (entered_) --descent;
}

KSFixedMatrix& DescribedPlacement() {
  thread_local KSFixedMatrix placement = kIdentity;
  return placement;
}

PlacementScope::PlacementScope(const KSFixedMatrix& form_matrix) : saved_(DescribedPlacement()) {
  KSFixedMatrixConcat(&DescribedPlacement(), &saved_, &form_matrix);
}

bool DescentGuard::Outermost() const { return entered_ && descent == 1; }

namespace {
thread_local std::vector<CosObj> described_forms;
}  // namespace

FormScope::FormScope(CosObj form)
    : entered_(std::find(described_forms.begin(), described_forms.end(), form) ==
               described_forms.end()) {
  if (entered_) described_forms.push_back(form);
}

FormScope::~FormScope() {
  if (entered_) described_forms.pop_back();
}

void RecordFailure(CosDoc doc, KSErrorCode code, const char* pattern, int32_t number) {
  Try([&] {
    std::string message;
    FormatString(message, pattern, "%s", number);
    ReportError(doc, CPDFError(code, message, {}, -1, -1, 1));
  });
}

// ---- rectangles and names

KSFixedRect CPDFFixedRect::Union(const KSFixedRect& a, const KSFixedRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

KSFixedRect CPDFFixedRect::Intersect(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

KSFixedRect CPDFFixedRect::Transform(const KSFixedMatrix& m, const KSFixedRect& r) {
  if (IsEmpty(r)) return r;
  KSFixedRect out = r;
  KSFixedMatrixTransformRect(&out, &m, &r);
  return IsEmpty(out) && !(out.left == out.right || out.top == out.bottom) ? r : out;
}

const char* PDETypeCodeToName(int32_t type) {
  static const char* const kNames[] = {
      "PDEContent",   "PDEText",       "PDEPath",      "PDEImage",
      "PDEForm",      "PDEPS",         "PDEXObject",   "PDEClip",
      "PDEFont",      "PDEColorSpace", "PDEExtGState", "PDEPlace",
      "PDEContainer", "PDESysFont",    nullptr,        "PDEDeviceNColors",
      "PDEShading",   "PDEGroup",      "PDEUnknown",   "PDEBeginContainer",
      nullptr,        nullptr,         nullptr,        "PDEXGroup"};
  if (type < 0 || type >= static_cast<int32_t>(std::size(kNames)) || !kNames[type])
    return "DEFAULT";
  return kNames[type];
}

// ---- the base element

CPDFElement::CPDFElement(PDEElement element, PDPage page, bool compute_bounds)
    : page_(page),
      element_(element),
      index_(element_counter.fetch_add(1, std::memory_order_relaxed)) {
  type_ = PDEObjectGetType(GetPDEObject());
  Require(page != nullptr, kErrBadParameter);  // 0x40000003
  cos_doc_ = PDDocGetCosDoc(PDPageGetDoc(page));
  if (compute_bounds) ComputeOwnBounds();
}

CPDFElement::CPDFElement(const CPDFElement& source, Retyped)
    : CPDFElement(source.element_, source.page_, !source.HasBoundsForHere()) {
  if (!source.HasBoundsForHere()) return;
  bounds_ = source.bounds_;
  bounds_descent_ = source.bounds_descent_;
  bounds_levels_ = source.bounds_levels_;
  run_bounds_ = source.run_bounds_;
}

void CPDFElement::ComputeOwnBounds() {
  deepest = descent;
  bounds_ = type_ == kPDEText ? ComputeTextBounds() : ComputeBounds(GetPDEObject());
  bounds_descent_ = descent;
  bounds_levels_ = deepest - descent;
}

// As ComputeBounds, keeping the boxes of the runs.
KSFixedRect CPDFElement::ComputeTextBounds() {
  KSFixedRect result = CPDFFixedRect::kEmpty;
  const DescentGuard guard;
  if (!element_ || !guard.Entered()) return result;
  const auto text = reinterpret_cast<PDEText>(element_);
  const int32_t runs = PDETextGetNumRuns(text);
  auto boxes = std::make_shared<std::vector<KSFixedRect>>();
  boxes->reserve(static_cast<size_t>(std::max(runs, 0)));
  for (int32_t i = 0; i < runs; ++i) {
    KSFixedRect box = CPDFFixedRect::kEmpty;
    PDETextGetBBox(text, kPDETextByRun, i, &box);
    result = CPDFFixedRect::Union(result, boxes->emplace_back(box));
  }
  run_bounds_ = std::move(boxes);
  return result;
}

// The walk of the bounds ends where the descent is bounded: bounds that it computed without
// reaching the bound, and that would not reach it here either, are the same here.
bool CPDFElement::HasBoundsForHere() const {
  return bounds_levels_ >= 0 && bounds_descent_ + bounds_levels_ < limits::kContentNesting &&
         descent + bounds_levels_ < limits::kContentNesting;
}

CPDFElement::CPDFElement(PDEElement element, CosDoc doc)
    : element_(element),
      index_(element_counter.fetch_add(1, std::memory_order_relaxed)),
      cos_doc_(doc) {
  type_ = PDEObjectGetType(GetPDEObject());
}

CPDFElement::CPDFElement(const CPDFElement& other)
    : page_(other.page_),
      element_(other.element_),
      bounds_(other.bounds_),
      bounds_descent_(other.bounds_descent_),
      bounds_levels_(other.bounds_levels_),
      run_bounds_(other.run_bounds_),
      index_(other.index_),
      type_(other.type_),
      cos_doc_(other.cos_doc_) {}

CPDFElement& CPDFElement::operator=(const CPDFElement& other) {
  if (this == &other) return *this;
  if (content_acquired_) Try([&] { PDPageReleasePDEContent(page_, nullptr); });
  page_ = other.page_;
  element_ = other.element_;
  bounds_ = other.bounds_;
  bounds_descent_ = other.bounds_descent_;
  bounds_levels_ = other.bounds_levels_;
  run_bounds_ = other.run_bounds_;
  index_ = other.index_;
  type_ = other.type_;
  cos_doc_ = other.cos_doc_;
  content_acquired_ = false;
  page_content_ = nullptr;
  return *this;
}

CPDFElement::~CPDFElement() {
  if (content_acquired_) Try([&] { PDPageReleasePDEContent(page_, nullptr); });
}

CosObj CPDFElement::GetCSS(CosDoc) const { return kCosNullObj; }

CosDoc CPDFElement::GetCosDoc() const {
  if (cos_doc_) return cos_doc_;
  Require(page_ != nullptr, kErrBadParameter);
  return PDDocGetCosDoc(PDPageGetDoc(page_));
}

void CPDFElement::AcquirePageContent() {
  if (!page_ || content_acquired_) return;
  page_content_ = PDPageAcquirePDEContent(page_, nullptr);
  content_acquired_ = true;
}

CKSText CPDFElement::GetTypeNameText() const {
  CKSText text;
  text.SetPDText(GetTypeName());
  return text;
}

KSFixedRect CPDFElement::ComputeBounds(PDEObject element) {
  KSFixedRect result = CPDFFixedRect::kEmpty;
  if (!element) return result;
  const DescentGuard guard;
  if (!guard.Entered()) return result;
  switch (PDEObjectGetType(element)) {
    case kPDEContent: {
      const auto content = reinterpret_cast<PDEContent>(element);
      const int32_t n = PDEContentGetNumElems(content);
      for (int32_t i = 0; i < n; ++i) {
        result = CPDFFixedRect::Union(
            result, ComputeBounds(reinterpret_cast<PDEObject>(PDEContentGetElem(content, i))));
      }
      return result;
    }
    case kPDEText: {
      const auto text = reinterpret_cast<PDEText>(element);
      const int32_t runs = PDETextGetNumRuns(text);
      for (int32_t i = 0; i < runs; ++i) {
        KSFixedRect box = CPDFFixedRect::kEmpty;
        PDETextGetBBox(text, kPDETextByRun, i, &box);
        result = CPDFFixedRect::Union(result, box);
      }
      return result;
    }
    case kPDEForm: {
      const auto form = reinterpret_cast<PDEForm>(element);
      // A form whose content cannot be read bounds nothing; its description says why.
      PDEContent content = nullptr;
      if (Try([&] { content = PDEFormGetContent(form); }) || !content) return result;
      const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(content)); });
      KSFixedMatrix matrix;
      CPDFFormElement::GetFormMatrix(form, &matrix);
      return CPDFFixedRect::Transform(matrix, ComputeBounds(reinterpret_cast<PDEObject>(content)));
    }
    case kPDEContainer:
      return ComputeBounds(reinterpret_cast<PDEObject>(
          PDEContainerGetContent(reinterpret_cast<PDEContainer>(element))));
    case kPDEShading:
      if (PDEElementGetClip(reinterpret_cast<PDEElement>(element)))
        return ComputeClipBounds(element);
      [[fallthrough]];
    default:
      PDEElementGetBBox(reinterpret_cast<PDEElement>(element), &result);
      return result;
  }
}

KSFixedRect CPDFElement::ComputeClipBounds(PDEObject element) {
  KSFixedRect result = CPDFFixedRect::kUnbounded;
  if (!element || PDEObjectGetType(element) == kPDEContainer) return result;
  const PDEClip clip = PDEElementGetClip(reinterpret_cast<PDEElement>(element));
  if (!clip) return result;
  const int32_t n = PDEClipGetNumElems(clip);
  for (int32_t i = 0; i < n; ++i) {
    KSFixedRect box = CPDFFixedRect::kEmpty;
    PDEElementGetBBox(PDEClipGetElem(clip, i), &box);
    result = CPDFFixedRect::Intersect(result, box);
  }
  return result;
}

void CPDFElement::GetSRGBColor(PDEColorSpec spec, KSFixed& red, KSFixed& green, KSFixed& blue) {
  red = green = blue = 0;
  Try([&] { PDEColorSpecTosRGBValues(&spec, &red, &green, &blue); });
}

std::string CPDFElement::GetCSSColor(const PDEColorSpec& spec) {
  KSFixed rgb[3];
  GetSRGBColor(spec, rgb[0], rgb[1], rgb[2]);
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return "rgb(0,0,0)";
  std::string text = "rgb(";
  for (int i = 0; i < 3; ++i) {
    const KSFixed scaled = FloatToKSFixed(static_cast<double>(KSFixedToFloat(rgb[i])) * 255.0);
    const int32_t whole = static_cast<int32_t>((static_cast<int64_t>(scaled) + 0x8000) >> 16);
    if (i) text += ", ";
    text += std::to_string(whole);
  }
  return text + ")";
}

// ---- containers, forms and groups

CPDFContainerElement::CPDFContainerElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}),
      container_(reinterpret_cast<PDEContainer>(source.GetPDEElement())) {
  if (type_ == kPDEContainer) content_ = PDEContainerGetContent(container_);
}

CPDFContainerElement::CPDFContainerElement(PDEContainer container, PDPage page, bool compute_bounds)
    : CPDFElement(reinterpret_cast<PDEElement>(container), page, compute_bounds),
      container_(container) {
  content_ = PDEContainerGetContent(container_);
}

CPDFContainerElement::~CPDFContainerElement() {
  if (owns_references_ && content_) Try([&] { PDERelease(reinterpret_cast<PDEObject>(content_)); });
  if (owns_references_ && container_)
    Try([&] { PDERelease(reinterpret_cast<PDEObject>(container_)); });
}

PDEContent CPDFContainerElement::GetContent() const {
  return content_ ? content_ : PDEContainerGetContent(container_);
}

CosObj CPDFContainerElement::GetPropertyDict() const {
  CosObj dict = kCosNullObj;
  KSBool is_inline = false;
  if (!PDEContainerGetDict(GetContainer(), &dict, &is_inline)) return kCosNullObj;
  return dict;
}

bool CPDFContainerElement::GetPropertyDictInto(CCosObj& into) const {
  into.SetCosObj(GetPropertyDict());
  return into.GetType() == kCosDict;
}

int32_t CPDFContainerElement::GetMCID() const {
  const CosValue mcid = CosDict(GetPropertyDict()).Get("MCID");
  return mcid.Type() == kCosInteger ? mcid.AsInt().value_or(-1) : -1;
}

KSAtom CPDFContainerElement::GetMCTag() const { return PDEContainerGetMCTag(GetContainer()); }

void CPDFContainerElement::SetMCTag(KSAtom tag) { PDEContainerSetMCTag(GetContainer(), tag); }

namespace {

// The dictionary of a Span with an MCID, or the null object.
CosValue ActualTextSource(const CPDFContainerElement& e) {
  if (!e.HasMCID() || e.GetMCTag() != KSAtomFromString("Span")) return {};
  const CosValue dict(e.GetPropertyDict());
  return dict.Type() == kCosNull ? CosValue() : dict;
}

}  // namespace

CKSText CPDFContainerElement::GetActualText() const {
  CKSText text;
  const CosDict dict = ActualTextSource(*this).AsDict();
  if (!dict) return text;
  const CosValue actual = dict.Get(KSAtomFromString("ActualText"));
  if (actual.Type() != kCosNull) {
    if (actual.Type() == kCosString) text.SetFromCosString(actual.handle());
    return text;
  }
  const CosValue e = dict.Get(KSAtomFromString("E"));
  if (e.Type() == kCosString) text.SetFromCosString(e.handle());
  return text;
}

bool CPDFContainerElement::HasActualText() const {
  const CosDict dict = ActualTextSource(*this).AsDict();
  return dict && (dict.Get(KSAtomFromString("ActualText")).Type() != kCosNull ||
                  dict.Get(KSAtomFromString("E")).Type() != kCosNull);
}

std::shared_ptr<CPDFElementGroup> CPDFContainerElement::GetElements() const {
  if (page_) return std::make_shared<CPDFElementGroup>(GetContent(), page_);
  return std::make_shared<CPDFElementGroup>(GetContent(), GetCosDoc());
}

CPDFFormElement::CPDFFormElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), form_(reinterpret_cast<PDEForm>(source.GetPDEElement())) {}

CPDFFormElement::CPDFFormElement(PDEForm form, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(form), page, true), form_(form) {}

CosObj CPDFFormElement::GetCosObj() const {
  CosObj obj = kCosNullObj;
  PDEFormGetCosObj(form_, &obj);
  return obj;
}

PDEContent CPDFFormElement::GetContent() const { return PDEFormGetContent(form_); }

namespace {

bool HasDictEntry(CosObj stream, const char* key) {
  const CosValue value = CosDict(CosValue(stream).AsStream()).Get(key);
  return value.Type() == kCosDict;
}

}  // namespace

bool CPDFFormElement::HasOPI() const { return HasDictEntry(GetCosObj(), "OPI"); }
bool CPDFFormElement::HasPrivateData() const { return HasDictEntry(GetCosObj(), "PieceInfo"); }

std::shared_ptr<CPDFElementGroup> CPDFFormElement::GetElements() const {
  // A form whose content cannot be read, such as one without a BBox of four numbers, is kept
  // with no children, and the failure is recorded.
  PDEContent content = nullptr;
  if (const KSErrorCode code = Try([&] { content = GetContent(); })) {
    RecordFailure(GetCosDoc(), code, "Error ('%s') getting properties for CPDFFormElement #%d",
                  static_cast<int32_t>(GetIndex()));
  }
  const ScopeExit release([&] {
    if (content) PDERelease(reinterpret_cast<PDEObject>(content));
  });
  if (page_) return std::make_shared<CPDFElementGroup>(content, page_);
  return std::make_shared<CPDFElementGroup>(content, GetCosDoc());
}

void CPDFFormElement::GetFormMatrix(PDEForm form, KSFixedMatrix* out) {
  if (!form || !out) return;
  KSFixedMatrix form_matrix = kIdentity;
  CosObj stream = kCosNullObj;
  PDEFormGetCosObj(form, &stream);
  const CosArray matrix = CosDict(CosValue(stream).AsStream()).FindArray("Matrix");
  if (matrix && matrix.size() == 6) {
    KSFixed* fields[] = {&form_matrix.a, &form_matrix.b, &form_matrix.c,
                         &form_matrix.d, &form_matrix.h, &form_matrix.v};
    for (int i = 0; i < 6; ++i) *fields[i] = CosSaturatedFixed(matrix.Get(i).handle());
  }
  KSFixedMatrix element_matrix = kIdentity;
  PDEElementGetMatrix(reinterpret_cast<PDEElement>(form), &element_matrix);
  KSFixedMatrixConcat(out, &element_matrix, &form_matrix);
}

CPDFGroupElement::CPDFGroupElement(PDEGroup group, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(group), page, true), group_(group) {}

PDEContent CPDFGroupElement::GetContent() const { return PDEGroupGetContent(group_); }

// ---- images

CPDFImageElement::CPDFImageElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), image_(reinterpret_cast<PDEImage>(source.GetPDEElement())) {}

CPDFImageElement::CPDFImageElement(PDEImage image, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(image), page, true), image_(image) {}

CosObj CPDFImageElement::GetCosObj() const {
  CosObj obj = kCosNullObj;
  if (PDEImageIsCosObj(image_)) PDEImageGetCosObj(image_, &obj);
  return obj;
}

PDEImageAttrs CPDFImageElement::GetAttrs() const {
  PDEImageAttrs attrs{};
  PDEImageGetAttrs(image_, &attrs, sizeof attrs);
  return attrs;
}

void CPDFImageElement::GetResolution(float& horizontal, float& vertical) const {
  const PDEImageAttrs attrs = GetAttrs();
  // On the page: through the forms that the description has entered.
  const KSFixedRect placed = CPDFFixedRect::Transform(DescribedPlacement(), bounds_);
  const float w = KSFixedToFloat(placed.right - placed.left);
  const float h = KSFixedToFloat(placed.top - placed.bottom);
  horizontal = w > 0 ? static_cast<float>(attrs.width) / w * 72.0f : 0.0f;
  vertical = h > 0 ? static_cast<float>(attrs.height) / h * 72.0f : 0.0f;
}

std::shared_ptr<CPDFImage> CPDFImageElement::GetImage() const {
  if (!PDEImageIsCosObj(image_)) return nullptr;
  return std::make_shared<CPDFImage>(image_, std::string());
}

bool CPDFImageElement::HasOPI() const { return HasDictEntry(GetCosObj(), "OPI"); }
bool CPDFImageElement::HasPrivateData() const { return HasDictEntry(GetCosObj(), "PieceInfo"); }

CPDFImageElementAcquired::CPDFImageElementAcquired(const CPDFImageElement& source)
    : CPDFImageElement(source) {
  PDEAcquire(reinterpret_cast<PDEObject>(image_));
}

CPDFImageElementAcquired::~CPDFImageElementAcquired() {
  Try([&] { PDERelease(reinterpret_cast<PDEObject>(image_)); });
}

// ---- paths

const char* CPDFPathSegment::OperatorName(uint32_t op) {
  static const char* const kNames[] = {"moveto",   "lineto",   "curveto",  "curvetov",
                                       "curvetoy", "rectpath", "closepath"};
  return op < std::size(kNames) ? kNames[op] : "Unknown!";
}

CPDFPathElement::CPDFPathElement(PDEPath path, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(path), page, true), path_(path) {
  ReadData();
  segments_ = ParseSegments(data_.data(), data_.size());
}

void CPDFPathElement::ReadData() {
  const int32_t length = PDEPathGetData(path_, nullptr, 0);
  if (length <= 0) return;
  data_.resize(static_cast<size_t>(length) / 4);
  if (PDEPathGetData(path_, data_.data(), static_cast<int32_t>(data_.size() * 4)) != length) {
    data_.clear();
  }
}

std::vector<CPDFPathSegment> CPDFPathElement::ParseSegments(const int32_t* data, size_t words) {
  static constexpr size_t kOperands[] = {2, 2, 6, 4, 4, 4, 0};
  std::vector<CPDFPathSegment> segments;
  size_t at = 0;
  while (at < words) {
    CPDFPathSegment segment;
    segment.op = static_cast<uint32_t>(data[at++]);
    if (segment.op < std::size(kOperands)) {
      const size_t n = kOperands[segment.op];
      if (words - at < n) break;
      segment.operands.assign(data + at, data + at + n);
      at += n;
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::string CPDFPathElement::GetOperationText() const {
  if (IsInvisible()) return "Invisible";
  std::string text;
  if (IsStroke()) {
    text = "Stroke";
    if (IsFillOrEOFill()) text += " & ";
  }
  if (IsFill()) {
    text += "Fill";
  } else if (IsEOFill()) {
    text += "EOFill";
  }
  return text;
}

// ---- texts

CPDETextStateEx::CPDETextStateEx(const PDETextState& s, const KSFixedMatrix& m, PDEFont f, bool v)
    : state(s), matrix(m), font(f), vertical(v) {
  Normalize();
}

void CPDETextStateEx::Normalize() {
  const int mode = vertical ? kYAxisFirst : kXAxisFirst;
  KSFixed sx = 0, sy = 0, rotation = 0, sk = 0;
  DecomposeMatrix(matrix, sx, sy, rotation, sk, mode);
  skew = sk;
  scale = sy;
  if (scale == 0) {
    // A degenerate matrix draws nothing: no size.
    state.font_size = 0;
    return;
  }
  KSFixed ratio = KSFixedDiv(sx, sy);
  if (KSFixedMul(scale, state.font_size) < 0) scale = -scale;
  if (KSFixedMul(ratio, state.h_scale) < 0) ratio = -ratio;
  const KSFixed divisor = KSFixedMul(scale, ratio);
  const KSFixed sx2 = divisor ? KSFixedDiv(sx, divisor) : 0;
  const KSFixed sy2 = KSFixedDiv(sy, scale);
  state.font_size = KSFixedMul(state.font_size, scale);
  state.h_scale = KSFixedMul(state.h_scale, ratio);
  state.char_spacing = KSFixedMul(state.char_spacing, scale);
  state.word_spacing = KSFixedMul(state.word_spacing, scale);
  const KSFixed h = matrix.h, v = matrix.v;
  ComposeMatrix(matrix, sx2, sy2, rotation, skew, h, v, mode);
  angle = GetMatrixRotation(matrix, mode);
}

CPDFTextElement::CPDFTextElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), text_(reinterpret_cast<PDEText>(source.GetPDEElement())) {}

CPDFTextElement::CPDFTextElement(PDEText text, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(text), page, true), text_(text) {}

KSFixedRect CPDFTextElement::GetRunBounds(int32_t run) const {
  if (run_bounds_ && run >= 0 && static_cast<size_t>(run) < run_bounds_->size()) {
    return (*run_bounds_)[static_cast<size_t>(run)];
  }
  KSFixedRect box = CPDFFixedRect::kEmpty;
  if (Try([&] { PDETextGetBBox(text_, kPDETextByRun, run, &box); })) box = CPDFFixedRect::kEmpty;
  return box;
}

PDEGraphicState CPDFTextElement::GetRunGState(int32_t run) const {
  PDEGraphicState state{};
  if (Try([&] { PDETextGetGState(text_, kPDETextByRun, run, &state, sizeof state); })) state = {};
  return state;
}

KSFixedMatrix CPDFTextElement::GetRunTextMatrix(int32_t run) const {
  KSFixedMatrix m = kIdentity;
  if (Try([&] { PDETextGetMatrix(text_, kPDETextByRun, run, &m); })) m = kIdentity;
  return m;
}

// The run's state as the content set it, which goes with the matrix of GetRunTextMatrix: size,
// scaling and rise stay in the state, so that they count once and are described as set.
PDETextState CPDFTextElement::GetRunTextState(int32_t run) const {
  PDETextState state{};
  if (Try([&] { PDETextGetState(text_, kPDETextByRun, run, &state, sizeof state); })) {
    state = {};
  }
  return state;
}

KSFixedMatrix CPDFTextElement::GetTextMatrix() const {
  KSFixedMatrix m = kIdentity;
  PDETextGetTextMatrix(text_, kPDETextByChar, 0, &m);
  return m;
}

bool CPDFTextElement::IsVertical() const {
  if (GetNumRuns() <= 0) return false;
  PDEFontAttrs attrs{};
  PDEFontGetAttrs(GetRunFont(0), &attrs, sizeof attrs);
  return attrs.wMode == 1;
}

CPDETextStateEx CPDFTextElement::GetRunTextStateEx(int32_t run) const {
  return GetRunTextStateEx(run, IsVertical());
}

CPDETextStateEx CPDFTextElement::GetRunTextStateEx(int32_t run, bool vertical) const {
  return CPDETextStateEx(GetRunTextState(run), GetRunTextMatrix(run), GetRunFont(run), vertical);
}

void CPDFTextElement::ReverseUnits(std::u16string& units) {
  std::reverse(units.begin(), units.end());
  for (char16_t& u : units) {
    switch (u) {
      case u'(':
        u = u')';
        break;
      case u')':
        u = u'(';
        break;
      case u'[':
        u = u']';
        break;
      case u']':
        u = u'[';
        break;
      case u'{':
        u = u'}';
        break;
      case u'}':
        u = u'{';
        break;
      default:
        break;
    }
  }
}

CKSText CPDFTextElement::GetRunText(int32_t run, bool reverse) const {
  CKSText text;
  const int32_t length = PDETextGetText(text_, kPDETextByRun, run, nullptr);
  if (length <= 0) return text;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 2, 0);
  PDETextGetText(text_, kPDETextByRun, run, bytes.data());
  const PDFont font = PDFontFromCosObj(PDEFontGetCosObj(GetRunFont(run)));
  int32_t needed = PDFontXlateToUCS(font, bytes.data(), length, nullptr, 0);
  if (needed < 0) needed = -needed;
  if (needed <= 0) return text;
  std::vector<uint8_t> out(static_cast<size_t>(needed) + 1, 0);
  int32_t written = PDFontXlateToUCS(font, bytes.data(), length, out.data(), needed);
  if (written < 0) written = 0;
  written = std::min(written, needed);
  size_t start = 0;
  if (written >= 2 && out[0] == 0xFE && out[1] == 0xFF) start = 2;
  if (!reverse) {
    // The units are already big-endian, as the text takes them.
    const size_t size = (static_cast<size_t>(written) - start) & ~size_t{1};
    KSTextSetSizedUnicode(text.GetWritableKSText(), out.data() + start, kKSUTF16BigEndian,
                          static_cast<int32_t>(size));
    return text;
  }
  std::u16string units;
  units.reserve(static_cast<size_t>(written) / 2);
  for (size_t i = start; i + 1 < static_cast<size_t>(written); i += 2) {
    units.push_back(static_cast<char16_t>(out[i] << 8 | out[i + 1]));
  }
  ReverseUnits(units);
  std::string be;
  be.reserve(units.size() * 2);
  for (const char16_t u : units) {
    be.push_back(static_cast<char>(u >> 8));
    be.push_back(static_cast<char>(u & 0xFF));
  }
  KSTextSetSizedUnicode(text.GetWritableKSText(), be.data(), kKSUTF16BigEndian,
                        static_cast<int32_t>(be.size()));
  return text;
}

CKSText CPDFTextElement::GetText(bool reverse) const {
  CKSText all;
  const int32_t runs = GetNumRuns();
  for (int32_t i = 0; i < runs; ++i) {
    const CKSText run = GetRunText(i, reverse);
    if (reverse) {
      all.Prepend(run);
    } else {
      KSTextCat(all.GetWritableKSText(), run.GetKSText());
    }
  }
  return all;
}

// ---- groups

CPDFElementGroup::CPDFElementGroup(PDEClip clip, PDPage page) : page_(page) {
  const int32_t n = PDEClipGetNumElems(clip);
  elements_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) AddElement(CPDFElement(PDEClipGetElem(clip, i), page, true));
}

CPDFElementGroup::CPDFElementGroup(PDEContainer container, PDPage page) : page_(page) {
  List(PDEContainerGetContent(container));
}

CPDFElementGroup::CPDFElementGroup(PDEContainer container, CosDoc doc) : cos_doc_(doc) {
  List(PDEContainerGetContent(container));
}

CPDFElementGroup::CPDFElementGroup(PDEContent content, PDPage page) : page_(page) { List(content); }

CPDFElementGroup::CPDFElementGroup(PDEContent content, CosDoc doc) : cos_doc_(doc) {
  List(content);
}

void CPDFElementGroup::List(PDEContent content) {
  if (!content) return;
  const int32_t n = PDEContentGetNumElems(content);
  elements_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) {
    const KSErrorCode code = Try([&] {
      const PDEElement element = PDEContentGetElem(content, i);
      if (!element) return;
      if (page_) {
        AddElement(CPDFElement(element, page_, true));
      } else {
        AddElement(CPDFElement(element, cos_doc_));
      }
    });
    if (code) RecordFailure(GetCosDoc(), code, "Error ('%s') adding element #%d", i);
  }
}

void CPDFElementGroup::AddElement(const CPDFElement& element) {
  const KSErrorCode code = Try([&] {
    elements_.push_back(element);
    bounds_ = CPDFFixedRect::Union(bounds_, element.GetBounds());
    const PDEElement object = element.GetPDEElement();
    if (element.GetType() != kPDEClip && PDEElementGetClip(object)) {
      if (element.GetType() == kPDEContainer) {
        visible_bounds_ = CPDFFixedRect::Union(visible_bounds_,
                                               ComputeVisibleBounds(CPDFContainerElement(element)));
      } else {
        visible_bounds_ = CPDFFixedRect::Union(
            visible_bounds_, CPDFElement::ComputeClipBounds(element.GetPDEObject()));
      }
    } else {
      visible_bounds_ = CPDFFixedRect::Union(visible_bounds_, element.GetBounds());
    }
  });
  if (code) {
    CosDoc doc = nullptr;
    Try([&] { doc = element.GetCosDoc(); });
    RecordFailure(doc, code, "Error ('%s') adding element #%d",
                  static_cast<int32_t>(element.GetIndex()));
  }
}

KSFixedRect CPDFElementGroup::ComputeVisibleBounds(const CPDFContainerElement& container) {
  KSFixedRect result = CPDFFixedRect::kEmpty;
  const DescentGuard guard;
  if (!guard.Entered()) return result;
  const std::shared_ptr<CPDFElementGroup> children = container.GetElements();
  for (const CPDFElement& child : children->Elements()) {
    const bool clipped = child.GetType() != kPDEClip && PDEElementGetClip(child.GetPDEElement());
    if (clipped && child.GetType() != kPDEContainer) {
      result = CPDFFixedRect::Union(result, CPDFElement::ComputeClipBounds(child.GetPDEObject()));
    } else if (clipped) {
      result = CPDFFixedRect::Union(result, ComputeVisibleBounds(CPDFContainerElement(child)));
    } else {
      result = CPDFFixedRect::Union(result, child.GetBounds());
    }
  }
  return result;
}

CPDFElementGroupAcquired::CPDFElementGroupAcquired(const CPDFElementGroup& group)
    : CPDFElementGroup(group) {
  size_t acquired = 0;
  const KSErrorCode code = Try([&] {
    for (const CPDFElement& member : Elements()) {
      PDEAcquire(member.GetPDEObject());
      ++acquired;
    }
  });
  if (!code) return;
  for (size_t i = 0; i < acquired; ++i) {
    Try([&] { PDERelease(Elements()[i].GetPDEObject()); });
  }
  Raise(code);
}

CPDFElementGroupAcquired::~CPDFElementGroupAcquired() {
  for (const CPDFElement& member : Elements()) {
    Try([&] { PDERelease(member.GetPDEObject()); });
  }
}

CosDoc CPDFElementGroup::GetCosDoc() const {
  if (cos_doc_) return cos_doc_;
  if (page_) return PDDocGetCosDoc(PDPageGetDoc(page_));
  return nullptr;
}

bool CPDFElementGroup::IsOnlyText() const { return IsOnlyText(0); }

bool CPDFElementGroup::IsOnlyText(int depth) const {
  if (elements_.empty() || depth >= limits::kContentNesting) return false;
  bool only = true;
  for (const CPDFElement& member : elements_) {
    const KSErrorCode code = Try([&] {
      if (member.GetType() == kPDEText) return;
      if (member.GetType() == kPDEContainer) {
        const CPDFElementGroup inner(reinterpret_cast<PDEContainer>(member.GetPDEElement()),
                                     member.GetPage());
        if (inner.IsOnlyText(depth + 1)) return;
      }
      only = false;
    });
    if (code) {
      Try([&] {
        ReportError(GetCosDoc(),
                    CPDFError(code, "Error ('%s') checking for OnlyText", {}, -1, -1, 1));
      });
      only = false;
    }
  }
  return only;
}

void CPDFElementGroup::DescribeMembers(const CCosArray& array) const {
  for (const CPDFElement& member : elements_) array.Append(member.DescribeToCosObj(nullptr));
}

namespace {

void Collect(PDEContent content, PDPage page, std::vector<int32_t>& mcids, int depth) {
  if (!content || depth >= limits::kContentNesting) return;
  const int32_t n = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < n; ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (!element) continue;
    const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
    if (type == kPDEForm) {
      PDEContent inner = nullptr;
      Try([&] { inner = PDEFormGetContent(reinterpret_cast<PDEForm>(element)); });
      const ScopeExit release([&] {
        if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
      });
      Collect(inner, page, mcids, depth + 1);
    } else if (type == kPDEContainer) {
      const CPDFContainerElement container(reinterpret_cast<PDEContainer>(element), page);
      const int32_t mcid = container.GetMCID();
      if (mcid == -1) {
        Collect(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)), page, mcids,
                depth + 1);
      } else {
        mcids.push_back(mcid);
      }
    }
  }
}

}  // namespace

void CPDFElementGroup::CollectMCIDs(PDEContent content, PDPage page, std::vector<int32_t>& mcids) {
  Collect(content, page, mcids, 0);
}

}  // namespace zolf::description
