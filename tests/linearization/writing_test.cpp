#include <algorithm>

#include "cos/objects/object_services.h"
#include "linearization/planning/content_pieces.h"
#include "linearization/planning/content_tokens.h"
#include "linearization/planning/numerators.h"
#include "linearization/planning/resource_scanner.h"
#include "linearization/reading/hints.h"
#include "linearization/sample.h"
#include "zolf/cos_file.h"

namespace zolf::test {
namespace {

using Linearizing = LinearizedTest;

CosDict Page(PDDoc doc, int number) { return doc->pages.FindArray(atoms::Kids)[number]; }

std::string ContentOf(CosDict page) {
  return std::string(AsChars(ReadWholePageContent(page).value()));
}

// One page on its own.
void SetNumerators(CosDict page, Vector<LinSORefRec>& references) {
  SharedNumerators().SetNumerators(page, references);
}

// Resources with a calibrated RGB space named CS0: an inline image's dictionary alone does not
// tell how long its data are.
CosDict NamedRgbResources(CosDoc doc) {
  const double white[] = {0.9505, 1, 1.089};
  const CosArray space = CosArray::New(
      doc, {CosValue::Name(atoms::CalRGB),
            CosDict::New(doc, {{atoms::WhitePoint, CosArray::NewNumbers(doc, white)}})});
  return CosDict::New(doc,
                      {{atoms::ColorSpace, CosDict::New(doc, {{KSAtomFromString("CS0"), space}})}});
}

// An image of 40 RGB samples in that space, which hold "EI" and then `inside`, as data can.
std::string NamedRgbImage(const std::string& inside) {
  std::string samples = std::string(40, ' ') + "\nEI " + inside;
  samples.resize(120, 'Z');
  return "BI /W 40 /H 1 /BPC 8 /CS /CS0 ID " + samples + "\nEI";
}

TEST_F(Linearizing, EveryFormHasHintsThatDescribeTheFile) {
  for (const char* mode : {"", "/PageMode/UseOutlines"}) {
    for (const PDSaveFlags2 form :
         {kPDSaveUncompressed, kPDSaveCompressed, kPDSaveCompressStructureOnly}) {
      SCOPED_TRACE(mode + std::to_string(form));
      const PDDoc doc = Open(SamplePdf(mode));
      const std::string path = Linearize(doc, {.flags2 = form});
      const CommandResult verdict = RunCommand("qpdf --check-linearization " + path + " 2>&1");
      EXPECT_NE(verdict.output.find("no linearization errors"), std::string::npos)
          << verdict.output;

      // The document goes on reading from the new file, and so can another.
      for (const PDDoc reader : {doc, OpenPath(Write(ReadFile(path)), /*repair=*/false)}) {
        EXPECT_TRUE(PDDocGetFlags(reader) & kPDDocIsLinearized);
        EXPECT_EQ(CosDocHasFullCompression(reader->cos) != 0, form == kPDSaveCompressed);
        EXPECT_EQ(Tags(reader), (Strings{"p0", "p1", "p2", "p3"}));
        EXPECT_EQ(ContentOf(Page(reader, 3)), SampleContent(3, 9000));
        const CosDict element = reader->catalog.FindDict(atoms::StructTreeRoot).Get(atoms::K);
        EXPECT_EQ(element.FindDict(atoms::Pg).FindString("Tag"), "outside");
      }
    }
  }
}

// The first-page cross-reference stream is given room for three bytes for each entry after the
// parameter dictionary, the hint stream's aside, and 256 more; this one fits it the first time.
TEST_F(Linearizing, TheFirstPageCrossReferenceStreamHasItsEstimatedRoom) {
  constexpr int kFonts = 80;
  std::string fonts;
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>", "",
                     StreamObject("", "BT /F0 9 Tf ET")};
  for (int i = 0; i < kFonts; ++i) {
    fonts += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    objects.push_back("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/F" + std::to_string(i) +
                      ">>");
  }
  objects[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 4 0 R/Resources<</Font<<" +
               fonts + ">>>>>>";
  const std::string file = ReadFile(
      Linearize(Open(MakePdf(objects).replace(0, 8, "%PDF-1.7")), {.flags2 = kPDSaveCompressed}));

  const auto number_after = [&](const std::string& key, size_t from = 0) {
    const size_t at = file.find(key, from);
    EXPECT_NE(at, std::string::npos) << key;
    return std::stoll(file.substr(at + key.size()));
  };
  const size_t header_end = file.find("\r\n") + 2;
  const int64_t parameters = std::stoll(file.substr(header_end));
  const int64_t hint_start = number_after("/H [ ");
  const int64_t first_xref = number_after("startxref", file.rfind("startxref"));
  const size_t first_xref_size = number_after("/Size ", static_cast<size_t>(first_xref));
  const int64_t entries = static_cast<int64_t>(first_xref_size) - 1 - parameters - 1;
  EXPECT_EQ(hint_start - first_xref, 3 * entries + 256);
}

// The threads' information dictionaries have a hint table of their own, though the first page
// reaches them through its beads; the threads themselves open with the document.
TEST_F(Linearizing, AThreadsInformationHasAHintTable) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/Threads[5 0 R]>>",
                    "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 10 10]>>",
                    "<</Type/Page/Parent 2 0 R/B[6 0 R]>>", "<</Type/Page/Parent 2 0 R/B[8 0 R]>>",
                    "<</Type/Thread/F 6 0 R/I 7 0 R>>",
                    "<</Type/Bead/T 5 0 R/N 8 0 R/V 8 0 R/P 3 0 R/R[0 0 5 5]>>",
                    "<</Title(poem)/Author(someone)>>",
                    "<</Type/Bead/T 5 0 R/N 6 0 R/V 6 0 R/P 4 0 R/R[0 0 5 5]>>"}));
  const std::string bytes = ReadFile(Linearize(doc));
  const std::optional<LinParameters> parameters = ReadLinParameters(AsBytes(bytes), bytes.size());
  ASSERT_TRUE(parameters);
  const uint32_t hint_number = std::stoul(bytes.substr(parameters->hint_start, 12));
  const Hints hints = ReadHints(CosDocGetObjByID(doc->cos, hint_number), *parameters);
  ASSERT_TRUE(hints.features.contains('A'));
  const HintedRun& threads = hints.features.at('A');
  EXPECT_EQ(threads.object_count, 1u);
  const CosDict info = CosDocGetObjByID(doc->cos, threads.first_object);
  EXPECT_EQ(info.FindString(atoms::Title), "poem");
  // The thread's own dictionary comes before the first page's end.
  const CosDict thread = doc->catalog.FindArray(atoms::Threads)[0];
  EXPECT_LT(bytes.find("\r" + std::to_string(CosObjGetID(thread)) + " 0 obj"),
            parameters->first_page_end);
}

