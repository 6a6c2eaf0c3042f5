/*
 * Carries out one colour conversion over a page or a single element. The constructor resolves each
 * colour action's destination and picks the default device spaces; the convert methods then set
 * the options, check the actions, build the ink sets and hand the content to a ContentWalk, which
 * is given the run itself. Options must be set before the inks, because each ink manager is made
 * from a snapshot of them. Destinations and ink set numbers are kept in step with the colour
 * actions by index. Dictionaries marked during the walk are unmarked before the run ends.
 */
#include "color_conversion/conversion_run.h"

#include <utility>

#include "color_conversion/content_walk.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/handles.h"
#include "color_conversion/ink_manager.h"
#include "color_conversion/matching.h"
#include "cos/objects/views.h"
#include "document/color_preferences.h"
#include "document/output_intent.h"
#include "document/pages/page.h"
#include "document/reference_map.h"
#include "graphics/model/calculator.h"
#include "render/page/inks.h"
#include "render/resources/color_settings.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;
using vexel::ConversionKey;

// The destination's page-content space: the device space of its family, or an ICCBased space
// that carries the profile over that device space, or over a Lab space for a Lab profile.
PDERef DestinationElementSpace(CosDoc doc, const ColorSpace& space, bool embed) {
  const kce::Profile& profile = *space.profile();
  const ColorFamily family = space.family();
  // Lab also lands on DeviceGray here. With embed the Lab branch below ignores that name; without
  // it, CheckDestinations refuses the action before anything is walked.
  const KSAtom device = family == ColorFamily::kCmyk  ? atoms::DeviceCMYK
                        : family == ColorFamily::kRgb ? atoms::DeviceRGB
                                                      : atoms::DeviceGray;
  if (!embed) return PDERef(PDEColorSpaceCreateFromName(device));
  const CosDict dict = CosDict::New(doc);
  dict.PutInt(atoms::N, profile.channels());
  if (family == ColorFamily::kLab)
    PutLabProfileEntries(doc, dict, space);
  else
    dict.Put(atoms::Alternate, CosValue::Name(device));
  dict.Put(atoms::Filter, CosValue::Name(atoms::FlateDecode));
  const CosArray array = CosArray::New(
      doc, {CosValue::Name(atoms::ICCBased), CosStream::New(doc, profile.Data(), dict)},
      CosKind::kIndirect);
  const CosObj obj = array;
  return PDERef(PDEColorSpaceCreateFromCosObj(&obj));
}

}  // namespace

// A copy takes a reference of its own, matching the release in the destructor. A raw object passed
// in by the code below is one whose reference the caller already owns and gives up.
PDERef::PDERef(const PDERef& other) : object_(other.object_) {
  if (object_) PDEAcquire(object_);
}

// The by-value parameter has already taken its reference, so swapping is enough: the old object is
// released when the parameter dies. Self-assignment leaves the count as it was.
PDERef& PDERef::operator=(PDERef other) noexcept {
  std::swap(object_, other.object_);
  return *this;
}

PDERef::~PDERef() {
  if (object_) PDERelease(object_);
}

// The action lists are views of the caller's arrays, not copies, so those arrays must outlive the
// run. A null array or negative count gives an empty view.
ConversionRun::ConversionRun(PDDoc doc, const CCParamsRec& params, const RunClient& client)
    : doc_(doc),
      cos_doc_(PDDocGetCosDoc(doc)),
      client_(client),
      colors_(params.colorActions, params.colorActions ? std::max(params.numColorActions, 0) : 0),
      // Ink actions past the 32nd are ignored, by the ink lists and by every look-up alike.
      inks_(params.inkActions,
            params.inkActions
                ? std::min<size_t>(std::max(params.numInkActions, 0), limits::kInkActions)
                : 0) {
  // Cleared before any work, so a run that stops at a later check still reports no change.
  if (client_.changed) *client_.changed = 0;
  if (PDDocGetReferenceMapState(doc_) == 0) PDDocBuildReferenceMap(doc_, nullptr, nullptr);
  // One entry per colour action, at the same index. An action without a usable profile keeps an
  // empty entry, which is why later loops test space before using it.
  destinations_.resize(colors_.size());
  for (size_t i = 0; i < colors_.size(); ++i) {
    // Writes into the caller's own record through the view, so that no value from an earlier run
    // is carried into this one.
    const_cast<CCActionRec&>(colors_[i]).runReserved = 0;
    const kce::Profile* profile =
        color_interface::Object<const kce::Profile>(colors_[i].destProfile);
    if (!profile) continue;
    Destination& destination = destinations_[i];
    destination.space = ColorSpace::Calibrated(Ref<const kce::Profile>(profile));
    if (!destination.space) continue;
    const ColorFamily family = destination.space->family();
    destination.device_name = family == ColorFamily::kCmyk  ? atoms::DeviceCMYK
                              : family == ColorFamily::kRgb ? atoms::DeviceRGB
                                                            : atoms::DeviceGray;
    destination.element_space =
        DestinationElementSpace(cos_doc_, *destination.space, colors_[i].embedProfile != 0);
  }
  // Device colours are those of the output intent's press where the document names one.
  Ref<const ColorSpace> intent;
  if (PDDocHasOutputCondition(doc_) && PDDocHasDestOutputProfile(doc_))
    intent = ColorSpace::Calibrated(DocumentOutputProfile(doc_));
  // Index 0 is gray, 1 RGB and 2 CMYK, the order SetUpOptions relies on. With a CMYK output
  // intent, slot 2 gets the intent's space while slots 0 and 1 get the working spaces.
  for (int family = 0; family < 3; ++family) {
    const auto f = static_cast<ColorFamily>(family);
    default_spaces_[family] = intent && intent->family() == f ? intent : WorkingSpace(f);
  }
}

