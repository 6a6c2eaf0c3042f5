// OPI records: read from a file's OPI dictionary with its rules, from the dictionary the print
// session hands an OPI procedure, and given to a print job's OPI procedure.
#include <gtest/gtest.h>

#include <string>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "graphics/print/print_values.h"
#include "postscript_job.h"
#include "print/opi_record.h"
#include "print/page_loop.h"
#include "print/records.h"
#include "print/resource_emission.h"
#include "runtime/warnings.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/errors.h"
#include "zolf/notifications.h"
#include "zolf/print.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

class OpiTest : public DocumentTest {
 protected:
  // The catalog's /OPI entry of a document made for it.
  CosDict Opi(const std::string& opi) {
    const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OPI " + opi + ">>",
                                    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
    return CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))).FindDict("OPI");
  }
  KSErrorCode ParseError(const std::string& opi) {
    OPIRecord* record = nullptr;
    const KSErrorCode error = Try([&] { record = print::OPIParseDict(Opi(opi)); });
    print::OPIRecordFree(record, true);
    return error;
  }
};

const std::string k13 = "<</Size[100 50]/F(hi.tif)/Position[0 0 0 50 100 50 100 0]";

// The inks an OPI image names join the print run's ink table, or set its process bits.
TEST_F(OpiTest, ThePrescanNotesTheInksOfOpiImages) {
  print::Controller controller;
  print::ScanOpiInks(Opi("<</1.3" + k13 + "/ColorType/Spot/Color[0 .5 1 0(Gold)]>>>>"), controller);
  print::ScanOpiInks(Opi("<</1.3" + k13 + "/ColorType/Process/Color[0 0 0 1(Magenta)]>>>>"),
                     controller);
  print::ScanOpiInks(Opi("<</2.0<</F(x.tif)/Inks[/monochrome(Black)1(Spot1)1(Gold)1(All)1]"
                         "/Size[200 100]/CropRect[0 0 200 100]>>>>"),
                     controller);
  // A dictionary that breaks the rules adds nothing.
  print::ScanOpiInks(Opi("<</1.3<</ColorType/Spot/Color[0 0 0 1(Broken)]>>>>"), controller);
  EXPECT_EQ(controller.process_colors, print::kProcessMagenta | print::kProcessBlack);
  EXPECT_EQ(controller.ink_count, 2u);
  ASSERT_EQ(controller.inks.size(), 2u);
  const print::Controller::Ink& gold = controller.inks.at(KSAtomFromString("Gold"));
  EXPECT_EQ(gold.components, 4);
  EXPECT_FLOAT_EQ(gold.color[1], 0.5f);
  const print::Controller::Ink& spot = controller.inks.at(KSAtomFromString("Spot1"));
  EXPECT_EQ(spot.components, 1);
  EXPECT_EQ(spot.color[0], 1);
  for (const char* name : {"Cyan", "None", "All", "Gold"}) {
    EXPECT_FALSE(print::AddInk(KSAtomFromString(name), nullptr, controller)) << name;
  }
}

