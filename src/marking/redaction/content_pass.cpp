#include "marking/redaction/content_pass.h"

#include <algorithm>
#include <cmath>

#include "content/model/form.h"
#include "content/model/text_exports.h"
#include "document/error_log.h"
#include "document/reference_map.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/dash_pieces.h"
#include "marking/redaction/image_redaction.h"
#include "marking/redaction/path_area.h"
#include "marking/redaction/path_clipper.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"
#include "zolf/content_shadings.h"
#include "zolf/content_text.h"
#include "zolf/content_writer.h"

namespace zolf::redaction {
namespace {

PDEObject Object(PDEElement element) { return reinterpret_cast<PDEObject>(element); }
PDEObject ClipObject(PDEClip clip) { return reinterpret_cast<PDEObject>(clip); }

constexpr uint16_t kAdjustOversizedFont = 1;

// The characters that a region must cover, as a share of their box, to go.
constexpr double kCharacterCoverage = static_cast<double>(0.3f);

// How far the clip that keeps a stroke out of the regions reaches past the stroke's painted area,
// in units of the list's space.
constexpr double kStrokeClipMargin = 1;

// The regions, united, that a painted area still reaches into; nothing when it reaches into none.
std::optional<vexel::AreaPath> RegionsPaintedIn(const vexel::AreaPath& painted,
                                                const RegionList& regions) {
  std::optional<vexel::AreaPath> inside;
  for (const Region& region : regions) {
    if (!region.outline || !BoundsMeet(*region.outline, painted)) continue;
    if (!(Area(region.outline->Intersect(painted)) > 0)) continue;
    inside = inside ? inside->Union(*region.outline) : *region.outline;
  }
  return inside;
}

// A clip path of the area as segment data: a move, lines and a close for each of its polygons.
Vector<int32_t> PolygonData(const vexel::AreaPath& area) {
  const vexel::AreaPathData points = area.GetPathData();
  Vector<int32_t> data;
  for (size_t i = 0; i < points.size(); ++i) {
    const vexel::PointKind kind = points.kinds[i];
    if (kind == vexel::PointKind::kClose) {
      data.push_back(kPDEClosePath);
      continue;
    }
    data.push_back(kind == vexel::PointKind::kMove ? kPDEMoveTo : kPDELineTo);
    data.push_back(KSDoubleToFixed(points.coordinates[2 * i]));
    data.push_back(KSDoubleToFixed(points.coordinates[2 * i + 1]));
  }
  return data;
}

class ElementList {
 public:
  ElementList(PDEContent content, PDEClip clip) : content_(content), clip_(clip) {}
  int32_t size() const {
    return content_ ? PDEContentGetNumElems(content_) : PDEClipGetNumElems(clip_);
  }
  PDEElement Get(int32_t i) const {
    return content_ ? PDEContentGetElem(content_, i) : PDEClipGetElem(clip_, i);
  }
  void AddAfter(int32_t i, PDEElement element) const {
    content_ ? PDEContentAddElem(content_, i, element) : PDEClipAddElem(clip_, i, element);
  }
  void Remove(int32_t i) const {
    content_ ? PDEContentRemoveElem(content_, i) : PDEClipRemoveElems(clip_, i, 1);
  }
  bool IsClip() const { return content_ == nullptr; }

