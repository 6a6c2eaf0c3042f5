/*
 * Walks page content and converts its colours by the actions of the run. Walk hands each element
 * to ConvertElementAt: nested content is walked in turn, forms go to ConvertForm, and ConvertOne
 * changes an element in place or returns a replacement that Walk swaps in. What must outlast one
 * piece of content lives in run_: the actions with their destinations, the spaces already replaced
 * and the forms already converted or cloned. The walk itself keeps its depth, the forms it is
 * inside of and held_, the references that keep new colour spaces alive until a state has taken
 * them.
 */
#include "color_conversion/content_walk.h"

#include <algorithm>
#include <utility>

#include "color_conversion/actions.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/matching.h"
#include "color_conversion/tint_resampling.h"
#include "content/model/color_space.h"
#include "content/model/form.h"
#include "cos/objects/views.h"
#include "document/reference_map.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_forms.h"
#include "zolf/content_shadings.h"
#include "zolf/content_text.h"
#include "zolf/content_transparency.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;
using vexel::ConversionKey;

Ref<const ColorSpace> DeviceOf(ColorFamily family) {
  // Relies on the order of ColorFamily: the families up to kCmyk have a device space, and later
  // ones give null.
  return family <= ColorFamily::kCmyk ? ColorSpace::Device(family) : nullptr;
}

}  // namespace

CosValue CopyForEntry(CosDoc doc, CosValue value) {
  const CosType type = value.Type();
  // An indirect object can be referred to from several places, and the remaining types are passed
  // on as they are. A direct array, dictionary or string is copied, so that the new entry does not
  // share it with the old one.
  if (CosObjIsIndirect(value) || (type != kCosArray && type != kCosDict && type != kCosString))
    return value;
  return CosObjCopy(value, doc, false);
}

// The space whose components make up the colour: an Indexed space stands for its base, because an
// index is no colorant. The result refers into the argument and must not outlive it.
const ColorSpace& Colorants(const ColorSpace& space) {
  return space.family() == ColorFamily::kIndexed && space.base() ? *space.base() : space;
}

// Takes the profile off a gray, RGB or CMYK space, or off such a base directly below an Indexed,
// Separation or DeviceN space. Table, colorants and tint transform stay, so Indexed over RGB with
// a profile becomes Indexed over device RGB with the same table. Only one level is looked at:
// Indexed over Separation comes back as it is, as does any space with nothing to take off.
Ref<const ColorSpace> Decalibrate(const Ref<const ColorSpace>& space) {
  const ColorFamily family = space->family();
  if (family <= ColorFamily::kCmyk) return space->profile() ? DeviceOf(family) : space;
  const auto& base = space->base();
  if (!base || base->family() > ColorFamily::kCmyk || !base->profile()) return space;
  switch (family) {
    case ColorFamily::kIndexed:
      return ColorSpace::Indexed(DeviceOf(base->family()), space->table());
    case ColorFamily::kSeparation:
      return ColorSpace::Separation(space->colorants()[0], DeviceOf(base->family()),
                                    space->tint_transform());
    case ColorFamily::kDeviceN:
      return ColorSpace::DeviceN(space->colorants(), DeviceOf(base->family()),
                                 space->tint_transform(), space->attributes());
    default:
      return space;
  }
}

// --- Spaces and the run's bookkeeping ---

Ref<const ColorSpace> ContentWalk::SpaceOf(PDEColorSpace space) {
  CosObj obj;
  PDEColorSpaceGetCosObj(space, &obj);
  return ReadColorSpace(obj, run_.cache_);
}

// Stores the reference and returns the bare handle that the PDE calls take. Callers note the size
// of held_ beforehand and pass it to ReleaseHeld once the handle is no longer needed. The handle
// is the object's own pointer, so it stays good when held_ grows.
PDEColorSpace ContentWalk::Held(PDERef space) {
  held_.push_back(std::move(space));
  return reinterpret_cast<PDEColorSpace>(held_.back().get());
}

