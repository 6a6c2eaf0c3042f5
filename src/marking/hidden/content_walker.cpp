#include "marking/hidden/content_walker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/model/form.h"
#include "cos/objects/views.h"
#include "document/reference_map.h"
#include "fonts/merging/records.h"
#include "fonts/translation.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_text.h"
#include "zolf/font.h"
#include "zolf/page_content.h"

namespace zolf {
namespace {

constexpr size_t kStackRoom = 100;
// The text of a clip keeps only the painting part of its rendering mode: this one for text that
// clips without showing.
constexpr int32_t kPaintsNothing = 3;

PDEObject Object(auto* element) { return reinterpret_cast<PDEObject>(element); }

// The reader gives clipping text that nothing comes to be clipped by an empty group of its own.
bool HoldsClipOnly(PDEElement element) {
  if (PDEObjectGetType(Object(element)) != kPDEGroup) return false;
  const PDEContent inner = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
  return !inner || PDEContentGetNumElems(inner) == 0;
}

// The matrix that applies `first` and then `then`.
KSFloatMatrix Concat(const KSFloatMatrix& first, const KSFloatMatrix& then) {
  return {
      first.a * then.a + first.b * then.c,          first.a * then.b + first.b * then.d,
      first.c * then.a + first.d * then.c,          first.c * then.b + first.d * then.d,
      first.h * then.a + first.v * then.c + then.h, first.h * then.b + first.v * then.d + then.v};
}

KSFloatMatrix ToFloat(const KSFixedMatrix& m) {
  return {KSFixedToFloat(m.a), KSFixedToFloat(m.b), KSFixedToFloat(m.c),
          KSFixedToFloat(m.d), KSFixedToFloat(m.h), KSFixedToFloat(m.v)};
}

KSFloatPoint Apply(const KSFloatMatrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.h, m.b * x + m.d * y + m.v};
}

// The white-space class of the character classes.
bool IsWhiteSpace(char16_t unit) {
  return (unit >= 0x0001 && unit <= 0x0020) || unit == 0x00A0 ||
         (unit >= 0x2000 && unit <= 0x200F) || (unit >= 0x2028 && unit <= 0x202F) ||
         (unit >= 0x206A && unit <= 0x206F);
}

uint8_t CheckedLength(int64_t length) {
  Require(length >= 0 && length <= UINT8_MAX, kErrNumberOutOfRange);
  return static_cast<uint8_t>(length);
}

}  // namespace

// One element of the walk: the page, a container, a group, a form or a text element.
class HTStackElem {
 public:
  enum class Kind : uint8_t { kPage, kContainer, kGroup, kForm, kText };

  // The page's content.
  explicit HTStackElem(PDPage page)
      : kind_(Kind::kPage),
        page_(page),
        doc_(PDPageGetDoc(page)),
        content_stream_(PDPageGetCosObj(page)) {
    content_ = PDPageAcquirePDEContent(page, nullptr);
    Require(content_ != nullptr, kErrInternal);
    count_ = PDEContentGetNumElems(content_);
  }

  // Null for an element that holds no text.
  static std::shared_ptr<HTStackElem> For(PDEElement element, const HTStackElem& parent) {
    const PDEType type = PDEObjectGetType(Object(element));
    if (type != kPDEText && type != kPDEForm && type != kPDEContainer && type != kPDEGroup) {
      return nullptr;
    }
    return std::shared_ptr<HTStackElem>(new HTStackElem(element, type, parent));
  }

  ~HTStackElem() { Release(); }
  HTStackElem(const HTStackElem&) = delete;
  HTStackElem& operator=(const HTStackElem&) = delete;

  // Takes the marked characters out and writes changed content back, then lets go of it.
  void End() {
    const ScopeExit release([this] { Release(); });
    RemoveClipCopies();
    switch (kind_) {
      case Kind::kText:
        while (!removals_.empty()) {
          const int32_t k = static_cast<int32_t>(removals_.back());
          removals_.pop_back();
          --count_;
          // The characters after it keep a run of their own.
          if (k < count_) PDETextSplitRunAt(text(), k + 1);
          PDETextRemove(text(), kPDETextByChar, k, 1);
        }
        break;
      case Kind::kForm:
        if (modified_) SetFormContent();
        break;
      case Kind::kPage:
        if (modified_) written_ = PDPageSetPDEContent(page_, nullptr);
        break;
      default:
        break;
    }
  }

