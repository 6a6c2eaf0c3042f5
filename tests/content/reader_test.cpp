// The content reader: one small content stream per family of operators, read into elements.

#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/model/clip.h"
#include "content/model/containers.h"
#include "content/model/ext_gstate.h"
#include "content/model/form.h"
#include "content/model/image.h"
#include "content/model/path.h"
#include "content/model/resource_names.h"
#include "content/model/shading_element.h"
#include "content/model/text.h"
#include "content/reader/parse_content.h"
#include "content/reader/unknown_element.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/geometry/double_geometry.h"
#include "zolf/content_elements.h"

namespace zolf::test {
namespace {

constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

class ReaderTest : public ContentTest {
 protected:
  // Object 4 is the content stream (or array `contents`), object 5 the resources, and `more`
  // follow from object 6. A repaired document is one whose cross-reference table had to be
  // rebuilt.
  PDDoc Load(const std::string& content, const std::string& resources = "<<>>",
             const Strings& more = {}, bool repaired = false) {
    Strings objects = {StreamObject("", content), resources};
    objects.insert(objects.end(), more.begin(), more.end());
    Strings all = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 4 0 R/Resources 5 0 R>>"};
    all.insert(all.end(), objects.begin(), objects.end());
    std::string bytes = MakePdf(all);
    if (repaired) {
      const size_t at = bytes.rfind("startxref");
      bytes = bytes.substr(0, at) + "startxref\n7\n%%EOF\n";
    }
    doc_ = Open(bytes);
    EXPECT_EQ(CosDocWasRebuilt(doc_->cos), repaired);
    return doc_;
  }

  Ref<_t_PDEContent> ReadObject(CosObj contents) {
    const CosObj resources = Object(doc_, 5);
    return PDEParseContent(contents, &resources, nullptr, kReaderDefaultTextState);
  }

  Ref<_t_PDEContent> Read(const std::string& content, const std::string& resources = "<<>>",
                          const Strings& more = {}, bool repaired = false) {
    Load(content, resources, more, repaired);
    return ReadObject(Object(doc_, 4));
  }

  // The first problem that reading the content put in the document's log and went on past.
  KSErrorCode Skipped(const std::string& content, const std::string& resources = "<<>>",
                      const Strings& more = {}, bool repaired = false) {
    Read(content, resources, more, repaired);
    return FirstLogged();
  }
  KSErrorCode FirstLogged() const {
    if (PDDocErrLogCount(doc_) == 0) return kNoError;
    KSErrorCode code = kNoError;
    char text[200];
    PDDocErrLogGet(doc_, 0, &code, text, sizeof text);
    return code;
  }

  static const PDEGraphicState& GState(_t_PDEElement* element) {
    return static_cast<_t_PDEGraphicElement*>(element)->gstate();
  }
  static std::vector<float> Data(_t_PDEElement* element) {
    const std::span<const float> items = static_cast<_t_PDEPath*>(element)->GetSegmentData();
    return {items.begin(), items.end()};
  }
  static uint32_t PaintOp(_t_PDEElement* element) {
    return static_cast<_t_PDEPath*>(element)->paint_op();
  }

  PDDoc doc_ = nullptr;
};

// --- The frame: contents, operands and dispatch ---

TEST_F(ReaderTest, NullContentsAndPagesWithoutContentsAreEmpty) {
  Load("");
  EXPECT_EQ(ReadObject(kCosNullObj)->size(), 0);
  EXPECT_EQ(ReadObject(Object(doc_, 5))->size(), 0);
  EXPECT_EQ(ReadObject(CosArray::New(doc_->cos))->size(), 0);
  EXPECT_RAISES(kErrBadParameter, ReadObject(CosValue::Int(3)));
}

TEST_F(ReaderTest, APageDictionaryGivesItsContentsWithItsInheritedResources) {
  Load("/Sh0 sh", "<</Shading<</Sh0 6 0 R>>>>",
       {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function 7 0 R>>",
        "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>"});
  const Ref<_t_PDEContent> content =
      PDEParseContent(Object(doc_, 3), nullptr, nullptr, kReaderDefaultTextState);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEShading);
}

TEST_F(ReaderTest, TheExportsReadContentsForTheirCallers) {
  Load("/A MP /B MP /C MP");
  const CosObj contents = Object(doc_, 4);
  const CosObj resources = Object(doc_, 5);
  const PDEContent content = PDEContentCreateFromCosObj(&contents, &resources);
  EXPECT_EQ(PDEContentGetNumElems(content), 3);
  PDERelease(reinterpret_cast<PDEObject>(content));
  const CosObj null_contents = kCosNullObj;
  const PDEContent empty = PDEContentCreateFromCosObj(&null_contents, nullptr);
  EXPECT_EQ(PDEContentGetNumElems(empty), 0);
  PDERelease(reinterpret_cast<PDEObject>(empty));
  EXPECT_RAISES(kErrBadParameter, PDEContentCreateFromCosObj(nullptr, nullptr));

  int visited = 0;
  const auto second_stops = [](PDEElement, void* data) -> KSBool {
    return ++*static_cast<int*>(data) < 2;
  };
  PDEEnumElements(&contents, &resources, 0, second_stops, &visited);
  EXPECT_EQ(visited, 2);
  EXPECT_RAISES(kErrBadParameter, PDEEnumElements(&contents, &resources, 0, nullptr, nullptr));
}

TEST_F(ReaderTest, ResourcesOfAnotherDocumentAreRefused) {
  Load("0 0 m");
  const PDDoc first = doc_;
  Load("0 0 m");
  const CosObj other = Object(first, 5);
  EXPECT_RAISES(kErrBadParameter,
                PDEParseContent(Object(doc_, 4), &other, nullptr, kReaderDefaultTextState));
}

// As in drawing, an operator that fails costs only itself: it is left out, its code goes to the
// document's log, and what follows is read.
TEST_F(ReaderTest, AnOperatorThatFailsIsLeftOutAndTheReadingGoesOn) {
  const struct {
    const char* content;
    KSErrorCode code;
  } cases[] = {
      {"foo 1 2 bar", kErrTooManyArguments},  // an unknown operator's operands go with it
      {"(x) PS", kErrTooManyArguments},
      {"Q", kErrInvalidRestore},
      {"[[1] <</A 1>> (s)] [2] foo", kErrTooManyArguments},
      {"<< 1 2 >> pop", kErrBadDictKey},
      {"[1 m] pop", kErrSyntaxExpectedName},
      {"1 m", kErrPDETooFewPathOperands},
      {"Tc", kErrPDEParseStackUnderflow},
      {"EGS9 gs", kErrPDEParseStackUnderflow},  // a name without its slash is an operator
      {"OC /MC0 BDC EMC", kErrPDEParseStackUnderflow},
      {"12 Tf", kErrPDEParseStackUnderflow},
      {"/A BMC q EMC Q Q", kErrInvalidRestore},
      {"/a w", kErrExpectedNumber},
      {"1 ri", kErrExpectedName},
      {"1 1 d", kErrExpectedArray},
      {"[0 0] 0 d", kErrBadDash},
      {"[1 -1] 0 d", kErrBadDash},
      {"[1 1 1 1 1 1 1 1 1 1 1 1] 0 d", kErrBadDash},
      {"1 2 3 4 5 6 7 8 sc", kErrTooManyArguments},
      {"sc", kErrBadParameter},
      {"EMC", kErrBadParameter},
      {"BDC", kErrBadParameter},
      {"/T 1 BDC", kErrBadParameter},
      {"<</MCID 0>> BDC", kErrPDEParseStackUnderflow},
      {"1 <</MCID 0>> BDC EMC", kErrExpectedName},
      {"1 /T /P BDC EMC", kErrTooManyArguments},
      {"/Missing cs", kErrBadColorSpace},
      {"/Missing Do", kErrUnknownXObjectType},
      {"/Missing sh", kErrPDEShadingResource},
      {"BI /W 5 /H 1 /CS /G /BPC 8 ID abc EI", kErrPDEImageData},
      {"BI /W 99999999999 /H 99999999999 /CS /G /BPC 8 ID abc EI", kErrPDEImageData},
      {"BI /W 1 /H 1 /CS /Nothing /BPC 8 ID a EI", kErrBadColorSpace},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEContent> content = Read(std::string(c.content) + " 1 0 0 rg 0 0 1 1 re f");
    EXPECT_EQ(FirstLogged(), c.code) << c.content;
    ASSERT_GT(content->size(), 0) << c.content;
    _t_PDEElement* last = content->Get(content->size() - 1);
    ASSERT_EQ(last->GetType(), kPDEPath) << c.content;
    EXPECT_EQ(Data(last), (std::vector<float>{5, 0, 0, 1, 1})) << c.content;
    EXPECT_EQ(GState(last).fill.value.color[0], F(1)) << c.content;
  }
}

// Contents in a Cos document that no document holds have no log: their problems are noted on the
// standard error stream, and the reading goes on as in a document.
TEST_F(ReaderTest, ContentsOfACosDocumentWithoutADocumentAreReadPastTheirProblems) {
  const CosDoc bare = CosDocCreate(0);
  const ScopeExit close([&] { CosDocClose(bare); });
  for (const char* problem : {"1 2 foo", "EMC", "5 m", "Q"}) {
    const CosStream stream = CosStream::New(bare, std::string(problem) + " 0 0 1 1 re f");
    testing::internal::CaptureStderr();
    Ref<_t_PDEContent> content;
    const KSErrorCode error =
        Try([&] { content = PDEParseContent(stream, nullptr, nullptr, kReaderDefaultTextState); });
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(error, kNoError) << problem;
    ASSERT_GT(content->size(), 0) << problem;
    EXPECT_EQ(content->Get(content->size() - 1)->GetType(), kPDEPath) << problem;
    EXPECT_NE(logged.find("HANDLER "), std::string::npos) << problem << ": " << logged;
  }
}

// Data that cannot be decoded ends what is read of them, and the document's log says so.
TEST_F(ReaderTest, DamagedDataAreNotedInTheLog) {
  const std::string damaged = StreamObject("/Filter/FlateDecode", "not deflate data");
  Ref<_t_PDEContent> content = Read("0 0 1 1 re f", "<<>>", {damaged});
  content = ReadObject(Object(doc_, 6));
  EXPECT_EQ(content->size(), 0);
  EXPECT_EQ(FirstLogged(), kErrFileIO);
  // In an array, the parts that can be read are.
  Load("0 0 1 1 re f", "<<>>", {damaged, "[4 0 R 6 0 R]"});
  content = ReadObject(Object(doc_, 7));
  EXPECT_EQ(content->size(), 1);
  EXPECT_EQ(FirstLogged(), kErrFileIO);
}

// Operands beyond those an operator takes wait for the next one, as in drawing; between BX and EX
// the operands of an unknown operator are no fault.
TEST_F(ReaderTest, ExtraOperandsStayAndUnknownOperatorsTakeTheirsAlong) {
  Ref<_t_PDEContent> content = Read("7 0 0 1 1 re f 1 2 3 m 4 l S");
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(Data(content->Get(0)), (std::vector<float>{5, 0, 0, 1, 1}));
  EXPECT_EQ(Data(content->Get(1)), (std::vector<float>{0, 2, 3, 1, 1, 4}));
  EXPECT_EQ(FirstLogged(), kErrTooManyArguments);
  content = Read("BX 1 2 foo EX 0 0 1 1 re f");
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEUnknown);
  EXPECT_EQ(FirstLogged(), kNoError);
  // A number run into an operator is an operator the reader does not know.
  content = Read("0.5 g 1g 0 0 1 1 re f");
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(AtomName(static_cast<_t_PDEUnknown*>(content->Get(0))->op), "1g");
  EXPECT_EQ(GState(content->Get(1)).fill.value.color[0], F(0.5));
}