 private:
  PDEContent content_;
  PDEClip clip_;
};

// Holds one reference for as long as it lives.
class Held {
 public:
  explicit Held(PDEObject object) : object_(object) {
    if (object_) PDEAcquire(object_);
  }
  ~Held() {
    if (object_) PDERelease(object_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  PDEObject object_;
};

// Holds one reference to whichever object it was last given.
class HeldSlot {
 public:
  HeldSlot() = default;
  HeldSlot(const HeldSlot&) = delete;
  HeldSlot& operator=(const HeldSlot&) = delete;
  ~HeldSlot() { Reset(nullptr); }
  void Reset(PDEObject object) {
    if (object) PDEAcquire(object);
    if (object_) PDERelease(object_);
    object_ = object;
  }

 private:
  PDEObject object_ = nullptr;
};

struct Tested {
  bool covered = false;
  RegionList meeting;
};

KSFixedRect ElementBox(PDEElement element, PDEType type) {
  KSFixedRect box;
  if (type == kPDEForm) {
    PDEFormGetBBox(Object(element), &box);
  } else {
    PDEElementGetBBox(element, &box);
  }
  return box;
}

// A text box without height or width (a font without a usable box, say) still has a place: it
// is tested there as a box of one unit, so that its text cannot escape the regions.
bool TextBox(KSFixedRect& box) {
  KSFixedRectNormalize(box);
  if (box.right < box.left || box.top < box.bottom) return false;
  if (box.right == box.left) box.right += kKSFixedOne;
  if (box.top == box.bottom) box.top += kKSFixedOne;
  return true;
}

Tested Test(PDEElement element, PDEType type, uint16_t mask, const RegionList& regions) {
  Tested tested;
  KSFixedRect box = ElementBox(element, type);
  if (type == kPDEText) {
    if (!TextBox(box)) return tested;
  } else {
    if (KSFixedRectIsEmpty(box)) return tested;
    KSFixedRectNormalize(box);
    if (KSFixedRectIsEmpty(box)) return tested;
  }
  const Coverage coverage = RegionsCoveringRect(regions, box, mask, &tested.meeting, 0);
  tested.covered = (coverage.whole_kinds & mask) == mask;
  return tested;
}

bool CutText(PDEText text, const RegionList& regions) {
  Vector<int32_t> marked;
  for (int32_t r = 0; r < PDETextGetNumRuns(text); ++r) {
    PDETextState state{};
    PDETextGetState(text, kPDETextByRun, r, &state, sizeof state);
    const uint16_t mask = state.render_mode == 3 ? kInvisibleText : kVisibleText;
    KSFixedRect box;
    // The boxes of oversized fonts give way to their ascent and descent, as the word finder's do:
    // a mark made over found words then covers the characters it was made for, and no more.
    PDETextGetBBoxAdjusted(text, kPDETextByRun, r, kAdjustOversizedFont, &box);
    if (!TextBox(box)) continue;
    RegionList meeting;
    const Coverage run = RegionsCoveringRect(regions, box, mask, &meeting, 0);
    if (meeting.empty()) continue;
    if ((run.whole_kinds & mask) == mask) {
      marked.push_back(r);
      continue;
    }
    const int32_t first_char = PDETextRunGetCharOffset(text, r);
    const int32_t end = first_char + PDETextRunGetNumChars(text, r);
    int32_t segment = first_char, first = -1;
    for (int32_t c = first_char; c < end; ++c) {
      KSFixedRect char_box;
      PDETextGetBBoxAdjusted(text, kPDETextByChar, c, kAdjustOversizedFont, &char_box);
      const bool hit =
          TextBox(char_box) &&
          RegionsCoveringRect(meeting, char_box, mask, nullptr, kCharacterCoverage).counts;
      if (hit) {
        if (first < 0) first = c;
      } else if (first >= segment) {
        if (first > segment) {
          PDETextSplitRunAt(text, first);
          ++r;
        }
        marked.push_back(r);
        PDETextSplitRunAt(text, c);
        ++r;
        segment = c;
        first = -1;
      }
    }
    if (first >= segment) {
      if (first > segment) {
        PDETextSplitRunAt(text, first);
        ++r;
      }
      marked.push_back(r);
    }
  }
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    PDETextRemove(text, kPDETextByRun, *it, 1);
  }
  return !marked.empty();
}

// The regions as seen inside a form drawn with `m`.
RegionList IntoForm(const RegionList& regions, const KSFixedMatrix& m) {
  const auto f = [](KSFixed v) { return KSFixedToDouble(v); };
  const vexel::Matrix matrix{f(m.a), f(m.b), f(m.c), f(m.d), f(m.h), f(m.v)};
  const auto inverse = matrix.Inverse();
  RegionList inside;
  if (!inverse) return inside;  // a form squashed flat shows nothing to redact
  for (const Region& region : regions) {
    Region copy = region;
    if (copy.outline) copy.outline = copy.outline->Transform(*inverse);
    inside.push_back(std::move(copy));
  }
  return inside;
}

class Pass {
 public:
  Pass(PDEContent content, PDEClip clip, bool whole, const RegionList& regions, CosObj owner,
       PassSettings& settings, int depth)
      : list_(content, clip),
        whole_(whole),
        regions_(regions),
        owner_(owner),
        settings_(settings),
        depth_(depth) {}

  bool Run() {
    Require(depth_ < limits::kContentNesting, kErrTooComplex);
    const int32_t count = list_.size();
    CountFormDrawings(count);
    {
      const ProgressLayer layer(count > 0 ? settings_.progress : nullptr,
                                static_cast<uint32_t>(count));
      for (int32_t i = count - 1; i >= 0; --i) {
        if (settings_.Cancelled()) break;
        if (const PDEElement element = list_.Get(i)) {
          Held held(Object(element));
          Element(i, element);
        }
        layer.Step();
      }
    }
    if (!whole_ && changed_) RecordOwner();
    std::sort(marked_.begin(), marked_.end(), std::greater<>());
    for (const int32_t index : marked_) {
      if (settings_.Cancelled()) break;
      list_.Remove(index);
    }
    return changed_;
  }

