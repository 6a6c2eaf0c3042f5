/* The commands that write documents: save and merge. */
#include "zolf/save.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/cos_file.h"
#include "zolf/hft.h"
#include "zolf/memory.h"
#include "zolf/metadata.h"
#include "zolf/page_edit.h"
#include "zolf/security.h"

/* Runs the two commands that write a document, RunSave and RunMerge, which both end in Save.
   RunSave checks its options before it opens anything, then applies the watermark, metadata and
   security, and passes Save what it learned about signatures on the way. Save turns the options
   into flags and writes the file, and ReportForm then compares the document's state with what was
   asked. Failures inside the library calls leave as raised errors, while bad usage leaves as an
   exit code. */
typedef struct Cipher {
  const char* name;
  int32_t revision; /* of the standard security handler; 0 for no encryption */
} Cipher;

/* Names are matched exactly, so "AES-256" finds nothing. Revision 0 is what SetSecurity and
   RunSave test to tell removal of encryption from a change of cipher. */
static const Cipher kCiphers[] = {{"none", 0}, {"rc4-128", 3}, {"aes-128", 4}, {"aes-256", 6}};

static const Cipher* FindCipher(const char* name) {
  for (size_t i = 0; i < sizeof kCiphers / sizeof *kCiphers; ++i) {
    if (strcmp(kCiphers[i].name, name) == 0) return &kCiphers[i];
  }
  return NULL;
}

static bool FitsAsPassword(const char* text) {
  /* The strict comparison leaves room for the terminator, which the strcpy calls in SetSecurity
     depend on. A password that was not given passes. */
  return !text || strlen(text) < sizeof((StdSecurityData){0}.userPW);
}

static void SetSecurity(PDDoc doc, const Cipher* cipher, const Options* options) {
  /* Changing security takes the owner's password, which may be the empty one. */
  char* password = (char*)(options->password ? options->password : "");
  /* A refusal raises here, before the document's security has been touched. */
  if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpSecure, password) != kPDPermGranted)
    KSRaise(kErrNotPermitted);
  /* The handler has to be chosen before the security data is made for it. With the null atom there
     is no data to fill in, hence the return below. */
  PDDocSetNewCryptHandler(doc, cipher->revision ? KSAtomFromString("Standard") : KSAtomNull);
  if (!cipher->revision) return;

  StdSecurityData* data = PDDocNewSecurityData(doc);
  data->revision = cipher->revision;
  data->permissions = UINT32_MAX;
  data->newUserPW = data->newOwnerPW = true;
  /* strcpy returns its destination, so the dereference reads the first character copied: an absent
     or empty password leaves the flag false. */
  data->hasUserPW =
      *strcpy(data->userPW, options->user_password ? options->user_password : "") != '\0';
  data->hasOwnerPW =
      *strcpy(data->ownerPW, options->owner_password ? options->owner_password : "") != '\0';
  KS_TRY { PDDocSetNewSecurityData(doc, data); }
  /* Once the error is caught the data has to be freed here, before the same code is raised again
     for the caller. */
  KS_HANDLER {
    KSfree(data);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
}

/* Object streams came with PDF 1.5. */
static void AllowObjectStreams(PDDoc doc) {
  enum { kSetVersionSelector = 17 };
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  ((void (*)(CosDoc, int16_t))table[kSetVersionSelector])(PDDocGetCosDoc(doc), 5);
}

static KSBool CountRevision(CosDoc doc, uint64_t end, void* count) {
  (void)doc, (void)end;
  /* The first marker makes the count 1 and returns true; the second makes it 2 and returns false,
     since ReportForm needs to know no more than "more than one". */
  return ++*(int*)count < 2;
}

/* The library has the last word on the form; say so where it differs from what was asked for.
 * New security needs a full save, which is the end of a signed document's signatures; a document
 * that is still signed as it was opened is otherwise saved as an update, whatever was asked. */
static void ReportForm(PDDoc doc, const Options* options, bool breaks_signatures,
                       bool keeps_signatures) {
  CosDoc cos = PDDocGetCosDoc(doc);
  const bool linearized = PDDocGetFlags(doc) & kPDDocIsLinearized;
  int revisions = 0;
  /* A linearized file has an end-of-file marker after its first part as well, which would pass for
     a second revision. Its count stays 0, so neither test on revisions below applies. */
  if (!linearized) CosDocEnumEOFs64(cos, CountRevision, &revisions);
  if (breaks_signatures) {
    Report(kNoError,
           "note: saved in full for the new security, so the document's signatures no "
           "longer verify");
  } else if ((keeps_signatures || revisions > 1) && !options->incremental) {
    const bool packed = CosDocHasFullCompression(cos) || CosDocHasPartialCompression(cos);
    Report(kNoError,
           "note: saved as an update, since rewriting would break the document's signatures%s%s",
           options->linearize && !linearized ? ", so not linearized" : "",
           options->object_streams && !packed ? ", and with a classic table" : "");
  } else if (revisions == 1 && options->incremental) {
    /* An update would have added a second marker to the one already there, so a count of 1 shows
       that the whole file was written anew. */
    Report(kNoError, "note: saved in full, since a repair or new encryption rules out an update");
  } else if (!options->incremental && CosDocHasFullCompression(cos) != options->object_streams) {
    Report(kNoError, "note: saved with %s, as the file's encryption calls for",
           options->object_streams ? "a classic table" : "object streams");
  }
}

