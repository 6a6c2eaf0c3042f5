// The profiles that colours are converted into for a print job or another target: sRGB, a profile
// named by its description, and the output profile of a job, which may proof another device.
#pragma once

#include <optional>
#include <string_view>

#include "color/profile.h"
#include "graphics/ports/gdi_port.h"
#include "zolf/document.h"

namespace zolf {

struct OutputProfile {
  Ref<const kce::Profile> profile;  // null: none
  // It is the profile of the document's output intent, whose colours it describes as they are.
  bool is_output_intent = false;
};

// The thread's built-in sRGB profile, made once.
const Ref<const kce::Profile>& CalColorGetSRGBProfile();

// Names that begin with this stand for the profile of the document's output intent.
inline constexpr std::string_view kOutputIntentKeyword = "OIHAK";

// The profile of that description, or else the document's output intent's when its description is
// the name. The fallbacks are taken in this order when no name matches: the output intent's
// profile, else the CMYK working space's; then sRGB. `doc` may be null.
OutputProfile CalColorProfileFromName(std::optional<std::string_view> name, bool srgb_fallback,
                                      bool output_intent_fallback, PDDoc doc);

struct OutputProfileRequest {
  std::optional<std::string_view> source_name;  // the device that a proof shows
  std::optional<std::string_view> destination_name;
  bool use_source = false;
  bool keep_cmyk = false;      // a CMYK destination is dropped without it
  bool keep_gray = false;      // a gray one likewise
  bool cmyk_fallback = false;  // without a destination: the CMYK working space, not sRGB
  bool ignore_black_point = false;
  bool paper_white = false;  // a proof shows the source's paper too
};

// The destination profile of a job. A source is proofed when the product is one that proofs: the
// answer then shows on the destination (sRGB when the source is gray or CMYK and there is none)
// what the source device would print. Empty when no profile can be had.
OutputProfile CalColorMakeOutputProfile(const OutputProfileRequest& request, PDDoc doc);

// The port as a Windows GDI port; null for any other port (or none).
vexel::GdiPortInterface* CalColorAsGDIPort(vexel::Port* port);
// Gives the GDI port a calibrated space over `profile`, or no space for a null profile; answers
// whether the port took it.
bool CalColorSetGDIPortProfile(vexel::GdiPortInterface& port, Ref<const kce::Profile> profile);
// A GDI port's colours become sRGB's; any other port is left as it is.
void CalColorSetGDIPortSRGB(vexel::Port* port);

}  // namespace zolf
