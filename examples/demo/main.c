/* zolf-demo: the sample host. This file reads the command line and runs one command. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/init.h"

/* Both uses in main print this text with fputs, so the %d near its end reaches the user as it
   stands; a printf would take it for a conversion. Nothing ties the text to kCommands or to the
   option readers below, so a command or option added there needs its line here too. */
static const char kUsage[] =
    "usage: zolf-demo info   FILE\n"
    "       zolf-demo check  FILE\n"
    "       zolf-demo stream FILE OBJECT\n"
    "       zolf-demo save   IN OUT [--object-streams | --incremental] [--linearize]\n"
    "                        [--merge-fonts] [--virtual-watermark TEXT]\n"
    "                        [--title TEXT] [--encrypt none|rc4-128|aes-128|aes-256\n"
    "                        --user-password U --owner-password O]\n"
    "                        [--info KEY=VALUE]... [--xmp PACKET]\n"
    "       zolf-demo merge  OUT IN...\n"
    "       zolf-demo draw   FILE OUT [--dpi N] [--pages A-B] [--virtual-watermark TEXT]\n"
    "       zolf-demo text   FILE [--pages A-B]\n"
    "       zolf-demo recolor IN OUT\n"
    "       zolf-demo convert IN OUT --to gray|rgb|cmyk|PROFILE.icc [--embed] [--intent 0-3]\n"
    "                        [--pages A-B] [--images-only] [--output-intent]\n"
    "       zolf-demo xmp    FILE\n"
    "       zolf-demo geo    FILE [--to-3d [--density N] [--image-scale N]]\n"
    "       zolf-demo stream FILE OBJECT --rgba [--interleaved]\n"
    "       zolf-demo 3d     FILE [--pages A-B]\n"
    "       zolf-demo 3d     FILE OUT [--add-view NAME [--background R,G,B]] [--default-view]\n"
    "                        [--animation none|linear|oscillating[,PLAYS[,SPEED]]]\n"
    "                        [--clear-views] [--model-views] [--standard-views 1-5]\n"
    "                        [--poster [--no-render]] [--page-appearance N]\n"
    "       zolf-demo fonts  [--match NAME]\n"
    "       zolf-demo rewrite IN OUT [--pages A-B]\n"
    "       zolf-demo nup    IN OUT [--annotations]\n"
    "       zolf-demo flatten-layers IN OUT\n"
    "       zolf-demo marked FILE --page N\n"
    "       zolf-demo addtext IN OUT TEXT --font NAME [--cmap CMAP] [--embed none|whole|subset]\n"
    "                        [--page N] [--at X Y] [--size S]\n"
    "       zolf-demo attachments FILE\n"
    "       zolf-demo detach FILE DIR\n"
    "       zolf-demo attach IN OUT [--portfolio] [--folder /A/B/] [--description TEXT] FILE...\n"
    "       zolf-demo html FILE OUTDIR [--threaded] [--manifest JSON] [--stop-after BYTES]\n"
    "       zolf-demo qualify FILE [--all]\n"
    "       zolf-demo selectors FILE [OUT]\n"
    "       zolf-demo alternates FILE\n"
    "       zolf-demo alternates IN OUT --add NAME MAIN [--folder] [--min-width W] [--max-width "
    "W]\n"
    "       zolf-demo alternates FILE --open NAME [RESOURCE]\n"
    "       zolf-demo alternates FILE --match MASK [--width W] [--height H]\n"
    "                        [--orientation portrait|landscape]\n"
    "       zolf-demo ps     FILE OUT [--pages A-B] [--level 2|3] [--binary] [--eps [--preview]]\n"
    "                        [--marks crop,bleed,registration,bars,info] [--printer-cm]\n"
    "       zolf-demo print  IN --printer NAME [--printers DIR] [--pages A-B] [--copies N]\n"
    "                        [--output FILE]\n"
    "       zolf-demo separate IN PAGE DIR [--inks A,B]\n"
    "       zolf-demo resources FILE [--pages A-B] [--category NAME]\n"
    "       zolf-demo watermark IN OUT (--text T [--font NAME] [--size PT] [--color R,G,B]\n"
    "                        | --page FILE[:N]) [--behind] [--pages RANGES] [--align H,V]\n"
    "                        [--offset X,Y [--fractions]] [--scale S] [--rotate DEG]\n"
    "                        [--opacity O] [--fixed-print] [--screen on|off] [--print on|off]\n"
    "       zolf-demo flatten IN OUT [--balance 0-100] [--pages A-B]\n"
    "       zolf-demo redact IN OUT (--phrase TEXT | --area PAGE:X0,Y0,X1,Y1)... [--marks]\n"
    "                        [--fill R,G,B] [--keep-marks]\n"
    "       zolf-demo hidden FILE [--pages A-B] [--remove OUT] | FILE --xfa\n"
    "Every command takes --password P, and its FILE may be A.pdf::B.pdf, a file that A carries. "
    "Pages count from 1; a range that runs past the last page\n"
    "stops there, and one that starts past it fails. The OUT of draw ends in .png or .ppm, and %d\n"
    "in it stands for the page number.\n";

