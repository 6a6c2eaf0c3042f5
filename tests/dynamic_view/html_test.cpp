#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "description/error_records.h"
#include "document/fixtures.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/dom_node.h"
#include "dynamic_view/html/figures.h"
#include "dynamic_view/html/html_writer.h"
#include "dynamic_view/html/json_reader.h"
#include "dynamic_view/html/locators.h"
#include "dynamic_view/html/sanitizers.h"
#include "dynamic_view/html/translate.h"
#include "dynamic_view/html/view.h"
#include "fonts/web_font.h"
#include "io/files/descriptor.h"
#include "io/files/streaming.h"
#include "io/streams/file_streams.h"
#include "io/streams/stream_entries.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/font.h"
#include "zolf/page.h"
#include "zolf/stream.h"
#include "zolf/text.h"

namespace zolf::test {
namespace {

using dynamic_view::dom::Node;

std::string ReadAll(KSStm stream) {
  std::string bytes;
  if (!stream) return bytes;
  char block[512];
  for (int32_t got; (got = KSStmRead(block, 1, sizeof block, stream)) > 0;)
    bytes.append(block, got);
  KSStmClose(stream);
  return bytes;
}

TEST(DomNodeTest, WritesTagsInParts) {
  auto meta = std::make_shared<Node>("meta", "");
  meta->SetAttribute("name", "viewport");
  meta->SetAttribute("content", "x");
  EXPECT_EQ(meta->StartTagString(), "<meta content=\"x\" name=\"viewport\"/>\n");
  EXPECT_EQ(meta->EndTagString(), "");

  auto link = std::make_shared<Node>("link", "\t");
  EXPECT_EQ(link->ElementString(), "<link>\t</link>\n");

  auto p = std::make_shared<Node>("p", "");
  EXPECT_EQ(p->StartTagString(), "<p>");
  p->SetText("a<b", false);
  EXPECT_EQ(p->TextString(), "\na&lt;b");
  EXPECT_EQ(p->EndTagString(), "</p>\n");

  auto span = std::make_shared<Node>("span", "");
  span->StartTagString();
  EXPECT_EQ(Node::AppendChild(span, "TEXT", "t")->StartTagString(), "");
  auto div = std::make_shared<Node>("div", "");
  div->StartTagString();
  EXPECT_EQ(Node::AppendChild(div, "p", "")->StartTagString(), "\n<p>");
}

TEST(DomNodeTest, AVerbatimNodeWritesOnlyItsMarkup) {
  auto node = std::make_shared<Node>("div", "text");
  node->SetAttribute("id", "a");
  Node::AppendChild(node, "p", "child");
  node->SetVerbatim("<b>as is</b>");
  EXPECT_EQ(node->ElementString(), "<b>as is</b>");

  // Markup placed in an element whose start tag is out still starts on a line of its own.
  auto div = std::make_shared<Node>("div", "");
  div->StartTagString();
  const auto markup = Node::AppendChild(div, "BOGUS", "");
  markup->SetVerbatim("<math/>");
  EXPECT_EQ(markup->ElementString(), "\n<math/>");
  EXPECT_EQ(markup->ElementString(), "<math/>");
}

TEST(DomNodeTest, EscapesAttributeNamesAsTheirValues) {
  Node node("p", "");
  node.SetAttribute("a\"b", "<");
  EXPECT_EQ(node.StartTagString(), "<p a&quot;b=\"&lt;\">");
}

TEST(DomNodeTest, EscapesAndFormatsNumbers) {
  EXPECT_EQ(dynamic_view::dom::EscapeMarkup("&amp;<>\"'"), "&amp;amp;&lt;&gt;&quot;&apos;");
  EXPECT_EQ(dynamic_view::dom::EscapeMarkup(std::string("\x01\t\x1f\xc8", 4)), "\t\xc8");
  Node node("p", "");
  node.SetNumberAttribute("a", -3, "px");
  node.SetNumberAttribute("b", 12.5f, "%");
  node.SetNumberAttribute("c", 0.00001f, "rem");
  EXPECT_EQ(node.attributes().at("a"), "-3px");
  EXPECT_EQ(node.attributes().at("b"), "12.5%");
  EXPECT_EQ(node.attributes().at("c"), "1e-05rem");
  EXPECT_EQ(node.GetChild(0), nullptr);
  EXPECT_EQ(node.GetChild(-1), nullptr);
}

TEST(StyleSheetTest, MergesRulesBySelector) {
  dynamic_view::HTMLWriterSync writer("t", "en", nullptr);
  Node first("p", ""), second("p", ""), empty(".x", ""), face("@font-face_1", "");
  first.SetAttribute("color", "red");
  second.SetAttribute("color", "blue");
  second.SetAttribute("margin-top", "1%");
  face.SetAttribute("src", "url(a)");
  for (const Node* rule : {&first, &second, &empty, &face}) writer.AddStyleRule(*rule);
  EXPECT_EQ(writer.StyleSheetText(),
            "@font-face { \n\tsrc : url(a);\n}\np { \n\tcolor : blue;\n\tmargin-top : 1%;\n}\n");
}

TEST(StyleSheetTest, OrdersSelectorsByBytesAndNamesItsPath) {
  dynamic_view::HTMLWriterSync writer("t", "en", nullptr);
  std::string path;
  EXPECT_EQ(writer.StyleSheetText(&path), "");
  EXPECT_EQ(path, "css/style.css");
  for (const char* selector :
       {"p", "P", "@font-face_b", ".k", "@font-face_a", "#i", "a@font-face"}) {
    Node rule(selector, "");
    rule.SetAttribute("x", selector);
    writer.AddStyleRule(rule);
  }
  EXPECT_EQ(writer.StyleSheetText(),
            "#i { \n\tx : #i;\n}\n.k { \n\tx : .k;\n}\n@font-face { \n\tx : @font-face_a;\n}\n"
            "@font-face { \n\tx : @font-face_b;\n}\nP { \n\tx : P;\n}\n"
            "a@font-face { \n\tx : a@font-face;\n}\np { \n\tx : p;\n}\n");
  writer.Finish(true);
  EXPECT_EQ(writer.StyleSheetText(), "");
}

TEST(JsonReaderTest, TakesOnlyStrictJson) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {R"({"resources": [{"path": "a\u00e9.png"}]})", true},
      {"[1, -0.5e+3, true, false, null]", true},
      {"  {}  ", true},
      {"[01]", false},
      {"[1.]", false},
      {"[1,]", false},
      {"{\"a\" 1}", false},
      {"[\"\\ud800\"]", false},
      {"[\"a\x01\"]", false},
      {"[\"\xc0\xaf\"]", false},
      {"{} {}", false},
      {"", false},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]"
       "]]]]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dynamic_view::ParseJson(c.text).has_value(), c.valid) << c.text;
  }
  const auto parsed = dynamic_view::ParseJson(R"({"resources": [{"path": "a\u00e9.png"}]})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Find("resources")->items[0].Find("path")->text, "a\xc3\xa9.png");
  EXPECT_EQ(dynamic_view::ParseJson("[-12.50e3]")->items[0].text, "-12.50e3");
}

TEST(LinkTargetTest, LeavesOutScriptSchemes) {
  for (const char* unsafe : {"javascript:alert(1)", " JaVaScript:x", "data:text/html,x",
                             "\tjava\nscript:y", "VBScript:x"}) {
    EXPECT_FALSE(dynamic_view::IsSafeHref(unsafe)) << unsafe;
  }
  for (const char* safe : {"https://example.com/", "#VRNL_Obj_3", "mailto:a@b"}) {
    EXPECT_TRUE(dynamic_view::IsSafeHref(safe)) << safe;
  }
  EXPECT_TRUE(dynamic_view::IsIdentifier("a-b_1"));
  EXPECT_FALSE(dynamic_view::IsIdentifier("a{}*"));
  EXPECT_FALSE(dynamic_view::IsIdentifier("1a"));
  for (const char* name : {"h1", "my-class_2", "x"}) {
    EXPECT_TRUE(dynamic_view::IsIdentifier(name)) << name;
  }
  for (const char* name : {"", "a b", "-a", "caf\xc3\xa9", "\xe9t\xe9"}) {
    EXPECT_FALSE(dynamic_view::IsIdentifier(name)) << name;
  }
}

// The host may open a resource while a worker's failed run removes it, or a newer file of the
// name replaces it.
TEST(ResourceSetTest, ALocatorBeingOpenedOutlivesItsRemoval) {
  const KSFileSys fs = KSGetRamFileSys();
  dynamic_view::SetTempFileSys(fs);
  auto make = [&](const char* path_text) {
    KSPathName path = KSFileSysCreatePathName(fs, KSAtomFromString("Cstring"), path_text, nullptr);
    auto* made = new dynamic_view::DVResourceLocatorTempFile("css/a.css", path);
    KSFileSysReleasePathName(fs, path);
    return made;
  };
  dynamic_view::ResourceSet set;
  set.Add(make("held-1"), false);
  const auto first = set.Find("css/a.css");
  set.Add(make("held-2"), false);
  const auto second = set.Find("css/a.css");
  set.RemoveAfterManifest();
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_EQ(set.Find("css/a.css"), nullptr);
  EXPECT_EQ(first->name(), "css/a.css");
  EXPECT_EQ(second->name(), "css/a.css");
  EXPECT_NE(first, second);
}

// A streamed page reaches its reader as it is written, and a reader that goes stops the writer at
// its next write.
TEST(HtmlWriterTest, AStreamedPageReachesItsReaderWriteByWrite) {
  const KSFileSys ram = KSGetRamFileSys();
  KSPathName path = KSFileSysGetTempPathName(ram, nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(ram, path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file), 0);
  KSFileSysReleasePathName(ram, path);
  KSStm reader = KSFileStmRdOpenMT(file, 0);
  {
    dynamic_view::HTMLWriterAsync writer("t", "en", file);
    const std::string head = KSFileStreamingReadSoFar(file);
    EXPECT_TRUE(head.starts_with("<!DOCTYPE html>\n<html ")) << head;
    writer.Write("<p>");
    EXPECT_EQ(KSFileStreamingReadSoFar(file), head + "<p>");
    EXPECT_EQ(writer.position(), head.size() + 3);
    std::thread closing([&] { KSStmClose(reader); });
    StreamingState& state = DescriptorOf(file).streaming();
    for (bool asked = false; !asked; std::this_thread::yield()) {
      const std::lock_guard hold(state.lock);
      asked = state.stop_requested;
    }
    EXPECT_EQ(Try([&] { writer.Write("x"); }), kErrUserStop);
    writer.Finish(true);
    closing.join();
  }
  KSFileCloseRemove(file);
}

class StyleValueTest : public DocumentTest {};

TEST_F(StyleValueTest, KeepsOnlyTheValuesEachPropertyAllows) {
  struct Case {
    const char* key;
    const char* value;  // PDF syntax
    int code;
    const char* text;  // what is written, when taken
  };
  const Case cases[] = {
      {"font-size", "[12 /pt]", 0, "12pt"},
      {"font-size", "[12 /#25]", 5, ""},
      {"font-size", "[2 /]", 0, "2"},
      {"font-size", "12", 0, "12rem"},
      {"line-height", "1.5", 0, "1.5"},
      {"margin-left", "-3", 0, "-3%"},
      {"width", "[50]", 0, "50%"},
      {"height", "7", 0, "7rem"},
      {"padding-left", "-3", 4, ""},
      {"margin-left", "/auto", 0, "auto"},
      {"margin-top", "/auto", 6, ""},
      {"margin-top", "(3)", 6, ""},
      {"margin-top", "[3 (pt)]", 2, ""},
      {"margin-top", "[1 2 3]", 1, ""},
      {"color", "[255 0 0]", 0, "rgb(255,0,0)"},
      {"color", "[255 0 0 0.5]", 0, "rgba(255,0,0,0.5)"},
      {"color", "[256 0 0]", 4, ""},
      {"color", "[255 0 0 1.5]", 4, ""},
      {"color", "[255 0]", 1, ""},
      {"color", "[255 0 0 /x]", 2, ""},
      // Red, green and blue are integers, which is asked before their range; a real alpha is
      // measured in 16.16.
      {"color", "[1.0 0 0]", 2, ""},
      {"color", "[256 0 0.5]", 2, ""},
      {"color", "[255 0 0 1.000001]", 0, "rgba(255,0,0,1)"},
      {"color", "[255 0 0 -0.000001]", 0, "rgba(255,0,0,0)"},
      {"color", "[255 0 0 1.0001]", 4, ""},
      {"color", "[255 0 0 1000000000.5]", 4, ""},
      {"transform-rotate", "90", 0, "rotate(90deg)"},
      {"transform-rotate", "361", 4, ""},
      {"transform-rotate", "-361", 4, ""},
      {"transform-rotate", "90.5", 6, ""},
      // Integers past 32 bits are out of range, never a failure of the page.
      {"color", "[4294967551 0 0]", 4, ""},
      {"color", "[-4294967041 0 0]", 4, ""},
      {"transform-rotate", "4294967386", 4, ""},
      {"font-weight", "/bold", 0, "bold"},
      {"font-weight", "(bold)", 6, ""},
      {"font-weight", "/Bold", 3, ""},
      {"direction", "/rtl", 0, "rtl"},
      // Reals are written as in PDF, never in exponent form.
      {"height", "1234567.5", 0, "1234567.5rem"},
  };
  std::string values;
  for (const Case& c : cases) values += std::string(c.value) + " ";
  PDDoc doc = Open(
      "%PDF-1.7\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
      "2 0 obj <</Type/Pages/Kids[4 0 R]/Count 1>> endobj\n"
      "4 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>> endobj\n3 0 obj [" +
      values + "] endobj\ntrailer <</Root 1 0 R/Size 5>>\n%%EOF\n");
  const CosObj list = CosDocGetObjByID(PDDocGetCosDoc(doc), 3);
  ASSERT_EQ(CosArrayLength(list), static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string property, text;
    EXPECT_EQ(dynamic_view::SanitizeStyleProperty(c.key, CosArrayGet(list, static_cast<int32_t>(i)),
                                                  property, text),
              c.code)
        << c.key << " " << c.value;
    if (c.code == 0) {
      EXPECT_EQ(text, c.text) << c.key << " " << c.value;
      EXPECT_EQ(property, c.key == std::string("transform-rotate") ? "transform" : c.key);
    }
  }
  std::string property, text;
  EXPECT_NE(dynamic_view::SanitizeStyleProperty("position", CosArrayGet(list, 0), property, text),
            0);
  PDDocClose(doc);
}