TEST_F(OpiTest, ParsesTheFirstVersionItFinds) {
  OPIRecord* record = print::OPIParseDict(
      Opi("<</2.0<</F(x.tif)>>/1.3" + k13 +
          "/Tags[1(a)2(b)]/ColorType/Spot/Color[0 .5 1 0(Gold)]/ID(id7)/Overprint true>>>>"));
  ASSERT_EQ(record->version, 0u);
  const auto& r = *static_cast<const OPI13Record*>(record->record);
  EXPECT_EQ(r.size[0], 100);
  EXPECT_EQ(r.size[1], 50);
  EXPECT_FLOAT_EQ(r.position[5], 50);
  EXPECT_STREQ(r.colorName, "Gold");
  EXPECT_EQ(r.colorType, unsigned{kOPIColorSpot});
  EXPECT_STREQ(r.id, "id7");
  EXPECT_EQ(r.overprint, 1);
  EXPECT_EQ(r.presence, 0x1u | 0x2 | 0x4 | 0x40 | 0x100 | 0x200 | 0x400);
  // Lists hold the array's pairs in reverse.
  ASSERT_TRUE(r.tags && r.tags->next);
  EXPECT_EQ(r.tags->number, 2);
  EXPECT_STREQ(r.tags->values->value, "b");
  EXPECT_EQ(r.tags->next->number, 1);
  print::OPIRecordFree(record, true);

  record =
      print::OPIParseDict(Opi("<</2.0<</F(x.tif)/Inks[/monochrome(Black)1(Spot1)1]/Size[200 100]"
                              "/CropRect[0 0 200 100]/MainImage(m)/Tags[5[(x)(y)]]>>>>"));
  ASSERT_EQ(record->version, 1u);
  const auto& s = *static_cast<const OPI20Record*>(record->record);
  EXPECT_EQ(s.inksKind, unsigned{kOPIInksMonochrome});
  ASSERT_TRUE(s.inks && s.inks->next);
  EXPECT_STREQ(s.inks->name, "Spot1");
  EXPECT_STREQ(s.inks->next->name, "Black");
  EXPECT_STREQ(s.mainImage, "m");
  EXPECT_STREQ(s.tags->values->value, "y");
  EXPECT_EQ(s.presence, 0x1u | 0x2 | 0x4 | 0x8 | 0x80 | 0x100);
  print::OPIRecordFree(record, true);

  std::string map;
  for (int i = 0; i < 256; ++i) map += "7 ";
  EXPECT_EQ(ParseError("<</1.3" + k13 + "/GrayMap[" + map + "]>>>>"), kNoError);
}

TEST_F(OpiTest, RefusesWhatBreaksTheRules) {
  const TextAndError cases[] = {
      {"<</Type/OPI>>", kErrExpectedOperandType},
      {"<</2.0<</F(x)/Inks[/monochrome(Black)]>>>>", kErrBadArrayLength},
      {"<</2.0<</F(x)/Inks[/monochrome(Black)1.5]>>>>", kErrValueOutOfRange},
      {"<</2.0<</F(x)/Inks/grey>>>>", kErrValueOutOfRange},
      {"<</2.0<</F(x)/CropRect[0 0 100 100]/Size[50 200]>>>>", kErrValueOutOfRange},
      {"<</2.0<</F(x)/Size[50 200 1]>>>>", kErrValueOutOfRange},
      {"<</2.0<</F(x)/Size[50]>>>>", kErrValueOutOfRange},
      // A version entry that is there is read, whatever it holds.
      {"<</1.3 5/2.0<</F(x)>>>>", kErrExpectedOperandType},
      {"<</2.0[/F(x)]>>", kErrExpectedOperandType},
      {"<</2.0<</Size[50 200]>>>>", kErrBadFileSpec},
      {"<</1.3" + k13 + "/GrayMap[0 1 2]>>>>", kErrValueOutOfRange},
      {"<</1.3" + k13 + "/GrayMap[0 70000]>>>>", kErrValueOutOfRange},
      {"<</1.3" + k13 + "/Color[0 0 0 1]>>>>", kErrBadArrayLength},
      {"<</1.3" + k13 + "/ColorType/Pink>>>>", kErrValueOutOfRange},
      {"<</1.3" + k13 + "/CropRect[0 -1 5 5]>>>>", kErrValueOutOfRange},
      {"<</1.3" + k13 + "/Tags[1]>>>>", kErrBadArrayLength},
      {"<</1.3" + k13 + "/ImageType[1 -8]>>>>", kErrCosNumberOutOfRange},
      {"<</1.3<</F(x)/Position[0 0 0 0 0 0 0 0]>>>>", kErrBadParameter},
  };
  for (const auto& c : cases) {
    const KSErrorCode error = ParseError(c.text);
    if (c.error == kErrBadParameter) {
      EXPECT_NE(error, kNoError) << c.text;  // no Size: the dictionaries' own error
    } else {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
}

struct HeardWarning {
  uint32_t kind, code, number, first, second;
};
std::vector<HeardWarning> heard_warnings;

void HearWarning(uint32_t kind, uint32_t code, void*, uint32_t number, uint16_t, void* details,
                 void*) {
  const auto* d = static_cast<const uint32_t*>(details);
  heard_warnings.push_back({kind, code, number, d[0], d[1]});
}

TEST_F(OpiTest, AnEmptySizeIsReportedWhereverTheDictionaryLies) {
  heard_warnings.clear();
  KSExternalWarningAddHandler(HearWarning, kKSWarningMetadata, nullptr);
  // The dictionary of an image or form is mostly direct, as the catalog's here.
  OPIRecord* record =
      print::OPIParseDict(Opi("<</1.3<</Size[0 50]/F(hi.tif)/Position[0 0 0 50 100 50 100 0]>>>>"));
  print::OPIRecordFree(record, true);
  record = print::OPIParseDict(Opi("<</2.0<</F(x.tif)/Size[200 0]>>>>"));
  print::OPIRecordFree(record, true);
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R/OPI 4 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>",
               "<</1.3<</Size[100 0]/F(hi.tif)/Position[0 0 0 50 100 50 100 0]>>>>"}));
  record = print::OPIParseDict(CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))).FindDict("OPI"));
  print::OPIRecordFree(record, true);
  KSExternalWarningRemoveHandler(HearWarning, nullptr);
  ASSERT_EQ(heard_warnings.size(), 3u);
  for (const HeardWarning& w : heard_warnings) {
    EXPECT_EQ(w.kind, uint32_t{kKSWarningMetadata});
    EXPECT_EQ(w.code, 1u);
    EXPECT_EQ(w.first, 1u);
    EXPECT_EQ(w.second, 0u);
  }
  EXPECT_EQ(heard_warnings[0].number, 0u);
  EXPECT_EQ(heard_warnings[1].number, 0u);
  EXPECT_EQ(heard_warnings[2].number, 4u);
}