 private:
  void Mark(int32_t i) {
    marked_.push_back(i);
    changed_ = true;
  }

  void RecordOwner() {
    const CosValue owner(owner_);
    if (owner.IsDict()) settings_.changed_objects.insert(owner_);
    if (const auto mcid = owner.AsInt(); owner.IsInteger() && mcid) {
      settings_.changed_mcids.insert({settings_.page, *mcid});
    }
  }

  void CountFormDrawings(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const PDEElement element = list_.Get(i);
      const PDEType type = element ? PDEObjectGetType(Object(element)) : kPDEUnknown;
      CosObj stream = kCosNullObj;
      if (type == kPDEForm) PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &stream);
      if (type == kPDEImage && PDEImageIsCosObj(reinterpret_cast<PDEImage>(element))) {
        PDEImageGetCosObj(reinterpret_cast<PDEImage>(element), &stream);
      }
      if (stream != kCosNullObj) ++drawings_[stream];
    }
  }

  // The clip of an element, redacted once for all the elements that share it. True when the
  // element goes because its clip lets nothing through.
  bool Clip(PDEElement element, bool& covered) {
    const PDEClip clip = PDEElementGetClip(element);
    if (clip != previous_clip_) {
      // Both stay alive while the pass compares with them, even where an element that held one
      // is given another clip.
      previous_clip_ = clip;
      processed_clip_ = clip;
      previous_held_.Reset(ClipObject(clip));
      processed_held_.Reset(ClipObject(clip));
      clip_gone_ = false;
      if (!clip) return false;
      const PDEClip copy = PDEClipCopy(clip);
      if (!copy) {
        KSAssertFailed(__FILE__, __LINE__, "false");
        return false;
      }
      Held copy_held(Object(reinterpret_cast<PDEElement>(copy)));
      PDERelease(Object(reinterpret_cast<PDEElement>(copy)));
      const bool changed =
          Pass(nullptr, copy, whole_, regions_, owner_, settings_, depth_ + 1).Run();
      if (!changed) return false;
      changed_ = true;
      if (PDEClipGetNumElems(copy) > 0) {
        PDEElementSetClip(element, copy);
        processed_clip_ = copy;
        processed_held_.Reset(ClipObject(copy));
      } else {
        PDEElementSetClip(element, nullptr);
        clip_gone_ = true;
        covered = true;
      }
      return false;
    }
    if (clip_gone_) {
      PDEElementSetClip(element, nullptr);
      covered = true;
    } else if (processed_clip_ != clip) {
      PDEElementSetClip(element, processed_clip_);
    }
    return false;
  }

  void Element(int32_t i, PDEElement element) {
    const PDEType type = PDEObjectGetType(Object(element));
    bool covered = whole_;
    if (type != kPDEPlace && type != kPDEContainer) Clip(element, covered);
    const uint16_t mask = type == kPDEText    ? kVisibleText | kInvisibleText
                          : type == kPDEPath  ? kPathContent
                          : type == kPDEImage ? kImageContent
                                              : kEveryKind;
    RegionList meeting;
    if (!covered) {
      Tested tested = Test(element, type, mask, regions_);
      if (tested.covered) {
        covered = true;
        changed_ = true;
      }
      meeting = std::move(tested.meeting);
    } else {
      meeting = regions_;
    }
    switch (type) {
      case kPDEContent: {
        const auto nested = reinterpret_cast<PDEContent>(element);
        const bool changed =
            Pass(nested, nullptr, covered, meeting, owner_, settings_, depth_ + 1).Run();
        if (covered || PDEContentGetNumElems(nested) == 0) {
          Mark(i);
        } else {
          changed_ |= changed;
        }
        break;
      }
      case kPDEText:
        if (covered) {
          Mark(i);
        } else if (!meeting.empty()) {
          RunPatterns(reinterpret_cast<PDEText>(element), meeting);
          if (CutText(reinterpret_cast<PDEText>(element), meeting)) changed_ = true;
        }
        break;
      case kPDEPath:
        if (covered) {
          Mark(i);
        } else if (!meeting.empty()) {
          PathPatterns(element, meeting);
          Path(i, reinterpret_cast<PDEPath>(element), meeting);
        }
        break;
      case kPDEImage:
        if (covered) {
          Mark(i);
        } else if (!meeting.empty()) {
          Image(i, reinterpret_cast<PDEImage>(element), meeting);
          break;
        }
        RecordImage(reinterpret_cast<PDEImage>(element));
        break;
      case kPDEForm:
        Form(i, reinterpret_cast<PDEForm>(element), covered, meeting);
        break;
      case kPDEContainer:
        Container(i, reinterpret_cast<PDEContainer>(element), covered, meeting);
        break;
      case kPDEGroup: {
        const auto group = reinterpret_cast<PDEGroup>(element);
        const PDEContent nested = PDEGroupGetContent(group);
        if (!nested) {
          if (covered) Mark(i);
          break;
        }
        const bool changed =
            Pass(nested, nullptr, covered, meeting, owner_, settings_, depth_ + 1).Run();
        if (changed) PDEGroupSetContent(group, nested);
        if (covered || PDEContentGetNumElems(nested) == 0) {
          Mark(i);
        } else {
          changed_ |= changed;
        }
        break;
      }
      case kPDEPlace:
      case kPDEShading:
        if (covered) Mark(i);
        break;
      case kPDEFont:
      case kPDEColorSpace:
      case kPDEExtGState:
      case kPDSysFont:
      case kPDEPattern:
      case kPDEDeviceNColors:
      case kPDEUnknown:
        KSAssertFailed(__FILE__, __LINE__, "false");
        if (covered) Mark(i);
        break;
      default:
        // PostScript and other XObjects: what they draw cannot be known, so they go.
        KSAssertFailed(__FILE__, __LINE__, "false");
        Mark(i);
        break;
    }
  }

