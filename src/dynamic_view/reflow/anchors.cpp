// Computing where annotations point inside the structure and storing it under "VRNL_FT-Annot":
// the content rectangles of a page and the elements that own them, the anchor points of an
// annotation group, the character or point that each anchor meets inside an element, and the
// shared dictionary that the group's annotations keep.
//
// Offsets count Unicode characters as the HTML package writes an element's text: the runs of its
// marked content in order, a container's or a span's replacement text in place of what it covers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "cos/objects/handle.h"
#include "description/structure/structure_nodes.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/spelling.h"
#include "values/geometry/fixed.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/font.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"
#include "zolf/text.h"
#include "zolf/word_finder.h"

namespace zolf::dynamic_view::reflow {
namespace {

using description::CPDFStructure;
using description::CPDFStructureElement;
using StructurePtr = std::shared_ptr<CPDFStructure>;

// The key in each annotation's dictionary that leads to the info dictionary shared by its group.
constexpr const char* kInfoKey = "VRNL_FT-Annot";
constexpr KSFixed kOnePoint = 0x10000;
// Slack around a text run or content rectangle, so that an anchor on the edge of a quad, just
// outside the glyphs, still meets the text.
constexpr KSFixed kHitMargin = 2 * kOnePoint;
// Runs of one element that lie no further apart than this are gathered into one rectangle.
constexpr KSFixed kMergeMargin = 25 * kOnePoint;
// A search ends at a distance below this, in whole points (or, for the nearest rectangle, in
// 16.16 units).
constexpr int64_t kCloseEnough = 3;

bool IsSet(CosObj obj) { return CosObjGetType(obj) != kCosNull; }

// Gives a null object when `dict` is no dictionary, so callers can look up entries of whatever
// they were handed without testing it first.
CosObj Entry(CosObj dict, const char* key) {
  return CosObjGetType(dict) == kCosDict ? CosDictGetKeyString(dict, key) : CosNewNull();
}

// Anything but a name gives the empty string, which then equals none of the names it is compared
// with.
std::string NameOf(CosObj value) {
  if (CosObjGetType(value) != kCosName) return {};
  const char* text = KSAtomGetString(CosNameValue(value));
  return text ? text : "";
}

// {left, top, right, bottom} with top above bottom.
KSFixedRect Normal(KSFixedRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  return r;
}

// Expects a rectangle from Normal: top rises and bottom falls, since v grows upwards. The sums are
// made in 64 bits and clamped, so a box at the end of the fixed range does not wrap round.
KSFixedRect Grown(const KSFixedRect& r, KSFixed by) {
  auto add = [](KSFixed a, int64_t b) {
    return static_cast<KSFixed>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
  };
  return {add(r.left, -by), add(r.top, by), add(r.right, by), add(r.bottom, -by)};
}

// The edges count as inside. A rectangle whose sides are swapped holds nothing, so boxes go
// through Normal first.
bool Holds(const KSFixedRect& r, KSFixedPoint p) {
  return p.h >= r.left && p.h <= r.right && p.v >= r.bottom && p.v <= r.top;
}

// Rectangles that only touch count as overlapping.
bool Overlaps(const KSFixedRect& a, const KSFixedRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

KSFixedRect Union(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool HasArea(const KSFixedRect& r) { return r.right > r.left && r.top > r.bottom; }

// A 16.16 distance in whole points, rounded.
int64_t WholePoints(int64_t fixed) { return (fixed + kOnePoint / 2) / kOnePoint; }

// The result stays in 16.16 units but in 64 bits, since the difference of two fixed numbers can
// exceed 32.
int64_t Manhattan(KSFixedPoint a, KSFixedPoint b) {
  return std::llabs(static_cast<int64_t>(a.h) - b.h) + std::llabs(static_cast<int64_t>(a.v) - b.v);
}

// The four corners are summed in 64 bits, because four fixed numbers can overflow 32, and
// averaged; the corners may therefore come in any order.
KSFixedPoint Centre(const KSFixedQuad& q) {
  const int64_t h = static_cast<int64_t>(q.tl.h) + q.tr.h + q.bl.h + q.br.h;
  const int64_t v = static_cast<int64_t>(q.tl.v) + q.tr.v + q.bl.v + q.br.v;
  return {static_cast<KSFixed>(h / 4), static_cast<KSFixed>(v / 4)};
}

KSFixedPoint Centre(const KSFixedRect& r) {
  return {static_cast<KSFixed>((static_cast<int64_t>(r.left) + r.right) / 2),
          static_cast<KSFixed>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
}

// (value - low) / (high - low) x 100, each step in saturating 16.16 arithmetic, as a double.
double Percent(KSFixed value, KSFixed low, KSFixed high) {
  const KSFixed span = SaturateFixed(static_cast<int64_t>(high) - low);
  // A box with no extent gives 0 instead of a division by zero. Otherwise a value of 150 between
  // 100 and 300 gives 50 / 200 = 0.25, and so 25. A value outside the box gives less than 0 or
  // more than 100.
  if (span == 0) return 0.0;
  const KSFixed ratio = KSFixedDiv(SaturateFixed(static_cast<int64_t>(value) - low), span);
  return KSFixedToDouble(KSFixedMul(ratio, KSFixedFromInt(100)));
}

// --- Counting characters as the HTML package does ---

// The Unicode characters that codes of a font stand for (a surrogate pair counting one).
int32_t CountCharacters(PDFont font, const uint8_t* codes, int32_t length) {
  if (!font || length <= 0) return 0;
  // The first call, without a buffer, only asks for the size; a negative answer is taken by its
  // magnitude.
  int32_t needed = PDFontXlateToUCS(font, codes, length, nullptr, 0);
  if (needed < 0) needed = -needed;
  if (needed <= 0) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(needed) + 1, 0);
  // Clamped to the buffer's size, so the loop below reads no further than what was allocated.
  const int32_t written =
      std::clamp(PDFontXlateToUCS(font, codes, length, out.data(), needed), 0, needed);
  // A leading byte order mark, FE FF, is no character of the text and is skipped.
  size_t start = written >= 2 && out[0] == 0xFE && out[1] == 0xFF ? 2 : 0;
  int32_t count = 0;
  for (size_t i = start; i + 1 < static_cast<size_t>(written); i += 2) {
    const uint32_t unit = static_cast<uint32_t>(out[i] << 8 | out[i + 1]);
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    // A high surrogate followed by a low one is stepped over as a pair: D83D DE00 takes four bytes
    // and counts one. A high surrogate without its partner counts one by itself.
    if (high && i + 3 < static_cast<size_t>(written)) {
      const uint32_t next = static_cast<uint32_t>(out[i + 2] << 8 | out[i + 3]);
      if (next >= 0xDC00 && next < 0xE000) i += 2;
    }
    ++count;
  }
  return count;
}

PDFont FontOf(PDEText text, uint32_t flags, int32_t index) {
  return PDFontFromCosObj(PDEFontGetCosObj(PDETextGetFont(text, flags, index)));
}

// The font is fetched with the same flags and index as the bytes, since the count depends on how
// that run's or character's font maps its codes.
int32_t CountOf(PDEText text, uint32_t flags, int32_t index) {
  const int32_t length = PDETextGetText(text, flags, index, nullptr);
  if (length <= 0) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 2, 0);
  PDETextGetText(text, flags, index, bytes.data());
  return CountCharacters(FontOf(text, flags, index), bytes.data(), length);
}

int32_t CountText(CosObj string) {
  if (CosObjGetType(string) != kCosString) return 0;
  int32_t length = 0;
  const char* bytes = CosStringValue(string, &length);
  if (!bytes || length <= 0) return 0;
  KSText text = KSTextFromSizedPDText(bytes, length);
  const ScopeExit destroy([&] { KSTextDestroy(text); });
  char* utf8 = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  const ScopeExit release([&] { KSfree(utf8); });
  int32_t count = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: C3 A9 is two bytes
  // but one character.
  for (const char* c = utf8; c && *c; ++c) count += (static_cast<uint8_t>(*c) & 0xC0) != 0x80;
  return count;
}

// --- Measuring a point inside an element ---

struct Result {
  // 0 means nothing was found, 1 a character offset in text, 3 a place in a box. Merge takes 2 as
  // carrying both an offset and a place.
  int32_t kind = 0;
  // Starts at the maximum so that the first real candidate wins.
  int64_t distance = std::numeric_limits<int64_t>::max();
  int32_t offset = -1;
  // Percentages of the box's width and height, measured from its left and bottom edges.
  double left = 0.0, bottom = 0.0;
  // Filled in by ResultAt or Nearest; Measure leaves it null.
  CosObj element = CosNewNull();
};

// Walks an element's content in order with two running values: the characters passed so far and
// the best place found so far. Content that the point misses must still be counted, because the
// offset of later text depends on it. The walk ends early once a place is close enough, when the
// count is no longer needed.
class Measure {
 public:
  Measure(int32_t page, KSFixedPoint point) : page_(page), point_(point) {}

  // The best place of the point inside the element, its offsets from the element's start.
  Result Of(const CPDFStructureElement& element) {
    // ResultAt uses one Measure for several elements, so the count and the best place start afresh
    // for each.
    counted_ = 0;
    best_ = {};
    Element(element, 0);
    return best_;
  }

 private:
  bool Done() const { return best_.kind != 0 && best_.distance < kCloseEnough; }

  // The comparison is strict, so of two equally near places the earlier in the walk is kept.
  void Offer(const Result& result) {
    if (result.kind != 0 && result.distance < best_.distance) best_ = result;
  }

  void Element(const CPDFStructure& element, int depth) {
    // Bounds the recursion, however deeply the structure is nested.
    if (depth > limits::kHtmlTranslationDepth) return;
    const CosObj actual = Entry(element.GetDictionary(), "ActualText");
    const std::string type = NameOf(Entry(element.GetDictionary(), "S"));
    // A Span with replacement text below the starting element counts as that text, and its own
    // content is not measured. At depth 0 the element is itself the one being measured, so its
    // content is walked.
    if (depth > 0 && type == "Span" && CountText(actual) > 0) {
      counted_ += CountText(actual);
      return;
    }
    const int32_t kids = element.GetNumKids();
    for (int32_t i = 0; i < kids && !Done(); ++i) {
      const StructurePtr kid = description::KidOrNone(element, i);
      if (!kid) continue;
      if (kid->GetNodeKind() == CPDFStructure::kElement) {
        Element(*kid, depth + 1);
      } else if (kid->GetNodeKind() == CPDFStructure::kContent) {
        MarkedContent(*kid);
      }
    }
  }

  void MarkedContent(const CPDFStructure& kid) {
    const auto container = kid.GetContentElement();
    if (!container) return;
    // Replacement text on the container stands for its content: it moves the count on, but no
    // point can be found inside it.
    if (container->HasActualText()) {
      std::string text;
      container->GetActualText().GetUTF8(text);
      for (const char c : text) counted_ += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
      return;
    }
    const uint32_t page = kid.GetPageNumber();
    // An unknown page becomes -1, which differs from the anchor's page, so such content is counted
    // but not measured.
    const int32_t on = page == CPDFStructure::kUnknownPage ? -1 : static_cast<int32_t>(page);
    Content(container->GetContent(), on, 0);
  }

  // Nested containers and forms are entered in place, which keeps the count in content order. The
  // page passes down unchanged, since content inside a form is drawn on the page that holds the
  // form.
  void Content(PDEContent content, int32_t page, int depth) {
    if (!content || depth > limits::kContentNesting) return;
    const int32_t count = PDEContentGetNumElems(content);
    for (int32_t i = 0; i < count && !Done(); ++i) {
      const PDEElement member = PDEContentGetElem(content, i);
      if (!member) continue;
      switch (PDEObjectGetType(reinterpret_cast<PDEObject>(member))) {
        case kPDEText:
          Text(reinterpret_cast<PDEText>(member), page);
          break;
        case kPDEImage:
          // Images and paths add no characters, so on other pages they can be ignored altogether.
          if (page == page_) Image(member);
          break;
        case kPDEPath:
          // The whole content list goes along, not just this member, because the list's joint
          // bounds are what is measured.
          if (page == page_) Path(content, count);
          break;
        case kPDEContainer:
          Content(PDEContainerGetContent(reinterpret_cast<PDEContainer>(member)), page, depth + 1);
          break;
        case kPDEForm: {
          const PDEContent inner = PDEFormGetContent(reinterpret_cast<PDEForm>(member));
          // The form's content is released here, even when the walk inside raises an error; a
          // container's content is not released.
          const ScopeExit release([&] {
            if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
          });
          Content(inner, page, depth + 1);
          break;
        }
        default:
          break;
      }
    }
  }

  void Text(PDEText text, int32_t page) {
    const int32_t runs = PDETextGetNumRuns(text);
    // Text on a later page is neither counted nor measured.
    if (page >= 0 && page > page_) return;
    // Text on an earlier or unknown page cannot be hit, but its characters come into the offset.
    if (page != page_) {
      for (int32_t run = 0; run < runs; ++run) counted_ += CountOf(text, kPDETextByRun, run);
      return;
    }
    const int32_t chars = PDETextGetNumChars(text);
    int32_t first_char = 0;
    for (int32_t run = 0; run < runs; ++run) {
      // Finds the characters of this run by moving on from where the last run ended; `first_char`
      // must therefore be set on both ways out of the loop body.
      int32_t end_char = first_char;
      while (end_char < chars && PDETextGetRunForChar(text, end_char) == run) ++end_char;
      KSFixedRect box;
      PDETextGetBBox(text, kPDETextByRun, run, &box);
      // A run that the point misses is counted as a whole, which spares measuring its characters
      // one by one.
      if (!Holds(Grown(Normal(box), kHitMargin), point_)) {
        counted_ += CountOf(text, kPDETextByRun, run);
        first_char = end_char;
        continue;
      }
      Result found;
      found.kind = 1;
      // Looks for the character whose centre is nearest to the point.
      for (int32_t c = first_char; c < end_char; ++c) {
        KSFixedQuad quad;
        PDETextGetQuad(text, kPDETextByChar, c, &quad);
        const KSFixedPoint centre = Centre(quad);
        const int64_t distance = WholePoints(Manhattan(point_, centre));
        // One character code can stand for several Unicode characters, such as a ligature for two,
        // so the step is not always 1.
        const int32_t units = CountOf(text, kPDETextByChar, c);
        if (distance < found.distance) {
          found.distance = distance;
          // Right of the centre the place is after the character, otherwise before it. With 10
          // characters counted and a centre at h = 100, a point at 103 gives offset 11 and one at
          // 97 gives 10.
          found.offset = counted_ + (point_.h > centre.h ? units : 0);
        }
        // Added only after the offset is taken, since `counted_` must be the number of characters
        // before this one.
        counted_ += units;
      }
      // The offset is still -1 when the run had no characters to compare.
      if (found.offset >= 0) Offer(found);
      first_char = end_char;
    }
  }

  void Image(PDEElement image) {
    KSFixedRect box;
    PDEElementGetBBox(image, &box);
    box = Normal(box);
    // No margin is allowed here, unlike for text: the point must lie in the image's box itself.
    if (!Holds(box, point_)) return;
    Result found;
    found.kind = 3;
    // Distance 0 beats any place that is further off and ends the walk.
    found.distance = 0;
    if (HasArea(box)) {
      found.left = Percent(point_.h, box.left, box.right);
      found.bottom = Percent(point_.v, box.bottom, box.top);
    }
    Offer(found);
  }

  // A path is measured by the bounds of the content that holds it.
  void Path(PDEContent group, int32_t members) {
    // Inside-out bounds, so that the first Union yields just the first box. If no member has a
    // box, they stay inside out, hold no point, and the test below returns.
    KSFixedRect bounds{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (int32_t i = 0; i < members; ++i) {
      const PDEElement member = PDEContentGetElem(group, i);
      if (!member) continue;
      KSFixedRect box;
      // A member whose box cannot be had is left out of the bounds and does not end the measuring.
      if (Try([&] { PDEElementGetBBox(member, &box); }) != kNoError) continue;
      bounds = Union(bounds, Normal(box));
    }
    if (!Holds(bounds, point_)) return;
    Result found;
    found.kind = 3;
    // The distance is taken from the centre of the bounds, with 5 added when other members share
    // them. A lone path 2 points away gives 2 and ends the search; in a list of three members it
    // gives 7, so the search goes on and nearer text can win.
    found.distance = WholePoints(Manhattan(point_, Centre(bounds))) + (members > 1 ? 5 : 0);
    if (HasArea(bounds)) {
      found.left = Percent(point_.h, bounds.left, bounds.right);
      found.bottom = Percent(point_.v, bounds.bottom, bounds.top);
    }
    Offer(found);
  }

  const int32_t page_;
  const KSFixedPoint point_;
  int32_t counted_ = 0;
  Result best_;
};

// --- Content rectangles of a page ---

struct ContentRect {
  KSFixedRect box;
  CosObj element;
};

// Lists the boxes of a page's content, each with the structure element that owns it, in content
// order. ResultAt uses the list to choose which elements are worth measuring.
class RectCollector {
 public:
  // `root_` stays null unless the document gives a structure tree root; InFigure tests for that
  // before comparing.
  RectCollector(PDPage page, std::vector<ContentRect>& out) : out_(out) {
    PDDocGetStructTreeRoot(PDPageGetDoc(page), &root_);
  }

  // `element` is the structure element in force, null until marked content names one. `owner` is
  // the page or form stream against which marked content identifiers are looked up. The two change
  // independently on the way down.
  void Walk(PDEContent content, CosObj element, CosObj owner, int depth) {
    if (!content || depth > limits::kContentNesting) return;
    const int32_t count = PDEContentGetNumElems(content);
    for (int32_t i = 0; i < count; ++i) {
      const PDEElement member = PDEContentGetElem(content, i);
      if (!member) continue;
      // One element's failure leaves the others to be collected.
      (void)Try([&] { One(member, element, owner, depth); });
    }
  }

 private:
  void Add(const KSFixedRect& box, CosObj element) { out_.push_back({Normal(box), element}); }

  void One(PDEElement member, CosObj element, CosObj owner, int depth) {
    switch (PDEObjectGetType(reinterpret_cast<PDEObject>(member))) {
      case kPDEPlace:
      case kPDEUnknown:
        return;
      case kPDEText: {
        // Text that belongs to no element cannot be pointed at and is left out.
        if (!IsSet(element)) return;
        const PDEText text = reinterpret_cast<PDEText>(member);
        const int32_t runs = PDETextGetNumRuns(text);
        for (int32_t run = 0; run < runs; ++run) {
          KSFixedRect box;
          PDETextGetBBox(text, kPDETextByRun, run, &box);
          box = Normal(box);
          if (!out_.empty() && CosObjEqual(out_.back().element, element) &&
              Overlaps(box, Grown(out_.back().box, kMergeMargin))) {
            out_.back().box = Union(out_.back().box, box);
          } else {
            Add(box, element);
          }
        }
        return;
      }
      case kPDEPath:
        // Paths count only inside a figure, so that rules and borders around ordinary text do not
        // become targets.
        if (CosObjGetType(element) == kCosDict && InFigure(element)) Box(member, element);
        return;
      case kPDEImage:
      case kPDEPS:
      case kPDEXObject:
      case kPDEShading:
        if (CosObjGetType(element) == kCosDict) Box(member, element);
        return;
      case kPDEForm: {
        const PDEForm form = reinterpret_cast<PDEForm>(member);
        CosObj stream = CosNewNull();
        PDEFormGetCosObj(form, &stream);
        // A form with StructParents has marked content identifiers of its own, so its stream
        // becomes the owner; in any other form they still belong to the outer owner.
        const bool own_parents = IsSet(Entry(CosStreamDict(stream), "StructParents"));
        const PDEContent inner = PDEFormGetContent(form);
        const ScopeExit release([&] {
          if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
        });
        Walk(inner, element, own_parents ? stream : owner, depth + 1);
        return;
      }
      case kPDEContainer: {
        const PDEContainer container = reinterpret_cast<PDEContainer>(member);
        CosObj dict = CosNewNull();
        KSBool is_inline = false;
        PDEContainerGetDict(container, &dict, &is_inline);
        CosObj current = element;
        // Only a container with an integer MCID can change the element. If its parent cannot be
        // found, the enclosing element stays in force.
        if (CosObjGetType(Entry(dict, "MCID")) == kCosInteger) {
          PDSElement parent = CosNewNull();
          if (Try([&] { PDSMCGetParent(owner, container, &parent); }) == kNoError) current = parent;
        }
        Walk(PDEContainerGetContent(container), current, owner, depth + 1);
        return;
      }
      case kPDEGroup:
        // A group has no element of its own and passes on the one in force.
        Walk(PDEGroupGetContent(reinterpret_cast<PDEGroup>(member)), element, owner, depth + 1);
        return;
      default:
        KSAssertFailed(__FILE__, __LINE__, "false");
        return;
    }
  }

  void Box(PDEElement member, CosObj element) {
    KSFixedRect box;
    PDEElementGetBBox(member, &box);
    Add(box, element);
  }

  // Whether a Figure, or something that is no element, stands between the element and the root.
  bool InFigure(CosObj element) const {
    CosObj at = element;
    // The step limit ends a chain of parents that loops back on itself, with the answer false.
    for (int depth = 0; depth < limits::kHtmlTranslationDepth; ++depth) {
      // Tested before anything else, because the root is a dictionary too and would otherwise be
      // taken for one more element.
      if (IsSet(root_) && CosObjEqual(at, root_)) return false;
      if (CosObjGetType(at) != kCosDict) return true;
      if (NameOf(Entry(at, "S")) == "Figure") return true;
      at = Entry(at, "P");
    }
    return false;
  }

  PDSTreeRoot root_ = CosNewNull();
  // Belongs to the caller and must outlive the collector.
  std::vector<ContentRect>& out_;
};

// --- Anchors ---

struct Anchor {
  int32_t page;
  KSFixedPoint point;
};

// The page that the annotation's P names, else the first page that lists it; -1 for none.
int32_t PageOf(PDDoc doc, CosObj annot) {
  const CosObj page = Entry(annot, "P");
  if (CosObjGetType(page) == kCosDict) {
    // A number below 0 means that P leads to no page of use, and the pages' own lists are searched
    // instead.
    const int32_t number = PDPageNumFromCosObj(page);
    if (number >= 0) return number;
  }
  const int32_t pages = PDDocGetNumPages(doc);
  for (int32_t p = 0; p < pages; ++p) {
    const CosObj listed = Entry(PDDocGetPageObjByNum(doc, p), "Annots");
    if (CosObjGetType(listed) != kCosArray) continue;
    for (int32_t i = 0; i < CosArrayLength(listed); ++i) {
      if (CosObjEqual(CosArrayGet(listed, i), annot)) return p;
    }
  }
  return -1;
}

// An annotation without a QuadPoints array gives no quads, which AnchorsOf takes as having nothing
// to anchor.
std::vector<KSFixedQuad> QuadsOf(CosObj annot) {
  std::vector<KSFixedQuad> quads;
  const CosObj points = Entry(annot, "QuadPoints");
  if (CosObjGetType(points) != kCosArray) return quads;
  auto at = [&](int32_t i) -> KSFixed {
    const CosObj number = CosArrayGet(points, i);
    const CosType type = CosObjGetType(number);
    // A point past what a fixed number holds is taken at its nearest end, as a Rect is.
    return type == kCosInteger || type == kCosReal ? KSDoubleToFixed(CosDoubleValue(number)) : 0;
  };
  const int32_t length = CosArrayLength(points);
  // Numbers left over after the last full eight are ignored: 19 numbers give two quads, and the
  // last three are dropped.
  for (int32_t i = 0; i + 8 <= length; i += 8) {
    quads.push_back({{at(i), at(i + 1)},
                     {at(i + 2), at(i + 3)},
                     {at(i + 4), at(i + 5)},
                     {at(i + 6), at(i + 7)}});
  }
  return quads;
}

// Sums in 64 bits to avoid overflow. The list must not be empty, since its size is the divisor.
KSFixed Average(std::initializer_list<KSFixed> values) {
  int64_t sum = 0;
  for (const KSFixed v : values) sum += v;
  return static_cast<KSFixed>(sum / static_cast<int64_t>(values.size()));
}

// The place in reading order of the word under a quad: the one under its centre, else, since
// the centre of a quad over two words falls between them, the one just inside its left end or
// right end; -1 for none. The centre alone is not enough: a quad over no word there would follow
// every other, and a highlight whose first line is such a quad would run backwards, from its last
// line to its first, a range that a reader takes for empty or backwards.
int32_t WordUnder(PDWordFinder finder, int32_t page, const KSFixedQuad& quad) {
  const KSFixed y = Average({quad.tl.v, quad.tr.v, quad.bl.v, quad.br.v});
  const KSFixed left = Average({quad.tl.h, quad.bl.h});
  const KSFixed right = Average({quad.tr.h, quad.br.h});
  // At most one point, or a quarter of the width for a narrow quad: one 2 points wide is probed
  // half a point inside each end, so the probes do not cross.
  const KSFixed inset = std::min<KSFixed>(kOnePoint, std::abs(right - left) / 4);
  // In a quad whose right side lies left of its left side the step is negated, so both probes
  // still fall inside.
  const KSFixed step = right >= left ? inset : -inset;
  const KSFixedPoint probes[] = {Centre(quad), {left + step, y}, {right - step, y}};
  for (const KSFixedPoint& probe : probes) {
    int32_t word = -1;
    int32_t glyph = 0;
    if (PDWordFinderWordAtPoint(finder, page, probe, &word, &glyph)) return word;
  }
  return -1;
}

// The quads in reading order, by the word under each; those over no word follow, in their order.
void ReadingOrder(PDDoc doc, int32_t page, std::vector<KSFixedQuad>& quads) {
  // One quad needs no order, and without a page no words can be looked up; the quads then stay as
  // they are.
  if (quads.size() < 2 || page < 0) return;
  PDWordFinder finder = PDDocGetWordFinder(doc, kPDWordFinderLatestVersion);
  if (!finder) return;
  std::vector<std::pair<int64_t, KSFixedQuad>> keyed;
  for (const KSFixedQuad& quad : quads) {
    const int32_t word = WordUnder(finder, page, quad);
    // The largest key puts a quad over no word after those that have one, and the stable sort
    // keeps such quads in their own order.
    keyed.emplace_back(word < 0 ? std::numeric_limits<int64_t>::max() : word, quad);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < quads.size(); ++i) quads[i] = keyed[i].second;
}

KSFixed MiddleY(const KSFixedQuad& q) { return Average({q.tl.v, q.tr.v, q.bl.v, q.br.v}); }

// Gives one anchor for an annotation that marks a spot and two for a text markup, the start and
// then the end; Merge relies on that order. The first annotation's subtype decides for the whole
// group, which must not be empty. Other subtypes give no anchors.
std::vector<Anchor> AnchorsOf(PDDoc doc, const std::vector<PDAnnot>& group) {
  std::vector<Anchor> anchors;
  const CosObj first = PDAnnotGetCosObj(group.front());
  const std::string subtype = NameOf(Entry(first, "Subtype"));
  static const char* const kCentred[] = {"Text", "Caret",   "Circle", "FreeText",
                                         "Ink",  "Polygon", "Stamp",  "Square"};
  static const char* const kMarkup[] = {"Highlight", "Squiggly", "StrikeOut", "Underline"};
  auto is = [&](const auto& list) {
    return std::ranges::any_of(list, [&](const char* name) { return subtype == name; });
  };
  if (is(kCentred)) {
    KSFixedRect rect;
    // The centre of the first annotation's rectangle speaks for the group; the other members are
    // not consulted.
    PDAnnotGetRect(group.front(), &rect);
    anchors.push_back({PageOf(doc, first),
                       {static_cast<KSFixed>((static_cast<int64_t>(rect.left) + rect.right) / 2),
                        static_cast<KSFixed>((static_cast<int64_t>(rect.top) + rect.bottom) / 2)}});
    return anchors;
  }
  if (!is(kMarkup)) return anchors;
  const int32_t first_page = PageOf(doc, first);
  std::vector<KSFixedQuad> quads = QuadsOf(first);
  if (quads.empty()) return anchors;
  ReadingOrder(doc, first_page, quads);
  const KSFixedQuad& q = quads.front();
  // The middle of the left edge of the first quad, which is where the marked text begins.
  anchors.push_back({first_page, {Average({q.tl.h, q.bl.h}), MiddleY(q)}});
  const CosObj last = PDAnnotGetCosObj(group.back());
  // A group of one reuses the page and the quads found above, which are already in reading order.
  const int32_t last_page = group.size() == 1 ? first_page : PageOf(doc, last);
  std::vector<KSFixedQuad> last_quads = group.size() == 1 ? quads : QuadsOf(last);
  if (last_quads.empty()) {
    // Without quads on the last annotation the end falls back to the start, so there are still two
    // anchors.
    anchors.push_back(anchors.front());
    return anchors;
  }
  // Quads are sorted within one annotation only; the order of the annotations is taken from the
  // group.
  if (group.size() > 1) ReadingOrder(doc, last_page, last_quads);
  const KSFixedQuad& e = last_quads.back();
  // The middle of the right edge of the last quad, where the marked text ends.
  anchors.push_back({last_page, {Average({e.tr.h, e.br.h}), MiddleY(e)}});
  return anchors;
}

// --- The pass over a group ---

// The page in hand, its content and rectangles; released on the way out.
class PageInHand {
 public:
  explicit PageInHand(PDDoc doc) : doc_(doc) {}
  ~PageInHand() { Drop(); }
  // The destructor releases the page, so a copy would release it a second time.
  PageInHand(const PageInHand&) = delete;
  PageInHand& operator=(const PageInHand&) = delete;

  // A number below 0, for an annotation on no page, is refused as acquiring any page out of range
  // is, and the call fails with nothing stored.
  void Take(int32_t number) {
    // The previous page is let go first. If acquiring the new one fails, `page_` and `content_`
    // are null and the destructor has nothing to release.
    Drop();
    number_ = number;
    page_ = PDDocAcquirePage(doc_, number);
    content_ = PDPageAcquirePDEContent(page_, nullptr);
    RectCollector collector(page_, rects_);
    // The walk begins outside any element, with the page as owner of its marked content.
    collector.Walk(content_, CosNewNull(), PDPageGetCosObj(page_), 0);
  }

  int32_t number() const { return number_; }
  const std::vector<ContentRect>& rects() const { return rects_; }

 private:
  void Drop() {
    rects_.clear();
    // The content goes before the page, since releasing it needs the page. Both pointers are then
    // cleared, so that a second Drop does nothing.
    if (content_) PDPageReleasePDEContent(page_, nullptr);
    if (page_) PDPageRelease(page_);
    content_ = nullptr;
    page_ = nullptr;
  }

  PDDoc doc_;
  int32_t number_ = -1;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
  std::vector<ContentRect> rects_;
};

double Distance(const KSFixedRect& r, KSFixedPoint p) {
  const double dx = p.h < r.left    ? r.left - static_cast<double>(p.h)
                    : p.h > r.right ? static_cast<double>(p.h) - r.right
                                    : 0.0;
  const double dy = p.v < r.bottom ? r.bottom - static_cast<double>(p.v)
                    : p.v > r.top  ? static_cast<double>(p.v) - r.top
                                   : 0.0;
  return std::sqrt(dx * dx + dy * dy);
}

// Used when no element could be measured at the point. The place is given in percentages of the
// nearest rectangle and may lie outside 0 to 100: 10 points left of a box 100 points wide gives
// -10. `distance` keeps its starting value, as the comparison uses `best`.
Result Nearest(const std::vector<ContentRect>& rects, KSFixedPoint point) {
  Result found;
  double best = std::numeric_limits<double>::infinity();
  for (const ContentRect& rect : rects) {
    // A box without area has no width or height to take a percentage of.
    if (!HasArea(rect.box)) continue;
    const double distance = Distance(rect.box, point);
    if (distance >= best) continue;
    best = distance;
    found.kind = 3;
    found.element = rect.element;
    found.left = Percent(point.h, rect.box.left, rect.box.right);
    found.bottom = Percent(point.v, rect.box.bottom, rect.box.top);
    if (distance < kCloseEnough) break;
  }
  return found;
}

Result ResultAt(PDDoc doc, const std::vector<ContentRect>& rects, const Anchor& anchor,
                bool fallback) {
  // The elements whose rectangles the point meets, each once and in content order. One element can
  // have several rectangles, and measuring it again would give the same answer.
  std::vector<CosObj> hit;
  for (const ContentRect& rect : rects) {
    if (!Holds(Grown(rect.box, kHitMargin), anchor.point)) continue;
    if (std::ranges::none_of(hit, [&](CosObj e) { return CosObjEqual(e, rect.element); })) {
      hit.push_back(rect.element);
    }
  }
  Result best;
  Measure measure(anchor.page, anchor.point);
  for (const CosObj element : hit) {
    if (CosObjGetType(element) != kCosDict) continue;
    const CPDFStructureElement node(doc, element);
    Result result = measure.Of(node);
    result.element = element;
    // A tie goes to the element met first.
    if (result.kind != 0 && result.distance < best.distance) best = result;
    if (best.kind != 0 && best.distance < kCloseEnough) break;
  }
  if (best.kind != 0) return best;
  // Without the fallback the empty result makes the selector invalid, so none is written.
  return fallback ? Nearest(rects, anchor.point) : Result{};
}

// Offsets of -1 mean not yet set: Merge fills them in, and IsValid refuses a text selector that
// still has them.
DVStructSelector Empty() { return {CosNewNull(), CosNewNull(), 0, -1, -1, 0.0, 0.0}; }

// Both ends must have an element, and a text selector both offsets as well. The percentages need
// no test, as any value is allowed.
bool IsValid(const DVStructSelector& s) {
  if (CosObjGetType(s.start_element) == kCosNull || CosObjGetType(s.end_element) == kCosNull) {
    return false;
  }
  return (s.kind == 1 && s.start_offset >= 0 && s.end_offset >= 0) || s.kind == 2 || s.kind == 3;
}

// Two null objects count as the same, without being passed to CosObjEqual.
bool SameElement(CosObj a, CosObj b) {
  return CosObjGetType(a) == CosObjGetType(b) &&
         (CosObjGetType(a) == kCosNull || CosObjEqual(a, b));
}

KSFixed ToFixed(double value) {
  // Rounds to the nearest 16.16 value and clamps to its range: 12.5 becomes 819200.
  return static_cast<KSFixed>(std::clamp(std::llround(value * kOnePoint),
                                         static_cast<long long>(INT32_MIN),
                                         static_cast<long long>(INT32_MAX)));
}

// A percentage as the file keeps it: stored as a fixed number, whose real is written to the
// fewest digits that reals are written with. Two that are written alike are the same point, so
// one read back from a saved file is not taken for a new one.
String Written(double percent) {
  String text;
  AppendReal(text, KSFixedToDouble(ToFixed(percent)), cos_handle::kMinDigits);
  return text;
}

// The percentages are compared as written text, because a computed double rarely equals exactly
// the one read back.
bool Same(const DVStructSelector& a, const DVStructSelector& b) {
  return SameElement(a.start_element, b.start_element) &&
         SameElement(a.end_element, b.end_element) && a.kind == b.kind &&
         a.start_offset == b.start_offset && a.end_offset == b.end_offset &&
         Written(a.left_offset) == Written(b.left_offset) &&
         Written(a.bottom_offset) == Written(b.bottom_offset);
}

// Whether `info` already lists the group's annotations, in order, and each of them points to it.
bool HoldsGroup(CosObj info, const std::vector<PDAnnot>& group) {
  const CosObj annots = Entry(info, "Annots");
  if (CosObjGetType(annots) != kCosArray || CosArrayLength(annots) != std::ssize(group)) {
    return false;
  }
  for (int32_t i = 0; i < std::ssize(group); ++i) {
    const CosObj annot = PDAnnotGetCosObj(group[i]);
    // Both directions must agree: the list names the annotation and the annotation points back to
    // this very dictionary.
    if (!CosObjEqual(CosArrayGet(annots, i), annot) || !CosObjEqual(Entry(annot, kInfoKey), info)) {
      return false;
    }
  }
  return true;
}

CosObj Store(CosDoc cos, const std::vector<PDAnnot>& group, const DVStructSelector& selector) {
  const CosObj first = PDAnnotGetCosObj(group.front());
  const CosObj existing = Entry(first, kInfoKey);
  // What is stored is kept when it says the same of the same group; a group that another
  // annotation joins is stored again, so that the newcomer points to it too.
  if (CosObjGetType(existing) == kCosDict && HoldsGroup(existing, group)) {
    DVStructSelector stored = Empty();
    // Returning here changes nothing and sends no notifications, so asking again for an unchanged
    // group leaves the document as it was.
    if (DVStructInfoReadSelector(existing, &stored) && Same(stored, selector)) return existing;
  }
  // The list comes first: an annotation that cannot join it fails the call before anything changes.
  const CosObj annots = CosNewArray(cos, false, static_cast<int32_t>(group.size()));
  for (const PDAnnot annot : group)
    CosArrayInsert(annots, CosArrayLength(annots), PDAnnotGetCosObj(annot));
  // An existing dictionary is updated in place. A new one is made indirect, since several
  // annotations will refer to it.
  const CosObj info = CosObjGetType(existing) == kCosDict ? existing : CosNewDict(cos, true, 2);
  // Without a valid selector the group's list and the links to it are stored all the same.
  if (IsValid(selector)) {
    const CosObj entry = CosNewDict(cos, false, 4);
    CosDictPutKeyString(entry, "StartStructElem", selector.start_element);
    // Text keeps both elements and both offsets; a place in a box keeps the start element and its
    // percentages.
    if (selector.kind == 1) {
      CosDictPutKeyString(entry, "EndStructElem", selector.end_element);
      CosDictPutKeyString(entry, "StartOffset", CosNewInteger(cos, false, selector.start_offset));
      CosDictPutKeyString(entry, "EndOffset", CosNewInteger(cos, false, selector.end_offset));
    } else if (selector.kind == 3) {
      CosDictPutKeyString(entry, "LeftOffset",
                          CosNewFixed(cos, false, ToFixed(selector.left_offset)));
      CosDictPutKeyString(entry, "BottomOffset",
                          CosNewFixed(cos, false, ToFixed(selector.bottom_offset)));
    }
    CosDictPutKeyString(info, "Selector", entry);
  }
  CosDictPutKeyString(info, "Annots", annots);
  const KSAtom key = KSAtomFromString(kInfoKey);
  for (const PDAnnot annot : group) {
    PDAnnotNotifyWillChange(annot, key);
    // The error is held back so that the change notification is closed, with its code, before the
    // error goes on. Annotations handled before the failing one keep their new link.
    const KSErrorCode code =
        Try([&] { CosDictPutKeyString(PDAnnotGetCosObj(annot), kInfoKey, info); });
    PDAnnotNotifyDidChange(annot, key, code);
    RaiseIfError(code);
  }
  return info;
}

// Takes in one anchor's result at a time, in order. The first sets the start and each later one
// moves the end: offsets 4 and 19 give a start of 4 and an end of 19. A single anchor sets both
// alike. If the last anchor finds nothing, the kind is 0 and the end element null, so the selector
// is invalid.
void Merge(DVStructSelector& selector, const Result& result) {
  selector.kind = result.kind;
  if (!IsSet(selector.start_element) && IsSet(result.element)) {
    selector.start_element = result.element;
  }
  selector.end_element = result.element;
  if (result.kind == 1 || result.kind == 2) {
    // A start that is already set, even at 0, is not moved by later anchors.
    if (selector.start_offset < 0) selector.start_offset = result.offset;
    selector.end_offset = result.offset;
  }
  if (result.kind == 2 || result.kind == 3) {
    selector.left_offset = result.left;
    selector.bottom_offset = result.bottom;
  }
}

// Finds the anchors, looks up each on its page, merges the results and stores them for the group.
// `single` marks a call for one annotation, which has stricter rules than a group.
CosObj ComputeSelector(const std::vector<PDAnnot>& group, bool single) {
  if (group.empty()) return CosNewNull();
  const CosObj first = PDAnnotGetCosObj(group.front());
  if (CosObjGetType(first) != kCosDict) return CosNewNull();
  const CosDoc cos = CosObjGetDoc(first);
  // An annotation of no open document has no structure to point at.
  PDDoc doc = nullptr;
  if (cos && Try([&] { doc = PDDocFromCosDoc(cos); }) != kNoError) return CosNewNull();
  if (!doc) return CosNewNull();
  const std::string subtype = NameOf(Entry(first, "Subtype"));
  // Refused for a lone popup before anything is stored.
  if (single && subtype == "Popup") return CosNewNull();

  const std::vector<Anchor> anchors = AnchorsOf(doc, group);
  DVStructSelector selector = Empty();
  // With no anchors no page is acquired, and Store gets the empty selector.
  if (!anchors.empty()) {
    PageInHand page(doc);
    page.Take(PageOf(doc, first));
    // A group, or a lone Text annotation, may settle for the nearest rectangle, as a note often
    // sits in the margin. Any other lone annotation must meet an element.
    const bool fallback = !single || subtype == "Text";
    for (const Anchor& anchor : anchors) {
      // Taking a page collects its rectangles anew, so it is done only when the anchor lies on
      // another page than the one in hand.
      if (anchor.page != page.number()) {
        if (single) continue;
        page.Take(anchor.page);
      }
      Merge(selector, ResultAt(doc, page.rects(), anchor, fallback));
    }
  }
  return Store(cos, group, selector);
}

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;

CosObj DVAnnotGroupStructSelector(const DVAnnotGroup* group) {
  return Guard([&]() -> CosObj {
    // An absent or empty group gives a null object, so the pointer and count are checked before
    // the array is copied.
    if (!group || group->count < 1 || !group->annots) return CosNewNull();
    const std::vector<PDAnnot> annots(group->annots, group->annots + group->count);
    return ComputeSelector(annots, false);
  });
}

CosObj DVAnnotStructSelector(PDAnnot annot) {
  // A group of one, with `single` set: popups are refused and only a Text annotation may use the
  // nearest rectangle.
  return Guard([&]() -> CosObj { return ComputeSelector({annot}, true); });
}
