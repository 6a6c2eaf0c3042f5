/* 3d: each 3D and RichMedia annotation, whether it is active, whether the 3D run time is there,
 * and its current view, through the "PD3D" table; with OUT, the views and animation of each
 * written and the document saved in full. */
#define _GNU_SOURCE /* dladdr */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/hft.h"
#include "zolf/save.h"
#include "zolf/text.h"
#include "zolf/threed.h"

/* Inspects or edits the 3D and RichMedia annotations of a document through a table of functions,
   whose slots are numbered here. A slot has no type of its own, so each call casts it to the
   signature it needs, and number and cast must be changed together. RunThreeD has ReadRequest
   parse the raw arguments, then visits the annotations in the page range. With an output path each
   goes to EditAnnot and the document is saved after the last; without one, its state is printed by
   PrintRuntime and PrintView. */
enum {
  kThreeDVersion = 0x80000,
  kAnnotIsActive = 2,
  kAnnotUpdatePoster = 4,
  kAnnotGetRuntimeInstance = 7,
  kViewRelease = 10,
  kAnnotSetDefaultView = 12,
  kRuntimeIsAvailable = 16,
  kViewGetParams = 20,
  kViewSetParams = 21,
  kViewGetXN = 22,
  kViewSetXN = 23,
  kViewCopyU3DPath = 25,
  kAnnotGetCurrentView = 26,
  kAnnotSetAppearanceFromPage = 27,
  kAnnotAddView = 28,
  kAnnotRebuildViews = 30,
  kAnnotSetAnimationStyle = 31,
};

/* What the command line asks. */
typedef struct Request {
  const char* in;
  const char* out;
  Options open; /* the password and the pages */
  const char* add_view;
  /* Says whether `rgb` was given; ReadRequest accepts it only along with `add_view`, the view it
     colours. */
  bool background;
  double rgb[3];
  bool default_view;
  bool animation;
  /* The kind is 0 for none, 1 for linear and 2 for oscillating, as ReadAnimation numbers them. */
  uint32_t animation_kind, play_count;
  float speed;
  bool clear_views;
  uint32_t rebuild_mode; /* 1 to 5 standard views, 6 the model's own; 0 none */
  /* `render` starts out true in RunThreeD, and "--no-render" clears it; it matters only to the
     poster update. */
  bool poster, render;
  int appearance_page; /* counted from 1; 0 for none */
} Request;

typedef struct PD3DView* ViewHandle;

/* Indexed by the view's render mode, so the order matters. Entry 0 repeats the name that PrintView
   falls back on. */
static const char* const kRenderModes[] = {"Solid",
                                           "BoundingBox",
                                           "TransparentBoundingBox",
                                           "TransparentBoundingBoxOutline",
                                           "Vertices",
                                           "ShadedVertices",
                                           "Wireframe",
                                           "ShadedWireframe",
                                           "Solid",
                                           "Transparent",
                                           "SolidWireframe",
                                           "TransparentWireframe",
                                           "Illustration",
                                           "SolidOutline",
                                           "ShadedIllustration",
                                           "HiddenWireframe"};
/* Indexed by the view's lighting number, where 0 is a proper value, unlike in the render modes. */
static const char* const kLighting[] = {"Artwork", "None", "White", "Day",  "Hard", "Primary",
                                        "Night",   "Blue", "Red",   "Cube", "CAD",  "Headlamp"};

/* The absent atom is the all-ones value here, not KSAtomNull. */
static const char* AtomOrNone(KSAtom atom) {
  return atom == (KSAtom)-1 ? "none" : KSAtomGetString(atom);
}

/* Whether the run time could be started; PrintRuntime tells why not. */
static bool IsRuntimeAvailable(HFT table) {
  /* Written inside the try block and read after it; volatile keeps the value definite if a raise
     leaves the block by a jump. */
  volatile KSBool available = false;
  KS_TRY { available = ((uint16_t(*)(void))table[kRuntimeIsAvailable])() != 0; }
  KS_HANDLER { available = false; }
  KS_END_TRY
  return available;
}

