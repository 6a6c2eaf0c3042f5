#include "glyphs/type1_cff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fontkit/cff_reader.h"
#include "fontkit/memory_streams.h"
#include "fontkit/recorder.h"
#include "glyphs/face.h"

// These need fonts-urw-base35.
namespace zolf::test {
namespace {

constexpr const char* kSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Every glyph of the written program, as the CFF reader hands it on.
std::vector<std::string> ReadBack(const Bytes& program) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamCffSource, ByteSpan(program.data(), program.size()));
  FkCffRead* reader = FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion, kFkFigures);
  EXPECT_NE(reader, nullptr);
  GlyphRecorder recorder;
  FkTopDict* top = nullptr;
  EXPECT_EQ(FkCffReadStartFont(reader, 0, 0, &top), kFkCffOk);
  EXPECT_EQ(FkCffReadIterateGlyphs(reader, recorder.callbacks()), kFkCffOk);
  FkCffReadEndFont(reader);
  FkCffReadFree(reader);
  return recorder.outlines;
}

TEST(Type1AsCFF, OutlinesAndStemHintsOfTheProgramGoOver) {
  const Ref<Face> face = Face::FromFile(kSans, 0);
  ASSERT_NE(face, nullptr);
  const std::optional<Bytes> program = WriteType1AsCFF(*face);
  ASSERT_TRUE(program.has_value());
  const Ref<Face> written = Face::FromBytes(*program);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->info().glyph_count, face->info().glyph_count);
  // Every outline is the one the font library draws of the Type 1 program, flexes included.
  for (GlyphID glyph = 0; glyph < face->info().glyph_count; ++glyph) {
    const std::optional<GlyphOutline> want = face->LoadUnscaledOutline(glyph);
    const std::optional<GlyphOutline> got = written->LoadUnscaledOutline(glyph);
    ASSERT_TRUE(want && got) << face->GlyphName(glyph);
    ASSERT_EQ(got->points.size(), want->points.size()) << face->GlyphName(glyph);
    for (size_t i = 0; i < want->points.size(); ++i) {
      ASSERT_NEAR(got->points[i].x, want->points[i].x, 0.01) << face->GlyphName(glyph);
      ASSERT_NEAR(got->points[i].y, want->points[i].y, 0.01) << face->GlyphName(glyph);
    }
    EXPECT_EQ(got->advance, want->advance);
  }

  const std::vector<std::string> glyphs = ReadBack(*program);
  ASSERT_EQ(glyphs.size(), face->info().glyph_count);
  const auto hints = [&](const char* name) { return glyphs[face->GlyphOfName(name)]; };
  // "H": two vertical stems and the crossbar; "l" one vertical stem.
  const std::string h = hints("H");
  EXPECT_NE(h.find("s1:"), std::string::npos) << h;
  EXPECT_NE(h.find("s0:"), std::string::npos) << h;
  EXPECT_NE(hints("l").find("s1:"), std::string::npos);
  // Hint substitution starts new hint sets in the glyphs that have it.
  size_t hinted = 0, substituted = 0;
  for (const std::string& glyph : glyphs) {
    hinted += glyph.find(" s") != std::string::npos;
    substituted +=
        glyph.find(" s8:") != std::string::npos || glyph.find(" s9:") != std::string::npos;
  }
  EXPECT_GT(hinted, glyphs.size() * 9 / 10);
  EXPECT_GT(substituted, 0u);
}

}  // namespace
}  // namespace zolf::test