// When an ink of the space has a Convert Ink action, points the Convert actions at the space's
// alternate for a while, and returns true. The caller then owes a call of RestoreActionTargets
// before the next retargeting, because saved_targets_ holds a single set.
bool ContentWalk::RetargetActionsForInks(const Ref<const ColorSpace>& space) {
  Require(space, kErrBadColorSpace);
  const ColorSpace& colorants = Colorants(*space);
  bool decides = false;
  for (const String& colorant : colorants.colorants()) {
    if (colorant == vexel::kAllColorants || colorant == vexel::kNoColorant) continue;
    const InkLookup ink = FindInk(run_.inks_, Intern(colorant));
    if (ink.index == kNoAction || ink.is_process) continue;
    decides = run_.inks_[ink.index].action == kCCActionConvertInk;
    // One converted ink is enough for DeviceN, so an ink with another action lets the search go
    // on: with the first ink preserved and the second converted, the answer is still true.
    if (decides || colorants.family() == ColorFamily::kSeparation) break;
  }
  const Ref<const ColorSpace>& alternate = colorants.base();
  if (!decides || !alternate) return false;
  const CosObj written = WriteColorSpace(run_.cos_doc_, *alternate);
  Require(!CosValue(written).IsNull(), kErrBadColorSpace);
  const PDERef element(PDEColorSpaceCreateFromCosObj(&written));
  saved_targets_.clear();
  for (size_t i = 0; i < run_.destinations_.size(); ++i) {
    if (run_.colors_[i].action != kCCActionConvert) continue;
    // Saved with its index, as only some of the destinations change.
    saved_targets_.emplace_back(i, run_.destinations_[i]);
    run_.destinations_[i].space = alternate;
    run_.destinations_[i].element_space = element;
  }
  return true;
}

// Takes the flag by reference and clears it, so a second call with the same flag does nothing.
void ContentWalk::RestoreActionTargets(bool& retargeted) {
  if (!retargeted) return;
  for (auto& [index, destination] : saved_targets_)
    run_.destinations_[index] = std::move(destination);
  saved_targets_.clear();
  retargeted = false;
}

// Gives the PDE element for a space. With `old`, an element made earlier for the same handle is
// used again, so elements that shared the old space also share the new one; that hit wins whatever
// `space` is now. Without `old` a new element is made each time and not remembered.
PDEColorSpace ContentWalk::ElementSpace(const Ref<const ColorSpace>& space, PDEColorSpace old) {
  if (old) {
    for (const auto& [from, to] : run_.replaced_)
      if (from.get() == reinterpret_cast<PDEObject>(old)) return Held(to);
  }
  const CosObj written = WriteColorSpace(run_.cos_doc_, *space);
  Require(!CosValue(written).IsNull(), kErrBadColorSpace);
  PDERef made(reinterpret_cast<PDEObject>(PDEColorSpaceCreateFromCosObj(&written)));
  if (old) {
    // The pair keeps a reference of its own to the old space. If that space were freed, a new one
    // could get its address and be mistaken for it in the search above.
    PDEAcquire(reinterpret_cast<PDEObject>(old));
    run_.replaced_.emplace_back(PDERef(reinterpret_cast<PDEObject>(old)), made);
  }
  return Held(std::move(made));
}

void ContentWalk::Report(uint32_t object_attributes, uint32_t space_attributes, uint32_t action,
                         uint32_t skipped) {
  // Set here but not cleared, so a later Preserve does not hide an earlier change.
  if (action != kCCActionPreserve && run_.client_.changed) *run_.client_.changed = 1;
  if (run_.client_.report)
    run_.client_.report(object_attributes, space_attributes, action, skipped, skipped,
                        run_.client_.report_data);
}

// Lays the settings of one action over those of the run. The action's intent wins unless it is -1,
// then the caller's counts, and one outside 0 to 3 leaves the run's own: -1 in the action with 1
// from the caller gives 1, and -1 in both changes nothing.
vexel::ConversionOptionsDict ContentWalk::OptionsFor(int action, int32_t intent) const {
  vexel::ConversionOptionsDict options = run_.options_;
  const CCActionRec& record = run_.colors_[action];
  if (record.convertIntent != -1) intent = record.convertIntent;
  if (intent >= 0 && intent <= 3)
    options.Set(ConversionKey::kIntent, static_cast<uint32_t>(intent));
  // Off is written as 2 and not left out, so the action overrides the run's option either way.
  options.Set(ConversionKey::kMapGrayToK, uint32_t{record.mapGrayToK ? 1u : 2u});
  options.Set(ConversionKey::kPreservePrimariesCmyk, record.preservePrimaries != 0);
  return options;
}

// --- Elements ---

void ContentWalk::ConvertText(PDEText text) {
  const int32_t runs = PDETextGetNumRuns(text);
  for (int32_t run = 0; run < runs; ++run) {
    // The spaces made for this run of text are needed until its state is set, so they are released
    // run by run and do not pile up over a long text.
    const size_t mark = held_.size();
    PDEGraphicState state;
    PDETextGetGState(text, kPDETextByRun, run, &state, sizeof(state));
    KSFixedMatrix matrix;
    PDETextGetTextMatrix(text, kPDETextByRun, run, &matrix);
    // Only a and b are filled in, so the size is judged from these two. Text of size 12 turned by
    // 90 degrees has a = 0 and b = 12, which is why a alone would not do.
    const double m[6] = {KSFixedToFloat(matrix.a), KSFixedToFloat(matrix.b), 0, 0, 0, 0};
    if (ConvertGState(state, kCCObjText, TextRunSize(m)))
      PDETextRunSetGState(text, run, &state, sizeof(state));
    ReleaseHeld(mark);
  }
}

