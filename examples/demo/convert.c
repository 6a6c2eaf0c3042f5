/* zolf-demo convert IN OUT --to gray|rgb|cmyk|PROFILE.icc [--embed] [--intent 0-3] [--pages A-B]
 * [--images-only] [--output-intent]: converts the colours of the pages into the profile through
 * the colour table, reports what each page converted, kept and skipped, and saves OUT. A page
 * that cannot be converted is saved as it was, and the command fails. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/color.h"
#include "zolf/color_convert.h"
#include "zolf/hft.h"
#include "zolf/save.h"

/* The counts for one page. RunConvert starts a new one for each page and hands its address to the
   converter, which passes it back to Count as `data`. */
typedef struct Tally {
  unsigned converted, kept, skipped;
} Tally;

/* Each call adds one to exactly one counter, and a nonzero `skipped` is tested first: a call with
   both `skipped` set and kCCActionPreserve counts as skipped, not kept. */
static void Count(uint32_t object_attributes, uint32_t space_attributes, uint32_t action,
                  uint32_t skipped, uint32_t skipped2, void* data) {
  (void)object_attributes;
  (void)space_attributes;
  (void)skipped2;
  Tally* tally = data;
  if (skipped) {
    ++tally->skipped;
  } else if (action == kCCActionPreserve) {
    ++tally->kept;
  } else {
    ++tally->converted;
  }
}

/* Gives 1 whatever the object is, so this callback turns nothing away. Only the images-only call
   takes it. */
static uint16_t TakeEverything(CosObj object, void* data) {
  (void)object;
  (void)data;
  return 1;
}

/* Own wants a release procedure that takes a void pointer, hence this wrapper with its cast. */
static void ReleaseProfile(void* profile) { KCUnReferenceProfile((KCEProfile)profile); }

/* The working space of the family, or the profile in the file. */
static KCEProfile DestinationProfile(const char* to) {
  /* The index serves as the family number and picks from both tables, so their order must agree:
     "cmyk" is 2 and falls back on kKCProfilePress. The match is exact, so "RGB" is taken for a
     file name. */
  static const char* const kFamilies[] = {"gray", "rgb", "cmyk"};
  static const uint32_t kBuiltIn[] = {kKCProfileSRGBGray, kKCProfileSRGB, kKCProfilePress};
  for (int32_t family = 0; family < 3; ++family) {
    if (strcmp(to, kFamilies[family]) != 0) continue;
    /* It lives as long as the working space does. */
    KCEProfile working = NULL;
    KCResult result = KCGetWorkingSpaceProfile(family, &working);
    /* Returned without Own, so ReleaseTo does not unreference it, unlike the profiles made below. */
    if (result == kKCNoError) return working;
    /* A working space without a profile is that of the colour engine's own profile. */
    if (result == kKCErrNoProfile) result = KCProfileFromCode(&working, kBuiltIn[family]);
    if (result != kKCNoError) KSRaise(result);
    return Own((void*)working, ReleaseProfile);
  }
  FILE* file = fopen(to, "rb");
  if (!file) {
    Report(kNoError, "cannot read the profile %s", to);
    KSRaise(kErrFileRead);
  }
  fseek(file, 0, SEEK_END);
  const long length = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* An empty file, or a failed ftell (-1), still asks for one byte: malloc(0) may give null, which
     Own would raise as kErrNoMemory instead of the message below. */
  void* data = Own(malloc(length > 0 ? (size_t)length : 1), free);
  const size_t read = length > 0 ? fread(data, 1, (size_t)length, file) : 0;
  fclose(file);
  KCEProfile profile = NULL;
  /* The length and the read are tested first, so a profile is made only from a complete, non-empty
     buffer. */
  if (length <= 0 || read != (size_t)length ||
      KCMakeBufferProfile(&profile, data, (uint32_t)length) != kKCNoError) {
    Report(kNoError, "%s is no colour profile", to);
    KSRaise(kErrBadColorSpace);
  }
  /* Recorded after its buffer and so released before it, as ReleaseTo goes newest first. */
  return Own((void*)profile, ReleaseProfile);
}

