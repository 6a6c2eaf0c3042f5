/*
 * Checks reading and writing of field values on portfolio items, files and folders alike, against
 * the types that the collection's schema gives the fields. Each test opens the same small
 * portfolio, writes through the setters and reads back through the getters or straight from the
 * Cos dictionaries. A getter answers false when the item has no value of the asked kind, while a
 * setter raises when the schema does not allow the value. The notification callbacks append to one
 * shared string, so the order of events can be compared as text.
 */
#include <string>

#include "attachments/embedded_file.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using attachments::K;

// Outlives each test, so a test has to clear it before subscribing.
std::string heard;
// With DidChange, a change to T is logged as "<TT>" when it succeeds and as "<TT!" when it fails.
void WillChange(CosObj, KSAtom key, void*) { heard += "<" + std::string(AtomName(key)); }
void DidChange(CosObj, KSAtom key, int32_t error, void*) {
  heard += std::string(AtomName(key)) + (error ? "!" : ">");
}

class ItemFieldTest : public DocumentTest {
 protected:
  // The listed objects are numbered from 4, so the first one is the schema that /Collection refers
  // to. File 5 reaches its values in object 6 through an indirect /CI, whereas file 7 has its /CI
  // inline. The tests rely on both the numbers and that difference.
  PDDoc OpenPortfolio() {
    return Open(FlatPdf(1, "p", "/Collection 4 0 R",
                        {"<</Schema<</T<</Subtype/S>>/Num<</Subtype/N>>/When<</Subtype/D>>"
                         "/Sz<</Subtype/Size>>>>>>",
                         "<</Type/Filespec/F(a.txt)/EF<<>>/CI 6 0 R>>",   // 5
                         "<</T(old)/Num 3>>",                             // 6
                         "<</Type/Filespec/F(b.txt)/EF<<>>/CI<<>>>>"}));  // 7
  }
  static CosObj Object(PDDoc doc, int number) {
    return CosDocGetObjByID(PDDocGetCosDoc(doc), number);
  }
};

TEST_F(ItemFieldTest, ValuesOfEachKindGoWhereTheSchemaSays) {
  const PDDoc doc = OpenPortfolio();
  const CosObj file = Object(doc, 5);
  const TextPtr text(KSTextNew());
  ASSERT_TRUE(PDFileAttachmentGetFieldString(file, Intern("T"), text.get()));
  EXPECT_EQ(Utf8Of(text.get()), "old");
  float number = 0;
  ASSERT_TRUE(PDFileAttachmentGetFieldNumber(file, Intern("Num"), &number));
  EXPECT_EQ(number, 3.0f);
  // Num holds 3, which the string getter does not convert to text. A field that is not there also
  // answers false instead of raising.
  EXPECT_FALSE(PDFileAttachmentGetFieldString(file, Intern("Num"), text.get()));
  EXPECT_FALSE(PDFileAttachmentGetFieldNumber(file, Intern("Missing"), &number));

  PDFileAttachmentSetFieldNumber(file, Intern("Num"), 2.5f);
  ASSERT_TRUE(PDFileAttachmentGetFieldNumber(file, Intern("Num"), &number));
  EXPECT_EQ(number, 2.5f);
  KSTimeRec date = {};
  date.year = 2024;
  date.month = 3;
  date.day = 9;
  PDFileAttachmentSetFieldDate(file, Intern("When"), &date);
  KSTimeRec read = {};
  ASSERT_TRUE(PDFileAttachmentGetFieldDate(file, Intern("When"), &read));
  EXPECT_EQ(read.year, 2024);
  EXPECT_EQ(read.day, 9);

  // A value of the wrong kind is refused between the notifications, and nothing is stored.
  heard.clear();
  Subscribe(Notification(kPDFileAttachmentWillChangeField), WillChange);
  Subscribe(Notification(kPDFileAttachmentDidChangeField), DidChange);
  EXPECT_RAISES(kErrBadParameter, PDFileAttachmentSetFieldNumber(file, Intern("T"), 1));
  EXPECT_RAISES(kErrBadParameter, PDFileAttachmentSetFieldString(file, Intern("Sz"), text.get()));
  // A text format for a field that the schema does not have raises with no Did notification.
  const CabPtr format(KSCabNew());
  EXPECT_RAISES(kErrBadParameter,
                PDFileAttachmentSetFieldTextFormat(file, Intern("Nope"), format.get()));
  Unsubscribe(Notification(kPDFileAttachmentWillChangeField), WillChange);
  Unsubscribe(Notification(kPDFileAttachmentDidChangeField), DidChange);
  // The two refused values leave "<TT!" and "<SzSz!", a Will followed by a Did with an error; the
  // format call adds only "<Nope".
  EXPECT_EQ(heard, "<TT!<SzSz!<Nope");
  EXPECT_TRUE(PDFileAttachmentGetFieldString(file, Intern("T"), text.get()));
  // Object 6 holds T but is the value dictionary and not a file specification, so it is refused as
  // an item.
  EXPECT_RAISES(kErrBadFileSpec,
                PDFileAttachmentGetFieldString(Object(doc, 6), Intern("T"), text.get()));
  EXPECT_RAISES(kErrBadParameter, PDFileAttachmentSetFieldDate(file, Intern("When"), nullptr));
}

