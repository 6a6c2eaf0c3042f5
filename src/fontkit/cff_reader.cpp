/*
 * Opens a CFF font, bare or inside an OpenType file, and hands its glyphs to client callbacks.
 * StartFont walks the INDEXes in file order, stores the strings, parses the DICTs and builds one
 * record per glyph; FkCffReadIterateGlyphs then runs the charstrings from those records. One
 * FkCffRead carries all state and reuses its arrays from font to font. Errors travel as FkExit up
 * to FkCffReadStartFont and FkCffReadIterateGlyphs, which turn them into codes. Calls go in the
 * order new, start, iterate, end, free, and the middle three may repeat.
 */
#include "fontkit/cff_reader.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "fontkit/cff_reader_context.h"
#include "fontkit/cff_standard_data.h"
#include "fontkit/messages.h"

namespace zolf {

namespace {

constexpr int32_t kMaxFds = 256;
// Limits a single INDEX element, such as a DICT, string or charstring; one of exactly this length
// still passes.
constexpr int32_t kMaxElementBytes = 65535;

// Indexed directly by error code, so the order must follow the numbering of the codes, and a new
// code needs its text at the same position.
const char* const kMessages[] = {
    "no error",
    "client quit glyph parse",
    "client failed glyph parse",
    "charstring parse error",
    "out of memory",
    "source stream error",
    "DICT stack underflow",
    "DICT stack overflow",
    "INDEX access out of bounds",
    "bad INDEX offset array",
    "bad INDEX header",
    "invalid FontMatrix",
    "invalid BCD DICT argument",
    "SID access out of bounds",
    "empty DICT",
    "invalid DICT array size",
    "invalid charstring type",
    "invalid CIDFontType",
    "Chameleon font (unsupported)",
    "invalid DICT operator",
    "Private DICT missing",
    "FDArray missing",
    "multiple-font FontSet (unsupported)",
    "invalid charset format",
    "invalid Encoding format",
    "invalid supplementary encoding",
    "FDSelect missing",
    "invalid FDSelect format",
    "not CFF font type",
    "CharStrings INDEX missing",
    "requested glyph not in font",
    "sfntread library error",
    "CFF table missing",
    "invalid FSType value",
    "invalid OrigFontType value",
    "invalid FDArray",
};

// Finds the charstring of an accented character's component by its standard encoding code. The map
// is cleared for each font, so 0 means that no glyph has the code, and the parser is told so.
bool LookUpSeacComponent(void* context, int code, FkCharstringRange* range) {
  auto* reader = static_cast<FkCffRead*>(context);
  const uint16_t glyph = reader->standard_map[code & 0xFF];
  if (glyph == 0) return false;
  const FkGlyphInfo& info = reader->Glyph(glyph);
  *range = {info.charstring.begin, info.charstring.end};
  return true;
}

void ReportCheck(FkCheckContext* context, int code, int fd) {
  auto* reader = static_cast<FkCffRead*>(context->client);
  // A negative fd marks a finding about the whole font, not one of its font DICTs.
  if (fd >= 0) {
    reader->Message("%s FD[%d] (ignored)", FkFontDictErrorString(code), fd);
  } else {
    reader->Message("%s (ignored)", FkFontDictErrorString(code));
  }
}

}  // namespace

// Reports the error and leaves by exception. Callers depend on its not returning: they go on to
// use values that the failed check has just refused.
void FkCffRead::Fail(int code) {
  Message("%s", FkCffReadErrorString(code));
  // Tells Failed that the message is already out, so that the same error is not written twice.
  messaged = true;
  FkFail(code);
}

int FkCffRead::Failed(int code) {
  // A read that found no bytes leaves from deep in the input, before any message.
  if (!messaged) Message("%s", FkCffReadErrorString(code));
  // Cleared for the next call on this reader, whose error needs its own message.
  messaged = false;
  return error = code;
}

void FkCffRead::Message(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FkWriteMessage(streams, messages, format, arguments);
  va_end(arguments);
}

// Reads the header and the first and last offsets; those between are checked by Element when used.
// With the INDEX at 100, three elements and one-byte offsets, the offsets start at 103 and base is
// 103 + 4 - 1 = 106. Offset 1 is then byte 107, the first of the data, and a last offset of 11
// puts the end at 117.
FkCffIndex FkCffRead::ReadIndex(int64_t at) {
  FkCffIndex index{};
  input.Seek(at);
  index.count = input.U16();
  // An empty INDEX is just its two count bytes, with no offset size or offsets after them.
  if (index.count == 0) {
    index.end = at + 2;
    return index;
  }
  index.offset_size = input.Byte();
  if (index.offset_size < 1 || index.offset_size > 4) Fail(kFkCffBadIndexHeader);
  index.offsets = at + 3;
  // Offsets count from the byte before the data, so the first one has to be 1.
  if (input.Read(index.offset_size) != 1) Fail(kFkCffBadIndexOffsets);
  input.Seek(index.offsets + int64_t{index.count} * index.offset_size);
  const uint32_t last = input.Read(index.offset_size);
  if (last < 1) Fail(kFkCffBadIndexOffsets);
  index.base = index.offsets + (int64_t{index.count} + 1) * index.offset_size - 1;
  index.end = index.base + last;
  return index;
}

// An element runs from its own offset to the next one, which is why the INDEX has one offset more
// than elements. Equal offsets give an empty range, which is allowed here. The call moves the
// input position.
FkCharstringRange FkCffRead::Element(const FkCffIndex& index, int32_t i) {
  if (i < 0 || i >= index.count) Fail(kFkCffIndexBounds);
  input.Seek(index.offsets + int64_t{i} * index.offset_size);
  const int64_t begin = index.base + input.Read(index.offset_size);
  const int64_t end = index.base + input.Read(index.offset_size);
  // Offsets may not run backwards or past the end that the last offset set, and the end must fit
  // the 32-bit fields of the range.
  if (end < begin || end - begin > kMaxElementBytes || end > index.end ||
      end > int64_t{UINT32_MAX}) {
    Fail(kFkCffBadIndexOffsets);
  }
  return {static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
}

// Stores just the byte ranges; the subroutine bytes stay in the stream until a charstring is
// parsed.
void FkCffRead::ReadSubrs(int64_t at, FkArray& subrs) {
  const FkCffIndex index = ReadIndex(at);
  subrs.count = 0;
  if (FkArraySetCount(&subrs, sizeof(FkCharstringRange), index.count) != 0) {
    Fail(kFkCffNoMemory);
  }
  for (int32_t i = 0; i < index.count; ++i) {
    FkItem<FkCharstringRange>(subrs, i) = Element(index, i);
  }
}

const char* FkCffRead::Sid(double operand, int32_t* sid) {
  const int32_t strings = string_offsets.count - 1;  // the first is the font's name
  // Written as a negated range test on the double, so a NaN or a huge operand is refused before
  // the cast to int32_t. A fraction is cut off.
  if (!(operand >= 0 && operand < kFkStandardStrings + strings)) Fail(kFkCffSidBounds);
  *sid = static_cast<int32_t>(operand);
  if (*sid < kFkStandardStrings) return kCffStandardStrings[*sid];
  // Entry 0 is the font's name, so the first SID after the standard ones reads entry 1. The
  // pointer holds until string_bytes grows or is refilled.
  return FkItems<char>(string_bytes) +
         FkItem<int32_t>(string_offsets, *sid - kFkStandardStrings + 1);
}

// Sets the number of font records and resets all of them, including any that held data. Storage
// for local subroutines survives the reset for reuse.
void FkCffRead::SizeFds(int count) {
  // Records past the new count drop out of sight of FkCffReadFree, so their storage has to go back
  // now.
  for (int i = count; i < fd_records.count; ++i) FkArrayFree(&Fd(i).local_subrs);
  const int32_t old = std::min(fd_records.count, count);
  if (FkArraySetCount(&fd_records, sizeof(FkCffFdRecord), count) != 0 ||
      FkArraySetCount(&fonts, sizeof(FkFontDict), count) != 0) {
    Fail(kFkCffNoMemory);
  }
  for (int i = 0; i < count; ++i) {
    FkCffFdRecord& fd = Fd(i);
    // Storage that is merely reused is not zero-filled, so each record that comes into use gets
    // its array set up first, even one that was in use and freed earlier.
    if (i >= old) FkArrayInit(arrays, &fd.local_subrs, 200, 100, 0);
    // Carried over the memset, which would otherwise lose the block and leak it.
    FkArray subrs = fd.local_subrs;
    std::memset(&fd, 0, sizeof fd);
    fd.local_subrs = subrs;
    fd.local_subrs.count = 0;
    fd.private_begin = fd.private_end = fd.subrs = kFkAbsent;
    // With the other entries zero this is the identity, so outlines stay unscaled unless
    // FontMatrix computes a transform.
    fd.source.transform[0] = fd.source.transform[3] = 1;
    FkInitFontDict(&Font(i));
  }
  // Growing the array may move it, so the pointer handed to clients is refreshed after each
  // resize.
  top.FDArray = FkItems<FkFontDict>(fonts);
  top.FDArray_count = count;
}

FkCffRead* FkCffReadNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                        FkFigures figures) {
  if (!memory || !streams || !FkHandshakeOk(version, kFkCffReadVersion, figures)) return nullptr;
  auto* reader = new (std::nothrow) FkCffRead{};
  if (!reader) return nullptr;
  // The callbacks are copied, and the array and sfnt contexts get the address of the copies, so
  // the caller's own structures may go away after this call.
  reader->memory = *memory;
  reader->streams = *streams;
  reader->arrays = FkArrayContextNew(&reader->memory, kFkArrayVersion, figures);
  reader->sfnt = FkSfntReadNew(&reader->memory, &reader->streams, kFkSfntReadVersion, figures);
  if (!reader->arrays || !reader->sfnt) {
    // arrays may be null at this point, and FkCffReadFree tests for that.
    FkCffReadFree(reader);
    return nullptr;
  }
  FkArrayContext* arrays = reader->arrays;
  FkArrayInit(arrays, &reader->global_subrs, 200, 100, 0);
  FkArrayInit(arrays, &reader->fd_records, 1, 13, 0);
  FkArrayInit(arrays, &reader->fonts, 1, 13, 0);
  FkArrayInit(arrays, &reader->string_offsets, 16, 256, 0);
  FkArrayInit(arrays, &reader->string_bytes, 200, 2000, 0);
  FkArrayInit(arrays, &reader->glyphs, 256, 768, 0);
  // May come back null. The reader still works, but DictOperator then fails on undefined
  // operators.
  reader->messages = reader->streams.open(&reader->streams, kFkStreamCffMessages, 0);
  return reader;
}

namespace {

// Where the CFF data starts: at the origin, or in the "CFF " table of an OpenType font.
void FindCff(FkCffRead& reader, int64_t origin) {
  uint32_t version = 0;
  const int found = FkSfntReadStartFont(reader.sfnt, reader.source, origin, &version);
  // Not an error: the data is taken as bare CFF, and the header check in StartFont decides whether
  // it is.
  if (found == kFkSfntNotSfnt) {
    FkSfntReadEndFont(reader.sfnt);
    reader.base = origin;
    return;
  }
  if (found != kFkSfntOk) {
    FkSfntReadEndFont(reader.sfnt);
    reader.Fail(kFkCffSfntError);
  }
  const FkSfntTable* cff = FkSfntReadGetTable(reader.sfnt, FkTag("CFF "));
  const FkSfntTable* os2 = FkSfntReadGetTable(reader.sfnt, FkTag("OS/2"));
  const FkSfntTable* name = FkSfntReadGetTable(reader.sfnt, FkTag("name"));
  const FkSfntTable* sing = FkSfntReadGetTable(reader.sfnt, FkTag("SING"));
  // Everything needed is copied out before FkSfntReadEndFont; after it the table pointers are no
  // longer followed.
  const FkSfntTable cff_table = cff ? *cff : FkSfntTable{};
  const int64_t os2_at = os2 ? int64_t{os2->offset} : kFkAbsent;
  // SING counts just for a font without a name table, and an OS/2 table takes precedence over it
  // below.
  const int64_t sing_at = !name && sing ? int64_t{sing->offset} : kFkAbsent;
  FkSfntReadEndFont(reader.sfnt);
  // The sfnt reader moved the stream under the reader's block.
  reader.input.Attach(&reader.streams, reader.source);
  // These checks wait until the sfnt reader has been ended, so a failure does not leave it in the
  // middle of a font.
  if (version != FkTag("OTTO")) reader.Fail(kFkCffNotCff);
  if (!cff) reader.Fail(kFkCffNoCffTable);
  reader.base = cff_table.offset;
  if (os2_at != kFkAbsent) {
    // The fsType field of OS/2 lies 8 bytes into the table.
    reader.input.Seek(os2_at + 8);
    reader.top.FSType = reader.input.U16();
  } else if (sing_at != kFkAbsent) {
    reader.input.Seek(sing_at + 6);
    reader.top.FSType = reader.input.U16();
    reader.top.flags |= kFkTopFromSing;
  }
}

// The font's name, then every string of the String INDEX, each with a NUL after it.
void StoreStrings(FkCffRead& reader) {
  // Counts are reset but the storage stays, so the next font reuses it.
  reader.string_offsets.count = 0;
  reader.string_bytes.count = 0;
  auto store = [&](FkCharstringRange range) {
    const int32_t length = static_cast<int32_t>(range.end - range.begin);
    // Offsets are stored, not pointers, because the bytes may move while the array grows. A name
    // "Ab" and a string "Cde" get offsets 0 and 3, with 7 bytes in use.
    reader.Add<int32_t>(reader.string_offsets) = reader.string_bytes.count;
    const int32_t at = FkArrayExtend(&reader.string_bytes, 1, length + 1);
    if (at < 0) reader.Fail(kFkCffNoMemory);
    reader.input.Seek(range.begin);
    // Taken after the extension, which may have moved the block.
    char* bytes = FkItems<char>(reader.string_bytes) + at;
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(reader.input.Byte());
    bytes[length] = '\0';
  };
  store(reader.Element(reader.name_index, 0));
  for (int32_t i = 0; i < reader.string_index.count; ++i) {
    store(reader.Element(reader.string_index, i));
  }
}

// Completes the font records once the top DICT is known. A name-keyed font uses record 0, which
// the top DICT has filled; a CID-keyed one gets a record per element of its FDArray.
void ReadFonts(FkCffRead& reader) {
  FkTopDict& top = reader.top;
  const char* font_name = FkItems<char>(reader.string_bytes);
  if (!(reader.flags & kFkReadCidKeyed)) {
    reader.ReadPrivate(0);
    // Replaces whatever a FontName operator set: the name from the Name INDEX wins.
    reader.Font(0).FontName = {font_name, kFkNoSid};
    top.source_kind = kFkSourceNameKeyedCff;
    return;
  }
  if (reader.fdarray == kFkAbsent) reader.Fail(kFkCffNoFdArray);
  reader.fdarray_index = reader.ReadIndex(reader.fdarray);
  const int32_t count = reader.fdarray_index.count;
  if (count < 1 || count > kMaxFds) reader.Fail(kFkCffBadFdArray);
  // Also wipes record 0, so font-level values from the top DICT of a CID-keyed font do not leak
  // into the first font DICT.
  reader.SizeFds(count);
  for (int i = 0; i < count; ++i) {
    reader.current_fd = i;
    const FkCharstringRange dict = reader.Element(reader.fdarray_index, i);
    reader.ParseDict(dict.begin, dict.end, FkDictKind::kFont);
    // Has to follow the parse of the same font DICT, which supplies the range of its Private DICT.
    reader.ReadPrivate(i);
  }
  reader.current_fd = 0;
  top.cid.CIDFontName = {font_name, kFkNoSid};
  top.flags |= kFkTopCidKeyed;
  top.source_kind = kFkSourceCidKeyedCff;
}

void ReadGlyphRecords(FkCffRead& reader) {
  if (reader.charstrings == kFkAbsent) reader.Fail(kFkCffNoCharStrings);
  const FkCffIndex index = reader.ReadIndex(reader.charstrings);
  reader.glyphs.count = 0;
  if (FkArraySetCount(&reader.glyphs, sizeof(FkGlyphInfo), index.count) != 0) {
    reader.Fail(kFkCffNoMemory);
  }
  const bool cid = reader.flags & kFkReadCidKeyed;
  for (int32_t i = 0; i < index.count; ++i) {
    FkGlyphInfo& glyph = reader.Glyph(i);
    FkInitGlyphInfo(&glyph);
    glyph.flags = cid ? kFkGlyphCidKeyed : 0;
    // The count was read from 16 bits, so the index fits.
    glyph.index = static_cast<uint16_t>(i);
    const FkCharstringRange range = reader.Element(index, i);
    // Other INDEXes may hold empty elements, but a glyph without a single charstring byte is
    // refused.
    if (range.end == range.begin) reader.Fail(kFkCffBadIndexOffsets);
    glyph.charstring = {range.begin, range.end};
  }
  reader.top.glyph_count = index.count;
}

// The order is fixed by what each step needs: an INDEX starts where the one before ends, strings
// must be stored before a DICT can refer to them, and ROS in the top DICT decides how fonts and
// glyphs are read. Whatever the font before left in the reader is reset first.
void StartFont(FkCffRead& reader, uint32_t flags, int64_t origin) {
  FkTopDict& top = reader.top;
  FkInitTopDict(&top);
  // The whole word is replaced, so marks set while reading the font before are gone. Of the
  // caller's flags, the low 16 bits count.
  reader.flags = flags & 0xFFFF;
  std::memset(reader.standard_map, 0, sizeof reader.standard_map);
  reader.SizeFds(1);
  reader.current_fd = 0;
  reader.name = reader.top_dicts = reader.strings = reader.gsubrs = kFkAbsent;
  reader.fdselect = reader.charstrings = reader.fdarray = kFkAbsent;
  // Zero is the predefined charset and encoding, which apply when the top DICT has no such
  // operator.
  reader.encoding = reader.charset = 0;
  reader.glyphs.count = 0;
  reader.global_subrs.count = 0;
  // The stream stays open until FkCffReadEndFont, so several starts at different origins can share
  // it.
  if (!reader.source) {
    reader.source = reader.streams.open(&reader.streams, kFkStreamCffSource, 0);
    if (!reader.source) reader.Fail(kFkCffStreamError);
  }
  reader.input.Attach(&reader.streams, reader.source);
  FindCff(reader, origin);

  FkInput& input = reader.input;
  input.Seek(reader.base);
  if (input.Byte() != 1) reader.Fail(kFkCffNotCff);
  input.Byte();  // minor version
  // The third header byte is the header's size, and the Name INDEX follows directly.
  reader.name = reader.base + input.Byte();
  reader.name_index = reader.ReadIndex(reader.name);
  if (reader.name_index.count != 1) reader.Fail(kFkCffFontSet);
  reader.top_dicts = reader.name_index.end;
  reader.top_index = reader.ReadIndex(reader.top_dicts);
  reader.strings = reader.top_index.end;
  reader.string_index = reader.ReadIndex(reader.strings);
  reader.gsubrs = reader.string_index.end;
  StoreStrings(reader);
  reader.ReadSubrs(reader.gsubrs, reader.global_subrs);

  const FkCharstringRange dict = reader.Element(reader.top_index, 0);
  reader.ParseDict(dict.begin, dict.end, FkDictKind::kTop);
  ReadFonts(reader);
  ReadGlyphRecords(reader);

  FkCheckContext checks{&reader, ReportCheck};
  FkCheckFontDicts(reader.messages ? &checks : nullptr, &top);
  reader.ReadCharset();
  if (reader.flags & kFkReadCidKeyed) {
    reader.ReadFdSelect();
  } else {
    reader.ReadEncoding();
  }
  for (int32_t i = 0; i < reader.glyphs.count; ++i) {
    // Goes through glyph.fd to reach the Private DICT, so it has to come after ReadFdSelect.
    FkGlyphInfo& glyph = reader.Glyph(i);
    if (reader.Font(glyph.fd).Private.LanguageGroup == 1) glyph.flags |= kFkGlyphLanguageGroup1;
  }
  for (int i = 0; i < top.FDArray_count; ++i) {
    if (!(reader.Fd(i).flags & kFkFdBlueValuesSeen)) {
      reader.Message("/BlueValues missing: FD[%d]", i);
    }
  }
}

}  // namespace

// The top DICT handed out lives in the reader and is overwritten by the next start. On failure the
// caller's pointer is left as it was and the source stays open until FkCffReadEndFont.
int FkCffReadStartFont(FkCffRead* reader, uint32_t flags, int64_t origin, FkTopDict** top) {
  try {
    StartFont(*reader, flags, origin);
    if (top) *top = &reader->top;
    return kFkCffOk;
  } catch (const FkExit& exit) {
    return reader->Failed(exit.code);
  }
}

namespace {

// Run at the start of each iteration, since the arrays that the sources point into may have moved
// or changed for a new font.
void SetUpSources(FkCffRead& reader) {
  for (int i = 0; i < reader.top.FDArray_count; ++i) {
    FkCffFdRecord& fd = reader.Fd(i);
    FkType2Source& source = fd.source;
    // Keeps the transform bit that FontMatrix set and drops everything else, such as a width-only
    // bit from an earlier pass.
    source.options = (source.options & kFkType2Transform) |
                     ((reader.flags & kFkCffReadExpandSeac) ? kFkType2ExpandSeac : 0);
    source.stream = reader.source;
    source.streams = &reader.streams;
    source.local = {fd.local_subrs.count, FkItems<FkCharstringRange>(fd.local_subrs)};
    source.global = {reader.global_subrs.count, FkItems<FkCharstringRange>(reader.global_subrs)};
    source.lookup_context = &reader;
    source.lookup = LookUpSeacComponent;
    source.font = &reader.Font(i);
  }
}

// Without a begin callback the glyph is parsed in full. The end callback runs after a successful
// parse, not after a skip or a failure.
void ParseGlyph(FkCffRead& reader, FkGlyphInfo& glyph, FkGlyphCallbacks* callbacks) {
  callbacks->info = &glyph;
  const int answer = callbacks->begin ? callbacks->begin(callbacks, &glyph) : kFkGlyphParse;
  // Set before the answer is acted on, so skipped and failed glyphs carry it too.
  glyph.flags |= kFkGlyphParsed;
  FkType2Source& source = reader.Fd(glyph.fd).source;
  switch (answer) {
    case kFkGlyphParse:
      // The option lives in a source shared by all glyphs of the font DICT, so a width-only
      // request for one glyph has to be undone for the next.
      source.options &= ~kFkType2WidthOnly;
      break;
    case kFkGlyphWidthOnly:
      source.options |= kFkType2WidthOnly;
      break;
    case kFkGlyphSkip:
      return;
    case kFkGlyphQuit:
      reader.Fail(kFkCffClientQuit);
    case kFkGlyphFail:
      reader.Fail(kFkCffClientFailed);
    default:
      break;
  }
  const int result =
      FkType2Parse({glyph.charstring.begin, glyph.charstring.end}, &source, callbacks);
  // The parser read the stream under the reader's block.
  reader.input.Attach(&reader.streams, reader.source);
  if (result != kFkType2Ok) {
    if (glyph.flags & kFkGlyphCidKeyed) {
      reader.Message("(t2c) %s <cid-%hu>", FkType2ErrorString(result), glyph.cid);
    } else {
      reader.Message("(t2c) %s <%s>", FkType2ErrorString(result),
                     glyph.name.text ? glyph.name.text : "");
    }
    reader.Fail(kFkCffCharstringError);
  }
  if (callbacks->end) callbacks->end(callbacks);
}

}  // namespace

int FkCffReadIterateGlyphs(FkCffRead* reader, FkGlyphCallbacks* callbacks) {
  try {
    if (!reader->source) reader->Fail(kFkCffStreamError);
    SetUpSources(*reader);
    // Glyphs go in index order, and the first failure or a quit from the client ends the loop;
    // later glyphs are not visited.
    for (int32_t i = 0; i < reader->glyphs.count; ++i) {
      ParseGlyph(*reader, reader->Glyph(i), callbacks);
    }
    return kFkCffOk;
  } catch (const FkExit& exit) {
    return reader->Failed(exit.code);
  }
}

namespace {

// Moves the extra codes of each glyph to the free list, for reuse by later fonts. The first code
// sits in the glyph record itself and is not touched. Chain a, b in front of a free list f ends as
// b, a, f.
void RecycleCodes(FkCffRead& reader) {
  for (int32_t i = 0; i < reader.glyphs.count; ++i) {
    FkGlyphInfo& glyph = reader.Glyph(i);
    while (FkCodeNode* node = glyph.encoding.next) {
      glyph.encoding.next = node->next;
      node->next = reader.free_nodes;
      reader.free_nodes = node;
    }
  }
  reader.flags &= ~kFkReadCodeNodes;
}

}  // namespace

int FkCffReadEndFont(FkCffRead* reader) {
  if (!reader) return kFkCffOk;
  int result = kFkCffOk;
  if (reader->source && reader->streams.close(&reader->streams, reader->source) != 0) {
    result = kFkCffStreamError;
  }
  // Cleared even when closing failed, so that neither FkCffReadFree nor a second end closes the
  // stream again.
  reader->source = nullptr;
  reader->input.Attach(nullptr, nullptr);
  RecycleCodes(*reader);
  return result;
}

// The order matters: code nodes hang off the glyph records and subroutine arrays off the font
// records, so both go before the arrays that hold them. The arrays are freed through their
// context, and that context uses callbacks copied into the reader, so the reader goes last. A font
// still open is closed here.
void FkCffReadFree(FkCffRead* reader) {
  if (!reader) return;
  if (reader->source) reader->streams.close(&reader->streams, reader->source);
  if (reader->messages) reader->streams.close(&reader->streams, reader->messages);
  if (reader->arrays) {
    RecycleCodes(*reader);
    while (FkCodeNode* node = reader->free_nodes) {
      reader->free_nodes = node->next;
      reader->memory.manage(&reader->memory, node, 0);
    }
    for (int32_t i = 0; i < reader->fd_records.count; ++i) {
      FkArrayFree(&reader->Fd(i).local_subrs);
    }
    for (FkArray* array : {&reader->global_subrs, &reader->fd_records, &reader->fonts,
                           &reader->string_offsets, &reader->string_bytes, &reader->glyphs}) {
      FkArrayFree(array);
    }
  }
  FkSfntReadFree(reader->sfnt);
  FkArrayContextFree(reader->arrays);
  delete reader;
}

const char* FkCffReadErrorString(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "unknown error";
  return kMessages[code];
}

namespace {

// Floats are equal only when neither is a NaN and neither is smaller.
bool Same(float a, float b) { return !(a < b) && !(b < a) && a == a && b == b; }

template <typename T, int N>
bool Same(const FkValues<T, N>& a, const FkValues<T, N>& b) {
  if (a.count != b.count) return false;
  // Just the entries in use are compared, so leftovers beyond count make no difference.
  for (int i = 0; i < a.count && i < N; ++i) {
    if (!Same(static_cast<float>(a.values[i]), static_cast<float>(b.values[i]))) return false;
  }
  return true;
}

}  // namespace

// Answers nonzero when the dictionaries differ. The random seed is left out of the comparison.
// Through Same, a NaN in any compared float makes even a dictionary and itself differ.
int FkPrivateDictsDiffer(const FkPrivateDict* a, const FkPrivateDict* b) {
  return !(Same(a->BlueValues, b->BlueValues) && Same(a->OtherBlues, b->OtherBlues) &&
           Same(a->FamilyBlues, b->FamilyBlues) && Same(a->FamilyOtherBlues, b->FamilyOtherBlues) &&
           Same(a->StemSnapH, b->StemSnapH) && Same(a->StemSnapV, b->StemSnapV) &&
           Same(a->BlueScale, b->BlueScale) && Same(a->BlueShift, b->BlueShift) &&
           Same(a->BlueFuzz, b->BlueFuzz) && Same(a->StdHW, b->StdHW) && Same(a->StdVW, b->StdVW) &&
           a->ForceBold == b->ForceBold && a->LanguageGroup == b->LanguageGroup &&
           Same(a->ExpansionFactor, b->ExpansionFactor));
}

// The font names are not compared, so two fonts that differ in name alone count as the same.
int FkFontDictsDiffer(const FkFontDict* a, const FkFontDict* b) {
  return a->PaintType != b->PaintType || FkPrivateDictsDiffer(&a->Private, &b->Private) ||
         !Same(a->FontMatrix, b->FontMatrix);
}

int FkTopDictsDiffer(const FkTopDict* a, const FkTopDict* b) {
  const bool cid = a->flags & kFkTopCidKeyed;
  if (cid != static_cast<bool>(b->flags & kFkTopCidKeyed)) return 1;
  // A name-keyed font keeps its font-level values in record 0, so that one is compared. For
  // CID-keyed fonts the font DICTs are not looked at here.
  if (!cid && (a->FDArray_count < 1 || b->FDArray_count < 1 ||
               FkFontDictsDiffer(&a->FDArray[0], &b->FDArray[0]))) {
    return 1;
  }
  if (a->isFixedPitch != b->isFixedPitch || !Same(a->ItalicAngle, b->ItalicAngle) ||
      !Same(a->StrokeWidth, b->StrokeWidth)) {
    return 1;
  }
  if (!cid) return 0;
  auto differ = [](const FkString& x, const FkString& y) {
    // A string missing on either side counts as no difference; "Japan1" against "GB1" differs,
    // while "Japan1" against null does not.
    return x.text && y.text && std::strcmp(x.text, y.text) != 0;
  };
  return differ(a->cid.Registry, b->cid.Registry) || differ(a->cid.Ordering, b->cid.Ordering) ||
         !Same(a->cid.FontMatrix, b->cid.FontMatrix);
}

}  // namespace zolf
