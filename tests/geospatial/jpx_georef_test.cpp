/*
 * Tests how a JPEG 2000 image on a page yields a geospatial measure, either from GML text in its
 * boxes or through a handler that receives the bytes of a GeoJP2 box. The helpers nest: boxes go
 * in front of the codestream of a freshly encoded image, that file becomes the stream of image 4
 * in a PDF, and a function fetched from a table is called with the page and the image. The GML
 * route gives a measure only while a TestEngine lives. The handler is set per thread, so the test
 * that sets one clears it again. The last test feeds the GML parser directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "codecs/filter_tools.h"
#include "codecs/jpx/filters.h"
#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "geospatial/jpx_georef.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "zolf/hft.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;
using zolf::test::StreamObject;

std::string Box(const char* type, const std::string& body) {
  // A box starts with its total length in four big-endian bytes and a four-character type, so the
  // length counts 8 bytes beyond the body. A uuid box with a 16-byte identifier and "II*" has 8 +
  // 19 = 27 bytes, written 00 00 00 1B. A type of another size would make the length wrong.
  const uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::string box;
  for (int shift : {24, 16, 8, 0}) box += static_cast<char>((length >> shift) & 0xFF);
  return box + type + body;
}

// A 4 x 3 grey JPEG 2000 file with the given boxes before its codestream.
std::string Jp2With(const std::string& boxes) {
  const JpxEncodeParams params{.width = 4,
                               .height = 3,
                               .colors = 1,
                               .bits_per_component = 8,
                               .lossless = true,
                               .color_specs = {{.space = jpx::kGreyscale}}};
  // Twelve bytes are exactly the 4 x 3 samples of one 8-bit component.
  std::string file = zolf::test::EncodeWith(
      [&](StmPtr sink) { return JPEG2000EncodeStmOpen(std::move(sink), params); },
      std::string(12, 'x'));
  const std::size_t codestream = file.find("jp2c");
  EXPECT_NE(codestream, std::string::npos);
  // The search finds the type field, which follows the four length bytes of its box. Stepping back
  // 4 puts the new boxes before the whole codestream box and not inside its header.
  file.insert(codestream - 4, boxes);
  return file;
}

// The labels matter as much as the nesting: the outer association is marked gml.data, and the
// inner one, marked gml.root-instance, carries the text in its xml box.
std::string GmlBox(const std::string& xml) {
  return Box("asoc", Box("lbl ", "gml.data") +
                         Box("asoc", Box("lbl ", "gml.root-instance") + Box("xml ", xml)));
}

const std::string kGeoJp2Uuid = "\xb1\x4b\xf8\xbd\x08\x3d\x4b\x43\xa5\xae\x8c\xd7\xd5\xa6\xce\x03";

// The padding lies between the origin and the offset vector, so a long one pushes the offset
// vector into a later chunk of the parse while the origin stays in the first.
std::string Grid(const std::string& srs, const std::string& padding = "") {
  return "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\"><gml:RectifiedGrid>"
         "<gml:origin><gml:Point><gml:pos>500000 4000000</gml:pos></gml:Point></gml:origin>" +
         padding + "<gml:offsetVector srsName=\"" + srs +
         "\">10 0 0</gml:offsetVector></gml:RectifiedGrid></gml:FeatureCollection>";
}

// A page whose image 4 is a JPEG 2000 stream under filter.
std::string ImagePdf(const std::string& jp2, const std::string& filter = "/JPXDecode") {
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im 4 0 "
      "R >> >> >>",
      StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 3 /Filter " + filter, jp2),
  });
}

using MeasureProc = CosObj (*)(PDPage, CosObj);
using HandlerProc = void (*)(GeoTIFFHandler);

HFT Table() { return KSGetHFTByNameAndVersion(Intern("PDGeospatial"), 0x90000); }
// Nothing checks this cast: MeasureProc has to match the signature of the function in slot 6, as
// HandlerProc has to for slot 14.
MeasureProc MeasureSelector() { return reinterpret_cast<MeasureProc>(Table()[6]); }
HandlerProc HandlerSelector() { return reinterpret_cast<HandlerProc>(Table()[14]); }

class GeoJpx : public zolf::test::DocumentTest {
 protected:
  CosObj Image(PDPage page) {
    return CosValue(PDPageGetCosObj(page))
        .AsDict()
        .FindDict("Resources")
        .FindDict("XObject")
        .Get("Im")
        .handle();
  }
  static std::vector<double> Numbers(CosDict dict, const char* key) {
    const CosArray array = dict.FindArray(key);
    // A missing array gives an empty vector, so a size assertion can stop the test before an
    // element is read.
    std::vector<double> numbers(array ? array.size() : 0);
    if (array) array.ReadNumbers(numbers);
    return numbers;
  }
};

TEST_F(GeoJpx, GmlGivesAMeasureOverTheGrid) {
  const PDDoc doc = Open(ImagePdf(Jp2With(GmlBox(Grid("urn:ogc:def:crs:EPSG::32633")))));
  const PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_EQ(MeasureSelector()(page, Image(page)), kCosNullObj);  // no engine
  {
    test::TestEngine engine;
    const CosDict measure = MeasureSelector()(page, Image(page));
    ASSERT_TRUE(measure);
    EXPECT_EQ(measure.FindDict("GCS").FindInt("EPSG"), 32633);
    const PDProjectedCS* cs = PDGeoGetProjectedCSFromEPSG(doc, 32633);
    ASSERT_NE(cs, nullptr);
    const GeoPoint g0 = cs->ToGeographic({500000, 4000000});
    // The far corner of the image: 4 columns and 3 rows in steps of 10 give 500000 + 4 * 10 and
    // 4000000 + 3 * 10.
    const GeoPoint g1 = cs->ToGeographic({500040, 4000030});
    const std::vector<double> gpts = Numbers(measure, "GPTS");
    ASSERT_EQ(gpts.size(), 4u);
    // GPTS holds latitude before longitude, while a GeoPoint has the longitude in x, hence the
    // crossed order here.
    EXPECT_NEAR(gpts[0], g0.y, 1e-9);
    EXPECT_NEAR(gpts[1], g0.x, 1e-9);
    EXPECT_NEAR(gpts[2], g1.y, 1e-9);
    EXPECT_NEAR(gpts[3], g1.x, 1e-9);
    EXPECT_EQ(Numbers(measure, "LPTS"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(Numbers(measure, "Bounds"), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_RAISES(kErrBadParameter, MeasureSelector()(nullptr, Image(page)));
  }
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST_F(GeoJpx, ImagesThatGiveNoMeasure) {
  test::TestEngine engine;
  for (const std::string& pdf : {
           // The same file gives a measure in the test above; only the filter differs, being an
           // array with one name instead of the bare name.
           ImagePdf(Jp2With(GmlBox(Grid("urn:ogc:def:crs:EPSG::32633"))), "[/JPXDecode]"),
           ImagePdf(Jp2With(GmlBox(Grid("urn:ogc:def:crs:EPSG:32633")))),  // no code
           ImagePdf(Jp2With(GmlBox("<gml:pos>1 2</gml:pos>"))),            // no offset
           ImagePdf(Jp2With(GmlBox(Grid("EPSG::4326")))),                  // not projected
           ImagePdf(Jp2With(Box("uuid", kGeoJp2Uuid + "II*"))),            // no handler
           ImagePdf(Jp2With("")),
           ImagePdf("not a JPEG 2000 file"),
       }) {
    const PDDoc doc = Open(pdf);
    const PDPage page = PDDocAcquirePage(doc, 0);
    EXPECT_EQ(MeasureSelector()(page, Image(page)), kCosNullObj);
    // The page's own dictionary is no image, and that too has to give the null object rather than
    // raise.
    EXPECT_EQ(MeasureSelector()(page, PDPageGetCosObj(page)), kCosNullObj);
    PDPageRelease(page);
    PDDocRelease(doc);
  }
}

struct Received {
  std::string path;
  std::string bytes;
  unsigned mode = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The handler is a plain function without a context argument, so what it saw reaches the test
// through this global. The test resets it before a call so that values of an earlier call can't
// satisfy the checks.
Received g_received;

CosObj RecordingHandler(KSFileSys fs, KSPathName path, PDPage page, int32_t width, int32_t height) {
  char* text = KSFileSysDisplayStringFromPath(fs, path);
  g_received.path = text;
  KSfree(text);
  std::ifstream in(g_received.path, std::ios::binary);
  g_received.bytes.assign(std::istreambuf_iterator<char>(in), {});
  struct stat status;
  // When stat fails the mode keeps its reset value 0, and the test's check for 0600 fails.
  if (stat(g_received.path.c_str(), &status) == 0) g_received.mode = status.st_mode & 0777;
  g_received.width = width;
  g_received.height = height;
  // The page's dictionary is a handle the test can recognise, which shows that the selector passes
  // the handler's result through.
  return PDPageGetCosObj(page);
}

TEST_F(GeoJpx, GeoJp2GoesToTheThreadsHandlerAsATifFile) {
  test::TestEngine engine;
  const std::string other = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";
  // The first box has another identifier and must be passed over; of the two that match, the first
  // one wins. The explicit length 9 keeps the zero byte in "II*\0first", where a plain C string
  // would end after three characters.
  const PDDoc doc = Open(ImagePdf(Jp2With(Box("uuid", other + "no") +
                                          Box("uuid", kGeoJp2Uuid + std::string("II*\0first", 9)) +
                                          Box("uuid", kGeoJp2Uuid + "second"))));
  const PDPage page = PDDocAcquirePage(doc, 0);
  HandlerSelector()(RecordingHandler);
  g_received = {};
  EXPECT_EQ(MeasureSelector()(page, Image(page)), PDPageGetCosObj(page));
  EXPECT_EQ(g_received.bytes, std::string("II*\0first", 9));
  EXPECT_TRUE(g_received.path.ends_with(".tif")) << g_received.path;
  EXPECT_EQ(g_received.mode, 0600u);
  EXPECT_EQ(g_received.width, 4);
  EXPECT_EQ(g_received.height, 3);
  std::remove(g_received.path.c_str());
  // Another thread's handler is its own: clearing it there leaves this thread's.
  std::thread([&] {
    zolf::test::StartedLibrary library;
    // The join makes sure that this call is over before the main thread asks for a measure again.
    HandlerSelector()(nullptr);
  }).join();
  g_received = {};
  EXPECT_EQ(MeasureSelector()(page, Image(page)), PDPageGetCosObj(page));
  EXPECT_EQ(g_received.width, 4);
  std::remove(g_received.path.c_str());
  // A null handler switches the route off, so the same image now gives no measure. It also keeps
  // the recording handler from staying set on this thread for later tests.
  HandlerSelector()(nullptr);
  EXPECT_EQ(MeasureSelector()(page, Image(page)), kCosNullObj);
  PDPageRelease(page);
  PDDocRelease(doc);
}

GeoGMLState Parsed(const std::string& gml) {
  GeoGMLState state;
  GeoParseGML(std::span(reinterpret_cast<const uint8_t*>(gml.data()), gml.size()), state);
  return state;
}

TEST(GeoGml, CodesAndParsing) {
  for (const auto& [text, code] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"urn:ogc:def:crs:EPSG::32633", 32633},
           {"EPSG::326339", 32633},
           {"EPSG::4326", 4326},
           {"EPSG:4326", 0},
           {"", 0}}) {
    // The code is read after a double colon and stops at five digits, so "EPSG::326339" gives
    // 32633. With a single colon, or with no text, the result is 0.
    EXPECT_EQ(GeoParseEPSGCode(text), code) << text;
  }
  // Past the first chunk of the parse.
  const std::string padded = Grid("EPSG::32633", "<pad>" + std::string(1500, 'x') + "</pad>");
  const GeoGMLState state = Parsed(padded);
  EXPECT_EQ(state.epsg, 32633);
  EXPECT_EQ(state.origin.x, 500000);
  EXPECT_EQ(state.origin.y, 4000000);
  EXPECT_EQ(state.offset, 10);
  // The flag has to be down again once the closing tag of the offset vector has been read.
  EXPECT_EQ(state.in_offset_vector, 0);
  // Numbers that the parser hands over in two pieces: cut by the end of a chunk, or by a line.
  const std::string head = "<a><pad>";
  const std::string before_pos = "</pad><gml:pos>";
  // The head has 8 bytes and the tags before the number 15, so 1024 - 8 - 15 - 4 = 997 padding
  // characters put the number at byte 1020. The first chunk then ends after "5000", and "00" comes
  // with the next one; a parser that converted each piece by itself would not get 500000.
  const std::string cut = head + std::string(1024 - head.size() - before_pos.size() - 4, 'x') +
                          before_pos +
                          "500000\n4000000</gml:pos><gml:offsetVector srsName='EPSG::32633'>\n"
                          "10\n0</gml:offsetVector></a>";
  const GeoGMLState pieces = Parsed(cut);
  EXPECT_EQ(pieces.origin.x, 500000);
  EXPECT_EQ(pieces.origin.y, 4000000);
  EXPECT_EQ(pieces.offset, 10);
  EXPECT_TRUE(pieces.has_position);
  // A broken text keeps what came before the fault.
  const std::string broken = "<a><gml:pos>3 4</gml:pos><gml:offsetVector srsName='EPSG::1'></a>";
  // The closing tag of a comes while the offset vector is still open, which stops the parse. The
  // position and the code from the start tag survive, but has_offset stays false because no offset
  // was read.
  const GeoGMLState partial = Parsed(broken);
  EXPECT_EQ(partial.origin.x, 3);
  EXPECT_EQ(partial.origin.y, 4);
  EXPECT_EQ(partial.epsg, 1);
  EXPECT_FALSE(partial.has_offset);
}

}  // namespace
}  // namespace zolf::geo
