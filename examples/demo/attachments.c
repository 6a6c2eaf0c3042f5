/* attachments, detach and attach: the files that a document carries, and portfolios. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "demo.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/attachments.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"
#include "zolf/date.h"
#include "zolf/file_sys.h"
#include "zolf/hft.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/permissions.h"
#include "zolf/save.h"
#include "zolf/trees.h"

enum { kFolder, kFile, kAnnotationFile };
enum {
  /* Bounds on what a file can make this code do, since its trees may be deep, huge or circular. */
  kMostNestedLevels = 8,
  kMostFolderDepth = 64,
  kMostFolders = 4096,
  kMostItems = 1 << 20,
  kMostSortKeys = 64,
  kMostFields = 256
};

typedef struct Item {
  int kind;
  int number; /* a folder's ID, an annotation's page from 1 */
  char* path; /* from the root of the document's files; a folder's ends in "/" */
  CosObj obj;
  CosObj key;     /* a file's key in the EmbeddedFiles tree */
  int annotation; /* an annotation file's index on its page */
} Item;

/* `count` entries of `list` are in use out of `room` allocated. Growing may move the list, so a
   pointer to an Item does not outlive the next Add; the path strings are blocks of their own and
   stay where they are. */
typedef struct Items {
  Item* list;
  size_t count, room;
} Items;

/* The release function that ListSomeItems gives to Own; it frees the paths, the list and the
   struct itself. */
static void FreeItems(void* items) {
  Items* all = items;
  for (size_t i = 0; i < all->count; ++i) free(all->list[i].path);
  free(all->list);
  free(all);
}

/* Takes over `path`, and frees it if the list cannot grow. A null path means that the caller's
   allocation failed, so callers can pass the result of Joined unchecked. */
static void Add(Items* items, int kind, int number, char* path, CosObj obj) {
  if (!path) KSRaise(kErrNoMemory);
  if (items->count == items->room) {
    /* Room doubles from 16: 16, 32, 64 and so on up to exactly kMostItems. The doubling after that
       is refused and raised as lack of memory. */
    const size_t room = items->room ? items->room * 2 : 16;
    Item* list = room <= kMostItems ? realloc(items->list, room * sizeof *list) : NULL;
    if (!list) {
      free(path);
      KSRaise(kErrNoMemory);
    }
    items->list = list, items->room = room;
  }
  /* The key and the annotation index start out as "none"; AddNamedFiles and AddAnnotationFiles set
     theirs on the last item right after this call. */
  items->list[items->count++] = (Item){kind, number, path, obj, CosNewNull(), -1};
}

/* The three texts in one new block that the caller frees, or null when memory runs out. */
static char* Joined(const char* a, const char* b, const char* c) {
  char* joined = malloc(strlen(a) + strlen(b) + strlen(c) + 1);
  if (joined) strcat(strcat(strcpy(joined, a), b), c);
  return joined;
}

/* A text as UTF-8 in a new block that the caller frees. */
static char* Utf8Copy(KSText text) {
  /* The library's block must go back through KSfree, so the text is copied to one from malloc,
     which callers can release with free like their other strings. */
  char* bytes = KSTextGetUnicodeCopy(text, kKSUTF8);
  char* copy = bytes ? strdup(bytes) : NULL;
  KSfree(bytes);
  return copy;
}

/* A name from the file, made fit to be one level of a path. */
static void MakeSafe(char* name) {
  /* "a/b:c" becomes "a_b_c", while an empty name, "." and ".." become "_", so a name can neither
     add a level nor climb one. The buffer needs room for two bytes even when the name is empty. */
  for (char* c = name; *c; ++c) {
    if (strchr("\"*/:<>?\\|", *c)) *c = '_';
  }
  if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) strcpy(name, "_");
}

static char* FolderName(PDFolder folder) {
  KSText text = KSTextNew();
  PDFolderGetName(folder, text);
  char* name = Utf8Copy(text);
  KSTextDestroy(text);
  /* The two extra bytes leave room for the terminator and for the "_" that MakeSafe writes over an
     empty name. */
  char* safe = name ? malloc(strlen(name) + 2) : NULL;
  if (safe) strcpy(safe, name), MakeSafe(safe);
  free(name);
  return safe;
}

/* A file's folder tree may loop: each folder is listed once, and no more than kMostFolders. */
static bool Listed(const Items* items, CosObj folder) {
  for (size_t i = 0; i < items->count; ++i) {
    if (items->list[i].kind == kFolder && CosObjEqual(items->list[i].obj, folder)) return true;
  }
  return false;
}