ConversionRun::~ConversionRun() = default;

// Fills options_ from the default spaces and the colour settings. It must run before SetUpInks,
// which reads the options once; a default space without a profile sets no key.
void ConversionRun::SetUpOptions() {
  const ConversionKey keys[] = {ConversionKey::kDefaultGrayProfile,
                                ConversionKey::kDefaultRgbProfile,
                                ConversionKey::kDefaultCmykProfile};
  for (int family = 0; family < 3; ++family)
    if (default_spaces_[family] && default_spaces_[family]->profile())
      options_.Set(keys[family], default_spaces_[family]);
  options_.Set(ConversionKey::kProfilePolicy, uint32_t{0x10000000});
  options_.Set(ConversionKey::kPromoteDeviceNUndefinedProcess, true);
  // Black-point compensation is the colour settings' choice, for this conversion alone.
  options_.Set(ConversionKey::kBlackPointCompensation, ColorPrefs().black_point_compensation != 0);
  // The options serve the whole run, so the first colour action's preserveBlack is the one
  // consulted here.
  if (!colors_.empty() && colors_[0].preserveBlack)
    options_.Set(ConversionKey::kPreserveBlack, true);
}

// Builds one ink list and manager for each distinct CMYK destination, all from the same ink
// records and spot colours. Without inks the records and spots stay empty and a single set is made
// over the default CMYK space.
void ConversionRun::SetUpInks(bool with_inks) {
  Vector<PDPageInkRec> records;
  if (with_inks) {
    for (const CCActionRec& ink : inks_) {
      PDPageInkRec record{.size = sizeof(PDPageInkRec), .colorantName = ink.inkName};
      record.isProcess = ink.isProcessInk;
      // Both converting actions send the ink to process; any other action leaves the state at 0.
      record.emitState = ink.action == kCCActionConvert || ink.action == kCCActionConvertInk
                             ? kPDInkConvertToProcess
                             : 0;
      record.neutralDensity = 1;
      record.alias = ink.inkAlias;
      records.push_back(record);
    }
  }
  auto spots = MakeRef<SharedSpotColors>();
  if (with_inks) spots->colors = PDDocGetSpotColorInfo(doc_, true);
  const vexel::ConversionOptions options = options_.ToConversionOptions();
  ink_sets_.clear();
  // Actions whose destination is missing or not CMYK stay on set 0.
  ink_set_of_.assign(colors_.size(), 0);
  // Equal process spaces share a set. Destinations A, RGB, A, B, with A and B differing CMYK
  // spaces, give two sets and the indices 0, 0, 0, 1.
  const auto set_over = [&](const Ref<const ColorSpace>& process) {
    for (size_t i = 0; i < ink_sets_.size(); ++i)
      if (ink_sets_[i].process->Equals(*process)) return i;
    InkSet set{process, std::make_unique<PDInkListWrapper>(records, spots, process), nullptr};
    // The manager is made over the list, so the list must exist first. Holding the list by pointer
    // keeps its address steady when the set is moved into the vector and when the vector grows.
    set.manager = std::make_unique<InkMgrUtils>(*set.list, process, options);
    ink_sets_.push_back(std::move(set));
    return ink_sets_.size() - 1;
  };
  if (with_inks) {
    for (size_t i = 0; i < destinations_.size(); ++i) {
      const Ref<const ColorSpace>& space = destinations_[i].space;
      if (space && space->family() == ColorFamily::kCmyk) ink_set_of_[i] = set_over(space);
    }
  }
  // At least one set must exist, since InkManagerFor falls back to number 0 without checking.
  if (ink_sets_.empty())
    set_over(with_inks ? WorkingSpace(ColorFamily::kCmyk) : default_spaces_[2]);
}

