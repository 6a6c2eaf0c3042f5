/*
 * Checks the conversion between plain and rich text, and how folder descriptions and the
 * collection's initial text format use it. Plain text is wrapped in flow markup that takes its
 * attributes from the collection's format, and rich text is reduced to its characters. Stored rich
 * text is returned only while it agrees with the plain text beside it; otherwise new markup is
 * made.
 */
#include <string>

#include "attachments/embedded_file.h"
#include "attachments/rich_text.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"

namespace zolf::test {
namespace {

using attachments::K;

class RichTextTest : public DocumentTest {};

TEST_F(RichTextTest, PlainTextSurvivesTheRoundTrip) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const TextPtr plain = TextFromUtf8("a<b & \"c\" é");
  const TextPtr rich = attachments::PlainToRichText(collection, plain.get());
  EXPECT_NE(Utf8Of(rich.get()).find("<flow:span>a&lt;b &amp;"), std::string::npos);
  EXPECT_EQ(Utf8Of(attachments::RichTextToPlain(rich.get()).get()), "a<b & \"c\" é");

  // Of rich text that does not parse, the text before the fault is kept.
  const TextPtr broken = TextFromUtf8("<p>Hi<b>there</p>");
  // The closing p does not match the open b, but "Hi" and "there" were both read by then.
  EXPECT_EQ(Utf8Of(attachments::RichTextToPlain(broken.get()).get()), "Hithere");
}

TEST_F(RichTextTest, FormatKeysThatAreNoAttributeNamesAreLeftOut) {
  // In PDF names #20 is a space and #22#3E#3C are a quote and two angle brackets, so these keys
  // read as a b and x"><y. Written out as attributes they would break the start tag.
  const PDDoc doc =
      Open(FlatPdf(1, "p",
                   "/Collection<</InitialTextFormat<</fontSize 12/lineHeight 1.5/textAlign/center"
                   "/a#20b 1/x#22#3E#3Cy 2/xmlns/evil/a:b 3/color(red)>>>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const TextPtr plain = TextFromUtf8("Hi");
  const String rich = Utf8Of(attachments::PlainToRichText(collection, plain.get()).get());
  // The integer 12 is written as it is, while the real 1.5 gets two decimals.
  EXPECT_NE(rich.find("<flow:p fontSize=\"12\" lineHeight=\"1.50\" textAlign=\"center\">"),
            std::string::npos)
      << rich;
  // Of these keys, color would be a legal attribute name, but it is the one whose value is a
  // string.
  for (const char* left_out : {"a b", "x\"", "xmlns=", "a:b", "color"})
    EXPECT_EQ(rich.find(left_out), std::string::npos) << left_out << " in " << rich;
  EXPECT_EQ(Utf8Of(attachments::RichTextToPlain(TextFromUtf8(rich).get()).get()), "Hi");
}

TEST_F(RichTextTest, FolderRichDescriptionsFollowTheirPlainText) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict folder(PDCollectionCreateFolder(collection, TextFromUtf8("/f/").get()));
  const TextPtr rich = TextFromUtf8("<p xmlns='urn:x'>H<b>i</b></p>");
  // Also writes the plain description, with the tags dropped: H and i become "Hi".
  PDFolderSetRichDesc(folder, rich.get());
  const TextPtr desc(KSTextNew());
  ASSERT_TRUE(PDFolderGetDesc(folder, desc.get()));
  EXPECT_EQ(Utf8Of(desc.get()), "Hi");
  const TextPtr got(KSTextNew());
  PDFolderGetRichDesc(folder, got.get());
  EXPECT_EQ(Utf8Of(got.get()), Utf8Of(rich.get()));

  // Once the plain text changes, the stored rich text no longer speaks for it.
  folder.PutString(K().desc, "Ho");
  PDFolderGetRichDesc(folder, got.get());
  EXPECT_NE(Utf8Of(got.get()).find("<flow:span>Ho</flow:span>"), std::string::npos);
  EXPECT_RAISES(kErrBadFileSpec, PDFolderGetRichDesc(collection, got.get()));
}

TEST_F(RichTextTest, InitialTextFormatsGoThroughCabinets) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const CabPtr format(KSCabNew());
  EXPECT_FALSE(PDCollectionGetInitialTextFormat(collection, format.get()));
  KSCabPutInt(format.get(), "fontSize", 12);
  KSCabPutDouble(format.get(), "lineHeight", 1.25);
  // The cabinet takes over the text, hence release() and not get().
  KSCabPutText(format.get(), "fontFamily", TextFromUtf8("Serif").release());
  PDCollectionSetInitialTextFormat(collection, format.get());

  const CabPtr read(KSCabNew());
  ASSERT_TRUE(PDCollectionGetInitialTextFormat(collection, read.get()));
  EXPECT_EQ(KSCabGetInt(read.get(), "fontSize", 0), 12);
  EXPECT_EQ(KSCabGetDouble(read.get(), "lineHeight", 0), 1.25);
  EXPECT_STREQ(KSCabGetString(read.get(), "fontFamily"), "Serif");

  // The same cabinet was accepted a moment ago, so the boolean is what makes the format invalid.
  KSCabPutBool(format.get(), "bold", 1);
  EXPECT_RAISES(kErrBadParameter, PDCollectionSetInitialTextFormat(collection, format.get()));
  PDCollectionRemoveInitialTextFormat(collection);
  EXPECT_FALSE(PDCollectionGetInitialTextFormat(collection, read.get()));
}

}  // namespace
}  // namespace zolf::test