// An embedded file is read only when it is opened, so it follows the pages with a hint of its own,
// whatever document feature reaches it, and even when the first page reaches it too; only a file
// specification typed as one counts. The outline's hint table covers all that the outline reaches,
// so what only the outline reaches stays with it.
TEST_F(Linearizing, AnEmbeddedFileFollowsThePagesWhateverFeatureReachesIt) {
  const std::string go_to = "<</S/GoToE/D[0/Fit]/T<</R/C/N(x)>>/F 8 0 R>>";
  const struct {
    std::string catalog;
    std::string feature;       // object 7
    std::string outline_item;  // object 10
    std::string page = "";
    bool is_apart = true;
  } cases[] = {
      {"/OpenAction 7 0 R", go_to, "null"},
      {"/OpenAction 7 0 R", go_to, "null", "/Annots[<</Subtype/FileAttachment/FS 8 0 R>>]"},
      {"/ViewerPreferences<</X 7 0 R>>", go_to, "null"},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[7 0 R]>>",
       "<</FT/Btn/Ff 65536/T(b)/A " + go_to + ">>", "null"},
      {"/Threads[7 0 R]", "<</Type/Thread/I<</Title(t)/Att 8 0 R>>>>", "null"},
      {"/Outlines 7 0 R", "<</Type/Outlines/First 10 0 R/Last 10 0 R/Count 1>>",
       "<</Title(x)/Parent 7 0 R/A " + go_to + ">>", "", false},
  };
  for (const auto& [catalog, feature, outline_item, page, is_apart] : cases) {
    SCOPED_TRACE(catalog + page);
    const PDDoc doc = Open(MakePdf({
        "<</Type/Catalog/Pages 2 0 R" + catalog +
            "/Names<</EmbeddedFiles<</Names[(a)4 0 R(b)5 0 R(c)6 0 R]>>>>>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 10 10]>>",
        "<</Type/Page/Parent 2 0 R" + page + ">>",
        "<</Type/FileSpec/F(a)/EF<</F 11 0 R>>>>",
        "<</Type/F/F(b)/EF<</F 12 0 R/UF 12 0 R>>>>",
        "<</F(c)/EF<</F 13 0 R>>>>",
        feature,
        "<</Type/Filespec/F(opened)/EF<</F 9 0 R>>>>",
        StreamObject("/Type/EmbeddedFile/Tag(opened)", std::string(3000, 'y')),
        outline_item,
        StreamObject("/Type/EmbeddedFile/Tag(a)", "a"),
        StreamObject("/Type/EmbeddedFile/Tag(b)", "b"),
        StreamObject("/Type/EmbeddedFile/Tag(c)", "c"),
    }));
    const std::string path = Linearize(doc);
    const CommandResult verdict = RunCommand("qpdf --check-linearization " + path + " 2>&1");
    EXPECT_NE(verdict.output.find("no linearization errors"), std::string::npos) << verdict.output;

    const std::string bytes = ReadFile(path);
    const std::optional<LinParameters> parameters = ReadLinParameters(AsBytes(bytes), bytes.size());
    ASSERT_TRUE(parameters);
    const uint32_t hint_number = std::stoul(bytes.substr(parameters->hint_start, 12));
    const Hints hints = ReadHints(CosDocGetObjByID(doc->cos, hint_number), *parameters);
    Strings apart;
    for (const auto& [number, run] : hints.embedded_files) {
      apart.emplace_back(
          CosDict(CosDocGetObjByID(doc->cos, number)).FindString("Tag").value_or(""));
      EXPECT_GE(run.start, parameters->first_page_end) << apart.back();
    }
    std::sort(apart.begin(), apart.end());
    EXPECT_EQ(apart, is_apart ? (Strings{"a", "b", "opened"}) : (Strings{"a", "b"}));
  }
}