// Extra operands are noted once, at the operator that left them, which is kept and not said to
// be left out; operators after it that take what is theirs note nothing.
TEST_F(ReaderTest, ExtraOperandsAreNotedOnceAtTheOperatorThatLeftThem) {
  const struct {
    const char* content;
    int notes;
    const char* first;
  } cases[] = {
      {"(x) 0 0 10 10 re f 1 0 0 rg 20 20 m 30 30 l 40 20 l f", 1, "'re'"},
      {"1 2 3 m 4 l S", 1, "'m'"},
      {"(x) 1 2 3 m 4 5 6 l S", 2, "'m'"},
      {"(x) PS 0 0 1 1 re f", 1, "'PS'"},
      {"(x) 1 2 foo 0 0 1 1 re f", 1, "'foo'"},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEContent> content = Read(c.content);
    EXPECT_EQ(PDDocErrLogCount(doc_), c.notes) << c.content;
    EXPECT_EQ(FirstLogged(), kErrTooManyArguments) << c.content;
    KSErrorCode code = kNoError;
    char text[200] = {};
    PDDocErrLogGet(doc_, 0, &code, text, sizeof text);
    EXPECT_NE(std::string_view(text).find(c.first), std::string_view::npos) << text;
    EXPECT_EQ(std::string_view(text).find("left out"), std::string_view::npos) << text;
  }
}

// What is read before bytes that no token reads stays; the rest is not read, as in drawing.
TEST_F(ReaderTest, TheReadingEndsAtBytesNoTokenReadsOrInsideAnOperand) {
  const struct {
    const char* content;
    KSErrorCode code;
  } cases[] = {
      {"0 0 1 1 re f <4", kErrBadHexString},
      {"0 0 1 1 re f (open", kErrUnterminatedString},
      {"0 0 1 1 re f [1 2", kErrSyntaxExpectedContainer},
      {"0 0 1 1 re f [1 [2] <</A [3]>>", kErrSyntaxExpectedContainer},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEContent> content = Read(c.content);
    EXPECT_EQ(FirstLogged(), c.code) << c.content;
    EXPECT_EQ(content->size(), 1) << c.content;
  }
}

// As drawing and viewers read it: a hex string keeps its digits, and the other bytes in it are
// left out with a warning.
TEST_F(ReaderTest, AHexStringWithOtherBytesKeepsItsDigits) {
  const Ref<_t_PDEContent> content =
      Read("0 0 1 1 re f /P <</ActualText <4x1 42>>> BDC 2 2 1 1 re f EMC 3 3 1 1 re f");
  EXPECT_EQ(FirstLogged(), kErrBadHexString);
  ASSERT_EQ(content->size(), 3);
  const CosValue properties(content->Get(1)->GetCosObjValue());
  EXPECT_EQ(properties.AsDict().Get(KSAtomFromString("ActualText")).AsString().value_or(""), "AB");
  EXPECT_EQ(content->Get(2)->GetType(), kPDEPath);
}

TEST_F(ReaderTest, SavedStatesDoNotFollowMarkedContent) {
  Ref<_t_PDEContent> content = Read("/A BMC q EMC /B BMC Q q 0 0 m 1 1 l S EMC Q");
  EXPECT_EQ(content->size(), 2);
  // As tagged pages write it: a clip set inside one sequence is undone inside the next.
  content = Read(
      "/Artifact BMC q 0 0 612 792 re W* n EMC /Figure <</MCID 0>> BDC Q q "
      "281 685 50 50 re W* n 0 0 1 1 re f EMC Q");
  ASSERT_EQ(content->size(), 2);
  auto* figure = static_cast<_t_PDEContainer*>(content->Get(1));
  ASSERT_EQ(figure->GetType(), kPDEContainer);
  ASSERT_EQ(figure->GetContent()->size(), 1);
  _t_PDEElement* path = figure->GetContent()->Get(0);
  EXPECT_EQ(path->GetType(), kPDEPath);
  ASSERT_NE(path->clip(), nullptr);
  EXPECT_EQ(path->clip()->size(), 1);
}

TEST_F(ReaderTest, OperandsNestOnlyAsFarAsObjectsDo) {
  const std::string deep(200, '[');
  EXPECT_EQ(Skipped(deep + std::string(200, ']') + " pop"), kErrCosTooComplex);
  const std::string fine = std::string(20, '[') + std::string(20, ']') + " 0 d";
  EXPECT_EQ(Skipped(fine), kErrBadDash);  // a dash of an array is not a number
}

TEST_F(ReaderTest, UnknownOperatorsStayAsElementsAndCompatibilitySectionsVanish) {
  const Ref<_t_PDEContent> content = Read("BX foo EX true 2 0 0 2 0 0 cm PS");
  ASSERT_EQ(content->size(), 2);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(content->Get(i)->GetType(), kPDEUnknown);
  EXPECT_EQ(AtomName(static_cast<_t_PDEUnknown*>(content->Get(0))->op), "foo");
  EXPECT_EQ(PDEUnknownGetOpName(reinterpret_cast<PDEUnknown>(content->Get(1))),
            KSAtomFromString("true"));
}

TEST_F(ReaderTest, StreamsOfAnArrayReadAsOneSequenceWithTokensEndingAtEachStream) {
  Load("", "<<>>",
       {StreamObject("", "0 0 m 5 5 l"), StreamObject("", "S 1 1 m 2"), StreamObject("", "2 l S"),
        StreamObject("", "0 0 m 1"), StreamObject("", "0 0 l S")});
  const CosArray three =
      CosArray::New(doc_->cos, {Object(doc_, 6), Object(doc_, 7), Object(doc_, 8)});
  const Ref<_t_PDEContent> content = ReadObject(three);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(Data(content->Get(0)), (std::vector<float>{0, 0, 0, 1, 5, 5}));
  EXPECT_EQ(Data(content->Get(1)), (std::vector<float>{0, 1, 1, 1, 2, 2}));
  // "1" at one stream's end and "0" at the next one's start are two numbers, not "10".
  const CosArray split = CosArray::New(doc_->cos, {Object(doc_, 9), Object(doc_, 10)});
  EXPECT_EQ(ReadObject(split)->size(), 1);
  EXPECT_EQ(FirstLogged(), kErrTooManyArguments);
}

// --- Paths and clips ---

TEST_F(ReaderTest, StrokesThatContinueEachOtherJoin) {
  Ref<_t_PDEContent> content = Read("0 0 m 10 0 l S 10 0 m 10 10 l S");
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(Data(content->Get(0)), (std::vector<float>{0, 0, 0, 1, 10, 0, 1, 10, 10}));
  EXPECT_EQ(PaintOp(content->Get(0)), 1u);

  EXPECT_EQ(Read("[2] 0 d 0 0 m 10 0 l S 10 0 m 10 10 l S")->size(), 2);
  EXPECT_EQ(Read("0 0 m 10 0 l S 11 0 m 10 10 l S")->size(), 2);
  EXPECT_EQ(Read("0 0 m 10 0 l S 2 w 10 0 m 10 10 l S")->size(), 2);
  EXPECT_EQ(Read("0 0 5 5 re S 5 5 m 10 10 l S")->size(), 2);
  EXPECT_EQ(Read("0 0 m 10 0 l S 10 0 m 10 10 l f")->size(), 2);
  // Any operator but those of paths, text and glyph metrics ends the stroke that can go on, so an
  // operator that is not known stays between the two strokes.
  content = Read("0 0 m 10 0 l S foo 10 0 m 10 10 l S");
  ASSERT_EQ(content->size(), 3);
  EXPECT_EQ(content->Get(1)->GetType(), kPDEUnknown);
  EXPECT_EQ(Read("0 0 m 10 0 l S BX foo EX 10 0 m 10 10 l S")->size(), 3);
  EXPECT_EQ(Read("0 0 m 10 0 l S 1 0 0 RG 10 0 m 10 10 l S")->size(), 2);
}

TEST_F(ReaderTest, PathConstructionDropsMovetosThatDoNothing) {
  EXPECT_EQ(Data(Read("1 1 m 2 2 m 3 3 l f")->Get(0)), (std::vector<float>{0, 2, 2, 1, 3, 3}));
  EXPECT_EQ(Data(Read("1 1 m 0 0 4 4 re f")->Get(0)), (std::vector<float>{5, 0, 0, 4, 4}));
  EXPECT_EQ(Data(Read("1 1 m f")->Get(0)), (std::vector<float>{0, 1, 1}));
  EXPECT_EQ(Data(Read("1 1 m 2 2 l 3 3 m f")->Get(0)), (std::vector<float>{0, 1, 1, 1, 2, 2}));
  EXPECT_EQ(Data(Read("0 0 m 1 1 l F")->Get(0)), Data(Read("0 0 m 1 1 l h f")->Get(0)));
  EXPECT_EQ(Read("f S n")->size(), 0);
  const Ref<_t_PDEContent> none = Read("0 0 1 1 re n");
  ASSERT_EQ(none->size(), 1);
  EXPECT_EQ(PaintOp(none->Get(0)), 0u);
}

