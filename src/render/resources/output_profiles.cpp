/*
 * Chooses the colour profile for output from requested names, the document's output intent, the
 * CMYK working space and sRGB. CalColorMakeOutputProfile resolves a destination and a source
 * through CalColorProfileFromName, drops a destination in a space the request does not keep, and
 * returns a proofing profile, the destination or a fallback. The GDI functions hand a profile to a
 * port that is a Windows GDI one. The sRGB profile is held in a slot of the thread and shared by
 * all of this.
 */
#include "render/resources/output_profiles.h"

#include <algorithm>

#include "color/catalog.h"
#include "document/color_preferences.h"
#include "document/output_intent.h"
#include "document/text_strings.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "runtime/setup.h"
#include "values/text/text_ptr.h"
#include "zolf/init.h"

namespace zolf {
namespace {

using Family = vexel::ColorFamily;

// The products that proof in their print jobs: this library, and a server built on it.
constexpr std::string_view kProofingProducts[] = {"Zolf", "Zolf Server"};

struct ThreadSrgb {
  static constexpr Layer kLayer = Layer::kRender;

  const Ref<const kce::Profile> profile = kce::Profile::Srgb();
};

Ref<const kce::Profile> OutputIntentProfile(PDDoc doc) {
  return doc ? DocumentOutputProfile(doc) : nullptr;
}

OutputProfile CmykWorkingProfile() { return {WorkingSpace(Family::kCmyk)->profile()}; }

// The configured name must match in full, case included. With no product configured there is no
// proofing.
bool ProductProofs() {
  const char* const product = ConfigurationText(atoms::Product);
  if (!product) return false;
  const std::string_view name = product;
  return std::ranges::find(kProofingProducts, name) != std::end(kProofingProducts);
}

// False without a profile, so callers may pass an empty result.
bool IsOf(const OutputProfile& output, kce::ProfileSpace space) {
  return output.profile && output.profile->space() == space;
}

OutputProfile Proof(const OutputProfileRequest& request, const OutputProfile& source,
                    OutputProfile destination) {
  const bool compensates = !request.ignore_black_point && ColorPrefs().black_point_compensation;
  // Proofing needs somewhere to go. A CMYK source with no destination is proofed to sRGB when CMYK
  // is not kept; when it is kept, or the source is RGB, the source's profile is returned alone.
  if (!request.keep_cmyk && !destination.profile && !IsOf(source, kce::ProfileSpace::kRgb)) {
    destination = {CalColorGetSRGBProfile()};
  }
  if (!destination.profile) return {source.profile};
  return {kce::Profile::Proofing(source.profile, destination.profile, request.paper_white,
                                 compensates)};
}

}  // namespace

const Ref<const kce::Profile>& CalColorGetSRGBProfile() { return ThreadSlot<ThreadSrgb>().profile; }

// A null port gives null, as the cast does. The interface alone is not enough: the port must also
// say that it is a GDI one.
vexel::GdiPortInterface* CalColorAsGDIPort(vexel::Port* port) {
  auto* const gdi = dynamic_cast<vexel::GdiPortInterface*>(port);
  return gdi && gdi->IsWinGDIPort() != 0 ? gdi : nullptr;
}

// A null profile sets a null colour space on the port.
bool CalColorSetGDIPortProfile(vexel::GdiPortInterface& port, Ref<const kce::Profile> profile) {
  return port.SetColorSpace(profile ? vexel::ColorSpace::Calibrated(std::move(profile)) : nullptr);
}

void CalColorSetGDIPortSRGB(vexel::Port* port) {
  vexel::GdiPortInterface* const gdi = CalColorAsGDIPort(port);
  if (!gdi) return;
  const Ref<const kce::Profile>& srgb = CalColorGetSRGBProfile();
  if (srgb) CalColorSetGDIPortProfile(*gdi, srgb);
}

OutputProfile CalColorProfileFromName(std::optional<std::string_view> name, bool srgb_fallback,
                                      bool output_intent_fallback, PDDoc doc) {
  // If the document has no output profile, the name goes on to be tried as a description. The true
  // in the results marks a profile that came from the output intent.
  if (name && name->starts_with(kOutputIntentKeyword)) {
    if (auto profile = OutputIntentProfile(doc)) return {std::move(profile), true};
  }
  if (name) {
    if (auto found = kce::ProfileFromDescription(*name)) return {std::move(found)};
    // The name is in the host encoding, as a host reads the intent's description.
    auto profile = name->empty() ? nullptr : OutputIntentProfile(doc);
    // An empty name is kept from matching an intent whose description is empty.
    if (profile) {
      const TextPtr description = TextFromUtf8(profile->description());
      if (ToHostText(description.get()) == *name) return {std::move(profile), true};
    }
  }
  if (output_intent_fallback) {
    if (auto profile = OutputIntentProfile(doc)) return {std::move(profile), true};
    if (OutputProfile working = CmykWorkingProfile(); working.profile) return working;
  }
  return {srgb_fallback ? CalColorGetSRGBProfile() : nullptr};
}

OutputProfile CalColorMakeOutputProfile(const OutputProfileRequest& request, PDDoc doc) {
  // The destination is looked up without fallbacks, so an unknown name leaves it empty for the
  // choices below, while the source falls back to the output intent and then to the CMYK working
  // space.
  OutputProfile destination = CalColorProfileFromName(request.destination_name, false, false, doc);
  const OutputProfile source = request.use_source
                                   ? CalColorProfileFromName(request.source_name, false, true, doc)
                                   : OutputProfile{};
  // Comes before proofing, so a CMYK destination that is not kept is dropped there too, and Proof
  // may then put sRGB in its place.
  if ((!request.keep_cmyk && IsOf(destination, kce::ProfileSpace::kCmyk)) ||
      (!request.keep_gray && IsOf(destination, kce::ProfileSpace::kGray))) {
    destination = {};
  }
  if (request.use_source && source.profile && ProductProofs()) {
    return Proof(request, source, std::move(destination));
  }
  if (destination.profile) return destination;
  return request.cmyk_fallback ? CmykWorkingProfile() : OutputProfile{CalColorGetSRGBProfile()};
}

}  // namespace zolf
