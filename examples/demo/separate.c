/* The separate command: one EPS plate of a page for each ink that it uses, DIR/INK.eps. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/draw.h"
#include "zolf/print.h"

/* Writes one EPS file for each chosen ink of a page and prints the inks' names. RunSeparate
   gathers the inks through AddInk, drops those IsListed refuses, and opens a file and a stream for
   each one left. A single call then fills all the plates. The arrays share the bound set here, and
   the plates must stay in place until that call returns. */
enum { kMostInks = 64 };

typedef struct Inks {
  KSAtom names[kMostInks];
  int count;
} Inks;

static KSBool AddInk(PDPageInkRec* ink, void* data) {
  Inks* inks = data;
  /* Inks beyond the bound are left out, and the enumeration still runs on. */
  if (inks->count < kMostInks) inks->names[inks->count++] = ink->colorantName;
  return true;
}

/* Whether `name` is one of the comma-separated `list`; every name is, without a list. */
static bool IsListed(const char* list, const char* name) {
  if (!list) return true;
  const size_t length = strlen(name);
  while (*list) {
    const size_t item = strcspn(list, ",");
    if (item == length && strncmp(list, name, length) == 0) return true;
    /* Steps over the comma only if there is one, so the last item ends on the terminator. Seeking
       "Black" in "Cyan,Black", the first item has length 4, not 5; the step is 4 + 1, and the
       second item matches. */
    list += item + (list[item] == ',');
  }
  return false;
}

static void CloseStream(void* stream) { KSStmClose(stream); }
static void CloseFile(void* file) { KSFileClose(file); }

int RunSeparate(const Options* options) {
  char* end;
  const long number = strtol(options->operands[1], &end, 10);
  /* "2x" stops at the x and is refused; so is an empty argument, which reads as 0. */
  if (*end || number < 1) return kExitUsage;
  PDDoc doc = OpenDocument(options->operands[0], options);
  /* Compared as a long, so the narrowing to int below cannot change the number. */
  if (number > PDDocGetNumPages(doc)) {
    Report(0, "the document has no page %ld", number);
    return kExitFailure;
  }
  PDPage page = AcquirePage(doc, (int)number - 1);
  Inks inks = {.count = 0};
  PDPageEnumInks(page, AddInk, &inks, false);

  PDSeparationPlate plates[kMostInks];
  PDSeparationPlate* pointers[kMostInks];
  char file_names[kMostInks][256];
  uint32_t count = 0;
  const size_t mark = OwnedMark();
  for (int i = 0; i < inks.count; ++i) {
    const char* name = KSAtomGetString(inks.names[i]);
    if (!IsListed(options->inks, name)) continue;
    /* An ink's name comes from the document: it names a file in DIR, and nothing beyond it. */
    char* file_name = file_names[count];
    snprintf(file_name, sizeof file_names[count], "%s/", options->operands[2]);
    size_t at = strlen(file_name);
    for (const char* c = name; *c && at + 5 < sizeof file_names[count]; ++c) {
      file_name[at++] = *c == '/' ? '_' : *c;
    }
    memcpy(file_name + at, ".eps", 5);
    KSFile file = NULL;
    const KSErrorCode opened =
        KSFileSysOpenFile(NULL, PathOf(file_name), kKSFileWrite | kKSFileCreate, &file);
    if (opened) {
      Report(opened, "cannot write %s", file_name);
      /* Closes the files and streams of the plates opened before this one. */
      ReleaseTo(mark);
      return kExitFailure;
    }
    Own(file, CloseFile);
    plates[count] = (PDSeparationPlate){.size = sizeof plates[count],
                                        .Colorant = inks.names[i],
                                        .outputStream = Own(KSFileStmWrOpen(file, 0), CloseStream),
                                        .Alias = 0xFFFFFFFFu};
    /* The specification takes an array of pointers, not of plates. `count` moves on for accepted
       inks alone, so both arrays have no gaps even where `i` skipped an ink. */
    pointers[count] = &plates[count];
    ++count;
  }
  PDSeparationSpec spec = {
      .size = sizeof spec, .psLevel = 3, .plateCount = count, .plates = pointers};
  PDPageMakeSeparations(page, &spec);
  ReportProblems(doc);
  ReleaseTo(mark); /* closing flushes */
  for (uint32_t i = 0; i < count; ++i) printf("%s\n", KSAtomGetString(plates[i].Colorant));
  return kExitSuccess;
}