namespace {

// The state bits of the colours that some element of the content sets, its own forms' aside.
uint32_t ColorsSet(PDEContent content) {
  uint32_t set = 0;
  const int32_t count = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < count && set != (kFillChanged | kStrokeChanged); ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    PDEGraphicState state;
    switch (PDEObjectGetType(reinterpret_cast<PDEObject>(element))) {
      case kPDEContent:
        set |= ColorsSet(reinterpret_cast<PDEContent>(element));
        break;
      case kPDEContainer:
        if (const PDEContent inner =
                PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)))
          set |= ColorsSet(inner);
        break;
      case kPDEGroup:
        if (const PDEContent inner = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element)))
          set |= ColorsSet(inner);
        break;
      case kPDEText: {
        const PDEText text = reinterpret_cast<PDEText>(element);
        for (int32_t run = 0; run < PDETextGetNumRuns(text); ++run) {
          PDETextGetGState(text, kPDETextByRun, run, &state, sizeof(state));
          set |= state.was_set;
        }
        break;
      }
      // A form comes here too: the state it is drawn with counts, the content inside it does not.
      default:
        if (PDEElementHasGState(element, &state, sizeof(state))) set |= state.was_set;
    }
  }
  return set & (kFillChanged | kStrokeChanged);
}

}  // namespace