/* One row of the command table. The operand count is exact, or the least allowed when
   takes_more_operands is set. A command that reads its own options has 0 here, because ReadOptions
   is skipped for it and operand_count stays 0, which passes the check in main. */
typedef struct Command {
  const char* name;
  /* Gives the exit status. kExitUsage makes main print the usage text, and a raise out of the
     command is caught in Run and ends as kExitFailure. */
  int (*run)(const Options* options);
  int operands;
  bool takes_more_operands;
  bool reads_own_options; /* the command reads its arguments itself */
} Command;

/* Rows with four values leave reads_own_options false. merge needs 2 operands and takes more, so
   OUT and one IN are the least; attach needs 3, which are IN, OUT and one FILE. */
static const Command kCommands[] = {
    {"info", RunInfo, 1, false},
    {"check", RunCheck, 1, false},
    {"stream", RunStream, 2, false},
    {"save", RunSave, 2, false},
    {"merge", RunMerge, 2, true},
    {"draw", RunDraw, 2, false},
    {"text", RunText, 1, false},
    {"recolor", RunRecolor, 2, false},
    {"attachments", RunAttachments, 1, false},
    {"detach", RunDetach, 2, false},
    {"attach", RunAttach, 3, true},
    {"xmp", RunXmp, 1, false},
    {"geo", RunGeo, 1, false},
    {"3d", RunThreeD, 0, false, true},
    {"fonts", RunFonts, 0, false},
    {"alternates", RunAlternates, 1, true},
    {"rewrite", RunRewrite, 2, false},
    {"nup", RunNup, 2, false},
    {"flatten-layers", RunFlattenLayers, 2, false},
    {"marked", RunMarked, 1, false},
    {"addtext", RunAddText, 3, false},
    {"convert", RunConvert, 2, false},

    {"print", RunPrint, 1, false},
    {"separate", RunSeparate, 3, false},
    {"ps", RunPs, 2, false},
    {"resources", RunResources, 1, false},
    {"watermark", RunWatermarkCommand, 0, false, true},
    {"redact", RunRedact, 0, false, true},
    {"hidden", RunHidden, 1, false},
    {"flatten", RunFlatten, 2, false},
    {"html", RunHtml, 0, false, true},
    {"qualify", RunQualify, 0, false, true},
    {"selectors", RunSelectors, 0, false, true},
};

/* The match is exact and case-sensitive. NULL stands for an unknown name, which main answers with
   the usage text. */