  Kind kind() const { return kind_; }
  PDEText text() const { return reinterpret_cast<PDEText>(element_); }
  int32_t count() const { return count_; }
  // The characters that the walk counts: for clipping text, only those that show nowhere else.
  uint32_t counted() const {
    return clips_ ? static_cast<uint32_t>(own_.size()) : static_cast<uint32_t>(std::max(count_, 0));
  }
  // The character of the element that the walk's `n`-th counted character is.
  uint32_t CharacterAt(uint32_t n) const { return clips_ ? own_[n] : n; }
  CosObj content_stream() const { return content_stream_; }
  const KSFloatMatrix& matrix() const { return matrix_; }
  bool modified() const { return modified_; }
  // A text element of a clip, and whether that clip stands where nothing comes to be clipped.
  bool clips() const { return clips_; }
  bool clips_nothing() const { return clips_nothing_; }
  // Text that fills or strokes as it clips stands in the content too, where the walk counts it:
  // its copy in the clip is not counted again.
  void SetClips(bool nothing) {
    clips_ = true;
    clips_nothing_ = nothing;
    for (int32_t k = 0; k < count_; ++k) {
      PDETextState state{};
      PDETextGetTextState(text(), kPDETextByChar, k, &state, sizeof state);
      if (state.render_mode == kPaintsNothing) own_.push_back(static_cast<uint32_t>(k));
    }
  }
  void SetModified() { modified_ = true; }
  void MarkForRemoval(uint32_t k) {
    removals_.push_back(k);
    modified_ = true;
  }
  // The next element of the content, or null once all were visited; Next may also give null for a
  // missing element.
  bool HasNext() const { return next_ < count_; }
  PDEContent content() const { return content_; }
  int32_t next() const { return next_; }
  // A character of clipping text in this content that goes with a character removed from it.
  void AddClipRemoval(PDEText text, int32_t k) {
    clip_removals_.push_back({text, k});
    modified_ = true;
  }
  PDEElement Next() { return PDEContentGetElem(content_, next_++); }

 private:
  HTStackElem(PDEElement element, PDEType type, const HTStackElem& parent)
      : element_(element),
        doc_(parent.doc_),
        parent_content_(parent.content_),
        place_(parent.next_ - 1),
        matrix_(parent.matrix_),
        content_stream_(parent.content_stream_) {
    switch (type) {
      case kPDEText:
        kind_ = Kind::kText;
        count_ = PDETextGetNumChars(text());
        removals_.reserve(static_cast<size_t>(std::max(count_, 0)));
        return;
      case kPDEForm: {
        kind_ = Kind::kForm;
        const auto form = reinterpret_cast<PDEForm>(element);
        content_ = PDEFormGetContent(form);
        PDEFormGetCosObj(form, &content_stream_);
        // The form's Matrix followed by the element's.
        KSFixedMatrix to_parent;
        PDEFormGetMatrix(form, &to_parent);
        matrix_ = Concat(ToFloat(to_parent), parent.matrix_);
        break;
      }
      case kPDEContainer:
        kind_ = Kind::kContainer;
        content_ = PDEContainerGetContent(reinterpret_cast<PDEContainer>(element));
        if (content_) PDEAcquire(Object(content_));
        break;
      default:
        kind_ = Kind::kGroup;
        content_ = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
        if (content_) PDEAcquire(Object(content_));
        break;
    }
    count_ = content_ ? PDEContentGetNumElems(content_) : 0;
  }

  // A form XObject that other pages or forms draw too keeps its content there: the element here
  // gets a copy of its own, in the place of the form in its parent's content.
  void SetFormContent() {
    auto form = reinterpret_cast<PDEForm>(element_);
    CosObj stream = kCosNullObj;
    PDEFormGetCosObj(form, &stream);
    if (stream != kCosNullObj && parent_content_ &&
        PDEContentGetElem(parent_content_, place_) == element_) {
      if (PDDocGetReferenceMapState(doc_) == 0) PDDocBuildReferenceMap(doc_, nullptr, nullptr);
      if (PDDocCountReferences(doc_, CosObjGetID(stream)) != 1) {
        const PDEForm copy = PDEFormCreateSharingClone(form);
        const ScopeExit release([copy] { PDERelease(Object(copy)); });
        PDEContentAddElem(parent_content_, place_, reinterpret_cast<PDEElement>(copy));
        PDEContentRemoveElem(parent_content_, place_);
        element_ = reinterpret_cast<PDEElement>(copy);
        form = copy;
      }
    }
    // Writing the content bounds the form anew; it keeps the box that clipped it, so that nothing
    // it hid comes to show.
    double box[4];
    const CosArray bbox = CosDict(stream).FindArray(atoms::BBox);
    const bool had_box = bbox.size() == 4 && bbox.ReadNumbers(std::span(box, 4));
    PDEFormSetContent(form, content_);
    PDEFormGetCosObj(form, &stream);
    if (!had_box || !CosDict(stream)) return;
    const CosArray kept = CosArray::New(CosObjGetDoc(stream));
    for (const double v : box) kept.Append(CosValue::Real(v));
    CosDict(stream).Put(atoms::BBox, kept);
  }

