/*
 * Wraps the elements of page content in typed objects that know their page or document, their
 * bounds and a running number. Constructing an element on a page can walk its nested content to
 * compute bounds; retyping it as a container, form or image reuses those bounds where the nesting
 * depth allows. A per-thread record of the walk holds the depth, the placement through entered
 * forms and the forms being described, and scope objects keep it balanced, so they must end in
 * reverse order of their creation. The typed classes add access to content, properties, resolution
 * and path segments. Cleanup runs inside Try, so a failing release does not escape a destructor.
 */
#include "description/elements.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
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

// Shared by all threads. Relaxed order is enough because the numbers just have to differ; no other
// data depends on their order. Copies keep their number, while retyped elements draw a new one.
std::atomic<uint32_t> element_counter{0};

// Values are 16.16 fixed point, so 0x10000 is 1.0.
constexpr KSFixedMatrix kIdentity{0x10000, 0, 0, 0x10000, 0, 0};

// Where the thread's description walk stands.
struct Walk {
  static constexpr Layer kLayer = Layer::kDescription;
  int descent = 0;
  // The deepest descent entered since an element's bounds were last computed.
  int deepest = 0;
  // Combined matrix of the forms entered so far, the identity while none is entered. GetResolution
  // uses it to measure images on the page.
  KSFixedMatrix placement = kIdentity;
  // The forms being described, outermost first.
  Vector<CosObj> forms;
};

Walk& ThreadWalk() { return ThreadSlot<Walk>(); }

}  // namespace

// Counts one level of nesting if the limit allows it. Callers must test Entered() and stop when it
// is false; a refused guard leaves the count alone, and its destructor does so too.
DescentGuard::DescentGuard() : entered_(ThreadWalk().descent < limits::kContentNesting) {
  if (!entered_) return;
  Walk& walk = ThreadWalk();
  // The count is raised first, so deepest includes this level.
  walk.deepest = std::max(walk.deepest, ++walk.descent);
}

DescentGuard::~DescentGuard() {
  if (entered_) --ThreadWalk().descent;
}

KSFixedMatrix& DescribedPlacement() { return ThreadWalk().placement; }

// The outer placement is saved before it is overwritten. The form's matrix is the second operand,
// beneath the placement already in force, the same order as in GetFormMatrix.
PlacementScope::PlacementScope(const KSFixedMatrix& form_matrix) : saved_(DescribedPlacement()) {
  KSFixedMatrixConcat(&DescribedPlacement(), &saved_, &form_matrix);
}

// True for the first guard on this thread, and just while no inner guard is alive, since the
// current count is compared.
bool DescentGuard::Outermost() const { return entered_ && ThreadWalk().descent == 1; }

// Stops forms that contain themselves. If form A draws B and B draws A again, the second A is
// found in the list and is not entered. A form used twice side by side is entered both times,
// because the first scope has removed it by then.
FormScope::FormScope(CosObj form)
    : entered_(std::ranges::find(ThreadWalk().forms, form) == ThreadWalk().forms.end()) {
  if (entered_) ThreadWalk().forms.push_back(form);
}

FormScope::~FormScope() {
  // Removes the last form, which is this one as long as scopes end in reverse order.
  if (entered_) ThreadWalk().forms.pop_back();
}

// Called while another failure is being handled, so a failure in building or reporting the message
// is swallowed. The pattern's "%s" is replaced by itself and just the number is filled in: "Error
// ('%s') adding element #%d" with 3 becomes "Error ('%s') adding element #3".
void RecordFailure(CosDoc doc, KSErrorCode code, const char* pattern, int32_t number) {
  Try([&] {
    std::string message;
    FormatString(message, pattern, "%s", number);
    ReportError(doc, CPDFError(code, message, {}, -1, -1, 1));
  });
}

// ---- rectangles and names