/* The library logs a missing run time by its code alone, so the demo looks for the module where
 * the library does, beside the library itself, to tell the user which file is missing and why. */
static void PrintMissingModule(void) {
  static const char kModule[] = "libdovra.so";
  Dl_info info;
  /* dladdr tells which file an address was loaded from, so the address of a library function leads
     to the library's own path. Without a path there is nowhere to look, and nothing is printed. */
  if (!dladdr((void*)&KSTextNew, &info) || !info.dli_fname) return;
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", info.dli_fname);
  char* slash = strrchr(folder, '/');
  if (!slash) return;
  *slash = '\0';
  /* Holds the folder, a slash, the module's name and one terminator: the two array sizes together
     count two terminators, and the slash uses the place of one. */
  char path[4096 + sizeof kModule];
  snprintf(path, sizeof path, "%s/%s", folder, kModule);
  /* Loading is only a test. Lazy binding puts off resolving functions, and local scope keeps the
     module's symbols from other libraries. */
  void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  /* The file and what it depends on could be loaded, so the cause lies elsewhere and the message
     says so. */
  if (module) {
    dlclose(module);
    printf("%s, sought in %s: loaded, but the run time did not start\n", kModule, folder);
    return;
  }
  /* Has to be read before another dl call, which could replace or clear the message. */
  const char* why = dlerror();
  const size_t length = strlen(path);
  /* The loader's message often starts with the path. That prefix is skipped, as the line printed
     already names the module and folder: "/lib/x.so: cannot open" would leave "cannot open". */
  if (why && strncmp(why, path, length) == 0 && strncmp(why + length, ": ", 2) == 0)
    why += length + 2;
  printf("%s, sought in %s: %s\n", kModule, folder, why ? why : "cannot be loaded");
}

static void PrintRuntime(HFT table) {
  volatile KSBool available = false;
  volatile KSErrorCode code = kNoError;
  KS_TRY { available = ((uint16_t(*)(void))table[kRuntimeIsAvailable])() != 0; }
  KS_HANDLER { code = KS_ERROR_CODE; }
  KS_END_TRY
  if (available) {
    printf("run time: available\n");
  } else {
    /* The code is still 0 when the call answered no without raising, and the general error for
       missing 3D support is shown in its place. */
    printf("run time: missing (0x%08x)\n", (unsigned)(code ? code : kErrNeeds3DSupport));
    PrintMissingModule();
  }
}

static void PrintView(HFT table, ViewHandle view) {
  PD3DViewParamsRec params;
  /* Fields that the library leaves alone then read as zero. */
  memset(&params, 0, sizeof params);
  ((void (*)(ViewHandle, PD3DViewParamsRec*))table[kViewGetParams])(view, &params);
  KSText text = OwnText(KSTextNew());
  ((void (*)(ViewHandle, KSText))table[kViewGetXN])(view, text);
  /* The same text object receives the path further down, so the name must be printed before that. */
  printf("view.xn: %s\n", Utf8Of(text));
  printf("view.ms: %s\n", AtomOrNone(params.mMatrixSpecifier));
  printf("view.projection: %s\n", params.mHasProjection ? AtomOrNone(params.mProjection) : "none");
  printf("view.fov: %.9g\n", params.mFieldOfView);
  printf("view.scale: %.9g\n", params.mScale);
  printf("view.scale_mode: %s\n", AtomOrNone(params.mScaleMode));
  if (params.mHasBackground) {
    /* Colours are 16.16 fixed-point numbers: 65536 prints as 1 and 32768 as 0.5. */
    printf("view.background: %.9g %.9g %.9g\n", params.mBackgroundColor.value[0] / 65536.0,
           params.mBackgroundColor.value[1] / 65536.0, params.mBackgroundColor.value[2] / 65536.0);
  } else {
    printf("view.background: none\n");
  }
  const int mode = params.mRenderMode;
  /* Mode 0 and numbers outside the table print as "Solid", so the index stays within bounds. */
  printf("view.render_mode: %s\n",
         mode >= 1 && mode < (int)(sizeof kRenderModes / sizeof *kRenderModes) ? kRenderModes[mode]
                                                                               : "Solid");
  const int lighting = params.mLighting;
  printf("view.lighting: %s\n",
         lighting >= 0 && lighting < (int)(sizeof kLighting / sizeof *kLighting)
             ? kLighting[lighting]
             : "Artwork");
  ((void (*)(ViewHandle, KSText))table[kViewCopyU3DPath])(view, text);
  printf("view.u3d_path: %s\n", Utf8Of(text));
}