  // Last first in each text, so that the characters before stay where they are.
  void RemoveClipCopies() {
    std::sort(clip_removals_.begin(), clip_removals_.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? std::less<PDEText>()(a.first, b.first) : a.second > b.second;
    });
    clip_removals_.erase(std::unique(clip_removals_.begin(), clip_removals_.end()),
                         clip_removals_.end());
    for (const auto& [text, k] : clip_removals_) {
      if (k + 1 < PDETextGetNumChars(text)) PDETextSplitRunAt(text, k + 1);
      PDETextRemove(text, kPDETextByChar, k, 1);
    }
    clip_removals_.clear();
  }

  void Release() {
    if (kind_ == Kind::kPage) {
      if (content_) PDPageReleasePDEContent(page_, nullptr);
      // The writer may say what was read in other words (text that fills as it clips becomes a
      // fill and a copy that only clips): the next walk reads the page as written.
      if (written_) PDPageNotifyContentsDidChange(page_);
      written_ = false;
    } else if (kind_ != Kind::kText && content_) {
      PDERelease(Object(content_));
    }
    content_ = nullptr;
  }

  Kind kind_;
  PDEElement element_ = nullptr;
  PDPage page_ = nullptr;
  PDDoc doc_ = nullptr;
  PDEContent parent_content_ = nullptr;  // lent by the parent, which outlives this element
  int32_t place_ = 0;                    // in the parent's content
  PDEContent content_ = nullptr;
  int32_t count_ = 0;
  int32_t next_ = 0;
  KSFloatMatrix matrix_ = {1, 0, 0, 1, 0, 0};
  Vector<uint32_t> removals_;
  Vector<uint32_t> own_;  // of clipping text, the characters that show nowhere else
  Vector<std::pair<PDEText, int32_t>> clip_removals_;
  bool modified_ = false;
  bool written_ = false;
  bool clips_ = false;
  bool clips_nothing_ = false;
  CosObj content_stream_ = kCosNullObj;
};

HTContentWalker::HTContentWalker(PDPage page) : page_(page) { stack_.reserve(kStackRoom); }

HTContentWalker::~HTContentWalker() {
  // An unfinished walk writes nothing back.
  while (!stack_.empty()) stack_.pop_back();
}

void HTContentWalker::Begin() {
  if (stack_.empty()) stack_.push_back(std::make_shared<HTStackElem>(page_));
}

void HTContentWalker::Pop() {
  const std::shared_ptr<HTStackElem> top = std::move(stack_.back());
  stack_.pop_back();
  if (top->modified() && !stack_.empty()) stack_.back()->SetModified();
  top->End();
}

void HTContentWalker::Finish() {
  while (!stack_.empty()) Pop();
  visited_forms_.clear();
  seen_clip_text_.clear();
}

void HTContentWalker::Push(PDEElement element, const HTStackElem& parent, ClipRole role) {
  Require(stack_.size() < limits::kContentNesting, kErrTooComplex);
  auto pushed = HTStackElem::For(element, parent);
  if (!pushed) return;
  if (role != ClipRole::kNone) pushed->SetClips(role == ClipRole::kClipsNothing);
  stack_.push_back(std::move(pushed));
}