KSFixedRect CPDFFixedRect::Union(const KSFixedRect& a, const KSFixedRect& b) {
  // Empty is the neutral value, so a sum can start from kEmpty without drawing in the origin. Top
  // is the larger coordinate: left 0, top 10, right 10, bottom 0 joined with 5, 20, 15, 5 gives 0,
  // 20, 15, 0.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The result is not normalised: the spans 0 to 10 and 20 to 30 do not meet and give left 20, right
// 10.
KSFixedRect CPDFFixedRect::Intersect(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

KSFixedRect CPDFFixedRect::Transform(const KSFixedMatrix& m, const KSFixedRect& r) {
  // An empty rectangle is not moved, so it stays neutral for a later Union.
  if (IsEmpty(r)) return r;
  KSFixedRect out = r;
  KSFixedMatrixTransformRect(&out, &m, &r);
  return out;
}

// The type code is the index, so the order of the names and the null gaps must match the codes.
// Code 14 falls in a gap and 24 lies past the end; both give "DEFAULT".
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
  // Must come before ComputeOwnBounds, which chooses its method by type_.
  type_ = PDEObjectGetType(GetPDEObject());
  Require(page != nullptr, kErrBadParameter);  // 0x40000003
  cos_doc_ = PDDocGetCosDoc(PDPageGetDoc(page));
  if (compute_bounds) ComputeOwnBounds();
}

// Makes a typed element from a general one. Bounds are computed only if the source's cannot be
// reused at the current depth; otherwise they are copied along with the depth data that says where
// they hold.
CPDFElement::CPDFElement(const CPDFElement& source, Retyped)
    : CPDFElement(source.element_, source.page_, !source.HasBoundsForHere()) {
  if (!source.HasBoundsForHere()) return;
  bounds_ = source.bounds_;
  bounds_descent_ = source.bounds_descent_;
  bounds_levels_ = source.bounds_levels_;
  run_bounds_ = source.run_bounds_;
}

// Records how deep the walk went as well as its result. Started at depth 2 and reaching depth 5,
// it stores a descent of 2 and 3 levels, which HasBoundsForHere compares with the limit.
void CPDFElement::ComputeOwnBounds() {
  ThreadWalk().deepest = ThreadWalk().descent;
  bounds_ = type_ == kPDEText ? ComputeTextBounds() : ComputeBounds(GetPDEObject());
  const Walk& walk = ThreadWalk();
  bounds_descent_ = walk.descent;
  bounds_levels_ = walk.deepest - walk.descent;
}

// As ComputeBounds, keeping the boxes of the runs.
KSFixedRect CPDFElement::ComputeTextBounds() {
  KSFixedRect result = CPDFFixedRect::kEmpty;
  // Takes one level, just as ComputeBounds does for text, so the recorded depth is the same by
  // either route.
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
  // Stored last: a failure part way, or a refused guard, leaves no incomplete list. The index into
  // it is the run number, and copies of the element share it.
  run_bounds_ = std::move(boxes);
  return result;
}

// The walk of the bounds ends where the descent is bounded: bounds that it computed without
// reaching the bound, and that would not reach it here either, are the same here.
bool CPDFElement::HasBoundsForHere() const {
  // The comparison is strict because a walk that ended exactly at the limit may have been cut off
  // there. With a limit of 10, bounds taken at depth 4 over 6 levels are not reused, while those
  // over 5 levels are, up to a current depth of 4.
  return bounds_levels_ >= 0 && bounds_descent_ + bounds_levels_ < limits::kContentNesting &&
         ThreadWalk().descent + bounds_levels_ < limits::kContentNesting;
}

// For content without a page: the bounds are not computed, and page_ is not set from anything.
CPDFElement::CPDFElement(PDEElement element, CosDoc doc)
    : element_(element),
      index_(element_counter.fetch_add(1, std::memory_order_relaxed)),
      cos_doc_(doc) {
  type_ = PDEObjectGetType(GetPDEObject());
}

// Keeps the number and the bounds, and leaves out the acquired page content: that reference
// belongs to the element that took it, and a copy releasing it too would unbalance the count.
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
  // Has to happen before page_ is replaced, since the release needs the page the content was
  // acquired from. The self-assignment test above keeps an element from giving up its own content.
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

// Finding the document can fail as well; the original failure is then recorded with a null
// document.
void CPDFElement::RecordElementFailure(KSErrorCode code, const char* pattern) const {
  CosDoc doc = nullptr;
  Try([&] { doc = GetCosDoc(); });
  RecordFailure(doc, code, pattern, static_cast<int32_t>(index_));
}

void CPDFElement::AcquirePageContent() {
  if (!page_ || content_acquired_) return;
  // The flag is set after the call has succeeded, so a failed acquire is not followed by a
  // release. Later calls do nothing while the content is held.
  page_content_ = PDPageAcquirePDEContent(page_, nullptr);
  content_acquired_ = true;
}

CKSText CPDFElement::GetTypeNameText() const {
  CKSText text;
  text.SetPDText(GetTypeName());
  return text;
}

// Computes bounds recursively from the element's type. A null element and one beyond the nesting
// limit give an empty rectangle, which drops out of the unions above it.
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
      // A form whose content cannot be read has no bounds: the failure passes on, so that its
      // group records it and goes on without the form.
      const PDEContent content = PDEFormGetContent(form);
      if (!content) return result;
      const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(content)); });
      KSFixedMatrix matrix;
      CPDFFormElement::GetFormMatrix(form, &matrix);
      // The content is measured in the form's own space, then the result is moved into the space
      // the form stands in.
      return CPDFFixedRect::Transform(matrix, ComputeBounds(reinterpret_cast<PDEObject>(content)));
    }
    case kPDEContainer:
      return ComputeBounds(reinterpret_cast<PDEObject>(
          PDEContainerGetContent(reinterpret_cast<PDEContainer>(element))));
    case kPDEShading:
      // A shading with a clip takes its extent from the clip; without one it falls through to its
      // own box.
      if (PDEElementGetClip(reinterpret_cast<PDEElement>(element)))
        return ComputeClipBounds(element);
      [[fallthrough]];
    default:
      PDEElementGetBBox(reinterpret_cast<PDEElement>(element), &result);
      return result;
  }
}

