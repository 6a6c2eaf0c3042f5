/* zolf-demo html: writes a tagged document's HTML package (the page, its style sheet and every
 * other file that the view lists) into a folder, with a manifest of the files. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "demo.h"
#include "zolf/dynamic_view.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

/* Turns the raw arguments into a request, writes the view's page as index.html, then copies each
   listed resource with an acceptable name into the folder and records the names written in
   manifest.json. The page is written and its stream closed before the resources are counted.
   Streams, paths and texts are put on the ownership stack, and a mark taken before each step lets
   ReleaseTo drop just what that step added. A resource that fails costs a warning, while a failure
   of the page or the manifest ends the command. */
typedef struct Request {
  const char* in;
  const char* out;
  const char* manifest;
  long long stop_after; /* -1 without --stop-after */
  bool threaded;
  Options open;
} Request;

/* Own calls its release function with a void pointer, and calling a function through a pointer of
   another type is undefined in C, hence these wrappers. */
static void CloseStream(void* stm) { KSStmClose(stm); }
static void DestroyView(void* view) { DVDestroyView(view); }
static void Free(void* block) { free(block); }

/* A list of names that ends in a null entry, each name and the list freed together. */
static void FreeNames(void* names) {
  for (char** name = names; *name; ++name) free(*name);
  free(names);
}

/* A resource's bytes, made as it is opened; a picture that cannot be made is left out with a
 * warning, and the other files are written. */
static KSStm OpenResource(PDDynamicView view, KSText name, const char* shown) {
  /* Volatile because it is assigned inside the guarded block; it stays null when the call raises,
     and the caller takes null as a failed resource. */
  KSStm volatile stream = NULL;
  KS_TRY { stream = DVOpenStream(view, name); }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning: cannot make %s", shown); }
  KS_END_TRY
  return stream;
}

static bool ReadRequest(const Options* options, Request* request) {
  /* Zero is a valid limit that gives an empty page, so the zeroed request cannot stand for "no
     limit". */
  request->stop_after = -1;
  int operands = 0;
  for (int i = 0; i < options->raw_count; ++i) {
    const char* argument = options->raw[i];
    /* An option that needs a value but comes last matches no branch here and falls through to
       TakeInOut. */
    const bool has_value = i + 1 < options->raw_count;
    if (strcmp(argument, "--threaded") == 0) {
      request->threaded = true;
    } else if (strcmp(argument, "--manifest") == 0 && has_value) {
      request->manifest = options->raw[++i];
    } else if (strcmp(argument, "--password") == 0 && has_value) {
      request->open.password = options->raw[++i];
    } else if (strcmp(argument, "--stop-after") == 0 && has_value) {
      char* end;
      request->stop_after = strtoll(options->raw[++i], &end, 10);
      /* Text after the number is refused, as in "12k", and so are negative numbers, which keeps -1
         free to mean no limit. */
      if (*end != '\0' || request->stop_after < 0) return false;
    } else if (!TakeInOut(argument, &request->in, &request->out, &operands)) {
      return false;
    }
  }
  return operands == 2;
}

/* A package name stays inside the folder: relative, without empty, "." or ".." parts, without
 * "\" and control bytes. */
static bool IsSafeName(const char* name) {
  if (!*name || name[0] == '/') return false;
  for (const char* c = name; *c; ++c) {
    /* The cast matters where char is signed: the bytes of non-ASCII UTF-8 would be negative there
       and be refused as control bytes. */
    if ((unsigned char)*c < 32 || *c == '\\') return false;
  }
  const char* part = name;
  for (;;) {
    const char* end = strchr(part, '/');
    const size_t length = end ? (size_t)(end - part) : strlen(part);
    /* Tests whole parts, so "css/../a" is refused at its second part while "..a" passes. A doubled
       or trailing slash yields a part of length 0 and is refused too. */
    if (length == 0 || (length == 1 && part[0] == '.') ||
        (length == 2 && part[0] == '.' && part[1] == '.')) {
      return false;
    }
    if (!end) return true;
    part = end + 1;
  }
}

/* Makes the parents of the file but not its last part: "out/css/a.css" makes "out", then
   "out/css". The path is cut at each slash in place and mended before any return, so it must be
   writable. The search starts at the second character so that a leading slash does not give an
   empty name. */
static bool MakeFolders(char* path) {
  for (char* slash = strchr(path + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    const bool made = mkdir(path, 0777) == 0 || errno == EEXIST;
    *slash = '/';
    if (!made) return false;
  }
  return true;
}

static char* JoinPath(const char* folder, const char* name) {
  /* Two more bytes for the slash and the final null: "out" and "a.css" take 3 + 5 + 2 = 10. */
  const size_t length = strlen(folder) + strlen(name) + 2;
  char* path = Own(malloc(length), Free);
  snprintf(path, length, "%s/%s", folder, name);
  return path;
}

/* Copies the stream into the file, at most `limit` bytes when it is not -1; -1 on failure. */
static long long CopyStream(KSStm stream, const char* path, long long limit) {
  FILE* file = fopen(path, "wb");
  if (!file) return -1;
  char buffer[16384];
  long long total = 0;
  for (;;) {
    int32_t want = (int32_t)sizeof buffer;
    /* With a limit of 20000 the reads ask for 16384, then 3616, then 0, which ends the loop. A
       limit of 0 still leaves an empty file. */
    if (limit >= 0 && limit - total < want) want = (int32_t)(limit - total);
    if (want == 0) break;
    const int32_t got = KSStmRead(buffer, 1, want, stream);
    if (got <= 0) break;
    if (fwrite(buffer, 1, (size_t)got, file) != (size_t)got) {
      fclose(file);
      return -1;
    }
    total += got;
  }
  /* Buffered bytes may reach the disk only here, so a failed close counts as a failed write. */
  return fclose(file) == 0 ? total : -1;
}

static void PutJsonString(FILE* file, const char* text) {
  fputc('"', file);
  for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
    if (*c == '"' || *c == '\\') {
      fprintf(file, "\\%c", *c);
    } else if (*c < 32) {
      fprintf(file, "\\u%04x", *c);
    } else {
      fputc(*c, file);
    }
  }
  fputc('"', file);
}

