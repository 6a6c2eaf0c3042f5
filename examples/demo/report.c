/* Errors, warnings and progress, all on standard error. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "demo.h"
#include "zolf/notifications.h"

/* Writes messages and a one-line progress display to standard error, keeping the two from running
   into each other. Report, ReportRaise and ReportProblems begin their lines through BeginLine,
   which first wipes any progress on a terminal. Progress comes from three sides, the library's
   monitor callbacks, the flattening callback and the page notification of printing, and all of it
   passes through ShowProgress, which stays silent when standard error is not a terminal. The
   monitor and printing each keep their state in statics, so each can follow one job at a time. */
static const char kClearLine[] = "\r\033[K";

/* A message may have a place for a detail, such as a font's name. */
static void PrintMessage(KSErrorCode code, const char* detail) {
  /* A logged detail, such as a handler's line, may end its own line: the code goes on it. */
  const int length = (int)strcspn(detail, "\r\n");
  char message[512] = "";
  KSGetErrorString(code, message, sizeof message);
  /* The library's text is split at its "%s" and printed as data, never used as a format itself, so
     other percent signs in it do no harm. "Bad key %s here" with the detail "Foo" gives "Bad key
     Foo here". */
  char* place = strstr(message, "%s");
  if (place) {
    *place = '\0';
    fprintf(stderr, ": %s%.*s%s", message, length, detail, place + 2);
  } else {
    fprintf(stderr, ": %s%s%.*s", message, length ? " " : "", length, detail);
  }
  fprintf(stderr, " (0x%08x)", code);
}

static void BeginLine(void) {
  fprintf(stderr, "%szolf-demo: ", isatty(STDERR_FILENO) ? kClearLine : "");
}

/* The caller starts and ends the argument list. A code of 0 prints the text alone. */
static void ReportWith(KSErrorCode code, const char* detail, const char* format,
                       va_list arguments) {
  BeginLine();
  vfprintf(stderr, format, arguments);
  if (code) PrintMessage(code, detail);
  fputc('\n', stderr);
}

void Report(KSErrorCode code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ReportWith(code, "", format, arguments);
  va_end(arguments);
}

void ReportRaise(KSErrorCode code, const void* detail, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ReportWith(code, detail ? (const char*)detail : "", format, arguments);
  va_end(arguments);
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
  /* Emptied so that a later call does not repeat these warnings. Whoever needs IsLogged must ask
     before this. */
  PDDocErrLogClear(doc);
}

bool IsLogged(PDDoc doc, KSErrorCode code) {
  for (int32_t i = 0; i < PDDocErrLogCount(doc); ++i) {
    KSErrorCode logged;
    /* Only the code is compared; the detail is fetched because the call takes a buffer, and is
       then ignored. */
    char detail[8];
    PDDocErrLogGet(doc, i, &logged, detail, sizeof detail);
    if (logged == code) return true;
  }
  return false;
}

void ShowProgress(const char* label, int done, int total) {
  if (!isatty(STDERR_FILENO)) return;
  fputs(kClearLine, stderr);
  /* When done reaches total the line is left wiped. The same test keeps a total of 0 from being
     divided by, and 100LL makes the product 64 bits wide, so large counts do not overflow. 1 of 3
     shows 33%. */
  if (done < total) fprintf(stderr, "%s: %d%%", label, (int)(100LL * done / total));
}

void ClearProgress(void) {
  if (isatty(STDERR_FILENO)) fputs(kClearLine, stderr);
}

static int32_t duration;
static int32_t current;

/* The duration is 1 until SetDuration gives the real one, so that the line can show 0% at once. */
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

/* The parameter current hides the static of that name, so the monitor's state is untouched here. */
int16_t FlattenProgress(int32_t current, int32_t total, float percent, void* reserved,
                        void* label) {
  (void)percent, (void)reserved;
  /* A report within a page comes with no counts; the line shows the pages. */
  if (current >= 0 && total > 0) ShowProgress(label, current, total);
  return 0;
}

/* A total other than 0 means that the notification is registered; StopPrintProgress goes by that. */
static struct {
  const char* label;
  int done, total;
} printing;

/* Every road of printing tells of a page before it prints it; the pages before are done. */
static void WillPrintPage(PDDoc doc, int32_t page, void* stream, void* data) {
  (void)doc, (void)page, (void)stream, (void)data;
  ShowProgress(printing.label, printing.done, printing.total);
  /* Stops one short of the total, so that further notifications cannot wipe the line before
     StopPrintProgress does. With 3 pages it shows 0%, 33% and 66%, then stays there. */
  if (printing.done < printing.total - 1) ++printing.done;
}

void StartPrintProgress(const char* label, int total) {
  if (!isatty(STDERR_FILENO) || total < 1) return;
  /* The record is filled before WillPrintPage is registered, because that callback reads it. */
  printing.label = label;
  printing.done = 0;
  printing.total = total;
  KVExtensionMgrRegisterNotification(kPDDocWillPrintPage, NULL, (KVNotificationProc)WillPrintPage,
                                     NULL);
  ShowProgress(label, 0, total);
}

void StopPrintProgress(void) {
  if (!printing.total) return;
  KVExtensionMgrUnregisterNotification(kPDDocWillPrintPage, NULL, (KVNotificationProc)WillPrintPage,
                                       NULL);
  ShowProgress(printing.label, printing.total, printing.total);
  /* Makes a second call do nothing, as does a call after a start that registered nothing. */
  printing.total = 0;
}

KSProgressMonitor ProgressMonitor(void) {
  /* Static, because the caller keeps using the pointer after this function has returned. */
  static const KSProgressProcs procs = {sizeof procs, Begin,       End,        SetDuration,
                                        SetCurrent,   GetDuration, GetCurrent, SetText};
  return isatty(STDERR_FILENO) ? &procs : NULL;
}