static const Command* FindCommand(const char* name) {
  for (size_t i = 0; i < sizeof kCommands / sizeof *kCommands; ++i) {
    if (strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
  }
  return NULL;
}

/* For a caller that walks its arguments itself: the first operand goes to in, the second to out.
   False means that the argument begins with two dashes or is a third operand, and then nothing has
   been changed. A single dash counts as an operand. */
bool TakeInOut(const char* argument, const char** in, const char** out, int* operands) {
  if (strncmp(argument, "--", 2) == 0 || *operands >= 2) return false;
  *(*operands == 0 ? in : out) = argument;
  ++*operands;
  return true;
}

/* Reads "3-7" as pages 3 to 7 and "5" as 5 to 5, counted from 1. Page 0 and a backward range such
   as "7-3" are refused. The fields may already be overwritten when it returns false. */
static bool ReadPages(const char* text, Options* options) {
  char rest;
  /* The trailing %c catches leftovers: "3-7x" converts three items instead of two and then fails
     the second scan as well, at the dash. Nine digits at most keep the number within an int, and a
     tenth digit lands in the %c and is refused. */
  if (sscanf(text, "%9d-%9d%c", &options->first_page, &options->last_page, &rest) != 2) {
    if (sscanf(text, "%9d%c", &options->first_page, &rest) != 1) return false;
    options->last_page = options->first_page;
  }
  return options->first_page >= 1 && options->last_page >= options->first_page;
}

static bool ReadDpi(const char* text, Options* options) {
  char* end;
  options->dpi = strtod(text, &end);
  /* An empty text gives 0 and fails the test for a positive value, so no separate check for
     missing digits is needed; infinity passes that test and has to be refused by isfinite. */
  return *end == '\0' && options->dpi > 0 && isfinite(options->dpi);
}

static bool ReadReal(const char* text, double* value) {
  char* end;
  *value = strtod(text, &end);
  /* Zero and negative values are allowed here, so an empty text, which also gives 0, has to be
     told apart by whether strtod moved at all. */
  return end != text && *end == '\0' && isfinite(*value);
}

/* Takes a whole number of up to nine characters, sign included, with nothing after it. Negative
   numbers pass, so a caller that needs a range checks it afterwards. */
static bool ReadNumber(const char* text, int* value) {
  char rest;
  return sscanf(text, "%9d%c", value, &rest) == 1;
}

/* Gives the address of the flag that a valueless option sets, or NULL, upon which ReadOptions
   treats the argument as something else. It is asked first, so a name listed here does not reach
   ReadValue. */
static bool* FindSwitch(const char* name, Options* options) {
  /* --folder is a switch for alternates but takes a value for other commands, and --embed does the
     same for convert. main sets the two *_is_switch fields before parsing; without them the name
     falls through to ReadValue. */
  if (options->folder_is_switch && strcmp(name, "--folder") == 0) return &options->whole_folder;
  if (strcmp(name, "--object-streams") == 0) return &options->object_streams;
  if (strcmp(name, "--incremental") == 0) return &options->incremental;
  if (strcmp(name, "--linearize") == 0) return &options->linearize;
  if (strcmp(name, "--portfolio") == 0) return &options->portfolio;

  if (strcmp(name, "--merge-fonts") == 0) return &options->merge_fonts;
  if (strcmp(name, "--annotations") == 0) return &options->annotations;
  if (options->embed_is_switch && strcmp(name, "--embed") == 0) return &options->embed_profile;
  if (strcmp(name, "--images-only") == 0) return &options->images_only;
  if (strcmp(name, "--output-intent") == 0) return &options->output_intent;

  if (strcmp(name, "--binary") == 0) return &options->binary;
  if (strcmp(name, "--eps") == 0) return &options->eps;
  if (strcmp(name, "--preview") == 0) return &options->preview;
  if (strcmp(name, "--printer-cm") == 0) return &options->printer_cm;
  if (strcmp(name, "--xfa") == 0) return &options->xfa;
  if (strcmp(name, "--rgba") == 0) return &options->rgba;
  if (strcmp(name, "--interleaved") == 0) return &options->interleaved;
  if (strcmp(name, "--to-3d") == 0) return &options->to_3d;
  return NULL;
}

/* Gives the place where the option's text is kept. The texts are stored as pointers into the
   argument list, neither copied nor checked, so a bad value shows up in the command that uses it. */
static const char** FindText(const char* name, Options* options) {
  if (strcmp(name, "--password") == 0) return &options->password;
  if (strcmp(name, "--title") == 0) return &options->title;
  if (strcmp(name, "--encrypt") == 0) return &options->encrypt;
  if (strcmp(name, "--user-password") == 0) return &options->user_password;
  if (strcmp(name, "--owner-password") == 0) return &options->owner_password;
  if (strcmp(name, "--xmp") == 0) return &options->xmp;
  if (strcmp(name, "--match") == 0) return &options->match;
  if (strcmp(name, "--add") == 0) return &options->add;
  if (strcmp(name, "--open") == 0) return &options->open;
  if (strcmp(name, "--min-width") == 0) return &options->min_width;
  if (strcmp(name, "--max-width") == 0) return &options->max_width;
  if (strcmp(name, "--width") == 0) return &options->width;
  if (strcmp(name, "--height") == 0) return &options->height;
  if (strcmp(name, "--orientation") == 0) return &options->orientation;
  if (strcmp(name, "--font") == 0) return &options->font;
  if (strcmp(name, "--cmap") == 0) return &options->cmap;
  if (strcmp(name, "--embed") == 0) return &options->embed;
  if (strcmp(name, "--virtual-watermark") == 0) return &options->virtual_watermark;
  if (strcmp(name, "--printer") == 0) return &options->printer;
  if (strcmp(name, "--printers") == 0) return &options->printers;
  if (strcmp(name, "--output") == 0) return &options->output;
  if (strcmp(name, "--inks") == 0) return &options->inks;
  if (strcmp(name, "--remove") == 0) return &options->remove;
  return NULL;
}

/* Stores the value of one option and says whether it was accepted. False covers both a bad value
   and an unknown name, and either one ends in the usage text. */
static bool ReadValue(const char* name, const char* value, Options* options) {
  if (strcmp(name, "--pages") == 0) return ReadPages(value, options);
  /* One page: marked reads it as its range, addtext as its page. */
  if (strcmp(name, "--page") == 0) {
    /* The dash test keeps out ranges, and ReadPages refuses 0. "4" sets first_page, last_page and
       page all to 4, so a command may read whichever it uses. */
    return !strchr(value, '-') && ReadPages(value, options) && ReadNumber(value, &options->page);
  }
  if (strcmp(name, "--dpi") == 0) return ReadDpi(value, options);
  if (strcmp(name, "--size") == 0) return ReadReal(value, &options->size);
  if (strcmp(name, "--intent") == 0) {
    return ReadNumber(value, &options->intent) && options->intent >= 0 && options->intent <= 3;
  }
  /* The comma expression stores the text and then yields true; the text itself is not checked
     here. */
  if (strcmp(name, "--to") == 0) return options->to = value, true;

  if (strcmp(name, "--level") == 0) return ReadNumber(value, &options->level);
  if (strcmp(name, "--marks") == 0) return options->marks = value, true;
  if (strcmp(name, "--balance") == 0) {
    /* Records that the option was present, since a balance of 0 is a valid value and looks the
       same as none given. */
    options->balance_given = true;
    return ReadReal(value, &options->balance) && options->balance >= 0 && options->balance <= 100;
  }
  if (strcmp(name, "--category") == 0) return options->category = value, true;
  if (strcmp(name, "--copies") == 0) return ReadNumber(value, &options->copies);
  if (strcmp(name, "--density") == 0) return ReadNumber(value, &options->density);
  if (strcmp(name, "--image-scale") == 0) return ReadNumber(value, &options->image_scale);
  if (strcmp(name, "--folder") == 0) return options->folder = value, true;
  if (strcmp(name, "--description") == 0) return options->description = value, true;
  if (strcmp(name, "--info") == 0) {
    const int capacity = sizeof options->info / sizeof *options->info;
    /* Each --info takes one slot of a fixed array. An entry without an equals sign, or one more
       than the array holds, is refused rather than dropped. */
    if (!strchr(value, '=') || options->info_count == capacity) return false;
    options->info[options->info_count++] = value;
    return true;
  }
  const char** text = FindText(name, options);
  if (text) *text = value;
  return text != NULL;
}

/* Moves the operands to the front of `arguments`. */
static bool ReadOptions(int count, char** arguments, Options* options) {
  /* The operands are packed into the argument array itself. operand_count never exceeds i, so a
     write lands on a slot already read: for "IN --dpi 72 OUT", OUT moves from slot 3 to slot 1,
     over the pointer to "--dpi". */
  options->operands = arguments;
  for (int i = 0; i < count; ++i) {
    char* argument = arguments[i];
    bool* flag = FindSwitch(argument, options);
    if (flag) {
      *flag = true;
    } else if (strcmp(argument, "--at") == 0) {
      /* --at is the one option with two values, so it is handled apart from ReadValue. The bound
         is tested before either value is read, and negative coordinates are accepted because the
         values are not looked at as options. */
      if (i + 2 >= count || !ReadReal(arguments[i + 1], &options->at_x) ||
          !ReadReal(arguments[i + 2], &options->at_y)) {
        return false;
      }
      i += 2;
    } else if (strncmp(argument, "--", 2) != 0) {
      /* A folder holds for every operand after it until the next --folder, while a description is
         used up by the operand that follows it. With "--folder /A/ --description x f1 f2", both
         files get /A/ but f1 alone gets x. */
      options->folders[options->operand_count] = options->folder;
      options->descriptions[options->operand_count] = options->description;
      options->description = NULL;
      options->operands[options->operand_count++] = argument;
    } else if (++i == count || !ReadValue(argument, arguments[i], options)) {
      return false;
    }
  }
  return true;
}

/* Starts the library, runs the command inside a handler and shuts the library down again. The
   early returns come before a successful start, so they have nothing to release or end. */
static int Run(const Command* command, const Options* options) {
  ZolfInitData data = {.size = sizeof data};
  /* The folder path and the list pointing to it live in this frame, so they stay valid from
     ZolfInit until after ZolfTerm. */
  KSUTF16 printers[4096];
  const KSUTF16* folders[] = {printers};
  if (options->printers) {
    if (!ToUtf16(options->printers, printers, sizeof printers / sizeof *printers)) {
      return kExitUsage;
    }
    data.resourceFolders = folders;
    data.resourceFolderCount = 1;
  }
  const KSErrorCode start_failure = ZolfInit(&data);
  if (start_failure) {
    Report(start_failure, "the library did not start");
    return kExitFailure;
  }
  /* Starts as failure, so a command that raises before giving a status leaves that in place. It is
     volatile because it is set inside the KS_TRY block and read after a possible jump out of it. */
  volatile int status = kExitFailure;
  KS_TRY { status = command->run(options); }
  KS_HANDLER { ReportRaise(KS_ERROR_CODE, KS_ERROR_DATA, "%s failed", command->name); }
  KS_END_TRY
  ReleaseTo(0);
  /* Output is buffered, so a full disk or a closed pipe may not show until the flush. Checking
     here keeps a command whose output was lost from reporting success. */
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Report(kErrFileWrite, "standard output");
    status = kExitFailure;
  }
  /* Comes after ReleaseTo(0), because the release functions call into the library and need it
     still running. */
  ZolfTerm();
  return status;
}