// Converts the state of this use of the form, then the form's content at most once per run. The
// object number decides about the content: a form in progress is left alone, one cloned earlier is
// replaced by a use of the clone, one converted earlier needs nothing more, and any other is
// converted now, in place or as a clone. The colour space of a transparency group comes last.
void ContentWalk::ConvertForm(PDEContent content, int32_t index, PDEElement form) {
  const size_t mark = held_.size();
  PDEGraphicState state;
  // Comes before the early returns below, since the state belongs to this use even when the
  // content was converted for another.
  if (PDEElementHasGState(form, &state, sizeof(state)) && ConvertGState(state, kCCObjVector, 0))
    PDEElementSetGState(form, &state, sizeof(state));
  ReleaseHeld(mark);
  // The content goes back with the whole state it needs, not only what its elements set.
  if (!run_.client_.filter)
    PDEFormSetFlags(reinterpret_cast<PDEForm>(form),
                    PDEFormGetFlags(reinterpret_cast<PDEForm>(form)) & ~kPDEFormReadFlags);
  CosObj obj;
  PDEFormGetCosObj(reinterpret_cast<PDEForm>(form), &obj);
  const int32_t number = static_cast<int32_t>(CosObjGetID(obj));
  // A form that draws itself keeps drawing itself as it was: its converted copy inside its own
  // content would hold itself.
  if (std::ranges::find(forms_in_progress_, number) != forms_in_progress_.end()) return;
  // Other uses may still need the old content, so a form with two or more references and no clip
  // here is cloned. With a single reference, and no copies asked for, the original itself is
  // changed.
  const bool shared =
      run_.copies_ || (PDDocCountReferences(run_.doc_, number) >= 2 && !PDEElementGetClip(form));
  // Once a form was cloned for an earlier use, every later use, clipped or not, draws that one
  // converted form where it is drawn itself: with its own matrix, clip and state, not those of
  // the use the clone was made for.
  for (const auto& [from, clone] : run_.cloned_forms_) {
    if (from != number) continue;
    CosObj converted;
    PDEFormGetCosObj(clone.as<PDEForm>(), &converted);
    auto& source = *reinterpret_cast<_t_PDEForm*>(form);
    const Ref<_t_PDEElement> use = source.Copy(kPDECopyWithClip);
    auto& placed = static_cast<_t_PDEForm&>(*use);
    placed.SetCosObj(converted, true);
    placed.set_line_offset(source.line_offset());
    // The new element goes in behind the old one, which is then removed, so it ends up at the same
    // index. Removing first would put it behind the next element.
    PDEContentAddElem(content, index, reinterpret_cast<PDEElement>(use.get()));
    PDEContentRemoveElem(content, index);
    return;
  }
  if (std::ranges::find(run_.converted_forms_, number) != run_.converted_forms_.end()) return;
  run_.converted_forms_.push_back(number);
  PDEForm target = reinterpret_cast<PDEForm>(form);
  PDERef clone;
  if (shared) {
    clone = PDERef(reinterpret_cast<PDEObject>(PDEFormCreateSharingClone(target)));
    target = reinterpret_cast<PDEForm>(clone.get());
    // The clone takes the place of this use, so it gets the clip and the state, already converted
    // above, that the form had here.
    PDEElementSetClip(reinterpret_cast<PDEElement>(target), PDEElementGetClip(form));
    PDEGraphicState kept;
    if (PDEElementHasGState(form, &kept, sizeof(kept)))
      PDEElementSetGState(reinterpret_cast<PDEElement>(target), &kept, sizeof(kept));
    PDEContentAddElem(content, index, reinterpret_cast<PDEElement>(target));
    PDEContentRemoveElem(content, index);
    CosObj clone_obj;
    PDEFormGetCosObj(target, &clone_obj);
    // The clone counts as converted as well, so its colours are not converted twice when the walk
    // meets it again.
    run_.converted_forms_.push_back(static_cast<int32_t>(CosObjGetID(clone_obj)));
    run_.cloned_forms_.emplace_back(number, clone);
  }
  const PDERef form_content(reinterpret_cast<PDEObject>(PDEFormGetContent(target)));
  if (form_content && PDEContentGetNumElems(reinterpret_cast<PDEContent>(form_content.get())) > 0) {
    CosObj form_obj;
    PDEFormGetCosObj(target, &form_obj);
    const CosDict dict = CosValue(form_obj).AsStream();
    // Read before the content is set and put back afterwards, so the form keeps the box it had.
    const auto bbox = dict.Find(atoms::BBox);
    // Two numbers go on in either case and two come off after the walk: form 12 with clone 40 adds
    // 12 and 40, and a form changed in place adds its own number twice.
    forms_in_progress_.push_back(number);
    forms_in_progress_.push_back(static_cast<int32_t>(CosObjGetID(form_obj)));
    // The colours that nothing in the content sets, and that therefore come from where the form is
    // drawn: content that sets only fills leaves kStrokeChanged. The value of the enclosing form
    // is kept and restored after the walk, because forms nest.
    const uint32_t inherited = std::exchange(
        inherited_colors_, (kFillChanged | kStrokeChanged) &
                               ~ColorsSet(reinterpret_cast<PDEContent>(form_content.get())));
    Walk(reinterpret_cast<PDEContent>(form_content.get()));
    inherited_colors_ = inherited;
    forms_in_progress_.resize(forms_in_progress_.size() - 2);
    PDEFormSetContent(target, reinterpret_cast<PDEContent>(form_content.get()));
    if (bbox) dict.Put(atoms::BBox, *bbox);
  }
  // A transparency group blends in the destination too.
  if (PDEFormHasXGroup(target)) {
    const PDERef group(PDEFormAcquireXGroup(target));
    if (!group) return;
    const PDERef space(PDEXGroupAcquireColorSpace(group.as<PDEXGroup>()));
    if (!space) return;
    const PDEColorSpace destination = GroupDestination(space.as<PDEColorSpace>());
    if (!destination) return;
    PDEXGroupSetColorSpace(group.as<PDEXGroup>(), destination);
    PDEFormSetXGroup(target, group.as<PDEXGroup>());
  }
}

// Moves the page's blending space to the destination of the Convert action that matches it. A page
// without a group or a readable space in it stays as it is, and so does one whose action matched
// only through the alternate.
void ContentWalk::ConvertPageGroup(CosDict page) {
  const CosDict group = page.FindDict(atoms::Group);
  const CosValue group_space = group ? group.Get(atoms::CS) : CosValue();
  if (group_space.IsNull()) return;
  const Ref<const ColorSpace> space = ReadColorSpace(group_space, run_.cache_);
  if (!space) return;
  const ActionMatch match = MatchAction(run_.colors_, *space, kCCObjVector,
                                        ColorSpaceAttributes(space.get()), -1, 1024.0);
  if (match.index == kNoAction || match.via_alternate ||
      run_.colors_[match.index].action != kCCActionConvert)
    return;
  // Gray content blends alike in any process space, so a gray page is blended in gray; in CMYK
  // it would blend otherwise than in the space the page was made in, and the page keeps that.
  const ConversionRun::Destination& destination = run_.destinations_[match.index];
  if (!destination.space || destination.space->family() != ColorFamily::kGray) return;
  CosObj written;
  PDEColorSpaceGetCosObj(destination.element_space.as<PDEColorSpace>(), &written);
  group.Put(atoms::CS, CosValue(written));
}