constexpr char kHelveticaResources[] =
    "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>";

// The first objects of a one-page tagged file: its catalog (with the structure tree at 5), its
// page with the content given, and the content itself.
std::string TaggedPage(const std::string& content, const std::string& catalog_entries = "",
                       const std::string& page_entries = kHelveticaResources) {
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R" +
         catalog_entries +
         ">> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R" +
         page_entries + ">> endobj\n4 0 obj <</Length " + std::to_string(content.size()) +
         ">> stream\n" + content + "\nendstream endobj\n";
}

// The text with the first `from` in it made `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

// A one-page tagged report: a heading and a paragraph of marked content, and a link.
std::string TaggedReport() {
  const std::string content =
      "/H1 <</MCID 0>> BDC BT /F1 18 Tf 72 700 Td (Title & more) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (Body text.) Tj ET EMC";
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R/MarkInfo<</Marked true>>"
         "/Lang(en-GB)>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>"
         "/StructParents 0>> endobj\n"
         "4 0 obj <</Length " +
         std::to_string(content.size()) + ">> stream\n" + content +
         "\nendstream endobj\n"
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[7 0 R 8 0 R]]>>>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/H1/P 6 0 R/Pg 3 0 R/K 0>> endobj\n"
         "8 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 1>> endobj\n"
         "trailer <</Root 1 0 R/Size 9/Info<</Title(Report)>>>>\n%%EOF\n";
}

// Structure whose names and values try to leave their places: a class that would write rules
// of its own, a picture whose name closes its tag, a link to a script, and nested sections.
std::string HostileReport() {
  const std::string content =
      "/H <</MCID 0>> BDC BT /F1 18 Tf 72 700 Td (Heading) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (Styled) Tj ET EMC "
      "/Link <</MCID 2>> BDC BT /F1 12 Tf 72 600 Td (here) Tj ET EMC";
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>"
         "/Annots[13 0 R]>> endobj\n"
         "4 0 obj <</Length " +
         std::to_string(content.size()) + ">> stream\n" + content +
         "\nendstream endobj\n"
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ClassMap<<"
         "/sound<</O/VRNL_FT-Style/font-family(a;}b{c:d)/color[10 20 30]/font-style/bold>>"
         "/a#7B#7D*<</O/VRNL_FT-Style/color[255 0 0]>>>>>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Sect/P 5 0 R/Pg 3 0 R/K[7 0 R 8 0 R 9 0 R 10 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/H/P 6 0 R/Pg 3 0 R/K 0>> endobj\n"
         "8 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 1/C[/sound/a#7B#7D*]"
         "/A<</O/Layout/WritingMode/RlTb>>>> endobj\n"
         "9 0 obj <</Type/StructElem/S/Figure/P 6 0 R/Pg 3 0 R/AF[11 0 R]>> endobj\n"
         "10 0 obj <</Type/StructElem/S/Link/P 6 0 R/Pg 3 0 R"
         "/K[2 <</Type/OBJR/Obj 13 0 R>>]>> endobj\n"
         "11 0 obj <</Type/Filespec/F(x\"><b>y.png)/AFRelationship/Alternative"
         "/EF<</F 12 0 R>>>> endobj\n"
         "12 0 obj <</Type/EmbeddedFile/Subtype/image#2Fpng/Length 8>> stream\n" +
         png +
         "\nendstream endobj\n"
         "13 0 obj <</Type/Annot/Subtype/Link/Rect[72 600 100 612]"
         "/A<</S/URI/URI( JaVaScript:alert\\(1\\))>>>> endobj\n"
         "trailer <</Root 1 0 R/Size 14/Info<</Title(Hostile)>>>>\n%%EOF\n";
}

// Three figures: an image that suits JPEG, a caption and two filled rectangles, and a text label
// beside a rectangle under an Alt.
std::string FigureReport() {
  const std::string content =
      "/Figure <</MCID 0>> BDC q 100 0 0 50 72 500 cm /Im1 Do Q EMC "
      "/Caption <</MCID 1>> BDC BT /F1 12 Tf 72 450 Td (Figure 2) Tj ET EMC "
      "/Figure <</MCID 2>> BDC 0 0 1 rg 72 300 100 100 re f 1 0 0 rg 200 300 50 50 re f EMC "
      "/Figure <</MCID 3>> BDC BT /F1 12 Tf 72 200 Td (Label) Tj ET 72 100 50 50 re f EMC";
  const std::string samples(12, '\x80');
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"
         "/XObject<</Im1 11 0 R>>>>>> endobj\n"
         "4 0 obj <</Length " +
         std::to_string(content.size()) + ">> stream\n" + content +
         "\nendstream endobj\n"
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R 10 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/Figure/P 6 0 R/Pg 3 0 R/K 0>> endobj\n"
         "8 0 obj <</Type/StructElem/S/Figure/P 6 0 R/Pg 3 0 R/K[9 0 R 2]>> endobj\n"
         "9 0 obj <</Type/StructElem/S/Caption/P 8 0 R/Pg 3 0 R/K 1>> endobj\n"
         "10 0 obj <</Type/StructElem/S/Figure/P 6 0 R/Pg 3 0 R/Alt(Chart)/K 3>> endobj\n"
         "11 0 obj <</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB"
         "/BitsPerComponent 8/Length 12>> stream\n" +
         samples +
         "\nendstream endobj\n"
         "trailer <</Root 1 0 R/Size 12/Info<</Title(Figures)>>>>\n%%EOF\n";
}

// Two pages: a paragraph that asks to be drawn, whose content lies on both, and a figure with a
// caption first and content on both pages, an image on the first and a square on the second.
std::string DrawnReport() {
  const std::string first =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Drawn one) Tj ET EMC "
      "/Caption <</MCID 1>> BDC BT /F1 12 Tf 72 600 Td (Caption) Tj ET EMC "
      "/Figure <</MCID 2>> BDC q 100 0 0 50 72 400 cm /Im1 Do Q EMC";
  const std::string second =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Drawn two) Tj ET EMC "
      "/Figure <</MCID 1>> BDC 0 0 1 rg 72 300 100 100 re f EMC";
  const std::string resources =
      "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"
      "/XObject<</Im1 12 0 R>>>>";
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 7 0 R>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R" +
         resources +
         ">> endobj\n"
         "4 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 6 0 R" +
         resources +
         ">> endobj\n"
         "5 0 obj <</Length " +
         std::to_string(first.size()) + ">> stream\n" + first +
         "\nendstream endobj\n"
         "6 0 obj <</Length " +
         std::to_string(second.size()) + ">> stream\n" + second +
         "\nendstream endobj\n"
         "7 0 obj <</Type/StructTreeRoot/K[8 0 R]>> endobj\n"
         "8 0 obj <</Type/StructElem/S/Document/P 7 0 R/K[9 0 R 10 0 R]>> endobj\n"
         "9 0 obj <</Type/StructElem/S/P/P 8 0 R/Alt(Both)/VRNL_FT<</Rasterize true>>"
         "/K[<</Type/MCR/Pg 3 0 R/MCID 0>> <</Type/MCR/Pg 4 0 R/MCID 0>>]>> endobj\n"
         "10 0 obj <</Type/StructElem/S/Figure/P 8 0 R/Alt(Fig)"
         "/K[11 0 R <</Type/MCR/Pg 3 0 R/MCID 2>> <</Type/MCR/Pg 4 0 R/MCID 1>>]>> endobj\n"
         "11 0 obj <</Type/StructElem/S/Caption/P 10 0 R/Pg 3 0 R/K 1>> endobj\n"
         "12 0 obj <</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB"
         "/BitsPerComponent 8/Length 12>> stream\n" +
         std::string(12, '\x40') +
         "\nendstream endobj\n"
         "trailer <</Root 1 0 R/Size 13/Info<</Title(Drawn)>>>>\n%%EOF\n";
}

// Elements with the producer's hints and references, and a link that leads to an element.
std::string HintedReport() {
  const std::string content =
      "/H1 <</MCID 0>> BDC BT /F1 18 Tf 72 700 Td (Hinted) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (Target) Tj ET EMC "
      "/Link <</MCID 2>> BDC BT /F1 12 Tf 72 600 Td (go) Tj ET EMC";
  return TaggedPage(content, "", std::string(kHelveticaResources) + "/Annots[10 0 R]") +
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R 9 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/H1/P 6 0 R/Pg 3 0 R/K 0/Ref[8 0 R]"
         "/VRNL_FT<</Fallback(plain)/BaseFontSize 14.5>>>> endobj\n"
         "8 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 1/VRNL_FT<</BaseFontSize 1500>>>> "
         "endobj\n"
         "9 0 obj <</Type/StructElem/S/Link/P 6 0 R/Pg 3 0 R/K[2 <</Type/OBJR/Obj 10 0 R>>]>> "
         "endobj\n"
         "10 0 obj <</Type/Annot/Subtype/Link/Rect[72 600 100 612]"
         "/A<</S/GoTo/SD[8 0 R/XYZ 0 0 0]>>>> endobj\n"
         "trailer <</Root 1 0 R/Size 11>>\n%%EOF\n";
}

// Two formulas, each with its MathML as an associated file.
std::string FormulaReport() {
  const std::string content =
      "/Formula <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (x) Tj ET EMC "
      "/Formula <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (y) Tj ET EMC";
  const std::string x = "<math><mi>x</mi></math>", y = "<math><mi>y</mi></math>";
  return TaggedPage(content) +
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/Formula/P 6 0 R/Pg 3 0 R/K 0/AF[9 0 R]>> endobj\n"
         "8 0 obj <</Type/StructElem/S/Formula/P 6 0 R/Pg 3 0 R/K 1/AF[10 0 R]>> endobj\n"
         "9 0 obj <</Type/Filespec/F(x.mml)/AFRelationship/Alternative/EF<</F 11 0 R>>>> endobj\n"
         "10 0 obj <</Type/Filespec/F(y.mml)/AFRelationship/Alternative/EF<</F 12 0 R>>>> endobj\n"
         "11 0 obj <</Type/EmbeddedFile/Subtype/application#2Fmathml+xml/Length " +
         std::to_string(x.size()) + ">> stream\n" + x +
         "\nendstream endobj\n"
         "12 0 obj <</Type/EmbeddedFile/Subtype/application#2Fmathml+xml/Length " +
         std::to_string(y.size()) + ">> stream\n" + y +
         "\nendstream endobj\n"
         "trailer <</Root 1 0 R/Size 13/Info<</Title(Formulas)>>>>\n%%EOF\n";
}

class HtmlViewTest : public DocumentTest {
 protected:
  KSText Name(const char* text) {
    names_.push_back(KSTextFromUnicode(text, kKSUTF8));
    return names_.back();
  }
  ~HtmlViewTest() override {
    for (KSText name : names_) KSTextDestroy(name);
  }
  // The page that a view of `doc` named `name` writes; the view is gone again.
  std::string PageOfView(PDDoc doc, const char* name) {
    PDDynamicView view = DVCreateView(doc, Name(name));
    std::string page = ReadAll(DVOpenStream(view, nullptr));
    DVDestroyView(view);
    return page;
  }
  std::vector<KSText> names_;
};

