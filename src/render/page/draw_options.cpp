/*
 * Turns a caller's flags or cabinet into the options of one drawing, and derives from them what
 * colour setup and the page's detectors need. Both ways in merge the thread's preferences at the
 * moment of the call, so a later change of preference does not reach options that were already
 * made. Preferences only add bits: a caller that leaves a flag out may still find it set. Fields
 * that neither way fills keep the defaults of the structure.
 */
#include "render/page/draw_options.h"

#include "document/pages/resource_enumerator.h"
#include "document/preferences.h"
#include "runtime/error.h"

namespace zolf {
namespace {

struct FlagKey {
  uint32_t flag;
  const char* key;
};

// kPDDrawPlainPageGroup cannot be asked for in a cabinet.
constexpr FlagKey kFlagKeys[] = {{kPDDrawErase, "DoLazyErase"},
                                 {kPDDrawBuildMask, "BuildMask"},
                                 {kPDDrawDeferXObjects, "DeferXObjects"},
                                 {kPDDrawEmitUnicode, "EmitUnicodeForVexelText"},
                                 {kPDDrawRaiseIfBusy, "RaiseIfBusy"},
                                 {kPDDrawAnnots, "UseAnnotFaces"},
                                 {kPDDrawForPrinting, "IsPrinting"},
                                 {kPDDrawOverprintPreview, "DisplayOverPrintPreview"},
                                 {kPDDrawFormFieldsOnly, "FormFieldsOnly"},
                                 {kPDDrawProgressiveImages, "ProgressiveImageDraw"},
                                 {kPDDrawNoRetainedTree, "NoRetainedGOTree"},
                                 {kPDDrawIgnorePageClip, "IgnorePageClip"},
                                 {kPDDrawTrapAnnots, "UseTrapAnnots"},
                                 {kPDDrawDirectlyImposed, "DirectlyImposed"},
                                 {kPDDrawForPostScript, "IsPSPrinting"},
                                 {kPDDrawEmitPageGroup, "EmitPageGroup"},
                                 {kPDDrawPrinterMarkAnnots, "UsePrinterMarkAnnots"},
                                 {kPDDrawPassOPI, "PassOPItoVexelPort"},
                                 {kPDDrawPassMetadata, "PassMetadatatoVexelPort"},
                                 {kPDDrawPassLayers, "PassOCtoVexelPort"},
                                 {kPDDrawType1AsTrueType, "EnableT1toTT"},
                                 {kPDDrawTrueTypeAsSystem, "EnableTTtoSys"},
                                 {kPDDrawNoWorkingSpaces, "DoNotSubstituteWorkingSpaces"},
                                 {kPDDrawSwapComponents, "SwapComponents"},
                                 {kPDDrawSuppressAlpha, "SuppressRasterAlpha"},
                                 {kPDDrawSpacesForChange, "WorkingSpacesOnlyForChange"},
                                 {kPDDrawStampAnnotsOnly, "UseStampAnnotsOnly"},
                                 {kPDDrawReusableForms, "EmitEPSPaintForXObject"},
                                 {kPDDrawOutputPreview, "EmitCosObjNumInMetadata"},
                                 {kPDDrawProofing, "Proofing"},
                                 {kPDDrawProofPaperWhite, "ProofPaperWhite"}};

// These bits go into the antialias field, not into the drawing flags, so they need a table and a
// read of their own.
constexpr FlagKey kSmoothingKeys[] = {{kAntialiasText, "SmoothText"},
                                      {kAntialiasLineArt, "SmoothLineArt"},
                                      {kAntialiasImages, "SmoothImage"}};

uint32_t ReadFlags(KSCab cab, std::span<const FlagKey> keys) {
  uint32_t flags = 0;
  for (const FlagKey& entry : keys) {
    // A missing key counts as false, so an empty cabinet yields 0 and a new entry in a table
    // changes nothing for callers that do not know its key.
    if (KSCabGetBool(cab, entry.key, false)) flags |= entry.flag;
  }
  return flags;
}

// What the thread's preferences add to the flags of every drawing.
PDPageDrawFlags PreferredFlags() {
  const Preferences& prefs = Prefs();
  // The stored flags are the base; the single preferences below can add to them but cannot clear a
  // bit.
  PDPageDrawFlags flags = prefs.render_flags;
  if (prefs.render_bit_2) flags |= kPDDrawDeferXObjects;
  if (prefs.render_bit_20) flags |= kPDDrawPassLayers;
  if (prefs.ddr) flags |= kPDDrawOutputPreview;
  return flags;
}

}  // namespace

DrawOptions DrawOptions::FromFlags(PDPageDrawFlags flags, PDSmoothFlags smoothing) {
  DrawOptions options{.flags = flags | PreferredFlags()};
  // This has to follow the merge with the preferences: kPDDrawAnnots is cleared even when it was a
  // preference, and not the caller, that set it.
  if (options.Has(kPDDrawStampAnnotsOnly)) options.flags &= ~kPDDrawAnnots;
  if (smoothing & kPDSmoothText) options.antialias |= kAntialiasText;
  if (smoothing & kPDSmoothLineArt) options.antialias |= kAntialiasLineArt;
  // Either image bit gives the same result, as there is one level for images. For example,
  // kPDSmoothText with kPDSmoothBicubic gives 0x1 | 0x10 = 0x11.
  if (smoothing & (kPDSmoothImage | kPDSmoothBicubic)) options.antialias |= kAntialiasImages;
  return options;
}

DrawOptions DrawOptions::FromCab(KSCab cab) {
  // Without a cabinet the preferences still count; antialias stays 0 and wants_alpha false, just
  // as when no key is present.
  if (!cab) return {.flags = PreferredFlags()};
  return {.flags = ReadFlags(cab, kFlagKeys) | PreferredFlags(),
          .antialias = ReadFlags(cab, kSmoothingKeys),
          .wants_alpha = KSCabGetBool(cab, "GetNonBlendedAlphaChannelValue", false) != 0,
          .inline_length_key_flags = KSCabGetUns(cab, "InlineImageLKeyFlag", 0)};
}

// Widgets are visited when either printing flag is set. The cast gives both arms of the
// conditional the same type.
uint32_t DrawOptions::DetectorOptions() const { return IsPrinting() ? uint32_t{kVisitWidgets} : 0; }

// is_printing follows from either printing flag, is_ps_printing from one alone. With only
// kPDDrawForPostScript set both are true; with only kPDDrawForPrinting the second is false.
ColorSetupFlags DrawOptions::ColorFlags() const {
  return {.do_not_substitute_working_spaces = Has(kPDDrawNoWorkingSpaces),
          .proofing = Has(kPDDrawProofing),
          .working_spaces_only_for_change = Has(kPDDrawSpacesForChange),
          .is_printing = IsPrinting(),
          .is_ps_printing = Has(kPDDrawForPostScript)};
}

}  // namespace zolf