TEST_F(ReaderTest, ClippingPathsGoIntoTheClipAndQRestoresIt) {
  Ref<_t_PDEContent> content = Read("0 0 5 5 re W n 1 1 2 2 re f");
  ASSERT_EQ(content->size(), 1);
  _t_PDEClip* clip = content->Get(0)->clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->size(), 1);
  EXPECT_EQ(PaintOp(clip->Get(0)), 2u);

  content = Read("0 0 5 5 re W* f");
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(PaintOp(content->Get(0)), 2u);
  EXPECT_EQ(content->Get(0)->clip(), nullptr);

  // W and n without a path leave the clip pending for the next path, which also paints.
  content = Read("W n 0 0 5 5 re f 1 1 1 1 re f");
  ASSERT_EQ(content->size(), 2);
  ASSERT_NE(content->Get(1)->clip(), nullptr);
  EXPECT_EQ(content->Get(1)->clip()->size(), 1);

  content = Read("0 0 9 9 re f q 0 0 5 5 re W n 1 1 2 2 re f Q 3 3 1 1 re f");
  ASSERT_EQ(content->size(), 3);
  EXPECT_EQ(content->Get(0)->clip(), nullptr);
  ASSERT_NE(content->Get(1)->clip(), nullptr);
  EXPECT_EQ(content->Get(2)->clip(), nullptr);

  // A clip that an element holds is copied before it changes.
  content = Read("0 0 5 5 re W n 1 1 2 2 re f 0 0 3 3 re W n 1 1 1 1 re f");
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(content->Get(0)->clip()->size(), 1);
  EXPECT_EQ(content->Get(1)->clip()->size(), 2);
}

// --- Graphics state and colour ---

TEST_F(ReaderTest, GraphicsStateOperatorsSetTheStateOfTheNextElement) {
  const Ref<_t_PDEContent> content =
      Read("2 0 0 2 10 10 cm 3 w 1 J 2 j 4 M 0.5 i [3 1] 2 d /Perceptual ri 0 0 1 1 re S");
  ASSERT_EQ(content->size(), 1);
  const PDEGraphicState& g = GState(content->Get(0));
  EXPECT_EQ(g.line_width, F(3));
  EXPECT_EQ(g.line_cap, 1);
  EXPECT_EQ(g.line_join, 2);
  EXPECT_EQ(g.miter_limit, F(4));
  EXPECT_EQ(g.flatness, F(0.5));
  EXPECT_EQ(g.dash.count, 2);
  EXPECT_EQ(g.dash.phase, F(2));
  EXPECT_EQ(g.dash.lengths[0], F(3));
  EXPECT_EQ(g.rendering_intent, atoms::Perceptual);
  EXPECT_EQ(g.was_set, 0x10u | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400);
  const double* m = content->Get(0)->GetMatrix();
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[4], 10);
  // An empty array is a solid line.
  EXPECT_EQ(GState(Read("[3] 0 d [] 0 d 0 0 1 1 re S")->Get(0)).dash.count, 0);
}

TEST_F(ReaderTest, ColoursOfEverySpace) {
  const std::string resources =
      "<</ColorSpace<</Sep[/Separation/Spot/DeviceCMYK 6 0 R]"
      "/DN[/DeviceN[/A/B/C]/DeviceRGB 6 0 R]/Lab[/Lab<</WhitePoint[1 1 1]>>]"
      "/PatRGB[/Pattern/DeviceRGB]/PatDN[/Pattern[/DeviceN[/A/B/C]/DeviceRGB 6 0 R]]"
      "/ICC8[/ICCBased 9 0 R]>>"
      "/Pattern<</P1 7 0 R/P2 8 0 R>>>>";
  const Strings more = {
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[1 1 1 1]/N 1>>",
      StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                   "/Resources<<>>",
                   "0 0 1 1 re f"),
      StreamObject("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                   "/Resources<<>>",
                   "0 0 1 1 re f"),
      StreamObject("/N 8", "")};
  Ref<_t_PDEContent> held;  // keeps what the colour lends
  const auto fill = [&](const std::string& ops) {
    held = Read(ops + " 0 0 1 1 re f", resources, more);
    EXPECT_EQ(held->size(), 1) << ops;
    return GState(held->Get(0)).fill;
  };
  const auto family = [](const PDEColorSpec& spec) {
    return PDEColorSpaceFullFamily(reinterpret_cast<_t_PDEColorSpace*>(spec.space)->family);
  };

  PDEColorSpec spec = fill("1.5 g");
  EXPECT_EQ(family(spec), atoms::DeviceGray);
  EXPECT_EQ(spec.value.color[0], 0x18000);
  spec = fill("1 0.5 0 rg");
  EXPECT_EQ(family(spec), atoms::DeviceRGB);
  EXPECT_EQ(spec.value.color[1], F(0.5));
  spec = fill("0 0 0 1 k");
  EXPECT_EQ(family(spec), atoms::DeviceCMYK);
  EXPECT_EQ(spec.value.color[3], F(1));
  spec = fill("/Sep cs");
  EXPECT_EQ(family(spec), atoms::Separation);
  EXPECT_EQ(spec.value.color[0], F(1));
  spec = fill("/Lab cs 50 10 -10 sc");
  EXPECT_EQ(family(spec), atoms::Lab);
  EXPECT_EQ(spec.value.color[2], F(-10));
  spec = fill("/DN cs 0.25 0.5 0.75 scn");
  EXPECT_EQ(family(spec), atoms::DeviceN);
  ASSERT_NE(spec.value.color_obj, nullptr);
  EXPECT_EQ(static_cast<_t_PDEDeviceNColors*>(spec.value.color_obj)->values[2], F(0.75));
  EXPECT_EQ(Skipped("/DN cs 0.25 0.5 scn", resources, more), kErrTooFewArguments);
  EXPECT_EQ(Skipped("/DN cs 1 1 1 1 scn", resources, more), kErrTooManyArguments);
  // Up to seven values are kept whatever the space; an operator that is left out changes nothing.
  spec = fill("0.2 0.4 0.5 sc");
  EXPECT_EQ(spec.value.color[0], F(0.2));
  EXPECT_EQ(spec.value.color[2], F(0.5));
  EXPECT_EQ(FirstLogged(), kNoError);
  spec = fill("0.7 g 1 2 3 4 5 6 7 8 sc");
  EXPECT_EQ(FirstLogged(), kErrTooManyArguments);
  EXPECT_EQ(spec.value.color[0], F(0.7));
  // A space of more components keeps them all as DeviceN colours too.
  spec = fill("/ICC8 cs 0 0 0 0 0 0 0.5 0.75 scn");
  EXPECT_EQ(FirstLogged(), kNoError);
  EXPECT_EQ(spec.value.color[6], F(0.5));
  ASSERT_NE(spec.value.color_obj, nullptr);
  EXPECT_EQ(static_cast<_t_PDEDeviceNColors*>(spec.value.color_obj)->values[7], F(0.75));
  EXPECT_EQ(Skipped("/ICC8 cs 0 0 0 0 0 0 0 0 0 scn", resources, more), kErrTooManyArguments);
  spec = fill("/DN cs 0.25 0.5 0.75 scn 1 scn");
  EXPECT_EQ(FirstLogged(), kErrTooFewArguments);
  EXPECT_EQ(static_cast<_t_PDEDeviceNColors*>(spec.value.color_obj)->values[2], F(0.75));

  // Both kinds of pattern: a coloured tiling takes only its name, an uncoloured one components.
  spec = fill("/Pattern cs /P1 scn");
  EXPECT_EQ(family(spec), atoms::Pattern);
  ASSERT_NE(spec.value.color_obj, nullptr);
  EXPECT_EQ(spec.value.color_obj->GetType(), kPDEPattern);
  spec = fill("/PatRGB cs 1 0 0 /P2 scn");
  ASSERT_NE(spec.value.color_obj, nullptr);
  EXPECT_EQ(spec.value.color_obj->GetType(), kPDEPattern);
  EXPECT_EQ(spec.value.color[0], F(1));
  spec = fill("/PatDN cs 0.5 0.5 0.5 /P2 scn");
  ASSERT_NE(spec.value.color_obj2, nullptr);
  EXPECT_EQ(spec.value.color_obj2->GetType(), kPDEDeviceNColors);
  EXPECT_EQ(Skipped("/P1 scn 0 0 1 1 re f", resources, more), kErrPDEUnknownColorSpace);

  // Stroke colours are their own.
  const Ref<_t_PDEContent> content = Read("/Sep CS 0.5 g 0 0 1 1 re B", resources, more);
  const PDEGraphicState& g = GState(content->Get(0));
  EXPECT_EQ(family(g.stroke), atoms::Separation);
  EXPECT_EQ(family(g.fill), atoms::DeviceGray);
  EXPECT_EQ(g.was_set, 0x1u | 0x2 | 0x4);
}

TEST_F(ReaderTest, ExtendedStatesWithASoftMaskCarryTheMatrixInForce) {
  // The element's state keeps the matrix that was in force when the mask came, in the record's
  // last bytes; a state without a new mask leaves it as it was.
  const auto mask_matrix = [](const PDEGraphicState& g) {
    KSFixedMatrix matrix;
    std::memcpy(&matrix, g.trailing, sizeof matrix);
    return std::vector<KSFixed>{matrix.a, matrix.b, matrix.c, matrix.d, matrix.h, matrix.v};
  };
  const std::string resources =
      "<</ExtGState<</GS1<</CA 0.5>>/GS2<</SMask<</S/Luminosity/G 6 0 R>>>>>>>>";
  const Strings more = {
      StreamObject("/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>", "0 0 1 1 re f")};
  Ref<_t_PDEContent> content = Read("/GS1 gs 0 0 1 1 re f", resources, more);
  const PDEGraphicState& plain = GState(content->Get(0));
  EXPECT_EQ(plain.was_set, 0x800u);
  ASSERT_NE(plain.ext_gstate, nullptr);
  EXPECT_FALSE(reinterpret_cast<_t_PDEExtGState*>(plain.ext_gstate)->has_matrix());
  EXPECT_EQ(mask_matrix(plain), (std::vector<KSFixed>{F(1), 0, 0, F(1), 0, 0}));

  content = Read("2 0 0 2 0 0 cm /GS1 gs /GS2 gs 0 0 1 1 re f", resources, more);
  const PDEGraphicState& masked = GState(content->Get(0));
  EXPECT_EQ(masked.was_set, 0x1800u);
  auto* state = reinterpret_cast<_t_PDEExtGState*>(masked.ext_gstate);
  ASSERT_TRUE(state->has_matrix());
  EXPECT_EQ(state->matrix().a, F(2));
  // What the first state set is carried into the second.
  EXPECT_EQ(CosValue(state->GetCosObjValue()).AsDict().FindNumber(atoms::CA), 0.5);

  content = Read("2 0 0 2 3 4 cm /GS2 gs 1 0 0 1 5 5 cm /GS1 gs q 0 0 1 1 re f Q", resources, more);
  EXPECT_EQ(mask_matrix(GState(content->Get(0))),
            (std::vector<KSFixed>{F(2), 0, 0, F(2), F(3), F(4)}));
}

