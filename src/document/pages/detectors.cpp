/*
 * Answers questions about a page or an XObject by walking its resources with subclasses of
 * ResourceEnumerator. Each detector overrides the callbacks for the resources that matter to it,
 * calls Stop once the answer is certain, and otherwise passes the resource to the base class so
 * that the walk goes on. For the yes-or-no questions `stopped()` is therefore the answer, while
 * the OPI detector gathers inks that are read after the walk. Detectors carry what they found from
 * one callback to the next, so each question needs a new one.
 */
#include "document/pages/detectors.h"

#include <algorithm>
#include <cstring>

#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/cabinet.h"

using namespace zolf;

namespace zolf {
namespace {

// A detector stops when it has found what it looks for.

bool IsOneOf(CosValue name, std::initializer_list<KSAtom> choices) {
  return std::any_of(choices.begin(), choices.end(),
                     [&](KSAtom choice) { return name.IsName(choice); });
}

// The family is the first element of the array, as in [/Separation /Gold /DeviceCMYK f].
bool IsFamily(CosValue space, std::initializer_list<KSAtom> families) {
  return IsOneOf(space.AsArray()[0], families);
}

// A mode that is not known means Normal (ISO 32000-1, 11.6.3).
bool Blends(CosValue mode) {
  return IsOneOf(mode, {atoms::Multiply, atoms::Screen, atoms::Overlay, atoms::Darken,
                        atoms::Lighten, atoms::ColorDodge, atoms::ColorBurn, atoms::HardLight,
                        atoms::SoftLight, atoms::Difference, atoms::Exclusion, atoms::Hue,
                        atoms::Saturation, atoms::Color, atoms::Luminosity});
}

// Stops at the first sign of transparency: a graphics state with a soft mask, a blend mode or an
// alpha below 1, an image with a mask of its own, or an annotation that the hook picks out.
class TransparencyDetector final : public ResourceEnumerator {
 public:
  using ResourceEnumerator::ResourceEnumerator;

  void EnumExtGState(CosDict state) override {
    // /BM may be a name or an array of names. Both forms are tried, and in an array one blending
    // name is enough.
    const CosValue mode = state.Get(atoms::BM);
    const CosArray modes = mode.AsArray();
    // Only a dictionary is a soft mask here; the name /None, which switches masking off, does not
    // count.
    if (state.Get(atoms::SMask).IsDict() || IsTranslucent(state, atoms::CA) ||
        IsTranslucent(state, atoms::ca) || Blends(mode) ||
        std::any_of(modes.begin(), modes.end(), Blends)) {
      return Stop();
    }
    ResourceEnumerator::EnumExtGState(state);
  }

  void EnumImage(CosDict image) override {
    // An absent /SMaskInData compares as not greater than 0, so it needs no test of its own.
    if (image.Has(atoms::SMask) || image.FindInt(atoms::SMaskInData) > 0) return Stop();
    ResourceEnumerator::EnumImage(image);
  }

  void EnumForm(CosDict form) override {
    // When the form's reference leads to a page, that page is examined in place of the form.
    if (!FollowReference(form, [&](CosDict page) { EnumPage(page); }))
      ResourceEnumerator::EnumForm(form);
  }

  void EnumAnnot(CosDict annot) override {
    if (transparent_3d_view_hook(annot)) return Stop();
    ResourceEnumerator::EnumAnnot(annot);
  }

 private:
  bool IsTranslucent(CosDict state, KSAtom key) const {
    // A state without the key leaves the alpha opaque, as if it were 1.
    const double alpha = state.FindNumber(key).value_or(1);
    // An alpha of 0.5 counts in any case, one of 0 only without kIgnoreZeroAlpha, and one of 1
    // never.
    return alpha < 1 && (alpha > 0 || !(options() & kIgnoreZeroAlpha));
  }
};

// Looks for two things that need not lie in the same resource: a state that turns overprint on,
// and a spot space or overprint mode 1 that gives it effect. The flags are only ever set, so the
// order in which the walk meets the two does not matter.
class OverprintDetector final : public ResourceEnumerator {
 public:
  using ResourceEnumerator::ResourceEnumerator;

