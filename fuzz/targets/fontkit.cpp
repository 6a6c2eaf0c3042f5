// Reads a font program with the font-program kit and writes it again: its sfnt directory, whose
// tables are copied into a new sfnt file, and its CFF program, bare or in an OpenType font, whose
// glyphs are parsed into the CFF writer, once as they stand (then read back) and once with seac
// expanded and the FontMatrix applied.

#include <algorithm>
#include <vector>

#include "fontkit/cff_reader.h"
#include "fontkit/cff_writer.h"
#include "fontkit/memory_streams.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/sfnt_writer.h"
#include "support/target.h"

namespace zolf::fuzz {
namespace {

struct Table {
  FkSfntTableClient record;
  ByteSpan bytes;
};

void Rewrite(FkMemCallbacks& memory, ByteSpan input) {
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamSfntSource, input);
  FkSfntRead* reader = FkSfntReadNew(&memory, streams.callbacks(), kFkSfntReadVersion, kFkFigures);
  uint32_t version = 0;
  std::vector<Table> tables;
  if (reader && FkSfntReadStartFont(reader, nullptr, 0, &version) == 0) {
    while (const FkSfntTable* table = FkSfntReadNextTable(reader)) {
      if (uint64_t{table->offset} + table->length > input.size()) continue;
      tables.push_back({{}, input.subspan(table->offset, table->length)});
      tables.back().record.tag = table->tag;
    }
  }
  FkSfntReadEndFont(reader);
  FkSfntReadFree(reader);
  FkSfntWrite* writer =
      FkSfntWriteNew(&memory, streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  for (Table& table : tables) {
    table.record.client = &table;
    table.record.fill = [](FkSfntTableClient*, int*) { return 0; };
    table.record.write = [](FkSfntTableClient* self, FkStreamCallbacks* s, FkStream* stream, int*,
                            uint32_t*) {
      const ByteSpan bytes = static_cast<Table*>(self->client)->bytes;
      const auto* data = reinterpret_cast<const char*>(bytes.data());
      return s->write(s, stream, bytes.size(), data) == bytes.size() ? 0 : 1;
    };
    FkSfntWriteAddTable(writer, &table.record);
  }
  if (FkSfntWriteFillTables(writer) == 0) FkSfntWriteTables(writer, nullptr, version);
  FkSfntWriteFree(writer);
}

// The program the writer made of input, or nothing.
Bytes RewriteCff(FkMemCallbacks& memory, ByteSpan input, uint32_t flags) {
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, input);
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkCffWriter* writer = FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures);
  Bytes written;
  FkTopDict* top = nullptr;
  if (reader && writer && FkCffReadStartFont(reader, flags, 0, &top) == 0 &&
      FkCffWriteBeginSet(writer, CFFW_EMBED | CFFW_MERGE) == 0 &&
      FkCffWriteBeginFont(writer, nullptr) == 0) {
    FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
    glyphs.direct = writer;
    const bool read = FkCffReadIterateGlyphs(reader, &glyphs) == 0;
    if (read && FkCffWriteEndFont(writer, top) == 0 && FkCffWriteEndSet(writer) == 0) {
      written = Bytes(streams.Contents(kFkStreamCffDestination));
    } else {
      FkCffWriteEndFont(writer, nullptr);
    }
  }
  FkCffWriteFree(writer);
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return written;
}

}  // namespace

void Run(ByteSpan input) {
  FkMemCallbacks memory = FkLibraryMemory();
  Rewrite(memory, input);
  const Bytes written = RewriteCff(memory, input, 0);
  if (!written.empty()) RewriteCff(memory, ByteSpan(written.data(), written.size()), 0);
  RewriteCff(memory, input, kFkCffReadExpandSeac | kFkCffReadApplyFontMatrix);
}

}  // namespace zolf::fuzz