TEST_F(HtmlViewTest, WritesThePageOnEitherThread) {
  PDDoc doc = Open(TaggedReport());
  PDDynamicView plain = DVCreateView(doc, Name("plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(DVCreateView(doc, Name("plain")), nullptr);
  EXPECT_EQ(DVFindView(doc, Name("plain")), plain);
  const std::string page = ReadAll(DVOpenStream(plain, nullptr));
  EXPECT_EQ(page.substr(0, 73),
            "<!DOCTYPE html>\n<html lang=\"en-GB\" xmlns=\"http://www.w3.org/1999/xhtml\">\n");
  EXPECT_NE(page.find("<title>Report</title>"), std::string::npos);
  EXPECT_NE(page.find(">Title &amp; more</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find(">Body text.</p>"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  // A second start reads the same page again.
  EXPECT_EQ(ReadAll(DVOpenStream(plain, nullptr)), page);
  ASSERT_EQ(DVResourceCount(plain), 1u);
  KSText sheet = DVResourceName(plain, 0);
  EXPECT_STREQ(KSTextGetEncoded(sheet, 0), "css/style.css");
  EXPECT_EQ(ReadAll(DVOpenStream(plain, sheet)), "");
  KSTextDestroy(sheet);
  KSText past = DVResourceName(plain, 1);
  EXPECT_TRUE(KSTextIsEmpty(past));
  KSTextDestroy(past);

  PDDynamicView threaded = DVCreateView(doc, Name("threaded"));
  const std::string streamed = ReadAll(DVOpenStreamThreaded(threaded, nullptr));
  // Another view has another id, but the page does not show it.
  EXPECT_EQ(streamed, page);
  DVDestroyView(threaded);
  DVDestroyView(plain);
  PDDocClose(doc);
}

// An object's resource name is "VRNL_Obj_" and its number; reading one back takes the number as
// far as it goes.
TEST_F(HtmlViewTest, ObjectsAndTheirResourceNamesConvert) {
  PDDoc doc = Open(TaggedReport());
  PDDynamicView view = DVCreateView(doc, Name("objects"));
  const CosObj page = CosDocGetObjByID(PDDocGetCosDoc(doc), 3);
  const std::vector<std::pair<const char*, int32_t>> cases{
      {"VRNL_Obj_3", 3}, {"VRNL_Obj_3x", 3}, {"VRNL_Obj_3.css", 3},
      {"VRNL_Obj_", -1}, {"image1", -1},     {"VRNL_obj_3", -1}};
  for (const auto& [text, number] : cases) {
    const CosObj found = DVObjFromResourceName(view, Name(text));
    if (number < 0) {
      EXPECT_TRUE(CosObjEqual(found, kCosNullObj)) << text;
    } else {
      EXPECT_EQ(CosObjGetID(found), number) << text;
    }
  }
  EXPECT_TRUE(CosObjEqual(DVObjFromResourceName(nullptr, Name("VRNL_Obj_3")), kCosNullObj));
  KSText name = KSTextNew();
  DVResourceNameFromObj(view, page, name);
  EXPECT_STREQ(KSTextGetEncoded(name, 0), "VRNL_Obj_3");
  KSTextDestroy(name);
  DVDestroyView(view);
  PDDocClose(doc);
}

// Many writers leave out the Type of the structure tree's root; the page is written all the same.
TEST_F(HtmlViewTest, ARootWithoutItsTypeStillGivesThePage) {
  PDDoc doc = Open(Replaced(TaggedReport(), "<</Type/StructTreeRoot/K", "<</K"));
  const std::string page = PageOfView(doc, "untyped");
  EXPECT_NE(page.find(">Title &amp; more</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find(">Body text.</p>"), std::string::npos) << page;
  PDDocClose(doc);
}

// A converter given a range translates those elements alone: the siblings from the first to the
// last, or to the end when the last does not follow the first.
TEST_F(HtmlViewTest, ARangeTranslatesOnlyItsElements) {
  PDDoc doc = Open(TaggedReport());
  dynamic_view::Structure2HTMLClient client;
  client.add_resource = [](dynamic_view::DVResourceLocator* locator, void*) { delete locator; };
  const auto element = [&](uint32_t number) {
    return std::make_shared<description::CPDFStructureElement>(
        doc, CosDocGetObjByID(PDDocGetCosDoc(doc), number));
  };
  const struct {
    uint32_t first, last;
    bool heading, body;
  } cases[] = {{7, 8, true, true}, {7, 7, true, false}, {8, 8, false, true}, {8, 7, false, true}};
  for (const auto& c : cases) {
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client);
    converter->SetRange(element(c.first), element(c.last));
    const std::string page = ReadAll(converter->Start());
    EXPECT_EQ(page.find(">Title &amp; more</h1>") != std::string::npos, c.heading) << page;
    EXPECT_EQ(page.find(">Body text.</p>") != std::string::npos, c.body) << page;
    // The elements go straight into the body: their parent is not translated.
    EXPECT_EQ(page.find("VRNL_Obj_6"), std::string::npos) << page;
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n")) << page;
  }
  auto whole = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client);
  whole->SetRange(element(7), nullptr);
  const std::string page = ReadAll(whole->Start());
  EXPECT_NE(page.find("VRNL_Obj_6"), std::string::npos) << page;
  EXPECT_NE(page.find(">Body text.</p>"), std::string::npos) << page;
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, AFormWithoutAFieldListLeavesThePageWhole) {
  std::string file = TaggedReport();
  const std::string lang = "/Lang(en-GB)>>";
  file.replace(
      file.find(lang), lang.size(),
      "/Lang(en-GB)/" + std::string(format_names::kFormKey) + "<</NeedAppearances true>>>>");
  PDDoc doc = Open(file);
  const std::string page = PageOfView(doc, "no fields");
  EXPECT_NE(page.find(">Body text.</p>"), std::string::npos) << page;
  EXPECT_EQ(page.find("kestform"), std::string::npos) << page;
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n")) << page;
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, AnUntaggedDocumentGetsAnEmptyBody) {
  for (const bool fields : {true, false}) {
    SCOPED_TRACE(fields);
    const std::string form =
        fields ? "/" + std::string(format_names::kFormKey) + "<</Fields[4 0 R]>>" : "";
    const std::string file =
        "%PDF-1.7\n"
        "1 0 obj <</Type/Catalog/Pages 2 0 R" +
        form +
        ">> endobj\n"
        "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
        "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[4 0 R]>> endobj\n"
        "4 0 obj <</FT/Tx/T(a)/Type/Annot/Subtype/Widget/Rect[10 10 50 30]/P 3 0 R>> endobj\n"
        "trailer <</Root 1 0 R/Size 5/Info<</Title(Fields)>>>>\n%%EOF\n";
    PDDoc doc = Open(file);
    const std::string page = PageOfView(doc, "untagged");
    // Without structure nothing is translated, and the form that would hold the fields goes with
    // it.
    EXPECT_NE(page.find("<body></body>\n</html>"), std::string::npos) << page;
    PDDocClose(doc);
  }
}

TEST_F(HtmlViewTest, AnElementMetAgainIsWrittenOnce) {
  // The document lists the paragraph twice, and a division that holds itself and the document.
  PDDoc doc =
      Open(Replaced(Replaced(TaggedReport(), "/K[7 0 R 8 0 R]>>", "/K[7 0 R 8 0 R 8 0 R 9 0 R]>>"),
                    "trailer <</Root 1 0 R/Size 9",
                    "9 0 obj <</Type/StructElem/S/Div/P 6 0 R/K[9 0 R 6 0 R 8 0 R]>> endobj\n"
                    "trailer <</Root 1 0 R/Size 10"));
  const std::string page = PageOfView(doc, "again");
  const size_t first = page.find(">Body text.</p>");
  ASSERT_NE(first, std::string::npos) << page;
  EXPECT_EQ(page.find(">Body text.</p>", first + 1), std::string::npos) << page;
  EXPECT_NE(page.find("<div class=\"VRNL_E_Div\" id=\"VRNL_Obj_9\"></div>"), std::string::npos)
      << page;
  PDDocClose(doc);
}

// That the page holds each text after the one before it.
void ExpectInOrder(const std::string& page, std::initializer_list<std::string_view> texts) {
  size_t at = 0;
  for (const std::string_view text : texts) {
    at = page.find(text, at);
    ASSERT_NE(at, std::string::npos) << "no " << text << " in order in " << page;
  }
}

// Whether the document's log holds an error with the code `code`.
bool Logged(PDDoc doc, KSErrorCode code) {
  for (int32_t i = 0; i < PDDocErrLogCount(doc); ++i) {
    if (LoggedAt(doc, i).code == code) return true;
  }
  return false;
}

// A kid that the tree refuses is left in the document's log and skipped; the page goes on.
TEST_F(HtmlViewTest, AKidThatIsNoElementIsSkippedAndLogged) {
  PDDoc doc = Open(Replaced(TaggedReport(), "/K[7 0 R 8 0 R]>>", "/K[7 0 R (junk) 8 0 R]>>"));
  ExpectInOrder(PageOfView(doc, "refused"), {"Title &amp; more</h1>", ">Body text.</p>"});
  EXPECT_TRUE(Logged(doc, kErrBadStructure));
  PDDocClose(doc);
}

// An element that the structure interface refuses (no S) is logged and left out; its siblings
// and the document's closing tags are still written, also inside a list, which groups its kids
// by their types.
TEST_F(HtmlViewTest, AnElementWithoutItsTypeIsSkippedAndLogged) {
  for (const char* parent : {"/S/Document", "/S/L"}) {
    SCOPED_TRACE(parent);
    PDDoc doc =
        Open(Replaced(Replaced(TaggedReport(), "7 0 obj <</Type/StructElem/S/H1", "7 0 obj <<"),
                      "/S/Document", parent));
    const std::string page = PageOfView(doc, "untyped");
    EXPECT_EQ(page.find("Title &amp; more"), std::string::npos) << page;
    ExpectInOrder(page, {">Body text.</p>", "</body>"});
    EXPECT_TRUE(Logged(doc, kErrStructWrongParameter));
    PDDocClose(doc);
  }
}

// An element without S met as a figure's kid (in the caption tests or among the content drawn),
// or in the content of an element drawn as a picture, is logged and left out; so is a parent that
// cannot be read, which only an empty span looks at (without head resources). The element around
// it and the rest of the page are still written.
TEST_F(HtmlViewTest, AnElementWithoutItsTypeInsideAFigureIsSkippedAndLogged) {
  const struct {
    const char* element;
    const char* written;
    bool head_resources;
    KSErrorCode logged = kErrStructWrongParameter;
  } cases[] = {
      {"/S/Figure/P 6 0 R/Pg 3 0 R/K[9 0 R 2]", "</figure>", true},
      {"/S/Figure/P 6 0 R/Pg 3 0 R/K[2 9 0 R]", "</figure>", true},
      {"/S/Figure/P 6 0 R/Pg 3 0 R/K[2 9 0 R 1]", "</figure>", true},
      {"/S/Figure/P 6 0 R/Pg 3 0 R/K 9 0 R", "</figure>", true},
      {"/S/P/P 6 0 R/Pg 3 0 R/VRNL_FT<</Rasterize true>>/K[2 9 0 R]", "rasterizedContent", true},
      {"/S/Span/P 9 0 R/ActualText(Shown)", ">Shown</span>", false},
      {"/S/Span/P 9/ActualText(Shown)", ">Shown</span>", false, kErrBadStructure},
  };
  dynamic_view::Structure2HTMLClient client;
  client.add_resource = [](dynamic_view::DVResourceLocator* locator, void*) { delete locator; };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.element);
    const std::string file =
        Replaced(Replaced(FigureReport(), "9 0 obj <</Type/StructElem/S/Caption",
                          "9 0 obj <</Type/StructElem"),
                 "8 0 obj <</Type/StructElem/S/Figure/P 6 0 R/Pg 3 0 R/K[9 0 R 2]",
                 std::string("8 0 obj <</Type/StructElem") + each.element);
    PDDoc doc = Open(file);
    const std::string page =
        each.head_resources
            ? PageOfView(doc, "untyped kid")
            : ReadAll(
                  std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client)->Start());
    ExpectInOrder(page, {"id=\"VRNL_Obj_8\"", each.written, "alt=\"Chart\"", "</body>"});
    EXPECT_EQ(page.find("Figure 2"), std::string::npos) << page;
    EXPECT_TRUE(Logged(doc, each.logged));
    PDDocClose(doc);
  }
}

// An element that makes no page element of its own (a Root among the elements) is still handled
// as an element, on its parent's: replacement text keeps its kids out of the page, and the
// parent's tags still match.
TEST_F(HtmlViewTest, AnElementWithoutItsOwnTagIsStillHandled) {
  const std::string content =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Hidden) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F1 12 Tf 72 680 Td (Kept) Tj ET EMC "
      "/P <</MCID 2>> BDC BT /F1 12 Tf 72 660 Td (Inner) Tj ET EMC "
      "/P <</MCID 3>> BDC BT /F1 12 Tf 72 640 Td (Shown) Tj ET EMC";
  PDDoc doc =
      Open(TaggedPage(content) +
           "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
           "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 9 0 R]>> endobj\n"
           "7 0 obj <</Type/StructElem/S/Span/P 6 0 R/Pg 3 0 R/K[8 0 R 1]>> endobj\n"
           "8 0 obj <</Type/StructElem/S/Root/P 7 0 R/Pg 3 0 R/ActualText(Instead)/K 0>> endobj\n"
           "9 0 obj <</Type/StructElem/S/Form/P 6 0 R/Pg 3 0 R/K[10 0 R 3]>> endobj\n"
           "10 0 obj <</Type/StructElem/S/Root/P 9 0 R/Pg 3 0 R/K 2>> endobj\n"
           "trailer <</Root 1 0 R/Size 11>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "joined");
  EXPECT_NE(page.find("<span class=\"VRNL_E_Span\" id=\"VRNL_Obj_7\">Kept</span>"
                      "<form class=\"VRNL_E_Form\" id=\"VRNL_Obj_9\">InnerShown</form>"),
            std::string::npos)
      << page;
  PDDocClose(doc);
}

// A form of two or more kids holds an empty fieldset, which is never written: the form's start tag
// is written with content, so its first kid follows on the same line. A form of one kid is a
// division, whose first kid starts a new line.
TEST_F(HtmlViewTest, AFormOfManyKidsKeepsItsFirstKidOnItsLine) {
  const std::string content =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (One) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F1 12 Tf 72 680 Td (Two) Tj ET EMC "
      "/P <</MCID 2>> BDC BT /F1 12 Tf 72 660 Td (Alone) Tj ET EMC";
  PDDoc doc = Open(TaggedPage(content) +
                   "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
                   "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 10 0 R]>> endobj\n"
                   "7 0 obj <</Type/StructElem/S/Form/P 6 0 R/K[8 0 R 9 0 R]>> endobj\n"
                   "8 0 obj <</Type/StructElem/S/P/P 7 0 R/Pg 3 0 R/K 0>> endobj\n"
                   "9 0 obj <</Type/StructElem/S/P/P 7 0 R/Pg 3 0 R/K 1>> endobj\n"
                   "10 0 obj <</Type/StructElem/S/Form/P 6 0 R/K[11 0 R]>> endobj\n"
                   "11 0 obj <</Type/StructElem/S/P/P 10 0 R/Pg 3 0 R/K 2>> endobj\n"
                   "trailer <</Root 1 0 R/Size 12>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "fields");
  EXPECT_NE(page.find("<form class=\"VRNL_E_Form\" id=\"VRNL_Obj_7\">"
                      "<p class=\"VRNL_E_P\" id=\"VRNL_Obj_8\">One</p>\n"
                      "<p class=\"VRNL_E_P\" id=\"VRNL_Obj_9\">Two</p>\n</form>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<div class=\"VRNL_E_Form\" id=\"VRNL_Obj_10\">\n"
                      "<p class=\"VRNL_E_P\" id=\"VRNL_Obj_11\">Alone</p>\n</div>\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("fieldset"), std::string::npos) << page;
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, KeepsTheDocumentsNamesInTheirPlaces) {
  PDDoc doc = Open(HostileReport());
  PDDynamicView view = DVCreateView(doc, Name("hostile"));
  const std::string page = ReadAll(DVOpenStream(view, nullptr));
  // A heading takes its level from the sections around it.
  EXPECT_NE(page.find("<h1 class=\"VRNL_E_H\" id=\"VRNL_Obj_7\">Heading</h1>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<p class=\"VRNL_E_P VRNL_CM_sound\" dir=\"rtl\""), std::string::npos);
  EXPECT_NE(page.find("<img src = \"images/x&quot;&gt;&lt;b&gt;y.png\">"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("href"), page.find("href=\"css/style.css\""));
  std::vector<std::string> names;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    names.emplace_back(KSTextGetEncoded(name, 0));
    if (names.back() == "images/x\"><b>y.png") {
      EXPECT_EQ(ReadAll(DVOpenStream(view, name)), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    if (names.back() == "css/style.css") {
      EXPECT_EQ(ReadAll(DVOpenStream(view, name)),
                ".VRNL_CM_sound { \n\tcolor : rgb(10,20,30);\n"
                "\tfont-family : \"a;}b{c:d\";\n}\n");
    }
    KSTextDestroy(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"css/style.css", "images/x\"><b>y.png"}));
  DVDestroyView(view);
  PDDocClose(doc);
}

// Right-to-left text is stored as drawn, from the left, and is turned into its reading order;
// the words and numbers of left-to-right scripts in it are drawn in reading order already, and
// text with no right-to-left character stays as it is stored.
TEST_F(HtmlViewTest, RightToLeftTextTurnsButNotItsLatinWordsAndNumbers) {
  // Codes a, b and c are the Hebrew letters alef, bet and gimel, codes 7F and 80 the Syriac
  // letters alaph and beth; the others are ASCII.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /H def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "5 beginbfchar <61> <05D0> <62> <05D1> <63> <05D2> <7F> <0710> <80> <0712> endbfchar "
      "2 beginbfrange <20> <60> <0020> <64> <7E> <0064> endbfrange endcmap "
      "CMapName currentdict /CMap defineresource pop end end";
  const std::string content =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (One \\(two\\)) Tj ET EMC "
      "/P <</MCID 1>> BDC BT /F2 12 Tf 72 680 Td (cba No. 12) Tj ET EMC "
      "/P <</MCID 2>> BDC BT /F2 12 Tf 72 660 Td (\\(ba\\)) Tj ET EMC "
      "/P <</MCID 3>> BDC BT /F1 12 Tf 72 640 Td (Four) Tj ET EMC "
      "/P <</MCID 4>> BDC BT /F2 12 Tf 72 620 Td (\\200\\177) Tj ET EMC";
  PDDoc doc =
      Open(TaggedPage(content, "",
                      "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
                      "/F2<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 12 0 R>>>>>>"
                      "/StructParents 0") +
           "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[7 0 R 8 0 R 9 0 R 10 0 R "
           "11 0 R]]>>"
           ">> endobj\n"
           "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R 9 0 R 10 0 R 11 0 R]"
           "/A<</O/Layout/WritingMode/RlTb>>>> endobj\n"
           "7 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0>> endobj\n"
           "8 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 1>> endobj\n"
           "9 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 2>> endobj\n"
           "10 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 3/A<</O/Layout/WritingMode/LrTb>>>> "
           "endobj\n"
           "11 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 4>> endobj\n"
           "12 0 obj <</Length " +
           std::to_string(cmap.size()) + ">> stream\n" + cmap +
           "\nendstream endobj\ntrailer <</Root 1 0 R/Size 13>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "directions");
  EXPECT_NE(page.find("id=\"VRNL_Obj_7\">One (two)</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("id=\"VRNL_Obj_8\">No. 12 \xd7\x90\xd7\x91\xd7\x92</p>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("id=\"VRNL_Obj_9\">(\xd7\x90\xd7\x91)</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("dir=\"ltr\" id=\"VRNL_Obj_10\">Four</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("id=\"VRNL_Obj_11\">\xdc\x90\xdc\x92</p>"), std::string::npos) << page;
  PDDocClose(doc);
}

// A ToUnicode map that gives only some codes their characters leaves the others to the font's
// encoding, as text extraction reads them: no text is dropped from the page.
TEST_F(HtmlViewTest, CodesThatTheToUnicodeMapLeavesOutKeepTheirEncodingsText) {
  // F2's map: codes a and b are the Hebrew letters alef and bet, f gives "fi", g a byte order
  // mark and "g", and h three bytes; no other code is mapped. F3's map cannot be read, so it maps
  // nothing.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /H def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "5 beginbfchar <61> <05D0> <62> <05D1> <66> <00660069> <67> <FEFF0067> <68> <414243> "
      "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string broken = "begincmap (unterminated";
  struct Case {
    const char* font;
    const char* codes;
    const char* text;
  };
  const Case cases[] = {
      {"F2", "ab12",
       "\xd7\x90\xd7\x91"
       "12"},
      {"F2", "Hello", "Hello"},
      {"F2", "1a2",
       "1\xd7\x90"
       "2"},
      {"F2", "of", "ofi"},
      // A lone code, read through the single-code cache.
      {"F2", "Z", "Z"},
      // A run whose codes' characters do not simply join is read whole: a byte order mark counts
      // only at its start, and an odd byte pairs with the next code's.
      {"F2", "g", "g"},
      {"F2", "ag", "\xd7\x90\xef\xbb\xbfg"},
      {"F2", "h1", "\xe4\x85\x82\xe4\x8c\x80"},
      {"F3", "ab12", "ab12"},
  };
  std::string content, kids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    content += "/P <</MCID " + std::to_string(i) + ">> BDC BT /" + cases[i].font + " 12 Tf 72 " +
               std::to_string(700 - 20 * i) + " Td (" + cases[i].codes + ") Tj ET EMC ";
    kids += std::to_string(10 + i) + " 0 R ";
  }
  std::string file =
      TaggedPage(content, "",
                 "/Resources<</Font<</F2<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
                 "/ToUnicode 6 0 R>>/F3<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
                 "/ToUnicode 8 0 R>>>>>>/StructParents 0") +
      "5 0 obj <</Type/StructTreeRoot/K[7 0 R]/ParentTree<</Nums[0[" + kids + "]]>>>> endobj\n" +
      "6 0 obj <</Length " + std::to_string(cmap.size()) + ">> stream\n" + cmap +
      "\nendstream endobj\n7 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[" + kids +
      "]>> endobj\n8 0 obj <</Length " + std::to_string(broken.size()) + ">> stream\n" + broken +
      "\nendstream endobj\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    file += std::to_string(10 + i) + " 0 obj <</Type/StructElem/S/P/P 7 0 R/Pg 3 0 R/K " +
            std::to_string(i) + ">> endobj\n";
  }
  PDDoc doc = Open(file + "trailer <</Root 1 0 R/Size " + std::to_string(10 + std::size(cases)) +
                   ">>\n%%EOF\n");
  const std::string page = PageOfView(doc, "partial");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string paragraph =
        "id=\"VRNL_Obj_" + std::to_string(10 + i) + "\">" + cases[i].text + "</p>";
    EXPECT_NE(page.find(paragraph), std::string::npos)
        << cases[i].font << " " << cases[i].codes << "\n"
        << page;
  }
  PDDocClose(doc);
}

// Attribute values are read as their text, whatever the kind of object that holds them.
TEST_F(HtmlViewTest, AttributesAreReadAsTheirValuesText) {
  const std::string content =
      "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (x) Tj ET EMC "
      "/TD <</MCID 1>> BDC BT /F1 12 Tf 72 680 Td (y) Tj ET EMC";
  PDDoc doc =
      Open(TaggedPage(content, "", std::string(kHelveticaResources) + "/StructParents 0") +
           "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[7 0 R 10 0 R]]>>>> endobj\n"
           "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R]>> endobj\n"
           "7 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0/A<</O/Layout/WritingMode(RlTb)>>>> "
           "endobj\n"
           "8 0 obj <</Type/StructElem/S/Table/P 6 0 R/K[9 0 R]>> endobj\n"
           "9 0 obj <</Type/StructElem/S/TR/P 8 0 R/K[10 0 R]>> endobj\n"
           "10 0 obj <</Type/StructElem/S/TD/P 9 0 R/Pg 3 0 R/K 1"
           "/A<</O/Table/ColSpan 2.0/RowSpan( 3)>>>> endobj\n"
           "trailer <</Root 1 0 R/Size 11>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "values");
  EXPECT_NE(page.find("<p class=\"VRNL_E_P\" dir=\"rtl\" id=\"VRNL_Obj_7\">x</p>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("colspan=\"2\" id=\"VRNL_Obj_10\" rowspan=\"3\">y</td>"), std::string::npos)
      << page;
  PDDocClose(doc);
}

// A file whose page has one table row: a data cell with the given attributes (object 9, showing
// "y") and a header cell of ID "h1" (object 10, showing "h").
std::string TableRowFile(const std::string& cell_attributes) {
  const std::string content =
      "/TD <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (y) Tj ET EMC "
      "/TH <</MCID 1>> BDC BT /F1 12 Tf 72 680 Td (h) Tj ET EMC";
  return TaggedPage(content, "", std::string(kHelveticaResources) + "/StructParents 0") +
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[9 0 R 10 0 R]]>>"
         "/IDTree<</Names[(h1) 10 0 R]>>>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/Table/P 6 0 R/K[8 0 R]>> endobj\n"
         "8 0 obj <</Type/StructElem/S/TR/P 7 0 R/K[9 0 R 10 0 R]>> endobj\n"
         "9 0 obj <</Type/StructElem/S/TD/P 8 0 R/Pg 3 0 R/K 0/A<</O/Table" +
         cell_attributes +
         ">>>> endobj\n"
         "10 0 obj <</Type/StructElem/S/TH/P 8 0 R/Pg 3 0 R/K 1/ID(h1)>> endobj\n"
         "trailer <</Root 1 0 R/Size 11>>\n%%EOF\n";
}

// A span is a decimal integer with at most one sign; any other text sets no attribute.
TEST_F(HtmlViewTest, ASpanTakesOneSignAtMost) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"(+-5)", nullptr}, {"(-+5)", nullptr}, {"(++5)", nullptr}, {"(+)", nullptr},
      {"(5x)", nullptr},  {"(+7)", "7"},      {"(-5)", "-5"},     {"(12)", "12"}};
  for (const auto& [value, expected] : cases) {
    PDDoc doc = Open(TableRowFile(std::string("/ColSpan ") + value));
    const std::string page = PageOfView(doc, "spans");
    if (expected) {
      EXPECT_NE(page.find("colspan=\"" + std::string(expected) + "\" id=\"VRNL_Obj_9\""),
                std::string::npos)
          << value << page;
    } else {
      EXPECT_EQ(page.find("colspan"), std::string::npos) << value << page;
    }
    PDDocClose(doc);
  }
}

// A span that is no integer fails the cell's attribute object where it stands, in the
// dictionary's order: what came before it stays, what follows is not applied, and the failure is
// logged.
TEST_F(HtmlViewTest, ASpanThatIsNoIntegerIsLoggedAndEndsItsObject) {
  const struct {
    const char* attributes;
    KSErrorCode code;
    const char* cell;
  } cases[] = {
      {"/ColSpan 2/RowSpan(x)/Headers[(h1)]", kErrBadParameter,
       "<td class=\"VRNL_E_TD\" colspan=\"2\" id=\"VRNL_Obj_9\">"},
      {"/Headers[(h1)]/RowSpan 9999999999/ColSpan 2", kErrNumberOutOfRange,
       "<td class=\"VRNL_E_TD\" headers=\"VRNL_Obj_10 \" id=\"VRNL_Obj_9\">"},
      {"/ColSpan 2/RowSpan(+3)/Headers[(h1)]", kNoError,
       "<td class=\"VRNL_E_TD\" colspan=\"2\" headers=\"VRNL_Obj_10 \" id=\"VRNL_Obj_9\" "
       "rowspan=\"3\">"},
  };
  for (const auto& [attributes, code, cell] : cases) {
    PDDoc doc = Open(TableRowFile(attributes));
    const std::string page = PageOfView(doc, "failed spans");
    EXPECT_NE(page.find(std::string(cell) + "y</td>"), std::string::npos) << attributes << page;
    if (code == kNoError) {
      EXPECT_EQ(PDDocErrLogCount(doc), 0) << attributes;
    } else {
      ASSERT_EQ(PDDocErrLogCount(doc), 1) << attributes;
      const LoggedError logged = LoggedAt(doc, 0);
      EXPECT_EQ(logged.code, code) << attributes;
      EXPECT_EQ(logged.text.rfind("HANDLER src/dynamic_view/html/translate.cpp line ", 0), 0u)
          << logged.text;
    }
    PDDocClose(doc);
  }
}

// A file named by its address gets its type from its name's extension: a name that has none, or
// ends in a full stop, is of no known type and puts nothing into the page.
TEST_F(HtmlViewTest, AnAddressWithoutAnExtensionIsNoPicture) {
  const std::string content = "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (x) Tj ET EMC";
  PDDoc doc = Open(TaggedPage(content) +
                   "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
                   "6 0 obj <</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 0/AF[7 0 R 8 0 R 9 0 R]>> "
                   "endobj\n"
                   "7 0 obj <</Type/Filespec/FS/URL/F(png)/AFRelationship/Alternative>> endobj\n"
                   "8 0 obj <</Type/Filespec/FS/URL/F(a.png.)/AFRelationship/Alternative>> endobj\n"
                   "9 0 obj <</Type/Filespec/FS/URL/F( Pic.PNG )/AFRelationship/Alternative>> "
                   "endobj\n"
                   "trailer <</Root 1 0 R/Size 10>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "addresses");
  EXPECT_EQ(page.find("images/png"), std::string::npos) << page;
  EXPECT_EQ(page.find("images/a.png."), std::string::npos) << page;
  EXPECT_NE(page.find("<p class=\"VRNL_E_P\" id=\"VRNL_Obj_6\"><img src = \"images/Pic.PNG\"></p>"),
            std::string::npos)
      << page;
  PDDocClose(doc);
}

// An embedded file that its filter cannot read is a failure of the resource, logged and raised;
// a whole one is served as it is.
TEST_F(HtmlViewTest, AnEmbeddedFileThatCannotBeReadIsNoResource) {
  PDDoc doc = Open(FlatPdf(1, "p", "",
                           {"<</Type/Filespec/F(a.svg)/EF<</F 6 0 R>>>>",  // 4
                            "<</Type/Filespec/F(b.svg)/EF<</F 7 0 R>>>>",  // 5
                            StreamObject("/Type/EmbeddedFile/Filter/FlateDecode", "not flate"),
                            StreamObject("/Type/EmbeddedFile", "<svg/>")}));
  const CosDoc cos_doc = PDDocGetCosDoc(doc);
  const dynamic_view::DVResourceLocatorObj damaged("images/a.svg", nullptr,
                                                   CosDocGetObjByID(cos_doc, 4));
  const dynamic_view::DVResourceLocatorObj whole("images/b.svg", nullptr,
                                                 CosDocGetObjByID(cos_doc, 5));
  EXPECT_RAISES(kErrStreamRead, damaged.OpenStream());
  ASSERT_EQ(PDDocErrLogCount(doc), 1);
  const LoggedError logged = LoggedAt(doc, 0);
  EXPECT_EQ(logged.code, kErrStreamRead);
  EXPECT_EQ(logged.text.rfind("HANDLER src/dynamic_view/html/locators.cpp line ", 0), 0u)
      << logged.text;
  EXPECT_EQ(ReadAll(whole.OpenStream()), "<svg/>");
  EXPECT_EQ(PDDocErrLogCount(doc), 1);
  PDDocClose(doc);
}

// Manifest files are expected on the file system of the first manifest: a locator on another is
// not valid, and says so to the assertion hook whenever it is made, opened or destroyed.
TEST(ManifestLocatorTest, OnlyTheFirstFileSystemIsValid) {
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  {
    const dynamic_view::DVResourceLocatorManifest ram("a.css", nullptr, KSGetRamFileSys());
    const dynamic_view::DVResourceLocatorManifest other("b.css", nullptr, KSGetDefaultFileSys());
    const int made = reports;
    EXPECT_GE(made, 1);
    EXPECT_FALSE(ram.IsValid() && other.IsValid());
    const dynamic_view::DVResourceLocatorManifest& stray = ram.IsValid() ? other : ram;
    reports = 0;
    EXPECT_FALSE(stray.IsValid());
    EXPECT_EQ(stray.OpenStream(), nullptr);
    EXPECT_EQ(reports, 2);
  }
  current_thread->globals->assert_hook = nullptr;
  EXPECT_GE(reports, 3);  // at least the stray one's destruction
}

TEST_F(HtmlViewTest, WritesHintsAndLinksToElements) {
  PDDoc doc = Open(HintedReport());
  const std::string page = PageOfView(doc, "hinted");
  EXPECT_NE(page.find("<h1 class=\"VRNL_E_H1 VRNL_Ref_P\" data-ref=\"VRNL_Obj_8\" "
                      "data-vrnl-baseline-font-size=\"14.5\" data-vrnl-fallback=\"plain\" "
                      "id=\"VRNL_Obj_7\">"),
            std::string::npos)
      << page;
  // A base font size above 1000 is left out.
  EXPECT_NE(page.find("<p class=\"VRNL_E_P\" id=\"VRNL_Obj_8\">"), std::string::npos);
  EXPECT_NE(page.find("<a class=\"VRNL_E_Link\" href=\"#VRNL_Obj_8\" id=\"VRNL_Obj_9\">"),
            std::string::npos);
  PDDocClose(doc);
}

// A span's ActualText stands for its kids, an empty one too: it says they read as nothing. An
// empty Lang is kept too.
TEST_F(HtmlViewTest, EmptyActualTextAndEmptyLangStillCount) {
  const std::string content =
      "/Span <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (shown) Tj ET EMC "
      "/Span <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (replaced) Tj ET EMC "
      "/Span <</MCID 2>> BDC BT /F1 12 Tf 72 600 Td (decoration) Tj ET EMC";
  PDDoc doc = Open(TaggedPage(content) +
                   "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
                   "6 0 obj <</Type/StructElem/S/P/P 5 0 R/Lang(fr)/K[7 0 R 8 0 R 9 0 R]>> endobj\n"
                   "7 0 obj <</Type/StructElem/S/Span/P 6 0 R/Pg 3 0 R/Lang()/K 0>> endobj\n"
                   "8 0 obj <</Type/StructElem/S/Span/P 6 0 R/Pg 3 0 R/K 1"
                   "/ActualText(a<b)>> endobj\n"
                   "9 0 obj <</Type/StructElem/S/Span/P 6 0 R/Pg 3 0 R/K 2/ActualText()>> endobj\n"
                   "trailer <</Root 1 0 R/Size 10>>\n%%EOF\n");
  const std::string page = PageOfView(doc, "spans");
  EXPECT_NE(page.find(">shown</span>"), std::string::npos) << page;
  // An empty Lang says the language is unknown, inside a paragraph in French.
  EXPECT_NE(page.find("<p class=\"VRNL_E_P\" id=\"VRNL_Obj_6\" lang=\"fr\">"), std::string::npos);
  EXPECT_NE(page.find("id=\"VRNL_Obj_7\" lang=\"\">shown</span>"), std::string::npos);
  EXPECT_NE(page.find("id=\"VRNL_Obj_8\">a&lt;b</span>"), std::string::npos) << page;
  EXPECT_EQ(page.find("replaced"), std::string::npos) << page;
  EXPECT_EQ(page.find("decoration"), std::string::npos) << page;
  PDDocClose(doc);
}

// A form of two fields and a link whose object reference names no annotation.
std::string FormReport() {
  const std::string content =
      "/Form <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Name) Tj ET EMC "
      "/Link <</MCID 1>> BDC BT /F1 12 Tf 72 650 Td (nowhere) Tj ET EMC";
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R"
         "/AcroForm<</Fields[9 0 R 10 0 R]>>>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1 11 0 R>>>>/Annots[9 0 R 10 0 R]>> endobj\n"
         "4 0 obj <</Length " +
         std::to_string(content.size()) + ">> stream\n" + content +
         "\nendstream endobj\n"
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R 8 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/Form/P 6 0 R/Pg 3 0 R"
         "/K[0 <</Type/OBJR/Obj 9 0 R>> <</Type/OBJR/Obj 10 0 R>>]>> endobj\n"
         "8 0 obj <</Type/StructElem/S/Link/P 6 0 R/Pg 3 0 R/K[1 <</Type/OBJR/Obj 11 0 R>>]>> "
         "endobj\n"
         "9 0 obj <</Type/Annot/Subtype/Widget/FT/Tx/T(first)/Rect[72 690 200 710]>> endobj\n"
         "10 0 obj <</Type/Annot/Subtype/Widget/FT/Tx/T(last)/Rect[72 660 200 680]>> endobj\n"
         "11 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\n"
         "trailer <</Root 1 0 R/Size 12>>\n%%EOF\n";
}

// The fields of a form learn their pages, without the document counting as changed; a link's
// object reference that is no annotation is logged and the page goes on.
TEST_F(HtmlViewTest, FormsFindTheirFieldsPagesAndLinksLogWhatIsNoAnnotation) {
  PDDoc doc = Open(FormReport());
  description::CPDFErrorCollector errors;
  description::CosDocAttachErrorCollector(PDDocGetCosDoc(doc), &errors);
  const int32_t flags = PDDocGetFlags(doc);
  const std::string page = PageOfView(doc, "form");
  EXPECT_NE(page.find("<form class=\"VRNL_E_Form\" id=\"VRNL_Obj_7\">"), std::string::npos) << page;
  EXPECT_NE(page.find("<a class=\"VRNL_E_Link\" id=\"VRNL_Obj_8\">"), std::string::npos);
  const PDPage first = PDDocAcquirePage(doc, 0);
  for (const uint32_t number : {9u, 10u}) {
    const CosObj widget = CosDocGetObjByID(PDDocGetCosDoc(doc), number);
    EXPECT_TRUE(CosObjEqual(CosDictGet(widget, KSAtomFromString("P")), PDPageGetCosObj(first)))
        << number;
  }
  PDPageRelease(first);
  EXPECT_EQ(PDDocGetFlags(doc), flags);
  EXPECT_TRUE(Logged(doc, kErrBadAnnotation));
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.errors[0].Code(), kErrBadAnnotation);
  EXPECT_TRUE(errors.errors[0].Message().starts_with("Error outputting kid #1: '"))
      << errors.errors[0].Message();
  description::CosDocAttachErrorCollector(PDDocGetCosDoc(doc), nullptr);
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, LinksTheManifestsHeadResources) {
  std::ofstream(folder_ / "m.json")
      << R"({"embed": [{"path": "css\\site.css"}, {"path": "js/app.js"}, {"path": "fonts/a.woff"},)"
      << R"( {"name": "x"}], "resources": [{"path": "b.png"}], "other": 3})";
  std::ofstream(folder_ / "b.png") << "picture";
  PDDoc doc = Open(TaggedReport());
  PDDynamicView view = DVCreateView(doc, Name("manifest"));
  const std::string manifest = folder_ / "m.json";
  KSPathName path =
      KSFileSysCreatePathName(nullptr, KSAtomFromString("Cstring"), manifest.c_str(), nullptr);
  DVLoadResourceManifest(view, KSGetDefaultFileSys(), path);
  KSFileSysReleasePathName(KSGetDefaultFileSys(), path);
  EXPECT_EQ(DVResourceCount(view), 4u);
  // The converter learns how many of them go into the page's head.
  const dynamic_view::Structure2HTMLClient client = dynamic_view::ClientOf(view);
  uint32_t head = 0;
  client.head_count(nullptr, &head, client.data);
  EXPECT_EQ(head, 3u);
  client.head_count(nullptr, nullptr, client.data);
  const std::string page = ReadAll(DVOpenStream(view, nullptr));
  EXPECT_NE(page.find("<link href=\"css/site.css\" rel=\"stylesheet\" type=\"text/css\">\t</link>\n"
                      "<script src=\"js/app.js\" type=\"application/javascript\">\t</script>\n"
                      "</head>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("a.woff"), std::string::npos);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    names.emplace_back(KSTextGetEncoded(name, 0));
    if (names.back() == "b.png") {
      EXPECT_EQ(ReadAll(DVOpenStream(view, name)), "picture");
    }
    KSTextDestroy(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"css\\site.css", "js/app.js", "fonts/a.woff", "b.png",
                                             "css/style.css"}));
  DVDestroyView(view);
  PDDocClose(doc);
}

// A host's file system may hand a file over a few bytes at a time: the manifest is read to its
// end all the same, and its text ends at its end or at a zero byte. Only a manifest that does not
// parse is reported.
TEST_F(HtmlViewTest, ReadsAManifestThatComesInParts) {
  static std::vector<std::string> heard;
  // The process expects its manifests on one file system, which this host's is not.
  current_thread->globals->assert_hook = +[](const char*, int32_t, const char* expression) {
    if (std::string_view(expression) != "sDefaultFileSys == mFileSys") {
      heard.emplace_back(expression);
    }
  };
  static KSFileSysRec disk;
  disk = *KSGetDefaultFileSys();
  KSFileSysRec host = disk;
  host.read = [](void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
    return disk.read(buffer, size, std::min<size_t>(count, 5), file, error);
  };
  struct Case {
    std::string manifest;
    std::vector<std::string> names;
    std::vector<std::string> reported;
  };
  const std::string two = R"({"resources": [{"path": "b.png"}, {"path": "c.png"}]})";
  const Case cases[] = {
      {std::string(3000, ' ') + two, {"b.png", "c.png"}, {}},
      {two + std::string("\0{", 2), {"b.png", "c.png"}, {}},
      {two.substr(0, two.size() - 1), {}, {"err == 0"}},
  };
  std::ofstream(folder_ / "b.png") << "picture";
  PDDoc doc = Open(TaggedReport());
  for (const Case& c : cases) {
    heard.clear();
    std::ofstream(folder_ / "m.json", std::ios::binary) << c.manifest;
    PDDynamicView view = DVCreateView(doc, Name("parts"));
    const std::string manifest = folder_ / "m.json";
    KSPathName path =
        KSFileSysCreatePathName(&host, KSAtomFromString("Cstring"), manifest.c_str(), nullptr);
    DVLoadResourceManifest(view, &host, path);
    KSFileSysReleasePathName(&host, path);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
      KSText name = DVResourceName(view, i);
      names.emplace_back(KSTextGetEncoded(name, 0));
      if (names.back() == "b.png") {
        EXPECT_EQ(ReadAll(DVOpenStream(view, name)), "picture");
      }
      KSTextDestroy(name);
    }
    EXPECT_EQ(names, c.names) << c.manifest.size();
    EXPECT_EQ(heard, c.reported) << c.manifest.size();
    DVDestroyView(view);
  }
  current_thread->globals->assert_hook = nullptr;
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, RefersToTheFormulaScriptOnceWhenAHostNamesIt) {
  PDDoc doc = Open(FormulaReport());
  const std::string script =
      "<script crossorigin=\"anonymous\" integrity=\"sha384-abc\" "
      "src=\"https://x.test/m.js?a&amp;b\""
      " type=\"application/javascript\">\t</script>\n";
  DVSetFormulaScript("https://x.test/m.js?a&b", "sha384-abc");
  PDDynamicView named = DVCreateView(doc, Name("named"));
  const std::string page = ReadAll(DVOpenStream(named, nullptr));
  const size_t first = page.find(script);
  EXPECT_NE(first, std::string::npos) << page;
  EXPECT_EQ(page.find(script, first + 1), std::string::npos);
  EXPECT_LT(first, page.find("<math><mi>x</mi></math>"));
  EXPECT_NE(page.find("<math><mi>y</mi></math>"), std::string::npos);
  DVDestroyView(named);
  // Without an integrity hash, no page refers to it.
  DVSetFormulaScript("https://x.test/m.js", nullptr);
  PDDynamicView unnamed = DVCreateView(doc, Name("unnamed"));
  const std::string plain = ReadAll(DVOpenStream(unnamed, nullptr));
  EXPECT_EQ(plain.find("<script"), std::string::npos);
  EXPECT_NE(plain.find("<math><mi>x</mi></math>"), std::string::npos);
  DVDestroyView(unnamed);
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, WritesFiguresAsPictures) {
  PDDoc doc = Open(FigureReport());
  PDDynamicView view = DVCreateView(doc, Name("figures"));
  const std::string page = ReadAll(DVOpenStream(view, nullptr));
  // 100 by 50 points at 110 pixels an inch.
  EXPECT_NE(page.find("<img alt=\"\" height=\"76\" src=\"images/0.jpg\" width=\"153\"/>"),
            std::string::npos)
      << page;
  const size_t caption = page.find("<figcaption");
  const size_t vector = page.find(
      "<img alt=\"\" class=\"VRNL_CM_vectorizedContent\" data-dpi=\"300\" src=\"images/1.svg\"/>");
  EXPECT_NE(caption, std::string::npos);
  EXPECT_NE(vector, std::string::npos);
  EXPECT_LT(caption, vector);
  // Text beside a path is neither SVG nor text: it is drawn.
  EXPECT_NE(page.find("<img alt=\"Chart\" class=\"VRNL_CM_rasterizedContent\" data-dpi=\"300\" "
                      "src=\"images/2.png\"/>"),
            std::string::npos);
  EXPECT_EQ(page.find("Label"), std::string::npos);
  std::vector<std::pair<std::string, std::string>> files;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    files.emplace_back(KSTextGetEncoded(name, 0), ReadAll(DVOpenStream(view, name)));
    KSTextDestroy(name);
  }
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[1].first, "images/0.jpg");
  EXPECT_TRUE(files[1].second.starts_with("\xff\xd8\xff")) << files[1].second.size();
  EXPECT_EQ(files[2].first, "images/1.svg");
  EXPECT_NE(files[2].second.find("<svg"), std::string::npos);
  EXPECT_EQ(files[3].first, "images/2.png");
  EXPECT_TRUE(files[3].second.starts_with("\x89PNG\r\n\x1a\n")) << files[3].second.size();
  // Each opening draws anew.
  KSText group = Name("images/2.png");
  EXPECT_EQ(ReadAll(DVOpenStream(view, group)), files[3].second);
  // A worker writes the same page and announces the same pictures.
  PDDynamicView threaded = DVCreateView(doc, Name("threaded figures"));
  EXPECT_EQ(ReadAll(DVOpenStreamThreaded(threaded, nullptr)), page);
  EXPECT_EQ(ReadAll(DVOpenStream(threaded, group)), files[3].second);
  DVDestroyView(threaded);
  DVDestroyView(view);
  PDDocClose(doc);
}