  void EnumExtGState(CosDict state) override {
    // Stroking and other painting have separate keys, and either one is enough. An absent key is
    // not equal to true.
    overprints_ |= state.FindBool(atoms::op) == true || state.FindBool(atoms::OP) == true;
    shows_ |= state.FindInt(atoms::OPM) == 1;
    if (overprints_ && shows_) return Stop();
    ResourceEnumerator::EnumExtGState(state);
  }

  void EnumColorSpace(CosValue name, CosValue space) override {
    shows_ |= IsFamily(space, {atoms::Separation, atoms::DeviceN});
    if (overprints_ && shows_) return Stop();
    ResourceEnumerator::EnumColorSpace(name, space);
  }

  void EnumForm(CosDict form) override {
    // Here the resources of the page referred to are walked, not the page as a whole as for
    // transparency.
    if (!FollowReference(form, [&](CosDict page) { EnumPageResources(page); }))
      ResourceEnumerator::EnumForm(form);
  }

 private:
  bool overprints_ = false;
  bool shows_ = false;
};

class DIDetector final : public ResourceEnumerator {
 public:
  using ResourceEnumerator::ResourceEnumerator;

  void EnumColorSpace(CosValue name, CosValue space) override {
    // One such space is enough, whether or not the page's content uses it, as the resources alone
    // are looked at.
    if (IsFamily(space, {atoms::CalGray, atoms::CalRGB, atoms::Lab, atoms::ICCBased}))
      return Stop();
    ResourceEnumerator::EnumColorSpace(name, space);
  }
};

// Gathers the inks of all the proxies it meets, so finding one does not end the walk. It stops
// early when a proxy gives no colour, or when the visitor has had enough.
class OPIColorDetector final : public ResourceEnumerator {
 public:
  explicit OPIColorDetector(OpiSpotVisitor visit_spot)
      : ResourceEnumerator(kVisitAnnots | kVisitWidgets), visit_spot_(visit_spot) {}

  void EnumForm(CosDict form) override {
    // A proxy may lie in a form of the page's, at any depth. A proxy itself is not entered: what
    // it holds stands in for the image that replaces it.
    if (!form.Has(atoms::OPI)) return ResourceEnumerator::EnumForm(form);
    // Forms share proxies; each gives its inks once.
    if (IsVisited(form)) return;
    // Marked before its colour is read, so a proxy with a malformed colour is not tried again
    // either.
    MarkVisited(form);
    const CosArray color = form.FindDict(atoms::OPI).FindDict("1.3").FindArray(atoms::Color);
    if (!color) {
      inks_.fill(true);  // the proxy may stand for anything
      return Stop();
    }
    std::array<double, 4> cmyk;
    // The colour is four CMYK numbers and a name. Any other shape adds no ink, and the walk goes
    // on.
    if (color.size() != 5 || !color.ReadNumbers(cmyk)) return;
    // [0 0.5 0 1 (Gold)] sets magenta and black, and then offers Gold to the visitor. Inks that
    // earlier proxies set stay set.
    for (size_t i = 0; i < cmyk.size(); ++i) inks_[i] |= cmyk[i] > 0;
    const std::optional<std::string_view> name = color[4].AsString();
    // The inks are noted before the visitor is asked, so this proxy counts even if the visitor
    // ends the walk.
    if (visit_spot_ && name && IsSpotColorant(*name) && !visit_spot_(*name, cmyk)) Stop();
  }

  const std::array<bool, 4>& inks() const { return inks_; }