static bool ReadBackground(const char* text, double rgb[3]) {
  char rest;
  /* The extra %c catches trailing text: "1,0,0" converts three items and passes, "1,0,0x" converts
     four and fails. */
  if (sscanf(text, "%lf,%lf,%lf%c", &rgb[0], &rgb[1], &rgb[2], &rest) != 3) return false;
  for (int i = 0; i < 3; ++i) {
    /* Written as a negated range test so that NaN, which sscanf can read and which fails every
       comparison, is refused too. */
    if (!(rgb[i] >= 0 && rgb[i] <= 1)) return false;
  }
  return true;
}

/* none, linear or oscillating, then optionally the play count and the speed. */
static bool ReadAnimation(const char* text, Request* request) {
  static const char* const kKinds[] = {"none", "linear", "oscillating"};
  const char* comma = strchr(text, ',');
  const size_t length = comma ? (size_t)(comma - text) : strlen(text);
  /* 3 is one past the last kind and means that no name matched. */
  request->animation_kind = 3;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    if (strlen(kKinds[kind]) == length && strncmp(text, kKinds[kind], length) == 0) {
      request->animation_kind = kind;
    }
  }
  if (request->animation_kind == 3) return false;
  /* Defaults for a bare kind, or for one with a play count and no speed. "linear,2,1.5" gives kind
     1, 2 plays and speed 1.5. */
  request->play_count = 0;
  request->speed = 1;
  if (!comma) return true;
  char* end;
  const unsigned long plays = strtoul(comma + 1, &end, 10);
  /* Refuses a count without digits, and one that would be cut by the narrowing to 32 bits. */
  if (end == comma + 1 || plays > UINT32_MAX) return false;
  request->play_count = (uint32_t)plays;
  if (*end == 0) return true;
  if (*end != ',') return false;
  const char* speed = end + 1;
  const double value = strtod(speed, &end);
  /* The number must use up the rest of the text and lie above 0 and at most 1e6; NaN fails the
     negated test. */
  if (end == speed || *end != 0 || !(value > 0 && value <= 1e6)) return false;
  request->speed = (float)value;
  return true;
}