TEST_F(Linearizing, PagesGetTheirAttributesAndDeadDestinationsGo) {
  const PDDoc doc = Open(SamplePdf());
  doc->pages.PutNumber(atoms::Rotate, 90.0);
  Linearize(doc);
  for (const KSAtom key : {atoms::MediaBox, atoms::CropBox, atoms::Resources, atoms::Rotate}) {
    EXPECT_TRUE(Page(doc, 1).Has(key));
    EXPECT_FALSE(doc->pages.Has(key));
  }
  EXPECT_EQ(Page(doc, 1).FindInt(atoms::Rotate), 90);
  const CosDict outline = doc->catalog.FindDict(atoms::Outlines);
  EXPECT_TRUE(outline.FindDict(atoms::First).Has(atoms::Dest));
  EXPECT_FALSE(outline.FindDict(atoms::Last).Has(atoms::Dest));
}

TEST_F(Linearizing, ARootWithoutKidsIsTheOnlyPage) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</MediaBox[0 0 200 300]/Contents 3 0 R>>",
                    StreamObject("", "0 0 m 100 100 l S")}));
  const std::string path = Linearize(doc);
  const CosDict page = doc->catalog.FindDict(atoms::Pages);
  EXPECT_TRUE(page.HasName(atoms::Type, atoms::Page));
  for (const KSAtom key : {atoms::CropBox, atoms::Resources, atoms::Rotate}) {
    EXPECT_TRUE(page.Has(key));
  }
  const PDDoc reader = OpenPath(Write(ReadFile(path)), /*repair=*/false);
  EXPECT_TRUE(PDDocGetFlags(reader) & kPDDocIsLinearized);
  EXPECT_EQ(PDDocGetNumPages(reader), 1);
}

TEST_F(Linearizing, AnOpenActionToAPageOutsideTheTreeGoesHoweverItIsStored) {
  const std::pair<std::string, bool> cases[] = {{"/OpenAction[24 0 R/Fit]", false},
                                                {"/OpenAction<</S/GoTo/D[24 0 R/Fit]>>", false},
                                                {"/OpenAction[3 0 R/Fit]", true},
                                                {"/OpenAction[0/Fit]", true},
                                                {"/OpenAction[<</S/Sect>>/Fit]", false},
                                                {"/OpenAction<</S/GoTo/D[<</S/P>>/Fit]>>", false},
                                                {"/OpenAction(named)", true}};
  for (const auto& [entry, kept] : cases) {
    const PDDoc doc = Open(SamplePdf(entry));
    Linearize(doc);
    EXPECT_EQ(doc->catalog.Has(atoms::OpenAction), kept) << entry;
  }
}

// Readers follow a page's number in a destination of the file itself, so such a destination stays
// while the file has that page.
TEST_F(Linearizing, ADestinationByPageNumberStaysWhileThePageExists) {
  for (const auto& [number, kept] :
       {std::pair{kSamplePages - 1, true}, {kSamplePages, false}, {7, false}, {-1, false}}) {
    const std::string target = "[" + std::to_string(number) + "/Fit]";
    const PDDoc doc = Open(SamplePdf("/OpenAction<</S/GoTo/D" + target + ">>"));
    const auto destination = [&, page = number] {
      return CosArray::New(doc->cos, {CosValue::Int(page), CosValue::Name(atoms::Fit)});
    };
    const CosDict item = doc->catalog.FindDict(atoms::Outlines).FindDict(atoms::First);
    item.Put(atoms::Dest, destination());
    const CosDict link = Page(doc, 2).FindArray(atoms::Annots)[0];
    link.Put(atoms::A, CosDict::New(doc->cos, {{atoms::S, CosValue::Name(atoms::GoTo)},
                                               {atoms::D, destination()}}));
    Linearize(doc);
    EXPECT_EQ(doc->catalog.Has(atoms::OpenAction), kept) << target;
    EXPECT_EQ(item.Has(atoms::Dest), kept) << target;
    EXPECT_EQ(link.Has(atoms::A), kept) << target;
  }
}

// An outline item that has a Dest goes where its Dest says, whatever its action says.
TEST_F(Linearizing, AnOutlineItemIsJudgedByItsDestFirst) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R/Outlines 4 0 R>>",
               "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 10 10]>>",
               "<</Type/Page/Parent 2 0 R>>", "<</Type/Outlines/First 5 0 R/Last 7 0 R/Count 3>>",
               "<</Title(a)/Parent 4 0 R/Next 6 0 R/A<</S/GoTo/D[3 0 R/Fit]>>/Dest[8 0 R/Fit]>>",
               "<</Title(b)/Parent 4 0 R/Next 7 0 R/Dest[3 0 R/Fit]/A<</S/GoTo/D[8 0 R/Fit]>>>>",
               "<</Title(c)/Parent 4 0 R/A<</S/GoTo/D[8 0 R/Fit]>>>>", "<</Type/Page>>"}));
  Linearize(doc);
  const CosDict first = doc->catalog.FindDict(atoms::Outlines).FindDict(atoms::First);
  const CosDict second = first.FindDict(atoms::Next);
  const CosDict third = second.FindDict(atoms::Next);
  EXPECT_FALSE(first.Has(atoms::Dest) || first.Has(atoms::A));
  EXPECT_TRUE(second.Has(atoms::Dest) && second.Has(atoms::A));
  EXPECT_FALSE(third.Has(atoms::A));
}