// --- Resources ---

TEST_F(ReaderTest, ShadingsAndFormsBecomeElements) {
  const std::string resources =
      "<</Shading<</Sh0 6 0 R>>/XObject<</Fm0 8 0 R/Ps0 9 0 R/Bad 10 0 R/None 11 0 R"
      "/Ps1 12 0 R>>>>";
  const Strings more = {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function 7 0 R>>",
                        "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>",
                        StreamObject("/Subtype/Form/BBox[0 0 1 1]", "0 0 1 1 re f"),
                        StreamObject("/Subtype/PS", "%!"),
                        StreamObject("/Subtype/Other", ""),
                        StreamObject("/BBox[0 0 1 1]", "0 0 1 1 re f"),
                        StreamObject("/Subtype/Form/Subtype2/PS/BBox[0 0 1 1]", "0 0 1 1 re f")};
  const Ref<_t_PDEContent> content =
      Read("0 0 5 5 re W n /Sh0 sh 12 TL 2 0 0 2 0 0 cm /Fm0 Do /Ps0 Do", resources, more);
  ASSERT_EQ(content->size(), 3);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEShading);
  EXPECT_NE(content->Get(0)->clip(), nullptr);
  ASSERT_EQ(content->Get(1)->GetType(), kPDEForm);
  auto* form = static_cast<_t_PDEForm*>(content->Get(1));
  EXPECT_TRUE(form->made_by_reader());
  EXPECT_EQ(form->flags() & kPDEFormReadFlags, kPDEFormReadFlags);
  EXPECT_EQ(form->line_offset(), -12);
  EXPECT_EQ(form->GetMatrix()[0], 2);
  EXPECT_EQ(content->Get(2)->GetType(), kPDEPS);
  // As drawing reads them: one of another subtype or without one draws nothing, and a second
  // subtype says what the XObject is.
  EXPECT_EQ(Skipped("/Bad Do", resources, more), kErrUnknownXObjectType);
  // The log's text is the type, which the message shows in its place.
  KSErrorCode code = kNoError;
  char text[100] = "";
  PDDocErrLogGet(doc_, 0, &code, text, sizeof text);
  EXPECT_STREQ(text, "Other");
  // One that is not there is of no type.
  EXPECT_EQ(Skipped("/Gone Do", resources, more), kErrUnknownXObjectType);
  PDDocErrLogGet(doc_, 0, &code, text, sizeof text);
  EXPECT_STREQ(text, "(none)");
  const Ref<_t_PDEContent> others = Read("/Bad Do /None Do /Ps1 Do", resources, more);
  ASSERT_EQ(others->size(), 1);
  EXPECT_EQ(others->Get(0)->GetType(), kPDEPS);
}

// Text state and font are part of the graphics state, so a form's text may use the font in force.
TEST_F(ReaderTest, AFormStartsWithTheFontInForceWhereItIsDrawn) {
  const std::string resources = "<</Font<</F1 6 0 R>>/XObject<</Fm0 7 0 R>>>>";
  const Strings more = {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                        StreamObject("/Subtype/Form/BBox[0 0 9 9]/Resources<<>>", "BT (Hi) Tj ET")};
  const Ref<_t_PDEContent> content = Read("BT /F1 12 Tf ET /Fm0 Do", resources, more);
  ASSERT_EQ(content->size(), 1);
  auto* form = static_cast<_t_PDEForm*>(content->Get(0));
  ASSERT_NE(form->font(), nullptr);
  const Ref<_t_PDEContent> inside = form->GetContent();
  ASSERT_EQ(inside->size(), 1);
  EXPECT_EQ(inside->Get(0)->GetType(), kPDEText);
}

TEST_F(ReaderTest, GlyphMetricsGoOnTheContent) {
  PDEContentAttrs attrs = Read("500 0 d0")->attrs();
  EXPECT_EQ(attrs.flags, uint32_t{kPDEContentHasCharWidth});
  EXPECT_EQ(attrs.glyph_metrics[0], F(500));
  attrs = Read("500 0 -10 -20 490 700 d1")->attrs();
  EXPECT_EQ(attrs.flags, uint32_t{kPDEContentHasCacheDevice});
  EXPECT_EQ(attrs.glyph_metrics[3], F(-20));
  EXPECT_EQ(attrs.glyph_metrics[5], F(700));
}

_t_PDETextItem& RunOf(_t_PDEElement* element, int32_t run);

TEST_F(ReaderTest, RepairedDocumentsGetSubstitutesForWhatIsMissing) {
  Ref<_t_PDEContent> content =
      Read("/Missing cs 0 0 1 1 re f /Missing Do /Missing gs", "<<>>", {}, true);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(PDEColorSpaceFullFamily(
                reinterpret_cast<_t_PDEColorSpace*>(GState(content->Get(0)).fill.space)->family),
            atoms::DeviceRGB);
  EXPECT_EQ(Read("/Missing sh", "<</Shading<<>>>>", {}, true)->size(), 0);
  EXPECT_EQ(FirstLogged(), kNoError);
  // Without any Shading dictionary the shading is still a fault.
  EXPECT_EQ(Read("/Missing sh", "<<>>", {}, true)->size(), 0);
  EXPECT_EQ(FirstLogged(), kErrPDEShadingResource);

  // A missing font is drawn in the installed Helvetica, not embedded.
  content = Read("BT /Missing 10 Tf (a) Tj ET", "<<>>", {}, true);
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEText);
  auto* font = static_cast<_t_PDEFont*>(RunOf(content->Get(0), 0).font());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(AtomName(font->subtype()), "Type1");
  EXPECT_FALSE(font->IsEmbedded());
  EXPECT_NE(font->sys_font, nullptr);
  // Without the repair a font that is missing, or not a dictionary, or there but unreadable (a
  // CIDFont needs a descriptor) is stood in for, as drawing stands in for it, and the problem is
  // logged.
  const std::string unreadable =
      "<</Type/Font/Subtype/Type0/BaseFont/Bad/Encoding/Identity-H"
      "/DescendantFonts[<</Subtype/CIDFontType2/BaseFont/Bad>>]>>";
  for (const char* resources : {"<<>>", "<</Font<</Missing 7>>>>"}) {
    content = Read("BT /Missing 10 Tf (a) Tj ET", resources);
    EXPECT_EQ(FirstLogged(), kErrBadParameter) << resources;
    ASSERT_EQ(content->size(), 1) << resources;
    ASSERT_EQ(content->Get(0)->GetType(), kPDEText);
    EXPECT_NE(static_cast<_t_PDEFont*>(RunOf(content->Get(0), 0).font())->sys_font, nullptr);
  }
  content = Read("BT /Bad 10 Tf (a) Tj ET", "<</Font<</Bad" + unreadable + ">>>>");
  EXPECT_EQ(FirstLogged(), kErrBadParameter);
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEText);
  auto* stand_in = static_cast<_t_PDEFont*>(RunOf(content->Get(0), 0).font());
  EXPECT_NE(stand_in->sys_font, nullptr);
  // Written back, the text keeps the font that the file names.
  const CosDict written(stand_in->GetCosObjForDoc(PDDocGetCosDoc(doc_)));
  EXPECT_EQ(written.FindName(atoms::BaseFont).value_or(KSAtomNull), Intern("Bad"));
  constexpr int kCIDTrueTypeFonts = 4;  // the kind named C2_
  EXPECT_EQ(ResourceKind(*stand_in), kCIDTrueTypeFonts);

  // One stand-in is made for each such dictionary, however often it is set.
  content = Read(
      "BT /Bad 10 Tf (a) Tj /Other 9 Tf (b) Tj /Bad 12 Tf (c) Tj ET q BT /Bad 8 Tf (d) Tj ET Q",
      "<</Font<</Bad" + unreadable + "/Other<</Type/Font/Subtype/Type0/BaseFont/Other>>>>>>");
  std::vector<const void*> fonts;
  for (int32_t i = 0; i < content->size(); ++i) {
    auto* text = static_cast<_t_PDEText*>(content->Get(i));
    for (int32_t run = 0; run < text->num_runs(); ++run) fonts.push_back(text->Run(run).font());
  }
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_EQ(fonts[0], fonts[2]);
  EXPECT_EQ(fonts[0], fonts[3]);
  EXPECT_NE(fonts[0], fonts[1]);

  // A stand-in is in force under the content's name, so a real font named as the stand-in is
  // still set after it.
  content = Read("BT /Missing 10 Tf (a) Tj /Helvetica 10 Tf (b) Tj ET",
                 "<</Font<</Helvetica<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>");
  ASSERT_EQ(content->size(), 1);
  auto* text = static_cast<_t_PDEText*>(content->Get(0));
  ASSERT_EQ(text->num_runs(), 2);
  EXPECT_NE(text->Run(0).font(), text->Run(1).font());
  const CosDict real(
      static_cast<_t_PDEFont*>(text->Run(1).font())->GetCosObjForDoc(PDDocGetCosDoc(doc_)));
  EXPECT_EQ(real.FindName(atoms::BaseFont).value_or(KSAtomNull), Intern("Courier"));
}