// Finds the action's index from its address, so the reference must be to an element of colors_
// itself; an equal copy elsewhere would not do. SetUpInks must have run before.
const InkMgrUtils& ConversionRun::InkManagerFor(const CCActionRec& action) const {
  const auto index = static_cast<size_t>(&action - colors_.data());
  return *ink_sets_[index < ink_set_of_.size() ? ink_set_of_[index] : 0].manager;
}

void ConversionRun::CheckDestinations() const {
  for (size_t i = 0; i < destinations_.size(); ++i) {
    const Ref<const ColorSpace>& space = destinations_[i].space;
    // Relies on the enum placing gray, RGB and CMYK at or below kCmyk; those need no embedded
    // profile.
    if (!space || space->family() <= ColorFamily::kCmyk) continue;
    // Lab values have no device space to go under: only the profile can carry them.
    Require(space->family() == ColorFamily::kLab, kErrBadColorSpace);
    if (!colors_[i].embedProfile)
      RaiseWithDetail(kErrBadColorSpace, "a Lab destination profile must be embedded");
  }
}

// Refuses bad ink actions before any content is walked. A spot ink must be known to the document,
// unless its name is the one for all colourants, and each alias chain is followed to its end.
void ConversionRun::CheckInkActions() const {
  CheckDestinations();
  const SpotColors& spots = PDDocGetSpotColorInfo(doc_, true);
  for (const CCActionRec& ink : inks_) {
    const std::string_view name = AtomName(ink.inkName);
    if (!ink.isProcessInk && name != vexel::kAllColorants)
      Require(spots.Find(name) != nullptr, kErrBadParameter);
    // An alias chain ends at a process colourant, and within as many steps as there are inks.
    KSAtom alias = ink.inkAlias;
    // With A aliased to B and B to a process colourant, step 0 moves from B to the colourant and
    // step 1 stops there. An ink with no alias also ends the chain. A loop such as A to B to A
    // never ends by itself, so the step limit turns it into an error.
    for (int steps = 0; alias != KSAtomNull; ++steps) {
      Require(steps < static_cast<int>(limits::kInkActions), kErrBadParameter);
      const InkLookup found = FindInk(inks_, alias);
      if (found.is_process) break;
      // A name that is neither a process colourant nor the subject of an ink action leads nowhere,
      // and index could not be used on the next line.
      Require(found.index != kNoAction, kErrBadParameter);
      alias = inks_[found.index].inkAlias;
    }
  }
}

// The first action with the name wins. The pointer leads into the caller's array, and null means
// that no action names the ink.
const CCActionRec* ConversionRun::InkActionNamed(KSAtom name) const {
  for (const CCActionRec& ink : inks_)
    if (ink.inkName == name) return &ink;
  return nullptr;
}

// Gives the space an ink is drawn in, after its aliases if asked. Unlike CheckInkActions it
// answers null, not an error, for an overlong chain, an unknown ink or a spot that is not a
// Separation.
Ref<const ColorSpace> ConversionRun::InkColorSpace(KSAtom name, bool follow_aliases) const {
  KSAtom ink = name;
  for (size_t steps = 0; follow_aliases; ++steps) {
    // A process colourant ends the chain that leads to it.
    if (ink != name && FindInk(inks_, ink).is_process) break;
    // The starting ink is not tested as a process colourant above, so an alias set on a process
    // ink itself is still followed.
    const CCActionRec* action = InkActionNamed(ink);
    if (!action || action->inkAlias == KSAtomNull) break;
    if (steps == limits::kInkActions) return nullptr;
    ink = action->inkAlias;
  }
  const std::string_view text = AtomName(ink);
  // Process names are tried before the document's spots, so a spot of the same name does not hide
  // them.
  if (Ref<const ColorSpace> process = ProcessInkSpace(text)) return process;
  const ColorSpace* spot = PDDocGetSpotColorInfo(doc_, true).Find(text);
  if (!spot || spot->family() != ColorFamily::kSeparation) return nullptr;
  // Builds a new space from the spot's parts, so the caller gets a counted reference in place of
  // the bare pointer from the look-up.
  return ColorSpace::Separation(spot->colorants()[0], spot->base(), spot->tint_transform());
}