TEST_F(Linearizing, TheFirstPageIsCutBetweenTokensUnlessItIsShortOrDamaged) {
  const std::string image = "BI /W 3000/H 1/BPC 8/CS/G ID " + std::string(3000, '(') + " EI\n";
  // Content that cannot be read token by token is saved as it is, wherever the fault lies: where
  // it would be cut is unknown.
  const std::string short_image = "BI /W 30000/H 1/BPC 8/CS/G ID ab EI\n";
  const std::string undescribed = "BI /W 3/H 1/BPC 8/CS/Missing ID abc EI\n";
  const std::pair<std::string, bool> cases[] = {{std::string(8191, ' '), false},
                                                {image + SampleContent(0, 9000), true},
                                                {"<x> " + SampleContent(0, 9000), false},
                                                {SampleContent(0, 9000) + " <x>", false},
                                                {"q (unended " + SampleContent(0, 9000), false},
                                                {short_image + SampleContent(0, 9000), false},
                                                {SampleContent(0, 9000) + undescribed, false}};
  for (const auto& [content, is_cut] : cases) {
    const PDDoc doc = Open(SamplePdf());
    Page(doc, 0).FindStream(atoms::Contents).SetData(AsBytes(content));
    Linearize(doc);
    const Vector<CosValue> pieces = ContentStreamsOf(Page(doc, 0));
    ASSERT_EQ(pieces.size() > 1, is_cut);
    if (!is_cut) {
      EXPECT_EQ(ContentOf(Page(doc, 0)), content);
      continue;
    }
    std::string joined;
    for (const CosStream piece : pieces) {
      joined += AsChars(piece.ReadAll());
      joined.pop_back();
    }
    EXPECT_EQ(joined, content);
    EXPECT_GE(CosStream(pieces[0]).ReadAll().size(), image.size());
  }
}

// Content whose data are damaged is left as it is, and the file is saved: the pieces would hold
// less than the page does.
TEST_F(Linearizing, AFirstPageWhoseDataAreDamagedIsSavedUncut) {
  const PDDoc doc = Open(SamplePdf());
  std::string hex;
  for (const uint8_t c : SampleContent(0, 9000)) {
    hex += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
  }
  const CosStream damaged = CosStream::NewEncoded(
      doc->cos, AsBytes(hex + "zz>"),
      CosDict::New(doc->cos, {{atoms::Filter, CosValue::Name(atoms::ASCIIHexDecode)}}));
  Page(doc, 0).Put(atoms::Contents, damaged);
  EXPECT_NO_THROW(Linearize(doc));
  EXPECT_TRUE(Page(doc, 0).Get(atoms::Contents).IsStream());
}

// The image's data are as long as the image in the page's colour space is: the piece that reaches
// into them ends after the image, and the pieces hold the content as it was.
TEST_F(Linearizing, AnInlineImageIsReadWithThePageResourcesAndNeverCut) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 0);
  const CosDict resources = NamedRgbResources(doc->cos);
  resources.Put(atoms::Font, CosDict::New(doc->cos, {{atoms::F, CosDocGetObjByID(doc->cos, 11)}}));
  page.Put(atoms::Resources, resources);
  std::string q_and_Q;
  for (int i = 0; i < 30; ++i) q_and_Q += "q Q ";
  const std::string image = NamedRgbImage(q_and_Q);
  std::string content = SampleContent(0, 915);
  const size_t image_start = content.size();
  content += image + "\n";
  content += SampleContent(1, 8200 - content.size());
  // The first piece would end an eighth of the way in, after the "EI" in the samples.
  ASSERT_GT(content.size() / 8, image_start + image.find("EI") + 2);
  ASSERT_LT(content.size() / 8, image_start + image.size());
  page.FindStream(atoms::Contents).SetData(AsBytes(content));
  Linearize(doc);

  const Vector<CosValue> pieces = ContentStreamsOf(Page(doc, 0));
  ASSERT_GT(pieces.size(), 1u);
  std::string joined;
  for (const CosStream piece : pieces) {
    joined += AsChars(piece.ReadAll());
    joined.pop_back();
    EXPECT_TRUE(joined.size() <= image_start || joined.size() >= image_start + image.size())
        << joined.size();
  }
  EXPECT_EQ(joined, content);
}