static bool ReadRequest(const Options* options, Request* request) {
  const int count = options->raw_count;
  char** arguments = options->raw;
  int operands = 0;
  for (int i = 0; i < count; ++i) {
    const char* argument = arguments[i];
    /* An option that needs a value and comes last matches no branch of its own and goes on to
       TakeInOut like an operand. */
    const bool has_value = i + 1 < count;
    if (strcmp(argument, "--add-view") == 0 && has_value) {
      request->add_view = arguments[++i];
    } else if (strcmp(argument, "--background") == 0 && has_value) {
      if (!ReadBackground(arguments[++i], request->rgb)) return false;
      request->background = true;
    } else if (strcmp(argument, "--default-view") == 0) {
      request->default_view = true;
    } else if (strcmp(argument, "--animation") == 0 && has_value) {
      if (!ReadAnimation(arguments[++i], request)) return false;
      request->animation = true;
    } else if (strcmp(argument, "--clear-views") == 0) {
      request->clear_views = true;
    } else if (strcmp(argument, "--model-views") == 0) {
      /* Shares its field with "--standard-views", so the later of the two options wins. */
      request->rebuild_mode = 6;
    } else if (strcmp(argument, "--standard-views") == 0 && has_value) {
      char rest;
      int mode;
      if (sscanf(arguments[++i], "%d%c", &mode, &rest) != 1 || mode < 1 || mode > 5) return false;
      request->rebuild_mode = (uint32_t)mode;
    } else if (strcmp(argument, "--poster") == 0) {
      request->poster = true;
    } else if (strcmp(argument, "--no-render") == 0) {
      request->render = false;
    } else if (strcmp(argument, "--page-appearance") == 0 && has_value) {
      char rest;
      /* Nine digits at most fit an int without overflow. A tenth is caught by the %c and makes the
         argument invalid. */
      if (sscanf(arguments[++i], "%9d%c", &request->appearance_page, &rest) != 1 ||
          request->appearance_page < 1) {
        return false;
      }
    } else if (strcmp(argument, "--password") == 0 && has_value) {
      request->open.password = arguments[++i];
    } else if (strcmp(argument, "--pages") == 0 && has_value) {
      char rest;
      const char* pages = arguments[++i];
      Options* open = &request->open;
      /* "2-5" converts two items and sets both ends. "4" converts one, and the second scan makes
         it a range of one page. "2-5x" fails both scans, the second because it reads 2 and then
         the '-'. */
      if (sscanf(pages, "%9d-%9d%c", &open->first_page, &open->last_page, &rest) != 2) {
        if (sscanf(pages, "%9d%c", &open->first_page, &rest) != 1) return false;
        open->last_page = open->first_page;
      }
      if (open->first_page < 1 || open->last_page < open->first_page) return false;
    } else if (!TakeInOut(argument, &request->in, &request->out, &operands)) {
      return false;
    }
  }
  const bool edits = request->add_view || request->default_view || request->animation ||
                     request->clear_views || request->rebuild_mode || request->poster ||
                     request->appearance_page;
  if (request->background && !request->add_view) return false;
  /* An output path calls for at least one edit, and an edit calls for an output path. */
  return operands == 2 ? edits : operands == 1 && !edits;
}

/* Each edit the request asks, through the table, on one annotation; false when the views could
 * not be rebuilt. */
static bool EditAnnot(HFT table, PDDoc doc, PDAnnot annot, const Request* request) {
  typedef uint16_t (*RebuildProc)(PDAnnot, uint32_t);
  /* Mode 0 removes the views. It runs before the rebuild and the adding of a view, so that what
     those make is not cleared again. */
  if (request->clear_views) ((RebuildProc)table[kAnnotRebuildViews])(annot, 0);
  if (request->rebuild_mode &&
      !((RebuildProc)table[kAnnotRebuildViews])(annot, request->rebuild_mode)) {
    return false;
  }
  if (request->appearance_page) {
    const PDPage page = AcquirePage(doc, request->appearance_page - 1);
    ((void (*)(PDAnnot, PDPage))table[kAnnotSetAppearanceFromPage])(annot, page);
  }
  if (request->poster) {
    /* A poster is made of the annotation's viewport, which this asks for first. Without the run
     * time the poster is left as it was, which is no success. */
    ((void* (*)(PDAnnot))table[kAnnotGetRuntimeInstance])(annot);
    ((void (*)(PDAnnot, uint16_t))table[kAnnotUpdatePoster])(annot, request->render);
    if (!IsRuntimeAvailable(table)) return false;
  }
  if (request->add_view || request->default_view) {
    const ViewHandle view = ((ViewHandle(*)(PDAnnot))table[kAnnotGetCurrentView])(annot);
    if (!view) return true;
    if (request->add_view) {
      if (request->background) {
        /* The current parameters are read first and then written back, so just the background
           changes and the view's other settings stay. */
        PD3DViewParamsRec params;
        memset(&params, 0, sizeof params);
        ((void (*)(ViewHandle, PD3DViewParamsRec*))table[kViewGetParams])(view, &params);
        params.mHasBackground = 1;
        params.mBackgroundColor.space = 1; /* DeviceRGB */
        for (int i = 0; i < 3; ++i) {
          /* Scales 0 to 1 onto 16.16 fixed point, adding a half to round: 0.2 gives 13107.7,
             stored as 13107, and 1 gives 65536. */
          params.mBackgroundColor.value[i] = (KSFixed)(request->rgb[i] * 65536.0 + 0.5);
        }
        params.mBackgroundColor.value[3] = 0;
        ((void (*)(ViewHandle, PD3DViewParamsRec*))table[kViewSetParams])(view, &params);
      }
      /* The view is named before it is added to the annotation, and the default below is set from
         the same handle, so asking for both makes the new view the default. */
      KSText name = OwnText(KSTextFromUnicode(request->add_view, kKSUTF8));
      ((void (*)(ViewHandle, KSText))table[kViewSetXN])(view, name);
      ((void (*)(PDAnnot, ViewHandle))table[kAnnotAddView])(annot, view);
    }
    if (request->default_view) {
      ((void (*)(PDAnnot, ViewHandle))table[kAnnotSetDefaultView])(annot, view);
    }
    ((void (*)(ViewHandle))table[kViewRelease])(view);
  }
  if (request->animation) {
    ((void (*)(PDAnnot, uint32_t, uint32_t, float))table[kAnnotSetAnimationStyle])(
        annot, request->animation_kind, request->play_count, request->speed);
  }
  return true;
}

