// Content streams read into elements and written back: the writer's exact bytes for what the
// reader makes of each family of operators.

#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/content.h"
#include "content/model/text_exports.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "zolf/content_elements.h"
#include "zolf/content_text.h"
#include "zolf/content_writer.h"

namespace zolf::test {
namespace {

using namespace std::literals;

class WriterRoundTripTest : public ContentTest {
 protected:
  void SetUp() override {
    doc_ = OpenObjects(
        {"<</Font<</F1 5 0 R/F2 6 0 R>>/ColorSpace<</Cs1 7 0 R/G 7 0 "
         "R/Cs2[/Pattern/DeviceRGB]/Cs3[/CalGray<</WhitePoint[1 1 1]>>]>>"
         "/ExtGState<</G1 8 0 R/G2<</SMask<</S/Luminosity/G 9 0 R>>>>>>/Pattern<</P1 9 0 R>>"
         "/XObject<</Fm0 10 0 R>>>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H"
         "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/X"
         "/CIDSystemInfo<</Registry(" +
             std::string(format_names::kRegistry) +
             ")/Ordering(Identity)/Supplement 0>>"
             "/DW 1000/FontDescriptor<</Type/FontDescriptor/FontName/X/Flags 4"
             "/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 800/Descent -200"
             "/CapHeight 700/StemV 80>>>>]>>",
         "[/Indexed/DeviceRGB 1<FF000000FF00>]", "<</Type/ExtGState/ca 0.5>>",
         StreamObject("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]"
                      "/XStep 1/YStep 1/Resources<<>>",
                      "0 0 1 1 re f"),
         StreamObject("/Subtype/Form/BBox[0 0 9 9]/Resources<<>>", "BT (X) Tj ET")});
  }

  // Reads `stream` with the resources of object 4 and writes it back.
  std::string RoundTrip(const std::string& stream, uint32_t flags = 0) {
    const CosObj contents = CosStream::New(doc_->cos, stream);
    const CosObj resources = Object(doc_, 4);
    const Ref<_t_PDEContent> content =
        Ref<_t_PDEContent>::Adopt(PDEContentCreateFromCosObj(&contents, &resources));
    CosObj written, written_resources;
    PDEContentToCosObj(content.get(), flags, nullptr, 0, doc_->cos, nullptr, &written,
                       &written_resources);
    resources_ = written_resources;
    return std::string(AsChars(CosStream(written).ReadAll()));
  }

  // The full matrix of every character of the top-level text of `stream`, in order.
  std::vector<KSDoubleMatrix> Glyphs(const std::string& stream) {
    const CosObj contents = CosStream::New(doc_->cos, stream);
    const CosObj resources = Object(doc_, 4);
    const Ref<_t_PDEContent> content =
        Ref<_t_PDEContent>::Adopt(PDEContentCreateFromCosObj(&contents, &resources));
    std::vector<KSDoubleMatrix> glyphs;
    for (int32_t i = 0; i < PDEContentGetNumElems(content.get()); ++i) {
      const PDEElement element = PDEContentGetElem(content.get(), i);
      if (PDEObjectGetType(reinterpret_cast<PDEObject>(element)) != kPDEText) continue;
      const auto text = reinterpret_cast<PDEText>(element);
      for (int32_t c = 0; c < PDETextGetNumChars(text); ++c) {
        glyphs.emplace_back();
        PDETextGetMatrixDouble(text, kPDETextByChar, c, &glyphs.back());
      }
    }
    return glyphs;
  }

