// Every allocation of the kit fails in turn: each component answers its out-of-memory code (or
// null from "new"), never crashes and leaks nothing.

#include <gtest/gtest.h>

#include <cstdlib>

#include "cff_builder.h"
#include "fontkit/cff_reader.h"
#include "fontkit/cff_writer.h"
#include "fontkit/memory_streams.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/sfnt_writer.h"

namespace zolf {
namespace {

// A memory record that fails the nth allocation or resize, counting from 1.
struct FailingMemory {
  // The record points back at its own object, so a FailingMemory is passed by reference: in a
  // copy, the record would still count in the original.
  FkMemCallbacks record{this, Manage};
  // Zero lets every call through, because calls is already 1 when it is first compared.
  int64_t fail_at = 0;
  int64_t calls = 0;
  // Blocks handed out and not yet freed; zero at the end of a run means that nothing leaked.
  int64_t live = 0;

  // One function does all three jobs: size 0 frees, a null old block allocates, and anything else
  // resizes.
  static void* Manage(FkMemCallbacks* record, void* old, size_t size) {
    auto& self = *static_cast<FailingMemory*>(record->client);
    // Frees return before the count, so they cannot be made to fail and n numbers allocations and
    // resizes alone.
    if (size == 0) {
      if (old) --self.live;
      std::free(old);
      return nullptr;
    }
    // Answers null before realloc is reached, so on a failed resize the old block stays valid and
    // still belongs to the caller, as with realloc itself.
    if (++self.calls == self.fail_at) return nullptr;
    void* block = std::realloc(old, size);
    // A resize replaces a block that is already counted, so just a block that had no predecessor
    // adds to live.
    if (block && !old) ++self.live;
    return block;
  }
};

// Reads a small CFF program and writes it again; answers whether all of it succeeded.
bool ReadAndWrite(FailingMemory& memory, const std::string& program) {
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, AsBytes(program));
  FkCffRead* reader =
      FkCffReadNew(&memory.record, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  FkCffWriter* writer =
      FkCffWriteNew(&memory.record, streams.callbacks(), kFkCffWriteVersion, kFkFigures);
  bool done = false;
  FkTopDict* top = nullptr;
  // Either constructor may have been the one to fail; the run then goes straight to the frees
  // below with done still false.
  if (reader && writer) {
    int code = FkCffReadStartFont(reader, 0, 0, &top);
    EXPECT_TRUE(code == kFkCffOk || code == kFkCffNoMemory) << code;
    // Without merge mode, a glyph that the writer failed makes it refuse every later one.
    if (code == 0 && FkCffWriteBeginSet(writer, CFFW_EMBED) == 0 &&
        FkCffWriteBeginFont(writer, nullptr) == 0) {
      FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
      glyphs.direct = writer;
      // A writer whose array cannot grow fails the glyph; the reader reports the client's failure.
      code = FkCffReadIterateGlyphs(reader, &glyphs);
      EXPECT_TRUE(code == kFkCffOk || code == kFkCffClientFailed) << code;
      const int status = FkCffWriteStatus(writer);
      // The font is ended only if both sides agree: the reader got through the glyphs and the
      // writer holds no error of its own.
      if (code == 0 && status == 0) {
        code = FkCffWriteEndFont(writer, top);
        EXPECT_TRUE(code == 0 || code == kFkCffwNoMemory) << code;
        if (code == 0) {
          code = FkCffWriteEndSet(writer);
          EXPECT_TRUE(code == 0 || code == kFkCffwNoMemory) << code;
          done = code == 0;
        }
      }
    }
  }
  // These three calls run on every path, whatever step failed, because the caller checks live
  // right after the return.
  FkCffWriteFree(writer);
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return done;
}

// A first run without failures counts the allocations, then one run for each n fails exactly that
// one. This works because the same program makes the same calls up to the failing one.
TEST(FkFailingMemory, CffReadAndWriteFailCleanly) {
  test::TestCff cff;
  cff.strings = {"Glyph.alt", "/FSType 4 def"};
  // Custom strings are numbered from 391 in CFF, after the standard ones, so 392 is the second
  // entry of cff.strings.
  cff.top = "392 PostScript";
  cff.charstrings = {"500 endchar", "0 10 20 hstem 0 0 rmoveto 10 20 30 40 50 60 rrcurveto endchar",
                     "0 0 rmoveto 10 hlineto endchar"};
  // The length is given because the literal starts with zero bytes, at which the plain constructor
  // would stop.
  cff.charset = std::string("\0\0\x22\1\x87", 5);
  cff.private_dict = "-15 0 500 15 BlueValues 50 StdHW";
  const std::string program = cff.Build();
  FailingMemory unlimited;
  ASSERT_TRUE(ReadAndWrite(unlimited, program));
  EXPECT_EQ(unlimited.live, 0);
  for (int64_t n = 1; n <= unlimited.calls; ++n) {
    FailingMemory memory;
    memory.fail_at = n;
    ReadAndWrite(memory, program);
    EXPECT_EQ(memory.live, 0) << "failing allocation " << n;
  }
}

// Here the bound is fixed, not counted. If n lies beyond the allocations of a run, nothing fails
// and the same checks must still hold.
TEST(FkFailingMemory, SfntReadAndWriteFailCleanly) {
  // A 12-byte header that counts two tables; the loop below adds the two 16-byte entries, each a
  // tag and 12 zero bytes.
  std::string file("\0\1\0\0\0\2\0\0\0\0\0\0", 12);
  for (const char* tag : {"head", "glyf"}) {
    file += tag;
    file += std::string(12, '\0');
  }
  for (int64_t n = 1; n <= 12; ++n) {
    // Reader and writer share this count: a small n fails in the reader, and a larger one can pass
    // it and fail in the writer.
    FailingMemory memory;
    memory.fail_at = n;
    FkMemoryStreams streams;
    streams.SetBytes(kFkStreamSfntSource, AsBytes(file));
    if (FkSfntRead* reader =
            FkSfntReadNew(&memory.record, streams.callbacks(), kFkSfntReadVersion, kFkFigures)) {
      const int code = FkSfntReadStartFont(reader, nullptr, 0, nullptr);
      EXPECT_TRUE(code == 0 || code == kFkSfntNoMemory) << code;
      FkSfntReadEndFont(reader);
      FkSfntReadFree(reader);
    }
    if (FkSfntWrite* writer =
            FkSfntWriteNew(&memory.record, streams.callbacks(), kFkSfntWriteVersion, kFkFigures)) {
      FkSfntTableClient client{};
      client.fill = [](FkSfntTableClient*, int*) { return 0; };
      client.write = [](FkSfntTableClient*, FkStreamCallbacks* s, FkStream* stream, int*,
                        uint32_t*) { return s->write(s, stream, 3, "abc") == 3 ? 0 : 1; };
      int code = 0;
      for (uint32_t tag = 1; tag <= 20 && code == 0; ++tag) {
        client.tag = tag;
        code = FkSfntWriteAddTable(writer, &client);
      }
      EXPECT_TRUE(code == 0 || code == kFkSfntNoMemory) << code;
      // Each step runs only after the one before it answered 0, since the writer refuses calls out
      // of order with a code that the check below does not accept.
      if (code == 0) code = FkSfntWriteFillTables(writer);
      if (code == 0) code = FkSfntWriteTables(writer, nullptr, 0x00010000);
      EXPECT_TRUE(code == 0 || code == kFkSfntNoMemory) << code;
      FkSfntWriteFree(writer);
    }
    EXPECT_EQ(memory.live, 0) << n;
  }
}

}  // namespace
}  // namespace zolf