// A page of two streams is cut as viewers read it, joined by a space: a comment that ends the first
// stream runs on into the second, as it does when the page is drawn.
// An element between the streams that is no stream draws nothing, and the save passes over it.
TEST_F(Linearizing, APagesStreamsAreCutAsTheyAreJoinedToBeDrawn) {
  for (const bool other_element : {false, true}) {
    const PDDoc doc = Open(SamplePdf());
    const CosDict page = Page(doc, 0);
    const std::string first = SampleContent(0, 6000) + "% a comment",
                      second = SampleContent(1, 4000);
    page.FindStream(atoms::Contents).SetData(AsBytes(first));
    const CosArray contents = CosArray::New(doc->cos, {page.Get(atoms::Contents)});
    if (other_element) contents.Append(CosValue::Int(5));
    contents.Append(CosStream::New(doc->cos, AsBytes(second)));
    page.Put(atoms::Contents, contents);
    Linearize(doc);

    std::string joined;
    for (const CosStream piece : ContentStreamsOf(Page(doc, 0))) {
      joined += AsChars(piece.ReadAll());
      joined.pop_back();
    }
    EXPECT_EQ(joined, first + " " + second) << other_element;
  }
}

// The cut reads the streams as the page is drawn from them: an empty one is followed by its space
// too, and an element that is no stream is passed over.
TEST_F(Linearizing, EmptyStreamsAndOtherElementsOfAPagesContentsAreJoinedAsTheyAreDrawn) {
  const std::string first = SampleContent(0, 6000), second = SampleContent(1, 4000);
  struct Case {
    std::vector<std::optional<std::string>> streams;  // nothing for an element that is no stream
    std::string joined;
  };
  const Case cases[] = {{{"", first, second}, " " + first + " " + second},
                        {{first, std::nullopt, second}, first + " " + second}};
  for (const Case& c : cases) {
    const PDDoc doc = Open(SamplePdf());
    const CosArray contents = CosArray::New(doc->cos);
    for (const std::optional<std::string>& stream : c.streams) {
      contents.Append(stream ? CosValue(CosStream::New(doc->cos, AsBytes(*stream)))
                             : CosValue::Int(5));
    }
    const CosDict page = Page(doc, 0);
    page.Put(atoms::Contents, contents);
    SplitContents(page, /*may_use_lzw=*/false);

    std::string joined;
    for (const CosValue piece : ContentStreamsOf(page)) {
      ASSERT_TRUE(piece.IsStream()) << c.streams.size();
      joined += AsChars(CosStream(piece).ReadAll());
      joined.pop_back();
    }
    EXPECT_EQ(joined, c.joined);
  }
}

// Every marked object that the file defines on its own is reported once, where its definition is.
TEST_F(Linearizing, MarkedObjectsAreReportedAtTheirFinalPlaces) {
  for (const PDSaveFlags2 form :
       {kPDSaveUncompressed, kPDSaveCompressed, kPDSaveCompressStructureOnly}) {
    SCOPED_TRACE(form);
    const PDDoc doc = Open(SamplePdf());
    Vector<CosObj> marked;
    const auto mark = [](CosObj obj, CosObj, void* data) -> KSBool {
      CosObjSetSaveMark(obj, true);
      static_cast<Vector<CosObj>*>(data)->push_back(obj);
      return true;
    };
    CosDocEnumIndirect(doc->cos, mark, &marked);
    struct Place {
      CosObj obj;
      uint64_t offset, length;
    };
    Vector<Place> places;
    const auto report = [](CosObj obj, uint64_t offset, uint64_t length, void* data) {
      static_cast<Vector<Place>*>(data)->push_back({obj, offset, length});
    };
    const std::string file = ReadFile(
        Linearize(doc, {.offsetReportData = &places, .flags2 = form, .offsetReport64 = report}));

    Vector<uint32_t> reported;
    for (const Place& place : places) {
      const std::string definition = file.substr(place.offset, place.length);
      const std::string head = std::to_string(CosObjGetID(place.obj)) + " 0 obj";
      EXPECT_TRUE(definition.starts_with(head) && definition.ends_with("endobj\r")) << definition;
      reported.push_back(CosObjGetID(place.obj));
    }
    std::ranges::sort(reported);
    EXPECT_EQ(std::ranges::adjacent_find(reported), reported.end());
    size_t defined = 0;
    for (const CosObj obj : marked) {
      const std::string head = std::to_string(CosObjGetID(obj)) + " 0 obj";
      if (file.find("\r" + head) == std::string::npos &&
          file.find("\n" + head) == std::string::npos)
        continue;
      ++defined;
      EXPECT_TRUE(std::ranges::binary_search(reported, CosObjGetID(obj))) << head;
    }
    EXPECT_EQ(defined, reported.size());
    EXPECT_GT(defined, 3u);
  }
}

TEST_F(Linearizing, NumeratorsFollowTheFirstUse) {
  const std::pair<std::string, int> cases[] = {
      {"/F 1 Tf" + std::string(63, ' '), 0}, {std::string(62, ' ') + "q /F 1 Tf", 6},
      {std::string(63, ' ') + "/F 1 Tf", 6}, {"%" + std::string(62, '-') + "\n/F 1 Tf", 6},
      {"[/F] 1 Tf /F Tf /F Do", 8},          {"/F 1", 8}};
  const CosDict page = Page(Open(SamplePdf()), 2);
  const CosValue font = page.FindDict(atoms::Resources).FindDict(atoms::Font).Get(atoms::F);
  for (const auto& [content, numerator] : cases) {
    page.FindStream(atoms::Contents).SetData(AsBytes(content));
    Vector<LinSORefRec> references = {{font}};
    SetNumerators(page, references);
    EXPECT_EQ(references[0].numerator, numerator) << content;
  }
}

