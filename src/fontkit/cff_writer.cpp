/*
 * Drives the life of a CFF writer: create it, begin a set, begin and end each font, end the set,
 * free it. One FkCffWriter carries the state between calls, and `current` holds the index of the
 * open font, or -1 when there is none. Fallible steps run inside Exit, where Fail records the
 * status, reports the message and leaves by an exception that comes back as a plain code. Font and
 * FD records keep their array storage from set to set, so beginning one resets counts instead of
 * allocating. The number encoders at the end serve DICT data and charstrings, and each size
 * function has to agree with its encoder.
 */
#include "fontkit/cff_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "fontkit/cff_reader.h"
#include "fontkit/cff_writer_context.h"
#include "fontkit/messages.h"

namespace zolf {

namespace {

// Indexed directly by the kFkCffw codes, so the order here must follow that enum.
const char* const kMessages[] = {
    "no error",
    "out of memory",
    "destination stream error",
    "temporary stream error",
    "bad dictionary specification",
    "unimplemented feature",
    "missing .notdef glyph",
    "missing CID 0 glyph",
    "glyph type doesn't match font type",
    "identical charstring already present",
    "different charstring already present",
    "invalid FDArray",
};

// Runs a writer entry under its error exit: the code of a fatal error, or 0.
template <typename Body>
int Exit(FkCffWriter*, Body body) {
  // Only FkExit is caught here; any other exception passes through to the caller.
  try {
    body();
    return 0;
  } catch (const FkExit& exit) {
    return static_cast<int16_t>(exit.code);
  }
}

void FreeFd(FkWFd& fd) {
  FkArrayFree(&fd.font_bytes);
  FkArrayFree(&fd.private_bytes);
  FkArrayFree(&fd.widths);
}

void FreeFont(FkWFont& font) {
  // Runs over capacity, not count: records beyond the count may still own arrays from an earlier,
  // larger set. The FDs' own arrays must go before `fds`, which holds the records that point to
  // them.
  for (int32_t i = 0; i < font.fds.capacity; ++i) FreeFd(FkItem<FkWFd>(font.fds, i));
  for (FkArray* array : {&font.top_bytes, &font.fds, &font.glyphs, &font.keys, &font.fd_names}) {
    FkArrayFree(array);
  }
}

// Every array of a font record is set up once, when the record is first made; a record that
// comes back in a later set keeps its storage.
void InitFont(FkCffWriter& writer, FkWFont& font) {
  // A non-null context marks a record whose arrays are already set up; initialising them again
  // would lose their storage.
  if (font.glyphs.context) return;
  FkArrayInit(writer.raising, &font.top_bytes, 50, 50, 0);
  FkArrayInit(writer.raising, &font.fds, 1, 14, 0);
  FkArrayInit(writer.plain, &font.glyphs, 256, 750, 0);
  FkArrayInit(writer.plain, &font.keys, 256, 256, 0);
  FkArrayInit(writer.plain, &font.fd_names, 2, 2, 0);
}

void InitFd(FkCffWriter& writer, FkWFd& fd) {
  if (!fd.font_bytes.context) {
    FkArrayInit(writer.raising, &fd.font_bytes, 25, 50, 0);
    FkArrayInit(writer.raising, &fd.private_bytes, 100, 50, 0);
    FkArrayInit(writer.raising, &fd.widths, 50, 50, 0);
  }
  // Runs for new and reused records alike, so bytes and widths of an earlier font never leak into
  // this one.
  fd.font_bytes.count = fd.private_bytes.count = fd.widths.count = 0;
}

int CompareNames(const char* a, const char* b) {
  if (!a || !b) return (a ? -1 : 0) + (b ? 1 : 0);  // a missing name sorts last
  return std::strcmp(a, b);
}

// The comparison lambda captures nothing, so whatever it needs to turn an FD number into a name
// travels inside the key.
struct NameKey {
  FkCffWriter* writer;
  FkWFont* font;
  const char* name;
};

// Searches the FD numbers in `fd_names`, ordered by the text of their FontNames. Gives the
// matching position, or, when `found` is false, the position where the name has to be inserted to
// keep the order. An empty name counts as missing, so two FDs without a name match each other.
int32_t FindFdName(FkCffWriter& writer, FkWFont& font, const char* name, bool* found) {
  if (name && !*name) name = nullptr;
  NameKey key{&writer, &font, name};
  int32_t position = 0;
  *found = FkSortedLookup(
      &key, FkItems<int32_t>(font.fd_names), font.fd_names.count, sizeof(int32_t),
      [](const void* k, const void* element, void*) {
        const auto& key = *static_cast<const NameKey*>(k);
        const int32_t fd = *static_cast<const int32_t*>(element);
        const int32_t sid = FkItem<FkWFd>(key.font->fds, fd).font_name_sid;
        return CompareNames(key.name, sid == kFkNoOutputSid ? nullptr : key.writer->SidText(sid));
      },
      &position, nullptr);
  return position;
}

}  // namespace

void FkCffWriter::Fail(int code) {
  // Set before the exception leaves, so the failure stays visible through FkCffWriteStatus, and
  // FkCffWriteAddFontDicts refuses further FDs.
  status = code;
  Message("%s", FkCffWriteErrorString(code));
  FkFail(code);
}

void FkCffWriter::Message(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FkWriteMessage(streams, messages, format, arguments);
  va_end(arguments);
}

void FkCffWriter::Out(const void* bytes, size_t count) {
  // A short write is fatal; an empty one never reaches the stream.
  if (count &&
      streams.write(&streams, destination, count, static_cast<const char*>(bytes)) != count) {
    Fail(kFkCffwDestinationError);
  }
}

void FkCffWriter::OutU16(uint32_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Out(bytes, 2);
}

// Big-endian, with `size` from 1 to 4: 0x012345 in 3 bytes gives 01 23 45. Higher bytes that do
// not fit are dropped, so the caller must choose a large enough size.
void FkCffWriter::OutOffset(uint32_t value, int size) {
  uint8_t bytes[4];
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
  Out(bytes, size);
}

FkCffWriter* FkCffWriteNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                           FkFigures figures) {
  if (!memory || !streams || !FkHandshakeOk(version, kFkCffWriteVersion, figures)) return nullptr;
  auto* writer = new (std::nothrow) FkCffWriter{};
  if (!writer) return nullptr;
  writer->memory = *memory;
  writer->streams = *streams;
  const int code = Exit(writer, [&] {
    writer->raising = FkArrayContextNew(&writer->memory, kFkArrayVersion, figures);
    writer->plain = FkArrayContextNew(&writer->memory, kFkArrayVersion, figures);
    if (!writer->raising || !writer->plain) writer->Fail(kFkCffwNoMemory);
    FkArrayInit(writer->plain, &writer->fonts, 1, 150, 0);
    FkArrayInit(writer->plain, &writer->compare[0], 256, 256, 0);
    FkArrayInit(writer->plain, &writer->compare[1], 256, 256, 0);
    writer->SetUpCharsets();
    FkArrayInit(writer->raising, &writer->encodings, 1, 10, 0);
    FkArrayInit(writer->raising, &writer->fdselects, 1, 5, 0);
    FkArrayInit(writer->raising, &writer->string_records, 260, 1000, 0);
    FkArrayInit(writer->raising, &writer->string_pool, 1500, 3000, 0);
    FkArrayInit(writer->raising, &writer->string_names, 260, 1000, 0);
    FkArrayInit(writer->raising, &writer->text, 30, 10, 0);
    FkWBuilder& builder = writer->builder;
    FkArrayInit(writer->plain, &builder.body, 500, 5000, 0);
    FkArrayInit(writer->plain, &builder.masks, 30, 60, 0);
    FkArrayInit(writer->plain, &builder.sets, 10, 40, 0);
    FkArrayInit(writer->plain, &builder.counters, 1, 10, 0);
    writer->temporary = writer->streams.open(&writer->streams, kFkStreamCffTemporary, 0);
    if (!writer->temporary) writer->Fail(kFkCffwTemporaryError);
  });
  // FkCffWriteFree copes with a half-built writer, so every setup failure ends here.
  if (code != 0) {
    FkCffWriteFree(writer);
    return nullptr;
  }
  writer->status = 0;
  return writer;
}