int RunConvert(const Options* options) {
  /* -1 stands for no --intent, so -1 to 3 pass, while -2 or 4 ends here before the document is
     opened. */
  if (!options->to || options->intent < -1 || options->intent > 3) return kExitUsage;
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "convert writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  /* Resolved before the first page is touched, so a bad profile raises with nothing converted or
     saved. */
  const KCEProfile profile = DestinationProfile(options->to);

  const HFT colors =
      KSGetHFTByNameAndVersion(KSAtomFromString("KestColorHFT"), kKestColorHFTVersion);
  if (!colors) KSRaise(kErrOutOfDateHFT);
  /* Table entries carry no signature, so each cast must match the procedure behind its selector. */
  const CCConvertPageProc convert_page = (CCConvertPageProc)colors[kCCConvertPageSelector];
  const CCEmbedOutputIntentProc embed_intent =
      (CCEmbedOutputIntentProc)colors[kCCEmbedOutputIntentSelector];
  /* Stays null without --images-only, and the loop tests it to choose both the procedure and the
     parameter record. */
  CCConvertPageImagesProc convert_images = NULL;
  if (options->images_only) {
    const HFT private_table =
        KSGetHFTByNameAndVersion(KSAtomFromString("ZolfPriv"), kZolfPrivHFTVersion);
    if (!private_table) KSRaise(kErrOutOfDateHFT);
    convert_images = (CCConvertPageImagesProc)private_table[kCCConvertPageImagesSelector];
  }

  /* The one action that converting an element into a profile makes. */
  CCActionRec action = {.objAttrsAny = 0xFFFFFFFFu,
                        .csAttrsAny = ~(uint32_t)kCCCsAlternate,
                        .matchIntent = -1,
                        .maxTextSize = 1000000.0,
                        .action = kCCActionConvert,
                        .convertIntent = options->intent,
                        .destProfile = profile,
                        .embedProfile = options->embed_profile,
                        .inkAlias = KSAtomNull};
  const CCParamsRec params = {sizeof params, 1, &action, 0, NULL};
  /* The images-only procedure takes this older layout, whose parameter record has no leading size.
     Its values repeat those of `action`, so a change to one belongs in both. */
  const CCActionRecV1 old_action = {.objAttrsAny = action.objAttrsAny,
                                    .csAttrsAny = action.csAttrsAny,
                                    .matchIntent = -1,
                                    .action = kCCActionConvert,
                                    .convertIntent = options->intent,
                                    .destProfile = profile,
                                    .embedProfile = options->embed_profile,
                                    .inkAlias = KSAtomNull};
  const CCParamsRecV1 old_params = {1, (CCActionRecV1*)&old_action, 0, NULL};

  int left = 0;
  for (int index = first; index <= last; ++index) {
    Tally tally = {0, 0, 0};
    uint16_t changed = 0;
    /* A page that cannot be converted costs only itself. */
    KS_TRY {
      if (convert_images) {
        convert_images(doc, &old_params, index, TakeEverything, NULL, NULL, NULL, Count, &tally,
                       &changed);
      } else {
        convert_page(doc, &params, index, NULL, NULL, Count, &tally, &changed);
      }
      ClearProgress();
      printf("page %d: converted %u, kept %u, skipped %u\n", index + 1, tally.converted, tally.kept,
             tally.skipped);
    }
    /* Running out of memory or a user's stop ends the whole command before the save. With another
       error the loop goes on: one failed page of three still gives a saved OUT, but kExitFailure. */
    KS_HANDLER {
      if (KS_ERROR_CODE == kErrNoMemory || KS_ERROR_CODE == kErrUserStop) KSRaise(KS_ERROR_CODE);
      Report(KS_ERROR_CODE, "page %d not converted", index + 1);
      ClearProgress();
      printf("page %d: not converted\n", index + 1);
      ++left;
    }
    KS_END_TRY
    ShowProgress("converting", index - first + 1, last - first + 1);
  }
  if (left > 0) printf("pages not converted: %d\n", left);
  /* Must come before the save to be part of OUT, and happens even when some pages failed. */
  if (options->output_intent) embed_intent(doc, profile);

  PDDocSaveParams save = {.size = sizeof save,
                          .targetPath = PathOf(options->operands[1]),
                          .targetFileSys = KSGetDefaultFileSys(),
                          .progress = ProgressMonitor(),
                          .progressData = "saving",
                          .flags = kPDSaveFull,
                          .flags2 = kPDSaveCompressed};
  PDDocSaveWithParams(doc, &save);
  /* Comes after the save, so that problems logged while saving are printed too. */
  ReportProblems(doc);
  return left > 0 ? kExitFailure : kExitSuccess;
}