// An array or a dictionary is stepped over whole, with the names in it; one that is malformed
// ends the scan with the parser's error, and what was found before it stays found. An inline
// image's data, as long as the resources make them, are no content; an image that they cannot
// describe ends the scan as one that is malformed does.
TEST_F(Linearizing, TheResourceScanStepsOverArraysAndDictionariesWhole) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict resources = NamedRgbResources(doc->cos);
  const std::string image = NamedRgbImage("/GS1 gs ");
  std::string undescribed = image;
  undescribed.replace(undescribed.find("/CS0"), 4, "/Missing");
  const std::tuple<std::string, KSErrorCode, std::string> cases[] = {
      {image + " /GS1 gs", kNoError, "GS1@" + std::to_string(image.size() + 1) + " "},
      {"/Im1 Do " + undescribed + " /GS1 gs", kErrBadColorSpace, "Im1@0 "},
      {"/Span <</MCID 0/Im1 1>> BDC [/GS1 (gs)] TJ /GS1 gs /Im1 Do", kNoError, "GS1@43 Im1@51 "},
      {"<</A [<</Im1 Do>>]>> /GS1 gs", kErrUnknownObjectName, ""},
      {"<</A 1 2 3>> /GS1 gs", kErrBadDictKey, ""},
      {"[/Im1 Do] /GS1 gs", kErrUnknownObjectName, ""},
      {"/GS1 gs /X [1 2 >> /Im1 Do", kErrUnknownObjectName, "GS1@0 "},
      {"/Im1 Do [(a) 1 (b", kErrUnterminatedString, "Im1@0 "}};
  for (const auto& [content, raised, found] : cases) {
    PendingResources pending = {{{atoms::XObject, "Im1"}, CosValue::Int(1)},
                                {{atoms::ExtGState, "GS1"}, CosValue::Int(2)}};
    std::string uses;
    EXPECT_EQ(Try([&, bytes = AsBytes(content)] {
                CosScanContentResources(doc->cos, resources, bytes, pending,
                                        [&](KSAtom, CosValue resource, size_t position) {
                                          uses += (resource.AsInt() == 1 ? "Im1@" : "GS1@") +
                                                  std::to_string(position) + " ";
                                        });
              }),
              raised)
        << content;
    EXPECT_EQ(uses, found) << content;
  }
}

// A content of several pieces is measured as the interpreter reads it: a space after each piece
// but the last, empty ones too, and nothing for a piece that is missing.
TEST_F(Linearizing, NumeratorsCountTheSpacesBetweenContentPieces) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosValue font = page.FindDict(atoms::Resources).FindDict(atoms::Font).Get(atoms::F);
  const auto piece = [&](std::string_view data) { return CosStream::New(doc->cos, data); };
  // "q Q /F 1 Tf" is 11 bytes, the name at 4; each space before it moves it on by one.
  const std::pair<Vector<CosValue>, int> cases[] = {
      {{piece("q Q /F 1 Tf")}, 4},
      {{piece(""), piece("q Q /F 1 Tf")}, 5},
      {{piece(""), piece(""), piece("q Q /F 1 Tf")}, 6},
      {{CosValue(), piece("q Q /F 1 Tf")}, 4},
      {{piece("q Q /F 1 Tf"), piece("")}, 4},
  };
  for (const auto& [pieces, numerator] : cases) {
    const CosArray contents = CosArray::New(doc->cos);
    for (const CosValue part : pieces) contents.Append(part);
    page.Put(atoms::Contents, contents);
    Vector<LinSORefRec> references = {{font}};
    SetNumerators(page, references);
    EXPECT_EQ(references[0].numerator, numerator) << pieces.size();
  }
}

// What two resources share takes the numerator of the one met later in the content.
TEST_F(Linearizing, ASharedObjectKeepsTheNumeratorOfItsLastUser) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosDict fonts = page.FindDict(atoms::Resources).FindDict(atoms::Font);
  const CosDict descriptor = CosDict::New(
      doc->cos,
      {{atoms::Type, CosValue::Name(atoms::FontDescriptor)}, {atoms::Flags, CosValue::Int(4)}},
      CosKind::kIndirect);
  const CosDict early = fonts.Get(atoms::F);
  early.Put(atoms::FontDescriptor, descriptor);
  const CosDict late =
      CosDict::New(doc->cos, {{atoms::FontDescriptor, descriptor}}, CosKind::kIndirect);
  fonts.Put(atoms::G, late);
  page.FindStream(atoms::Contents).SetData(AsBytes("/F 1 Tf" + std::string(50, ' ') + "/G 1 Tf"));
  Vector<LinSORefRec> references = {{early}, {late}, {descriptor}};
  SetNumerators(page, references);
  for (const LinSORefRec& reference : references) {
    EXPECT_EQ(reference.numerator, reference.obj == early ? 0 : 6) << CosObjGetID(reference.obj);
  }
}