/* Lists a folder before its children, so a parent's path precedes those below it; RunDetach relies
   on this to make folders in list order. */
static void AddFolders(Items* items, PDFolder root, PDFolder parent, const char* path, int depth) {
  if (depth >= kMostFolderDepth) return;
  PDFolder folder = PDFolderGetFirstChild(parent);
  /* A folder that was met before ends this chain of siblings, as following it would go round
     again. The root is compared separately because it is not in the list. Folders are listed
     first, so `count` is the number of folders here. */
  while (PDFolderIsValid(folder) && items->count < kMostFolders && !Listed(items, folder) &&
         !CosObjEqual(folder, root)) {
    char* name = FolderName(folder);
    if (!name) KSRaise(kErrNoMemory);
    char* own = Joined(path, name, "/");
    free(name);
    /* The list owns `own` from here on. It can still serve as the children's prefix, because
       growing the list does not move the strings. */
    Add(items, kFolder, PDFolderGetID(folder), own, folder);
    AddFolders(items, root, folder, own, depth + 1);
    folder = PDFolderGetNext(folder);
  }
}

typedef struct Pair {
  CosObj key, value;
} Pair;

/* Entries of a name tree, collected before use. `full` tells the caller that KeepPair stopped for
   lack of room, which the enumeration's end alone would not show. */
typedef struct Pairs {
  Pair* list;
  size_t count, room;
  bool full;
} Pairs;

/* Returning true continues the enumeration and false stops it. */
static KSBool KeepPair(CosObj key, CosObj value, void* data) {
  Pairs* pairs = data;
  if (pairs->count == pairs->room) {
    const size_t room = pairs->room ? pairs->room * 2 : 16;
    Pair* list = room <= kMostItems ? realloc(pairs->list, room * sizeof *list) : NULL;
    if (!list) return pairs->full = true, false;
    pairs->list = list, pairs->room = room;
  }
  pairs->list[pairs->count++] = (Pair){key, value};
  return true;
}

/* The folder that a key's "<ID>" puts the file in, as a path; "/" when there is none. */
static const char* FolderOfKey(const Items* items, CosObj key) {
  int32_t length = 0;
  const char* bytes = CosStringValue(key, &length);
  KSText text = KSTextFromSizedPDText(bytes, length);
  char* utf8 = Utf8Copy(text);
  KSTextDestroy(text);
  const char* found = "/";
  /* The ID is plain decimal between "<" and ">", without leading zeros: "<7>a.txt" names folder 7
     and "<0>a.txt" folder 0, but "<07>a.txt" names none and stays at the root. */
  if (utf8 && utf8[0] == '<' && utf8[1] >= '0' && utf8[1] <= '9' &&
      !(utf8[1] == '0' && utf8[2] != '>')) {
    char* end = NULL;
    const long id = strtol(utf8 + 1, &end, 10);
    /* The first two conditions do not change in the loop; they reject an ID that does not end in
       ">" or has more than ten digits. With ten digits `end` lies 11 bytes in, counting the "<". */
    for (size_t i = 0; *end == '>' && end - utf8 <= 11 && i < items->count; ++i) {
      if (items->list[i].kind == kFolder && items->list[i].number == id) {
        /* The result points into the item's own path, or to a literal, so the caller must not free
           it. */
        found = items->list[i].path;
        break;
      }
    }
  }
  free(utf8);
  return found;
}

/* An entry that is no file specification, or that yields no name, is still listed, as "_". The
   caller frees the result. */
static char* SafeFileName(CosObj spec) {
  KSText text = PDFileAttachmentIsFileSpecDict(spec) ? PDFileAttachmentGetSafeFileName(spec) : NULL;
  char* name = text ? Utf8Copy(text) : strdup("_");
  if (text) KSTextDestroy(text);
  return name;
}

/* `folder` ends in "/", so the name is appended directly. */
static void AddFile(Items* items, int kind, int number, const char* folder, CosObj spec) {
  char* name = SafeFileName(spec);
  if (!name) KSRaise(kErrNoMemory);
  char* path = Joined(folder, name, "");
  free(name);
  Add(items, kind, number, path, spec);
}