void FkCffWriteFree(FkCffWriter* writer) {
  if (!writer) return;
  // The arrays are initialised only after both contexts exist; with one missing there is nothing
  // in them to free. The contexts themselves go last, after the arrays that refer to them.
  if (writer->raising && writer->plain) {
    for (int32_t i = 0; i < writer->fonts.capacity; ++i) {
      FreeFont(FkItem<FkWFont>(writer->fonts, i));
    }
    FkArrayFree(&writer->fonts);
    FkArrayFree(&writer->compare[0]);
    FkArrayFree(&writer->compare[1]);
    writer->FreeTables();
    for (FkArray* array : {&writer->string_records, &writer->string_pool, &writer->string_names,
                           &writer->text, &writer->builder.body, &writer->builder.masks,
                           &writer->builder.sets, &writer->builder.counters}) {
      FkArrayFree(array);
    }
  }
  if (writer->temporary) writer->streams.close(&writer->streams, writer->temporary);
  if (writer->messages) writer->streams.close(&writer->streams, writer->messages);
  FkArrayContextFree(writer->raising);
  FkArrayContextFree(writer->plain);
  delete writer;
}

int FkCffWriteBeginSet(FkCffWriter* writer, uint32_t flags) {
  writer->flags = flags;
  writer->fonts.count = 0;
  // Until a font begins, checking finds no conflict, added FDs map to -1 and ending a font does
  // nothing.
  writer->current = -1;
  // The stream can still be open from a set that failed or had no fonts; it is then used again.
  if (!writer->messages) {
    writer->messages = writer->streams.open(&writer->streams, kFkStreamCffWriteMessages, 0);
  }
  return 0;
}