TEST_F(Linearizing, APageWithoutContentLeavesItsResourceDictionariesAsTheyAre) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosDict resources = page.FindDict(atoms::Resources);
  const CosDict fonts = CosDict::New(
      doc->cos, {{atoms::F, resources.FindDict(atoms::Font).Get(atoms::F)}}, CosKind::kIndirect);
  resources.Put(atoms::Font, fonts);
  Vector<LinSORefRec> references = {{fonts}};
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, 0);
  page.Remove(atoms::Contents);
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);

  // Nor does it need a colour space that an earlier page named and did not select.
  const CosArray space = CosArray::New(doc->cos, CosKind::kIndirect);
  space.Append(CosValue::Name(atoms::DeviceRGB));
  const CosDict earlier = Page(doc, 3);
  earlier.FindDict(atoms::Resources)
      .Put(atoms::ColorSpace, CosDict::New(doc->cos, {{atoms::G, space}}));
  earlier.FindStream(atoms::Contents).SetData(AsBytes("q Q"));
  resources.Put(atoms::ColorSpace, CosDict::New(doc->cos, {{atoms::G, space}}));
  SharedNumerators numerators;
  references = {{space}};
  numerators.SetNumerators(earlier, references);
  EXPECT_EQ(references[0].numerator, 0);
  references = {{space}};
  numerators.SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);
}

// The resources are looked for by name, and of two kinds with one name the later kind is.
TEST_F(Linearizing, ANameOfTwoKindsOfResourceIsLookedForAsTheLaterKind) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosDict resources = page.FindDict(atoms::Resources);
  const CosValue font = resources.FindDict(atoms::Font).Get(atoms::F);
  const CosDict form = CosDict::New(doc->cos, {}, CosKind::kIndirect);
  resources.Put(atoms::XObject, CosDict::New(doc->cos, {{atoms::F, form}}));
  page.FindStream(atoms::Contents).SetData(AsBytes("/F 1 Tf /F Do"));
  Vector<LinSORefRec> references = {{font}, {form}};
  SetNumerators(page, references);
  for (const LinSORefRec& reference : references) {
    EXPECT_EQ(reference.numerator, reference.obj == form ? 7 : 8) << CosObjGetID(reference.obj);
  }
}

// An annotation's appearances are needed at once, also below an appearance dictionary that only
// the annotation has.
TEST_F(Linearizing, TheAppearancesOfASharedAnnotationAreNeededAtOnce) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosDict annot = page.FindArray(atoms::Annots)[0];
  const CosStream shared = CosStream::New(doc->cos, "0 0 1 1 re f");
  const CosDict own = CosDict::New(doc->cos, CosKind::kIndirect);
  const CosDict direct = CosDict::New(doc->cos);
  for (const CosDict appearances : {own, direct}) {
    appearances.Put(atoms::N, shared);
    annot.Put(atoms::AP, appearances);
    Vector<LinSORefRec> references = {{annot}, {shared}};
    SetNumerators(page, references);
    for (const LinSORefRec& reference : references) EXPECT_EQ(reference.numerator, 0);
  }
  // The states of a direct subdictionary are not looked into.
  direct.Put(atoms::N, CosDict::New(doc->cos, {{atoms::On, shared}}));
  Vector<LinSORefRec> references = {{annot}, {shared}};
  SetNumerators(page, references);
  EXPECT_EQ(references[1].numerator, kHintDenominator);
}

// Until another page gives its name to something else.
TEST_F(Linearizing, ANamedResourceThatAContentDoesNotUseIsLookedForOnTheNextPages) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict first = Page(doc, 2);
  const CosDict next = Page(doc, 3);
  const CosValue font = first.FindDict(atoms::Resources).FindDict(atoms::Font).Get(atoms::F);
  const CosArray space = CosArray::New(doc->cos, CosKind::kIndirect);
  space.Append(CosValue::Name(atoms::DeviceRGB));
  first.FindDict(atoms::Resources)
      .Put(atoms::ColorSpace, CosDict::New(doc->cos, {{atoms::G, space}}));
  first.FindStream(atoms::Contents).SetData(AsBytes("q Q"));
  next.Put(atoms::Resources, CosDict::New(doc->cos));
  next.FindStream(atoms::Contents).SetData(AsBytes(std::string(63, ' ') + "/F 1 Tf"));

  SharedNumerators numerators;
  Vector<LinSORefRec> references = {{font}, {space}};
  numerators.SetNumerators(first, references);
  EXPECT_EQ(references[0].obj, space);
  EXPECT_EQ(references[0].numerator, 0);
  EXPECT_EQ(references[1].numerator, kHintDenominator);
  references = {{font}, {space}, {next.Get(atoms::Contents)}};
  numerators.SetNumerators(next, references);
  for (const LinSORefRec& reference : references) {
    EXPECT_EQ(reference.numerator, reference.obj == font ? 6 : 0) << CosObjGetID(reference.obj);
  }

  // So is what the first page names and the pages after it share.
  const CosDict front = Page(doc, 0);
  front.Put(atoms::Resources,
            CosDict::New(doc->cos, {{atoms::Font, CosDict::New(doc->cos, {{atoms::F, font}})}}));
  front.FindStream(atoms::Contents).SetData(AsBytes("q Q"));
  LinCollection collection;
  collection.objects = {{front}, {font}};
  for (const bool is_shared : {false, true}) {
    SharedNumerators after_first;
    after_first.OrderFirstPage(front, collection, is_shared ? CosObjSet{font} : CosObjSet());
    references = {{font}};
    after_first.SetNumerators(next, references);
    EXPECT_EQ(references[0].numerator, is_shared ? 6 : kHintDenominator) << is_shared;
  }

  // Once the name is the first page's XObject, the next page's font is not looked for.
  first.FindDict(atoms::Resources).Put(atoms::XObject, CosDict::New(doc->cos, {{atoms::F, space}}));
  references = {{font}, {space}};
  numerators.SetNumerators(first, references);
  references = {{font}};
  numerators.SetNumerators(next, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);
}

