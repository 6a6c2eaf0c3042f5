// The colour interface: profiles, profile lists, colour-settings presets and settings,
// transforms, engine strings and the working spaces, over the library's colour engine.
//
// Every function returns a 32-bit code, 0 for success, and raises nothing, except the
// working-space functions, which raise as the rest of the library does. Out values are written
// only on success. A handle that a function whose name begins with KCMake or KCProfileFrom,
// KCMonitorProfile or KCGetSettingsProfile gives out carries one reference,
// which the matching KCUnReference function gives back. A null handle, or a handle of another
// kind, answers kKCErrParameter.
#ifndef ZOLF_COLOR_H_
#define ZOLF_COLOR_H_

#include <stddef.h>

#include "zolf/base.h"
#include "zolf/file_sys.h"
#include "zolf/preferences.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t KCResult;

// Four-character codes, as the engine makes them.
#define KC_FOUR_CHARS(a, b, c, d) \
  ((uint32_t)(a) << 24 | (uint32_t)(b) << 16 | (uint32_t)(c) << 8 | (uint32_t)(d))

enum {
  kKCNoError = 0,
  // The engine is not there, or a working-space family or settings-file name is out of range.
  kKCErrGeneral = KC_FOUR_CHARS('g', 'e', 'n', ' '),
  // A working space has no profile.
  kKCErrNoProfile = KC_FOUR_CHARS('b', 'P', 'r', 'o'),
  // A null or foreign handle, a null out pointer, or an argument of no meaning.
  kKCErrParameter = KC_FOUR_CHARS('p', 'a', 'r', 'm'),
  kKCErrNoMemory = KC_FOUR_CHARS('m', 'e', 'm', 'F'),
  // Data that is no usable profile, or a calibration record that describes no colour space.
  kKCErrBadProfile = KC_FOUR_CHARS('b', 'a', 'd', 'P'),
  // No profile has the description or code.
  kKCErrNotFound = KC_FOUR_CHARS('n', 'F', 'n', 'd'),
  // A settings key that holds no value of the kind asked for.
  kKCErrNoValue = KC_FOUR_CHARS('n', 'K', 'e', 'y'),
  // A settings file that cannot be read.
  kKCErrFile = KC_FOUR_CHARS('f', 'i', 'l', 'e'),
  // Profiles that cannot be linked into a transform.
  kKCErrCannotLink = KC_FOUR_CHARS('l', 'i', 'n', 'k'),
  // A buffer too small for the text: what fits was written, and the length that it needs.
  kKCErrBufferSmall = KC_FOUR_CHARS('s', 'm', 'a', 'l')
};

// Profile families, as KCProfileColorSpace and KCMakeProfileList give and take them.
enum {
  kKCSpaceAny = 0,
  kKCSpaceGray = KC_FOUR_CHARS('G', 'R', 'A', 'Y'),
  kKCSpaceRGB = KC_FOUR_CHARS('R', 'G', 'B', ' '),
  kKCSpaceCMYK = KC_FOUR_CHARS('C', 'M', 'Y', 'K'),
  kKCSpaceLab = KC_FOUR_CHARS('L', 'a', 'b', ' ')
};

// The code of the one engine.
enum { kKCEngineCode = KC_FOUR_CHARS('K', 'C', 'E', ' ') };

// Codes of the built-in profiles, for KCProfileFromCode.
enum {
  kKCProfileMonitor = KC_FOUR_CHARS('m', 'R', 'G', 'B'),
  kKCProfileSRGB = KC_FOUR_CHARS('s', 'R', 'G', 'B'),
  kKCProfileSRGBGray = KC_FOUR_CHARS('s', 'G', 'r', 'y'),
  kKCProfilePress = KC_FOUR_CHARS('C', 'M', 'Y', 'K'),
  kKCProfileLab = KC_FOUR_CHARS('L', 'a', 'b', ' ')
};

// Keys of colour settings.
enum {
  kKCSettingEngine = KC_FOUR_CHARS('e', 'C', 'M', 'S'),
  kKCSettingModule = KC_FOUR_CHARS('e', 'C', 'M', 'M'),
  kKCSettingBlackPointCompensation = KC_FOUR_CHARS('k', 'p', 'c', ' '),
  kKCSettingUseOutputIntents = KC_FOUR_CHARS('u', 'o', 'i', ' '),
  kKCSettingWorkingGray = KC_FOUR_CHARS('w', 'G', 'r', 'y'),
  kKCSettingWorkingRGB = KC_FOUR_CHARS('w', 'R', 'G', 'B'),
  kKCSettingWorkingCMYK = KC_FOUR_CHARS('w', 'C', 'M', 'Y')
};

// Rendering intents of a transform.
enum {
  kKCIntentPerceptual = 0,
  kKCIntentRelativeColorimetric = 1,
  kKCIntentSaturation = 2,
  kKCIntentAbsoluteColorimetric = 3
};

// Pixel formats of KCApplyTransform. Pixels are interleaved, with as many components as the
// profile's family has. 8-bit Lab is L* x 2.55, a* + 128, b* + 128; float components run from 0
// to 1, but those of Lab, which are L*, a* and b*.
enum { kKCPixel8 = 0, kKCPixelFloat = 1 };