int FkCffWriteBeginFont(FkCffWriter* writer, FkCffGlyphMap* map) {
  const int32_t index = FkArrayNext(&writer->fonts, sizeof(FkWFont));
  if (index < 0) return 1;
  FkWFont& font = FkItem<FkWFont>(writer->fonts, index);
  InitFont(*writer, font);
  // Glyph slot 0 exists from the start, zeroed. If it cannot be made, the font is taken back out
  // of the set and `current` stays as it was.
  if (FkArraySetCount(&font.glyphs, sizeof(FkWGlyph), 1) != 0) {
    --writer->fonts.count;
    return 1;
  }
  std::memset(&FkItem<FkWGlyph>(font.glyphs, 0), 0, sizeof(FkWGlyph));
  font.fds.count = font.keys.count = font.fd_names.count = font.top_bytes.count = 0;
  font.charstring_data = 0;
  font.width_bytes = 0;
  font.map = map;
  writer->current = index;
  writer->fds_added = false;
  return 0;
}

// Only FDs with a matching name are compared; a name new to the current font is no conflict.
int FkCffWriteCheckFontDicts(FkCffWriter* writer, const FkTopDict* top) {
  if (writer->current < 0 || !top->FDArray) return 0;
  FkWFont& font = writer->Font();
  for (int32_t i = 0; i < top->FDArray_count; ++i) {
    bool found = false;
    const int32_t at = FindFdName(*writer, font, top->FDArray[i].FontName.text, &found);
    if (!found) continue;
    const FkWFd& fd = FkItem<FkWFd>(font.fds, FkItem<int32_t>(font.fd_names, at));
    FkFontDict mine = fd.font;
    // The writer keeps the Private DICT beside the font DICT, so it is put back in before the two
    // are compared.
    mine.Private = fd.priv;
    if (FkFontDictsDiffer(&mine, &top->FDArray[i])) return 1;
  }
  return 0;
}

