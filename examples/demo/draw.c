/* The draw command: pages as PNG or PPM pictures. */
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/uio.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/draw.h"
#include "zolf/hft.h"
#include "zolf/preferences.h"

enum {
  kPointsPerInch = 72,
  kLongestSide = kKSFixedMax / kKSFixedOne,
  kMostPixels = 1 << 28,
  kWhite = 255
};

/* Red, green and blue. One buffer serves page after page. */
typedef struct Picture {
  int width, height;
  int32_t size, capacity;
  unsigned char* pixels;
} Picture;

static int RowBytes(const Picture* picture) { return picture->size / picture->height; }

static void FreePixels(void* picture) { free(((Picture*)picture)->pixels); }

/* Writes every byte of `rows`, going on where a short write stopped. */
static bool WriteRows(int file, struct iovec* rows, int count) {
  while (count > 0) {
    ssize_t written = writev(file, rows, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    for (; count > 0 && (size_t)written >= rows->iov_len; --count, ++rows) {
      written -= (ssize_t)rows->iov_len;
    }
    if (count > 0) {
      rows->iov_base = (unsigned char*)rows->iov_base + written;
      rows->iov_len -= (size_t)written;
    }
  }
  return true;
}

/* The rows go from the picture to the file as they are, less their padding, with no copy. */
static bool WritePpm(const Picture* picture, FILE* file) {
  enum { kRowsPerWrite = 1024 }; /* IOV_MAX */
  if (fprintf(file, "P6\n%d %d\n255\n", picture->width, picture->height) < 0 || fflush(file) != 0)
    return false;
  struct iovec rows[kRowsPerWrite];
  for (int top = 0; top < picture->height; top += kRowsPerWrite) {
    const int count = picture->height - top < kRowsPerWrite ? picture->height - top : kRowsPerWrite;
    for (int i = 0; i < count; ++i) {
      rows[i] = (struct iovec){picture->pixels + (size_t)(top + i) * RowBytes(picture),
                               3 * (size_t)picture->width};
    }
    if (!WriteRows(fileno(file), rows, count)) return false;
  }
  return true;
}

static bool WritePng(const Picture* picture, FILE* file) {
  png_image image = {.version = PNG_IMAGE_VERSION,
                     .width = (png_uint_32)picture->width,
                     .height = (png_uint_32)picture->height,
                     .format = PNG_FORMAT_RGB,
                     .flags = PNG_IMAGE_FLAG_FAST};
  return png_image_write_to_stdio(&image, file, false, picture->pixels, RowBytes(picture), NULL);
}

typedef bool (*Writer)(const Picture* picture, FILE* file);

static Writer WriterFor(const char* path) {
  const char* extension = strrchr(path, '.');
  if (extension && strcasecmp(extension, ".png") == 0) return WritePng;
  return extension && strcasecmp(extension, ".ppm") == 0 ? WritePpm : NULL;
}

static void WritePicture(const Picture* picture, const char* pattern, int number) {
  char path[PATH_MAX];
  const char* place = strstr(pattern, "%d");
  const int length = place ? snprintf(path, sizeof path, "%.*s%d%s", (int)(place - pattern),
                                      pattern, number, place + 2)
                           : snprintf(path, sizeof path, "%s", pattern);
  FILE* file = length < (int)sizeof path ? fopen(path, "wb") : NULL;
  const bool written = file && WriterFor(pattern)(picture, file);
  if ((file && fclose(file) != 0) || !written) KSRaise(kErrFileWrite);
}

static double PixelsOf(KSFixed length, double scale) {
  const double kRoundingError = 0.001;
  const double pixels = ceil(length * scale / kKSFixedOne - kRoundingError);
  return pixels < 1 ? 1 : pixels;
}

/* With a null buffer it only tells the size. */
static int32_t Rasterize(PDPage page, double scale, const Picture* picture, void* buffer) {
  const KSFixed factor = FloatToKSFixed(scale);
  const KSFixedMatrix zoom = {factor, 0, 0, factor, 0, 0};
  KSFixedMatrix matrix;
  PDPageGetFlippedMatrix(page, &matrix);
  KSFixedMatrixConcat(&matrix, &zoom, &matrix);
  const KSFixedRect area = {0, picture->height * kKSFixedOne, picture->width * kKSFixedOne, 0};
  return PDPageDrawContentsToMemory(
      page, kPDDrawAnnots, &matrix, NULL, kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage,
      KSAtomFromString("DeviceRGB"), 8, &area, buffer, picture->size, NULL, NULL);
}

/* A page that shows nothing comes out white, as it is, without drawing. */
static void DrawPage(PDPage page, double dpi, bool shows_nothing, Picture* picture) {
  const double scale = dpi / kPointsPerInch * PDPageGetUserUnitSize(page);
  KSFixed width, height;
  PDPageGetSize(page, &width, &height);
  const double wide = PixelsOf(width, scale), high = PixelsOf(height, scale);
  /* A tiny file can ask for a page of many gigabytes. */
  if (wide > kLongestSide || high > kLongestSide || wide * high > kMostPixels) {
    Report(kNoError, "a page of %.0f by %.0f pixels is too big to draw; try a lower --dpi", wide,
           high);
    KSRaise(kErrNumberOutOfRange);
  }
  picture->width = (int)wide;
  picture->height = (int)high;
  picture->size = Rasterize(page, scale, picture, NULL);
  if (picture->size > picture->capacity) {
    free(picture->pixels);
    picture->pixels = malloc((size_t)picture->size);
    if (!picture->pixels) KSRaise(kErrNoMemory);
    picture->capacity = picture->size;
  }
  memset(picture->pixels, kWhite, (size_t)picture->size);
  if (shows_nothing) return;

  KS_TRY { Rasterize(page, scale, picture, picture->pixels); }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning: page %d is cut short", PDPageGetNumber(page) + 1); }
  KS_END_TRY
}

/* The library's defaults suit a press; these are a screen's. */
static void PreferScreenColors(void) {
  enum { kSetBlendInWorkingRGBSelector = 652 };
  PDPrefSetUseOutputIntents(false);
  /* Pages that name no blending space blend in the working RGB, not the working CMYK. */
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("PDModel"), 0);
  ((void (*)(int16_t))table[kSetBlendInWorkingRGBSelector])(1);
}