// Pushed above the element, so that the first text of a clip is walked first, before what it clips.
void HTContentWalker::PushClipText(PDEElement element, const HTStackElem& parent) {
  const PDEClip clip = PDEElementGetClip(element);
  if (!clip) return;
  const bool nothing = HoldsClipOnly(element);
  struct Collected {
    HTContentWalker* walker;
    Vector<PDEElement> texts;
  } collected{this, {}};
  PDEClipFlattenedEnumElems(
      clip,
      [](PDEElement found, void* data) -> KSBool {
        auto& into = *static_cast<Collected*>(data);
        if (PDEObjectGetType(Object(found)) == kPDEText &&
            into.walker->seen_clip_text_.insert(found).second) {
          into.texts.push_back(found);
        }
        return true;
      },
      &collected);
  for (auto text = collected.texts.rbegin(); text != collected.texts.rend(); ++text) {
    Push(*text, parent, nothing ? ClipRole::kClipsNothing : ClipRole::kClips);
  }
}

bool HTContentWalker::Advance(CosObj content_stream, uint32_t index, InfoForEachChar* record,
                              uint32_t* element_index) {
  if (static_cast<int64_t>(index) <= last_index_) return false;
  last_index_ = index;
  while (true) {
    if (stack_.empty()) return false;
    HTStackElem& top = *stack_.back();
    if (top.kind() == HTStackElem::Kind::kText) {
      if (characters_before_ + top.counted() > index) break;
      characters_before_ += top.counted();
      Pop();
      continue;
    }
    if (!top.HasNext()) {
      Pop();
      continue;
    }
    const PDEElement element = top.Next();
    if (!element) {
      Pop();
      continue;
    }
    const PDEType type = PDEObjectGetType(Object(element));
    // Both what the element holds and the text of its clip are walked with `top` as parent.
    const std::shared_ptr<HTStackElem> parent = stack_.back();
    if (type == kPDEText || type == kPDEContainer || type == kPDEGroup) {
      Push(element, *parent);
    } else if (type == kPDEForm) {
      CosObj form = kCosNullObj;
      PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &form);
      // A form painted several times is counted once, as the drawing counts it.
      if (visited_forms_.insert(form).second) Push(element, *parent);
    }
    // A group may stand only for the clip it holds: text that clips nothing.
    if (type == kPDEText || type == kPDEPath || type == kPDEImage || type == kPDEForm ||
        type == kPDEShading || type == kPDEImageJPX || type == kPDEGroup) {
      PushClipText(element, *parent);
    }
  }
  HTStackElem& top = *stack_.back();
  if (!CosObjEqual(top.content_stream(), content_stream)) return false;
  const uint32_t k = top.CharacterAt(index - characters_before_);
  if (element_index) *element_index = k;
  if (record) HTFillCharacterInfo(PDPageGetDoc(page_), top.text(), top.matrix(), *record, k);
  return true;
}

void HTContentWalker::MarkForRemoval(CosObj content_stream, uint32_t index) {
  uint32_t k = 0;
  if (!Advance(content_stream, index, nullptr, &k)) return;
  HTStackElem& top = *stack_.back();
  // A character that clips does more than show: without it its clip would let other things
  // through, and the page would change. The text of a clip is kept as invisible text, unless
  // nothing is clipped by it.
  PDETextState state{};
  PDETextGetTextState(top.text(), kPDETextByChar, static_cast<int32_t>(k), &state, sizeof state);
  if (!top.clips_nothing() && (top.clips() || state.render_mode >= 4)) return;
  top.MarkForRemoval(k);
  if (!top.clips() && stack_.size() >= 2) TakeClipCopy(*stack_[stack_.size() - 2], top.text(), k);
}