static long long FileSize(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? (long long)info.st_size : -1;
}

int RunHtml(const Options* options) {
  Request request = {0};
  if (!ReadRequest(options, &request)) return kExitUsage;
  PDDoc doc = OpenDocument(request.in, &request.open);
  if (mkdir(request.out, 0777) != 0 && errno != EEXIST) {
    Report(kNoError, "cannot make the folder %s", request.out);
    return kExitFailure;
  }
  PDDynamicView view =
      Own(DVCreateView(doc, OwnText(KSTextFromUnicode("html", kKSUTF8))), DestroyView);
  if (request.manifest) {
    DVLoadResourceManifest(view, KSGetDefaultFileSys(), PathOf(request.manifest));
  }
  /* Taken after the view is owned, so releasing to this mark closes the page stream but keeps the
     view for the resources. */
  const size_t mark = OwnedMark();
  /* A null name asks for the page itself; resources are opened by name. */
  KSStm page = request.threaded ? DVOpenStreamThreaded(view, NULL) : DVOpenStream(view, NULL);
  if (!page) {
    Report(kNoError, "%s gave no page", request.in);
    return kExitFailure;
  }
  Own(page, CloseStream);
  const char* index = JoinPath(request.out, "index.html");
  const long long page_size = CopyStream(page, index, request.stop_after);
  ReleaseTo(mark); /* closing the stream early stops the translation */
  if (page_size < 0) {
    Report(kErrFileWrite, "%s", index);
    return kExitFailure;
  }
  printf("index.html: %lld\n", page_size);

  const uint32_t count = DVResourceCount(view);
  /* The extra zeroed entry ends the list for FreeNames, even when names are skipped or there are
     none. The list is owned before the loop takes its marks, so it outlives each release there. */
  char** written = Own(calloc((size_t)count + 1, sizeof *written), FreeNames);
  uint32_t written_count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ShowProgress("writing", (int)i, (int)count);
    const size_t resource_mark = OwnedMark();
    KSText name_text = OwnText(DVResourceName(view, i));
    const char* name = Utf8Of(name_text);
    if (!IsSafeName(name)) {
      Report(kNoError, "warning: not writing %s, which would lie outside %s", name, request.out);
      /* The continue jumps over the release at the end of the loop, so it is done here. */
      ReleaseTo(resource_mark);
      continue;
    }
    char* path = JoinPath(request.out, name);
    KSStm stream = OpenResource(view, name_text, name);
    long long size = -1;
    if (stream && MakeFolders(path)) {
      Own(stream, CloseStream);
      size = CopyStream(stream, path, -1);
    } else if (stream) {
      /* The stream is not owned yet when the folders cannot be made, so it is closed by hand; on
         the other path its owner closes it. */
      KSStmClose(stream);
    }
    if (size < 0) {
      Report(kNoError, "warning: cannot write %s", name);
      /* Leaves no partial file behind; a file of this name from an earlier run goes as well. */
      remove(path);
    } else {
      ClearProgress();
      printf("%s: %lld\n", name, size);
      /* Copied because the release below frees the name. The count moves only for a copy that
         exists, so no null entry cuts the list short. */
      written[written_count] = strdup(name);
      if (written[written_count]) ++written_count;
    }
    /* Each resource's text, path and stream go before the next: a package may hold many. */
    ReleaseTo(resource_mark);
  }
  ClearProgress();
  const char* manifest_path = JoinPath(request.out, "manifest.json");
  FILE* manifest = fopen(manifest_path, "wb");
  if (!manifest) {
    Report(kErrFileWrite, "%s", manifest_path);
    return kExitFailure;
  }
  fputs("{\"resources\": [", manifest);
  for (uint32_t i = 0; i < written_count; ++i) {
    /* Only entries after the first bring a comma: two names give [{"path": "a"}, {"path": "b"}]. */
    fputs(i ? ", {\"path\": " : "{\"path\": ", manifest);
    PutJsonString(manifest, written[i]);
    fputc('}', manifest);
  }
  fputs("]}\n", manifest);
  if (fclose(manifest) != 0) {
    Report(kErrFileWrite, "%s", manifest_path);
    return kExitFailure;
  }
  /* Measured after the close, when the buffered bytes are in the file. */
  printf("manifest.json: %lld\n", FileSize(manifest_path));
  ReportProblems(doc);
  return kExitSuccess;
}