static void Save(PDDoc doc, const char* path, const Options* options, bool breaks_signatures,
                 bool keeps_signatures) {
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(path),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = options->incremental ? kPDSaveForceIncremental : kPDSaveFull;
  if (options->linearize) params.flags |= kPDSaveLinearized;
  params.flags2 = options->object_streams ? kPDSaveCompressed : kPDSaveUncompressed;
  if (options->object_streams) AllowObjectStreams(doc);
  if (options->merge_fonts) params.flags2 |= kPDSaveMergeFontSubsets;
  /* Worked out before the save, while the flags still describe the document as it went in. An
     unchanged document saved as an update may keep its single revision, and ReportForm would take
     that for a repair or new encryption. */
  const bool may_be_plain_copy =
      options->incremental && !(PDDocGetFlags(doc) & kPDDocNeedsSave) && !options->encrypt;
  PDDocSaveWithParams(doc, &params);
  if (!may_be_plain_copy) ReportForm(doc, options, breaks_signatures, keeps_signatures);
}

static void CloseFile(void* file) { fclose(file); }

/* The packet file's bytes, read as UTF-8. */
static KSText ReadPacket(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) {
    Report(kNoError, "cannot read %s", path);
    KSRaise(kErrFileRead);
  }
  Own(file, CloseFile);
  if (fseek(file, 0, SEEK_END) != 0) KSRaise(kErrFileRead);
  const long size = ftell(file);
  /* ftell gives -1 on failure, which must not reach the size arithmetic below. */
  if (size < 0 || fseek(file, 0, SEEK_SET) != 0) KSRaise(kErrFileRead);
  /* The extra byte holds the terminator, by which the text conversion finds the end, as it is
     given no length. */
  char* bytes = Own(malloc((size_t)size + 1), free);
  if (fread(bytes, 1, (size_t)size, file) != (size_t)size) KSRaise(kErrFileRead);
  bytes[size] = '\0';
  return KSTextFromUnicode(bytes, kKSUTF8);
}

/* KEY=VALUE, both in UTF-8. */
static void SetInfoEntry(PDDoc doc, const char* entry) {
  const char* equals = strchr(entry, '=');
  char key[256];
  /* The split is at the first '=', so "A=B=C" sets key "A" to "B=C". */
  const size_t length = (size_t)(equals - entry);
  /* Keys of up to 255 bytes fit with their terminator; longer ones raise instead of being cut. */
  if (length >= sizeof key) KSRaise(kErrBadParameter);
  memcpy(key, entry, length);
  key[length] = '\0';
  PDDocSetInfoAsKSText(doc, OwnText(KSTextFromUnicode(key, kKSUTF8)),
                       OwnText(KSTextFromUnicode(equals + 1, kKSUTF8)));
}

int RunSave(const Options* options) {
  const Cipher* cipher = options->encrypt ? FindCipher(options->encrypt) : NULL;
  /* An update cannot be combined with object streams or linearization, so those pairs are refused
     as usage errors before the document is opened. */
  if ((options->encrypt && !cipher) ||
      (options->incremental && (options->object_streams || options->linearize)) ||
      !FitsAsPassword(options->user_password) || !FitsAsPassword(options->owner_password)) {
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(options->operands[0], options);
  /* Read before any edit, because the comparison further down needs the state the file arrived in. */
  const bool signed_when_opened = PDDocIsSigned(doc);
  if (options->virtual_watermark) AddVirtualWatermark(doc, options->virtual_watermark);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "save writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  if (options->xmp) PDDocSetXAPMetadata(doc, OwnText(ReadPacket(options->xmp)));
  if (options->title) {
    PDDocSetInfoAsKSText(doc, OwnText(KSTextFromUnicode("Title", kKSUTF8)),
                         OwnText(KSTextFromUnicode(options->title, kKSUTF8)));
  }
  for (int i = 0; i < options->info_count; ++i) SetInfoEntry(doc, options->info[i]);
  /* Taking encryption away from a file that has none changes nothing. */
  const bool changes_security =
      cipher && (cipher->revision != 0 || PDDocGetNewCryptHandler(doc) != KSAtomNull);
  /* Must be read before SetSecurity, which may change the answer. */
  const bool breaks_signatures = changes_security && PDDocIsSigned(doc);
  if (cipher) SetSecurity(doc, cipher, options);
  /* Asks again after all edits: the signatures count as kept only if they were there at opening
     and still are. */
  const bool keeps_signatures = !breaks_signatures && signed_when_opened && PDDocIsSigned(doc);
  Save(doc, options->operands[1], options, breaks_signatures, keeps_signatures);
  return kExitSuccess;
}

static void Close(void* doc) { PDDocClose(doc); }

/* Pages go after the last one of `merged`; while it is still empty the position works out as 0 - 1
   = -1, ahead of any page. */
static void Append(PDDoc merged, PDDoc doc, char* path) {
  KS_TRY {
    PDDocInsertPages(merged, PDDocGetNumPages(merged) - 1, doc, 0, kPDAllPages,
                     PDInsertFlagAll | PDInsertFlagBookmarks | PDInsertFlagThreads,
                     ProgressMonitor(), path, NULL, NULL);
  }
  KS_HANDLER {
    /* This one comes when the pages are in place. */
    if (KS_ERROR_CODE != kErrBadStructure) KSRaise(KS_ERROR_CODE);
    Report(KS_ERROR_CODE, "warning: some tags of %s are left out", path);
  }
  KS_END_TRY
}

int RunMerge(const Options* options) {
  PDDoc merged = Own(PDDocCreate(), Close);
  for (int i = 1; i < options->operand_count; ++i) {
    /* `merged` was taken before this mark and survives each release, while what a source document
       took is let go before the next is opened. */
    const size_t mark = OwnedMark();
    char* path = options->operands[i];
    Append(merged, OpenDocument(path, options), path);
    ReleaseTo(mark);
  }
  ReportProblems(merged);
  Save(merged, options->operands[0], options, false, false);
  return kExitSuccess;
}