 private:
  const OpiSpotVisitor visit_spot_;
  std::array<bool, 4> inks_{};
};

// The detector is called directly on the XObject, by its subtype, as no page walk leads to it.
template <typename Detector>
bool DetectInXObject(CosStream xobject, CosDict resources) {
  Detector detector(kVisitWidgets);
  if (xobject.HasName(atoms::Subtype, atoms::Image)) detector.EnumImage(xobject);
  if (xobject.HasName(atoms::Subtype, atoms::Form)) detector.EnumForm(xobject);
  // The fallback is searched only if nothing was found and the XObject has no /Resources, so one
  // that brings its own is not judged by the resources around it.
  if (!detector.stopped() && !xobject.Has(atoms::Resources)) detector.EnumResources(resources);
  return detector.stopped();
}

}  // namespace

bool PDPageDetectTransparency(CosDict page, uint32_t options) {
  TransparencyDetector detector(options);
  detector.EnumPage(page);
  return detector.stopped();
}

bool PDPageDetectOverprint(CosDict page, uint32_t options) {
  OverprintDetector detector(options);
  // Without kVisitAnnots the walk keeps to the page's resources.
  if (options & kVisitAnnots) {
    detector.EnumPage(page);
  } else {
    detector.EnumPageResources(page);
  }
  return detector.stopped();
}

bool PDXObjectHasTransparency(CosStream xobject, CosDict resources) {
  return DetectInXObject<TransparencyDetector>(xobject, resources);
}

bool PDXObjectHasOverprint(CosStream xobject, CosDict resources) {
  return DetectInXObject<OverprintDetector>(xobject, resources);
}

KSBool PDPageHasOverprintAll(PDPage page) { return PDPageHasOverprintExt(page); }

bool PDPageHasDeviceIndependentColor(PDPage page) {
  DIDetector detector(kVisitAnnots | kVisitWidgets);
  detector.EnumPageResources(Checked(page).dict);
  return detector.stopped();
}

bool IsSpotColorant(std::string_view name) {
  constexpr std::string_view kOthers[] = {"Cyan", "Magenta", "Yellow", "Black", "All", "None"};
  // The comparison is exact, so "Cyan" is a process colour while "cyan" passes for a spot colour.
  return std::find(std::begin(kOthers), std::end(kOthers), name) == std::end(kOthers);
}

std::array<bool, 4> PDPageDetectOPIColors(PDPage page, OpiSpotVisitor visit_spot) {
  OPIColorDetector detector(visit_spot);
  detector.EnumPageResources(Checked(page).dict);
  return detector.inks();
}

}  // namespace zolf

KSBool PDPageHasTransparency(PDPage page, KSBool include_annot_appearances) {
  return Guard([&] {
    // Widgets are looked at in either case; the flag adds the other annotations.
    return PDPageDetectTransparency(Checked(page).dict, include_annot_appearances
                                                            ? kVisitWidgets | kVisitAnnots
                                                            : kVisitWidgets);
  });
}

KSBool PDPageHasTransparencyWithParams(PDPage page, KSCab params) {
  return Guard([&] {
    // Null `params` means the same as both entries being false.
    uint32_t options = kVisitWidgets;
    if (params && KSCabGetBool(params, "IncludeAnnotAppearances", false)) options |= kVisitAnnots;
    if (params && KSCabGetBool(params, "IgnoreZeroAlpha", false)) options |= kIgnoreZeroAlpha;
    return PDPageDetectTransparency(Checked(page).dict, options);
  });
}

KSBool PDPageHasOverprintExt(PDPage page) {
  return Guard(
      [&] { return PDPageDetectOverprint(Checked(page).dict, kVisitAnnots | kVisitWidgets); });
}

KSBool PDPageGetTrapPreset(PDPage page, PDTrapPresetRec* preset) {
  return Guard([&] {
    // Called for its check alone, so that a bad page raises even though the answer is the same for
    // each page.
    Checked(page);
    // No file or call gives a document trap presets of its own, so every page is without one:
    // its record says so in its first field.
    if (preset) {
      constexpr KSFixed kNoPreset = 0x10000;
      // Only the first bytes are written; the rest of the record keeps what the caller had in it.
      std::memcpy(preset, &kNoPreset, sizeof kNoPreset);
    }
    return KSBool{false};
  });
}