static void AddNamedFiles(Items* items, PDDoc doc) {
  PDNameTree tree = PDDocGetNameTree(doc, KSAtomFromString("EmbeddedFiles"));
  if (!PDNameTreeIsValid(tree)) return;
  Pairs pairs = {0};
  /* KeepPair may move the list as it grows, so it is not handed to Own until the enumeration is
     over. Until then each way out frees it by hand. */
  KS_TRY { PDNameTreeEnum(tree, KeepPair, &pairs); }
  KS_HANDLER {
    free(pairs.list);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  if (pairs.full) {
    free(pairs.list);
    KSRaise(kErrNoMemory);
  }
  if (!pairs.list) return;
  Own(pairs.list, free);
  /* The items listed so far are the folders, and `known` below shows FolderOfKey just these, so
     its search does not run over the files added in this loop. */
  const size_t folders = items->count;
  for (size_t i = 0; i < pairs.count; ++i) {
    /* Releases the copied folder path after each file instead of piling up one per file. */
    const size_t mark = OwnedMark();
    const Items known = {items->list, folders, folders};
    /* Adding may move the list that the folder's path lies in. */
    const char* folder = Own(strdup(FolderOfKey(&known, pairs.list[i].key)), free);
    AddFile(items, kFile, 0, folder, pairs.list[i].value);
    /* The key is what AttachmentPath later uses to reach this file. */
    items->list[items->count - 1].key = pairs.list[i].key;
    ReleaseTo(mark);
  }
}

static void AddAnnotationFiles(Items* items, PDDoc doc) {
  const KSAtom file_attachment = KSAtomFromString("FileAttachment");
  const KSAtom fs = KSAtomFromString("FS");
  for (int i = 0; i < PDDocGetNumPages(doc); ++i) {
    /* Each page is let go before the next is acquired, so a long document does not hold them all. */
    const size_t mark = OwnedMark();
    PDPage page = AcquirePage(doc, i);
    for (int32_t a = 0; a < PDPageGetNumAnnots(page); ++a) {
      PDAnnot annot = PDPageGetAnnot(page, a);
      if (PDAnnotGetSubtype(annot) != file_attachment) continue;
      /* Annotation files have no folder and are listed at the root. Pages are counted from 1 here,
         and AttachmentPath subtracts the 1 again. */
      AddFile(items, kAnnotationFile, i + 1, "/", CosDictGet(PDAnnotGetCosObj(annot), fs));
      /* The index counts annotations of every kind: an attachment that follows one link has index
         1, not 0. */
      items->list[items->count - 1].annotation = a;
    }
    ReleaseTo(mark);
  }
}

/* The folders, then the files of the EmbeddedFiles tree, then those of annotations if asked. */
static Items* ListSomeItems(PDDoc doc, bool annotation_files) {
  /* Handed to Own while still empty, so that an error raised while it is being filled does not
     lose it. */
  Items* items = Own(calloc(1, sizeof(Items)), FreeItems);
  PDCollection collection = PDDocGetCollection(doc);
  if (CosObjGetType(collection) == kCosDict) {
    PDFolder root = CosDictGet(collection, KSAtomFromString("Folders"));
    /* The root folder gets no item of its own; its path is the "/" from which the others are
       built. */
    if (PDFolderIsValid(root)) AddFolders(items, root, root, "/", 0);
  }
  /* Must follow the folders, because a file's key gives its folder only as an ID, which is looked
     up among the items already listed. */
  AddNamedFiles(items, doc);
  if (annotation_files) AddAnnotationFiles(items, doc);
  return items;
}

static Items* ListItems(PDDoc doc) { return ListSomeItems(doc, true); }

/* ---- attachments */

static void PrintText(CosObj string) {
  if (CosObjGetType(string) != kCosString) return;
  int32_t length = 0;
  const char* bytes = CosStringValue(string, &length);
  KSText text = KSTextFromSizedPDText(bytes, length);
  char* utf8 = Utf8Copy(text);
  KSTextDestroy(text);
  /* Tabs separate the columns of a line and newlines end it, so neither may come from the
     document's text. */
  for (char* c = utf8; c && *c; ++c) {
    if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
  }
  fputs(utf8 ? utf8 : "", stdout);
  free(utf8);
}

/* Prints the date string's bytes as they are stored, without parsing them, or "-" when there is
   none. */
static void PrintDate(CosObj dict, const char* key) {
  CosObj date = CosObjGetType(dict) == kCosDict ? CosDictGetKeyString(dict, key) : CosNewNull();
  if (CosObjGetType(date) != kCosString) {
    fputs("-", stdout);
    return;
  }
  int32_t length = 0;
  const char* bytes = CosStringValue(date, &length);
  for (int32_t i = 0; i < length; ++i)
    putchar(bytes[i] == '\t' || bytes[i] == '\n' ? ' ' : bytes[i]);
}

/* One line per item: kind, path, size, type, modification date and description, separated by tabs.
   A folder has no size or type and fills those columns with "0" and "-" to keep the others in
   place. */
static void PrintItem(const Item* item) {
  if (item->kind == kFolder) {
    printf("folder %d\t%s\t0\t-\t", item->number, item->path);
    PrintDate(item->obj, "ModDate");
    putchar('\t');
    PrintText(CosDictGetKeyString(item->obj, "Desc"));
    putchar('\n');
    return;
  }
  if (item->kind == kFile) {
    printf("file\t%s\t", item->path);
  } else {
    printf("annotation %d\t%s\t", item->number, item->path);
  }
  /* The object may be something other than a dictionary, such as a plain string. Lookups are then
     replaced by the null object, and the columns show 0, "-", "-" and nothing. */
  const bool dict = CosObjGetType(item->obj) == kCosDict;
  printf("%u\t", dict ? PDFileAttachmentGetSize(item->obj) : 0u);
  CosObj ef = dict ? CosDictGetKeyString(item->obj, "EF") : CosNewNull();
  /* The type and the date hang on the embedded stream, reached through EF and then F. Each step is
     tested before the next lookup, because any of them may be missing or of the wrong type. */
  CosObj data = CosObjGetType(ef) == kCosDict ? CosDictGetKeyString(ef, "F") : CosNewNull();
  CosObj subtype =
      CosObjGetType(data) == kCosStream ? CosDictGetKeyString(data, "Subtype") : CosNewNull();
  fputs(CosObjGetType(subtype) == kCosName ? KSAtomGetString(CosNameValue(subtype)) : "-", stdout);
  putchar('\t');
  PrintDate(CosObjGetType(data) == kCosStream ? CosDictGetKeyString(data, "Params") : CosNewNull(),
            "ModDate");
  putchar('\t');
  if (dict) PrintText(CosDictGetKeyString(item->obj, "Desc"));
  putchar('\n');
}

static void PrintView(PDCollection collection) {
  PDCollectionViewData view = {.size = sizeof view};
  PDCollectionGetViewData(collection, &view);
  printf("view: %s\n", view.viewKind == kPDCollectionViewTiles     ? "tiles"
                       : view.viewKind == kPDCollectionViewDetails ? "details"
                                                                   : "navigator");
  const char* split = view.splitKind == kPDCollectionSplitHorizontal ? "horizontal"
                      : view.splitKind == kPDCollectionSplitVertical ? "vertical"
                      : view.splitKind == kPDCollectionSplitNone     ? "none"
                                                                     : "hidden";
  /* A negative position means that there is none to print. */
  if (view.splitPosition >= 0) {
    printf("split: %s %d\n", split, (int)view.splitPosition);
  } else {
    printf("split: %s\n", split);
  }
}

static void PrintSort(PDCollection collection) {
  PDCollectionSortKey keys[kMostSortKeys];
  const int32_t count = PDCollectionGetSort(collection, keys, kMostSortKeys);
  /* The count is held against the array's size as well, so a larger count cannot lead past the end
     of `keys`. */
  for (int32_t i = 0; i < count && i < kMostSortKeys; ++i) {
    printf("sort: %s %s\n", KSAtomGetString(keys[i].field),
           keys[i].ascending ? "ascending" : "descending");
  }
}

/* A column of the portfolio's schema. `order` is 0 when `ordered` is false, so `ordered` tells a
   missing O from an O of 0. */
typedef struct Field {
  CosObj key, value;
  int order;
  bool ordered;
} Field;

typedef struct Fields {
  Field list[kMostFields];
  int count;
} Fields;

static bool KnownSubtype(const char* name) {
  static const char* const kSubtypes[] = {
      "S", "D", "N", "F", "Desc", "ModDate", "CreationDate", "Size", "CompressedSize"};
  for (size_t i = 0; i < sizeof kSubtypes / sizeof *kSubtypes; ++i) {
    if (strcmp(name, kSubtypes[i]) == 0) return true;
  }
  return false;
}

/* Returns true even for an entry it skips, as one odd entry must not end the enumeration. Entries
   that are no dictionary or have an unknown Subtype are passed over, as are those beyond
   kMostFields. */
static KSBool KeepField(CosObj key, CosObj value, void* data) {
  Fields* fields = data;
  if (CosObjGetType(value) != kCosDict || fields->count == kMostFields) return true;
  CosObj subtype = CosDictGetKeyString(value, "Subtype");
  if (CosObjGetType(subtype) != kCosName || !KnownSubtype(KSAtomGetString(CosNameValue(subtype)))) {
    return true;
  }
  CosObj order = CosDictGetKeyString(value, "O");
  fields->list[fields->count++] =
      (Field){key, value, CosObjGetType(order) == kCosInteger ? CosIntegerValue(order) : 0,
              CosObjGetType(order) == kCosInteger};
  return true;
}

/* Fields with an O come first, by its value, then the rest by key: O 2, no O, O 1 is printed as 1,
   2, none. Equal orders fall back to the key's name, which keeps the output the same from run to
   run although qsort is not stable. */
static int CompareFields(const void* a, const void* b) {
  const Field* x = a;
  const Field* y = b;
  if (x->ordered != y->ordered) return x->ordered ? -1 : 1;
  /* Compared rather than subtracted, since the difference of two orders from a file could overflow
     an int. */
  if (x->order != y->order) return x->order < y->order ? -1 : 1;
  return strcmp(KSAtomGetString(CosNameValue(x->key)), KSAtomGetString(CosNameValue(y->key)));
}

/* A value that is missing or not a boolean counts as `otherwise`. */
static bool Flag(CosObj field, const char* key, bool otherwise) {
  CosObj value = CosDictGetKeyString(field, key);
  return CosObjGetType(value) == kCosBoolean ? CosBooleanValue(value) : otherwise;
}

static void PrintSchema(PDCollection collection) {
  CosObj schema = CosDictGetKeyString(collection, "Schema");
  if (CosObjGetType(schema) != kCosDict) return;
  Fields* fields = Own(calloc(1, sizeof(Fields)), free);
  CosObjEnum(schema, KeepField, fields);
  qsort(fields->list, (size_t)fields->count, sizeof(Field), CompareFields);
  for (int i = 0; i < fields->count; ++i) {
    const Field* field = &fields->list[i];
    /* Subtype can be read as a name without a test, because KeepField kept no field where it is
       anything else. */
    printf("field: %s\t%s\t", KSAtomGetString(CosNameValue(field->key)),
           KSAtomGetString(CosNameValue(CosDictGetKeyString(field->value, "Subtype"))));
    PrintText(CosDictGetKeyString(field->value, "N"));
    printf("\t%s\t%s\n", Flag(field->value, "V", true) ? "visible" : "hidden",
           Flag(field->value, "E", false) ? "editable" : "fixed");
  }
}

/* A file that encrypts only its attachments opens without a password; the password is then
   offered for the attachments themselves. */
static PDDoc OpenWithAttachments(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (options->password)
    PDDocPermRequest(doc, kPDPermObjEmbeddedFile, kPDPermOpAll, (void*)options->password);
  return doc;
}

int RunAttachments(const Options* options) {
  PDDoc doc = OpenWithAttachments(options);
  PDCollection collection = PDDocGetCollection(doc);
  if (CosObjGetType(collection) == kCosDict) {
    PrintView(collection);
    PrintSort(collection);
    PrintSchema(collection);
  }
  const Items* items = ListItems(doc);
  for (size_t i = 0; i < items->count; ++i) PrintItem(&items->list[i]);
  return kExitSuccess;
}

/* ---- detach */

static bool MakeFolder(const char* path) { return mkdir(path, 0777) == 0 || errno == EEXIST; }

/* A new file at `path`, or at "path (N)" beside it when that name is taken. */
static FILE* CreateBeside(const char* path, char* chosen, size_t room) {
  /* Tries "a.txt", then "a (2).txt", "a (3).txt" and so on up to 9999. The name actually used is
     left in `chosen`. */
  for (int n = 1; n < 10000; ++n) {
    if (n == 1) {
      snprintf(chosen, room, "%s", path);
    } else {
      const char* slash = strrchr(path, '/');
      const char* dot = strrchr(path, '.');
      /* The number goes before the extension, or at the end when there is none. In "out.d/a" the
         dot belongs to the folder and in "out/.rc" it starts the name, so these become "out.d/a
         (2)" and "out/.rc (2)". */
      if (!dot || (slash && dot < slash) || dot == slash + 1) dot = path + strlen(path);
      snprintf(chosen, room, "%.*s (%d)%s", (int)(dot - path), path, n, dot);
    }
    /* With "x" the open fails if the file exists, so testing the name and taking it are one step
       and an existing file is not overwritten. */
    FILE* file = fopen(chosen, "wbx");
    /* Only a taken name is worth another try; any other error would come back for each number. */
    if (file || errno != EEXIST) return file;
  }
  return NULL;
}

static void CloseStream(void* stm) { KSStmClose(stm); }

static bool Extract(CosObj spec, const char* path) {
  char chosen[4096];
  FILE* file = CreateBeside(path, chosen, sizeof chosen);
  if (!file) return Report(kNoError, "cannot write %s", path), false;
  const size_t mark = OwnedMark();
  /* Set inside KS_TRY and read after it, so it is volatile to hold its value if an error jumps out
     of the block. */
  volatile bool written = false;
  KS_TRY {
    KSStm data = Own(PDFileAttachmentOpenStream(spec), CloseStream);
    static char block[1 << 16];
    int32_t got;
    while ((got = KSStmRead(block, 1, sizeof block, data)) > 0) {
      if (fwrite(block, 1, (size_t)got, file) != (size_t)got) KSRaise(kErrFileWrite);
    }
    written = true;
  }
  /* The error ends here instead of going further up, so RunDetach can carry on with the next file. */
  KS_HANDLER { Report(KS_ERROR_CODE, "cannot extract %s", chosen); }
  KS_END_TRY
  ReleaseTo(mark);
  /* Buffered bytes may reach the disk only at this point, so a failed close counts as a failed
     write. */
  if (fclose(file) != 0) written = false;
  /* A partial file is removed, so a file left behind is a whole one. */
  if (!written) remove(chosen);
  return written;
}

int RunDetach(const Options* options) {
  PDDoc doc = OpenWithAttachments(options);
  const char* folder = options->operands[1];
  if (!MakeFolder(folder)) {
    Report(kNoError, "cannot make the folder %s", folder);
    return kExitFailure;
  }
  const Items* items = ListItems(doc);
  int status = kExitSuccess;
  for (size_t i = 0; i < items->count; ++i) {
    const Item* item = &items->list[i];
    /* Item paths begin with "/", so the output folder is simply put in front: "out" and "/A/b.txt"
       give "out/A/b.txt". */
    char* path = Joined(folder, "", item->path);
    if (!path) KSRaise(kErrNoMemory);
    if (item->kind == kFolder) {
      /* A folder that exists already is reused, unlike a file, which gets a new name beside the
         old one. A failure here is noted in the status and the loop goes on. */
      if (!MakeFolder(path))
        Report(kNoError, "cannot make the folder %s", path), status = kExitFailure;
    } else if (!PDFileAttachmentIsFileSpecDict(item->obj)) {
      Report(kNoError, "%s names no embedded file", item->path), status = kExitFailure;
    } else if (!Extract(item->obj, path)) {
      status = kExitFailure;
    }
    free(path);
  }
  return status;
}

/* ---- attach */

static const Item* FindItem(const Items* items, const char* path) {
  for (size_t i = 0; i < items->count; ++i) {
    const char* listed = items->list[i].path;
    /* The leading "/" may be left out: both "/A/b.txt" and "A/b.txt" find the item listed as
       "/A/b.txt". The first match in list order wins. */
    if (strcmp(listed, path) == 0 || (path[0] != '/' && strcmp(listed + 1, path) == 0)) {
      return &items->list[i];
    }
  }
  return NULL;
}

/* "dir/a.txt" gives "a.txt". The result points into `path`, so it lasts no longer than that. */
static const char* BaseNameOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void CloseFile(void* file) { KSFileClose(file); }

static KSFileSys AttachmentFileSys(void) {
  return KSFileGetFileSysByName(KSAtomFromString("FileAttachment"));
}

/* The path must go back to the file system it belongs to, which is looked up again because a
   release function gets just the one argument. */
static void ReleaseAttachmentPath(void* path) {
  KSFileSysReleasePathName(AttachmentFileSys(), path);
}

/* The path of a file that `doc` carries, on the "FileAttachment" file system. */
static KSPathName AttachmentPath(PDDoc doc, const Item* item, KSFileSys* fs) {
  /* The file is named either by its key in the tree or by page and annotation index; -1 marks the
     latter two as unused. */
  PDFileAttachmentOpenParamsRec params = {sizeof params, NULL, 0, -1, -1};
  if (item->kind == kFile) {
    int32_t length = 0;
    params.name = CosStringValue(item->key, &length);
    params.nameLength = (uint32_t)length;
  } else {
    params.page = item->number - 1;
    params.annotIndex = item->annotation;
  }
  /* The function is reached through a table looked up by name, so its entry must be cast to the
     right type before the call. */
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  const PDDocAcquireEmbeddedFilePathProc acquire =
      (PDDocAcquireEmbeddedFilePathProc)table[kPDDocAcquireEmbeddedFilePathSelector];
  KSPathName path = NULL;
  if (!acquire(doc, &params, fs, &path) || !path) KSRaise(kErrFileNotFound);
  return Own(path, ReleaseAttachmentPath);
}

/* The embedded file's modification date becomes that of the file at `path`. */
static void StampModDate(CosObj spec, const char* path) {
  struct stat status;
  struct tm moment;
  /* A file that cannot be examined leaves the stored date as it was. The time is taken in UTC. */
  if (stat(path, &status) != 0 || !gmtime_r(&status.st_mtime, &moment)) return;
  /* `struct tm` counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. */
  const KSTimeRec record = {(int16_t)(moment.tm_year + 1900),
                            (int16_t)(moment.tm_mon + 1),
                            (int16_t)moment.tm_mday,
                            (int16_t)moment.tm_hour,
                            (int16_t)moment.tm_min,
                            (int16_t)moment.tm_sec,
                            0,
                            (int16_t)moment.tm_wday,
                            0};
  KSDate date = KSDateNew();
  KSDateSetTimeFromRec(date, &record);
  char* text = Own(KSDateGetTimeString(date, KSDateFormatPDF), KSfree);
  KSDateDestroy(date);
  const CosObj data = CosDictGet(CosDictGetKeyString(spec, "EF"), KSAtomFromString("F"));
  const CosObj params = CosDictGetKeyString(CosStreamDict(data), "Params");
  /* No Params dictionary is made for the date's sake; without one the file stays undated. */
  if (CosObjGetType(params) != kCosDict) return;
  CosDictPutKeyString(params, "ModDate",
                      CosNewString(CosObjGetDoc(spec), false, text, (uint32_t)strlen(text)));
}

/* Writes the bytes of the file at `path` over an embedded file, through its own path. */
static void Rewrite(PDDoc doc, const Item* item, const char* path) {
  const size_t mark = OwnedMark();
  KSFile source = NULL, target = NULL;
  /* The source is opened first, so one that cannot be read raises an error while the embedded file
     is still untouched. */
  const KSErrorCode opened = KSFileSysOpenFile(NULL, PathOf(path), kKSFileRead, &source);
  if (opened) KSRaise(opened);
  Own(source, CloseFile);
  KSFileSys fs = NULL;
  const KSPathName embedded = AttachmentPath(doc, item, &fs);
  const KSErrorCode reached = KSFileSysOpenFile(fs, embedded, kKSFileRead | kKSFileWrite, &target);
  if (reached) KSRaise(reached);
  /* The target is emptied first, or a shorter source would leave the old file's tail behind. It is
     not given to Own because its close must be checked, so the handler closes it before raising
     the error again. */
  KS_TRY {
    KSFileSetEOF(target, 0);
    static char block[1 << 16];
    for (int32_t got; (got = KSFileRead(source, block, sizeof block)) > 0;) {
      if (KSFileWrite(target, block, got) != got) KSRaise(kErrFileWrite);
    }
  }
  KS_HANDLER {
    KSFileClose(target);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  /* Closing puts the data into the document, and says whether it could. */
  const KSErrorCode closed = KSFileClose(target);
  if (closed) KSRaise(closed);
  /* Comes after the close, when the document holds the new data. */
  StampModDate(item->obj, path);
  ReleaseTo(mark);
}

/* Every folder on the way to `folder` ("/A/B/"), the last one too. */
static void MakeFolders(PDCollection collection, const char* folder) {
  /* A copy, because the loop cuts the text short in place. */
  char* path = strdup(folder);
  if (!path) KSRaise(kErrNoMemory);
  /* For "/A/B/" the first slash found is the one after A, which gives "/A/", and the next gives
     "/A/B/", so parents are made before children. For "/" there is nothing to do. */
  for (char* slash = strchr(path + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
    const char kept = slash[1];
    /* Ends the text just after the slash; the character kept above is put back before the search
       goes on. */
    slash[1] = '\0';
    const size_t mark = OwnedMark();
    KS_TRY { PDCollectionCreateFolder(collection, OwnText(KSTextFromUnicode(path, kKSUTF8))); }
    KS_HANDLER {
      free(path);
      KSRaise(KS_ERROR_CODE);
    }
    KS_END_TRY
    ReleaseTo(mark);
    slash[1] = kept;
  }
  free(path);
}

static CosObj Embed(PDDoc doc, const char* path, const char* key) {
  const size_t mark = OwnedMark();
  char* bytes = NULL;
  int32_t length = 0;
  /* The call hands back the key under which it stored the file, and that key, not the one asked
     for, is used to find the file's specification. */
  const KSErrorCode failure =
      PDDocAttachFile(doc, NULL, PathOf(path), OwnText(KSTextFromUnicode(key, kKSUTF8)),
                      ProgressMonitor(), NULL, (void*)path, &bytes, &length);
  if (failure) {
    Report(failure, "cannot attach %s", path);
    KSRaise(failure);
  }
  Own(bytes, KSfree);
  PDNameTree tree = PDDocGetNameTree(doc, KSAtomFromString("EmbeddedFiles"));
  /* Must come before ReleaseTo, which frees the key's bytes. */
  CosObj spec = PDNameTreeLookup(tree, bytes, length);
  ReleaseTo(mark);
  return spec;
}

int RunAttach(const Options* options) {
  PDDoc doc = OpenWithAttachments(options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "attach writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  PDCollection collection = PDDocGetCollection(doc);
  /* --portfolio leaves an existing collection as it is and makes one only where there is none. */
  if (options->portfolio && CosObjGetType(collection) != kCosDict) {
    collection = PDDocCreateCollection(doc);
  }
  /* Attaching changes no annotation, so their files are listed once. */
  const Items* annotation_files = ListItems(doc);
  /* Operands 0 and 1 are IN and OUT. `folders` and `descriptions` are indexed by the same operand
     number as the file they go with. */
  for (int i = 2; i < options->operand_count; ++i) {
    const char* file = options->operands[i];
    const char* folder = options->folders[i] ? options->folders[i] : "/";
    /* The first test also catches an empty text, so the second does not index before its start. As
       saving comes last, returning here writes no output, even if earlier files were already
       attached in memory. */
    if (folder[0] != '/' || folder[strlen(folder) - 1] != '/') {
      Report(kNoError, "--folder %s: a folder is written /A/B/", folder);
      return kExitUsage;
    }
    const size_t mark = OwnedMark();
    char* target = Own(Joined(folder, BaseNameOf(file), ""), free);
    /* Listed afresh for each operand, so that a file attached earlier in this run is found and
       rewritten rather than attached twice. */
    const Item* existing = FindItem(ListSomeItems(doc, false), target);
    if (!existing) existing = FindItem(annotation_files, target);
    CosObj spec;
    /* A file already at the target path has its bytes replaced and keeps its specification, so its
       description stays unless a new one is given. */
    if (existing && existing->kind != kFolder && PDFileAttachmentIsFileSpecDict(existing->obj)) {
      spec = existing->obj;
      Rewrite(doc, existing, file);
    } else {
      /* Folders need a collection. In one, "/A/b.txt" is the key asked for and its folders are
         made first; otherwise it is the bare "b.txt". */
      const bool in_folder = CosObjGetType(collection) == kCosDict && strcmp(folder, "/") != 0;
      if (in_folder) MakeFolders(collection, folder);
      spec = Embed(doc, file, in_folder ? target : BaseNameOf(file));
    }
    if (options->descriptions[i]) {
      PDFileAttachmentSetDesc(spec, OwnText(KSTextFromUnicode(options->descriptions[i], kKSUTF8)));
    }
    ReleaseTo(mark);
  }
  PDDocSaveParams params = {.size = sizeof params,
                            .flags = kPDSaveFull,
                            .targetPath = PathOf(options->operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}

/* ---- documents inside documents */

PDDoc OpenNestedDocument(const char* path, const Options* options) {
  char* parts = Own(strdup(path), free);
  /* The path must contain "::". "a.pdf::/A/b.pdf::c.pdf" opens a.pdf from disk, then /A/b.pdf
     inside it, then c.pdf inside that. */
  char* next = strstr(parts, "::");
  *next = '\0';
  PDDoc doc = OpenDocument(parts, options);
  for (int level = 0; next; ++level) {
    /* The count is of inner documents: eight are opened and a ninth is refused. */
    if (level == kMostNestedLevels) {
      Report(kNoError, "%s: more than %d documents deep", path, kMostNestedLevels);
      KSRaise(kErrBadParameter);
    }
    char* part = next + 2;
    /* The next separator is found before this part is cut off there; for the last part it is null,
       which ends the loop. */
    next = strstr(part, "::");
    if (next) *next = '\0';
    const Item* item = FindItem(ListItems(doc), part);
    if (!item || item->kind == kFolder || !PDFileAttachmentIsFileSpecDict(item->obj)) {
      Report(kNoError, "no file %s in the document before it", part);
      KSRaise(kErrFileNotFound);
    }
    KSFileSys fs = NULL;
    const KSPathName inner = AttachmentPath(doc, item, &fs);
    /* The outer document is not closed here, since the path of the inner one was obtained from it. */
    doc = OpenDocumentAt(inner, fs, part, options);
  }
  return doc;
}