  // A tiling pattern paints its cell at every step of its own space, from wherever the element
  // is: what the cells draw under the regions goes from a copy of the pattern that this painting
  // takes, so that no glyph or sample hidden there stays in the file.
  bool Patterns(PDEGraphicState& state, KSFixedRect box, const RegionList& meeting,
                Vector<PDEObject>& made) {
    KSFixedRectNormalize(box);
    bool changed = false;
    for (PDEColorSpec* spec : {&state.fill, &state.stroke}) {
      const PDEObject pattern = spec->value.color_obj;
      if (!pattern || PDEObjectGetType(pattern) != kPDEPattern) continue;
      CosObj stream;
      PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(pattern), &stream);
      const std::optional<CosObj> copy = RedactedCells(stream, box, meeting);
      if (!copy) continue;
      const PDEPattern redacted = PDEPatternCreate(&*copy);
      made.push_back(reinterpret_cast<PDEObject>(redacted));
      spec->value.color_obj = reinterpret_cast<PDEObject>(redacted);
      changed = true;
    }
    return changed;
  }

  void PathPatterns(PDEElement element, const RegionList& meeting) {
    PDEGraphicState state;
    PDEElementGetGState(element, &state, sizeof state);
    Vector<PDEObject> made;
    const ScopeExit release([&] {
      for (const PDEObject object : made) PDERelease(object);
    });
    if (!Patterns(state, ElementBox(element, kPDEPath), meeting, made)) return;
    PDEElementSetGState(element, &state, sizeof state);
    changed_ = true;
  }

  void RunPatterns(PDEText text, const RegionList& meeting) {
    for (int32_t r = 0; r < PDETextGetNumRuns(text); ++r) {
      PDEGraphicState state;
      PDETextGetGState(text, kPDETextByRun, r, &state, sizeof state);
      KSFixedRect box;
      PDETextGetBBox(text, kPDETextByRun, r, &box);
      Vector<PDEObject> made;
      const ScopeExit release([&] {
        for (const PDEObject object : made) PDERelease(object);
      });
      if (!Patterns(state, box, meeting, made)) continue;
      PDETextRunSetGState(text, r, &state, sizeof state);
      changed_ = true;
    }
  }

