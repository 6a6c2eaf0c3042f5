/* geo: what the geospatial services can do with a document, through the "PDGeospatial" table, and
 * the document put on the globe in a 3D run-time instance through the "PD3D" table. */
#include <stdint.h>
#include <stdio.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/hft.h"
#include "zolf/text.h"

/* Reports whether the projection engine is available and, on request, converts the document
   through a 3D run-time instance. Both services are reached by numbered entries of function
   tables, cast to the right type at each call. The converter is made from the instance, so it is
   destroyed first and the instance retired after it. An error raised during the conversion is held
   until both are gone, then raised again. */
enum { kGeospatialVersion = 0x90000, kIsEngineAvailable = 7 };
enum {
  kThreeDVersion = 0x80000,
  kInstanceCreate = 17,
  kInstanceRetire = 18,
  kConverterCreate = 34,
  kConverterDestroy = 35,
  kConvert = 36
};

typedef void* (*InstanceCreateProc)(void);
typedef void (*InstanceRetireProc)(void* instance);
typedef int32_t (*ConverterCreateProc)(void** converter, void* instance);
typedef int32_t (*ConverterDestroyProc)(void* converter);
typedef int32_t (*ConvertProc)(void* converter, PDDoc* doc, KSText* extension,
                               const uint32_t* parameters);

/* Raises instead of returning null, so callers index the result without a test. */
static HFT Table(const char* name, uint32_t version) {
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString(name), version);
  if (!table) KSRaise(kErrOutOfDateHFT);
  return table;
}

/* Whether the conversion succeeded; raises what the run time raises, after cleaning up. */
static bool ConvertTo3D(PDDoc doc, const Options* options) {
  const HFT table = Table("PD3D", kThreeDVersion);
  void* const instance = ((InstanceCreateProc)table[kInstanceCreate])();
  if (!instance) return false;
  /* These locals change inside the guarded block and are read after it. After a longjmp, C leaves
     a changed local that is not volatile with an indeterminate value, and the cleanup could then
     miss the converter. */
  void* volatile converter = NULL;
  KSText volatile extension = NULL;
  volatile bool done = false;
  volatile KSErrorCode raised = 0;
  KS_TRY {
    void* made = NULL;
    if (((ConverterCreateProc)table[kConverterCreate])(&made, instance) == 0) {
      /* Copied only when creation returned 0, so the cleanup does not destroy the result of a
         failed creation. */
      converter = made;
      extension = KSTextFromUnicode("pdf", kKSUTF8);
      /* The call takes addresses, and that of the volatile variable would not match the parameter
         type, so a plain copy is passed. */
      KSText text = extension;
      PDDoc converted = doc;
      /* The five entries not listed are zero. RunGeo has refused negative values, which these
         casts would turn into huge ones: -1 would become 4294967295. */
      const uint32_t parameters[8] = {8, (uint32_t)options->density,
                                      (uint32_t)options->image_scale};
      done = ((ConvertProc)table[kConvert])(converter, &converted, &text, parameters) == 0;
    }
  }
  KS_HANDLER { raised = KS_ERROR_CODE; }
  KS_END_TRY
  KSTextDestroy(extension);
  if (converter) ((ConverterDestroyProc)table[kConverterDestroy])(converter);
  ((InstanceRetireProc)table[kInstanceRetire])(instance);
  if (raised) KSRaise(raised);
  return done;
}

int RunGeo(const Options* options) {
  if (options->density < 0 || options->image_scale < 0) return kExitUsage;
  const PDDoc doc = OpenDocument(options->operands[0], options);
  const HFT table = Table("PDGeospatial", kGeospatialVersion);
  const KSBool available = ((KSBool(*)(void))table[kIsEngineAvailable])();
  printf("projection engine: %s\n", available ? "available" : "unavailable");
  if (!options->to_3d) return kExitSuccess;
  /* Output to a pipe or file is buffered; this puts the engine line out before the conversion
     starts, whatever happens there. */
  fflush(stdout);
  const bool done = ConvertTo3D(doc, options);
  printf("3d conversion: %s\n", done ? "done" : "failed");
  if (!done) fprintf(stderr, "zolf-demo: the 3D run time could not take the document\n");
  return done ? kExitSuccess : kExitFailure;
}
