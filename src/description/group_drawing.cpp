// A group of elements drawn alone on a new page, in reading order, with optional outlines.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cos/objects/views.h"
#include "description/document_wrapper.h"
#include "description/elements.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_path.h"
#include "zolf/content_writer.h"
#include "zolf/page_content.h"

namespace zolf::description {

namespace {

constexpr KSFixed kSmallestSide = 0x30000;
constexpr KSFixed kHalfSmallestSide = 0x18000;
// Of a 16.16 number written out: five digits before the point and five after tell every value
// apart.
constexpr uint8_t kFixedDigits = 10;
constexpr int kFixedPlaces = 5;

// The decimal with the fewest places that reads back as the same 16.16 number.
double ShortestDecimal(KSFixed value) {
  const double exact = KSFixedToDouble(value);
  double scale = 1;
  for (int places = 0; places <= kFixedPlaces; ++places, scale *= 10) {
    const double decimal = std::round(exact * scale) / scale;
    if (std::nearbyint(decimal * 65536.0) == value) return decimal;
  }
  return exact;
}

// A side under three points becomes three points round its middle. Near either end of the 16.16
// range the three points are moved inside it, where they still hold the side.
void Widen(KSFixed& low, KSFixed& high) {
  if (static_cast<int64_t>(high) - low >= kSmallestSide) return;
  const int64_t mid = (static_cast<int64_t>(low) + high) >> 1;
  constexpr int64_t kLowest = std::numeric_limits<KSFixed>::min();
  constexpr int64_t kHighest = std::numeric_limits<KSFixed>::max();
  const int64_t from =
      std::clamp(mid - kHalfSmallestSide, kLowest, kHighest - int64_t{kSmallestSide});
  low = static_cast<KSFixed>(from);
  high = static_cast<KSFixed>(from + kSmallestSide);
}

// A side of a rectangle as 16.16 arithmetic gives it, wrapping: an empty rectangle's sides lie
// at the ends of the range.
KSFixed Difference(KSFixed high, KSFixed low) {
  return static_cast<KSFixed>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low));
}

void Release(void* object) {
  if (object) PDERelease(static_cast<PDEObject>(object));
}

}  // namespace

void CPDFGraphicState::InitDefault(PDEGraphicState& state) {
  state = {};
  // A cleared record names no rendering intent: the null atom, not atom 0.
  state.rendering_intent = KSAtomNull;
  state.miter_limit = 0xA0000;
  state.was_set = kPDEMiterLimitWasSet;
}

void CPDFGraphicState::SetStrokeRGB(PDEGraphicState& state, KSFixed r, KSFixed g, KSFixed b) {
  const bool gray = r == g && g == b;
  state.stroke.space =
      PDEColorSpaceCreateFromName(KSAtomFromString(gray ? "DeviceGray" : "DeviceRGB"));
  state.stroke.value.color[0] = r;
  state.stroke.value.color[1] = g;
  state.stroke.value.color[2] = b;
  state.was_set |= 4 | 8;
}

PDEPath CPDFElementGroup::MakeOutlinePath(const PDEGraphicState& state, const KSFixedRect& rect,
                                          bool stroke) {
  const PDEPath path = PDEPathCreate();
  const KSErrorCode code = Try([&] {
    PDEPathSetPaintOp(path, stroke ? kPDEStroke : kPDEFill);
    PDEElementSetGState(reinterpret_cast<PDEElement>(path), &state, sizeof state);
    PDEPathAddSegment(path, kPDERect, rect.left, rect.bottom, Difference(rect.right, rect.left),
                      Difference(rect.top, rect.bottom), 0, 0);
  });
  if (code) {
    Release(path);
    Raise(code);
  }
  return path;
}

bool CPDFElementGroup::CompareByMCIDOrder(const std::vector<int32_t>& mcids, const CPDFElement& a,
                                          const CPDFElement& b) {
  const auto position = [&](const CPDFElement& e) {
    const int32_t mcid = CPDFContainerElement(e).GetMCID();
    return std::find(mcids.begin(), mcids.end(), mcid) - mcids.begin();
  };
  return position(a) < position(b);
}

void CPDFElementGroup::DrawToNewPage(CPDFDoc& doc, bool outline) {
  KSFixedRect box = bounds_;
  if (!CPDFFixedRect::IsEmpty(visible_bounds_))
    box = CPDFFixedRect::Intersect(bounds_, visible_bounds_);
  Widen(box.left, box.right);
  Widen(box.bottom, box.top);
  const bool containers = std::all_of(elements_.begin(), elements_.end(), [](const CPDFElement& e) {
    return e.GetType() == kPDEContainer;
  });
  if (containers) {
    std::vector<int32_t> mcids;
    PDEContent content = PDPageAcquirePDEContent(page_, nullptr);
    const ScopeExit release([&] { PDPageReleasePDEContent(page_, nullptr); });
    CollectMCIDs(content, page_, mcids);
    // The positions are looked up once; sorting compares them.
    std::vector<std::pair<ptrdiff_t, size_t>> order;
    order.reserve(elements_.size());
    for (size_t i = 0; i < elements_.size(); ++i) {
      const int32_t mcid = CPDFContainerElement(elements_[i]).GetMCID();
      order.emplace_back(std::find(mcids.begin(), mcids.end(), mcid) - mcids.begin(), i);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CPDFElement> sorted;
    sorted.reserve(elements_.size());
    for (const auto& [position, i] : order) sorted.push_back(elements_[i]);
    elements_ = std::move(sorted);
  } else {
    std::sort(elements_.begin(), elements_.end(), [](const CPDFElement& a, const CPDFElement& b) {
      return a.GetIndex() < b.GetIndex();
    });
  }
  const PDPage page = doc.CreatePage(box, 0);
  const ScopeExit release_page([&] { PDPageRelease(page); });
  // The page's box is the group's as its 16.16 numbers hold it: a new real keeps six digits,
  // which round a box a thousand points wide to hundredths.
  const CosDoc cos = PDDocGetCosDoc(doc.Doc());
  const CosArray media_box = CosArray::New(cos);
  for (const KSFixed side : {box.left, box.bottom, box.right, box.top}) {
    media_box.Append(CosNewDoubleDigits(cos, false, ShortestDecimal(side), kFixedDigits));
  }
  CosDict(PDPageGetCosObj(page)).Put(atoms::MediaBox, media_box);
  const PDEContent content = PDEContentCreate();
  const ScopeExit release_content([&] { Release(content); });
  PDEGraphicState state;
  CPDFGraphicState::InitDefault(state);
  if (outline) CPDFGraphicState::SetStrokeRGB(state, 0x10000, 0, 0);
  const ScopeExit release_space([&] { Release(state.stroke.space); });
  for (const CPDFElement& member : elements_) {
    PDEContentAddElem(content, 0x7FFFFFFE, member.GetPDEElement());
    if (!outline) continue;
    const PDEPath path = MakeOutlinePath(state, member.GetBounds(), true);
    const ScopeExit release_path([&] { Release(path); });
    PDEContentAddElem(content, 0x7FFFFFFE, reinterpret_cast<PDEElement>(path));
  }
  CosObj contents = kCosNullObj, resources = kCosNullObj;
  PDEContentToCosObj(content, 17, nullptr, 0, PDDocGetCosDoc(doc.Doc()), nullptr, &contents,
                     &resources);
  const CosObj dict = PDPageGetCosObj(page);
  CosDictPut(dict, KSAtomFromString("Contents"), contents);
  CosDictPut(dict, KSAtomFromString("Resources"), resources);
}

}  // namespace zolf::description