// As drawing looks them up: a name that a form's own resources lack is found where the form is
// drawn, however far out, and the form's own entry comes first.
TEST_F(ReaderTest, AFormFindsWhatItsResourcesLackWhereItIsDrawn) {
  const std::string resources = "<</XObject<</Fm0 6 0 R/Im0 8 0 R>>/Font<</F1 9 0 R>>>>";
  const Strings more = {
      StreamObject("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</Fm1 7 0 R>>>>", "/Fm1 Do"),
      StreamObject("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</Im1 8 0 R>>>>",
                   "/Im0 Do /Im1 Do BT /F1 10 Tf (a) Tj ET /Gone Do"),
      StreamObject("/Subtype/Image/Width 2/Height 3/ColorSpace/DeviceGray/BitsPerComponent 8",
                   "abcdef"),
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"};
  const Ref<_t_PDEContent> content = Read("/Fm0 Do", resources, more);
  ASSERT_EQ(content->size(), 1);
  const Ref<_t_PDEContent> first = static_cast<_t_PDEForm*>(content->Get(0))->GetContent();
  ASSERT_EQ(first->size(), 1);
  ASSERT_EQ(first->Get(0)->GetType(), kPDEForm);
  const Ref<_t_PDEContent> inner = static_cast<_t_PDEForm*>(first->Get(0))->GetContent();
  ASSERT_EQ(inner->size(), 3);
  EXPECT_EQ(inner->Get(0)->GetType(), kPDEImage);
  EXPECT_EQ(inner->Get(1)->GetType(), kPDEImage);
  ASSERT_EQ(inner->Get(2)->GetType(), kPDEText);
  // The page's Courier, not a stand-in; a name that no scope has is still a failed operator.
  EXPECT_EQ(static_cast<_t_PDEFont*>(RunOf(inner->Get(2), 0).font())->sys_font, nullptr);
  EXPECT_EQ(FirstLogged(), kErrUnknownXObjectType);
}

// --- Text ---

constexpr const char* kFontResources =
    "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
    "/F2<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>";

_t_PDETextItem& RunOf(_t_PDEElement* element, int32_t run) {
  return static_cast<_t_PDEText*>(element)->Run(run);
}

// A simple font outside the standard fourteen that has no descriptor is read as the font it is,
// as drawing draws it: the Helvetica face of its style stands in for its metrics, and Helvetica's
// widths for widths it lacks. A caller's own request for such a font is still refused.
TEST_F(ReaderTest, AFontWithoutDescriptorIsReadWithMetricsThatStandIn) {
  struct Case {
    std::string entries;
    int16_t italic_angle, stem_v;
    double advance;
  };
  const std::string widths = "/FirstChar 97/LastChar 98/Widths[800 700]";
  const Case cases[] = {
      {"/TrueType/BaseFont/Tahoma", 0, 88, 5.56},
      {"/TrueType/BaseFont/Verdana-BoldItalic" + widths, -12, 140, 8},
      {"/Type1/BaseFont/Garamond-Bold", 0, 140, 5.56},
      {"/Type1/BaseFont/Frutiger-Italic" + widths, -12, 88, 8},
  };
  for (const Case& c : cases) {
    const std::string font = "<</Type/Font/Subtype" + c.entries + ">>";
    const Ref<_t_PDEContent> content =
        Read("BT /N 10 Tf (a) Tj (b) Tj ET", "<</Font<</N 6 0 R>>>>", {font});
    EXPECT_EQ(FirstLogged(), kErrBadFont) << c.entries;
    ASSERT_EQ(content->size(), 1) << c.entries;
    auto* text = static_cast<_t_PDEText*>(content->Get(0));
    ASSERT_EQ(text->num_runs(), 2) << c.entries;
    auto* own = static_cast<_t_PDEFont*>(text->Run(0).font());
    EXPECT_TRUE(own->HasStandInMetrics()) << c.entries;
    EXPECT_TRUE(CosObjEqual(own->cos_obj().handle(), Object(doc_, 6))) << "the file's own font";
    EXPECT_EQ(own->sys_font, nullptr) << c.entries;
    const PDEFontAttrs attrs = own->Attrs();
    EXPECT_EQ(std::tuple(attrs.italicAngle, attrs.stemV), std::tuple(c.italic_angle, c.stem_v))
        << c.entries;
    KSDoubleMatrix matrix;
    KSDoublePoint delta, advance, adjust;
    // Run 1 is moved on by the width of run 0's "a".
    text->Run(1).GetPlacement(&matrix, &delta, &advance, &adjust);
    EXPECT_NEAR(advance.h, c.advance, 1e-6) << c.entries;

    Load("", "<<>>", {font});
    const CosObj dict = Object(doc_, 6);
    EXPECT_RAISES(kErrBadParameter, _t_PDEFont::FindOrCreate(dict)) << c.entries;
  }
}

TEST_F(ReaderTest, ShowOperatorsAddOneRunForEachString) {
  Ref<_t_PDEContent> content = Read("BT /F1 10 Tf (ab) Tj (c) Tj ET", kFontResources);
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEText);
  auto* text = static_cast<_t_PDEText*>(content->Get(0));
  ASSERT_EQ(text->num_runs(), 2);
  KSDoubleMatrix matrix;
  KSDoublePoint delta, advance, adjust;
  text->Run(1).GetPlacement(&matrix, &delta, &advance, &adjust);
  // Helvetica's a and b are 556 units wide.
  EXPECT_NEAR(advance.h, 11.12, 1e-9);
  EXPECT_EQ(text->Run(0).text_state().font_size, F(10));

  // A number between two strings of TJ displaces the second run.
  content = Read("BT /F1 10 Tf 50 Tz [(a) -500 (b)] TJ ET", kFontResources);
  text = static_cast<_t_PDEText*>(content->Get(0));
  ASSERT_EQ(text->num_runs(), 2);
  text->Run(1).GetPlacement(&matrix, &delta, &advance, &adjust);
  EXPECT_NEAR(adjust.h, 2.5, 1e-6);
  // Reals as single precision, and an array's elements gone before the next array comes.
  content = Read("BT /F1 10 Tf 50 Tz [(a) -500.0 (b)] TJ [(c) 0.1] TJ ET [2 1] 0 d 0 0 m 1 1 l S",
                 kFontResources);
  ASSERT_EQ(content->size(), 2);
  text = static_cast<_t_PDEText*>(content->Get(0));
  ASSERT_EQ(text->num_runs(), 3);
  text->Run(1).GetPlacement(&matrix, &delta, &advance, &adjust);
  EXPECT_NEAR(adjust.h, 2.5, 1e-6);
  const PDEGraphicState dashed = GState(content->Get(1));
  ASSERT_EQ(dashed.dash.count, 2);
  EXPECT_EQ(dashed.dash.lengths[0], F(2));

  // Consecutive text objects with nothing between them share one element.
  content = Read("BT /F1 10 Tf (a) Tj ET BT (b) ' ET 0 0 1 1 re f BT (c) Tj ET", kFontResources);
  ASSERT_EQ(content->size(), 3);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(0))->num_runs(), 2);
  EXPECT_EQ(RunOf(content->Get(0), 1).GetLineCount(), 1);

  // Tf with the font in force changes only the size.
  content = Read("BT /F1 10 Tf (a) Tj /F1 12 Tf (b) Tj /F2 12 Tf (c) Tj ET", kFontResources);
  text = static_cast<_t_PDEText*>(content->Get(0));
  EXPECT_EQ(text->Run(0).font(), text->Run(1).font());
  EXPECT_NE(text->Run(1).font(), text->Run(2).font());
  EXPECT_EQ(Skipped("BT (a) Tj ET", kFontResources), kErrPDEWrongType);
  EXPECT_EQ(Skipped("BT /F1 1 Tf [(a) /x] TJ ET", kFontResources), kErrPDEWrongOperandType);
  EXPECT_EQ(Skipped("BT /F1 1 Tf [(a) [1] <</A 1>>] TJ ET", kFontResources),
            kErrPDEWrongOperandType);
}

// A text operator that fails keeps what it did before the failure: a TJ keeps the runs and the
// adjustments before its bad element, ' and " move to the next line (" sets its spacing) before
// they find no font, and a Tf without its operands changes nothing.
TEST_F(ReaderTest, ATextOperatorThatFailsKeepsWhatItDidBefore) {
  struct Case {
    const char* content;
    int runs;             // of the one text element; the last one shows "c"
    double origin;        // the horizontal offset of the last run's current point
    double adjust;        // its displacement
    double line;          // its line origin's vertical offset
    double char_spacing;  // and its text state's
    double word_spacing;
    double size;
  };
  const Case cases[] = {
      {"/F1 10 Tf [(a) /BOGUS (b)] TJ (c) Tj", 2, 5.56, 0, 0, 0, 0, 10},
      // The adjustment before the bad element stays pending for the next show.
      {"/F1 10 Tf [-500 /BOGUS] TJ (c) Tj", 1, 0, 5, 0, 0, 0, 10},
      {"/F1 10 Tf [(a) -500 (b) [1]] TJ (c) Tj", 3, 16.12, 0, 0, 0, 0, 10},
      {"/F1 10 Tf (a) Tj [(b) 1000000000000000000000000000000000000000000.0 (c)] TJ (c) Tj", 3,
       11.12, 0, 0, 0, 0, 10},
      // " without its word spacing is left out whole.
      {"/F1 10 Tf (a) Tj 5 (b) \" (c) Tj", 2, 5.56, 0, 0, 0, 0, 10},
      // Tf without its name.
      {"/F1 10 Tf 12 Tf (c) Tj", 1, 0, 0, 0, 0, 0, 10},
      // With no font yet, ' and " still move to the next line, and " sets the spacing.
      {"(x) ' /F1 10 Tf (c) Tj", 1, 0, 0, -12, 0, 0, 10},
      {"5 6 (x) \" /F1 10 Tf (c) Tj", 1, 0, 0, -12, 6, 5, 10},
      {"[(x) 5] TJ /F1 10 Tf (c) Tj", 1, 0, 0, 0, 0, 0, 10},
  };
  for (const Case& c : cases) {
    const std::string stream = std::string("BT 12 TL ") + c.content + " ET";
    const Ref<_t_PDEContent> content = Read(stream, kFontResources);
    EXPECT_NE(FirstLogged(), kNoError) << c.content;
    ASSERT_EQ(content->size(), 1) << c.content;
    auto* text = static_cast<_t_PDEText*>(content->Get(0));
    ASSERT_EQ(text->num_runs(), c.runs) << c.content;
    _t_PDETextItem& last = text->Run(c.runs - 1);
    KSDoubleMatrix matrix;
    KSDoublePoint delta, advance, adjust;
    last.GetPlacement(&matrix, &delta, &advance, &adjust);
    EXPECT_NEAR(advance.h, c.origin, 1e-6) << c.content;
    EXPECT_NEAR(adjust.h, c.adjust, 1e-6) << c.content;
    EXPECT_EQ(delta.v, c.line) << c.content;
    EXPECT_EQ(last.GetLineCount(), c.line == 0 ? 0 : 1) << c.content;
    EXPECT_EQ(last.text_len(), 1) << c.content;
    EXPECT_EQ(last.text_state().char_spacing, F(c.char_spacing)) << c.content;
    EXPECT_EQ(last.text_state().word_spacing, F(c.word_spacing)) << c.content;
    EXPECT_EQ(last.text_state().font_size, F(c.size)) << c.content;
  }
  // A show with no font adds no element, not even an empty text.
  const Ref<_t_PDEContent> content =
      Read("q BT /F1 10 Tf (a) Tj ET Q BT (x) Tj 3 Tr (y) Tj ET", kFontResources);
  EXPECT_EQ(FirstLogged(), kErrPDEWrongType);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(0))->num_runs(), 1);
}

