/*
 * Builds small PDFs in memory whose objects are file specifications and embedded streams, then
 * checks what CPDFFileAttachment reads from them. A test must open its document into doc_ first,
 * because Object looks numbers up there and Described turns the resulting description into text
 * for comparison. The last test covers the failing path, where one question both raises a code and
 * writes it to the document's log.
 */
#include <string>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/files/file_attachment.h"
#include "document/fixtures.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"

namespace zolf::test {
namespace {

using description::CPDFFileAttachment;

class FileAttachmentTest : public DocumentTest {
 protected:
  CosObj Object(uint32_t number) { return CosDocGetObjByID(PDDocGetCosDoc(doc_), number); }
  // The description is destroyed here by hand, and only after its text has been written into a
  // separate string.
  std::string Described(uint32_t number) {
    const description::CCosObj out = CPDFFileAttachment(Object(number)).Describe();
    std::string text;
    description::CosObjToText(out.GetCosObj(), text, 6, false, false, false, false);
    CosObjDestroy(out.GetCosObj());
    return text;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(FileAttachmentTest, DescribesNameSizesDatesTypeChecksumAndRelationship) {
  // A checksum with a zero byte stays whole.
  static constexpr char kChecksum[] =
      "\x01\x02\x00\x34\x56\x78\x9a\xbc\xde\xf0\x12\x34\x56\x78\x9a\xbc";
  // The strings become objects 4, 5 and so on, in order, so the references and the calls below
  // depend on their positions.
  doc_ =
      Open(FlatPdf(1, "p", "",
                   {
                       "<</Type/Filespec/F(a*b.txt)/Desc(notes)/Subtype/text#2Fplain"
                       "/AFRelationship/Source/EF<</F 5 0 R>>>>",  // 4
                       StreamObject("/Subtype/application#2Foctet-stream/Filter/ASCIIHexDecode"
                                    "/Params<</Size 2/CheckSum <0102003456789abcdef0123456789abc>"
                                    "/CreationDate(D:20240305140309+02'00')>>",
                                    "4142>"),                         // 5
                       "<</Type/Filespec/F(b.txt)/EF<</F 7 0 R>>>>",  // 6
                       StreamObject("/Subtype/image#2Fpng", "xyz"),   // 7
                       "<</FS/URL/F(http://a.b/)>>",                  // 8
                   }));
  // The stream holds five encoded bytes for two decoded ones, so the two sizes differ. The time
  // 14:03:09 at +02'00' comes out as 12:03:09 GMT, the asterisk in the name becomes an underscore,
  // and the type on the file specification wins over the one on the stream.
  EXPECT_EQ(Described(4),
            "<</name (a_b.txt) /description (notes) /size 2 /compressed_size 5 "
            "/creation_date (5 March 2024 12:03:09 GMT) /mod_date () /mimetype (text/plain) "
            "/checksum (" +
                std::string(kChecksum, 16) + ") /relationship (Source) >>");
  // The explicit length 16 matters: built from the pointer alone, the expected string would end at
  // the zero in its third byte.
  EXPECT_EQ(CPDFFileAttachment(Object(4)).GetChecksum(), std::string(kChecksum, 16));
  std::string contents;
  // The contents come back decoded: hex 41 42 is AB.
  CPDFFileAttachment(Object(4)).GetContents(contents);
  EXPECT_EQ(contents, "AB");
  // Without Params the size is 0 even though three bytes are stored, and the type falls back to
  // the stream's Subtype.
  EXPECT_EQ(
      Described(6),
      "<</name (b.txt) /description () /size 0 /compressed_size 3 /creation_date () /mod_date () "
      "/mimetype (image/png) /checksum () /relationship () >>");
  EXPECT_TRUE(CPDFFileAttachment(Object(8)).IsURLReference());
  EXPECT_FALSE(CPDFFileAttachment(Object(6)).IsURLReference());
  EXPECT_EQ(CPDFFileAttachment(Object(8)).GetFileName(), "http://a.b/");
  // Checked last, so that it covers all the questions asked above.
  EXPECT_EQ(PDDocErrLogCount(doc_), 0);
}

// A question that fails leaves a line in the document's log and raises the same code.
TEST_F(FileAttachmentTest, AFailedQuestionIsLoggedAndRaised) {
  doc_ = Open(FlatPdf(1, "p", "",
                      {"<</Type/Filespec/EF<</F 5 0 R>>>>",  // 4: no file name
                       StreamObject("", "x")}));             // 5
  const KSErrorCode raised = Try([&] { CPDFFileAttachment(Object(4)).GetSafeFileName(); });
  ASSERT_NE(raised, kNoError);
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  KSErrorCode logged = kNoError;
  char text[256] = "";
  PDDocErrLogGet(doc_, 0, &logged, text, sizeof text);
  EXPECT_EQ(logged, raised);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(text).rfind("HANDLER ", 0), 0u) << text;
}

}  // namespace
}  // namespace zolf::test