  // The tiling pattern `pattern` with what its cells draw under the regions, within the box that
  // a painting covers, taken out; none when nothing there goes.
  std::optional<CosObj> RedactedCells(CosObj pattern, const KSFixedRect& box,
                                      const RegionList& meeting) {
    const CosStream stream(pattern);
    if (!stream.IsStream() || stream.FindInt(atoms::PatternType).value_or(0) != 1) {
      return std::nullopt;
    }
    double cell[4];
    const CosArray bbox = stream.FindArray(atoms::BBox);
    if (bbox.size() != 4 || !bbox.ReadNumbers(std::span(cell, 4))) return std::nullopt;
    double m[6] = {1, 0, 0, 1, 0, 0};
    const CosArray matrix = stream.FindArray(atoms::Matrix);
    if (matrix.size() == 6 && !matrix.ReadNumbers(std::span(m, 6))) return std::nullopt;
    const auto to_pattern = vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}.Inverse();
    if (!to_pattern) return std::nullopt;
    const double step_x = std::fabs(stream.FindNumber(atoms::XStep).value_or(0));
    const double step_y = std::fabs(stream.FindNumber(atoms::YStep).value_or(0));
    const vexel::Rect own{std::min(cell[0], cell[2]), std::min(cell[1], cell[3]),
                          std::max(cell[0], cell[2]), std::max(cell[1], cell[3])};
    const vexel::AreaPath cell_area = vexel::AreaPath::FromRect(own);
    const vexel::AreaPath painted =
        vexel::AreaPath::FromRect({KSFixedToDouble(box.left), KSFixedToDouble(box.bottom),
                                   KSFixedToDouble(box.right), KSFixedToDouble(box.top)});
    // The cells, by their steps, that a stretch lo..hi of pattern space meets by more than a unit:
    // the box of a painting reaches half a line width beyond what it fills.
    const auto steps = [](double lo, double hi, double c0, double c1, double step) {
      constexpr double kRounding = 1;
      if (!(step > 0)) return std::pair<double, double>{0, 0};
      return std::pair<double, double>{std::floor((lo + kRounding - c1) / step) + 1,
                                       std::ceil((hi - kRounding - c0) / step) - 1};
    };
    // A painting of many cells draws what lies under the regions in its other cells too, where it
    // shows: the cells stay as they are. Only a painting of one cell is redacted in the cell.
    const vexel::Rect whole = painted.Transform(*to_pattern).GetBoundingBox();
    const auto [i, last_i] = steps(whole.x0, whole.x1, own.x0, own.x1, step_x);
    const auto [j, last_j] = steps(whole.y0, whole.y1, own.y0, own.y1, step_y);
    if (i != last_i || j != last_j) return std::nullopt;
    const vexel::Matrix into_cell =
        *to_pattern * vexel::Matrix{1, 0, 0, 1, -i * step_x, -j * step_y};
    RegionList in_cell;
    for (const Region& region : meeting) {
      if (!region.outline) continue;
      Region copy = region;
      copy.outline = region.outline->Intersect(painted).Transform(into_cell);
      if (copy.outline->Intersect(cell_area).empty()) continue;
      in_cell.push_back(std::move(copy));
    }
    if (in_cell.empty()) return std::nullopt;
    const CosObj resources = stream.Get(atoms::Resources);
    const PDEContent content = PDEContentCreateFromCosObj(&pattern, &resources);
    const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(content)); });
    if (!Pass(content, nullptr, false, in_cell, kCosNullObj, settings_, depth_ + 1).Run()) {
      return std::nullopt;
    }
    const CosDoc doc = CosObjGetDoc(pattern);
    CosObj contents, written_resources;
    PDEContentToCosObj(content, kPDEContentWriteFivePlaces, nullptr, 0, doc, nullptr, &contents,
                       &written_resources);
    const CosStream copy(contents);
    for (const KSAtom key : {atoms::Type, atoms::PatternType, atoms::PaintType, atoms::TilingType,
                             atoms::BBox, atoms::XStep, atoms::YStep, atoms::Matrix}) {
      const CosValue value = stream.Get(key);
      if (!value.IsNull()) copy.Put(key, CosObjCopy(value, doc, false));
    }
    copy.Put(atoms::Resources, written_resources);
    return contents;
  }

  void Path(int32_t i, PDEPath path, const RegionList& meeting) {
    const uint32_t paint = PDEPathGetPaintOp(path);
    if ((paint & kPDEStroke) && (paint & (kPDEFill | kPDEEoFill))) {
      // Filled and stroked: the fill and the stroke are cut apart. The stroke-only copy sits after
      // the path; it was not seen yet by this loop, which runs backwards, so it is done here.
      const PDEElement copy =
          PDEElementCopy(reinterpret_cast<PDEElement>(path), kPDEElementCopyClipping);
      list_.AddAfter(i, copy);
      PDERelease(Object(copy));
      for (int32_t& index : marked_) ++index;
      PDEPathSetPaintOp(path, paint & ~uint32_t{kPDEStroke});
      const auto stroke = reinterpret_cast<PDEPath>(copy);
      PDEPathSetPaintOp(stroke, kPDEStroke);
      changed_ = true;
      ClipOne(i + 1, stroke, meeting);
    }
    ClipOne(i, path, meeting);
  }

  void ClipOne(int32_t i, PDEPath path, const RegionList& meeting) {
    const bool stroked = PDEPathGetPaintOp(path) & kPDEStroke;
    const bool dashed = stroked && !list_.IsClip() && DrawsDashes(path);
    const Vector<int32_t> before = dashed ? PathData(path) : Vector<int32_t>{};
    Vector<PDEPath> pieces;
    if (ClipPathToRegions(path, meeting, true)) {
      changed_ = true;
      const int32_t size = PDEPathGetData(path, nullptr, 0);
      int32_t first[3] = {};
      if (size > 0) PDEPathGetData(path, first, std::min(size, 12));
      if (size <= 12 && (size <= 0 || first[0] == kPDEMoveTo)) {
        Mark(i);
        return;
      }
      if (dashed) pieces = SeparateDashedPieces(path, before);
    }
    // The pieces of a dashed stroke that start elsewhere in its pattern are drawn right after it.
    for (size_t k = 0; k < pieces.size(); ++k) {
      list_.AddAfter(i + static_cast<int32_t>(k), reinterpret_cast<PDEElement>(pieces[k]));
      PDERelease(Object(reinterpret_cast<PDEElement>(pieces[k])));
      for (int32_t& index : marked_) ++index;
    }
    if (!stroked) return;
    for (size_t k = pieces.size(); k-- > 0;) {
      KeepStrokeOut(i + 1 + static_cast<int32_t>(k), pieces[k], meeting);
    }
    KeepStrokeOut(i, path, meeting);
  }

  // The cut leaves the centre line of a stroke outside the regions, yet its width, caps and joins
  // may still paint inside them, as may a stroke whose centre line no region meets. Such a stroke
  // is drawn under a clip of its own that leaves the regions out: its clip and one more member,
  // a box round all it paints less the regions it reaches into.
  void KeepStrokeOut(int32_t i, PDEPath path, const RegionList& meeting) {
    if (list_.IsClip()) return;
    const std::optional<vexel::AreaPath> painted = PathElementArea(path);
    if (!painted || painted->empty()) return;
    const std::optional<vexel::AreaPath> inside = RegionsPaintedIn(*painted, meeting);
    if (!inside) return;
    const vexel::Rect box = painted->GetBoundingBox();
    const vexel::AreaPath keep =
        vexel::AreaPath::FromRect({box.x0 - kStrokeClipMargin, box.y0 - kStrokeClipMargin,
                                   box.x1 + kStrokeClipMargin, box.y1 + kStrokeClipMargin})
            .Subtract(*inside);
    changed_ = true;
    const Vector<int32_t> data = PolygonData(keep);
    if (data.empty()) {
      Mark(i);
      return;
    }
    const PDEPath member = PDEPathCreate();
    const ScopeExit release_member(
        [&] { PDERelease(Object(reinterpret_cast<PDEElement>(member))); });
    PDEPathSetData(member, data.data(), static_cast<int32_t>(data.size() * 4));
    PDEPathSetPaintOp(member, kPDEEoFill);
    const PDEClip clip = PDEClipCreate();
    const ScopeExit release_clip([&] { PDERelease(ClipObject(clip)); });
    // The members of the clip it had are shared, so that only the new one is written round it.
    const auto element = reinterpret_cast<PDEElement>(path);
    if (const PDEClip old = PDEElementGetClip(element)) {
      for (int32_t k = 0, n = PDEClipGetNumElems(old); k < n; ++k) {
        PDEClipAddElem(clip, k - 1, PDEClipGetElem(old, k));
      }
    }
    PDEClipAddElem(clip, PDEClipGetNumElems(clip) - 1, reinterpret_cast<PDEElement>(member));
    PDEElementSetClip(element, clip);
  }

  void Image(int32_t i, PDEImage image, const RegionList& meeting) {
    CosObj stream = kCosNullObj;
    if (PDEImageIsCosObj(image)) PDEImageGetCosObj(image, &stream);
    const bool shared = stream != kCosNullObj && SharedElsewhere(stream);
    PDEImage replacement = nullptr;
    RegionList mapped;
    const ImageOutcome outcome =
        RedactImage(image, meeting, settings_, shared, &replacement, &mapped);
    // A drawing that went to a copy leaves the original as it was.
    if (stream != kCosNullObj) {
      settings_.RecordDrawing(
          stream, outcome == ImageOutcome::kRedacted && !replacement ? mapped : RegionList{});
    }
    if (outcome == ImageOutcome::kUntouched) return;
    if (outcome == ImageOutcome::kUnreadable) {
      // Samples that cannot be rewritten here must not stay visible or extractable.
      PDDocErrLogAdd(settings_.doc, kErrBadImage,
                     "An image under a redaction region was removed whole: its samples cannot be "
                     "rewritten.");
      Mark(i);
      return;
    }
    changed_ = true;
    settings_.changed_forms.insert(stream);
    if (!replacement) return;
    const auto old_element = reinterpret_cast<PDEElement>(image);
    const auto new_element = reinterpret_cast<PDEElement>(replacement);
    PDEGraphicState state;
    PDEElementGetGState(old_element, &state, sizeof state);
    PDEElementSetGState(new_element, &state, sizeof state);
    PDEElementSetClip(new_element, PDEElementGetClip(old_element));
    list_.Remove(i);
    list_.AddAfter(i - 1, new_element);
    PDERelease(Object(new_element));
  }

  // An image XObject drawn here whose samples stay as they are.
  void RecordImage(PDEImage image) {
    if (!PDEImageIsCosObj(image)) return;
    CosObj stream;
    PDEImageGetCosObj(image, &stream);
    if (stream != kCosNullObj) settings_.RecordDrawing(stream);
  }

  // Whether a form holds, at any depth, a PostScript or other XObject, whose drawing cannot be
  // known and which therefore goes from a page with regions.
  bool DrawsUnknowable(PDEForm form) {
    // A form whose content cannot be read is left as the page draws it: no region meets it.
    bool found = false;
    Try([&] {
      const PDEContent content = PDEFormGetContent(form);
      if (!content) return;
      const KSErrorCode error = Try([&] { found = HoldsUnknowable(content, depth_ + 1); });
      PDERelease(reinterpret_cast<PDEObject>(content));
      RaiseIfError(error);
    });
    return found;
  }

  static bool HoldsUnknowable(PDEContent content, int depth) {
    Require(depth < limits::kContentNesting, kErrTooComplex);
    for (int32_t i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
      const PDEElement element = PDEContentGetElem(content, i);
      if (!element) continue;
      const PDEType type = PDEObjectGetType(Object(element));
      if (type == kPDEPS || type == kPDEXObject) return true;
      PDEContent nested = nullptr;
      if (type == kPDEContainer)
        nested = PDEContainerGetContent(reinterpret_cast<PDEContainer>(element));
      if (type == kPDEGroup) nested = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
      if (type == kPDEContent) nested = reinterpret_cast<PDEContent>(element);
      if (nested && HoldsUnknowable(nested, depth + 1)) return true;
      if (type == kPDEForm) {
        const PDEContent inner = PDEFormGetContent(reinterpret_cast<PDEForm>(element));
        if (!inner) continue;
        const bool found = HoldsUnknowable(inner, depth + 1);
        PDERelease(reinterpret_cast<PDEObject>(inner));
        if (found) return true;
      }
    }
    return false;
  }

  // A form XObject drawn elsewhere too (on other pages, or again in this list) must keep its
  // content there, so the drawing that changes gets a copy of its own.
  bool SharedElsewhere(CosObj stream) {
    if (settings_.changed_forms.contains(stream) || drawings_[stream] > 1) return true;
    const PDDoc doc = settings_.doc;
    if (PDDocGetReferenceMapState(doc) == 0) PDDocBuildReferenceMap(doc, nullptr, nullptr);
    return PDDocCountReferences(doc, CosObjGetID(stream)) != 1;
  }

  void Form(int32_t i, PDEForm form, bool covered, const RegionList& meeting) {
    if (covered) {
      Mark(i);
      return;
    }
    CosObj stream;
    PDEFormGetCosObj(form, &stream);
    // A form that no region meets is only gone through for what goes anywhere on the page.
    if (meeting.empty() && !DrawsUnknowable(form)) {
      if (stream != kCosNullObj) settings_.RecordDrawing(stream);
      return;
    }
    // A form that draws itself has no end: its inner drawing goes, as readers draw nothing there.
    if (stream != kCosNullObj && settings_.forms_entered.contains(stream)) {
      Mark(i);
      return;
    }
    PDEForm target = form;
    if (stream != kCosNullObj && SharedElsewhere(stream)) {
      target = PDEFormCreateClone(form);
      CosObj copy;
      PDEFormGetCosObj(target, &copy);
      CosDict(copy).Remove(atoms::Metadata);
      list_.Remove(i);
      list_.AddAfter(i - 1, reinterpret_cast<PDEElement>(target));
      PDERelease(reinterpret_cast<PDEObject>(target));
    }
    if (stream != kCosNullObj) settings_.changed_forms.insert(stream);
    KSFixedMatrix m;
    PDEFormGetMatrix(target, &m);
    const RegionList inside = IntoForm(meeting, m);
    const PDEContent content = PDEFormGetContent(target);
    if (!content) return;
    // Released and left again however the pass over it ends.
    const bool entered = stream != kCosNullObj && settings_.forms_entered.insert(stream).second;
    const ScopeExit leave([&] {
      PDERelease(reinterpret_cast<PDEObject>(content));
      if (entered) settings_.forms_entered.erase(stream);
    });
    const bool changed = Pass(content, nullptr, false, inside, owner_, settings_, depth_ + 1).Run();
    if (changed) SetFormContent(target, content);
    if (stream != kCosNullObj) {
      settings_.RecordDrawing(stream, changed && target == form ? inside : RegionList{});
    }
    const bool empty = PDEContentGetNumElems(content) == 0;
    if (empty) {
      Mark(i);
    } else {
      changed_ |= changed;
    }
  }

  // Writing a form's content sets its BBox to what the content now covers; the form keeps the
  // box it had, which clips what it draws (ISO 32000-1, 8.10.1), so nothing it hid comes to show.
  static void SetFormContent(PDEForm form, PDEContent content) {
    CosObj stream;
    PDEFormGetCosObj(form, &stream);
    double box[4];
    const CosArray bbox = CosDict(stream).FindArray(atoms::BBox);
    const bool had_box = bbox.size() == 4 && bbox.ReadNumbers(std::span(box, 4));
    // To five places, as a page's content is written (see WriteFinely).
    _t_PDEForm& own = *reinterpret_cast<_t_PDEForm*>(form);
    const uint32_t flags = own.flags();
    own.SetFlagsChecked(flags | kPDEContentWriteFivePlaces);
    const KSErrorCode error = Try([&] { PDEFormSetContent(form, content); });
    own.SetFlagsChecked(flags);
    RaiseIfError(error);
    PDEFormGetCosObj(form, &stream);
    if (!had_box || !CosDict(stream)) return;
    const CosArray kept = CosArray::New(CosObjGetDoc(stream));
    for (const double v : box) {
      kept.Append(v == std::trunc(v) && std::fabs(v) < 1e9 ? CosValue::Int(static_cast<int64_t>(v))
                                                           : CosValue::Real(v));
    }
    CosDict(stream).Put(atoms::BBox, kept);
  }

  void Container(int32_t i, PDEContainer container, bool covered, const RegionList& meeting) {
    const PDEContent nested = PDEContainerGetContent(container);
    CosObj dict = kCosNullObj;
    KSBool is_inline = false;
    const bool has_dict = PDEContainerGetDict(container, &dict, &is_inline);
    CosObj owner = owner_;
    if (PDEContainerGetMCTag(container) == atoms::MCID) {
      if (has_dict && CosDict(dict).IsDict() && !is_inline) {
        owner = dict;
        if (covered) settings_.changed_objects.insert(dict);
      }
    } else if (has_dict && CosDict(dict).IsDict()) {
      if (const auto mcid = CosDict(dict).FindInt(atoms::MCID)) {
        owner = CosNewInteger(CosObjGetDoc(dict), false, *mcid);
        if (covered) settings_.changed_mcids.insert({settings_.page, *mcid});
      }
    }
    if (!nested) {
      if (covered) Mark(i);
      return;
    }
    const bool changed =
        Pass(nested, nullptr, covered, meeting, owner, settings_, depth_ + 1).Run();
    if (changed) {
      PDEContainerSetContent(container, nested);
      if (!covered) DropReplacementTexts(container, dict, has_dict, is_inline);
    }
    if (covered || PDEContentGetNumElems(nested) == 0) {
      Mark(i);
    } else {
      changed_ |= changed;
    }
  }

  // A partly redacted marked-content sequence must not keep the removed words in its property
  // list: ActualText, Alt and E go (from a copy when the list is shared among resources).
  void DropReplacementTexts(PDEContainer container, CosObj dict, bool has_dict, KSBool is_inline) {
    if (!has_dict || !CosDict(dict).IsDict()) return;
    const CosDict list(dict);
    if (!list.Has(atoms::ActualText) && !list.Has(atoms::Alt) && !list.Has(atoms::E)) return;
    CosDict target = list;
    if (!is_inline) target = CosDict(CosObjCopy(dict, CosObjGetDoc(dict), false));
    target.Remove(atoms::ActualText);
    target.Remove(atoms::Alt);
    target.Remove(atoms::E);
    if (!is_inline) {
      CosObj copy = target;
      PDEContainerSetDict(container, &copy, false);
    }
    changed_ = true;
  }

  ElementList list_;
  const bool whole_;
  const RegionList& regions_;
  const CosObj owner_;
  PassSettings& settings_;
  const int depth_;
  bool changed_ = false;
  Vector<int32_t> marked_;
  PDEClip previous_clip_ = nullptr, processed_clip_ = nullptr;
  HeldSlot previous_held_, processed_held_;
  bool clip_gone_ = false;
  HashMap<CosObj, int, CosObjHasher> drawings_;
};

}  // namespace

bool RedactContentPass(PDEContent content, PDEClip clip, bool whole, const RegionList& regions,
                       CosObj owner, PassSettings& settings, int depth) {
  if ((content != nullptr) == (clip != nullptr)) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(redactContent && (pdeClip == NULL)) || (!redactContent && (pdeClip != NULL))");
    return false;
  }
  return Pass(content, clip, whole, regions, owner, settings, depth).Run();
}

}  // namespace zolf::redaction
