/*
 * Checks the XML document that gathers the coordinate systems of a page's zones, and its hand-over
 * to a 3D node. A small PDF supplies viewports with chosen GCS dictionaries, the writer fills a
 * buffer and its registry from them, and a scripted instance stands in for the 3D run time and
 * keeps the texts set on its nodes. The node test reuses the buffer filled by the section writer,
 * because the label it names is given out there. The escaping and registry helpers are then tested
 * alone, without a document.
 */
#include "geospatial/geo_info.h"

#include "geospatial/page_control.h"

#include <gtest/gtest.h>

#include <map>

#include "document/fixtures.h"
#include "geospatial/test_engine.h"
#include "threed_runtime/scripted_instance.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;

// The element for the built-in system, which the tests expect last in the document. Its label is
// the number of distinct elements written before it: 0 when no zone contributes one.
std::string BuiltIn(int label) {
  return "<GeogCS><Label ID=\"" + std::to_string(label) +
         "\"/><Origin x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/><EPSG>4326</EPSG><WKT>GEOGCS["
         "&quot;GCS_gsat_WGS_1984&quot;,DATUM[&quot;D_gsat_Greenwich&quot;,SPHEROID[&quot;gsat_"
         "WGS_1984&quot;,6378137.000000,298.257224]],PRIMEM[&quot;gsat_Greenwich&quot;,0.000000],"
         "UNIT[&quot;degree&quot;,1.000000]]</WKT></GeogCS>";
}

const std::string kStart = "<VarnelGeoInfo Version = \"1.0\"><GCS>";
const std::string kEnd = "</GCS></VarnelGeoInfo>";

// Viewports over a page, each with the GCS dictionary given.
std::string ZonedPdf(const std::vector<std::string>& systems) {
  // The viewports differ in nothing but their GCS, so differences in the output come from the
  // coordinate systems and their order.
  std::string vp;
  for (const std::string& gcs : systems) {
    vp += "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /GEO /GCS " +
          gcs + " /LPTS [0 0 1 1] /GPTS [40 10 41 11] >> >> ";
  }
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /VP [" + vp + "] >>",
  });
}

// Takes texts of any node, and remembers them by selector.
class TextTaker : public scripted::ScriptedInstance {
 public:
  int32_t GetNodeAttribute(void*, uint32_t selector, void* value) override {
    // Selector 55 asks how much text a node can take. A nonzero return means failure, so a query
    // for another attribute is refused.
    if (selector != 55) return 1;
    *static_cast<uint32_t*>(value) = capacity;
    return 0;
  }
  // Copies the text up to its first zero and keeps the stated length apart from it, since the two
  // differ: the document arrives with a length of 65536 although it is far shorter.
  int32_t SetNodeAttribute(void*, uint32_t selector, const void* value) override {
    struct Text {
      uint32_t length;
      const char* text;
    };
    const auto* text = static_cast<const Text*>(value);
    taken[selector] = std::string(text->text);
    lengths[selector] = text->length;
    return 0;
  }
  uint32_t capacity = 65536;
  std::map<uint32_t, std::string> taken;
  std::map<uint32_t, uint32_t> lengths;
};

// Its address serves as an opaque node handle. TextTaker ignores the node, so the value is not
// read here.
int g_root;

class GeoInfo : public zolf::test::DocumentTest {};

TEST_F(GeoInfo, WithoutTheEngineOnlyTheBuiltInSystem) {
  const PDDoc doc = Open(ZonedPdf({"<< /Type /GEOGCS /EPSG 4326 >>"}));
  PD3DGeoInfoBuffer buffer;
  // With no instance to write to, the call fails before it has put anything into the buffer.
  EXPECT_FALSE(PD3DGeoWriteGCSSection(buffer, doc, nullptr, &g_root));
  EXPECT_TRUE(buffer.document.empty());
  TextTaker instance;
  ASSERT_TRUE(PD3DGeoWriteGCSSection(buffer, doc, &instance, &g_root));
  EXPECT_EQ(buffer.document, kStart + BuiltIn(0) + kEnd);
  EXPECT_EQ(instance.taken[51], buffer.document);
  EXPECT_EQ(instance.lengths[51], 65536u);
  EXPECT_TRUE(buffer.handed_over);
  // A node that cannot take the whole document fails the hand-over.
  PD3DGeoInfoBuffer again;
  // The document is only a few hundred characters, yet 4096 is too little: what has to fit is the
  // stated length of 65536.
  instance.capacity = 4096;
  EXPECT_FALSE(PD3DGeoWriteGCSSection(again, doc, &instance, &g_root));
  PDDocRelease(doc);
}