  PDDoc doc_ = nullptr;
  CosObj resources_ = kCosNullObj;
};

TEST_F(WriterRoundTripTest, FivePlaceWritingPutsEveryGlyphWhereItWasRead) {
  const std::string_view cases[] = {
      // Lines each set afresh, at places a chain of line moves only comes near.
      "BT /F1 10 Tf 306 286.800000000001 Td (ab) Tj ET BT /F1 10 Tf 306 275.930000000001 Td "
      "(cd) Tj ET BT /F1 10 Tf 36 265.060000000001 Td (ef) Tj ET",
      // Rotated text set glyph by glyph.
      "BT /F1 8 Tf 0.5 0.86602 -0.86602 0.5 694.2 1577.1 Tm (1) Tj 0.5 0.86602 -0.86602 0.5 "
      "696.1 1580.5 Tm (1) Tj 0.5 0.86602 -0.86602 0.5 698 1583.7 Tm (2) Tj ET",
      // Letters spaced by moves under a scale, in a size that 16.16 holds inexactly.
      "0.24 0 0 0.24 0 0 cm BT /F1 41.6667 Tf 1065 2994 Td (se) Tj 58 0 Td (dm) Tj 137 0 Td "
      "(let) Tj ET",
  };
  for (const std::string_view c : cases) {
    const std::vector<KSDoubleMatrix> read = Glyphs(std::string(c));
    const std::string written = RoundTrip(std::string(c), kPDEContentWriteFivePlaces);
    const std::vector<KSDoubleMatrix> again = Glyphs(written);
    ASSERT_EQ(again.size(), read.size()) << written;
    for (size_t i = 0; i < read.size(); ++i) {
      const KSDoubleMatrix& a = read[i];
      const KSDoubleMatrix& b = again[i];
      EXPECT_TRUE(a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.h == b.h && a.v == b.v)
          << "glyph " << i << " of " << c << "\nwritten:\n"
          << written;
    }
  }
  EXPECT_NE(RoundTrip(std::string(cases[2]), kPDEContentWriteFivePlaces).find(" 41.6667 Tf"),
            std::string::npos);
}

TEST_F(WriterRoundTripTest, EachFamilyComesBackAsTheWriterWritesIt) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"0 0 m 10 10 l S"sv, "0 0 m\n10 10 l\nS\n"sv},
      {"1 0 0 RG 2 w 0 0 m 5 5 l S"sv, "1 0 0 RG\n2 w \n0 0 m\n5 5 l\nS\n"sv},
      {"q 0 0 10 10 re W n 0 0 5 5 re f Q 1 1 2 2 re f"sv,
       "q\n0 0 10 10 re\nW n\n0 0 5 5 re\nf\nQ\n1 1 2 2 re\nf\n"sv},
      {"[2 1] 0 d 0 0 m 1 1 l S"sv, "[2 1]0 d \n0 0 m\n1 1 l\nS\n"sv},
      {"/Cs1 cs 1 sc 0 0 1 1 re f"sv, "/CS0 cs 1 sc\n0 0 1 1 re\nf\n"sv},
      // A resource may have the name of an abbreviation, which only an inline image reads as such.
      {"/G cs 1 sc 0 0 1 1 re f"sv, "/CS0 cs 1 sc\n0 0 1 1 re\nf\n"sv},
      {"/Cs2 cs 0.5 0.5 0.5 /P1 scn 0 0 1 1 re f"sv,
       "/CS0 cs 0.5 0.5 0.5 /P0 scn\n0 0 1 1 re\nf\n"sv},
      {"BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI"sv,
       "q\nBI\n/W 1\n/H 1\n/BPC 8\n/CS /G\nID\n\x80\nEI Q\n"sv},
      {"BI /W 2 /H 1 /BPC 8 /CS /Cs1 ID \x00\x01 EI"sv,
       "q\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /CS0\nID\n\x00\x01\nEI Q\n"sv},
      {"BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] ID \x01 EI"sv,
       "q\nBI\n/W 1\n/H 1\n/BPC 8\n/CS [/I /RGB 1 \n<FF000000FF00>]\nID\n\x01\nEI Q\n"sv},
      {"BI /W 1 /H 1 /BPC 8 /CS /Cs3 /D [1 0] /I true ID \x01 EI"sv,
       "q\nBI\n/W 1\n/H 1\n/BPC 8\n/CS /CS0\n/I true\n/D [1 0 ]\nID\n\x01\nEI Q\n"sv},
      // A soft mask is set under the matrix it was bound to.
      {"2 0 0 2 0 0 cm /G2 gs 0 0 1 1 re f"sv,
       "2 0 0 2 0 0 cm\n/GS0 gs\n0.5 0 0 0.5 0 0 cm\nq\n2 0 0 2 0 0 cm\n0 0 1 1 re\nf\nQ\n"sv},
      // The next path's colour and dash come after the Q that closes this path's placement.
      {"/G2 gs q 1 0 0 1 5 5 cm 0 0 m 1 1 l S Q 1 0 0 RG [2 1] 0 d q 1 0 0 1 7 7 cm 0 0 m 1 1 l S Q"sv,
       "/GS0 gs\nq\n1 0 0 1 5 5 cm\n0 0 m\n1 1 l\nS\nQ\n1 0 0 RG\n[2 1]0 d \nq\n"
       "1 0 0 1 7 7 cm\n0 0 m\n1 1 l\nS\nQ\n"sv},
      // Its cm operators end a text object, as TK does.
      {"2 0 0 2 0 0 cm /G2 gs BT /F1 12 Tf (a) Tj ET"sv,
       "BT\nET\n2 0 0 2 0 0 cm\n/GS0 gs\n0.5 0 0 0.5 0 0 cm\nBT\n/T1_0 12 Tf\n"
       "2 0 0 2 0 0 Tm\n(a)Tj\nET\n"sv},
      {"BT /F1 12 Tf 100 200 Td (Hello) Tj ET"sv, "BT\n/T1_0 12 Tf\n100 200 Td\n(Hello)Tj\nET\n"sv},
      {"BT /F2 10 Tf (\x00\x01\x00\x02) Tj ET"sv, "BT\n/C2_0 10 Tf\n<00010002>Tj\nET\n"sv},
      {"/Span<</MCID 0>> BDC 0 0 1 1 re f EMC"sv,
       "/Span <</MCID 0 >>BDC \n0 0 1 1 re\nf\nEMC \n"sv},
      // A clip set inside marked content ends inside it.
      {"/Span<</MCID 0>> BDC q 0 0 10 10 re W n 0 0 5 5 re f Q EMC 1 1 2 2 re f"sv,
       "/Span <</MCID 0 >>BDC \nq\n0 0 10 10 re\nW n\n0 0 5 5 re\nf\nQ\nEMC \n1 1 2 2 re\nf\n"sv},
      // An integer beyond 32 bits is written as it was read.
      {"/Span<</Id 9876543210>> BDC 0 0 1 1 re f EMC"sv,
       "/Span <</Id 9876543210 >>BDC \n0 0 1 1 re\nf\nEMC \n"sv},
      {"/Tag MP"sv, "/Tag MP\n"sv},
      // Strings of property lists keep the form they were written in, in arrays too.
      {"/Span<</ActualText <FEFF0041>/Alt (\x80x)/K [<00FF> (a)]>> BDC EMC /P <</E <41>>> DP"sv,
       "/Span <</ActualText <FEFF0041>/Alt (\x80x)/K [<00FF>(a)]>>BDC \nEMC \n/P <</E <41>>>DP\n"sv},
      {"BT /F1 12 Tf 0 0 Td (a) Tj 0 -14 TD (b) Tj T* (c) Tj ET"sv,
       "BT\n/T1_0 12 Tf\n(a)Tj\n0 -14 TD\n(b)Tj\nT*\n(c)Tj\nET\n"sv},
      // Render mode 1 strokes: the fill colour is not written.
      {"BT 1 Tr 1 0 0 RG 0 1 0 rg /F1 12 Tf (a) Tj ET"sv,
       "BT\n1 0 0 RG\n/T1_0 12 Tf\n1 Tr (a)Tj\nET\n"sv},
      {"BT /F1 12 Tf 7 Tr (a) Tj ET 0 0 1 1 re f"sv,
       "q\nBT\n/T1_0 12 Tf\n7 Tr (a)Tj\nET\n0 0 1 1 re\nf\nQ\n"sv},
      // An adjustment beyond 5000 thousandths becomes a Td.
      {"BT /F1 12 Tf [(A) -120.4 (B) -6000 (C)] TJ ET"sv,
       "BT\n/T1_0 12 Tf\n[(A)-120.4 (B)]TJ\n89.4528 0 Td\n(C)Tj\nET\n"sv},
      {"BT /F1 12 Tf 2 Tc 3 Tw 50 Tz 1 Ts (a b) Tj ET"sv,
       "BT\n/T1_0 12 Tf\n2 Tc 3 Tw 1 Ts 50 Tz (a b)Tj\nET\n"sv},
      // Marked content of text stays inside the text object; a path ends it.
      {"BT /F1 12 Tf /P <</MCID 0>> BDC (a) Tj EMC /P <</MCID 1>> BDC (b) Tj EMC ET"sv,
       "BT\n/P <</MCID 0 >>BDC \n/T1_0 12 Tf\n(a)Tj\nEMC \n/P <</MCID 1 >>BDC \n(b)Tj\nEMC \nET\n"sv},
      {"BT /F1 12 Tf /P BMC (a) Tj EMC ET 0 0 m 1 1 l S"sv,
       "BT\n/P BMC \n/T1_0 12 Tf\n(a)Tj\nEMC \nET\n0 0 m\n1 1 l\nS\n"sv},
  };
  for (const auto& c : cases) {
    std::string out;
    const KSErrorCode code = Try([&] { out = RoundTrip(std::string(c.in)); });
    EXPECT_EQ(code, kNoError) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST_F(WriterRoundTripTest, AnInlineIndexedSpaceStaysOutOfTheResources) {
  RoundTrip("BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] ID \x01 EI");
  EXPECT_FALSE(CosDict(resources_).Has(atoms::ColorSpace));
  // A space that an inline image cannot spell is still named.
  RoundTrip("BI /W 1 /H 1 /BPC 8 /CS /Cs3 ID \x01 EI");
  EXPECT_TRUE(CosDict(resources_).FindDict(atoms::ColorSpace).Has(Intern("CS0")));
}

// A form whose text shows in the font in force where it is drawn gets that font back before Do,
// whatever its size: without it the form's text has no font at all.
TEST_F(WriterRoundTripTest, AFormGetsBackTheFontInForceWhereItIsDrawn) {
  EXPECT_EQ(RoundTrip("BT /F1 9 Tf ET 12 TL /Fm0 Do"), "q\n/T1_0 9 Tf\n12 TL\n/Fm0 Do\nQ\n");
  EXPECT_EQ(RoundTrip("BT /F1 0 Tf ET /Fm0 Do"), "q\n/T1_0 0 Tf\n0 TL\n/Fm0 Do\nQ\n");
  EXPECT_EQ(RoundTrip("/Fm0 Do"), "q\n0 TL\n/Fm0 Do\nQ\n");
}

TEST_F(WriterRoundTripTest, StringsAreGatheredUpTo128Bytes) {
  const std::string hundred(100, 'x');
  const std::string long_run(300, 'y');
  const std::string out = RoundTrip("BT /F1 1 Tf (" + hundred + ") Tj (" + hundred +
                                    ") Tj (ab) Tj (" + long_run + ") Tj ET");
  // A string is broken into lines of 72 bytes; the breaks are not part of it.
  std::string joined;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\\\r") == 0) {
      ++i;
      continue;
    }
    joined += out[i];
  }
  EXPECT_EQ(joined, "BT\n/T1_0 1 Tf\n(" + hundred + ")Tj\n(" + hundred + "ab)Tj\n(" + long_run +
                        ")Tj\nET\n");
}

