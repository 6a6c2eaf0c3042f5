/* Errors, warnings and progress, all on standard error. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "demo.h"

static const char kClearLine[] = "\r\033[K";

/* A message may have a place for a detail, such as a font's name. */
static void PrintMessage(KSErrorCode code, const char* detail) {
  char message[512] = "";
  KSGetErrorString(code, message, sizeof message);
  char* place = strstr(message, "%s");
  if (place) {
    *place = '\0';
    fprintf(stderr, ": %s%s%s", message, detail, place + 2);
  } else {
    fprintf(stderr, ": %s%s%s", message, *detail ? " " : "", detail);
  }
  fprintf(stderr, " (0x%08x)", code);
}

static void BeginLine(void) {
  fprintf(stderr, "%szolf-demo: ", isatty(STDERR_FILENO) ? kClearLine : "");
}

void Report(KSErrorCode code, const char* format, ...) {
  BeginLine();
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  if (code) PrintMessage(code, "");
  fputc('\n', stderr);
}

void ReportProblems(PDDoc doc) {
  for (int32_t i = 0; i < PDDocErrLogCount(doc); ++i) {
    KSErrorCode code;
    char detail[256] = "";
    PDDocErrLogGet(doc, i, &code, detail, sizeof detail);
    BeginLine();
    fputs("warning", stderr);
    PrintMessage(code, detail);
    fputc('\n', stderr);
  }
  PDDocErrLogClear(doc);
}

bool IsLogged(PDDoc doc, KSErrorCode code) {
  for (int32_t i = 0; i < PDDocErrLogCount(doc); ++i) {
    KSErrorCode logged;
    char detail[8];
    PDDocErrLogGet(doc, i, &logged, detail, sizeof detail);
    if (logged == code) return true;
  }
  return false;
}

void ShowProgress(const char* label, int done, int total) {
  if (!isatty(STDERR_FILENO)) return;
  fputs(kClearLine, stderr);
  if (done < total) fprintf(stderr, "%s: %d%%", label, (int)(100LL * done / total));
}

static int32_t duration;
static int32_t current;

static void Begin(void* label) { ShowProgress(label, current = 0, duration = 1); }
static void End(void* label) { ShowProgress(label, duration, duration); }
static void SetDuration(int32_t value, void* label) {
  ShowProgress(label, current = 0, duration = value);
}
static void SetCurrent(int32_t value, void* label) {
  ShowProgress(label, current = value, duration);
}
static int32_t GetDuration(void* label) { return (void)label, duration; }
static int32_t GetCurrent(void* label) { return (void)label, current; }
static void SetText(KSText text, void* label) { (void)text, (void)label; }

KSProgressMonitor ProgressMonitor(void) {
  static const KSProgressProcs procs = {sizeof procs, Begin,       End,        SetDuration,
                                        SetCurrent,   GetDuration, GetCurrent, SetText};
  return isatty(STDERR_FILENO) ? &procs : NULL;
}