// As drawing reads them, a line end stands between two parts, and a string may go on into the
// next one; a null part is no part.
TEST_F(ReaderTest, AStringGoesOnIntoTheNextStreamOfAnArray) {
  Load("", kFontResources, {StreamObject("", "BT /F1 10 Tf (Pot"), StreamObject("", "ato) Tj ET")});
  const CosArray parts = CosArray::New(doc_->cos, {Object(doc_, 6), CosValue(), Object(doc_, 7)});
  const Ref<_t_PDEContent> content = ReadObject(parts);
  EXPECT_EQ(FirstLogged(), kNoError);
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEText);
  EXPECT_EQ(RunOf(content->Get(0), 0).text_len(), 7);
  // A part that is no stream is left out, and the log says so.
  const CosArray damaged = CosArray::New(
      doc_->cos, {Object(doc_, 6), CosValue::Int(7), CosValue::Bool(true), Object(doc_, 7)});
  EXPECT_EQ(RunOf(ReadObject(damaged)->Get(0), 0).text_len(), 7);
  EXPECT_EQ(FirstLogged(), kErrBadContents);
}

TEST_F(ReaderTest, ClippingRenderModesAddTextToTheClip) {
  // Mode 7 only clips; mode 5 also paints.
  Ref<_t_PDEContent> content = Read("BT /F1 10 Tf 7 Tr (a) Tj ET 0 0 1 1 re f", kFontResources);
  ASSERT_EQ(content->size(), 1);
  ASSERT_NE(content->Get(0)->clip(), nullptr);
  ASSERT_EQ(content->Get(0)->clip()->size(), 1);
  EXPECT_EQ(content->Get(0)->clip()->Get(0)->GetType(), kPDEText);
  content = Read("BT /F1 10 Tf 5 Tr (a) Tj ET 0 0 1 1 re f", kFontResources);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEText);
  EXPECT_EQ(content->Get(1)->clip()->size(), 1);

  // Text shown after a text object that clipped is drawn under that clip, in an element of its
  // own; inside the clipping text object the clip is not in force yet.
  content = Read("BT /F1 10 Tf 4 Tr (a) Tj ET BT 0 Tr (b) Tj ET", kFontResources);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(content->Get(0)->clip(), nullptr);
  ASSERT_NE(content->Get(1)->clip(), nullptr);
  ASSERT_EQ(content->Get(1)->clip()->size(), 1);
  EXPECT_EQ(content->Get(1)->clip()->Get(0)->GetType(), kPDEText);
  content = Read("BT /F1 10 Tf 4 Tr (a) Tj 0 Tr (b) Tj ET 0 0 1 1 re f", kFontResources);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(0))->num_runs(), 2);
  EXPECT_EQ(content->Get(1)->clip()->size(), 1);

  // Each text object keeps its own clipping text; one that also clips by a path makes a group.
  content = Read("BT /F1 10 Tf 7 Tr (a) Tj ET BT (b) Tj ET 0 0 1 1 re f", kFontResources);
  EXPECT_EQ(content->Get(0)->clip()->size(), 2);
  content = Read("BT /F1 10 Tf 7 Tr (a) Tj 0 0 5 5 re W n ET 0 0 1 1 re f", kFontResources);
  ASSERT_EQ(content->size(), 1);
  _t_PDEClip* clip = content->Get(0)->clip();
  ASSERT_EQ(clip->size(), 1);
  ASSERT_EQ(clip->Get(0)->GetType(), kPDEGroup);
  EXPECT_EQ(clip->Get(0)->GetContent()->size(), 2);
}

// Text that only clips, where nothing comes to be clipped by it, stays in the content: an empty
// group holds its clip where it stood. A clip of paths alone that clips nothing goes.
TEST_F(ReaderTest, ClippingTextThatClipsNothingIsKept) {
  for (const char* text : {"q BT /F1 12 Tf 7 Tr 20 510 Td (A) Tj ET Q",
                           "BT /F1 12 Tf 7 Tr (A) Tj ET", "q BT /F1 12 Tf 7 Tr (A) Tj ET q Q"}) {
    const Ref<_t_PDEContent> content = Read(text, kFontResources);
    ASSERT_EQ(content->size(), 1) << text;
    _t_PDEElement* group = content->Get(0);
    ASSERT_EQ(group->GetType(), kPDEGroup) << text;
    EXPECT_EQ(group->GetContent()->size(), 0);
    ASSERT_NE(group->clip(), nullptr);
    ASSERT_EQ(group->clip()->size(), 1);
    EXPECT_EQ(group->clip()->Get(0)->GetType(), kPDEText);
  }
  EXPECT_EQ(Read("q 0 0 1 1 re W n Q")->size(), 0);
  // Once an element holds the clip, nothing more is added.
  EXPECT_EQ(Read("q BT /F1 12 Tf 7 Tr (A) Tj ET 0 0 1 1 re f Q", kFontResources)->size(), 1);
}

TEST_F(ReaderTest, UnderASoftMaskThatKnocksOutEachTextObjectStartsAnElement) {
  const std::string resources =
      "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"
      "/ExtGState<</GS2<</SMask<</S/Luminosity/G 6 0 R>>>>/GS3<</SMask<</S/Luminosity/G 6 0 R>>"
      "/TK false>>>>>>";
  const Strings more = {StreamObject("/Subtype/Form/BBox[0 0 1 1]", "0 0 1 1 re f")};
  Ref<_t_PDEContent> content =
      Read("/GS2 gs BT /F1 10 Tf (a) Tj ET BT (b) Tj (c) Tj ET", resources, more);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(0))->flag, 1);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(1))->flag, 0);
  EXPECT_EQ(static_cast<_t_PDEText*>(content->Get(1))->num_runs(), 2);
  EXPECT_EQ(Read("/GS3 gs BT /F1 10 Tf (a) Tj ET BT (b) Tj ET", resources, more)->size(), 1);
}

TEST_F(ReaderTest, TextObjectsScaleTheLineWidthByTheMatrix) {
  const Ref<_t_PDEContent> content =
      Read("2 0 0 2 0 0 cm BT 2 w 0 0 m 1 0 l S ET 5 5 m 1 1 l S", kFontResources);
  ASSERT_EQ(content->size(), 2);
  EXPECT_EQ(GState(content->Get(0)).line_width, F(4));
  EXPECT_EQ(GState(content->Get(1)).line_width, F(2));
}

// A matrix changed inside a text object scales the width as w set it, and the object's end gives
// that width back, wherever the matrix has gone.
TEST_F(ReaderTest, AMatrixChangedInsideATextObjectScalesTheWidthAsSet) {
  const struct {
    const char* content;
    double inside;  // the width of what the text object holds
    double after;   // of the path after it
  } cases[] = {
      {"5 w BT 2 0 0 2 0 0 cm 0 0 m 1 0 l S ET 0 0 m 9 0 l S", 10, 5},
      {"q 5 w BT 2 0 0 2 0 0 cm 0 0 m 1 0 l S ET 0 0 m 9 0 l S Q", 10, 5},
      {"2 0 0 2 0 0 cm 5 w BT 0.5 0 0 0.5 0 0 cm 0 0 m 1 0 l S ET 0 0 m 9 0 l S", 5, 5},
      {"BT 3 w 2 0 0 2 0 0 cm 0 0 m 1 0 l S ET 0 0 m 9 0 l S", 6, 3},
      {"BT 2 0 0 2 0 0 cm 3 w 0.5 0 0 0.5 0 0 cm 0 0 m 1 0 l S ET 0 0 m 9 0 l S", 3, 3},
      // A q and a Q that cross into the text object, which viewers honour too.
      {"2 0 0 2 0 0 cm 3 w q BT Q 0 0 m 1 0 l S ET 0 0 m 9 0 l S", 6, 3},
      {"2 0 0 2 0 0 cm 3 w BT q 0 0 m 1 0 l S ET Q 0 0 m 9 0 l S", 6, 3},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEContent> content = Read(c.content, kFontResources);
    ASSERT_EQ(content->size(), 2) << c.content;
    EXPECT_EQ(GState(content->Get(0)).line_width, F(c.inside)) << c.content;
    EXPECT_EQ(GState(content->Get(1)).line_width, F(c.after)) << c.content;
  }
}