TEST_F(WriterRoundTripTest, StatesThatComeBackShareOneResource) {
  doc_ = OpenObjects({"<</ExtGState<</A 5 0 R/B 6 0 R>>>>", "<</Type/ExtGState/CA 0.5>>",
                      "<</Type/ExtGState/ca 0.25>>"});
  const struct {
    std::string_view pair;
    size_t gs;
    int32_t resources;
  } cases[] = {
      // A, B with A's reset, and A with B's reset.
      {"q /A gs 0 0 1 1 re f Q /B gs 0 0 1 1 re f ", 100, 3},
      // A, then the merge of both, which needs no second gs.
      {"/A gs 0 0 1 1 re f /B gs 0 0 1 1 re f ", 2, 2},
  };
  for (const auto& c : cases) {
    std::string in;
    for (int i = 0; i < 50; ++i) in += c.pair;
    const std::string out = RoundTrip(in);
    size_t gs = 0;
    for (size_t at = out.find(" gs"); at != std::string::npos; at = out.find(" gs", at + 1)) ++gs;
    EXPECT_EQ(gs, c.gs) << c.pair;
    const CosDict states = CosValue(resources_).AsDict().FindDict(atoms::ExtGState);
    ASSERT_TRUE(states.IsDict());
    EXPECT_EQ(states.Count(), c.resources) << c.pair;
    for (int32_t i = 0; i < states.Count(); ++i) {
      EXPECT_NE(out.find("/GS" + std::to_string(i) + " gs"), std::string::npos) << c.pair;
    }
  }
}