// The space that a form's group should blend in, or null to leave it. Unlike for the page group,
// the destination need not be gray. The handle is borrowed from run_.destinations_, so it must be
// used before that entry changes.
PDEColorSpace ContentWalk::GroupDestination(PDEColorSpace space) {
  const auto vspace = SpaceOf(space);
  if (!vspace) return nullptr;
  const ActionMatch match = MatchAction(run_.colors_, *vspace, kCCObjVector,
                                        ColorSpaceAttributes(vspace.get()), -1, 1024.0);
  if (match.index == kNoAction || match.via_alternate) return nullptr;
  if (run_.colors_[match.index].action != kCCActionConvert) return nullptr;
  return run_.destinations_[match.index].element_space.as<PDEColorSpace>();
}

// Returns an element for Walk to put in this one's place, or nothing when the work is done.
// ConvertForm gets the content and the index because it swaps the element itself.
PDERef ContentWalk::ConvertElementAt(PDEContent content, int32_t index) {
  PDEElement element = PDEContentGetElem(content, index);
  switch (PDEObjectGetType(reinterpret_cast<PDEObject>(element))) {
    case kPDEContent:
      Walk(reinterpret_cast<PDEContent>(element));
      return {};
    case kPDEForm:
      ConvertForm(content, index, element);
      return {};
    default:
      return ConvertOne(element);
  }
}

// With a client filter, text and paths are left as they are here, while images, shadings and
// patterns are passed on and containers and groups are still walked.
PDERef ContentWalk::ConvertOne(PDEElement element) {
  switch (PDEObjectGetType(reinterpret_cast<PDEObject>(element))) {
    case kPDEText:
      if (!run_.client_.filter) ConvertText(reinterpret_cast<PDEText>(element));
      return {};
    case kPDEPath: {
      if (run_.client_.filter) return {};
      const size_t mark = held_.size();
      PDEGraphicState state;
      PDEElementGetGState(element, &state, sizeof(state));
      if (ConvertGState(state, kCCObjVector, 0))
        PDEElementSetGState(element, &state, sizeof(state));
      ReleaseHeld(mark);
      return {};
    }
    case kPDEImage:
      return ConvertImage(element);
    case kPDEShading:
      return ConvertShadingElement(element);
    case kPDEPattern: {
      // Rebuilt as where a colour names the pattern: a new pattern over the converted cell.
      PDEColorSpec spec{};
      spec.value.color_obj = reinterpret_cast<PDEObject>(element);
      if (!ConvertPattern(spec)) return {};
      // The returned PDERef gives up one reference when it goes, so it needs one of its own.
      PDEAcquire(spec.value.color_obj);
      return PDERef(spec.value.color_obj);
    }
    case kPDEContainer: {
      const PDEContent inner = PDEContainerGetContent(reinterpret_cast<PDEContainer>(element));
      if (inner && PDEContentGetNumElems(inner) > 0) Walk(inner);
      return {};
    }
    case kPDEGroup: {
      const PDEContent inner = PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
      if (inner) Walk(inner);
      return {};
    }
    default:
      return {};
  }
}

void ContentWalk::Walk(PDEContent content) {
  ++depth_;
  // In PDF these entries stand in for the device spaces when content is drawn. Left in place, they
  // would calibrate the device colours that the conversion writes.
  for (const KSAtom key : {atoms::DefaultRGB, atoms::DefaultCMYK, atoms::DefaultGray})
    PDEContentSetDefaultColorSpace(content, key, nullptr);
  const int32_t count = PDEContentGetNumElems(content);
  int32_t steps = count;
  int32_t step = 1;
  // Keeps progress to at most 100 steps: 2500 elements become 25 steps of 100, and the loop below
  // then reports 0 to 24.
  while (steps > 100) {
    steps /= 10;
    step *= 10;
  }
  const KSProgressMonitor progress = run_.client_.progress;
  // Only the outermost walk reports, since nested content would start the count over.
  if (depth_ == 1 && progress && progress->setDuration)
    progress->setDuration(steps, run_.client_.progress_data);
  // The count is taken once and stays right, because each replacement adds one element and removes
  // one.
  for (int32_t i = 0; i < count; ++i) {
    if (depth_ == 1 && progress && progress->setCurrValue && i % step == 0)
      progress->setCurrValue(i / step, run_.client_.progress_data);
    const PDERef replacement = ConvertElementAt(content, i);
    if (replacement) {
      PDEContentAddElem(content, i, reinterpret_cast<PDEElement>(replacement.get()));
      PDEContentRemoveElem(content, i);
    }
  }
  --depth_;
}

}  // namespace zolf::color_conversion