Ref<vexel::ValueArray> Numbers(std::initializer_list<double> numbers) {
  auto array = vexel::NewPrintArray();
  for (double n : numbers) array->items.emplace_back(n);
  return array;
}

TEST_F(OpiTest, SessionDictionariesByTypeAndVersion) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  const auto second = [](double version) {
    auto d = vexel::NewPrintDict();
    vexel::PrintPutString(*d, "Type", "OPI");
    vexel::PrintPutNumber(*d, "Version", version);
    vexel::PrintPutString(*d, "F", "big.tif");
    vexel::PrintPutString(*d, "MainImage", "m");
    vexel::PrintPutArray(*d, "CropRect", Numbers({0, 0, 10, 10}));
    vexel::PrintPutArray(*d, "Size", Numbers({10, 10}));
    vexel::PrintPutArray(*d, "IncludedImageDimensions", Numbers({5, 5}));
    vexel::PrintPutNumber(*d, "IncludedImageQuality", 1);
    vexel::PrintPutString(*d, "Inks", "grey");
    vexel::PrintPutNumber(*d, "Overprint", 1);
    vexel::PrintPutArray(*d, "Tags", vexel::NewPrintArray());
    return d;
  };
  OPIRecord record{0, nullptr};
  print::OPIRecordFromSessionDict(*second(1.5), record, doc);
  EXPECT_EQ(record.record, nullptr);
  print::OPIRecordFromSessionDict(*second(1.302), record, doc);
  EXPECT_EQ(record.record, nullptr);
  print::OPIRecordFromSessionDict(*second(2.0004), record, doc);
  ASSERT_NE(record.record, nullptr);
  EXPECT_EQ(record.version, 1u);
  const auto& r = *static_cast<const OPI20Record*>(record.record);
  // Unlike the file's reader, an unknown ink kind is no error here, and no presence is told.
  EXPECT_EQ(r.inksKind, unsigned{kOPIInksRegistration});
  EXPECT_EQ(r.overprint, 1);
  EXPECT_EQ(r.presence, 0u);
  print::OPIRecordFree(&record, false);

  // A key that is missing is the dictionaries' error, and nothing is made.
  OPIRecord none{0, nullptr};
  auto partial = vexel::NewPrintDict();
  vexel::PrintPutString(*partial, "Type", "OPI");
  vexel::PrintPutNumber(*partial, "Version", 2);
  vexel::PrintPutString(*partial, "F", "big.tif");
  EXPECT_EQ(Try([&] { print::OPIRecordFromSessionDict(*partial, none, doc); }),
            vexel::PrintValueErrorCode(vexel::PrintValueError::kDictGet));
  EXPECT_EQ(none.record, nullptr);
}

