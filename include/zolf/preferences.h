// The calling thread's preferences for drawing, fonts and colour. Values are stored as given.
#ifndef ZOLF_PREFERENCES_H_
#define ZOLF_PREFERENCES_H_

#include "zolf/base.h"
#include "zolf/geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The value of the preferences FontWarningInfo and FontRasterWarningInfo.
typedef struct PDFontWarningInfo {
  void* proc;
  uint64_t mask;
  void* clientData;
} PDFontWarningInfo;

// The value of the preferences BG and UCR: a counted object of the graphics library.
typedef struct PDGraphicsObjectHolder {
  const void* object;
  const void* reserved;
} PDGraphicsObjectHolder;

// Reads one of the preferences that have no functions of their own; false for an unknown name.
// `value` points to
//   a KSBool for DDR and Disable1BitResamplingType3Font,
//   a uint32_t for MeshResolution, RasterResolution, DDR_gamma and DDR_colorFilter,
//   a KSBool when setting, and a uint32_t when getting, DontDrawTextAnnots,
//   a float for BlendingGamma, a procedure pointer for FontSubstitutionProc,
//   and to one of the records above. For BlendingColorSpace, which can only be set, it is the
//   graphics library's colour space itself.
ZOLF_API KSBool PDPrefGet(KSAtom name, void* value);
// Sets one of those, with `value` as PDPrefGet describes; false for an unknown name.
ZOLF_API KSBool PDPrefSet(KSAtom name, const void* value);

// Text smaller than this many pixels is drawn as grey bars.
ZOLF_API int16_t PDPrefGetGreekLevel(void);
// Sets that size in pixels.
ZOLF_API void PDPrefSetGreekLevel(int16_t level);
// Whether drawing for a PostScript printer passes the PostScript of PostScript XObjects (and
// forms that carry it) on into the output; at first false.
ZOLF_API int16_t PDPrefGetPassMCMetadata(void);
// Sets that choice for the thread.
ZOLF_API void PDPrefSetPassMCMetadata(int16_t pass);
// Smoothing flags that are added to those of every drawing.
ZOLF_API int16_t PDPrefGetAntialiasLevel(void);
// Sets those smoothing flags.
ZOLF_API void PDPrefSetAntialiasLevel(int16_t level);
// The scale of annotations that do not zoom with the page; at first 1.
ZOLF_API float PDPrefGetAnnotZoomFactor(void);
// Sets that scale.
ZOLF_API void PDPrefSetAnnotZoomFactor(float factor);
// Whether annotations of a standard subtype are left undrawn.
ZOLF_API KSBool PDPrefGetDontDrawAnnot(KSAtom subtype);
// Leaves annotations of a standard subtype undrawn, or draws them again.
ZOLF_API void PDPrefSetDontDrawAnnot(KSAtom subtype, KSBool dont_draw);
// Whether installed fonts stand in for fonts that a document does not embed; at first true.
ZOLF_API void PDPrefSetUseLocalFonts(KSBool use);

// Whether colour conversions compensate for black points.
ZOLF_API KSBool PDPrefGetBlackPointCompensation(void);
// Sets whether they do.
ZOLF_API void PDPrefSetBlackPointCompensation(KSBool compensate);
// Whether ICC-based spaces of 1, 3 or 4 components are drawn without their profile.
ZOLF_API KSBool PDPrefGetSuppressICCSpaces(uint32_t components);
// Sets whether those of that many components are.
ZOLF_API void PDPrefSetSuppressICCSpaces(uint32_t components, KSBool suppress);
// Whether a document's output intent overrides the working spaces.
ZOLF_API KSBool PDPrefGetUseOutputIntents(void);
// Sets whether it does.
ZOLF_API void PDPrefSetUseOutputIntents(KSBool use);
// Sets the ICC profile, which is copied, that DeviceGray is taken to be in; null for none. Data
// that the colour engine refuses raises kErrInternal, and a profile of another colour family
// kErrBadParameter, as in the next two.
ZOLF_API void PDPrefSetWorkingGray(const void* profile, uint32_t length);
// The same for DeviceRGB.
ZOLF_API void PDPrefSetWorkingRGB(const void* profile, uint32_t length);
// The same for DeviceCMYK.
ZOLF_API void PDPrefSetWorkingCMYK(const void* profile, uint32_t length);
typedef const struct _t_KCEProfile* KCEProfile;
// Sets the working gray to a profile of the colour engine, which gains a reference; null for
// none. One of another family raises kErrBadParameter, as in the next two.
ZOLF_API void PDPrefSetWorkingGray_KCE(KCEProfile profile);
// The same for DeviceRGB.
ZOLF_API void PDPrefSetWorkingRGB_KCE(KCEProfile profile);
// The same for DeviceCMYK.
ZOLF_API void PDPrefSetWorkingCMYK_KCE(KCEProfile profile);
// Drops the colour settings: working spaces and the use of output intents return to their defaults.
ZOLF_API void PDClearCaches(void);

typedef struct PDChromaticity {
  KSFixed x, y;
} PDChromaticity;

typedef struct PDColorCal {
  PDChromaticity white, red, green, blue;
  KSFixed redGamma, greenGamma, blueGamma;
} PDColorCal;

// Describes the display. Returns false for a record that describes none.
ZOLF_API KSBool PDPrefSetColorCal(const PDColorCal* calibration);
// Returns true and leaves the record as it is.
ZOLF_API KSBool PDPrefGetColorCal(PDColorCal* calibration);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_PREFERENCES_H_