// Text is shown through the text matrix and then the current matrix (ISO 32000-1, 9.4.4), and the
// text matrix and the line's start are no part of the graphics state (9.4.2). So a cm inside a text
// object, which viewers honour, changes what lies under the text matrix, and a Q inside one gives
// back the current matrix and the text state but leaves the text where it was moved.
TEST_F(ReaderTest, ACmOrAQInsideATextObjectKeepsTheTextMatrix) {
  const char* const kMoved =
      "1 0 0 1 3 0 cm BT /F1 10 Tf 1 0 0 1 20 20 Tm 2 0 0 2 0 0 cm (a) Tj 5 0 Td (b) Tj ET";
  const char* const kRestored =
      "BT /F1 10 Tf q 2 0 0 2 0 0 cm 1 0 0 1 50 50 Tm 7 0 Td /F1 20 Tf Q (a) Tj ET";
  const struct {
    const char* content;
    int32_t runs, run;
    KSDoubleMatrix shown;
    double line_start;
  } cases[] = {
      {kMoved, 2, 0, {2, 0, 0, 2, 43, 40}, 0},
      {kMoved, 2, 1, {2, 0, 0, 2, 43, 40}, 5},
      {kRestored, 1, 0, {1, 0, 0, 1, 50, 50}, 7},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEContent> content = Read(c.content, kFontResources);
    ASSERT_EQ(content->size(), 1) << c.content;
    auto* text = static_cast<_t_PDEText*>(content->Get(0));
    ASSERT_EQ(text->num_runs(), c.runs) << c.content;
    KSDoubleMatrix matrix;
    KSDoublePoint delta, advance, adjust;
    text->Run(c.run).GetPlacement(&matrix, &delta, &advance, &adjust);
    EXPECT_TRUE(KSDoubleMatrixEqual(&matrix, &c.shown))
        << c.content << ": " << matrix.a << " " << matrix.d << " " << matrix.h << " " << matrix.v;
    EXPECT_EQ(delta.h, c.line_start) << c.content;
    EXPECT_EQ(text->Run(c.run).text_state().font_size, F(10)) << c.content;
  }
}

// A run's dump gives the matrix of its line, where its first character stands before the run's
// advance along the line: the line's start that the reader keeps apart is part of it.
TEST_F(ReaderTest, ARunsDumpGivesTheMatrixOfItsLine) {
  const Ref<_t_PDEContent> content =
      Read("BT /F1 10 Tf 1 0 0 1 20 20 Tm 5 7 Td (a) Tj (b) Tj ET", kFontResources);
  ASSERT_EQ(content->size(), 1);
  auto* text = static_cast<_t_PDEText*>(content->Get(0));
  ASSERT_EQ(text->num_runs(), 2);
  for (int32_t run = 0; run < 2; ++run) {
    std::vector<std::string> lines;
    PDEObjectDump(
        reinterpret_cast<PDEObject>(PDETextGetItem(reinterpret_cast<PDEText>(text), run)), 0,
        [](PDEObject, const char* line, void* data) {
          static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &lines);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "matrix: 1.000000 0.000000 0.000000 1.000000 25.000000 27.000000\t");
  }
}

// --- Marked content ---

TEST_F(ReaderTest, MarkedContentBecomesNestedContainers) {
  Ref<_t_PDEContent> content =
      Read("/Span <</ActualText(x)>> BDC 0 0 1 1 re f EMC /A BMC /B BMC /P MP", "<<>>");
  ASSERT_EQ(content->size(), 2);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEContainer);
  auto* span = static_cast<_t_PDEContainer*>(content->Get(0));
  EXPECT_EQ(AtomName(span->tag), "Span");
  EXPECT_TRUE(span->is_inline);
  EXPECT_EQ(span->GetContent()->size(), 1);
  // Containers still open at the end close, nested.
  auto* a = static_cast<_t_PDEContainer*>(content->Get(1));
  ASSERT_EQ(a->GetType(), kPDEContainer);
  ASSERT_EQ(a->GetContent()->size(), 1);
  auto* b = static_cast<_t_PDEContainer*>(a->GetContent()->Get(0));
  ASSERT_EQ(b->GetType(), kPDEContainer);
  ASSERT_EQ(b->GetContent()->size(), 1);
  EXPECT_EQ(b->GetContent()->Get(0)->GetType(), kPDEPlace);

  // BMC forgives operands before its tag; a name of the Properties resources is looked up.
  content = Read("1 2 /T BMC EMC /OC /L1 BDC EMC", "<</Properties<</L1 6 0 R>>>>",
                 {"<</Type/OCG/Name(L)>>"});
  ASSERT_EQ(content->size(), 2);
  CosObj dict;
  KSBool is_inline = true;
  PDEContainerGetDict(reinterpret_cast<PDEContainer>(content->Get(1)), &dict, &is_inline);
  EXPECT_EQ(dict, Object(doc_, 6).handle());
  EXPECT_FALSE(is_inline);
}

TEST_F(ReaderTest, InlinePropertyListsGoWithTheLastElementThatHasThem) {
  Ref<_t_PDEContent> content = Read("/Span <</ActualText(x)>> BDC EMC /P <</MCID 1>> DP");
  ASSERT_EQ(content->size(), 2);
  const CosObj span = content->Get(0)->GetCosObjValue();
  const CosObj place = content->Get(1)->GetCosObjValue();
  ASSERT_EQ(CosObjGetType(span), kCosDict);
  ASSERT_EQ(CosObjGetType(place), kCosDict);
  // A copy has a list of its own, and a place shares the list that it copies.
  Ref<_t_PDEElement> copy = content->Get(0)->Copy(0);
  const CosObj copied = copy->GetCosObjValue();
  Ref<_t_PDEElement> place_copy = content->Get(1)->Copy(0);
  // A list that something else has taken stays with it.
  const CosObj holder = CosNewArray(doc_->cos, false, 1);
  CosArrayPut(holder, 0, place);
  content = nullptr;
  EXPECT_EQ(CosObjGetType(span), kCosNull);
  EXPECT_EQ(CosObjGetType(copied), kCosDict);
  EXPECT_EQ(CosIntegerValue(CosDictGet(CosArrayGet(holder, 0), KSAtomFromString("MCID"))), 1);
  EXPECT_EQ(place_copy->GetCosObjValue(), place);
  copy = nullptr;
  EXPECT_EQ(CosObjGetType(copied), kCosNull);
  place_copy = nullptr;
  CosObjDestroy(holder);
}

TEST_F(ReaderTest, MarkedContentThatOnlyClipsMovesIntoTheClip) {
  Ref<_t_PDEContent> content = Read("/OC /L1 BDC 0 0 5 5 re W n EMC 1 1 1 1 re f",
                                    "<</Properties<</L1 6 0 R>>>>", {"<</Type/OCG/Name(L)>>"});
  ASSERT_EQ(content->size(), 1);
  _t_PDEClip* clip = content->Get(0)->clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->size(), 1);
  ASSERT_EQ(clip->Get(0)->GetType(), kPDEContainer);
  const Ref<_t_PDEContent> inside = clip->Get(0)->GetContent();
  ASSERT_EQ(inside->size(), 1);
  EXPECT_EQ(inside->Get(0)->GetType(), kPDEPath);

  // A place between two clipping paths keeps its position.
  content = Read("/OC BMC 0 0 5 5 re W n /P MP 1 1 3 3 re W n EMC 1 1 1 1 re f");
  ASSERT_EQ(content->size(), 1);
  const Ref<_t_PDEContent> three = content->Get(0)->clip()->Get(0)->GetContent();
  ASSERT_EQ(three->size(), 3);
  EXPECT_EQ(three->Get(0)->GetType(), kPDEPath);
  EXPECT_EQ(three->Get(1)->GetType(), kPDEPlace);
  EXPECT_EQ(three->Get(2)->GetType(), kPDEPath);

  // What moves into the clip leaves its own clip behind, which may be that same clip.
  content = Read("0 0 9 9 re W n /OC BMC 0 0 5 5 re W n /P MP /Q BMC EMC EMC 1 1 1 1 re f");
  ASSERT_EQ(content->size(), 1);
  const Ref<_t_PDEContent> moved = content->Get(0)->clip()->Get(1)->GetContent();
  ASSERT_EQ(moved->size(), 3);
  for (int32_t i = 0; i < moved->size(); ++i) EXPECT_EQ(moved->Get(i)->clip(), nullptr);

  // A container that paints stays in the content, with the clip in force where it began.
  content = Read("0 0 5 5 re W n /X BMC 1 1 1 1 re f EMC");
  ASSERT_EQ(content->size(), 1);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEContainer);
  EXPECT_NE(content->Get(0)->clip(), nullptr);
}

// What a sequence that joins the clip holds, to any depth, is clipped by nothing: the clip it held
// would otherwise hold itself through it, and never be let go.
TEST_F(ReaderTest, NothingInAClipIsClippedByTheClipThatHoldsIt) {
  const Ref<_t_PDEContent> content =
      Read("/A BMC 0 0 5 5 re W n /B BMC /P MP EMC EMC 1 1 1 1 re f");
  ASSERT_EQ(content->size(), 1);
  _t_PDEClip* clip = content->Get(0)->clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->size(), 1);
  const Ref<_t_PDEContent> a = clip->Get(0)->GetContent();
  ASSERT_EQ(a->size(), 2);
  EXPECT_EQ(a->Get(0)->GetType(), kPDEPath);
  ASSERT_EQ(a->Get(1)->GetType(), kPDEContainer);
  EXPECT_EQ(a->Get(1)->clip(), nullptr);
  const Ref<_t_PDEContent> b = a->Get(1)->GetContent();
  ASSERT_EQ(b->size(), 1);
  EXPECT_EQ(b->Get(0)->GetType(), kPDEPlace);
  EXPECT_EQ(b->Get(0)->clip(), nullptr);
}

