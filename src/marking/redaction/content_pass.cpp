#include "marking/redaction/content_pass.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "content/model/element.h"
#include "content/model/form.h"
#include "cos/objects/integers.h"
#include "document/error_log.h"
#include "document/reference_map.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/dash_pieces.h"
#include "marking/redaction/image_redaction.h"
#include "marking/redaction/pass_forms.h"
#include "marking/redaction/pass_patterns.h"
#include "marking/redaction/pass_strokes.h"
#include "marking/redaction/pass_text.h"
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

namespace zolf::redaction {
namespace {

PDEObject Object(PDEElement element) { return reinterpret_cast<PDEObject>(element); }
PDEObject ClipObject(PDEClip clip) { return reinterpret_cast<PDEObject>(clip); }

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

// The matrix that maps the unit square onto what an image or form draws in its list, as it was
// read; none for other elements, and for a form without a box.
std::optional<vexel::Matrix> UnitSquareMatrix(PDEElement element, PDEType type) {
  if (type == kPDEImage) {
    double m[6];
    PDEElementGetMatrixDouble(element, m);
    return vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  if (type != kPDEForm) return std::nullopt;
  CosObj stream;
  PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &stream);
  double b[4];
  const CosArray bbox = CosDict(stream).FindArray(atoms::BBox);
  if (bbox.size() != 4 || !bbox.ReadNumbers(std::span(b, 4))) return std::nullopt;
  return vexel::Matrix{b[2] - b[0], 0, 0, b[3] - b[1], b[0], b[1]} *
         FormMatrix(reinterpret_cast<PDEForm>(element));
}

// Whether what an element draws over `square` (the unit square mapped) lies beyond 16.16, which
// then cannot hold its box.
bool BeyondFixed(const vexel::Matrix& square) {
  constexpr double kFixedEnd = 32767;
  const vexel::Rect bounds = square.MapRect({0, 0, 1, 1});
  return !(std::fabs(bounds.x0) < kFixedEnd && std::fabs(bounds.x1) < kFixedEnd &&
           std::fabs(bounds.y0) < kFixedEnd && std::fabs(bounds.y1) < kFixedEnd);
}

// The regions that meet and cover an element tested in its own space, where `square` maps the
// unit square onto what it draws; as RegionsCoveringRect counts them with no least share.
Tested TestInOwnSpace(const vexel::Matrix& square, uint16_t mask, const RegionList& regions) {
  Tested tested;
  const auto inverse = square.Inverse();
  if (!inverse) return tested;
  uint16_t whole_kinds = 0;
  for (const Region& region : regions) {
    if ((region.kinds & mask) == 0 || !region.outline) continue;
    const vexel::AreaOverlap overlap = region.outline->Transform(*inverse).InPath({0, 0, 1, 1});
    if (overlap == vexel::AreaOverlap::kApart) continue;
    if (overlap == vexel::AreaOverlap::kInside) {
      whole_kinds |= region.kinds;
      tested.meeting.clear();
    }
    tested.meeting.push_back(region);
  }
  tested.covered = (whole_kinds & mask) == mask;
  return tested;
}

Tested Test(PDEElement element, PDEType type, uint16_t mask, const RegionList& regions) {
  Tested tested;
  // The element layer's box of an image or form drawn beyond 16.16 stops at its end: such an
  // element is measured through the matrix it was read with.
  const std::optional<vexel::Matrix> square = UnitSquareMatrix(element, type);
  if (square && BeyondFixed(*square)) return TestInOwnSpace(*square, mask, regions);
  KSFixedRect box = ElementBox(element, type);
  if (type == kPDEText) {
    if (!TextBox(box)) return tested;
  } else {
    bool empty = KSFixedRectIsEmpty(box);
    if (!empty) {
      KSFixedRectNormalize(box);
      empty = KSFixedRectIsEmpty(box);
    }
    if (empty) {
      // An image drawn less than 1/65536 unit tall or wide has no box in 16.16, yet viewers draw
      // it as a hairline: it is measured through its matrix too. A flat matrix draws nothing.
      if (type == kPDEImage && square && square->Inverse()) {
        return TestInOwnSpace(*square, mask, regions);
      }
      // So is a path drawn as thin (a hairline stroke under a flattening matrix): a flat side of
      // its box is widened by the unit that 16.16 rounds it to, and the clipper cuts it exactly.
      if (type != kPDEPath || box.left > box.right || box.bottom > box.top) return tested;
      if (box.left == box.right) {
        --box.left;
        ++box.right;
      }
      if (box.bottom == box.top) {
        --box.bottom;
        ++box.top;
      }
    }
  }
  const Coverage coverage = RegionsCoveringRect(regions, box, mask, &tested.meeting, 0);
  tested.covered = (coverage.whole_kinds & mask) == mask;
  return tested;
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
    if (owner.IsDict()) RecordNamedList(owner_);
    if (const auto mcid = owner.AsInt(); owner.IsInteger() && mcid) {
      settings_.changed_mcids.insert({settings_.page, *mcid});
    }
  }