TEST_F(ItemFieldTest, RichTextPrefixesAndFormatsMoveTheValueIntoADictionary) {
  const PDDoc doc = OpenPortfolio();
  const CosObj file = Object(doc, 5);
  const TextPtr prefix = TextFromUtf8("No. ");
  PDFileAttachmentSetFieldPrefix(file, Intern("T"), prefix.get());
  // Setting the prefix turned the plain entry /T(old) into a dictionary that keeps the value under
  // D. The string getter follows it there and still returns "old" without the prefix.
  const CosDict values = CosDict(file).FindDict(K().ci).FindDict(Intern("T"));
  ASSERT_TRUE(values);
  EXPECT_EQ(values.FindString(Intern("D")), "old");
  const TextPtr text(KSTextNew());
  ASSERT_TRUE(PDFileAttachmentGetFieldPrefix(file, Intern("T"), text.get()));
  EXPECT_EQ(Utf8Of(text.get()), "No. ");
  ASSERT_TRUE(PDFileAttachmentGetFieldString(file, Intern("T"), text.get()));
  EXPECT_EQ(Utf8Of(text.get()), "old");

  const TextPtr rich = TextFromUtf8("<p xmlns='urn:x'>H<b>i</b></p>");
  PDFileAttachmentSetFieldRichText(file, Intern("T"), rich.get());
  // The handle was fetched before the rich text was set, so seeing "Hi" through it shows that the
  // existing dictionary was updated in place.
  EXPECT_EQ(values.FindString(Intern("D")), "Hi");
  ASSERT_TRUE(PDFileAttachmentGetFieldRichText(file, Intern("T"), text.get()));
  EXPECT_EQ(Utf8Of(text.get()), Utf8Of(rich.get()));
  // Writing D directly leaves the stored markup for "Hi" out of step, so the getter builds new
  // markup around "Ho".
  values.PutString(Intern("D"), "Ho");
  ASSERT_TRUE(PDFileAttachmentGetFieldRichText(file, Intern("T"), text.get()));
  EXPECT_NE(Utf8Of(text.get()).find(">Ho</flow:span>"), std::string::npos);

  const CabPtr format(KSCabNew());
  KSCabPutInt(format.get(), "fontSize", 9);
  PDFileAttachmentSetFieldTextFormat(file, Intern("T"), format.get());
  const CabPtr read(KSCabNew());
  ASSERT_TRUE(PDFileAttachmentGetFieldTextFormat(file, Intern("T"), read.get()));
  EXPECT_EQ(KSCabGetInt(read.get(), "fontSize", 0), 9);

  // A direct /CI cannot take a field value dictionary.
  EXPECT_RAISES(44, PDFileAttachmentSetFieldPrefix(Object(doc, 7), Intern("T"), prefix.get()));
}

TEST_F(ItemFieldTest, FoldersCarryFieldsToo) {
  const PDDoc doc = OpenPortfolio();
  const CosDict collection(PDDocGetCollection(doc));
  const CosObj folder = PDCollectionCreateFolder(collection, TextFromUtf8("/f/").get());
  const TextPtr text = TextFromUtf8("note");
  PDFolderSetFieldString(folder, Intern("T"), text.get());
  const TextPtr read(KSTextNew());
  ASSERT_TRUE(PDFolderGetFieldString(folder, Intern("T"), read.get()));
  EXPECT_EQ(Utf8Of(read.get()), "note");
  // Only a plain string was set, so the rich text read here is generated from it.
  ASSERT_TRUE(PDFolderGetFieldRichText(folder, Intern("T"), read.get()));
  EXPECT_NE(Utf8Of(read.get()).find(">note</flow:span>"), std::string::npos);
  EXPECT_RAISES(kErrBadParameter, PDFolderSetFieldNumber(folder, Intern("T"), 1));
  EXPECT_RAISES(kErrBadFileSpec, PDFolderSetFieldString(Object(doc, 5), Intern("T"), text.get()));
}

}  // namespace
}  // namespace zolf::test