// Marked content deeper than the limit ends the innermost sequence and is read in its place, so
// that each keeps its tag and properties, and it need not be closed (a printer's writer leaves
// hundreds open); saved states past the limit are left out.
TEST_F(ReaderTest, LevelsAndSavedStatesPastTheLimitsAreReadWithoutThem) {
  std::string deep;
  for (int i = 0; i < 415; ++i) deep += "/P <</MCID " + std::to_string(i) + ">> BDC ";
  // The MCIDs of the containers, depth first.
  const std::function<void(const Ref<_t_PDEContent>&, std::vector<int32_t>&)> mcids =
      [&](const Ref<_t_PDEContent>& level, std::vector<int32_t>& found) {
        for (int32_t i = 0; i < level->size(); ++i) {
          if (level->Get(i)->GetType() != kPDEContainer) continue;
          const CosValue properties(level->Get(i)->GetCosObjValue());
          found.push_back(static_cast<int32_t>(
              properties.AsDict().FindInt(KSAtomFromString("MCID")).value_or(-1)));
          mcids(level->Get(i)->GetContent(), found);
        }
      };
  std::vector<int32_t> all(415);
  std::iota(all.begin(), all.end(), 0);
  std::vector<int32_t> found;
  mcids(Read(deep + "0 0 1 1 re f"), found);
  EXPECT_EQ(found, all);
  // The depth of the last element, through the last elements of containers.
  const auto depth_of_last = [](Ref<_t_PDEContent> level) {
    int depth = 0;
    while (level->size() > 0 && level->Get(level->size() - 1)->GetType() == kPDEContainer) {
      level = level->Get(level->size() - 1)->GetContent();
      ++depth;
    }
    EXPECT_EQ(level->Get(level->size() - 1)->GetType(), kPDEPath);
    return depth;
  };
  EXPECT_EQ(depth_of_last(Read(deep + "0 0 1 1 re f")), limits::kContentNesting - 1);
  EXPECT_EQ(FirstLogged(), kErrTooComplex);
  // The EMCs of the levels left out close those first.
  std::string closes;
  for (int i = 0; i < 415 - (limits::kContentNesting - 1) + 1; ++i) closes += "EMC ";
  EXPECT_EQ(depth_of_last(Read(deep + closes + "0 0 1 1 re f")), limits::kContentNesting - 2);

  std::string saves;
  for (size_t i = 0; i <= limits::kSavedGraphicsStates; ++i) saves += "q ";
  EXPECT_EQ(Skipped(saves + "0 0 1 1 re f"), kErrTooComplex);
  EXPECT_EQ(Skipped(saves.substr(2)), kNoError);

  // Operands that no operator takes are let go past as many as drawing keeps waiting.
  std::string numbers;
  for (size_t i = 0; i < limits::kWaitingOperands; ++i) numbers += "1 ";
  const Ref<_t_PDEContent> read = Read(numbers + "n 0 0 1 1 re f");
  EXPECT_EQ(FirstLogged(), kErrTooComplex);
  ASSERT_EQ(read->size(), 1);
  EXPECT_EQ(Data(read->Get(0)), (std::vector<float>{5, 0, 0, 1, 1}));
}

// --- Inline images ---

TEST_F(ReaderTest, InlineImagesAreReadWithTheirData) {
  const auto family = [](_t_PDEElement* element) {
    _t_PDEColorSpace* space = static_cast<_t_PDEImage*>(element)->color_space();
    return space ? PDEColorSpaceFullFamily(space->family) : KSAtomNull;
  };
  Ref<_t_PDEContent> content =
      Read("BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI BI /W 1 /H 1 /CS /RGB /BPC 8 ID abc EI");
  ASSERT_EQ(content->size(), 2);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEImage);
  auto* image = static_cast<_t_PDEImage*>(content->Get(0));
  EXPECT_TRUE(image->is_inline());
  EXPECT_EQ(image->data_length(), 2u);
  EXPECT_EQ(family(content->Get(0)), atoms::DeviceGray);
  EXPECT_EQ(family(content->Get(1)), atoms::DeviceRGB);

  // The filters end the data, whatever length the dictionary claims.
  content = Read("BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx /L 2 ID 01\n02> EI");
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(static_cast<_t_PDEImage*>(content->Get(0))->data_length(), 2u);

  // A stencil mask paints in the fill colour in force.
  content = Read("1 0 0 rg BI /W 8 /H 1 /IM true ID \xff EI");
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(family(content->Get(0)), atoms::DeviceRGB);
  EXPECT_EQ(static_cast<_t_PDEImage*>(content->Get(0))->color_value().color[0], F(1));
  // ImageMask says so before its abbreviation, as for the image itself.
  content = Read("1 0 0 rg BI /W 8 /H 1 /IM false /ImageMask true ID \xff EI");
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(family(content->Get(0)), atoms::DeviceRGB);
  EXPECT_EQ(static_cast<_t_PDEImage*>(content->Get(0))->data_length(), 1u);

  // One stray token may stand before EI; data one byte short take the marker's first byte.
  EXPECT_EQ(Read("BI /W 3 /H 1 /CS /G /BPC 8 ID abc x EI")->size(), 1);
  EXPECT_EQ(Skipped("BI /W 5 /H 1 /CS /G /BPC 8 ID abc EI"), kErrPDEImageData);
  // The reading goes on after the EI of data that end early, and takes nothing of them.
  content = Read(
      "BI /W 3 /H 1 /CS /G /BPC 8 ID ab"
      "EI 0 0 9 9 re f");
  EXPECT_EQ(FirstLogged(), kErrPDEImageData);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEPath);
}

// The line end between two parts of an array is no pixel: an image's data and its EI come from
// the part where it began.
TEST_F(ReaderTest, AnInlineImageEndsInThePartOfTheContentsWhereItBegan) {
  const auto read_parts = [&](const std::string& first, const std::string& second) {
    Load("", "<<>>", {StreamObject("", first), StreamObject("", second)});
    return ReadObject(CosArray::New(doc_->cos, {Object(doc_, 6), Object(doc_, 7)}));
  };
  const std::string image = "BI /W 2 /H 1 /CS /G /BPC 8 ID ";
  Ref<_t_PDEContent> content = read_parts(image, "\x11\x22 EI 0 0 5 5 re f");
  EXPECT_EQ(FirstLogged(), kErrPDEImageData);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEPath);
  // Its EI too.
  EXPECT_EQ(read_parts(image + "\x11\x22", "EI 0 0 5 5 re f")->size(), 1);
  EXPECT_EQ(FirstLogged(), kErrPDEImageData);
  content = read_parts(image + "\x11\x22 EI", "0 0 5 5 re f");
  EXPECT_EQ(FirstLogged(), kNoError);
  ASSERT_EQ(content->size(), 2);
  ASSERT_EQ(content->Get(0)->GetType(), kPDEImage);
  uint8_t pixels[2] = {};
  static_cast<_t_PDEImage*>(content->Get(0))->GetData(0, pixels);
  EXPECT_EQ(pixels[0], 0x11);
  EXPECT_EQ(pixels[1], 0x22);
}

// Data that their filters cannot decode cost only their image, and the log says so.
TEST_F(ReaderTest, AnInlineImageWhoseFiltersFailIsNotedInTheLog) {
  for (const char* filters : {"[/AHx /DCT]", "/DCT", "[/AHx /Fl]"}) {
    const Ref<_t_PDEContent> content = Read(std::string("BI /W 2 /H 2 /CS /G /BPC 8 /F ") +
                                            filters + " ID 0102030405060708> EI 0 0 9 9 re f");
    EXPECT_NE(FirstLogged(), kNoError) << filters;
    ASSERT_EQ(content->size(), 1) << filters;
    EXPECT_EQ(content->Get(0)->GetType(), kPDEPath) << filters;
  }
}

// Data that claim more than the whole stream holds are read to its end; the reading goes back to
// find their EI, and what follows is kept.
TEST_F(ReaderTest, AnInlineImageLongerThanItsStreamCostsOnlyItself) {
  const Ref<_t_PDEContent> content =
      Read("BI /W 100 /H 1 /CS /G /BPC 8 ID ab EI 1 0 0 rg 0 0 5 5 re f");
  EXPECT_EQ(FirstLogged(), kErrPDEImageData);
  ASSERT_EQ(content->size(), 1);
  EXPECT_EQ(content->Get(0)->GetType(), kPDEPath);
}

// --- Type 3 fonts ---

TEST_F(ReaderTest, Type3FontsWithoutResourcesGetThoseTheirGlyphsName) {
  const std::string resources = "<</Font<</T3 6 0 R/Own 8 0 R>>/XObject<</Im1 9 0 R/Direct<<>>>>>>";
  const Strings more = {
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<</a 7 0 R>>"
      "/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1]>>",
      StreamObject("", "1 0 d0 BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI /Im1 Do /Direct Do"),
      "<</Type/Font/Subtype/Type3/Resources<<>>/CharProcs<</a 7 0 R>>>>",
      StreamObject("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                   "\x7f")};
  Read("", resources, more);
  const CosDict repaired = Object(doc_, 6).AsDict().FindDict(atoms::Resources);
  ASSERT_TRUE(repaired);
  EXPECT_TRUE(repaired.IsIndirect());
  const CosDict xobjects = repaired.FindDict(atoms::XObject);
  EXPECT_TRUE(xobjects.IsIndirect());
  EXPECT_EQ(xobjects.Get("Im1"), Object(doc_, 9));
  // Only indirect objects are shared; a font with resources of its own stays as it is.
  EXPECT_FALSE(xobjects.Has("Direct"));
  EXPECT_EQ(Object(doc_, 8).AsDict().FindDict(atoms::Resources).Count(), 0);
}

// The scan steps over an inline image by its size: one component for an Indexed image, and the
// ASCII filters' data as they stand.
TEST_F(ReaderTest, GlyphProceduresAreScannedPastTheirInlineImages) {
  for (const char* image : {"/CS [/I /RGB 1 <FF000000FF00>] /BPC 8 ID \x01\x02",
                            "/ColorSpace [/Indexed /DeviceCMYK 0 <00000000>] /BPC 8 ID \x01\x02",
                            "/CS /G /BPC 8 /F /AHx ID 0102>"}) {
    const Strings more = {
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<</a 7 0 R>>"
        "/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1]>>",
        StreamObject("", std::string("1 0 d0 BI /W 2 /H 1 ") + image + " EI /Im1 Do"), "<<>>",
        StreamObject("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                     "\x7f")};
    Read("", "<</Font<</T3 6 0 R>>/XObject<</Im1 9 0 R>>>>", more);
    const CosDict repaired = Object(doc_, 6).AsDict().FindDict(atoms::Resources);
    EXPECT_EQ(repaired.FindDict(atoms::XObject).Get("Im1"), Object(doc_, 9)) << image;
  }
}

TEST_F(ReaderTest, AGlyphProcedureThatCannotBeReadKeepsWhatItNamedBefore) {
  const Strings more = {
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<</a 7 0 R>>"
      "/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1]>>",
      StreamObject("", "1 0 d0 /Im1 Do (unended"), "<<>>",
      StreamObject("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                   "\x7f")};
  testing::internal::CaptureStderr();
  Read("", "<</Font<</T3 6 0 R>>/XObject<</Im1 9 0 R>>>>", more);
  const std::string diagnostic = testing::internal::GetCapturedStderr();
  const CosDict repaired = Object(doc_, 6).AsDict().FindDict(atoms::Resources);
  EXPECT_EQ(repaired.FindDict(atoms::XObject).Get("Im1"), Object(doc_, 9));
  EXPECT_NE(diagnostic.find("HANDLER "), std::string::npos) << diagnostic;
  EXPECT_EQ(FirstLogged(), kNoError);
}

}  // namespace
}  // namespace zolf::test
