/* What zolf-demo's commands share. A command either returns its exit status or raises; main
 * reports a raise and releases whatever the command still owns. */
#ifndef ZOLF_DEMO_H_
#define ZOLF_DEMO_H_

#include <stdbool.h>

#include "zolf/document.h"
#include "zolf/exception.h"
#include "zolf/file.h"
#include "zolf/print.h"
#include "zolf/progress.h"
#include "zolf/sys_font.h"

enum { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

typedef struct Options {
  char** operands; /* the arguments that are not options, in order */
  int operand_count;
  const char* password;
  const char* title;
  const char* encrypt;
  const char* user_password;
  const char* owner_password;
  const char* info[32]; /* the KEY=VALUE of each --info, in order */
  int info_count;
  const char* xmp;
  const char* match;
  bool object_streams;
  bool incremental;
  bool linearize;
  bool portfolio;
  /* For each operand, the --folder before it, and the --description just before it, or null. */
  const char** folders;
  const char** descriptions;
  const char* folder; /* while the options are read */
  const char* description;

  bool merge_fonts;
  /* alternates: --folder is a switch there, and these take values. */
  bool folder_is_switch;
  bool whole_folder;
  const char* add;
  const char* open;
  const char* min_width;
  const char* max_width;
  const char* width;
  const char* height;
  const char* orientation;
  bool annotations;
  double dpi;
  /* addtext */
  const char* font;
  const char* cmap;
  const char* embed;
  int page;
  double at_x, at_y;
  double size;
  /* convert */
  const char* to;
  bool embed_is_switch;
  bool embed_profile; /* --embed, a switch there */
  int intent;         /* -1 without --intent */
  bool images_only;
  bool output_intent;

  /* print and separate */
  const char* printer;
  const char* printers; /* a folder that joins the resource folders */
  const char* output;
  int copies;
  const char* inks; /* the inks to write, comma-separated */

  /* ps and resources */
  int level;
  bool binary, eps, preview, printer_cm;
  const char* marks;
  const char* category;
  double balance; /* flatten: --balance 0-100 */
  bool balance_given;
  int first_page; /* counted from 1; both 0 without --pages */
  int last_page;
  /* draw and save: a text shown on every page as a virtual watermark */
  const char* virtual_watermark;
  /* hidden */
  bool xfa;
  /* stream: the 3D run time's pixel image of an image XObject */
  bool rgba, interleaved;
  const char* remove;
  /* geo */
  bool to_3d;
  int density;     /* 0 without --density */
  int image_scale; /* 0 without --image-scale */
  /* The arguments after the command's name, for a command that reads them itself. */
  int raw_count;
  char** raw;
} Options;

int RunInfo(const Options* options);
int RunCheck(const Options* options);
int RunStream(const Options* options);
int RunSave(const Options* options);
int RunMerge(const Options* options);
int RunDraw(const Options* options);
int RunText(const Options* options);
int RunFlatten(const Options* options);
int RunRecolor(const Options* options);
int RunAttachments(const Options* options);
int RunDetach(const Options* options);
int RunAttach(const Options* options);
int RunXmp(const Options* options);
int RunGeo(const Options* options);
int RunThreeD(const Options* options);
int RunFonts(const Options* options);
int RunAlternates(const Options* options);
int RunRewrite(const Options* options);
int RunNup(const Options* options);
int RunFlattenLayers(const Options* options);
int RunMarked(const Options* options);
int RunAddText(const Options* options);
int RunConvert(const Options* options);

int RunPs(const Options* options);
int RunResources(const Options* options);
int RunWatermarkCommand(const Options* options);
int RunHidden(const Options* options);
/* The glyph of each of `count` Unicode values in the installed TrueType or OpenType face, through
 * the face's own cmap, 0 for a value it lacks; false when the font is no face in a file of its own
 * that has a Unicode cmap. */
bool FaceGlyphsOf(PDSysFont font, const uint32_t* chars, uint32_t count, uint32_t* glyphs);

/* Shows TEXT on every page of the open document, as "watermark --text TEXT --fixed-print" would,
 * without writing it into the document. */
void AddVirtualWatermark(PDDoc doc, const char* text);
int RunRedact(const Options* options);
int RunHtml(const Options* options);
int RunQualify(const Options* options);
int RunSelectors(const Options* options);
int RunPrint(const Options* options);
/* The PostScript job settings that ps and print start from: level 2, the page as it is. */
void SetPrintDefaults(PDPrintSettings* settings);
int RunSeparate(const Options* options);
/* UTF-8 to NUL-terminated UTF-16 in at most `capacity` units; false when it is not UTF-8 or does
 * not fit. */
bool ToUtf16(const char* text, KSUTF16* out, size_t capacity);

/* Own records how to release something and gives it back; a null raises kErrNoMemory. ReleaseTo
 * releases, newest first, all that was recorded since OwnedMark gave `mark`. */
void* Own(void* thing, void (*release)(void* thing));
size_t OwnedMark(void);
void ReleaseTo(size_t mark);

/* These give things that are already owned in that way. */
KSPathName PathOf(const char* path);
PDDoc OpenDocument(const char* path, const Options* options);
/* The document at the end of "A.pdf::B.pdf[::C.pdf]", each part a file of the one before it. */
PDDoc OpenNestedDocument(const char* path, const Options* options);
/* Opens the document at `name` on `fs`; `path` names it in messages. */
PDDoc OpenDocumentAt(KSPathName name, KSFileSys fs, const char* path, const Options* options);
PDPage AcquirePage(PDDoc doc, int index);
KSText OwnText(KSText text);
const char* Utf8Of(KSText text);

/* The pages that --pages names, or all, counted from 0. Reports and gives false when the first is
 * past the end. */
bool GetPageRange(PDDoc doc, const Options* options, int* first, int* last);

/* For a command that reads its own arguments: takes `argument` as IN, then OUT, counting them in
 * `operands`. False for an unknown option or a third operand. */
bool TakeInOut(const char* argument, const char** in, const char** out, int* operands);

/* One line on standard error, ending in the code's message unless the code is 0. */
void Report(KSErrorCode code, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* The same for a raise, with the text that it carried (its errorData, or null) after the message.
 */
void ReportRaise(KSErrorCode code, const void* detail, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/* Prints the problems that the library logged, as warnings, and empties the log. */
void ReportProblems(PDDoc doc);
/* Whether the document's log holds `code`: a problem logged that the output survived. */
bool IsLogged(PDDoc doc, KSErrorCode code);

/* Both show progress only when standard error is a terminal. A monitor's client data is its label.
 */
void ShowProgress(const char* label, int done, int total);
KSProgressMonitor ProgressMonitor(void);
/* Takes the progress line away before a line of output. */
void ClearProgress(void);
/* The flattener's progress procedure, which shows the pages done. */
int16_t FlattenProgress(int32_t current, int32_t total, float percent, void* reserved, void* label);
/* A print job takes no monitor: the pages that it has printed, of `total`, show as they are
 * printed, from the first call to the second. */
void StartPrintProgress(const char* label, int total);
void StopPrintProgress(void);

#endif /* ZOLF_DEMO_H_ */