// Clearing the list makes a second call do nothing, which ConvertPage relies on: it calls this
// itself and its guard calls it again.
void ConversionRun::RemoveMarks() {
  for (const CosObj& dict : marked_) CosDict(dict).Remove(Intern(kConvertedKey));
  marked_.clear();
}

// Converts the page's content in memory and writes it back only after the whole walk has
// succeeded. Content that cannot be acquired ends the call with nothing written.
void ConversionRun::ConvertPage(int32_t number) {
  const SmartPDPage held(doc_, number);
  const PDPage page = held;
  SetUpOptions();
  // Marks come off on every way out, so that a later run does not take a pattern for converted.
  struct Marks {
    ConversionRun& run;
    ~Marks() { run.RemoveMarks(); }
  } marks{*this};
  CheckInkActions();
  SetUpInks(true);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  if (!content) return;
  struct ContentHolder {
    PDPage page;
    // Declared after the marks guard and so destroyed before it: the content is released first,
    // then any remaining marks come off.
    ~ContentHolder() { PDPageReleasePDEContent(page, nullptr); }
  } content_held{page};
  ContentWalk walk(*this);
  walk.Walk(content);
  // A run with an image filter leaves the page's group as it is.
  if (!client_.filter) walk.ConvertPageGroup(CosDict(PDPageGetCosObj(page)));
  // The marks must be gone before the content is written back, so the guard's later call would be
  // too late on this path.
  RemoveMarks();
  // This can raise, in which case the change notification below is not sent.
  PDPageSetPDEContentCanRaise(page, nullptr);
  PDPageNotifyContentsDidChangeEx(page, true);
}

// Converts a copy and returns it with a reference the caller must release; apart from patterns,
// the element passed in is not the one walked. Ink actions are neither checked nor put into the
// ink list here.
PDEElement ConversionRun::ConvertElement(PDEElement element) {
  copies_ = true;
  SetUpOptions();
  struct Marks {
    ConversionRun& run;
    ~Marks() { run.RemoveMarks(); }
  } marks{*this};
  CheckDestinations();
  SetUpInks(false);
  // A pattern is never changed in place, so it needs no copy.
  const bool pattern = PDEObjectGetType(reinterpret_cast<PDEObject>(element)) == kPDEPattern;
  // The holder below releases what it holds, so the shared pattern needs a reference of its own,
  // while a fresh copy already brings one.
  if (pattern) PDEAcquire(reinterpret_cast<PDEObject>(element));
  PDERef copy(pattern ? reinterpret_cast<PDEObject>(element)
                      : reinterpret_cast<PDEObject>(PDEElementCopy(element, 0)));
  ContentWalk walk(*this);
  const auto inner = [&](PDEContent content) {
    if (content && PDEContentGetNumElems(content) > 0) walk.Walk(content);
  };
  // Borrowed from copy and not updated when copy is reassigned below, so the return value is taken
  // from copy instead.
  PDEElement result = reinterpret_cast<PDEElement>(copy.get());
  switch (PDEObjectGetType(copy.get())) {
    case kPDEContent:
      walk.Walk(reinterpret_cast<PDEContent>(result));
      break;
    case kPDEForm: {
      // Walked as in a page's content, which puts a converted copy of the form in its place.
      const PDERef holder(reinterpret_cast<PDEObject>(PDEContentCreate()));
      PDEContentAddElem(holder.as<PDEContent>(), -1, result);
      walk.Walk(holder.as<PDEContent>());
      PDEElement converted = PDEContentGetElem(holder.as<PDEContent>(), 0);
      // The element belongs to the holder, which is released at the end of this case. Taking a
      // reference first keeps the converted form alive.
      PDEAcquire(reinterpret_cast<PDEObject>(converted));
      copy = PDERef(converted);
      break;
    }
    case kPDEContainer:
      inner(PDEContainerGetContent(reinterpret_cast<PDEContainer>(result)));
      break;
    case kPDEGroup:
      if (PDEContent content = PDEGroupGetContent(reinterpret_cast<PDEGroup>(result)))
        walk.Walk(content);
      break;
    default:
      // An empty result means there is no replacement, and the copy made above is returned.
      if (PDERef replacement = walk.ConvertOne(result)) copy = replacement;
      break;
  }
  PDEObject out = copy.get();
  // One reference goes to the caller; the one held by copy is dropped on return.
  PDEAcquire(out);
  return reinterpret_cast<PDEElement>(out);
}

}  // namespace zolf::color_conversion