// An inline image is written as an image, sized as the page places it; its file is the image
// drawn alone.
TEST_F(HtmlViewTest, WritesAnInlineImageOfAFigureAsAnImage) {
  const std::string rgb(12, '\x80'), gray(4, '\x40');
  const std::string content =
      "/Figure <</MCID 0>> BDC q 20 0 0 20 100 100 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " + rgb +
      " EI Q EMC /Figure <</MCID 1>> BDC q 36 0 0 72 10 10 cm BI /W 2 /H 2 /CS /G /BPC 8 ID " +
      gray + " EI Q EMC";
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>",
       StreamObject("", content), "<</Type/StructTreeRoot/K[6 0 R 7 0 R]>>",
       "<</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/Alt(Dots)/K 0>>",
       "<</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/K 1>>"},
      "/Info<</Title(Inline)>>"));
  PDDynamicView view = DVCreateView(doc, Name("inline"));
  const std::string page = ReadAll(DVOpenStream(view, nullptr));
  // 20 points at 110 pixels an inch are 30.6; 36 by 72 are 55 by 110.
  EXPECT_NE(page.find("<img alt=\"Dots\" height=\"31\" src=\"images/0.jpg\" width=\"31\"/>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<img alt=\"\" height=\"110\" src=\"images/1.png\" width=\"55\"/>"),
            std::string::npos)
      << page;
  KSText first = Name("images/0.jpg");
  EXPECT_TRUE(ReadAll(DVOpenStream(view, first)).starts_with("\xff\xd8\xff"));
  KSText second = Name("images/1.png");
  EXPECT_TRUE(ReadAll(DVOpenStream(view, second)).starts_with("\x89PNG\r\n\x1a\n"));
  DVDestroyView(view);
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, AFormulaOfItsOwnLineNeedsAParentTaggedFormula) {
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>",
       "<</Type/StructTreeRoot/K[5 0 R 8 0 R 11 0 R]>>",
       "<</Type/StructElem/S/P/P 4 0 R/K[6 0 R]>>",
       "<</Type/StructElem/S/Formula/P 5 0 R/K[7 0 R]>>", "<</Type/StructElem/S/math/P 6 0 R>>",
       "<</Type/StructElem/S/Div/P 4 0 R/K[9 0 R]>>",
       "<</Type/StructElem/S/Formula/P 8 0 R/K[10 0 R]>>", "<</Type/StructElem/S/math/P 9 0 R>>",
       "<</Type/StructElem/S/math/P 4 0 R>>"}));
  ASSERT_NE(doc, nullptr);
  const CosDoc cos = PDDocGetCosDoc(doc);
  auto math = [&](int32_t object) {
    return description::CPDFStructureElement(doc, CosDocGetObjByID(cos, object));
  };
  EXPECT_FALSE(dynamic_view::MathDisplaysAsBlock("Formula", math(7)));  // inside a paragraph
  EXPECT_TRUE(dynamic_view::MathDisplaysAsBlock("Formula", math(10)));
  EXPECT_FALSE(dynamic_view::MathDisplaysAsBlock("span", math(10)));
  EXPECT_FALSE(dynamic_view::MathDisplaysAsBlock("Formula", math(11)));  // no grandparent
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, DrawsOnePictureForEachPageThatContentMeets) {
  PDDoc doc = Open(DrawnReport());
  const std::string page = PageOfView(doc, "drawn");
  const std::vector<std::string> images = {
      "<img alt=\"Both\" class=\"VRNL_CM_rasterizedContent\" data-dpi=\"300\" "
      "src=\"images/0.png\"/>",
      "<img alt=\"Both\" class=\"VRNL_CM_rasterizedContent\" data-dpi=\"300\" "
      "src=\"images/1.png\"/>",
      "<figcaption",
      // A page whose part of the figure is one image gets that image, without the figure's Alt.
      "<img alt=\"\" height=\"76\" src=\"images/2.jpg\" width=\"153\"/>",
      "<img alt=\"Fig\" class=\"VRNL_CM_rasterizedContent\" data-dpi=\"300\" "
      "src=\"images/3.png\"/>",
  };
  size_t at = 0;
  for (const std::string& image : images) {
    const size_t found = page.find(image, at);
    ASSERT_NE(found, std::string::npos) << image << "\n" << page;
    at = found;
  }
  // What is drawn is not written as text.
  EXPECT_EQ(page.find("Drawn one"), std::string::npos);
  EXPECT_EQ(page.find("Drawn two"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"VRNL_E_P\""), std::string::npos);
  PDDocClose(doc);
}