  // A named property list that was changed; the structure tree finds its content by the MCID it
  // holds.
  void RecordNamedList(CosObj dict) {
    settings_.changed_objects.insert(dict);
    if (const auto mcid = FindInteger(dict, atoms::MCID)) {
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
          if (RedactRunPatterns(reinterpret_cast<PDEText>(element), meeting, settings_, depth_)) {
            changed_ = true;
          }
          if (CutText(reinterpret_cast<PDEText>(element), meeting)) changed_ = true;
        }
        break;
      case kPDEPath:
        if (covered) {
          Mark(i);
        } else if (!meeting.empty()) {
          if (RedactPathPatterns(element, meeting, settings_, depth_)) changed_ = true;
          Path(i, reinterpret_cast<PDEPath>(element), meeting);
        }
        break;
      case kPDEImage: {
        // A covered image has its samples rewritten before it goes: the file may still reach its
        // stream (through the structure tree's object references, for one).
        const auto image = reinterpret_cast<PDEImage>(element);
        const bool marked = !meeting.empty() && Image(i, image, meeting, covered);
        if (meeting.empty()) RecordImage(image);
        if (covered && !marked) Mark(i);
        break;
      }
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

  void KeepStrokeOut(int32_t i, PDEPath path, const RegionList& meeting) {
    if (list_.IsClip()) return;
    const StrokeClip clip = ClipStrokeOut(path, meeting);
    if (clip == StrokeClip::kAsItWas) return;
    changed_ = true;
    if (clip == StrokeClip::kPaintsNothing) Mark(i);
  }

  // True when the image went from the list.
  bool Image(int32_t i, PDEImage image, const RegionList& meeting, bool covered) {
    CosObj stream = kCosNullObj;
    if (PDEImageIsCosObj(image)) PDEImageGetCosObj(image, &stream);
    const bool shared = stream != kCosNullObj && SharedElsewhere(stream);
    // A covered drawing of an image drawn elsewhere too goes whole; the others keep its samples.
    if (covered && shared) {
      settings_.RecordDrawing(stream);
      return false;
    }
    PDEImage replacement = nullptr;
    RegionList mapped;
    const ImageOutcome outcome =
        RedactImage(image, meeting, settings_, shared, &replacement, &mapped);
    // A drawing that went to a copy leaves the original as it was.
    if (stream != kCosNullObj) {
      settings_.RecordDrawing(
          stream, outcome == ImageOutcome::kRedacted && !replacement ? mapped : RegionList{});
    }
    if (outcome == ImageOutcome::kUntouched) return false;
    if (outcome == ImageOutcome::kUnreadable) {
      // Samples that cannot be rewritten here must not stay visible or extractable.
      PDDocErrLogAdd(settings_.doc, kErrBadImage,
                     "An image under a redaction region was removed whole: its samples cannot be "
                     "rewritten.");
      Mark(i);
      return true;
    }
    changed_ = true;
    settings_.changed_forms.insert(stream);
    if (!replacement) return false;
    const auto old_element = reinterpret_cast<PDEElement>(image);
    const auto new_element = reinterpret_cast<PDEElement>(replacement);
    PDEGraphicState state;
    PDEElementGetGState(old_element, &state, sizeof state);
    PDEElementSetGState(new_element, &state, sizeof state);
    PDEElementSetClip(new_element, PDEElementGetClip(old_element));
    list_.Remove(i);
    list_.AddAfter(i - 1, new_element);
    PDERelease(Object(new_element));
    return false;
  }

  // An image XObject drawn here whose samples stay as they are.
  void RecordImage(PDEImage image) {
    if (!PDEImageIsCosObj(image)) return;
    CosObj stream;
    PDEImageGetCosObj(image, &stream);
    if (stream != kCosNullObj) settings_.RecordDrawing(stream);
  }

  // A form XObject drawn elsewhere too (on other pages, or again in this list) must keep its
  // content there, so the drawing that changes gets a copy of its own.
  bool SharedElsewhere(CosObj stream) {
    if (settings_.in_copy) return true;
    if (settings_.changed_forms.contains(stream) || drawings_[stream] > 1) return true;
    const PDDoc doc = settings_.doc;
    if (PDDocGetReferenceMapState(doc) == 0) PDDocBuildReferenceMap(doc, nullptr, nullptr);
    return PDDocCountReferences(doc, CosObjGetID(stream)) != 1;
  }

  void Form(int32_t i, PDEForm form, bool covered, const RegionList& meeting) {
    CosObj stream;
    PDEFormGetCosObj(form, &stream);
    if (covered) {
      EmptyForm(form, stream, meeting);
      Mark(i);
      return;
    }
    if (!HasUsableBox(form)) {
      UnboxedForm(i, form, stream);
      return;
    }
    // A form that no region meets is only gone through for what goes anywhere on the page.
    if (meeting.empty() && !DrawsUnknowable(form, depth_)) {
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
      target = PDEFormCreateSharingClone(form);
      CosObj copy;
      PDEFormGetCosObj(target, &copy);
      CosDict(copy).Remove(atoms::Metadata);
      list_.Remove(i);
      list_.AddAfter(i - 1, reinterpret_cast<PDEElement>(target));
      PDERelease(reinterpret_cast<PDEObject>(target));
    }
    if (stream != kCosNullObj) settings_.changed_forms.insert(stream);
    const RegionList inside = IntoForm(meeting, FormMatrix(target));
    const PDEContent content = PDEFormGetContent(target);
    if (!content) return;
    // Released and left again however the pass over it ends.
    const bool entered = stream != kCosNullObj && settings_.forms_entered.insert(stream).second;
    const bool was_in_copy = settings_.in_copy;
    if (target != form) settings_.in_copy = true;
    const ScopeExit leave([&] {
      PDERelease(reinterpret_cast<PDEObject>(content));
      if (entered) settings_.forms_entered.erase(stream);
      settings_.in_copy = was_in_copy;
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

  // A form without a usable box has no box to test, and its content cannot be cut; viewers draw
  // nothing of it, but what it holds is in the file. When that meets a region, or cannot be read
  // to tell, the form goes whole, with its content, as an image that cannot be rewritten does.
  void UnboxedForm(int32_t i, PDEForm form, CosObj stream) {
    std::optional<KSFixedRect> extent;
    RegionList meeting;
    if (Try([&] { extent = UnboxedExtent(form); }) != kNoError) {
      meeting = regions_;
    } else if (extent) {
      RegionsCoveringRect(regions_, *extent, kEveryKind, &meeting, 0);
    }
    if (meeting.empty()) {
      if (stream != kCosNullObj) settings_.RecordDrawing(stream);
      return;
    }
    PDDocErrLogAdd(settings_.doc, kErrBadForm,
                   "A form without a usable box under a redaction region was removed whole: its "
                   "content cannot be cut.");
    EmptyForm(form, stream, meeting);
    Mark(i);
  }

  // A covered form goes from the list, and its own content goes with it, as the file may still
  // reach the form (through the structure tree's object references, for one). A form drawn
  // elsewhere too keeps its content for those drawings.
  void EmptyForm(PDEForm form, CosObj stream, const RegionList& meeting) {
    if (stream == kCosNullObj) return;
    if (SharedElsewhere(stream) || settings_.forms_entered.contains(stream)) {
      settings_.RecordDrawing(stream);
      return;
    }
    const RegionList inside = IntoForm(meeting, FormMatrix(form));
    if (!HasUsableBox(form)) {
      EmptyUnboxedForm(stream);
      settings_.changed_forms.insert(stream);
      settings_.RecordDrawing(stream, inside);
      return;
    }
    const PDEContent content = PDEFormGetContent(form);
    if (!content) return;
    settings_.forms_entered.insert(stream);
    const ScopeExit leave([&] {
      PDERelease(reinterpret_cast<PDEObject>(content));
      settings_.forms_entered.erase(stream);
    });
    Pass(content, nullptr, true, inside, owner_, settings_, depth_ + 1).Run();
    SetFormContent(form, content);
    settings_.changed_forms.insert(stream);
    settings_.RecordDrawing(stream, inside);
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
        if (covered) RecordNamedList(dict);
      }
    } else if (has_dict && CosDict(dict).IsDict()) {
      if (const auto mcid = FindInteger(dict, atoms::MCID)) {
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