TEST_F(Linearizing, AContentThatCannotBeReadLeavesItsNumeratorsAsTheyAre) {
  const PDDoc doc = Open(SamplePdf());
  const CosDict page = Page(doc, 2);
  const CosValue font = page.FindDict(atoms::Resources).FindDict(atoms::Font).Get(atoms::F);
  Vector<LinSORefRec> references = {{font}};
  page.FindStream(atoms::Contents).SetData(AsBytes("<x> /F 1 Tf"));
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);
  page.Put(atoms::Contents,
           CosStream::NewEncoded(
               doc->cos, AsBytes("x\x9c\xff\xff\xff\xff"),
               CosDict::New(doc->cos, {{atoms::Filter, CosValue::Name(atoms::FlateDecode)}})));
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);
  // Such a page is still saved, as readers draw what they can of it.
  EXPECT_NO_THROW(Linearize(doc));

  // A content that is missing holds nothing to read.
  page.Put(atoms::Contents, CosArray::New(doc->cos));
  CosArray(page.Get(atoms::Contents)).Append(CosValue());
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);
}

TEST_F(Linearizing, AContentIsNeededAtOnceOnlyWhereItUsesSomethingShared) {
  const CosDict page = Page(Open(SamplePdf()), 2);
  const CosValue content = page.Get(atoms::Contents);
  const CosValue font = page.FindDict(atoms::Resources).FindDict(atoms::Font).Get(atoms::F);
  Vector<LinSORefRec> references = {{content}};
  SetNumerators(page, references);
  EXPECT_EQ(references[0].numerator, kHintDenominator);

  references = {{content}, {font}};
  SetNumerators(page, references);
  for (const LinSORefRec& reference : references) EXPECT_EQ(reference.numerator, 0);

  // So is what the content stream's own entries name.
  const CosDict parameters = CosDict::New(page.Doc(), CosKind::kIndirect);
  CosDict(content).Put(atoms::DecodeParms, parameters);
  references = {{content}, {font}, {parameters}};
  SetNumerators(page, references);
  for (const LinSORefRec& reference : references) EXPECT_EQ(reference.numerator, 0);
}

// The bar of the planning goes from the objects to the pages: objects that no walk meets count
// for their part, and the part's end is shown before the pages begin.
TEST_F(Linearizing, ProgressShowsTheEndOfTheObjectsBeforeThePages) {
  struct Bar {
    bool planning = false;
    int32_t duration = 0;
    Vector<int32_t> values;
  } bar;
  static const KSProgressProcs procs = {
      .size = sizeof(KSProgressProcs),
      .beginOperation = [](void*) {},
      .endOperation = [](void* data) { static_cast<Bar*>(data)->planning = false; },
      .setDuration = [](int32_t value, void* data) { static_cast<Bar*>(data)->duration = value; },
      .setCurrValue =
          [](int32_t value, void* data) {
            Bar& bar = *static_cast<Bar*>(data);
            if (bar.planning) bar.values.push_back(value);
          },
      .getDuration = [](void* data) { return static_cast<Bar*>(data)->duration; },
      .getCurrValue = [](void*) { return int32_t{0}; },
      .setText =
          [](KSText text, void* data) {
            static_cast<Bar*>(data)->planning =
                std::string(KSTextGetEncoded(text, kKSEncodingWestern)) ==
                "Optimizing for Fast Web Viewing";
          },
  };
  const PDDoc doc = Open(SamplePdf());
  // Nothing refers to these, so no walk meets them.
  for (int i = 0; i < 20; ++i) CosNewDict(doc->cos, true, 0);
  const auto pages = static_cast<size_t>(PDDocGetNumPages(doc));
  Linearize(doc, {.progress = &procs, .progressData = &bar});
  // The last page reaches the duration, which is not reported: the end of the objects and the
  // pages before the last are the values that close the list, a page's step apart.
  const Vector<int32_t>& values = bar.values;
  ASSERT_GT(values.size(), pages + 1);
  const int32_t step = values.back() - values[values.size() - 2];
  const int32_t end_of_objects = values[values.size() - pages];
  EXPECT_NEAR(512 - end_of_objects, static_cast<int32_t>(pages) * step, pages);
  EXPECT_TRUE(std::is_sorted(bar.values.begin(), bar.values.end()));
}

}  // namespace
}  // namespace zolf::test