// Content on pages 2, 1, 2 of one element: one group a page, in the order the walk meets them;
// object references and elements without content add nothing.
TEST_F(HtmlViewTest, GroupsAnElementsContentByPageInWalkOrder) {
  const std::string mark =
      "/P <</MCID 0>> BDC 0 0 1 rg 10 10 20 20 re f EMC "
      "/P <</MCID 1>> BDC 0 0 1 rg 40 40 20 20 re f EMC";
  PDDoc doc = Open(
      "%PDF-1.7\n1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 7 0 R>> endobj\n"
      "2 0 obj <</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>> endobj\n"
      "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R>> endobj\n"
      "4 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 6 0 R>> endobj\n"
      "5 0 obj <</Length " +
      std::to_string(mark.size()) + ">> stream\n" + mark +
      "\nendstream endobj\n6 0 obj <</Length " + std::to_string(mark.size()) + ">> stream\n" +
      mark +
      "\nendstream endobj\n"
      "7 0 obj <</Type/StructTreeRoot/K[8 0 R]>> endobj\n"
      "8 0 obj <</Type/StructElem/S/Figure/P 7 0 R/K[<</Type/MCR/Pg 4 0 R/MCID 0>> "
      "<</Type/OBJR/Pg 3 0 R/Obj 2 0 R>> 9 0 R <</Type/MCR/Pg 4 0 R/MCID 1>>]>> endobj\n"
      "9 0 obj <</Type/StructElem/S/Span/P 8 0 R/K[<</Type/MCR/Pg 3 0 R/MCID 0>> 10 0 R]>> endobj\n"
      "10 0 obj <</Type/StructElem/S/Span/P 9 0 R>> endobj\n"
      "trailer <</Root 1 0 R/Size 11>>\n%%EOF\n");
  const description::CPDFStructureElement node(doc, CosDocGetObjByID(PDDocGetCosDoc(doc), 8));
  std::vector<uint32_t> pages;
  dynamic_view::ElementGroups groups;
  std::vector<dynamic_view::StructurePtr> held;
  const auto kid_at = [](const description::CPDFStructure& parent, int32_t index) {
    return parent.GetKid(index);
  };
  dynamic_view::CollectPageGroups(node, 0, node.GetNumKids(), kid_at, pages, groups, held);
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 0}));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->Elements().size(), 2u);
  EXPECT_EQ(groups[1]->Elements().size(), 1u);
  // Only the kids asked for: the first two.
  pages.clear();
  groups.clear();
  dynamic_view::CollectPageGroups(node, 0, 2, kid_at, pages, groups, held);
  EXPECT_EQ(pages, (std::vector<uint32_t>{1}));
  held.clear();
  groups.clear();
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, ACutStreamEndsTheRunCleanly) {
  PDDoc doc = Open(TaggedReport());
  for (int round = 0; round < 4; ++round) {
    PDDynamicView view = DVCreateView(doc, Name("cut"));
    KSStm stream = DVOpenStreamThreaded(view, nullptr);
    ASSERT_NE(stream, nullptr);
    char head[20];
    EXPECT_EQ(KSStmRead(head, 1, sizeof head, stream), 20);
    KSStmClose(stream);
    DVDestroyView(view);
  }
  // The document destroys the views that are left, waiting for their runs.
  KSStmClose(DVOpenStreamThreaded(DVCreateView(doc, Name("left")), nullptr));
  PDDocClose(doc);
}

