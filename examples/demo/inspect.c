/* The commands that only read: info, check and stream. */
#include <stdio.h>
#include <stdlib.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/cos_file.h"
#include "zolf/hft.h"
#include "zolf/stream.h"
#include "zolf/threed.h"

/* Prints a document's properties, tests that its indirect objects can be read, or writes one
   stream or image to standard output. Property reads that may raise are guarded one by one, so a
   bad entry gives a warning and the next is still printed. The check and the stream command share
   Decode, which learns from the close callback, through a file-level flag, whether the data was
   whole. */
static const char* YesOrNo(bool answer) { return answer ? "yes" : "no"; }

static void PrintInfoEntry(PDDoc doc, const char* key, const char* label) {
  const size_t mark = OwnedMark();
  /* The release stands after the guarded block, so texts made before a raise are freed too. An
     empty value prints no line. */
  KS_TRY {
    KSText value = OwnText(KSTextNew());
    PDDocGetInfoKSText(doc, OwnText(KSTextFromUnicode(key, kKSUTF8)), value);
    if (!KSTextIsEmpty(value)) printf("%s: %s\n", label, Utf8Of(value));
  }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning: the %s cannot be read", label); }
  KS_END_TRY
  ReleaseTo(mark);
}

/* The standards that the document claims to meet, through the "RaroRudu" table. */
static void PrintClaims(PDDoc doc) {
  /* Each selector is an index into the function table, and the order here is the order of the
     output. */
  static const struct {
    int selector;
    const char* label;
  } kClaims[] = {{535, "pdf/a"}, {537, "pdf/e"}, {539, "pdf/ua"}, {538, "pdf/vt"}, {536, "pdf/x"}};
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  for (size_t i = 0; i < sizeof kClaims / sizeof *kClaims; ++i) {
    const size_t mark = OwnedMark();
    KS_TRY {
      KSText version = OwnText(KSTextNew());
      const KSBool claimed = ((KSBool(*)(PDDoc, KSText))table[kClaims[i].selector])(doc, version);
      if (claimed && !KSTextIsEmpty(version)) printf("%s: %s\n", kClaims[i].label, Utf8Of(version));
    }
    KS_HANDLER { Report(KS_ERROR_CODE, "warning: the %s claim cannot be read", kClaims[i].label); }
    KS_END_TRY
    ReleaseTo(mark);
  }
}

/* Like the Info entries, a Trapped entry that cannot be read costs only its own line. */
static void PrintTrapped(PDDoc doc) {
  KS_TRY {
    const KSAtom trapped = PDDocGetTrapped(doc);
    if (trapped != KSAtomNull) printf("trapped: %s\n", KSAtomGetString(trapped));
  }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning: the trapped entry cannot be read"); }
  KS_END_TRY
}

int RunInfo(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  int16_t major, minor;
  PDDocGetVersion(doc, &major, &minor);
  printf("version: %d.%d\n", major, minor);
  printf("pages: %d\n", PDDocGetNumPages(doc));
  /* The bool parameter turns any nonzero flag bit into true, whatever its position. */
  printf("repaired: %s\n", YesOrNo(PDDocGetFlags(doc) & kPDDocWasRepaired));
  printf("linearized: %s\n", YesOrNo(PDDocGetFlags(doc) & kPDDocIsLinearized));
  printf("object streams: %s\n", YesOrNo(CosDocHasFullCompression(PDDocGetCosDoc(doc))));
  PrintInfoEntry(doc, "Title", "title");
  PrintInfoEntry(doc, "Author", "author");
  PrintInfoEntry(doc, "Subject", "subject");
  PrintInfoEntry(doc, "Keywords", "keywords");
  PrintInfoEntry(doc, "Creator", "creator");
  PrintInfoEntry(doc, "Producer", "producer");
  PrintInfoEntry(doc, "CreationDate", "created");
  PrintInfoEntry(doc, "ModDate", "modified");
  PrintTrapped(doc);
  PrintClaims(doc);
  return kExitSuccess;
}

/* The release callback returns nothing, so the result of the close travels through this variable.
   The next close overwrites it, so it has to be read straight after the release. */
static bool last_stream_was_whole;