TEST_F(GeoInfo, ZonesShareElementsByKeyAndNodesNameTheBuiltInLabel) {
  test::TestEngine engine;
  const std::string geographic =
      "<< /Type /GEOGCS /EPSG 4326 /WKT (" + test::TestGeogcsText(4326) + ") >>";
  const PDDoc doc = Open(ZonedPdf({
      geographic,
      geographic,  // shares the first element
      "<< /Type /GEOGCS /EPSG 4267 /WKT (" + test::TestGeogcsText(4326) + ") >>",  // another EPSG
      "<< /Type /PROJCS /WKT (PROJCS[\"A&B\"]) >>",                                // no EPSG
      "<< /Type /GEOGCS /WKT (GEOGCS[\"x\"]) >>",                                  // EPSG -1
  }));
  PD3DGeoInfoBuffer buffer;
  TextTaker instance;
  ASSERT_TRUE(PD3DGeoWriteGCSSection(buffer, doc, &instance, &g_root));
  const std::string& text = buffer.document;
  EXPECT_TRUE(text.starts_with(kStart)) << text;
  EXPECT_TRUE(text.ends_with(BuiltIn(4) + kEnd)) << text;
  // Five viewports give four distinct systems, and the built-in one makes five. Zones run from the
  // last viewport to the first, so GEOGCS["x"] gets label 0, the PROJCS 1, EPSG 4267 2, the shared
  // EPSG 4326 3 and the built-in system 4.
  EXPECT_EQ(buffer.registry.entries.size(), 5u);
  EXPECT_NE(text.find("<ProjCS><Label ID=\"1\"/><Origin x=\"0.000000\" y=\"0.000000\" "
                      "z=\"0.000000\"/><WKT>PROJCS[&quot;A&amp;B&quot;]</WKT></ProjCS>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<EPSG>-1</EPSG><WKT>GEOGCS[&quot;x&quot;]</WKT>"), std::string::npos);
  EXPECT_NE(text.find("<EPSG>4267</EPSG>"), std::string::npos);
  const auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<GeogCS>"), 4);
  EXPECT_EQ(count("<ProjCS>"), 1);
  // The node of a zone with a system names the built-in label. Zones come last viewport first.
  const PDPage page = PDDocAcquirePage(doc, 0);
  struct Geography final : GeoZoneGeography {
    GeoPosition PagePointToGeo(double, double) override { return {1, 1}; }
  } geography;
  PD3DGeoZoneContext context;
  context.doc = doc;
  context.page = page;
  context.zone = PDGeoGetZone(page, 0);
  // Without a zone system the call succeeds but sets no text, so success alone does not show that
  // a node was given a system.
  EXPECT_TRUE(PD3DGeoWriteNodeGeo(context, buffer, &instance, &g_root));  // no zone system
  EXPECT_FALSE(instance.taken.count(54));
  context.zone_system = &geography;
  ASSERT_TRUE(PD3DGeoWriteNodeGeo(context, buffer, &instance, &g_root));
  EXPECT_EQ(instance.taken[54], "<Geo StoreCS=\"4\" />");
  EXPECT_EQ(instance.lengths[54], 4096u);
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST(GeoInfoText, EscapingWithinItsLimit) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  };
  // L is the limit. With L = 8, the entity in "a&" fills bytes 1 to 5 and fits, while in "ab&" it
  // would end at byte 6, so the ampersand stays as it is.
  for (const Case& c : {
           Case{"a\"b&c'd<e>f", 1020, "a&quot;b&amp;c&apos;d&lt;e&gt;f"},
           Case{"a&", 8, "a&amp;"},          // the entity ends at L - 3
           Case{"ab&", 8, "ab&"},            // it would end at L - 2: kept
           Case{"a&bcdefgh", 8, "a&amp;b"},  // what moves past L - 2 is lost
           Case{"abcdefghij", 8, "abcdefgh"},
           Case{"abcdef\xc3\xa9\xc3\xa9", 8, "abcdef"},  // no half character at the cut
       }) {
    std::string text = c.in;
    PD3DGeoEscapeXML(text, c.limit);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(GeoInfoText, TheRegistryGrowsBySixteen) {
  PD3DGeoCSRegistry registry;
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(PD3DGeoCSRegistryAdd(registry, i, {"k" + std::to_string(i), "<GeogCS>", "0", 1, i},
                                     static_cast<uint32_t>(10 * i)));
    // The first entry already reserves 16 places, and the seventeenth, at i = 16, raises the
    // capacity to 32.
    EXPECT_EQ(registry.capacity, i < 16 ? 16 : 32);
  }
  const auto found = PD3DGeoCSRegistryFind(registry, 0, {"k16", "<GeogCS>", "0", 1, 16});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->label, 16u);
  EXPECT_EQ(found->offset, 160u);
  // These three lookups each change one part of the stored key, and one difference is enough to
  // miss. Were a part ignored, zones with different systems would share an element.
  EXPECT_FALSE(PD3DGeoCSRegistryFind(registry, 0, {"k16", "<GeogCS>", "0", 1, 15}));
  EXPECT_FALSE(PD3DGeoCSRegistryFind(registry, 0, {"k16", "<GeogCS>", "0", 1.5, 16}));
  EXPECT_FALSE(PD3DGeoCSRegistryFind(registry, 0, {"k16", "<ProjCS>", "0", 1, 16}));
}

}  // namespace
}  // namespace zolf::geo
