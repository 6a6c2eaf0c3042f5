/* Draws a document on one thread and then on several, each with a copy of its own, and prints the
 * pages a second. On a busy machine the threads wait for cores, so it also prints the processor
 * time that a page took and how many cores were busy: the first shows whether several threads do
 * more work for a page than one.
 * usage: draw_on_threads FILE THREADS */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zolf/atom.h>
#include <zolf/document.h>
#include <zolf/draw.h>
#include <zolf/exception.h>
#include <zolf/file_sys.h>
#include <zolf/init.h>

/* An A4 or Letter page at 144 dots an inch. */
enum { kWidth = 1224, kHeight = 1684, kBytes = kWidth * kHeight * 3, kMostThreads = 64 };

static void DrawPage(PDDoc doc, int index, void* pixels) {
  const KSFixedMatrix zoom = {2 * kKSFixedOne, 0, 0, 2 * kKSFixedOne, 0, 0};
  const KSFixedRect area = {0, kHeight * kKSFixedOne, kWidth * kKSFixedOne, 0};
  PDPage page = PDDocAcquirePage(doc, index);
  PDPageDrawContentsToMemory(page, kPDDrawAnnots, &zoom, NULL,
                             kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage,
                             KSAtomFromString("DeviceRGB"), 8, &area, pixels, kBytes, NULL, NULL);
  PDPageRelease(page);
}

typedef struct Job {
  pthread_t thread;
  const char* file;
  int drawn;
  double busy;  // seconds of processor time
} Job;

/* ZolfTerm closes the document. */
static void* DrawDocument(void* argument) {
  Job* const job = argument;
  ZolfInitData data = {.size = sizeof data};
  if (ZolfInit(&data) != 0) return NULL;
  /* White paper, which every page is drawn over. Memory that is read before it is written maps the
   * system's page of zeros, and then each first write has every core that runs the program drop
   * that page from its TLB. */
  void* const pixels = malloc(kBytes);
  if (pixels) memset(pixels, 0xff, kBytes);
  volatile KSPathName path = NULL;
  KS_TRY {
    path = KSFileSysCreatePathName(NULL, KSAtomFromString("Cstring"), job->file, NULL);
    PDDoc doc = PDDocOpen(path, NULL, NULL, /*repair=*/1);
    for (; pixels && job->drawn < PDDocGetNumPages(doc); ++job->drawn)
      DrawPage(doc, job->drawn, pixels);
  }
  KS_HANDLER {
    char message[256] = "";
    fprintf(stderr, "%s\n", KSGetErrorString(KS_ERROR_CODE, message, sizeof message));
  }
  KS_END_TRY
  if (path) KSFileSysReleasePathName(NULL, path);
  free(pixels);
  ZolfTerm();
  struct timespec used;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) == 0)
    job->busy = used.tv_sec + used.tv_nsec / 1e9;
  return NULL;
}

static double Seconds(void) {
  struct timespec now;
  timespec_get(&now, TIME_UTC);
  return now.tv_sec + now.tv_nsec / 1e9;
}

typedef struct Result {
  double pages_a_second, busy_a_page, cores_busy;
} Result;

static Result Measure(const char* file, int count) {
  Job jobs[kMostThreads];
  const double start = Seconds();
  int started = 0, pages = 0;
  double busy = 0;
  for (; started < count; ++started) {
    jobs[started] = (Job){.file = file};
    if (pthread_create(&jobs[started].thread, NULL, DrawDocument, &jobs[started]) != 0) break;
  }
  for (int i = 0; i < started; ++i) {
    pthread_join(jobs[i].thread, NULL);
    pages += jobs[i].drawn;
    busy += jobs[i].busy;
  }
  const double elapsed = Seconds() - start;
  return (Result){pages / elapsed, pages ? busy / pages : 0, busy / elapsed};
}

int main(int argc, char** argv) {
  const int count = argc == 3 ? atoi(argv[2]) : 0;
  if (count < 1 || count > kMostThreads) {
    fprintf(stderr, "usage: draw_on_threads FILE THREADS, with 1 to %d threads\n", kMostThreads);
    return 2;
  }
  const Result one = Measure(argv[1], 1);
  if (one.pages_a_second == 0) return 1;
  const Result many = Measure(argv[1], count);
  printf("1 thread: %.0f pages/s; %d threads: %.0f pages/s (%.1fx)\n", one.pages_a_second, count,
         many.pages_a_second, many.pages_a_second / one.pages_a_second);
  printf("processor time a page: %.2f ms on 1 thread, %.2f ms on %d; cores busy: %.1f and %.1f\n",
         one.busy_a_page * 1e3, many.busy_a_page * 1e3, count, one.cores_busy, many.cores_busy);
  return 0;
}