// Intersects the boxes of the clip's members, starting from an unbounded rectangle. Containers,
// elements without a clip and clips without members therefore give "unbounded", not empty, and
// callers must be ready for that.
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
  // Cleared first, so a conversion that fails before writing anything gives black.
  red = green = blue = 0;
  // What the conversion wrote before it failed stands; the failure goes to the log.
  if (const KSErrorCode code = Try([&] { PDEColorSpecTosRGBValues(&spec, &red, &green, &blue); })) {
    LogHandledError(code, __FILE_NAME__, __LINE__);
  }
}

std::string CPDFElement::GetCSSColor(const PDEColorSpec& spec) {
  KSFixed rgb[3];
  GetSRGBColor(spec, rgb[0], rgb[1], rgb[2]);
  // Black is written without spaces after the commas, other colours with them, which matters to
  // code that compares the strings.
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return "rgb(0,0,0)";
  std::string text = "rgb(";
  for (int i = 0; i < 3; ++i) {
    // Scales a channel to 0 to 255 and rounds to the nearest whole number. For 0.5 the scaled
    // value is 127.5; adding 0x8000, one half, and shifting by 16 gives 128. The sum is 64 bits
    // wide so that it cannot overflow.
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
  // The cast above does not check the type. For a source that is no container, content_ is not
  // fetched.
  if (type_ == kPDEContainer) content_ = PDEContainerGetContent(container_);
}

CPDFContainerElement::CPDFContainerElement(PDEContainer container, PDPage page, bool compute_bounds)
    : CPDFElement(reinterpret_cast<PDEElement>(container), page, compute_bounds),
      container_(container) {
  content_ = PDEContainerGetContent(container_);
}

CPDFContainerElement::~CPDFContainerElement() {
  // By default the pointers are borrowed; they are released here only when owns_references_ is
  // set, the content before its container.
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

// The object is set in either case, also when the answer is false because the value is no
// dictionary.
bool CPDFContainerElement::GetPropertyDictInto(CCosObj& into) const {
  into.SetCosObj(GetPropertyDict());
  return into.GetType() == kCosDict;
}

// -1 stands for no MCID, and an entry that is not an integer gives it too. Collect relies on this
// value to decide whether to descend.
int32_t CPDFContainerElement::GetMCID() const {
  const CosValue mcid = CosDict(GetPropertyDict()).Get("MCID");
  return mcid.Type() == kCosInteger ? mcid.AsInt().value_or(-1) : -1;
}

KSAtom CPDFContainerElement::GetMCTag() const { return PDEContainerGetMCTag(GetContainer()); }

void CPDFContainerElement::SetMCTag(KSAtom tag) { PDEContainerSetMCTag(GetContainer(), tag); }

namespace {

// The dictionary of a Span with an MCID, or the null object.
CosValue ActualTextSource(const CPDFContainerElement& e) {
  // The tag matters as much as the MCID: replacement text on a container with another tag is
  // ignored by both callers.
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
  // ActualText wins over E as soon as it is present, even with a wrong type: a number there gives
  // an empty text, and E is not consulted.
  if (actual.Type() != kCosNull) {
    if (actual.Type() == kCosString) text.SetFromCosString(actual.handle());
    return text;
  }
  const CosValue e = dict.Get(KSAtomFromString("E"));
  if (e.Type() == kCosString) text.SetFromCosString(e.handle());
  return text;
}

// Tests for presence, not type, so it can be true while GetActualText returns an empty text.
bool CPDFContainerElement::HasActualText() const {
  const CosDict dict = ActualTextSource(*this).AsDict();
  return dict && (dict.Get(KSAtomFromString("ActualText")).Type() != kCosNull ||
                  dict.Get(KSAtomFromString("E")).Type() != kCosNull);
}

std::shared_ptr<CPDFElementGroup> CPDFContainerElement::GetElements() const {
  if (page_) return std::make_shared<CPDFElementGroup>(GetContent(), page_);
  return std::make_shared<CPDFElementGroup>(GetContent(), GetCosDoc());
}

// A form whose content cannot be read, such as one without a BBox of four numbers, is no form
// element: the failure passes to whoever makes one.
CPDFFormElement::CPDFFormElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), form_(reinterpret_cast<PDEForm>(source.GetPDEElement())) {
  // The content comes with a reference that content_ keeps and ContentRelease gives back.
  if (GetType() == kPDEForm) content_.reset(PDEFormGetContent(form_));
}

CPDFFormElement::CPDFFormElement(PDEForm form, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(form), page, true), form_(form) {
  if (GetType() == kPDEForm) content_.reset(PDEFormGetContent(form_));
}

void CPDFFormElement::ContentRelease::operator()(PDEContent content) const {
  Try([&] { PDERelease(reinterpret_cast<PDEObject>(content)); });
}

CosObj CPDFFormElement::GetCosObj() const {
  CosObj obj = kCosNullObj;
  PDEFormGetCosObj(form_, &obj);
  return obj;
}

// Asks for the content anew on each call, and the caller must release what it gets. This differs
// from CPDFContainerElement::GetContent, whose result is borrowed.
PDEContent CPDFFormElement::GetContent() const { return PDEFormGetContent(form_); }

namespace {

bool HasDictEntry(CosObj stream, const char* key) {
  const CosValue value = CosDict(CosValue(stream).AsStream()).Get(key);
  // An entry of another type counts as absent.
  return value.Type() == kCosDict;
}

}  // namespace

bool CPDFFormElement::HasOPI() const { return HasDictEntry(GetCosObj(), "OPI"); }
bool CPDFFormElement::HasPrivateData() const { return HasDictEntry(GetCosObj(), "PieceInfo"); }

std::shared_ptr<CPDFElementGroup> CPDFFormElement::GetElements() const {
  PDEContent content = GetContent();
  // Gives back the reference from GetContent after the group has listed the elements, or if that
  // fails. The one in content_ is separate.
  const ScopeExit release([&] {
    if (content) PDERelease(reinterpret_cast<PDEObject>(content));
  });
  if (page_) return std::make_shared<CPDFElementGroup>(content, page_);
  return std::make_shared<CPDFElementGroup>(content, GetCosDoc());
}

// Combines the form's own Matrix entry with the matrix of the element that places it. If either
// pointer is null, out is left untouched.
void CPDFFormElement::GetFormMatrix(PDEForm form, KSFixedMatrix* out) {
  if (!form || !out) return;
  KSFixedMatrix form_matrix = kIdentity;
  CosObj stream = kCosNullObj;
  PDEFormGetCosObj(form, &stream);
  const CosArray matrix = CosDict(CosValue(stream).AsStream()).FindArray("Matrix");
  // Only six numbers make a matrix; anything else leaves the identity.
  bool numbers = matrix && matrix.size() == 6;
  for (int i = 0; numbers && i < 6; ++i) numbers = CosObjIsNumber(matrix.Get(i).handle());
  if (numbers) {
    // In the order of the array: four coefficients, then the horizontal and vertical shift.
    KSFixed* fields[] = {&form_matrix.a, &form_matrix.b, &form_matrix.c,
                         &form_matrix.d, &form_matrix.h, &form_matrix.v};
    // Numbers too large for fixed point are held at the limit of its range instead of wrapping
    // round.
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

// Gives pixels per inch, with 72 units to the inch: 600 pixels across 144 units give 600 / 144 *
// 72 = 300. A width or height that is not positive gives 0 instead of a division by zero. The
// result depends on the thread's current placement, so an image inside a form must be measured
// while that form's PlacementScope is alive.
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
  // Keeps the image alive for as long as this object exists; the destructor gives the reference
  // back.
  PDEAcquire(reinterpret_cast<PDEObject>(image_));
}

CPDFImageElementAcquired::~CPDFImageElementAcquired() {
  Try([&] { PDERelease(reinterpret_cast<PDEObject>(image_)); });
}

// ---- paths

const char* CPDFPathSegment::OperatorName(uint32_t op) {
  static const char* const kNames[] = {"moveto",   "lineto",   "curveto",  "curvetov",
                                       "curvetoy", "rectpath", "closepath"};
  // The operator is unsigned, so a negative word from the data becomes a large number and fails
  // this test too.
  return op < std::size(kNames) ? kNames[op] : "Unknown!";
}

CPDFPathElement::CPDFPathElement(PDEPath path, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(path), page, true), path_(path) {
  // Must run before the parsing below, which reads data_.
  ReadData();
  segments_ = ParseSegments(data_.data(), data_.size());
}

void CPDFPathElement::ReadData() {
  // The first call asks for the length in bytes, the second fills the buffer. A length of 40 gives
  // 10 words. If the second call reports another length, the data is dropped and the path has no
  // segments.
  const int32_t length = PDEPathGetData(path_, nullptr, 0);
  if (length <= 0) return;
  data_.resize(static_cast<size_t>(length) / 4);
  if (PDEPathGetData(path_, data_.data(), static_cast<int32_t>(data_.size() * 4)) != length) {
    data_.clear();
  }
}

std::vector<CPDFPathSegment> CPDFPathElement::ParseSegments(const int32_t* data, size_t words) {
  // Operand counts by operator, in the same order as the names in OperatorName; the two tables
  // must be changed together.
  static constexpr size_t kOperands[] = {2, 2, 6, 4, 4, 4, 0};
  std::vector<CPDFPathSegment> segments;
  size_t at = 0;
  while (at < words) {
    CPDFPathSegment segment;
    segment.op = static_cast<uint32_t>(data[at++]);
    // The words 0, x, y, 6 give a moveto with two operands and a closepath with none. An unknown
    // operator is kept without operands, and the word after it is read as the next operator.
    if (segment.op < std::size(kOperands)) {
      const size_t n = kOperands[segment.op];
      // Data that ends in the middle of a segment loses that segment; the earlier ones stay. The
      // subtraction cannot wrap, as at never exceeds words.
      if (words - at < n) break;
      segment.operands.assign(data + at, data + at + n);
      at += n;
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

// Invisible rules out the rest. Otherwise the parts are joined, so a stroked path with even-odd
// fill gives "Stroke & EOFill", and a path with none of these operations gives an empty text.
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

}  // namespace zolf::description