static void CloseStm(void* stm) { last_stream_was_whole = KSStmClose(stm) == 0; }

/* Decodes a stream, into `out` unless that is null. */
static void Decode(CosObj stream, FILE* out) {
  /* Static to keep 256 KiB off the stack, which means that two calls must not overlap. */
  static char buffer[1 << 18];
  const size_t mark = OwnedMark();
  KSStm stm = Own(CosStreamOpenStm(stream, kCosOpenFiltered), CloseStm);
  int32_t count;
  while ((count = KSStmRead(buffer, 1, sizeof buffer, stm)) > 0) {
    /* The stream is still owned when this raises; CheckObject closes it by releasing to its own
       mark. */
    if (out && fwrite(buffer, 1, count, out) != (size_t)count) KSRaise(kErrFileWrite);
  }
  /* This runs CloseStm, which sets the flag tested next; in the other order the test would see an
     earlier stream's result. */
  ReleaseTo(mark);
  if (!last_stream_was_whole) KSRaise(kErrStreamRead);
}

/* Carried through the enumeration as its untyped client data. A stream that fails to decode counts
   in all three fields, and an object whose type cannot be read counts as a failure but not as a
   stream. */
typedef struct Tally {
  int objects;
  int streams;
  int failures;
} Tally;

static KSBool CheckObject(CosObj object, CosObj unused, void* data) {
  (void)unused;
  Tally* tally = data;
  const size_t mark = OwnedMark();
  /* Counted ahead of the guarded block, so an unreadable object is still part of the total. */
  ++tally->objects;
  KS_TRY {
    if (CosObjGetType(object) == kCosStream) {
      ++tally->streams;
      Decode(object, NULL);
    }
  }
  KS_HANDLER {
    ++tally->failures;
    Report(KS_ERROR_CODE, "object %u", CosObjGetID(object));
  }
  KS_END_TRY
  ReleaseTo(mark);
  /* True even after a failure, so that one bad object does not end the walk. */
  return true;
}

int RunCheck(const Options* options) {
  Tally tally = {0};
  CosDocEnumIndirect(PDDocGetCosDoc(OpenDocument(options->operands[0], options)), CheckObject,
                     &tally);
  printf("objects: %d\nstreams: %d\nunreadable: %d\n", tally.objects, tally.streams,
         tally.failures);
  /* One unreadable object is enough for the failure code, which lets a script rely on the exit
     status alone. */
  return tally.failures ? kExitFailure : kExitSuccess;
}

/* The pixel image that the 3D run time takes of an image XObject. */
static int WritePixelImage(CosObj image, bool interleaved) {
  static char buffer[1 << 16];
  const KSStm stm = PD3DGetRGBAStmFromImage(image, interleaved);
  /* Null means that the object was not accepted as an image; nothing has been written to standard
     output by then. */
  if (!stm) {
    Report(kNoError, "object %u is no image the 3D run time takes", CosObjGetID(image));
    return kExitFailure;
  }
  Own(stm, CloseStm);
  int32_t count;
  while ((count = KSStmRead(buffer, 1, sizeof buffer, stm)) > 0) {
    if (fwrite(buffer, 1, count, stdout) != (size_t)count) KSRaise(kErrFileWrite);
  }
  return kExitSuccess;
}

int RunStream(const Options* options) {
  char* end;
  const unsigned long number = strtoul(options->operands[1], &end, 10);
  /* Refuses trailing text such as "12x", and 0, which PDF reserves for the head of the free list.
     strtoul wraps "-1" to its largest value, which the upper bound catches where unsigned long has
     64 bits. */
  if (*end != '\0' || number == 0 || number > UINT32_MAX) return kExitUsage;
  /* Interleaving applies only to pixel output, so the option alone is a usage error, found before
     the document is opened. */
  if (options->interleaved && !options->rgba) return kExitUsage;
  PDDoc doc = OpenDocument(options->operands[0], options);
  const CosObj object = CosDocGetObjByID(PDDocGetCosDoc(doc), number);
  if (options->rgba) return WritePixelImage(object, options->interleaved);
  Decode(object, stdout);
  ReportProblems(doc);
  return kExitSuccess;
}
