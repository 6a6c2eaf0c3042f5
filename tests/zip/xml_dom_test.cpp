// The small XML document model that navigator documents are read with.
#include "zip/xml_dom.h"

#include <gtest/gtest.h>

#include <string>

namespace zolf::pkg {
namespace {

TEST(XmlDom, NamesAndAttributesKeepTheirNamespaces) {
  const auto root = ParseXml("<a xmlns='u' xmlns:p='v'><b c='1' p:c='2'/></a>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->local, "a");
  EXPECT_EQ(root->uri, "u");
  const auto children = root->Elements();
  ASSERT_EQ(children.size(), 1u);
  const XmlNode& b = *children[0];
  EXPECT_EQ(b.uri, "u");
  // An unprefixed attribute is in no namespace, whatever the default namespace.
  EXPECT_EQ(b.Attribute("c"), "1");
  EXPECT_EQ(b.Attribute("c", "v"), "2");
  EXPECT_EQ(b.Attribute("c", "u"), "");
  EXPECT_EQ(b.Attribute("missing"), "");
}

TEST(XmlDom, ElementTextIsTheFirstPieceOfText) {
  const struct {
    const char* xml;
    const char* text;
  } cases[] = {
      // An entity reference splits the text into pieces.
      {"<n>plain</n>", "plain"},
      {"<n>one&amp;two</n>", "one"},
      {"<n>  <x/></n>", "  "},
      {"<n><x/>after</n>", ""},
      {"<n/>", ""},
  };
  for (const auto& c : cases) {
    const auto root = ParseXml(c.xml);
    ASSERT_TRUE(root) << c.xml;
    EXPECT_EQ(root->Text(), c.text) << c.xml;
  }
}

TEST(XmlDom, ChildElementsAreFilteredByLocalNameInAnyNamespace) {
  const auto root = ParseXml("<r xmlns:p='v'>t<x/><p:x/><y/>u<x/></r>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Elements().size(), 4u);
  const auto xs = root->Elements("x");
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs[1]->uri, "v");
}

TEST(XmlDom, MalformedOrEmptyDocumentsAreRefused) {
  for (const char* xml : {"", "<a c='1' c='2'/>", "<a><b></a>", "<p:a/>", "<a>"}) {
    EXPECT_FALSE(ParseXml(xml)) << xml;
  }
}

// Text and names that cross the parser's blocks arrive whole.
TEST(XmlDom, LongDocumentsParseAcrossBlocks) {
  std::string xml = "<r>";
  for (int i = 0; i < 3000; ++i) xml += "<item id='" + std::to_string(i) + "'>v</item>";
  xml += "</r>";
  ASSERT_GT(xml.size(), 2 * 16384u);
  const auto root = ParseXml(xml);
  ASSERT_TRUE(root);
  const auto items = root->Elements("item");
  ASSERT_EQ(items.size(), 3000u);
  EXPECT_EQ(items[2999]->Attribute("id"), "2999");
  EXPECT_EQ(items[1500]->Text(), "v");
}

}  // namespace
}  // namespace zolf::pkg