// Working-space families.
enum { kKCFamilyGray = 0, kKCFamilyRGB = 1, kKCFamilyCMYK = 2 };

typedef const struct _t_KCEProfileList* KCEProfileList;
typedef const struct _t_KCEPresetList* KCEPresetList;
typedef struct _t_KCESettings* KCESettings;
typedef const struct _t_KCEString* KCEString;
typedef const struct _t_KCETransform* KCETransform;

// The entries of a CalGray, CalRGB or Lab colour space dictionary (ISO 32000-1, 8.6.5).
typedef struct KCCalibrationRec {
  float whitePoint[3];
  float blackPoint[3];
  float gamma[3];   // CalGray uses the first
  float matrix[9];  // CalRGB only
  float range[4];   // Lab only: a and b
} KCCalibrationRec;

#ifdef __cplusplus
static_assert(sizeof(KCCalibrationRec) == 88, "KCCalibrationRec");
static_assert(offsetof(KCCalibrationRec, range) == 72, "KCCalibrationRec");
#else
_Static_assert(sizeof(KCCalibrationRec) == 88, "KCCalibrationRec");
_Static_assert(offsetof(KCCalibrationRec, range) == 72, "KCCalibrationRec");
#endif

// --- The engine ---

// There is one engine.
ZOLF_API KCResult KCEngineCount(uint32_t* count);
// The name and version of engine 0 as new strings, and its code; any out pointer may be null.
ZOLF_API KCResult KCEngineInfo(uint32_t index, KCEString* name, KCEString* version, uint32_t* code);
// Chooses the engine by its code and module; only the one engine's code, or 0, is accepted.
ZOLF_API KCResult KCSetEngine(uint32_t code, uint32_t module);

// --- Profile lists ---

// The descriptions of the known profiles of a family, or of all with kKCSpaceAny.
ZOLF_API KCResult KCMakeProfileList(KCEProfileList* list, uint32_t space);
ZOLF_API KCResult KCProfileListCount(KCEProfileList list, uint32_t* count);
// A new string; an index past the end answers kKCErrParameter, as in the next.
ZOLF_API KCResult KCProfileListItemDescription(KCEProfileList list, uint32_t index,
                                               KCEString* description);
// The code of a built-in profile, 0 for the host's.
ZOLF_API KCResult KCProfileListItemCode(KCEProfileList list, uint32_t index, uint32_t* code);
ZOLF_API KCResult KCUnReferenceProfileList(KCEProfileList list);

// --- Colour-settings presets: the *.colorsettings files of the profile folders ---

// `reserved` must be 0.
ZOLF_API KCResult KCMakePresetList(KCEPresetList* list, uint32_t reserved);
ZOLF_API KCResult KCPresetListCount(KCEPresetList list, uint32_t* count);
// The preset's file as a new string.
ZOLF_API KCResult KCPresetListItemFile(KCEPresetList list, uint32_t index, KCEString* file);
// The name of a preset file: its last part without the extension, as a new string.
ZOLF_API KCResult KCPresetFileToName(KCEString file, KCEString* name);
ZOLF_API KCResult KCUnReferencePresetList(KCEPresetList list);

// --- Colour settings ---

// New, empty settings; `reserved` must be 0.
ZOLF_API KCResult KCMakeSettings(KCESettings* settings, uint32_t reserved);
// Sets the keys that a preset file names. `file` is a path in the system's bytes.
ZOLF_API KCResult KCLoadSettings(KCESettings settings, const char* file);
ZOLF_API KCResult KCGetSettingsProfile(KCESettings settings, uint32_t key, KCEProfile* profile);
// A new string.
ZOLF_API KCResult KCGetSettingsString(KCESettings settings, uint32_t key, KCEString* value);
ZOLF_API KCResult KCGetSettingsUnsigned32(KCESettings settings, uint32_t key, uint32_t* value);
ZOLF_API KCResult KCUnReferenceSettings(KCESettings settings);

// --- Profiles ---

// A new string.
ZOLF_API KCResult KCProfileDescription(KCEProfile profile, KCEString* description);
ZOLF_API KCResult KCProfileFromDescription(KCEProfile* profile, KCEString description);
ZOLF_API KCResult KCProfileFromCode(KCEProfile* profile, uint32_t code);
// The display's profile, which is sRGB for every display; `display` is not read.
ZOLF_API KCResult KCMonitorProfile(KCEProfile* profile, const void* display);
// A profile from ICC data, which is copied.
ZOLF_API KCResult KCMakeBufferProfile(KCEProfile* profile, const void* data, uint32_t size);
// Profiles from calibration records. `size` is sizeof(KCCalibrationRec), or less for an older
// record, whose missing entries keep their defaults. `reserved` must be null.
ZOLF_API KCResult KCMakeCalRGB(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                               const void* reserved);
ZOLF_API KCResult KCMakeCalGray(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                                const void* reserved);
ZOLF_API KCResult KCMakeCalLab(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                               const void* reserved);
// One of the kKCSpace codes.
ZOLF_API KCResult KCProfileColorSpace(KCEProfile profile, uint32_t* space);
// The size of the profile's ICC data.
ZOLF_API KCResult KCProfileSize(KCEProfile profile, uint32_t* size);
// Copies the ICC data into a buffer of at least KCProfileSize bytes.
ZOLF_API KCResult KCProfileData(KCEProfile profile, void* data);
ZOLF_API KCResult KCUnReferenceProfile(KCEProfile profile);
// `match` becomes true when the two describe the same colours, and false on any failure.
ZOLF_API KCResult KCProfilesMatch(KCEProfile a, KCEProfile b, KSBool* match);