// FDs are merged by FontName alone: if the font holds just "A" as FD 0 and top brings "A" and "B",
// the map becomes 0, 1. Differences under the same name are not looked at here;
// FkCffWriteCheckFontDicts detects those.
int FkCffWriteAddFontDicts(FkCffWriter* writer, const FkTopDict* top, int32_t* map) {
  for (int32_t i = 0; i < top->FDArray_count; ++i) {
    if (writer->status != 0 || writer->current < 0) {
      map[i] = -1;
      continue;
    }
    // Tells FkCffWriteEndFont in merge mode to keep these FDs instead of copying top's over them.
    writer->fds_added = true;
    FkWFont& font = writer->Font();
    bool found = false;
    const int32_t at = FindFdName(*writer, font, top->FDArray[i].FontName.text, &found);
    if (found) {
      map[i] = FkItem<int32_t>(font.fd_names, at);
      continue;
    }
    const int32_t number = FkArrayNext(&font.fds, sizeof(FkWFd));
    const int32_t slot = FkArrayExtend(&font.fd_names, sizeof(int32_t), 1);
    if (number < 0 || slot < 0) {
      if (number >= 0) --font.fds.count;
      writer->status = kFkCffwNoMemory;
      map[i] = -1;
      continue;
    }
    FkWFd& fd = FkItem<FkWFd>(font.fds, number);
    InitFd(*writer, fd);
    const int code = Exit(writer, [&] { writer->CopyFontDict(fd, top->FDArray[i]); });
    if (code != 0) {
      map[i] = -1;
      continue;
    }
    int32_t* names = FkItems<int32_t>(font.fd_names);
    // `slot` is the list's former length, so this opens a gap at `at`: with slot 3 and at 1,
    // entries 1 and 2 move to 2 and 3.
    std::memmove(names + at + 1, names + at, sizeof(int32_t) * (slot - at));
    names[at] = number;
    map[i] = number;
  }
  // The status is sticky, so a failure from an earlier call is returned here too.
  return writer->status;
}

int FkCffWriteEndFont(FkCffWriter* writer, const FkTopDict* top) {
  if (writer->current < 0) return 0;
  if (!top) {
    // Dropping a font makes the one before it current again, or gives -1 if it was the first.
    if (writer->fonts.count > 0) --writer->fonts.count;
    writer->current = writer->fonts.count - 1;
    return 0;
  }
  FkWFont& font = writer->Font();
  font.flags = 0;
  // A CID-keyed font needs a non-empty Registry and Ordering and a Supplement other than -1; this
  // is tested before anything is copied.
  if (top->flags & kFkTopCidKeyed) {
    const FkCidValues& cid = top->cid;
    if (!cid.Registry.text || !*cid.Registry.text || !cid.Ordering.text || !*cid.Ordering.text ||
        cid.Supplement == -1) {
      return kFkCffwBadDict;
    }
    font.flags = kFkTopCidKeyed;
  }
  const int code = Exit(writer, [&] {
    writer->CopyTopDict(font, *top);
    // Outside merge mode, or when no FDs were added, the FDs come from top and keep its numbering.
    // Otherwise the merged list stands, since glyphs refer to its numbers.
    if (!(writer->flags & CFFW_MERGE) || !writer->fds_added) {
      writer->Reserve(font.fds, sizeof(FkWFd), top->FDArray_count);
      for (int32_t i = 0; i < top->FDArray_count; ++i) {
        FkWFd& fd = FkItem<FkWFd>(font.fds, i);
        InitFd(*writer, fd);
        writer->CopyFontDict(fd, top->FDArray[i]);
      }
    }
    writer->CompleteFont(font);
  });
  // The glyph info pointers are not kept past the end of the font, whether or not completing it
  // succeeded.
  for (int32_t i = 0; i < font.glyphs.count; ++i) FkItem<FkWGlyph>(font.glyphs, i).info = nullptr;
  // Releases whatever the comparison buffers grew to, then leaves them ready for the next font.
  for (FkArray& buffer : writer->compare) {
    FkArrayFree(&buffer);
    FkArrayInit(writer->plain, &buffer, 256, 256, 0);
  }
  return code;
}

int FkCffWriteEndSet(FkCffWriter* writer) {
  if (writer->fonts.count == 0) return 0;
  const int code = Exit(writer, [&] {
    // The tables and strings are needed until the set is written, so they are reset only
    // afterwards. The temporary stream is rewound for reuse, and the builder's start and the read
    // window must be cleared with it, or the next set would read this one's bytes.
    writer->WriteSet();
    writer->ResetTables();
    writer->ResetStrings();
    if (writer->streams.seek(&writer->streams, writer->temporary, 0) != 0) {
      writer->Fail(kFkCffwTemporaryError);
    }
    writer->builder.start = 0;
    writer->window_start = writer->window_end = nullptr;
  });
  // After a failure the message stream stays open, for the next set or until the writer is freed.
  if (code == 0 && writer->messages) {
    writer->streams.close(&writer->streams, writer->messages);
    writer->messages = nullptr;
  }
  return code;
}