// A state equal to the one in force writes nothing, so its dictionary is no resource: the
// Resources hold the states the stream uses, named in the order it first uses them.
TEST_F(WriterRoundTripTest, ResourcesHoldOnlyTheStatesTheStreamUses) {
  doc_ = OpenObjects({"<</ExtGState<</A 5 0 R/B 6 0 R>>>>", "<</Type/ExtGState/ca 0.5>>",
                      "<</Type/ExtGState/ca 0.5>>"});
  const std::string out = RoundTrip(
      "q /A gs 0 0 1 1 re f Q q /B gs 2 2 1 1 re f Q q /A gs 4 4 1 1 re f Q 6 6 1 1 re f");
  const CosDict states = CosValue(resources_).AsDict().FindDict(atoms::ExtGState);
  ASSERT_TRUE(states.IsDict());
  ASSERT_GT(states.Count(), 0);
  for (int32_t i = 0; i < states.Count(); ++i) {
    const std::string name = "GS" + std::to_string(i);
    EXPECT_FALSE(states.Get(Intern(name)).IsNull()) << name;
    EXPECT_NE(out.find("/" + name + " gs"), std::string::npos) << name << " in " << out;
  }
}

// A pattern's colour of more components than the colour record holds is written again when only
// a value past the record's differs.
TEST_F(WriterRoundTripTest, PatternColoursDifferingPastSevenValuesAreBothWritten) {
  doc_ =
      OpenObjects({"<</ColorSpace<</PC[/Pattern[/DeviceN[/A/B/C/D/E/F/G/H/I]/DeviceCMYK 5 0 R]]>>"
                   "/Pattern<</P 6 0 R>>>>",
                   StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]"
                                "/Range[0 1 0 1 0 1 0 1]",
                                "{pop pop pop pop pop pop pop pop pop 0 0 0 0}"),
                   StreamObject("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]"
                                "/XStep 1/YStep 1/Resources<<>>",
                                "0 0 1 1 re f")});
  const std::string written = RoundTrip(
      "/PC cs 0 0 0 0 0 0 0 0.5 0.5 /P scn 0 0 1 1 re f "
      "0 0 0 0 0 0 0 0.5 0.25 /P scn 0 0 1 1 re f "
      "0 0 0 0 0 0 0 0.5 0.25 /P scn 0 0 1 1 re f");
  EXPECT_EQ(written,
            "/CS0 cs 0 0 0 0 0 0 0 0.5 0.5 /P0 scn\n0 0 1 1 re\nf\n"
            "0 0 0 0 0 0 0 0.5 0.25 /P0 scn\n0 0 1 1 re\nf\n0 0 1 1 re\nf\n");
}

}  // namespace
}  // namespace zolf::test