// Text that fills or strokes as it clips has a copy in the clip of an element after it. Where that
// clip clips nothing, the copy of a removed character goes too; where it clips something, the copy
// stays, as clipping text does.
void HTContentWalker::TakeClipCopy(HTStackElem& parent, PDEText text, uint32_t k) {
  const auto index = static_cast<int32_t>(k);
  KSFixedMatrix at;
  PDETextGetMatrix(text, kPDETextByChar, index, &at);
  const int32_t length = PDETextGetText(text, kPDETextByChar, index, nullptr);
  std::array<uint8_t, 256> code{};
  if (length <= 0 || length > static_cast<int32_t>(code.size())) return;
  PDETextGetText(text, kPDETextByChar, index, code.data());
  const auto matches = [&](PDEText copy, int32_t c) {
    KSFixedMatrix m;
    PDETextGetMatrix(copy, kPDETextByChar, c, &m);
    if (std::memcmp(&m, &at, sizeof m) != 0) return false;
    std::array<uint8_t, 256> other{};
    if (PDETextGetText(copy, kPDETextByChar, c, nullptr) != length) return false;
    PDETextGetText(copy, kPDETextByChar, c, other.data());
    return std::equal(code.begin(), code.begin() + length, other.begin());
  };
  for (int32_t i = parent.next(); i < parent.count(); ++i) {
    const PDEElement element = PDEContentGetElem(parent.content(), i);
    const PDEClip clip = element ? PDEElementGetClip(element) : nullptr;
    if (!clip) continue;
    struct Found {
      PDEText text = nullptr;
      int32_t k = -1;
      const decltype(matches)* same;
    } found{nullptr, -1, &matches};
    PDEClipFlattenedEnumElems(
        clip,
        [](PDEElement e, void* data) -> KSBool {
          auto& into = *static_cast<Found*>(data);
          if (into.text || PDEObjectGetType(Object(e)) != kPDEText) return true;
          const auto copy = reinterpret_cast<PDEText>(e);
          for (int32_t c = 0; c < PDETextGetNumChars(copy); ++c) {
            if ((*into.same)(copy, c)) {
              into.text = copy;
              into.k = c;
              return false;
            }
          }
          return true;
        },
        &found);
    if (!found.text) continue;
    if (HoldsClipOnly(element)) parent.AddClipRemoval(found.text, found.k);
    return;
  }
}

void HTFillCharacterInfo(PDDoc doc, PDEText text, const KSFloatMatrix& to_page,
                         InfoForEachChar& record, uint32_t k) {
  const auto index = static_cast<int32_t>(k);
  record.element_index = k;

  KSFixedRect box;
  PDETextGetBBox(text, kPDETextByChar, index, &box);
  const float left = KSFixedToFloat(box.left), right = KSFixedToFloat(box.right);
  const float bottom = KSFixedToFloat(box.bottom), top = KSFixedToFloat(box.top);
  const KSFloatPoint corners[] = {Apply(to_page, left, bottom), Apply(to_page, right, bottom),
                                  Apply(to_page, left, top), Apply(to_page, right, top)};
  record.bounds = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const KSFloatPoint& corner : corners) {
    record.bounds.left = std::min(record.bounds.left, corner.x);
    record.bounds.right = std::max(record.bounds.right, corner.x);
    record.bounds.bottom = std::min(record.bounds.bottom, corner.y);
    record.bounds.top = std::max(record.bounds.top, corner.y);
  }
  KSFixedMatrix matrix;
  PDETextGetMatrix(text, kPDETextByChar, index, &matrix);
  record.origin = Apply(to_page, KSFixedToFloat(matrix.h), KSFixedToFloat(matrix.v));

  const KSErrorCode error = Try([&] {
    const PDFont font =
        PDFontFromCosObj(PDEFontGetCosObj(PDETextGetFont(text, kPDETextByChar, index)));
    record.white_space = false;
    const uint8_t length = CheckedLength(PDETextGetText(text, kPDETextByChar, index, nullptr));
    Require(length <= InfoForEachChar::kMaxUnits, kErrTooComplex);
    std::array<uint8_t, 256> code{};
    PDETextGetText(text, kPDETextByChar, index, code.data());
    record.SetCode({code.data(), length});

    std::array<uint8_t, 2 * InfoForEachChar::kMaxUnits> unicode{};
    const int32_t bytes = PDFontXlateToUCSEx(font, record.code.data(), length, unicode.data(),
                                             static_cast<int32_t>(unicode.size()));
    if (bytes < 1) {
      record.SetText(std::u16string_view(u"."));
      return;
    }
    const uint8_t units = CheckedLength(bytes / 2);
    Require(units <= InfoForEachChar::kMaxUnits, kErrTooComplex);
    std::array<char16_t, InfoForEachChar::kMaxUnits> text_units{};
    for (uint8_t i = 0; i < units; ++i) {
      text_units[i] = static_cast<char16_t>(unicode[2 * i] << 8 | unicode[2 * i + 1]);
    }
    record.SetText({text_units.data(), units});
    if (units == 1) record.white_space = IsWhiteSpace(text_units[0]);
  });
  if (error) {
    merging::LogHandled(doc, error, __FILE__, __LINE__);
    record.SetText(std::u16string_view(u"."));
    record.white_space = false;
  }
}

}  // namespace zolf
