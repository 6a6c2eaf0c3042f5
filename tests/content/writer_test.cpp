/*
 * Checks the text of the content streams and the resource dictionaries that PDEContentToCosObj
 * makes from contents built in memory. A test gets a small document and an empty content, adds
 * paths, texts, images, forms or markers to it, sets their matrices, clips and states, and then
 * writes. The stream is compared with the expected operators as exact text, so blanks and line
 * ends count too. The names found in the stream are then looked up in the resources. Objects are
 * counted by reference: what a test creates it releases, unless a helper takes the reference over.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/model/clip.h"
#include "content/model/containers.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/writer/content_writer.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_shadings.h"
#include "zolf/content_text.h"
#include "zolf/content_writer.h"
#include "zolf/cos_doc.h"
#include "zolf/file_sys.h"

namespace zolf::test {
namespace {

// Converts to 16.16 fixed point: F(1.5) is 98304. The cast drops what lies below 1/65536 instead
// of rounding, so expected texts rest on values that are exact in binary or survive the cut. The
// product has to fit KSFixed, which rules out values of 32768 and more.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

// Strings and arrays among the entries have to be made in the same doc beforehand, as the calls in
// the tests do, because Put gets finished values.
CosObj Dict(CosDoc doc, std::initializer_list<std::pair<const char*, CosValue>> entries) {
  const CosDict dict = CosDict::New(doc);
  for (const auto& [key, value] : entries) dict.Put(key, value);
  return dict;
}

// One path operator with its numbers in the operator's own order. Path copies the values into an
// array of six, so a segment may give at most six; those it leaves out become 0.
struct Segment {
  uint32_t op;
  std::vector<double> values;
};

// Holds what the tests share: the document, the content being built and the results of the last
// Write. Tests that loop over cases put a new content into content_ for each one, so that elements
// of one case do not show up in the text of the next.
class WriterTest : public ContentTest {
 protected:
  void SetUp() override {
    // The first string becomes object 4, the second 5 and so on up to 18 for the last. Tests fetch
    // objects by these numbers, and the strings refer to each other by them, as the shading does
    // with 5 0 R. A new string therefore belongs at the end; one put in between would shift what
    // follows it.
    doc_ = OpenObjects(
        {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function 5 0 R>>",
         "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>",
         StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 m"),
         "<</Type/ExtGState/CA 0.5>>", "<</Type/ExtGState/TK false>>", "<</MCID 3>>",
         "[/Separation/Spot/DeviceCMYK 5 0 R]", "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         "<</Space[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>", "[/CalRGB<</WhitePoint[0.95 1 1.09]>>]",
         "<</ColorSpace<</DefaultRGB 13 0 R>>/Font<</F9 11 0 R>>>>",
         "<</ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>>>",
         StreamObject("/N 8", ""), "[/ICCBased 16 0 R]",
         "<</ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[0.95 1 1.09]>>]"
         "/CS0[/Separation/Spot/DeviceCMYK 5 0 R]>>>>"});
    // Adopt takes over the reference that comes with creation, so no test releases content_
    // itself. Giving content_ a new value lets go of the former content.
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  }

  // Appends the element, and gives up the caller's reference.
  template <class T>
  T* Add(T* element, PDEContent into = nullptr) {
    PDEContent content = into ? into : content_.get();
    // The index names the element to insert after. The count less one appends, and for an empty
    // content it is -1, which puts the element first.
    PDEContentAddElem(content, PDEContentGetNumElems(content) - 1,
                      reinterpret_cast<PDEElement>(element));
    // The content holds a reference of its own by now, so the returned pointer stays good while
    // the element is in the content. Callers use that to set a matrix, clip or state after adding.
    PDERelease(reinterpret_cast<PDEObject>(element));
    return element;
  }

  static PDEPath Path(const std::vector<Segment>& segments, uint32_t paint) {
    PDEPath path = PDEPathCreate();
    for (const Segment& s : segments) {
      // PDEPathAddSegment takes six numbers whatever the operator, so the array starts at zero and
      // a close, which has none, passes six zeros.
      KSFixed v[6] = {};
      for (size_t i = 0; i < s.values.size(); ++i) v[i] = F(s.values[i]);
      PDEPathAddSegment(path, s.op, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    PDEPathSetPaintOp(path, paint);
    // The caller owns the new path and either hands it to Add, which takes the reference, or
    // releases it after use, as the clip tests do.
    return path;
  }
  static PDEPath Rect(double x, double y, double w, double h, uint32_t paint = kPDEFill) {
    return Path({{kPDERect, {x, y, w, h}}}, paint);
  }

  // A rectangle filled with `values` in `space`, whose reference it takes.
  void AddFilledRect(PDEColorSpace space, const std::vector<double>& values) {
    PDEGraphicState gs;
    PDEDefaultGState(&gs, sizeof gs);
    // The default state comes with references to both of its colour spaces. The one for filling is
    // given up before `space` takes its place, or it would leak.
    PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
    gs.fill.space = space;
    for (size_t i = 0; i < values.size(); ++i) gs.fill.value.color[i] = F(values[i]);
    // Marks the fill colour alone as set by this state, so the expected texts have a colour line
    // and no line width, join or dash.
    gs.was_set = kParamFill;
    PDEPath path = Add(Rect(0, 0, 1, 1));
    PDEElementSetGState(reinterpret_cast<PDEElement>(path), &gs, sizeof gs);
    // Gives up the reference passed in as `space` together with the default one for stroking. The
    // element is written long after this, so it lives on references of its own.
    PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
    PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  }
  // Gives the first component only; the others stay as PDEDefaultGState leaves them. With a value
  // of 1 in a space of three components the stream has 1 0 0. The space created here goes to the
  // other overload, which releases it.
  void AddFilledRect(CosObj space, double value) {
    AddFilledRect(PDEColorSpaceCreateFromCosObj(&space), {value});
  }

  // A text element of one run in Helvetica at `size`, its text matrix translated to (x, y).
  PDEText Text(std::string_view bytes, double x, double y, double size = 12,
               int32_t render_mode = 0) {
    PDEText text = PDETextCreate();
    AddRun(text, bytes, x, y, size, render_mode);
    return text;
  }
  void AddRun(PDEText text, std::string_view bytes, double x, double y, double size = 12,
              int32_t render_mode = 0, const PDEGraphicState* gs = nullptr) {
    const CosObj dict = Object(doc_, 11);
    // The Ref drops this reference on return, so the run has to keep the font alive by itself
    // until the content is written.
    const Ref<_t_PDEFont> font = PDEFontFromCosObj(dict);
    PDETextState ts = {0, 0, 0, render_mode, F(size), 100 << 16, 0};
    const KSFixedMatrix matrix = {F(1), 0, 0, F(1), F(x), F(y)};
    // The number of runs so far is the index of the new one, so runs are kept in the order of the
    // calls. Without a state the size passed is 0 to match the null pointer.
    PDETextAdd(text, kPDETextByRun, PDETextGetNumRuns(text),
               reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
               font.get(), gs, gs ? sizeof *gs : 0, &ts, sizeof ts, &matrix, nullptr);
  }

  // Leaves the stream and the resources in contents_ and resources_, which the next call replaces,
  // so checks on them concern the latest write. ReadAll decodes, and the text returned is
  // therefore the same with filters and without. Tests that write into resources they already have
  // call PDEContentToCosObj themselves, since those go in through the last argument.
  std::string Write(uint32_t flags = 0, const PDEFilterArray* filters = nullptr) {
    PDEContentToCosObj(content_.get(), flags, nullptr, 0, doc_->cos, filters, &contents_,
                       &resources_);
    return std::string(AsChars(CosStream(contents_).ReadAll()));
  }

  PDDoc doc_ = nullptr;
  Ref<_t_PDEContent> content_;
  // Both are null until the first write, and afterwards are handles to objects in doc_.
  CosObj contents_ = kCosNullObj;
  CosObj resources_ = kCosNullObj;
};

TEST_F(WriterTest, AnEmptyContentGivesAnEmptyStream) {
  EXPECT_EQ(Write(), "");
  // Nothing is painted, so there are no procedure sets to name, yet the resources are still a
  // dictionary that belongs to the document.
  EXPECT_FALSE(CosDict(resources_).Has(atoms::ProcSet));
  EXPECT_TRUE(CosValue(contents_).IsIndirect());
  EXPECT_EQ(CosValue(resources_).Doc(), doc_->cos);
}

TEST_F(WriterTest, RefusesWhatIsNoContentAndMissingOuts) {
  CosObj contents, resources;
  // A path is a genuine PDE object of another type, so the call has to look at the object's type
  // and not only at whether the pointer is null.
  PDEPath path = PDEPathCreate();
  EXPECT_RAISES(kErrPDEWrongType, PDEContentToCosObj(reinterpret_cast<PDEContent>(path), 0, nullptr,
                                                     0, doc_->cos, nullptr, &contents, &resources));
  // The out argument that is given is the null object afterwards, whichever is missing.
  const CosObj stale = CosValue::Int(7);
  // The outs start as the integer 7. Had they been null from the start, finding null afterwards
  // would not show that the failing call had cleared them.
  resources = stale;
  EXPECT_RAISES(kErrBadParameter, PDEContentToCosObj(content_.get(), 0, nullptr, 0, doc_->cos,
                                                     nullptr, nullptr, &resources));
  EXPECT_TRUE(CosValue(resources).IsNull());
  contents = stale;
  EXPECT_RAISES(kErrBadParameter, PDEContentToCosObj(content_.get(), 0, nullptr, 0, doc_->cos,
                                                     nullptr, &contents, nullptr));
  EXPECT_TRUE(CosValue(contents).IsNull());
  // A Cos document without a PDDoc has no page-editing record to name resources in.
  const CosDoc bare = CosDocCreate(0);
  Add(Rect(1, 1, 2, 2));
  contents = resources = stale;
  EXPECT_RAISES(kErrBadParameter, PDEContentToCosObj(content_.get(), 0, nullptr, 0, bare, nullptr,
                                                     &contents, &resources));
  EXPECT_TRUE(CosValue(contents).IsNull());
  EXPECT_TRUE(CosValue(resources).IsNull());
  CosDocClose(bare);
  PDERelease(reinterpret_cast<PDEObject>(path));
}

TEST_F(WriterTest, PathsKeepTheirCoordinatesAndArePainted) {
  // The paint bits choose the closing operator: stroke alone gives S, fill f, stroke with fill and
  // even-odd B*. The rectangle with 0 ends in n, which closes the path without painting it.
  Add(Path({{kPDEMoveTo, {0, 0}}, {kPDELineTo, {10, 5.5}}}, kPDEStroke));
  Add(Path({{kPDEMoveTo, {100, 200}}, {kPDELineTo, {110, 200}}, {kPDEClosePath, {}}},
           kPDEStroke | kPDEFill | kPDEEoFill));
  Add(Rect(1, 2, 3, 4, 0));
  // The v and y curves have four numbers each. Path still passes six, and the two zeros at the end
  // must not reach the stream.
  Add(Path({{kPDEMoveTo, {1, 1}},
            {kPDECurveTo, {1, 2, 3, 4, 5, 6}},
            {kPDECurveToV, {2, 2, 3, 3}},
            {kPDECurveToY, {4, 4, 5, 5}}},
           kPDEFill));
  EXPECT_EQ(Write(),
            "0 0 m\n10 5.5 l\nS\n"
            "100 200 m\n110 200 l\nh\nB*\n"
            "1 2 3 4 re\nn\n"
            "1 1 m\n1 2 3 4 5 6 c\n2 2 3 3 v\n4 4 5 5 y\nf\n");
}

TEST_F(WriterTest, OneLineWithFlag400AndFiveDecimalsWith200) {
  // 1.5078125 is 98816 / 65536 exactly, so the conversion loses nothing and the difference comes
  // from writing alone: three decimals round up to 1.508, five round down to 1.50781. The flag for
  // one line turns line ends into blanks, the last one included.
  Add(Path({{kPDEMoveTo, {0, 0}}, {kPDELineTo, {1.5078125, 2}}}, kPDEFill));
  EXPECT_EQ(Write(kPDEContentWriteOneLine), "0 0 m 1.508 2 l f ");
  EXPECT_EQ(Write(kPDEContentWriteFivePlaces), "0 0 m\n1.50781 2 l\nf\n");
}

TEST_F(WriterTest, GraphicsStateChangesAreWrittenOnce) {
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  gs.line_width = F(2);
  gs.line_join = 1;
  // The count says how many of the lengths are in use. The phase keeps its default, which is the 0
  // after the bracket in the text.
  gs.dash.count = 2;
  gs.dash.lengths[0] = F(3);
  gs.dash.lengths[1] = F(1.5);
  gs.was_set = kPDELineWidthWasSet | kPDELineJoinWasSet | 0x10;
  gs.fill.value.color[0] = F(0.5);
  for (int i = 0; i < 2; ++i) {
    PDEPath path = Add(Rect(0, 0, 1, 1, kPDEStroke | kPDEFill));
    PDEElementSetGState(reinterpret_cast<PDEElement>(path), &gs, sizeof gs);
  }
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  // The colour gets a line of its own and the other parameters share the next. The second
  // rectangle has the same state as the one in force, so just its path and B follow.
  EXPECT_EQ(Write(), "0.5 g\n2 w 1 j [3 1.5]0 d \n0 0 1 1 re\nB\n0 0 1 1 re\nB\n");
}

TEST_F(WriterTest, ColoursOfEachFamily) {
  const struct {
    const char* space;
    std::vector<double> values;
    const char* text;
  } cases[] = {
      {"DeviceRGB", {1, 0, 0.25}, "1 0 0.25 rg\n"},
      {"DeviceCMYK", {0, 0, 0, 1}, "0 0 0 1 k\n"},
      {"DeviceGray", {0.5}, "0.5 g\n"},
  };
  for (const auto& c : cases) {
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
    // The helper releases the space it is given, so nothing is left to release at the end of a
    // case.
    AddFilledRect(PDEColorSpaceCreateFromName(Intern(c.space)), c.values);
    EXPECT_EQ(Write(), std::string(c.text) + "0 0 1 1 re\nf\n") << c.space;
  }
}

TEST_F(WriterTest, ASeparationColourInANewSpace) {
  AddFilledRect(Object(doc_, 10), 0.5);
  // The two blanks before scn belong to the expected text; sc, used for the calibrated spaces
  // further down, has one. The resources name object 10 itself and not a copy of it.
  EXPECT_EQ(Write(), "/CS0 cs 0.5  scn\n0 0 1 1 re\nf\n");
  EXPECT_EQ(CosDict(resources_).FindDict(atoms::ColorSpace).Get("CS0"), Object(doc_, 10));
}

// A space of more components than the record holds takes them from DeviceN colours.
TEST_F(WriterTest, AColourOfEightComponentsIsWrittenWhole) {
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  CosObj space = Object(doc_, 17);
  gs.fill.space = PDEColorSpaceCreateFromCosObj(&space);
  const KSFixed values[8] = {F(0.125), F(0.25), 0, 0, 0, 0, F(0.5), F(1)};
  // The record takes the first seven values and color_obj carries all eight. The text ends in 0.5
  // 1, and that final 1 is in color_obj alone, so the test fails if the writer reads the short
  // array.
  std::copy_n(values, 7, gs.fill.value.color);
  gs.fill.value.color_obj = reinterpret_cast<PDEObject>(PDEDeviceNColorsCreate(values, 8));
  gs.was_set = kParamFill;
  PDEPath path = Add(Rect(0, 0, 1, 1));
  PDEElementSetGState(reinterpret_cast<PDEElement>(path), &gs, sizeof gs);
  // These are the three references the test owns: the space, the colours and the default space for
  // stroking. The default space for filling was released before it was replaced.
  for (PDEObject object : {reinterpret_cast<PDEObject>(gs.fill.space), gs.fill.value.color_obj,
                           reinterpret_cast<PDEObject>(gs.stroke.space)}) {
    PDERelease(object);
  }
  EXPECT_EQ(Write(), "/CS0 cs 0.125 0.25 0 0 0 0 0.5 1  scn\n0 0 1 1 re\nf\n");
}

TEST_F(WriterTest, DefaultSpacesGoIntoTheResources) {
  // A direct array that another dictionary holds is copied, not bound twice.
  const CosObj array = CosDict(Object(doc_, 12)).Get("Space");
  PDEColorSpace space = PDEColorSpaceCreateFromCosObj(&array);
  PDEContentSetDefaultColorSpace(content_.get(), atoms::DefaultRGB, space);
  PDERelease(reinterpret_cast<PDEObject>(space));
  Add(Rect(0, 0, 1, 1));
  // The rectangle uses no colour in the default space, so the stream says nothing of it. The space
  // reaches the resources just because it was set on the content.
  EXPECT_EQ(Write(), "0 0 1 1 re\nf\n");
  const CosArray written =
      CosDict(resources_).FindDict(atoms::ColorSpace).FindArray(atoms::DefaultRGB);
  ASSERT_EQ(written.size(), 2);
  EXPECT_TRUE(written[0].IsName(atoms::CalRGB));
  EXPECT_EQ(CosDict(Object(doc_, 12)).Get("Space"), array);
}

// The default space is found by its object, whether the resources hold it directly or not.
TEST_F(WriterTest, ColoursInTheDefaultSpaceOfGivenResourcesUseTheDeviceOperators) {
  // Object 14 refers to the calibrated space as 13 0 R, while 15 holds an equal array directly.
  for (const uint32_t number : {14, 15}) {
    SCOPED_TRACE(number);
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
    const CosObj given = Object(doc_, number);
    // Takes the handle out of the resources themselves. An equal array built elsewhere would be a
    // different object and would not be recognised as the default.
    AddFilledRect(CosDict(given).FindDict(atoms::ColorSpace).Get(atoms::DefaultRGB), 1);
    CosObj contents, resources = given;
    PDEContentToCosObj(content_.get(),
                       kPDEContentWriteDefaultSpaces | kPDEContentWriteIntoResources, nullptr, 0,
                       doc_->cos, nullptr, &contents, &resources);
    EXPECT_EQ(AsChars(CosStream(contents).ReadAll()), "1 0 0 rg\n0 0 1 1 re\nf\n");
    // The dictionary handed in is filled in place, so the handle that comes back is the same one.
    EXPECT_EQ(resources, given);
    // Without the flag the space is named.
    EXPECT_EQ(Write(), "/CS0 cs 1 0 0 sc\n0 0 1 1 re\nf\n");
  }
}

// Resources that hold a content's spaces already lend it their names, write after write: no
// second name is added for what they hold.
TEST_F(WriterTest, SpacesThatTheGivenResourcesHoldKeepTheirNames) {
  const CosObj given = Object(doc_, 18);
  const CosDict spaces = CosDict(given).FindDict(atoms::ColorSpace);
  const CosObj calibrated = spaces.Get(atoms::DefaultRGB);
  AddFilledRect(PDEColorSpaceCreateFromCosObj(&calibrated), {1, 0, 0});
  AddFilledRect(spaces.Get("CS0"), 0.5);
  // The middle write uses the device operators, and the third must again read like the first. That
  // shows that the choice made for one write does not stay with the content or the resources.
  const struct {
    uint32_t flags;
    const char* written;
  } writes[] = {
      {0, "/DefaultRGB cs 1 0 0 sc\n0 0 1 1 re\nf\n/CS0 cs 0.5  scn\n0 0 1 1 re\nf\n"},
      {kPDEContentWriteDefaultSpaces, "1 0 0 rg\n0 0 1 1 re\nf\n/CS0 cs 0.5  scn\n0 0 1 1 re\nf\n"},
      {0, "/DefaultRGB cs 1 0 0 sc\n0 0 1 1 re\nf\n/CS0 cs 0.5  scn\n0 0 1 1 re\nf\n"},
  };
  for (const auto& write : writes) {
    CosObj contents, resources = given;
    PDEContentToCosObj(content_.get(), write.flags | kPDEContentWriteIntoResources, nullptr, 0,
                       doc_->cos, nullptr, &contents, &resources);
    EXPECT_EQ(AsChars(CosStream(contents).ReadAll()), std::string_view(write.written));
    // The two entries are DefaultRGB and CS0, which were there from the start; a third would be a
    // generated name for a space that has one.
    EXPECT_EQ(spaces.Count(), 2);
  }
}

// So do indirect spaces: a generated name beside the resources' own would be followed by
// another on the next write of the same content, whose counters go on.
TEST_F(WriterTest, IndirectSpacesThatTheGivenResourcesHoldKeepTheirNames) {
  const CosObj given = Object(doc_, 14);
  const CosDict spaces = CosDict(given).FindDict(atoms::ColorSpace);
  const CosObj calibrated = Object(doc_, 13);
  AddFilledRect(PDEColorSpaceCreateFromCosObj(&calibrated), {1, 0, 0});
  // A single write would not show a name that changes from one write to the next, so the same
  // content is written three times into the same resources, whose one entry must stay alone.
  for (int write = 0; write < 3; ++write) {
    CosObj contents, resources = given;
    PDEContentToCosObj(content_.get(), kPDEContentWriteIntoResources, nullptr, 0, doc_->cos,
                       nullptr, &contents, &resources);
    EXPECT_EQ(AsChars(CosStream(contents).ReadAll()), "/DefaultRGB cs 1 0 0 sc\n0 0 1 1 re\nf\n");
    EXPECT_EQ(spaces.Count(), 1);
  }
}

TEST_F(WriterTest, PlacementWrapsElementsOfOtherMatrices) {
  PDEPath first = Add(Rect(0, 0, 1, 1));
  PDEPath second = Add(Rect(0, 0, 1, 1));
  // The cm operator multiplies the matrix in force. Without the Q after the first rectangle, the
  // second's offset of 5 6 would be doubled to 10 12 and its sides would be doubled too.
  PDEElementSetMatrix(reinterpret_cast<PDEElement>(first), {F(2), 0, 0, F(2), 0, 0});
  PDEElementSetMatrix(reinterpret_cast<PDEElement>(second), {F(1), 0, 0, F(1), F(5), F(6)});
  EXPECT_EQ(Write(),
            "q\n2 0 0 2 0 0 cm\n0 0 1 1 re\nf\nQ\n"
            "q\n1 0 0 1 5 6 cm\n0 0 1 1 re\nf\nQ\n");
}

TEST_F(WriterTest, ClipsNarrowAndWidenByLevels) {
  // Adds the members in order, outermost first. The paths stay with the caller, so one path can be
  // a member of several clips.
  const auto clip = [&](std::vector<PDEPath> members) {
    PDEClip result = PDEClipCreate();
    for (PDEPath member : members) {
      PDEClipAddElem(result, PDEClipGetNumElems(result) - 1, reinterpret_cast<PDEElement>(member));
    }
    return result;
  };
  PDEPath a = Rect(0, 0, 10, 10, kPDEFill);
  PDEPath b = Rect(1, 1, 8, 8, kPDEEoFill);
  PDEPath c = Rect(2, 2, 6, 6, kPDEFill);
  PDEPath x = Rect(3, 3, 4, 4, kPDEFill);
  // The clips share a at the front and c at the back. Going from abc to axc takes two Q, which
  // leaves a in force, then x and c get levels of their own. Though c is the same path in both, it
  // is written again, because its level lay inside that of b. The element without a clip then
  // closes all three levels.
  PDEClip abc = clip({a, b, c});
  PDEClip axc = clip({a, x, c});
  PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1))), abc);
  PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 2, 2))), axc);
  Add(Rect(0, 0, 3, 3));
  // From the first member that differs, every old one goes and every new one comes.
  EXPECT_EQ(Write(),
            "q\n0 0 10 10 re\nW n\nq\n1 1 8 8 re\nW* n\nq\n2 2 6 6 re\nW n\n0 0 1 1 re\nf\n"
            "Q\nQ\nq\n3 3 4 4 re\nW n\nq\n2 2 6 6 re\nW n\n0 0 2 2 re\nf\n"
            "Q\nQ\nQ\n0 0 3 3 re\nf\n");
  for (PDEObject obj : {reinterpret_cast<PDEObject>(a), reinterpret_cast<PDEObject>(b),
                        reinterpret_cast<PDEObject>(c), reinterpret_cast<PDEObject>(x),
                        reinterpret_cast<PDEObject>(abc), reinterpret_cast<PDEObject>(axc)}) {
    PDERelease(obj);
  }
}

TEST_F(WriterTest, AClipPathsMatrixIsUndoneForTheElementsItClips) {
  PDEPath edge = Rect(0, 0, 10, 10);
  // This matrix turns y into 100 - y, and doing so twice gives y back, so it is its own inverse.
  // That is why the same cm stands in the text twice: first to place the clip path, then to cancel
  // it for the rectangle. A Q could not do the cancelling, as it would take the clip away as well.
  PDEElementSetMatrix(reinterpret_cast<PDEElement>(edge), {F(1), 0, 0, F(-1), 0, F(100)});
  PDEClip clip = PDEClipCreate();
  PDEClipAddElem(clip, -1, reinterpret_cast<PDEElement>(edge));
  PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1))), clip);
  EXPECT_EQ(Write(),
            "q\n1 0 0 -1 0 100 cm\n0 0 10 10 re\nW n\nq\n1 0 0 -1 0 100 cm\n0 0 1 1 re\nf\nQ\nQ\n");
  PDERelease(reinterpret_cast<PDEObject>(edge));
  PDERelease(reinterpret_cast<PDEObject>(clip));
}

TEST_F(WriterTest, ATextClipAfterAMovedPathKeepsItsLevel) {
  PDEPath edge = Rect(0, 0, 1, 1);
  PDEElementSetMatrix(reinterpret_cast<PDEElement>(edge), {F(2), 0, 0, F(2), 0, 0});
  PDEText letters = Text("a", 10, 10);
  PDEClip clip = PDEClipCreate();
  PDEClipAddElem(clip, -1, reinterpret_cast<PDEElement>(edge));
  PDEClipAddElem(clip, 0, reinterpret_cast<PDEElement>(letters));
  PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1))), clip);
  // The scale of 2 is undone by 0.5 in a second level, and the letters are shown there in mode 7,
  // which adds them to the clip when ET comes. The rectangle follows in that same level, since a Q
  // before it would drop the letters from the clip. Two q are thus matched by two Q at the end.
  EXPECT_EQ(Write(),
            "q\n2 0 0 2 0 0 cm\n0 0 1 1 re\nW n\nq\n0.5 0 0 0.5 0 0 cm\nBT\n/T1_0 12 Tf\n"
            "7 Tr 10 10 Td\n(a)Tj\nET\n0 0 1 1 re\nf\nQ\nQ\n");
  for (PDEObject obj : {reinterpret_cast<PDEObject>(edge), reinterpret_cast<PDEObject>(letters),
                        reinterpret_cast<PDEObject>(clip)}) {
    PDERelease(obj);
  }
}

TEST_F(WriterTest, MarkersInAClipAreFoldedIntoAContainer) {
  PDEBeginContainer begin = PDEBeginContainerCreate(Intern("P"), nullptr, false);
  PDEPath edge = Rect(0, 0, 10, 10);
  PDEEndContainer end = PDEEndContainerCreate();
  PDEClip clip = PDEClipCreate();
  PDEClipAddElem(clip, -1, reinterpret_cast<PDEElement>(begin));
  PDEClipAddElem(clip, 0, reinterpret_cast<PDEElement>(edge));
  PDEClipAddElem(clip, 1, reinterpret_cast<PDEElement>(end));
  PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1))), clip);
  // EMC stands before the rectangle, which is clipped but is no part of the marked content. Ending
  // marked content leaves the clip in force; the Q at the end lifts it.
  EXPECT_EQ(Write(), "q\n/P BMC \n0 0 10 10 re\nW n\nEMC \n0 0 1 1 re\nf\nQ\n");
  // The clip had three members before the write, so folding changes the clip object itself and not
  // just the text.
  EXPECT_EQ(PDEClipGetNumElems(clip), 1);
  for (PDEObject obj : {reinterpret_cast<PDEObject>(begin), reinterpret_cast<PDEObject>(edge),
                        reinterpret_cast<PDEObject>(end), reinterpret_cast<PDEObject>(clip)}) {
    PDERelease(obj);
  }
}

// A clip container or group must narrow the clip: after its members a path or text has clipped.
TEST_F(WriterTest, AClipContainerOrGroupThatClipsNothingIsRefused) {
  // Puts the members into a new content and makes that the content of `element`. It takes over the
  // references of the members and returns `element` with the caller's one untouched, so calls can
  // be nested.
  const auto holding = [](PDEElement element, std::initializer_list<PDEElement> members) {
    PDEContent content = PDEContentCreate();
    for (PDEElement member : members) {
      PDEContentAddElem(content, PDEContentGetNumElems(content) - 1, member);
      PDERelease(reinterpret_cast<PDEObject>(member));
    }
    // Groups and containers have separate setters, and an element carries its type, so a single
    // helper serves both.
    if (reinterpret_cast<_t_PDEObject*>(element)->GetType() == kPDEGroup) {
      PDEGroupSetContent(reinterpret_cast<PDEGroup>(element), content);
    } else {
      PDEContainerSetContent(reinterpret_cast<PDEContainer>(element), content);
    }
    PDERelease(reinterpret_cast<PDEObject>(content));
    return element;
  };
  const auto container = [] {
    return reinterpret_cast<PDEElement>(PDEContainerCreate(Intern("P"), nullptr, false));
  };
  const auto group = [] { return reinterpret_cast<PDEElement>(PDEGroupCreate()); };
  // A marked point writes an operator but draws no path, so it stands for a member that leaves the
  // clip as it was.
  const auto point = [] {
    return reinterpret_cast<PDEElement>(PDEPlaceCreate(Intern("X"), nullptr, false));
  };
  const auto edge = [] { return reinterpret_cast<PDEElement>(Rect(0, 0, 10, 10)); };
  const struct {
    const char* what;
    PDEElement member;
    KSErrorCode code;
  } cases[] = {
      {"an empty container", container(), kErrBadParameter},
      {"a container of a point", holding(container(), {point()}), kErrBadParameter},
      {"a group of a point", holding(group(), {point()}), kErrBadParameter},
      {"a container of an empty container", holding(container(), {container()}), kErrBadParameter},
      {"a container of a container of a path",
       holding(container(), {holding(container(), {edge()})}), kNoError},
      {"a group of a path", holding(group(), {edge()}), kNoError},
  };
  for (const auto& c : cases) {
    // A content whose writing was refused still holds its rectangle, with a clip that would make
    // the next write fail too, so each case starts with a new one.
    content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
    PDEClip clip = PDEClipCreate();
    PDEClipAddElem(clip, -1, c.member);
    PDEElementSetClip(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1))), clip);
    CosObj contents, resources;
    // Try turns a raised error into a value, and kNoError when there is none. Cases that must fail
    // and cases that must pass can then share one check, and the releases below it run for both.
    EXPECT_EQ(Try([&] {
                PDEContentToCosObj(content_.get(), 0, nullptr, 0, doc_->cos, nullptr, &contents,
                                   &resources);
              }),
              c.code)
        << c.what;
    PDERelease(reinterpret_cast<PDEObject>(c.member));
    PDERelease(reinterpret_cast<PDEObject>(clip));
  }
}

TEST_F(WriterTest, MarkedContentAndInlineDictionaries) {
  const CosObj mcid = Dict(doc_->cos, {{"MCID", CosValue::Int(0)}});
  PDEContainer span = Add(PDEContainerCreate(Intern("Span"), &mcid, true));
  PDEContent inner = PDEContentCreate();
  Add(Rect(0, 0, 1, 1), inner);
  // The span is already in content_, which holds it, so it can be filled after having been added.
  // The inner content is released next, as the span keeps it.
  PDEContainerSetContent(span, inner);
  PDERelease(reinterpret_cast<PDEObject>(inner));
  Add(PDEPlaceCreate(Intern("Tag"), nullptr, false));
  // The last argument of the create calls decides where the dictionary goes: true writes it into
  // the stream, false gives it a name in the Properties resources, here MC0. Without a dictionary
  // a point uses MP instead of DP.
  const CosObj named = Object(doc_, 9);
  Add(PDEPlaceCreate(Intern("Art"), &named, false));
  // Holds what needs care in an inline dictionary: a byte above 127 goes out as it is, a
  // parenthesis gets a backslash, the blank in a name becomes #20 and an empty value is null.
  // Strings and arrays end in their own delimiter and so have no blank after them, whereas
  // numbers, names, true and null have one.
  const CosObj odd = Dict(doc_->cos, {{"S", CosValue::NewString(doc_->cos, "a\x80(")},
                                      {"R", CosValue::Real(0.25)},
                                      {"A", CosArray::New(doc_->cos, {CosValue::Bool(true), {}})},
                                      {"N", CosValue::Name(Intern("A B"))}});
  Add(PDEPlaceCreate(Intern("X"), &odd, true));
  EXPECT_EQ(Write(),
            "/Span <</MCID 0 >>BDC \n0 0 1 1 re\nf\nEMC \n/Tag MP\n/Art /MC0 DP\n"
            "/X <</S (a\x80\\()/R 0.25 /A [true null ]/N /A#20B >>DP\n");
  EXPECT_EQ(CosDict(resources_).FindDict("Properties").Get("MC0"), named);
}

TEST_F(WriterTest, ContainersNestedPastTheBoundAreRefused) {
  PDEContent inner = PDEContentCreate();
  Add(Rect(0, 0, 1, 1), inner);
  // Each round wraps the content so far in a container and puts that into a new content, so the
  // nesting grows outwards and `inner` ends up as the outermost. Adopt then takes over its single
  // reference.
  for (int depth = 0; depth < 300; ++depth) {
    PDEContainer container = PDEContainerCreate(Intern("Span"), nullptr, false);
    PDEContainerSetContent(container, inner);
    PDERelease(reinterpret_cast<PDEObject>(inner));
    inner = PDEContentCreate();
    Add(container, inner);
  }
  content_ = Ref<_t_PDEContent>::Adopt(inner);
  // The outs start as dictionaries, so the null objects below show that a write that fails midway
  // hands nothing back.
  CosObj contents = CosDict::New(doc_->cos), resources = CosDict::New(doc_->cos);
  EXPECT_RAISES(kErrTooComplex, PDEContentToCosObj(content_.get(), 0, nullptr, 0, doc_->cos,
                                                   nullptr, &contents, &resources));
  EXPECT_EQ(contents, kCosNullObj);
  EXPECT_EQ(resources, kCosNullObj);
}

TEST_F(WriterTest, BeginAndEndMarkersInAList) {
  Add(PDEBeginContainerCreate(Intern("P"), nullptr, false));
  Add(Rect(0, 0, 1, 1));
  Add(PDEEndContainerCreate());
  // The markers are list elements in their own right and give the same text as a container that
  // holds the rectangle.
  EXPECT_EQ(Write(), "/P BMC \n0 0 1 1 re\nf\nEMC \n");
}

TEST_F(WriterTest, ShadingsAndForms) {
  const CosObj shading = Object(doc_, 4);
  const KSFixedMatrix identity = {F(1), 0, 0, F(1), 0, 0};
  Add(PDEShadingCreateFromCosObj(&shading, &identity));
  const CosObj form = Object(doc_, 6);
  const KSFixedMatrix at = {F(1), 0, 0, F(1), F(20), F(30)};
  Add(PDEFormCreateFromCosObj(&form, nullptr, &at));
  // BX and EX enclose sh so that a reader that does not know the operator passes over it. The
  // shading gets its q and Q even though its matrix is the identity.
  EXPECT_EQ(Write(), "q\nBX /Sh0 sh EX Q\nq\n1 0 0 1 20 30 cm\n0 TL\n/Fm0 Do\nQ\n");
  // The flag concerns the shading alone, so the check stops after 14 characters, just past the q
  // that opens the form.
  EXPECT_EQ(Write(kPDEContentWritePlainShading).substr(0, 14), "q\n/Sh0 sh Q\nq\n");
  const CosDict resources(resources_);
  EXPECT_EQ(resources.FindDict(atoms::XObject).Get("Fm0"), form);
  EXPECT_EQ(resources.FindDict(atoms::Shading).Get("Sh0"), shading);
}

// The XObject flag of the attributes makes an image of data an XObject; without it the image is
// inline, unless its data are encoded, which an inline image could not say.
TEST_F(WriterTest, ImagesOfDataAreInlineUnlessTheyAreXObjects) {
  // Two pixels in one row at 8 bits take two bytes, which is the size of the samples.
  PDEImageAttrs attrs{};
  attrs.width = 2;
  attrs.height = 1;
  attrs.bits_per_component = 8;
  const uint8_t samples[2] = {0, 255};
  const KSFixedMatrix at = {F(20), 0, 0, F(10), F(5), F(5)};
  PDEColorSpace gray = PDEColorSpaceCreateFromName(atoms::DeviceGray);
  Add(PDEImageCreate(&attrs, sizeof attrs, &at, 0, gray, nullptr, nullptr, nullptr, samples, 0));
  // The length is given because the data start with a zero byte, at which a plain literal would
  // end. The keys and the colour space have the short forms that inline images allow.
  EXPECT_EQ(Write(), "q\n20 0 0 10 5 5 cm\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /G\nID\n" +
                         std::string("\0\xff", 2) + "\nEI Q\n");
  EXPECT_FALSE(CosDict(resources_).Has(atoms::XObject));

  const char hex[] = "00FF>";
  // Has the layout of a filter array with room for one entry, so that it can be passed by a cast.
  struct {
    int32_t count;
    PDEFilterSpec spec[1];
  } filters = {1, {{kCosNullObj, kCosNullObj, Intern("ASCIIHexDecode"), 0}}};
  PDEContentRemoveElem(content_.get(), 0);
  // The last argument is the length of the encoded data: 5 counts the closing > but not the
  // literal's final zero byte. Decoded, 00FF is the same two samples as before, which the stream
  // read below must give.
  Add(PDEImageCreate(&attrs, sizeof attrs, &at, kPDEImageEncodedData, gray, nullptr,
                     reinterpret_cast<PDEFilterArray*>(&filters), nullptr,
                     reinterpret_cast<const uint8_t*>(hex), 5));
  EXPECT_EQ(Write(), "q\n20 0 0 10 5 5 cm\n/Im0 Do\nQ\n");
  EXPECT_EQ(AsChars(CosStream(CosDict(resources_).FindDict(atoms::XObject).Get("Im0")).ReadAll()),
            std::string_view("\0\xff", 2));

  attrs.flags = kPDEImageAttrXObject;
  PDEContentRemoveElem(content_.get(), 0);
  Add(PDEImageCreate(&attrs, sizeof attrs, &at, 0, gray, nullptr, nullptr, nullptr, samples, 0));
  PDERelease(reinterpret_cast<PDEObject>(gray));
  EXPECT_EQ(Write(), "q\n20 0 0 10 5 5 cm\n/Im0 Do\nQ\n");
  const CosStream image = CosDict(resources_).FindDict(atoms::XObject).Get("Im0");
  EXPECT_EQ(AsChars(image.ReadAll()), std::string_view("\0\xff", 2));
  EXPECT_EQ(CosValue(image).Doc(), doc_->cos);
  const CosArray procset = CosDict(resources_).FindArray(atoms::ProcSet);
  // Indexing needs both entries to be there, so a wrong size ends the test at this point. ImageB
  // is the procedure set for grey images.
  ASSERT_EQ(procset.size(), 2);
  EXPECT_TRUE(procset[1].IsName(Intern("ImageB")));
}

TEST_F(WriterTest, FiltersAndFormEntries) {
  Add(Rect(0, 0, 1, 1));
  // An entry holds the parameters for decoding, those for encoding, the filter's name and a last
  // field left at 0. The order is that of the Filter entry, in which the first filter is the first
  // to be decoded.
  struct {
    int32_t count;
    PDEFilterSpec spec[2];
  } filters = {2,
               {{kCosNullObj, kCosNullObj, Intern("ASCIIHexDecode"), 0},
                {kCosNullObj, Dict(doc_->cos, {{"Predictor", CosValue::Int(1)}}),
                 Intern("FlateDecode"), 0}}};
  EXPECT_EQ(Write(0, reinterpret_cast<const PDEFilterArray*>(&filters)), "0 0 1 1 re\nf\n");
  const CosDict dict(contents_);
  EXPECT_EQ(dict.FindArray(atoms::Filter).size(), 2);
  const CosArray params = dict.FindArray(atoms::DecodeParms);
  ASSERT_EQ(params.size(), 2);
  // The parameters go by position with the filters, so a filter without any still needs a null in
  // its place, or those of the second would be taken for the first.
  EXPECT_TRUE(params[0].IsNull());
  EXPECT_TRUE(params[1].IsDict());
  EXPECT_FALSE(dict.Has(atoms::Subtype));
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()), "0 0 1 1 re\nf\n");

  // Only the parameters to encode with are written: decoding ones, as a filter array read from a
  // stream holds them, are not this stream's.
  const CosValue predicted =
      Dict(doc_->cos, {{"Columns", CosValue::Int(1)}, {"Predictor", CosValue::Int(12)}});
  filters.spec[1].decode_parms = predicted.handle();
  filters.spec[1].encode_parms = kCosNullObj;
  EXPECT_EQ(Write(0, reinterpret_cast<const PDEFilterArray*>(&filters)), "0 0 1 1 re\nf\n");
  EXPECT_FALSE(CosDict(contents_).Has(atoms::DecodeParms));
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()), "0 0 1 1 re\nf\n");
  // With the Flate entry moved to the front and the count at 1, the parameters are no longer an
  // array: further down they are found as a dictionary.
  filters.count = 1;
  filters.spec[0] = filters.spec[1];
  EXPECT_EQ(Write(0, reinterpret_cast<const PDEFilterArray*>(&filters)), "0 0 1 1 re\nf\n");
  EXPECT_FALSE(CosDict(contents_).Has(atoms::DecodeParms));
  filters.spec[0].encode_parms = predicted.handle();
  EXPECT_EQ(Write(0, reinterpret_cast<const PDEFilterArray*>(&filters)), "0 0 1 1 re\nf\n");
  EXPECT_TRUE(CosDict(contents_).FindDict(atoms::DecodeParms).FindInt(atoms::Predictor) == 12);
  // The text comes back whole, so the predictor was applied to the data as well as named in the
  // dictionary. Had just one of the two been done, decoding would give other bytes.
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()), "0 0 1 1 re\nf\n");

  PDEContentAttrs attrs{};
  // The record's order is left, top, right, bottom, while the array has left, bottom, right, top.
  // So 0, 20, 10, 0 is expected as 0 0 10 20.
  attrs.form_bbox = {0, F(20), F(10), 0};
  attrs.flags = kPDEContentHasFormMatrix;
  attrs.form_matrix = {F(2), 0, 0, F(2), 0, 0};
  PDEContentToCosObj(content_.get(), kPDEContentWriteForm, &attrs, sizeof attrs, doc_->cos, nullptr,
                     &contents_, &resources_);
  const CosDict form(contents_);
  EXPECT_TRUE(form.HasName(atoms::Subtype, atoms::Form));
  double box[4];
  ASSERT_TRUE(form.FindArray(atoms::BBox).ReadNumbers(box));
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 10, 20}));
  EXPECT_EQ(form.FindArray(atoms::Matrix).size(), 6);
  // The entries are the fixed numbers themselves, whatever their size.
  constexpr KSFixed kFine = 0x75305555;  // 30000.33333
  attrs.form_bbox.right = kFine;
  attrs.form_matrix.h = kFine;
  PDEContentToCosObj(content_.get(), kPDEContentWriteForm, &attrs, sizeof attrs, doc_->cos, nullptr,
                     &contents_, &resources_);
  // Numbers in a stream are rounded to a few decimals. These entries are compared without any
  // tolerance, so rounding them like stream text would fail here.
  EXPECT_EQ(CosDict(contents_).FindArray(atoms::BBox)[2].AsNumber(), KSFixedToDouble(kFine));
  EXPECT_EQ(CosDict(contents_).FindArray(atoms::Matrix)[4].AsNumber(), KSFixedToDouble(kFine));
  PDEContentToCosObj(content_.get(), kPDEContentWriteForm | kPDEContentWriteNoBBox, &attrs,
                     sizeof attrs, doc_->cos, nullptr, &contents_, &resources_);
  EXPECT_FALSE(CosDict(contents_).Has(atoms::BBox));
}

TEST_F(WriterTest, AFormInExplicitStateModeRepairsAMismatchWithQq) {
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  gs.line_width = F(2);
  gs.was_set = kPDELineWidthWasSet;
  PDEElementSetGState(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 1, 1, kPDEStroke))), &gs,
                      sizeof gs);
  // The record still has a width of 2, but it no longer counts as set. The first element keeps its
  // width, because it holds a copy of the state as it was when passed. The writer ends the first
  // level with Q and starts another, and does not write a width for the second.
  gs.was_set = 0;
  PDEElementSetGState(reinterpret_cast<PDEElement>(Add(Rect(0, 0, 2, 2, kPDEStroke))), &gs,
                      sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  PDEContentAttrs attrs{};
  PDEContentToCosObj(content_.get(), kPDEContentWriteForm | kPDEContentWriteExplicitState, &attrs,
                     sizeof attrs, doc_->cos, nullptr, &contents_, &resources_);
  // What the second element does not set comes back to the form's start.
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()),
            "q\n2 w \n0 0 1 1 re\nS\nQ\nq\n0 0 2 2 re\nS\nQ\n");
}

TEST_F(WriterTest, GlyphMetricsComeFirst) {
  Add(Rect(0, 0, 1, 1));
  PDEContentAttrs attrs{};
  attrs.flags = kPDEContentHasCacheDevice;
  const double metrics[6] = {500, 0, 10, 20, 490, 700.25};
  for (int i = 0; i < 6; ++i) attrs.glyph_metrics[i] = F(metrics[i]);
  PDEContentToCosObj(content_.get(), kPDEContentWriteGlyph, &attrs, sizeof attrs, doc_->cos,
                     nullptr, &contents_, &resources_);
  // The operator with the metrics has to come before all else in a glyph's stream. With the flag
  // for a cache device the six numbers go out with d1; without it, below, the first two go out
  // with d0.
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()), "500 0 10 20 490 700.25 d1\n0 0 1 1 re\nf\n");
  attrs.flags = 0;
  PDEContentToCosObj(content_.get(), kPDEContentWriteGlyph, &attrs, sizeof attrs, doc_->cos,
                     nullptr, &contents_, &resources_);
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()), "500 0 d0\n0 0 1 1 re\nf\n");
}

// A glyph with d1 takes its colour from the text that shows it (ISO 32000-1, 9.6.5): a stencil mask
// in it paints with that colour, and writes none of its own; a d0 glyph colours its own mask.
TEST_F(WriterTest, AStencilMaskInAnUncolouredGlyphWritesNoColour) {
  PDEImageAttrs attrs{};
  attrs.flags = kPDEImageAttrIsMask;
  attrs.width = 1;
  attrs.height = 1;
  attrs.bits_per_component = 1;
  const uint8_t sample = 0x80;
  const KSFixedMatrix at = {F(10), 0, 0, F(10), 0, 0};
  PDEColorSpace rgb = PDEColorSpaceCreateFromName(atoms::DeviceRGB);
  PDEColorValueRec red{};
  red.color[0] = F(1);
  PDEImage mask =
      Add(PDEImageCreate(&attrs, sizeof attrs, &at, 0, rgb, &red, nullptr, nullptr, &sample, 0));
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  // The space goes into the state without a further reference. It is therefore released once,
  // through rgb, while the state's default space for stroking is released separately.
  gs.fill.space = rgb;
  gs.fill.value = red;
  gs.was_set = kParamFill;
  PDEElementSetGState(reinterpret_cast<PDEElement>(mask), &gs, sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  PDERelease(reinterpret_cast<PDEObject>(rgb));

  PDEContentAttrs glyph{};
  glyph.flags = kPDEContentHasCacheDevice;
  glyph.glyph_metrics[0] = F(500);
  glyph.glyph_metrics[4] = F(10);
  glyph.glyph_metrics[5] = F(10);
  PDEContentToCosObj(content_.get(), kPDEContentWriteGlyph, &glyph, sizeof glyph, doc_->cos,
                     nullptr, &contents_, &resources_);
  // Both the image and its state say red, yet no rg may appear between the metrics and the image.
  EXPECT_EQ(AsChars(CosStream(contents_).ReadAll()),
            "500 0 0 0 10 10 d1\nq\n10 0 0 10 0 0 cm\nBI\n/W 1\n/H 1\n/IM true\n/BPC 1\nID\n" +
                std::string("\x80") + "\nEI Q\n");
  // The same content is written again and the metrics alone differ, so the red that now appears
  // depends on the kind of glyph and not on the mask.
  glyph.flags = kPDEContentHasCharWidth;
  PDEContentToCosObj(content_.get(), kPDEContentWriteGlyph, &glyph, sizeof glyph, doc_->cos,
                     nullptr, &contents_, &resources_);
  EXPECT_NE(AsChars(CosStream(contents_).ReadAll()).find("q\n1 0 0 rg\n"), std::string::npos);
}

TEST_F(WriterTest, ExtendedGraphicsStatesAndTheirReset) {
  const CosObj half = Object(doc_, 7);
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  gs.ext_gstate = PDEExtGStateCreate(&half);
  gs.was_set = kParamExtGState;
  PDEPath path = Add(Rect(0, 0, 1, 1));
  PDEElementSetGState(reinterpret_cast<PDEElement>(path), &gs, sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.ext_gstate));
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  // This rectangle sets no state, but no q was opened for the one before, so an opacity of 0.5 is
  // still in force. The writer has to cancel it with a further dictionary, which it makes itself
  // and names GS1.
  Add(Rect(0, 0, 2, 2));
  const std::string text = Write();
  EXPECT_EQ(text, "/GS0 gs\n0 0 1 1 re\nf\n/GS1 gs\n0 0 2 2 re\nf\n");
  // The second puts the opacity back.
  const CosDict states = CosDict(resources_).FindDict(atoms::ExtGState);
  EXPECT_EQ(states.Get("GS0"), half);
  // A missing entry counts as 0 here and so fails, since leaving CA out would not put the opacity
  // back to 1.
  EXPECT_EQ(CosDict(states.Get("GS1")).FindNumber(atoms::CA).value_or(0), 1);
}

TEST_F(WriterTest, TextRunsShareATextObject) {
  Add(Text("Hello", 100, 200));
  EXPECT_EQ(Write(), "BT\n/T1_0 12 Tf\n100 200 Td\n(Hello)Tj\nET\n");
  EXPECT_EQ(CosDict(resources_).FindDict(atoms::Font).Get("T1_0"), Object(doc_, 11));
  CosArray procset = CosDict(resources_).FindArray(atoms::ProcSet);
  ASSERT_EQ(procset.size(), 2);
  EXPECT_TRUE(procset[1].IsName(Intern("Text")));

  // Hello and World are 27.336 and 31.332 wide at 12 points; a gap of 1.2 is -100 in TJ.
  PDEText line = Add(Text("World", 100 + 27.336 + 1.2, 200));
  AddRun(line, "!", 100 + 27.336 + 1.2 + 31.332 + 1.2, 200);
  AddRun(line, "Next", 100, 186);
  // World starts at 128.536, and its Td is relative to the last line start: 128.536 - 100 =
  // 28.536. The exclamation mark is a run of the same element after a gap of 1.2, which is 1.2 /
  // 12 * 1000 = 100 and is subtracted in TJ, hence -100. Next goes back by 28.536 and down by 14.
  EXPECT_EQ(Write(),
            "BT\n/T1_0 12 Tf\n100 200 Td\n(Hello)Tj\n28.536 0 Td\n[(World)-100 (!)]TJ\n"
            "-28.536 -14 Td\n(Next)Tj\nET\n");
}

TEST_F(WriterTest, TextGroupsEndWhereTheFlagSaysAndAtTheirBound) {
  Add(Text("a", 10, 10));
  // Clearing the flag keeps b out of the text object that a is in; two texts left as created would
  // share one.
  reinterpret_cast<_t_PDEText*>(Add(Text("b", 20, 10)))->flag = 0;
  // The second text object has no Tf, because the font stays in force after ET. The position does
  // not, so its Td counts from the origin again: 20 10 and not 10 0.
  EXPECT_EQ(Write(), "BT\n/T1_0 12 Tf\n10 10 Td\n(a)Tj\nET\nBT\n20 10 Td\n(b)Tj\nET\n");

  content_ = Ref<_t_PDEContent>::Adopt(PDEContentCreate());
  for (int i = 0; i < 401; ++i) Add(Text("x", 10, 10));
  const std::string text = Write();
  size_t groups = 0;
  for (size_t at = text.find("BT"); at != std::string::npos; at = text.find("BT", at + 1)) ++groups;
  // With 401 texts there are two groups, and the ending checked below shows a single text in the
  // last. The first group therefore took 400.
  EXPECT_EQ(groups, 2u);
  // The same place again is a T* of the leading 0.
  EXPECT_EQ(text.substr(text.size() - 39), "(x)Tj\nT*\n(x)Tj\nET\nBT\n10 10 Td\n(x)Tj\nET\n");
}

TEST_F(WriterTest, AContainerThatNeedsTKIsWrittenAgainOutsideTheTextObject) {
  Add(Text("a", 10, 10));
  // Text knockout may be changed only outside a text object, so this state cannot be applied while
  // the one that a opened is still running.
  const CosObj knockout = Object(doc_, 8);
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  gs.ext_gstate = PDEExtGStateCreate(&knockout);
  gs.was_set = kParamExtGState;
  PDEText inner = PDETextCreate();
  // The state belongs to the run, two levels below content_, so the need for it shows up only once
  // the container's own content is looked at.
  AddRun(inner, "b", 20, 10, 12, 0, &gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.ext_gstate));
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  PDEContent members = PDEContentCreate();
  Add(inner, members);
  PDEContainer span = Add(PDEContainerCreate(Intern("Span"), nullptr, false));
  PDEContainerSetContent(span, members);
  PDERelease(reinterpret_cast<PDEObject>(members));
  // The text object of a is closed before the container begins, and gs stands between two text
  // objects. The empty BT and ET pair inside the container is part of the expected text.
  EXPECT_EQ(Write(),
            "BT\n/T1_0 12 Tf\n10 10 Td\n(a)Tj\nET\n"
            "/Span BMC \nBT\nET\n/GS0 gs\nBT\n20 10 Td\n(b)Tj\nET\nEMC \n");
}

TEST_F(WriterTest, ActualTextSpansTheRun) {
  // Says that the one glyph stands for characters 0 and 1 of the run, f and i. The code of X
  // cannot tell a reader that, so the run is wrapped in a span whose ActualText is in UTF-16: the
  // mark FEFF, then 0066 and 0069.
  int16_t indexes[2] = {0, 1};
  PDEGlyphDescription glyph{};
  glyph.glyph_id = 'X';
  glyph.text_indexes = indexes;
  glyph.text_index_count = 2;
  uint32_t unicode[2] = {'f', 'i'};
  const PDEGlyphRun run = {&glyph, 1, unicode, 2};
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc_, 11));
  const PDETextState ts = {0, 0, 0, 0, F(10), 100 << 16, 0};
  const KSFixedMatrix at = {F(1), 0, 0, F(1), F(5), F(6)};
  PDEText text = Add(PDETextCreate());
  PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font.get(), nullptr, 0, &ts, sizeof ts, &at,
                   nullptr);
  EXPECT_EQ(Write(),
            "BT\n/T1_0 10 Tf\n/Span<</ActualText<FEFF00660069>>> BDC \n5 6 Td\n(X)Tj\nEMC \n"
            "ET\n");
}

// The files in the folder where temporary files without a sibling go.
size_t TemporaryFiles() {
  const KSFileSys fs = KSGetTempFileSys();
  const KSPathName path = KSFileSysGetTempPathName(fs, nullptr);
  char* text = KSFileSysDisplayStringFromPath(fs, path);
  const std::filesystem::path folder = std::filesystem::path(text).parent_path();
  // The text and the path name are given back in different ways: one was allocated for the caller,
  // the other belongs to the file system that made it.
  KSfree(text);
  KSFileSysReleasePathName(fs, path);
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.exists();
  return count;
}

TEST_F(WriterTest, AContentOfAMegabyteSpillsAndLeavesNoFile) {
  // Splitting i into x and y keeps both within what 16.16 can hold, which 42000 would exceed, and
  // gives each rectangle its own place. A rectangle takes 20 bytes besides the digits of x and y,
  // so the stream comes to 1,035,380 bytes, just above the million checked below.
  for (int i = 0; i < 42000; ++i) Add(Rect(i % 1000, i / 1000, 100.5, 200.25, kPDEStroke));
  // Counted after the elements are built and right before the write, so that the comparison covers
  // the writing alone.
  const size_t before = TemporaryFiles();
  const std::string text = Write();
  EXPECT_GT(text.size(), 1000000u);
  EXPECT_EQ(text.substr(0, 40), "0 0 100.5 200.25 re\nS\n1 0 100.5 200.25 r");
  EXPECT_EQ(text.substr(text.size() - 25), "999 41 100.5 200.25 re\nS\n");
  EXPECT_EQ(TemporaryFiles(), before);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Glyphs placed one by one are written where each says, and those that follow one without a
// place of their own go with it in one string.
TEST_F(WriterTest, GlyphsPlacedOneByOneAreWrittenWhereTheyStand) {
  PDEGlyphDescription glyphs[3] = {};
  const char ids[3] = {'A', 'B', 'C'};
  for (int i = 0; i < 3; ++i) glyphs[i].glyph_id = static_cast<uint32_t>(ids[i]);
  // These positions are plain numbers, not 16.16 values as in the matrix. The second glyph is left
  // without one, so it joins the first in one string.
  glyphs[0].x_position = 5, glyphs[0].y_position = 6;
  glyphs[2].x_position = 300, glyphs[2].y_position = 80;
  const PDEGlyphRun run = {glyphs, 3, nullptr, 0};
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc_, 11));
  const PDETextState ts = {0, 0, 0, 0, F(10), 100 << 16, 0};
  const KSFixedMatrix at = {F(1), 0, 0, F(1), 0, 0};
  PDEText text = Add(PDETextCreate());
  PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font.get(), nullptr, 0, &ts, sizeof ts, &at,
                   nullptr);
  // The place of C is written relative to the last Td: 300 - 5 = 295 and 80 - 6 = 74. The run's
  // matrix is the identity, so it adds nothing to the positions.
  EXPECT_EQ(Write(), "BT\n/T1_0 10 Tf\n5 6 Td\n(AB)Tj\n295 74 Td\n(C)Tj\nET\n");
}

}  // namespace
}  // namespace zolf::test