int RunThreeD(const Options* options) {
  Request request;
  memset(&request, 0, sizeof request);
  /* The one switch that is on unless refused, so it has to be set after the memset. */
  request.render = true;
  if (!ReadRequest(options, &request)) return kExitUsage;
  /* From here on the password and page range come from the request, as this command parses its raw
     arguments itself. */
  options = &request.open;
  PDDoc doc = OpenDocument(request.in, options);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("PD3D"), kThreeDVersion);
  if (!table) KSRaise(kErrOutOfDateHFT);
  const KSAtom three_d = KSAtomFromString("3D");
  const KSAtom rich_media = KSAtomFromString("RichMedia");
  for (int index = first; index <= last; ++index) {
    const PDPage page = AcquirePage(doc, index);
    const int32_t count = PDPageGetNumAnnots(page);
    for (int32_t i = 0; i < count; ++i) {
      const PDAnnot annot = PDPageGetAnnot(page, i);
      const KSAtom subtype = PDAnnotGetSubtype(annot);
      /* Atoms stand for whole strings, so the subtypes are compared as plain values. */
      if (subtype != three_d && subtype != rich_media) continue;
      if (request.out) {
        if (!EditAnnot(table, doc, annot, &request)) {
          ReportProblems(doc);
          PrintRuntime(table);
          Report(kNoError, "page %d annot %d: no %s without the 3D run time", index + 1, (int)i + 1,
                 request.poster ? "poster" : "views");
          /* Leaves before the save, so one annotation that cannot be edited means no output file,
             even if earlier ones were changed in memory. */
          return kExitFailure;
        }
        continue;
      }
      printf("page %d annot %d: %s\n", index + 1, (int)i + 1, KSAtomGetString(subtype));
      const uint16_t active = ((uint16_t(*)(PDAnnot))table[kAnnotIsActive])(annot);
      printf("active: %s\n", active ? "yes" : "no");
      PrintRuntime(table);
      const ViewHandle view = ((ViewHandle(*)(PDAnnot))table[kAnnotGetCurrentView])(annot);
      /* Without a current view there is nothing to print or release, and the next annotation
         follows. */
      if (!view) continue;
      PrintView(table, view);
      ((void (*)(ViewHandle))table[kViewRelease])(view);
    }
  }
  ReportProblems(doc);
  if (request.out) {
    PDDocSaveParams params = {.size = sizeof params,
                              .targetPath = PathOf(request.out),
                              .targetFileSys = KSGetDefaultFileSys(),
                              .progress = ProgressMonitor(),
                              .progressData = "saving"};
    params.flags = kPDSaveFull;
    PDDocSaveWithParams(doc, &params);
  }
  return kExitSuccess;
}
