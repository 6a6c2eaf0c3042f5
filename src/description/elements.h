// Page-content elements for the description layer: each wraps one object of the element model
// with its page, bounds and creation index, and describes itself as a tree of direct Cos
// dictionaries. Groups list the elements of a content, a container or a clip.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "description/cos_text.h"
#include "description/cos_wrappers.h"
#include "description/font_description.h"
#include "description/image.h"
#include "description/shared_text.h"
#include "runtime/containers.h"
#include "zolf/content_elements.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/page.h"

namespace zolf::description {

// Rectangles of 16.16 numbers in {left, top, right, bottom} order.
struct CPDFFixedRect {
  static constexpr KSFixedRect kEmpty{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
  static constexpr KSFixedRect kUnbounded{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
  static void SetEmpty(KSFixedRect& r) { r = kEmpty; }
  static bool IsEmpty(const KSFixedRect& r) { return r.left >= r.right || r.bottom >= r.top; }
  static KSFixedRect Union(const KSFixedRect& a, const KSFixedRect& b);
  // No emptiness test: the result may be empty.
  static KSFixedRect Intersect(const KSFixedRect& a, const KSFixedRect& b);
  // An empty rectangle, or one that does not transform into a proper one, comes back unchanged.
  static KSFixedRect Transform(const KSFixedMatrix& m, const KSFixedRect& r);
};

// "PDEText" and the other names of element types; "DEFAULT" for any other code.
const char* PDETypeCodeToName(int32_t type);

class CPDFElementGroup;
class CPDFDoc;

// A description for a describer that goes straight to text: one that the description run keeps,
// written as its stand-in would be, or one of the caller's, destroyed with this unless indirect.
class Described {
 public:
  Described() = default;
  static Described Kept(CosObj obj) { return Described(obj, true, false); }
  static Described Made(CosObj obj) { return Described(obj, false, true); }
  Described(Described&& other) noexcept
      : obj_(std::exchange(other.obj_, kCosNullObj)), kept_(other.kept_), owned_(other.owned_) {}
  Described& operator=(Described&&) = delete;
  ~Described();

  CosObj Get() const { return obj_; }
  bool IsKept() const { return kept_; }
  // The caller owns what is not kept from now on.
  CosObj Release() { return std::exchange(obj_, kCosNullObj); }
  void WriteTo(CosTextBuilder& text) const;

 private:
  Described(CosObj obj, bool kept, bool owned) : obj_(obj), kept_(kept), owned_(owned) {}
  CosObj obj_ = kCosNullObj;
  bool kept_ = false;
  bool owned_ = false;
};

// The graphics state of outlines.
struct CPDFGraphicState {
  // All zero but a miter limit of 10, which is marked as set.
  static void InitDefault(PDEGraphicState& state);
  // A gray stroke colour when the three are equal, else an RGB one; the colour space is the
  // state's to release.
  static void SetStrokeRGB(PDEGraphicState& state, KSFixed r, KSFixed g, KSFixed b);
};

class CPDFElement {
 public:
  // Raises 0x40000003 for a null page.
  CPDFElement(PDEElement element, PDPage page, bool compute_bounds);
  // No page, and empty bounds.
  CPDFElement(PDEElement element, CosDoc doc);
  // Copies keep their source's index; only the element that acquired its page's content
  // releases it.
  CPDFElement(const CPDFElement& other);
  CPDFElement& operator=(const CPDFElement& other);
  virtual ~CPDFElement();

  virtual CosObj GetCosObj() const { return kCosNullObj; }
  CosObj GetCosObject() const { return GetCosObj(); }
  PDEObject GetPDEObject() const { return reinterpret_cast<PDEObject>(element_); }
  PDEElement GetPDEElement() const { return element_; }
  virtual PDEContainer GetContainer() const { return nullptr; }
  virtual PDEContent GetContent() const { return nullptr; }
  PDDoc GetDoc() const { return PDPageGetDoc(page_); }
  PDPage GetPage() const { return page_; }
  virtual int32_t GetMCID() const { return -1; }
  // The style dictionary; the document is not read.
  virtual CosObj GetCSS(CosDoc doc) const;
  virtual KSAtom GetMCTag() const { return KSAtomNull; }
  virtual void SetMCTag(KSAtom) {}
  // Writes the element's description into `d`; the base dispatches on the type code and records
  // a failure in the element's document.
  virtual void Describe(const CCosDict& d) const;
  void DescribeCommon(const CCosDict& d) const;
  // As Describe and DescribeCommon, into the dictionary that `text` has open.
  void DescribeText(CosTextBuilder& text) const;
  void DescribeCommonText(CosTextBuilder& text) const;

  // A new dictionary in the element's document (or in `doc` for a page-less element) holding the
  // description, or the null object when there is neither.
  CosObj DescribeToCosObj(CosDoc doc = nullptr) const;
  // Appends the text that CosObjToText writes of DescribeToCosObj(nullptr), with the same
  // failures recorded; a text or path element is written as it is described, without the tree.
  // Raises what writing the tree would raise, and then appends nothing.
  void DescribeToText(std::string& text, const CosTextOptions& options) const;

  CosDoc GetCosDoc() const;
  void AcquirePageContent();
  const char* GetTypeName() const { return PDETypeCodeToName(type_); }
  CKSText GetTypeNameText() const;
  int32_t GetType() const { return type_; }
  uint32_t GetIndex() const { return index_; }
  const KSFixedRect& GetBounds() const { return bounds_; }

  static KSFixedRect ComputeBounds(PDEObject element);
  static KSFixedRect ComputeClipBounds(PDEObject element);
  // The sRGB value of a colour, each 0 to 1.0; a failed conversion leaves what it wrote.
  static void GetSRGBColor(PDEColorSpec spec, KSFixed& red, KSFixed& green, KSFixed& blue);
  // "rgb(0,0,0)" for black, else "rgb(R, G, B)".
  static std::string GetCSSColor(const PDEColorSpec& spec);

 protected:
  struct Retyped {};
  // As CPDFElement(source's element, source's page, true) for a describer of the element's own
  // type, which takes the source's bounds where computing them again would give the same: that
  // costs a walk of all that the element holds.
  CPDFElement(const CPDFElement& source, Retyped);
  // Records in the document's error collector that describing this element failed; `pattern`
  // takes the error's message and the element's index.
  void RecordElementFailure(KSErrorCode code, const char* pattern) const;

  PDPage page_ = nullptr;
  PDEElement element_ = nullptr;
  KSFixedRect bounds_ = CPDFFixedRect::kEmpty;
  int32_t bounds_descent_ = -1;  // where bounds_ were computed; -1 when they were not
  int32_t bounds_levels_ = -1;   // how many levels of the descent computing them entered
  // Of a text element whose bounds were computed, each run's box, which its description lists.
  std::shared_ptr<const std::vector<KSFixedRect>> run_bounds_;
  uint32_t index_ = 0;
  int32_t type_ = -1;
  CosDoc cos_doc_ = nullptr;
  bool content_acquired_ = false;
  PDEContent page_content_ = nullptr;

 private:
  void ComputeOwnBounds();
  KSFixedRect ComputeTextBounds();
  bool HasBoundsForHere() const;
};

class CPDFContainerElement : public CPDFElement {
 public:
  // The content is fetched only for a container element.
  explicit CPDFContainerElement(const CPDFElement& source);
  // Without `compute_bounds` the element's bounds stay empty.
  CPDFContainerElement(PDEContainer container, PDPage page, bool compute_bounds = true);
  ~CPDFContainerElement() override;

  CosObj GetCosObj() const override { return GetPropertyDict(); }
  PDEContainer GetContainer() const override { return container_; }
  PDEContent GetContent() const override;
  int32_t GetMCID() const override;
  KSAtom GetMCTag() const override;
  void SetMCTag(KSAtom tag) override;
  void Describe(const CCosDict& d) const override;

  CosObj GetPropertyDict() const;
  bool GetPropertyDictInto(CCosObj& into) const;
  bool HasMCID() const { return GetMCID() != -1; }
  CKSText GetActualText() const;
  bool HasActualText() const;
  std::shared_ptr<CPDFElementGroup> GetElements() const;

 private:
  bool owns_references_ = false;
  PDEContainer container_ = nullptr;
  PDEContent content_ = nullptr;
};

class CPDFFormElement : public CPDFElement {
 public:
  explicit CPDFFormElement(const CPDFElement& source);
  CPDFFormElement(PDEForm form, PDPage page);

  CosObj GetCosObj() const override;
  // A new reference, which the caller releases.
  PDEContent GetContent() const override;
  void Describe(const CCosDict& d) const override;

  bool HasOPI() const;
  bool HasPrivateData() const;
  std::shared_ptr<CPDFElementGroup> GetElements() const;
  // The form's Matrix (the identity unless an array of six), then the element's matrix.
  static void GetFormMatrix(PDEForm form, KSFixedMatrix* out);

 private:
  struct ContentRelease {
    void operator()(PDEContent content) const;
  };

  PDEForm form_ = nullptr;
  // Fetched when the element is made, which is where a form that cannot be read fails.
  std::unique_ptr<std::remove_pointer_t<PDEContent>, ContentRelease> content_;
};

class CPDFGroupElement : public CPDFElement {
 public:
  CPDFGroupElement(PDEGroup group, PDPage page);
  PDEContent GetContent() const override;
  void Describe(const CCosDict& d) const override;

 private:
  PDEGroup group_ = nullptr;
};

class CPDFImageElement : public CPDFElement {
 public:
  explicit CPDFImageElement(const CPDFElement& source);
  CPDFImageElement(PDEImage image, PDPage page);

  CosObj GetCosObj() const override;
  void Describe(const CCosDict& d) const override;

  PDEImageAttrs GetAttrs() const;
  PDEColorSpace GetColorSpace() const { return PDEImageGetColorSpace(image_); }
  int32_t GetDataLength() const { return PDEImageGetDataLen(image_); }
  bool HasSoftMask() const { return PDEImageHasSMask(image_) != 0; }
  // Pixels per inch; 0 for an extent without size.
  void GetResolution(float& horizontal, float& vertical) const;
  bool HasOPI() const;
  bool HasPrivateData() const;
  CosObj DescribeFilters() const;
  // A new description of the image XObject, with an empty name; null for an inline image.
  std::shared_ptr<CPDFImage> GetImage() const;

 protected:
  PDEImage image_ = nullptr;
};

// Holds one reference on the image while it lives.
class CPDFImageElementAcquired : public CPDFImageElement {
 public:
  explicit CPDFImageElementAcquired(const CPDFImageElement& source);
  ~CPDFImageElementAcquired() override;
  CPDFImageElementAcquired(const CPDFImageElementAcquired&) = delete;
  CPDFImageElementAcquired& operator=(const CPDFImageElementAcquired&) = delete;
};

struct CPDFPathSegment {
  uint32_t op = 0;
  std::vector<KSFixed> operands;
  // The operands as fixed numbers, then the operator's name as a string.
  void AppendTo(const CCosArray& array) const;
  static const char* OperatorName(uint32_t op);
};

class CPDFPathElement : public CPDFElement {
 public:
  CPDFPathElement(PDEPath path, PDPage page);
  void Describe(const CCosDict& d) const override;
  void DescribeText(CosTextBuilder& text) const;

  uint32_t PaintOp() const { return PDEPathGetPaintOp(path_); }
  bool IsInvisible() const { return PaintOp() == 0; }
  bool IsStroke() const { return (PaintOp() & 1) != 0; }
  bool IsFill() const { return (PaintOp() & 2) != 0; }
  bool IsEOFill() const { return (PaintOp() & 4) != 0; }
  bool IsFillOrEOFill() const { return (PaintOp() & 6) != 0; }
  std::string GetOperationText() const;
  const std::vector<CPDFPathSegment>& Segments() const { return segments_; }
  // Splits 32-bit path data into segments; a segment cut short by the end is dropped.
  static std::vector<CPDFPathSegment> ParseSegments(const int32_t* data, size_t words);

 private:
  void ReadData();
  PDEPath path_ = nullptr;
  std::vector<int32_t> data_;
  std::vector<CPDFPathSegment> segments_;
};

// A run's text state with the scale of its matrix moved into the size, scaling and spacings.
struct CPDETextStateEx {
  CPDETextStateEx(const PDETextState& state, const KSFixedMatrix& matrix, PDEFont font,
                  bool vertical);
  void Normalize();
  PDETextState state{};
  KSFixedMatrix matrix{};
  KSFixed skew = 0;
  KSFixed angle = 0;
  PDEFont font = nullptr;
  KSFixed scale = 0;
  bool vertical = false;
};

class CPDFTextElement : public CPDFElement {
 public:
  explicit CPDFTextElement(const CPDFElement& source);
  CPDFTextElement(PDEText text, PDPage page);

  CosObj GetCSS(CosDoc doc) const override;
  void Describe(const CCosDict& d) const override;
  void DescribeText(CosTextBuilder& text) const;

  int32_t GetNumRuns() const { return PDETextGetNumRuns(text_); }
  int32_t GetNumChars() const { return PDETextGetNumChars(text_); }
  PDEFont GetRunFont(int32_t run) const { return PDETextGetFont(text_, kPDETextByRun, run); }
  // These four answer an empty box, a state with nothing set or the identity when the run
  // cannot be read.
  KSFixedRect GetRunBounds(int32_t run) const;
  PDEGraphicState GetRunGState(int32_t run) const;
  KSFixedMatrix GetRunTextMatrix(int32_t run) const;
  PDETextState GetRunTextState(int32_t run) const;
  KSFixedMatrix GetTextMatrix() const;
  bool IsVertical() const;
  CPDETextStateEx GetRunTextStateEx(int32_t run) const;
  CPDETextStateEx GetRunTextStateEx(int32_t run, bool vertical) const;
  CKSText GetRunText(int32_t run, bool reverse) const;
  CKSText GetText(bool reverse) const;
  // Each run's text, made once, and the whole text they make together.
  std::vector<CKSText> GetRunTexts(CKSText& all) const;
  // The same as valid UTF-16, as the texts hold it, for writing straight out.
  std::vector<U16String> GetRunUnits(U16String& all) const;
  CosObj GetRunCSS(int32_t run) const;

  // Mirrors brackets and reverses big-endian UTF-16 units.
  static void ReverseUnits(std::u16string& units);

 private:
  void DescribeRunCSS(const CCosDict& css, int32_t run, const CPDETextStateEx& state,
                      const PDEGraphicState& gstate) const;
  // The run's CSS, shared with the runs of the same font, size and colour while a run with
  // stand-ins lives.
  CosObj DescribeSharedRunCSS(int32_t run, const CPDETextStateEx& state,
                              const PDEGraphicState& gstate) const;
  Described DescribeSharedRunCSSForText(int32_t run, const CPDETextStateEx& state,
                                        const PDEGraphicState& gstate) const;
  PDEText text_ = nullptr;
};

class CPDFElementGroup {
 public:
  CPDFElementGroup(PDEClip clip, PDPage page);
  CPDFElementGroup(PDEContainer container, PDPage page);
  CPDFElementGroup(PDEContainer container, CosDoc doc);
  CPDFElementGroup(PDEContent content, PDPage page);
  CPDFElementGroup(PDEContent content, CosDoc doc);
  CPDFElementGroup(const CPDFElementGroup&) = default;
  virtual ~CPDFElementGroup() = default;

  void AddElement(const CPDFElement& element);
  bool IsOnlyText() const;
  CosDoc GetCosDoc() const;
  PDPage GetPage() const { return page_; }
  const KSFixedRect& GetBounds() const { return bounds_; }
  const KSFixedRect& GetVisibleBounds() const { return visible_bounds_; }
  const std::vector<CPDFElement>& Elements() const { return elements_; }
  // Puts the members, in reading order, on a new first page of `doc` whose box is what the group
  // covers, each followed by a red outline of its bounds when `outline` is set. A group without
  // bounds draws nothing.
  void DrawToNewPage(CPDFDoc& doc, bool outline);
  // Whether a's MCID comes before b's in `mcids`; one that is not there comes after the others.
  static bool CompareByMCIDOrder(const std::vector<int32_t>& mcids, const CPDFElement& a,
                                 const CPDFElement& b);
  // A new path of one rectangle, stroked or filled, in `state`.
  static PDEPath MakeOutlinePath(const PDEGraphicState& state, const KSFixedRect& rect,
                                 bool stroke);
  // Appends the description of each member (null for a page-less one) to `array`.
  void DescribeMembers(const CCosArray& array) const;

  static KSFixedRect ComputeVisibleBounds(const CPDFContainerElement& container);
  // The MCIDs of the content's marked content in order; forms are entered, a container with an
  // MCID is not.
  static void CollectMCIDs(PDEContent content, PDPage page, std::vector<int32_t>& mcids);

 private:
  void List(PDEContent content);
  bool IsOnlyText(int depth) const;
  CosDoc cos_doc_ = nullptr;
  PDPage page_ = nullptr;
  KSFixedRect bounds_ = CPDFFixedRect::kEmpty;
  KSFixedRect visible_bounds_ = CPDFFixedRect::kEmpty;
  std::vector<CPDFElement> elements_;
};

// A copy of a group that holds one reference on each member's object while it lives, so that the
// members outlast the content they were listed from.
class CPDFElementGroupAcquired : public CPDFElementGroup {
 public:
  explicit CPDFElementGroupAcquired(const CPDFElementGroup& group);
  ~CPDFElementGroupAcquired() override;
  CPDFElementGroupAcquired(const CPDFElementGroupAcquired&) = delete;
  CPDFElementGroupAcquired& operator=(const CPDFElementGroupAcquired&) = delete;
};

class ShareKey;

// While one lives on a thread, the descriptions made there share one font description per font
// dictionary; the outermost one holds them.
class DescriptionRun {
 public:
  DescriptionRun();
  // An outermost run whose font descriptions go in as empty stand-ins for the run's own, listed
  // in `stand_ins`, for descriptions that are written as text while the run lives.
  explicit DescriptionRun(CosTextStandIns* stand_ins);
  ~DescriptionRun();
  DescriptionRun(const DescriptionRun&) = delete;
  DescriptionRun& operator=(const DescriptionRun&) = delete;

  static const CPDFFont& Get(PDEFont font);
  // A new direct copy in `doc` of the font's description.
  static CosObj Describe(PDEFont font, CosDoc doc);
  // DescribeGraphicState, or in a run with stand-ins, a stand-in for the run's own description
  // of the same values.
  static CosObj DescribeState(const PDEGraphicState& state, CosDoc doc);
  // In a run with stand-ins, a stand-in for the run's own description under `key` in `doc`, made
  // by `make` the first time (and each time its making reports an error); otherwise what `make`
  // answers.
  static CosObj Shared(std::string_view key, CosDoc doc, const std::function<CosObj()>& make);
  // Whether Shared answers stand-ins.
  static bool Sharing();
  static CosObj DescribeTextState(const PDETextState& state, CosDoc doc);
  // As the four above, for a describer that goes straight to text: where they answer a stand-in,
  // these answer the run's own description.
  static Described DescribeForText(PDEFont font, CosDoc doc);
  static Described DescribeStateForText(const PDEGraphicState& state, CosDoc doc);
  static Described DescribeTextStateForText(const PDETextState& state, CosDoc doc);
  static Described SharedForText(std::string_view key, CosDoc doc,
                                 const std::function<CosObj()>& make);
  // A stand-in in `doc` for a description the run keeps; any other comes back as it is.
  static CosObj StandIn(Described described, CosDoc doc);

 private:
  struct Font {
    std::unique_ptr<CPDFFont> font;
    CosObj described;
  };
  using Fonts = std::map<CosObj, Font>;
  // What a graphic state's description is made of, for one without an extended state or a
  // separation colour; false for any other.
  static bool KeyOf(const PDEGraphicState& state, ShareKey& key);
  static Font& Find(PDEFont font);
  // The thread's outermost run, or null.
  static DescriptionRun*& Active();
  bool mine_;
  CosTextStandIns* stand_ins_ = nullptr;
  Fonts fonts_;
  // Looked up once a run and more for each run of text, by keys of a hundred bytes or so.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  std::unordered_map<std::string, CosObj, KeyHash, std::equal_to<>> shared_;
};

// Value describers: each answers a new direct dictionary in `doc`, or the null object for a null
// document. A failure is recorded in `doc` and the dictionary as far as it was filled answered.
CosObj DescribeGraphicState(const PDEGraphicState& state, CosDoc doc);
CosObj DescribeTextState(const PDETextState& state, CosDoc doc);
CosObj DescribeColor(const PDEColorSpec& color, CosDoc doc);
CosObj DescribeColorSpace(PDEColorSpace space, CosDoc doc);
// Raises what fails.
CosObj DescribeTransparencyGroup(PDEXGroup group, CosDoc doc);
bool HasOverprint(const PDEGraphicState& state);
bool HasTransparency(const PDEGraphicState& state);
int32_t GetComponentCount(PDEColorSpace space);
std::string GetSeparationName(PDEColorSpace space);

}  // namespace zolf::description