// --- Transforms ---

// Black-point compensation follows the process's switch for it (the colour table's) when the
// transform is made.
ZOLF_API KCResult KCMakeColorTransform(KCETransform* transform, KCEProfile source,
                                       KCEProfile destination, uint32_t intent);
// Converts `count` pixels; the buffers must not overlap.
ZOLF_API KCResult KCApplyTransform(KCETransform transform, const void* source, void* destination,
                                   uint32_t count, uint32_t sourceFormat,
                                   uint32_t destinationFormat);
ZOLF_API KCResult KCUnReferenceTransform(KCETransform transform);

// --- Engine strings ---

// A new string of 8-bit text in the host encoding (1252) or, when `text` is null, of UTF-16
// units; each ends in a 0.
ZOLF_API KCResult KCMakeString(KCEString* string, const char* text, const uint16_t* units);
// The text into `buffer`, of `size` bytes or units with the ending 0; `length`, which may be
// null, gets the length without it. Characters that ASCII or the host encoding lack become "?"
// and "." respectively.
ZOLF_API KCResult KCStringASCII(KCEString string, char* buffer, uint32_t* length, uint32_t size);
ZOLF_API KCResult KCStringLocalized(KCEString string, char* buffer, uint32_t* length,
                                    uint32_t size);
ZOLF_API KCResult KCStringUnicode(KCEString string, uint16_t* buffer, uint32_t* length,
                                  uint32_t size);
ZOLF_API KCResult KCUnReferenceString(KCEString string);

// --- Working spaces of the calling thread ---

// The profile of the thread's working space of a family, without a reference of its own: it
// lives as long as that working space. kKCErrGeneral for a family outside 0 to 2,
// kKCErrNoProfile when the space has no profile.
ZOLF_API KCResult KCGetWorkingSpaceProfile(int32_t family, KCEProfile* profile);

// --- Swatch books: named colours in files whose extension is "KCB" ---
//
// These are reached only through "KestColorHFT", by the selectors that follow each type. They
// raise what the file and memory layers raise, and kErrBadParameter for a null or foreign
// database or book; an index past the end gives null, or does nothing.

typedef struct _t_KCSwatchBookDB* KCSwatchBookDB;
typedef struct _t_KCSwatchBook* KCSwatchBook;

// 46: the swatch-book files of the folders (not of their sub-folders), which the caller
// disposes of.
typedef KCSwatchBookDB (*KCMakeSwatchBookDBProc)(uint32_t count, KSFileSys fs,
                                                 const KSPathName* folders);
// 47
typedef uint32_t (*KCSwatchBookDBCountProc)(KCSwatchBookDB database);
// 48 and 49: a new text, which the caller destroys; null for a file that is no swatch book.
typedef KSText (*KCSwatchBookDBItemTitleProc)(KCSwatchBookDB database, uint32_t index);
typedef KSText (*KCSwatchBookDBItemDescriptionProc)(KCSwatchBookDB database, uint32_t index);
// 50: null is ignored.
typedef void (*KCDisposeSwatchBookDBProc)(KCSwatchBookDB database);
// 51 and 52: a new book, which the caller disposes of; null for a file that is no swatch book,
// is cut short in its swatches, or has a colour model other than RGB, CMYK and Lab.
typedef KCSwatchBook (*KCSwatchBookDBOpenItemProc)(KCSwatchBookDB database, uint32_t index);
typedef KCSwatchBook (*KCOpenSwatchBookProc)(KCSwatchBookDB database, KSPathName path);
// 53: null is ignored.
typedef void (*KCDisposeSwatchBookProc)(KCSwatchBook book);
// 54
typedef uint32_t (*KCSwatchBookCountProc)(KCSwatchBook book);
// 55: kKCSpaceRGB, kKCSpaceCMYK or kKCSpaceLab.
typedef uint32_t (*KCSwatchBookColorSpaceProc)(KCSwatchBook book);
// 56: 1 for a book of process colours.
typedef uint8_t (*KCSwatchBookIsProcessProc)(KCSwatchBook book);
// 57: the book's prefix, the swatch's name and the book's suffix, as a new text.
typedef KSText (*KCSwatchBookItemNameProc)(KCSwatchBook book, uint32_t index);
// 58: four components for CMYK, else three, into `color`; Lab is L*, a* and b*.
typedef void (*KCSwatchBookItemColorProc)(KCSwatchBook book, uint32_t index, float* color);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_COLOR_H_