// A start whose page cannot be set up leaves nothing behind: starting again fails the same way,
// and never hands out the first bytes of a page as if it were whole.
TEST_F(HtmlViewTest, AStartThatFailsLeavesNoPageBehind) {
  for (const bool async : {false, true}) {
    PDDoc doc = Open(TaggedReport());
    dynamic_view::Structure2HTMLClient client;
    client.head_count = [](void*, uint32_t*, void*) {};
    // The head's resources cannot be listed.
    client.head_name = [](std::string&, uint32_t, void*) -> bool { Raise(kErrNoMemory); };
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, async, client);
    for (int attempt = 0; attempt < 2; ++attempt) {
      KSStm stream = nullptr;
      EXPECT_EQ(Try([&] { stream = converter->Start(); }), kErrNoMemory) << async << attempt;
      EXPECT_EQ(stream, nullptr) << async << attempt;
      if (stream) KSStmClose(stream);
    }
    converter.reset();
    PDDocClose(doc);
  }
}

// A start that could not open its page gives no stream, but still asks for the head resources and
// writes the style sheet; the next start opens the page and translates the document.
TEST_F(HtmlViewTest, AStartWithoutItsPageIsTriedAgain) {
  for (const bool async : {false, true}) {
    PDDoc doc = Open(TaggedReport());
    struct Heard {
      int head_names = 0;
      std::vector<std::string> resources;
    } heard;
    dynamic_view::Structure2HTMLClient client;
    client.data = &heard;
    client.add_resource = [](dynamic_view::DVResourceLocator* locator, void* data) {
      static_cast<Heard*>(data)->resources.push_back(locator->name());
      delete locator;
    };
    client.head_count = [](void*, uint32_t*, void*) {};
    client.head_name = [](std::string&, uint32_t, void* data) {
      ++static_cast<Heard*>(data)->head_names;
      return false;
    };
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, async, client);
    // The page's file is named through the default file system, which names no page for now.
    static KSFileSys disk;
    disk = KSGetDefaultFileSys();
    KSFileSysRec naming_no_page = *disk;
    naming_no_page.createPathName = [](KSAtom type, const void* spec,
                                       const void* second) -> KSPathName {
      const bool is_page = std::string_view(static_cast<const char*>(spec)).ends_with("index.html");
      return is_page ? nullptr : disk->createPathName(type, spec, second);
    };
    KSSetDefaultFileSys(&naming_no_page);
    KSStm stream = nullptr;
    const KSErrorCode error = Try([&] { stream = converter->Start(); });
    KSSetDefaultFileSys(disk);
    EXPECT_EQ(error, kNoError) << async;
    EXPECT_EQ(stream, nullptr) << async;
    EXPECT_EQ(heard.head_names, 1) << async;
    EXPECT_EQ(heard.resources, std::vector<std::string>{"css/style.css"}) << async;
    const std::string page = ReadAll(converter->Start());
    converter->Wait();
    EXPECT_NE(page.find("</body>"), std::string::npos) << async;
    converter.reset();
    PDDocClose(doc);
  }
}