// What a print job writes of a one-page document, with an OPI procedure that writes the record's
// ID and says whether it took the place of what it stands for.
std::string PrintWithOpiProcedure(PDDoc doc, bool handle) {
  PostScriptJob job(doc, {0, 0, kPDPrintAllPages});
  job.params.clientData = reinterpret_cast<void*>(handle);
  job.params.opi = [](void* given, KSStm stm, PDPrintParams* p) -> uint16_t {
    const auto& record = *static_cast<OPIRecord*>(given);
    const auto& r = *static_cast<const OPI13Record*>(record.record);
    const std::string line = std::string("%ALDImageID: ") + r.id + "\n";
    KSStmWrite(line.data(), 1, static_cast<int32_t>(line.size()), stm);
    return p->clientData != nullptr;
  };
  EXPECT_EQ(job.Print(), kNoError);
  return job.output;
}

// The page of a document whose one XObject, X1, has an OPI dictionary of version 1.3 with the ID
// "proxy-7": `opi13` is that dictionary's opening and its other entries.
std::string ProxyPdf(const std::string& xobject, const std::string& data,
                     const std::string& opi13 = k13) {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
       "/Resources<</XObject<</X1 5 0 R>>>>>>",
       StreamObject("", "q 100 0 0 100 10 10 cm /X1 Do Q"),
       StreamObject("/Type/XObject" + xobject + "/OPI<</1.3" + opi13 + "/ID(proxy-7)>>>>", data)});
}