int main(int argc, char** argv) {
  /* The comparison gives 0, success, when the text was written and 1 when it was not. */
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return fputs(kUsage, stdout) == EOF;
  const Command* command = argc > 1 ? FindCommand(argv[1]) : NULL;
  /* Fields not named are zero or NULL; first_page 0 thus means that no range was given. The intent
     starts at -1 because 0 is one of the values --intent accepts. */
  Options options = {
      .dpi = 72, .page = 1, .copies = 1, .at_x = 36, .at_y = 36, .size = 12, .intent = -1};
  options.folder_is_switch = command && strcmp(command->name, "alternates") == 0;
  options.embed_is_switch = command && strcmp(command->name, "convert") == 0;
  /* One slot per argument is enough, as there cannot be more operands than arguments. The extra
     one keeps the size above zero. */
  options.folders = calloc((size_t)argc + 1, sizeof *options.folders);
  options.descriptions = calloc((size_t)argc + 1, sizeof *options.descriptions);
  if (command && command->reads_own_options) {
    /* A command found means argc is at least 2, so the count cannot be negative. */
    options.raw_count = argc - 2;
    options.raw = argv + 2;
  }
  /* The order matters: the allocations and the command are tested before ReadOptions writes to the
     arrays and before the command's fields are read. */
  const bool understood =
      options.folders && options.descriptions && command &&
      (command->reads_own_options || ReadOptions(argc - 2, argv + 2, &options)) &&
      (options.operand_count == command->operands ||
       (options.operand_count > command->operands && command->takes_more_operands));
  const int status = understood ? Run(command, &options) : kExitUsage;
  free(options.folders);
  free(options.descriptions);
  /* A command may return kExitUsage itself, as print does without --printer, so the text is
     printed here, after the run, and not just for parsing errors. */
  if (status == kExitUsage) fputs(kUsage, stderr);
  return status;
}