int FkCffWriteStatus(FkCffWriter* writer) { return static_cast<int16_t>(writer->status); }

const char* FkCffWriteErrorString(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "unknown error";
  return kMessages[code];
}

// Gives the length FkAppendDictInteger will produce, so a layout can be computed before the bytes
// exist: 1131 takes 2 bytes, 1132 takes 3, 32768 takes 5.
int FkDictIntegerSize(int64_t value) {
  if (value >= -107 && value <= 107) return 1;
  if (value >= -1131 && value <= 1131) return 2;
  if (value >= -32768 && value <= 32767) return 3;
  return 5;
}

int FkEncodeShortInteger(int32_t v, uint8_t out[3]) {
  if (v >= -107 && v <= 107) {
    // Maps -107..107 onto the bytes 32..246.
    out[0] = static_cast<uint8_t>(v + 139);
    return 1;
  }
  if (v >= 108 && v <= 1131) {
    // For 1000, 892 remains after taking off 108, giving 247 + 3 = 250 and then 124.
    out[0] = static_cast<uint8_t>(247 + (v - 108) / 256);
    out[1] = static_cast<uint8_t>((v - 108) % 256);
    return 2;
  }
  if (v >= -1131 && v <= -108) {
    // The same split on the magnitude: -1000 gives 251 + 3 = 254 and then 124.
    out[0] = static_cast<uint8_t>(251 + (-v - 108) / 256);
    out[1] = static_cast<uint8_t>((-v - 108) % 256);
    return 2;
  }
  if (v < -32768 || v > 32767) return 0;
  out[0] = 28;
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v);
  return 3;
}

// Values beyond 16 bits become byte 29 and four big-endian bytes: 100000 gives 29, 00 01 86 A0.
// The value must fit in 32 signed bits, as it is narrowed before encoding.
void FkAppendDictInteger(FkCffWriter& writer, FkArray& bytes, int64_t value) {
  uint8_t out[5];
  const int32_t v = static_cast<int32_t>(value);
  int size = FkEncodeShortInteger(v, out);
  if (size == 0) {
    out[size++] = 29;
    for (int i = 3; i >= 0; --i) out[size++] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
  }
  const int32_t at = FkArrayExtend(&bytes, 1, size);
  if (at < 0) writer.Fail(kFkCffwNoMemory);
  std::memcpy(FkItems<uint8_t>(bytes) + at, out, size);
}

namespace {

bool IsShortInteger(float value) {
  // The range test comes first, so the later cast to an integer is defined; NaN and infinities
  // fail it and take the fixed form.
  return value >= -32768.0f && value <= 32767.0f && std::trunc(value) == value;
}

}  // namespace

int FkEncodeCharstringNumber(float value, uint8_t out[5]) {
  if (IsShortInteger(value)) return FkEncodeShortInteger(static_cast<int32_t>(value), out);
  // 0.5 becomes 0x00008000 and is written as 255, 00 00 80 00. An integer beyond 16 bits, such as
  // 40000, also comes here and is clamped by FkFixed to 0x7FFFFFFF.
  const uint32_t fixed = static_cast<uint32_t>(FkFixed(value));
  out[0] = 255;
  for (int k = 0; k < 4; ++k) out[1 + k] = static_cast<uint8_t>(fixed >> (8 * (3 - k)));
  return 5;
}

// Must pick the same form as FkEncodeCharstringNumber for every value, or sizes reckoned
// beforehand would not match the bytes written.
int FkCharstringNumberSize(float value) {
  if (!IsShortInteger(value)) return 5;
  if (value >= -107 && value <= 107) return 1;
  if (value >= -1131 && value <= 1131) return 2;
  return 3;
}

}  // namespace zolf