// A print job's OPI procedure gets each image's record and writes in its place.
TEST_F(OpiTest, TheJobsOpiProcedureWritesForTheImage) {
  const PDDoc doc = Open(
      ProxyPdf("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "\x80"));
  for (const bool handle : {false, true}) {
    const std::string output = PrintWithOpiProcedure(doc, handle);
    EXPECT_NE(output.find("%ALDImageID: proxy-7"), std::string::npos);
    // A handled image leaves its proxy out.
    EXPECT_EQ(
        output.find(" image") == std::string::npos && output.find("ZIm") == output.rfind("ZIm"),
        handle)
        << output;
  }
}

// Printed as PostScript, a document's OPI records go to the clients of the OPI notification with
// the output stream and the answer, which starts at 0; a client that sets it takes the proxy's
// place. Without a client the proxy is printed.
TEST_F(OpiTest, TheOpiNotificationsClientsWriteForTheImage) {
  const PDDoc doc = Open(
      ProxyPdf("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "\x80"));
  const auto print = [&] {
    std::string output;
    PDPrintSettings settings;
    print::SetDefaults(settings);
    EXPECT_EQ(Try([&] { output = PrintToString(doc, &settings); }), kNoError);
    return output;
  };
  const auto proxy_printed = [](const std::string& output) {
    return output.find(" image") != std::string::npos || output.find("ZIm") != output.rfind("ZIm");
  };
  EXPECT_TRUE(proxy_printed(print()));
  for (const bool handle : {false, true}) {
    static uint16_t started;
    started = 7;
    const Listener client(
        kPDDocCallOPIHandler,
        [](void* given, KSStm stm, uint16_t* handled, void* data) {
          const auto& record = *static_cast<OPIRecord*>(given);
          const std::string line = std::string("%ALDImageID: ") +
                                   static_cast<const OPI13Record*>(record.record)->id + "\n";
          KSStmWrite(line.data(), 1, static_cast<int32_t>(line.size()), stm);
          started = *handled;
          *handled = data != nullptr;
        },
        reinterpret_cast<void*>(handle));
    const std::string output = print();
    EXPECT_NE(output.find("%ALDImageID: proxy-7"), std::string::npos) << handle;
    EXPECT_EQ(started, 0) << handle;
    EXPECT_EQ(proxy_printed(output), !handle) << handle;
  }
}

// A version 1.3 tag is a number and one string: a pair of other kinds makes no record, so the
// procedure is not called; in 2.0 a tag's value may also be a list of strings.
TEST_F(OpiTest, TagsOfOtherKindsMakeNoRecord) {
  const auto form = [](const std::string& opi) {
    return ProxyPdf("/Subtype/Form/BBox[0 0 1 1]", "0 0 1 1 re f", k13 + opi);
  };
  for (const auto& [tags, called] :
       {std::pair{"/Tags[270(desc)]", true}, std::pair{"/Tags[270 5]", false},
        std::pair{"/Tags[(desc) 270]", false}}) {
    const PDDoc doc = Open(form(tags));
    const std::string output = PrintWithOpiProcedure(doc, false);
    EXPECT_EQ(output.find("%ALDImageID: proxy-7") != std::string::npos, called) << tags;
  }
}

// An OPI dictionary that lacks what its version needs, or holds a value of another kind, fails
// the making of its record: the error leaves the OPI procedure's caller, the form it stands for is
// not drawn and the document's error log tells the host, while the job prints on.
TEST_F(OpiTest, ADamagedOpiDictionaryFailsItsFormAndIsLogged) {
  const auto form = [](const std::string& opi) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
                    "/Resources<</XObject<</X1 5 0 R>>>>>>",
                    StreamObject("", "q 100 0 0 100 10 10 cm /X1 Do Q 0.5 g 0 0 5 5 re f"),
                    StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/OPI<</1.3<<" + opi +
                                     "/ID(proxy-7)>>>>",
                                 "0.25 g 0 0 1 1 re f")});
  };
  const KSErrorCode missing = vexel::PrintValueErrorCode(vexel::PrintValueError::kDictGet);
  const KSErrorCode not_binary = vexel::PrintValueErrorCode(vexel::PrintValueError::kNotBinary);
  const TextAndError cases[] = {
      {"/F(hi.tif)/Size[100 50]", missing},
      {"/F(hi.tif)/Position[0 0 0 50 100 50 100 0]", missing},
      {"/Size[100 50]/F(hi.tif)/Position[0 0 0 50 100 50 100 0]/Tags[270[(desc)]]", not_binary},
  };
  for (const auto& c : cases) {
    const PDDoc doc = Open(form(c.text));
    const std::string output = PrintWithOpiProcedure(doc, true);
    EXPECT_EQ(output.find("0.25 setcolor"), std::string::npos) << c.text;
    EXPECT_NE(output.find("0.5 setcolor"), std::string::npos) << c.text;
    EXPECT_NE(output.find("%%EOF"), std::string::npos) << c.text;
    ASSERT_GE(PDDocErrLogCount(doc), 1) << c.text;
    KSErrorCode logged = kNoError;
    char text[256];
    PDDocErrLogGet(doc, 0, &logged, text, sizeof text);
    EXPECT_EQ(logged, c.error) << c.text;
  }
}

// A form may stand for an image as well.
TEST_F(OpiTest, TheJobsOpiProcedureWritesForTheForm) {
  const PDDoc doc = Open(ProxyPdf("/Subtype/Form/BBox[0 0 1 1]", "0.25 g 0 0 1 1 re f"));
  for (const bool handle : {false, true}) {
    const std::string output = PrintWithOpiProcedure(doc, handle);
    EXPECT_NE(output.find("%ALDImageID: proxy-7"), std::string::npos);
    EXPECT_EQ(output.find("0.25 setcolor") == std::string::npos, handle) << output;
  }
}

}  // namespace
}  // namespace zolf::test