/* A page whose record cannot be built (no dictionary, a damaged box, a size out of range) is
 * kept with no content, and would come out as a blank picture. Asked while the page is not yet
 * held, the strict acquisition refuses such a page. */
static bool CanDraw(PDDoc doc, int index) {
  enum { kAcquirePageStrictSelector = 260 };
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  PDPage page = ((PDPage(*)(PDDoc, int32_t))table[kAcquirePageStrictSelector])(doc, index);
  if (page) PDPageRelease(page);
  return page != NULL;
}

/* A page box of the dictionary or its ancestors, normalised; false when there is none of four
 * numbers. */
static bool InheritedBox(CosObj dict, const char* key, double box[4]) {
  for (int depth = 0; depth < 32 && CosObjGetType(dict) == kCosDict; ++depth) {
    const CosObj array = CosDictGetKeyString(dict, key);
    if (CosObjGetType(array) == kCosArray) {
      if (CosArrayLength(array) != 4) return false;
      for (int i = 0; i < 4; ++i) {
        const CosObj number = CosArrayGet(array, i);
        const CosType type = CosObjGetType(number);
        if (type != kCosInteger && type != kCosReal) return false;
        box[i] = CosDoubleValue(number);
      }
      const double left = fmin(box[0], box[2]), right = fmax(box[0], box[2]);
      const double bottom = fmin(box[1], box[3]), top = fmax(box[1], box[3]);
      box[0] = left, box[1] = bottom, box[2] = right, box[3] = top;
      return true;
    }
    dict = CosDictGetKeyString(dict, "Parent");
  }
  return false;
}

/* Whether the page shows nothing at all: its media box has no area, or its crop box lies wholly
 * outside it. Such a page is drawn as the blank picture it is; one that is only too small to draw
 * is not, as its content would be lost. */
static bool ShowsNothing(PDDoc doc, int index) {
  PDPage page = PDDocAcquirePage(doc, index);
  const CosObj dict = PDPageGetCosObj(page);
  double media[4], crop[4];
  bool empty = false;
  if (InheritedBox(dict, "MediaBox", media)) {
    if (!InheritedBox(dict, "CropBox", crop)) memcpy(crop, media, sizeof crop);
    empty = fmin(media[2], crop[2]) <= fmax(media[0], crop[0]) ||
            fmin(media[3], crop[3]) <= fmax(media[1], crop[1]);
  }
  PDPageRelease(page);
  return empty;
}

int RunDraw(const Options* options) {
  const char* pattern = options->operands[1];
  if (!WriterFor(pattern)) return kExitUsage;
  PreferScreenColors();
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (options->virtual_watermark) AddVirtualWatermark(doc, options->virtual_watermark);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  if (last > first && !strstr(pattern, "%d")) {
    Report(0, "warning: %s has no %%d, so only page %d is drawn", pattern, first + 1);
    last = first;
  }

  static Picture picture;
  Own(&picture, FreePixels);
  int status = kExitSuccess;
  for (int index = first; index <= last; ++index) {
    const bool drawable = CanDraw(doc, index);
    const bool shows_nothing = !drawable && ShowsNothing(doc, index);
    if (!drawable && !shows_nothing) {
      Report(kErrPageHasErrors, "page %d cannot be drawn; no picture is written for it", index + 1);
      status = kExitFailure;
      continue;
    }
    if (shows_nothing)
      Report(0, "warning: page %d has no area to show; its picture is white", index + 1);
    const size_t mark = OwnedMark();
    DrawPage(AcquirePage(doc, index), options->dpi, shows_nothing, &picture);
    WritePicture(&picture, pattern, index + 1);
    ReportProblems(doc);
    ReleaseTo(mark);
    ShowProgress("drawing", index + 1 - first, last + 1 - first);
  }
  return status;
}