// A page without head resources takes attribute objects as they stand, but never a key that
// would run a script, and sizes an SVG rendition from the box that its element then carries.
TEST_F(HtmlViewTest, WithoutHeadResourcesAttributesStandAsTheyAre) {
  const std::string svg = "<svg/>";
  PDDoc doc = Open(
      "%PDF-1.7\n"
      "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>> endobj\n"
      "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
      "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>> endobj\n"
      "4 0 obj <</Type/StructTreeRoot/K[5 0 R]>> endobj\n"
      "5 0 obj <</Type/StructElem/S/Div/P 4 0 R/K[6 0 R]"
      "/A<</O/Layout/BBox[0 0 72 36.5]/Placement/Block/onclick(alert\\(1\\))"
      "/href(javascript:alert\\(2\\))/Two#20words(x)>>>> endobj\n"
      "6 0 obj <</Type/StructElem/S/Figure/P 5 0 R/AF[7 0 R]>> endobj\n"
      "7 0 obj <</Type/Filespec/F(chart.svg)/AFRelationship/Alternative/EF<</F 8 0 R>>>> endobj\n"
      "8 0 obj <</Type/EmbeddedFile/Subtype/image#2Fsvg+xml/Length " +
      std::to_string(svg.size()) + ">> stream\n" + svg +
      "\nendstream endobj\n"
      "trailer <</Root 1 0 R/Size 9/Info<</Title(Plain)>>>>\n%%EOF\n");
  dynamic_view::Structure2HTMLClient client;
  client.add_resource = [](dynamic_view::DVResourceLocator* locator, void*) { delete locator; };
  {
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client);
    const std::string page = ReadAll(converter->Start());
    EXPECT_NE(page.find("<div BBox=\"[0 0 72 36.5]\" Placement=\"Block\" id=\"VRNL_Obj_5\">"),
              std::string::npos)
        << page;
    // 300 dots an inch: the box is 300 by 152.08 pixels.
    EXPECT_NE(page.find("<img height=\"152\" src=\"images/chart.svg\" width=\"300\"/>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("alert"), std::string::npos) << page;
  }
  PDDocClose(doc);
}

// A vector image that fails once its file is written is no image: the figure is drawn instead.
TEST_F(HtmlViewTest, AFigureWhoseVectorImageFailsIsDrawn) {
  const std::string content =
      "/Figure <</MCID 0>> BDC 0 0 1 rg 72 300 100 100 re f 1 0 0 rg 200 300 50 50 re f EMC";
  PDDoc doc = Open(TaggedPage(content) +
                   "5 0 obj <</Type/StructTreeRoot/K[6 0 R]>> endobj\n"
                   "6 0 obj <</Type/StructElem/S/Figure/P 5 0 R/Pg 3 0 R/Alt(Bars)/K 0>> endobj\n"
                   "trailer <</Root 1 0 R/Size 7>>\n%%EOF\n");
  dynamic_view::Structure2HTMLClient client;
  static std::string announced;
  announced.clear();
  client.add_resource = [](dynamic_view::DVResourceLocator* locator, void*) {
    const std::string name = locator->name();
    delete locator;
    if (name.ends_with(".svg")) Raise(kErrNoMemory);
    announced += name + ";";
  };
  {
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client);
    const std::string page = ReadAll(converter->Start());
    EXPECT_EQ(page.find("VRNL_CM_vectorizedContent"), std::string::npos) << page;
    EXPECT_NE(page.find("<img alt=\"Bars\" class=\"VRNL_CM_rasterizedContent\" data-dpi=\"300\" "
                        "src=\"images/1.png\"/>"),
              std::string::npos)
        << page;
    EXPECT_NE(announced.find("images/1.png;"), std::string::npos) << announced;
  }
  PDDocClose(doc);
}

// Each head resource is checked against its folder as it is linked: a name outside its folder
// is reported twice and still linked, one of another kind is reported and left out, and each
// name is asked for into an empty string.
TEST_F(HtmlViewTest, HeadResourcesOutsideTheirFoldersAreReported) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  PDDoc doc = Open(TaggedReport());
  dynamic_view::Structure2HTMLClient client;
  client.head_count = [](void*, uint32_t*, void*) {};
  client.head_name = [](std::string& name, uint32_t index, void*) {
    static const char* const kNames[] = {"site.css", "js/app.js", "fonts/a.woff"};
    if (index >= std::size(kNames)) return false;
    name += kNames[index];
    return true;
  };
  {
    auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, false, client);
    const std::string page = ReadAll(converter->Start());
    EXPECT_NE(page.find("<link href=\"site.css\" rel=\"stylesheet\" type=\"text/css\">\t</link>\n"
                        "<script src=\"js/app.js\" type=\"application/javascript\">\t</script>\n"),
              std::string::npos)
        << page;
  }
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard,
            (std::vector<std::string>{"ValidateHeadResourceName(res)", "inURI.find(\"css\") == 0",
                                      "ValidateHeadResourceName(res)", "false"}));
  PDDocClose(doc);
}

// A host that starts the page again while the worker is still writing it gets, at once, what the
// page holds then.
TEST_F(HtmlViewTest, ASecondStartDuringTheRunReadsThePageSoFar) {
  PDDoc doc = Open(FigureReport());
  struct Held {
    std::thread::id starter = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable changed;
    bool worker_waits = false;
    bool restarted = false;
  } held;
  dynamic_view::Structure2HTMLClient client;
  client.data = &held;
  // The worker's first picture holds it until the host has started again; bounded, so that a
  // start that waits for the run cannot hang the test.
  client.add_resource = [](dynamic_view::DVResourceLocator* locator, void* data) {
    delete locator;
    Held& h = *static_cast<Held*>(data);
    if (std::this_thread::get_id() == h.starter) return;
    std::unique_lock hold(h.lock);
    h.worker_waits = true;
    h.changed.notify_all();
    h.changed.wait_for(hold, std::chrono::seconds(10), [&] { return h.restarted; });
  };
  auto converter = std::make_shared<dynamic_view::Structure2HTML>(doc, 0, true, client);
  KSStm first = converter->Start();
  ASSERT_NE(first, nullptr);
  {
    std::unique_lock hold(held.lock);
    EXPECT_TRUE(
        held.changed.wait_for(hold, std::chrono::seconds(10), [&] { return held.worker_waits; }));
  }
  KSStm read_later = converter->Start();
  const std::string so_far = ReadAll(converter->Start());
  {
    const std::lock_guard hold(held.lock);
    held.restarted = true;
  }
  held.changed.notify_all();
  const std::string page = ReadAll(first);
  converter->Wait();
  EXPECT_TRUE(page.ends_with("</html>\n")) << page;
  EXPECT_LT(so_far.size(), page.size());
  EXPECT_TRUE(page.starts_with(so_far));
  // The worker had written the page's head and the start of its body.
  EXPECT_NE(so_far.find("</head>"), std::string::npos) << so_far;
  // A stream reads what the page holds when it is read, from the first byte.
  EXPECT_EQ(ReadAll(read_later), page);
  // Once the run has ended, a start reads the whole page.
  EXPECT_EQ(ReadAll(converter->Start()), page);
  converter->JoinWorker();
  converter.reset();
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, AStreamOutlivesItsView) {
  PDDoc doc = Open(TaggedReport());
  PDDynamicView plain = DVCreateView(doc, Name("plain"));
  const std::string page = ReadAll(DVOpenStream(plain, nullptr));
  PDDynamicView view = DVCreateView(doc, Name("streamed"));
  KSStm stream = DVOpenStreamThreaded(view, nullptr);
  char head[16];
  ASSERT_EQ(KSStmRead(head, 1, sizeof head, stream), 16);
  DVDestroyView(view);
  EXPECT_EQ(std::string(head, sizeof head) + ReadAll(stream), page);
  DVDestroyView(plain);
  PDDocClose(doc);
}

