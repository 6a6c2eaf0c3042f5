/* The glyphs of Unicode values in an installed TrueType or OpenType face, read from the face's own
 * cmap table (the subtables of Unicode: format 12 for the whole range, else format 4 for the first
 * plane). */
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/errors.h"
#include "zolf/file.h"

/* The largest cmap table, and the most tables in a face's directory, that we read. */
enum { kMaxCmapBytes = 1 << 24, kMaxFaceTables = 4096 };
/* A table record of the directory: tag, checksum, offset and length, four bytes each. */
enum { kTableRecordBytes = 16 };

typedef struct Bytes {
  const uint8_t* data;
  uint32_t length;
} Bytes;

static uint32_t U16(Bytes b, uint32_t at) {
  return at <= b.length && b.length - at >= 2 ? (uint32_t)b.data[at] << 8 | b.data[at + 1] : 0;
}

static uint32_t U32(Bytes b, uint32_t at) {
  return at <= b.length && b.length - at >= 4 ? U16(b, at) << 16 | U16(b, at + 2) : 0;
}

static void CloseFile(void* file) { KSFileClose(file); }

static void ReleaseData(void* data) { PDSysFontReleasePlatformData(data); }

/* The face's cmap table, owned; a zero length when the file holds no single face with one. */
static Bytes ReadCmap(KSPathName path) {
  Bytes none = {NULL, 0};
  KSFile file = NULL;
  if (KSFileSysOpenFile(NULL, path, kKSFileRead, &file) != 0) return none;
  Own(file, CloseFile);
  uint8_t head[12];
  if (KSFileReadAtOffset(file, 0, head, sizeof head, 0) != (int32_t)sizeof head) return none;
  const Bytes header = {head, sizeof head};
  const uint32_t version = U32(header, 0);
  /* A collection does not say which of its faces the installed font is. */
  if (version != 0x00010000 && version != 0x74727565 /* 'true' */ &&
      version != 0x4F54544F /* 'OTTO' */) {
    return none;
  }
  const uint32_t tables = U16(header, 4);
  if (tables > kMaxFaceTables) return none;
  const uint32_t directory_bytes = tables * kTableRecordBytes;
  uint8_t* records = Own(malloc(directory_bytes + 1), free);
  if (KSFileReadAtOffset(file, sizeof head, records, (int32_t)directory_bytes, 0) !=
      (int32_t)directory_bytes) {
    return none;
  }
  const Bytes directory = {records, directory_bytes};
  for (uint32_t i = 0; i < tables; ++i) {
    const uint32_t record = i * kTableRecordBytes;
    if (memcmp(records + record, "cmap", 4) != 0) continue;
    const uint32_t offset = U32(directory, record + 8);
    const uint32_t length = U32(directory, record + 12);
    if (length < 4 || length > kMaxCmapBytes) return none;
    uint8_t* table = Own(malloc(length), free);
    if (KSFileReadAtOffset(file, offset, table, (int32_t)length, 0) != (int32_t)length) {
      return none;
    }
    const Bytes cmap = {table, length};
    return cmap;
  }
  return none;
}

/* The glyph of `c` in a format 4 subtable at `at`; 0 when it has none. */
static uint32_t Format4Glyph(Bytes cmap, uint32_t at, uint32_t c) {
  if (c > 0xFFFF) return 0;
  const uint32_t segments = U16(cmap, at + 6) / 2;
  const uint32_t ends = at + 14, starts = ends + segments * 2 + 2;
  const uint32_t deltas = starts + segments * 2, ranges = deltas + segments * 2;
  for (uint32_t s = 0; s < segments; ++s) {
    if (U16(cmap, ends + s * 2) < c) continue;
    const uint32_t start = U16(cmap, starts + s * 2);
    if (start > c) return 0;
    const uint32_t delta = U16(cmap, deltas + s * 2);
    const uint32_t range = U16(cmap, ranges + s * 2);
    if (range == 0) return (c + delta) & 0xFFFF;
    const uint32_t glyph = U16(cmap, ranges + s * 2 + range + (c - start) * 2);
    return glyph ? (glyph + delta) & 0xFFFF : 0;
  }
  return 0;
}

/* The glyph of `c` in a format 12 subtable at `at`; 0 when it has none. */
static uint32_t Format12Glyph(Bytes cmap, uint32_t at, uint32_t c) {
  const uint32_t groups = U32(cmap, at + 12);
  for (uint32_t g = 0; g < groups && at + 16 + g * 12 < cmap.length; ++g) {
    const uint32_t group = at + 16 + g * 12;
    const uint32_t first = U32(cmap, group), last = U32(cmap, group + 4);
    if (c >= first && c <= last) return U32(cmap, group + 8) + (c - first);
  }
  return 0;
}

bool FaceGlyphsOf(PDSysFont font, const uint32_t* chars, uint32_t count, uint32_t* glyphs) {
  PDSysFontPlatformData* data = PDSysFontAcquirePlatformData(font);
  if (!data) return false;
  Own(data, ReleaseData);
  const Bytes cmap = ReadCmap(data->fontPath);
  /* The Unicode subtables (platform 0, or platform 3 with encoding 1 or 10): the first of
   * format 12, which covers every plane, else the first of format 4. */
  uint32_t wide = 0, narrow = 0;
  const uint32_t subtables = U16(cmap, 2);
  for (uint32_t i = 0; i < subtables; ++i) {
    const uint32_t platform = U16(cmap, 4 + i * 8), encoding = U16(cmap, 6 + i * 8);
    const uint32_t at = U32(cmap, 8 + i * 8);
    const uint32_t format = U16(cmap, at);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode || at == 0) continue;
    if (format == 12 && !wide) wide = at;
    if (format == 4 && !narrow) narrow = at;
  }
  if (!wide && !narrow) return false;
  for (uint32_t i = 0; i < count; ++i) {
    glyphs[i] = wide ? Format12Glyph(cmap, wide, chars[i]) : Format4Glyph(cmap, narrow, chars[i]);
  }
  return true;
}