// A report whose page is longer than any stream's buffer.
std::string LongReport() {
  std::string content;
  for (int line = 0; line < 200; ++line) {
    content += "/P <</MCID " + std::to_string(line) + ">> BDC BT /F1 10 Tf 72 " +
               std::to_string(760 - line * 3) + " Td (Line " + std::to_string(line) +
               " of a report that runs on for a while.) Tj ET EMC\n";
  }
  std::string kids;
  std::string file = TaggedPage(content, "/MarkInfo<</Marked true>>",
                                std::string(kHelveticaResources) + "/StructParents 0");
  for (int line = 0; line < 200; ++line) {
    kids += std::to_string(6 + line) + " 0 R ";
    file += std::to_string(6 + line) + " 0 obj <</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K " +
            std::to_string(line) + ">> endobj\n";
  }
  file += "5 0 obj <</Type/StructTreeRoot/K[" + kids + "]/ParentTree<</Nums[0[" + kids +
          "]]>>>> endobj\ntrailer <</Root 1 0 R/Size 206/Info<</Title(Long)>>>>\n%%EOF\n";
  return file;
}

// However little of the page a stream has read, it reads the rest after its view has gone: the
// first stream of either kind, and one that a later start gave.
TEST_F(HtmlViewTest, EveryStreamOverThePageOutlivesItsView) {
  PDDoc doc = Open(LongReport());
  PDDynamicView plain = DVCreateView(doc, Name("plain"));
  const std::string page = ReadAll(DVOpenStream(plain, nullptr));
  DVDestroyView(plain);
  ASSERT_GT(page.size(), 4 * kDefaultStreamBuffer);
  ASSERT_TRUE(page.ends_with("</html>\n"));
  for (const bool threaded : {false, true}) {
    PDDynamicView view = DVCreateView(doc, Name("view"));
    const auto open = threaded ? DVOpenStreamThreaded : DVOpenStream;
    KSStm first = open(view, nullptr);
    KSStm later = open(view, nullptr);
    char head[16];
    ASSERT_EQ(KSStmRead(head, 1, sizeof head, later), 16);
    DVDestroyView(view);
    EXPECT_EQ(ReadAll(first), page) << threaded;
    EXPECT_EQ(std::string(head, sizeof head) + ReadAll(later), page) << threaded;
  }
  PDDocClose(doc);
}

TEST_F(HtmlViewTest, TwoDocumentsTranslateOnTwoThreads) {
  const std::string path = Write(TaggedReport());
  std::string pages[2];
  {
    std::vector<std::jthread> threads;
    for (std::string& page : pages) {
      threads.emplace_back([&path, &page] {
        const StartedLibrary library;
        PDDoc doc = OpenPath(path);
        KSText name = KSTextFromUnicode("own", kKSUTF8);
        PDDynamicView view = DVCreateView(doc, name);
        page = ReadAll(DVOpenStreamThreaded(view, nullptr));
        DVDestroyView(view);
        KSTextDestroy(name);
        PDDocClose(doc);
      });
    }
  }
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_NE(pages[0].find("Body text."), std::string::npos);
}

// Two classes share an embedded TrueType font, a third names a font without a program.
std::string FontReport() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string content = "/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Hello) Tj ET EMC";
  return "%PDF-1.7\n"
         "1 0 obj <</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>> endobj\n"
         "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
         "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1 9 0 R>>>>/StructParents 0>> endobj\n"
         "4 0 obj <</Length " +
         std::to_string(content.size()) + ">> stream\n" + content +
         "\nendstream endobj\n"
         "5 0 obj <</Type/StructTreeRoot/K[6 0 R]/ParentTree<</Nums[0[7 0 R]]>>/ClassMap<<"
         "/a<</O/VRNL_FT-Style/font-family 9 0 R/font-style(italic)/font-weight(bold;}p{)>>"
         "/b<</O/VRNL_FT-Style/font-family 9 0 R>>"
         "/c<</O/VRNL_FT-Style/font-family<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>> "
         "endobj\n"
         "6 0 obj <</Type/StructElem/S/Document/P 5 0 R/K[7 0 R]>> endobj\n"
         "7 0 obj <</Type/StructElem/S/P/P 6 0 R/Pg 3 0 R/K 0/C[/a/b/c]>> endobj\n"
         "9 0 obj <</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+DejaVuSans/FirstChar 32"
         "/LastChar 126/Widths[" +
         [] {
           std::string widths;
           for (int i = 32; i <= 126; ++i) widths += "600 ";
           return widths;
         }() +
         "]/Encoding/WinAnsiEncoding/FontDescriptor 10 0 R>> endobj\n"
         "10 0 obj <</Type/FontDescriptor/FontName/ABCDEF+DejaVuSans/Flags 32"
         "/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0/Ascent 928/Descent -236/CapHeight 729"
         "/StemV 80/FontFile2 11 0 R>> endobj\n"
         "11 0 obj <</Length " +
         std::to_string(program.size()) + ">> stream\n" + program +
         "\nendstream endobj\n"
         "trailer <</Root 1 0 R/Size 12>>\n%%EOF\n";
}

TEST_F(HtmlViewTest, EmbedsTheClassesFontsAsWebFonts) {
  PDDoc doc = Open(FontReport());
  PDDynamicView view = DVCreateView(doc, Name("fonts"));
  ReadAll(DVOpenStream(view, nullptr));
  std::vector<std::string> names;
  std::string sheet, font;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    names.emplace_back(KSTextGetEncoded(name, 0));
    if (names.back() == "css/style.css") sheet = ReadAll(DVOpenStream(view, name));
    if (names.back() == "fonts/VRNL_Font_9.woff") font = ReadAll(DVOpenStream(view, name));
    KSTextDestroy(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"fonts/VRNL_Font_9.woff", "css/style.css"}));
  // One face rule for the shared font, which takes the class's style as text, from a string as
  // from a name, and leaves out a weight that is no keyword; the class rule keeps only what its
  // sanitizer takes. The family is the one the description layer reads from the font's name.
  EXPECT_EQ(sheet,
            ".VRNL_CM_a { \n\tfont-family : VRNL_Font_9, \"Deja Vu Sans\";\n"
            "\tfont-variant-ligatures : none;\n}\n"
            ".VRNL_CM_b { \n\tfont-family : VRNL_Font_9, \"Deja Vu Sans\";\n"
            "\tfont-variant-ligatures : none;\n}\n"
            ".VRNL_CM_c { \n\tfont-family : \"Courier\";\n}\n"
            "@font-face { \n\tfont-family : VRNL_Font_9;\n\tfont-style : italic;\n"
            "\tsrc : url(../fonts/VRNL_Font_9.woff);\n}\n");

  ASSERT_GT(font.size(), 44u);
  EXPECT_EQ(font.substr(0, 8), "wOFFOTTO");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                               static_cast<FT_Long>(font.size()), 0, &face),
            0);
  // The codes' characters reach the program's glyphs, with their outlines.
  const FT_UInt h = FT_Get_Char_Index(face, 'H');
  EXPECT_NE(h, 0u);
  EXPECT_NE(FT_Get_Char_Index(face, '~'), 0u);
  EXPECT_EQ(FT_Get_Char_Index(face, 0x4E00), 0u);
  ASSERT_EQ(FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  EXPECT_EQ(face->glyph->outline.n_contours, 1);
  EXPECT_GT(face->glyph->metrics.horiAdvance, 600);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The font-data entry serves the same bytes.
  PDFont pd_font = PDFontFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(doc), 9));
  KSStm stream = PDFontAcquireOpenTypeStream(pd_font);
  EXPECT_EQ(ReadAll(stream), font);
  // It is a file's stream: a host may go back in it and read the font again.
  stream = PDFontAcquireOpenTypeStream(pd_font);
  char head[8];
  ASSERT_EQ(KSStmRead(head, 1, sizeof head, stream), 8);
  EXPECT_EQ(KSStmTell(stream), 8);
  EXPECT_EQ(KSStmSeek(stream, 0, 0), 0);
  EXPECT_EQ(KSStmTell(stream), 0);
  EXPECT_EQ(ReadAll(stream), font);
  // So does an object resource over the font.
  const dynamic_view::DVResourceLocatorObj object("VRNL_Obj_9", nullptr,
                                                  CosDocGetObjByID(PDDocGetCosDoc(doc), 9));
  EXPECT_EQ(ReadAll(object.OpenStream()), font);
  // And writing it into a file leaves the file open for reading, at its start.
  KSFileSys ram = KSGetRamFileSys();
  KSPathName path = KSFileSysGetTempPathName(ram, nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(ram, path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file), 0);
  ASSERT_TRUE(PDFontWriteOpenType(pd_font, file));
  std::string written(font.size() + 1, '\0');
  written.resize(
      static_cast<size_t>(KSFileRead(file, written.data(), static_cast<int32_t>(written.size()))));
  EXPECT_EQ(written, font);
  KSFileCloseRemove(file);
  KSFileSysReleasePathName(ram, path);
  DVDestroyView(view);
  PDDocClose(doc);
}

// A font-family that gives neither an embedded font nor a family name is written as the value's
// text, even an empty one; an embedded font without a family name still names an empty family
// after its id.
TEST_F(HtmlViewTest, WritesFontFamiliesThatNameNoFamilyAsTheirText) {
  std::string pdf = FontReport();
  pdf.replace(pdf.find("/BaseFont/ABCDEF+DejaVuSans"), 27, "/BaseFont/-Sans");
  const std::string classes = "/b<</O/VRNL_FT-Style/font-family 9 0 R>>";
  const size_t from = pdf.find(classes);
  pdf.replace(from, pdf.find(">>>> endobj", from) - from,
              "/c<</O/VRNL_FT-Style/font-family 12>>"
              "/d<</O/VRNL_FT-Style/font-family(\\376\\377\\000A\\000r\\000 \\000B)>>"
              "/e<</O/VRNL_FT-Style/font-family<</A 1>>>>"
              "/f<</O/VRNL_FT-Style/font-family(   )>>");
  PDDoc doc = Open(pdf);
  PDDynamicView view = DVCreateView(doc, Name("families"));
  ReadAll(DVOpenStream(view, nullptr));
  std::string sheet;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    if (std::string_view(KSTextGetEncoded(name, 0)) == "css/style.css") {
      sheet = ReadAll(DVOpenStream(view, name));
    }
    KSTextDestroy(name);
  }
  EXPECT_EQ(sheet,
            ".VRNL_CM_a { \n\tfont-family : VRNL_Font_9, \"\";\n"
            "\tfont-variant-ligatures : none;\n}\n"
            ".VRNL_CM_c { \n\tfont-family : 12;\n}\n"
            ".VRNL_CM_d { \n\tfont-family : Ar B;\n}\n"
            ".VRNL_CM_e { \n\tfont-family : \"<</A 1 >>\";\n}\n"
            ".VRNL_CM_f { \n\tfont-family : ;\n}\n"
            "@font-face { \n\tfont-family : VRNL_Font_9;\n\tfont-style : italic;\n"
            "\tsrc : url(../fonts/VRNL_Font_9.woff);\n}\n");
  DVDestroyView(view);
  PDDocClose(doc);
}

// An embedded program that cannot be read gives no id, face or file: the classes that name the
// font keep its family name alone.
TEST_F(HtmlViewTest, AFontWhoseProgramCannotBeReadKeepsItsFamilyName) {
  std::string pdf = FontReport();
  const size_t stream = pdf.find("stream\n", pdf.find("11 0 obj")) + 7;
  const size_t end = pdf.find("\nendstream", stream);
  const std::string garbage = "not a font file!";
  pdf.replace(stream, end - stream, garbage);
  const size_t length = pdf.find("/Length ", pdf.find("11 0 obj")) + 8;
  pdf.replace(length, pdf.find('>', length) - length, std::to_string(garbage.size()));
  PDDoc doc = Open(pdf);
  PDDynamicView view = DVCreateView(doc, Name("damaged"));
  ReadAll(DVOpenStream(view, nullptr));
  std::vector<std::string> names;
  std::string sheet;
  for (uint32_t i = 0; i < DVResourceCount(view); ++i) {
    KSText name = DVResourceName(view, i);
    names.emplace_back(KSTextGetEncoded(name, 0));
    if (names.back() == "css/style.css") sheet = ReadAll(DVOpenStream(view, name));
    KSTextDestroy(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"css/style.css"}));
  EXPECT_EQ(sheet,
            ".VRNL_CM_a { \n\tfont-family : \"Deja Vu Sans\";\n}\n"
            ".VRNL_CM_b { \n\tfont-family : \"Deja Vu Sans\";\n}\n"
            ".VRNL_CM_c { \n\tfont-family : \"Courier\";\n}\n");
  DVDestroyView(view);
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test
