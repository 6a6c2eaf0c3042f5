/*
 * Exercises the two-way link between a document's Info dictionary and its XMP metadata, and the
 * packets that other dictionaries and content containers carry. The first fixture builds small
 * PDFs with an optional Info dictionary and packet, writes on one side and reads the result on the
 * other, often after a save and a reopen. Free-standing tests pin down the escaping of names and
 * the conversion of dates on which that link depends. The second half calls function table slots
 * beside the exports, and looks at who owns returned texts and what a refused write leaves behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "cos/objects/views.h"
#include "document/document.h"
#include "document/fixtures.h"
#include "document/security/permissions.h"
#include "io/files/path_name.h"
#include "metadata/document_xmp.h"
#include "metadata/info_sync.h"
#include "metadata/name_escaper.h"
#include "metadata/xmp_interface.h"
#include "runtime/format_names.h"
#include "runtime/hft.h"
#include "support/library.h"
#include "support/standard_names.h"
#include "values/text/text_ptr.h"
#include "xmp/meta.h"
#include "zolf/content_elements.h"
#include "zolf/content_writer.h"
#include "zolf/metadata.h"
#include "zolf/save.h"

namespace zolf::test {
namespace {

namespace names = format_names;

// Only the header goes through WithStandardNames, which fills in the names in braces. The body is
// appended afterwards and stands as written, so it can use the prefixes dc, xmp, pdf and pdfx but
// no placeholders in braces.
std::string Packet(const std::string& body) {
  return WithStandardNames(
             "<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
             " xmlns:rdf='{rdf}'><rdf:Description"
             " rdf:about='' xmlns:dc='{dc}'"
             " xmlns:xmp='{xmp}' xmlns:pdf='{pdf}'"
             " xmlns:pdfx='{pdfx}'>") +
         body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

class Metadata : public DocumentTest {
 protected:
  // Opens a one-page file with the given Info dictionary, packet, both or neither. An empty string
  // means the part is left out altogether, not that it is present and empty.
  PDDoc OpenWith(const std::string& info, const std::string& packet = "") {
    Strings more;
    std::string catalog;
    if (!packet.empty()) {
      more.push_back(StreamObject("/Type/Metadata/Subtype/XML", packet));
      catalog = "/Metadata 4 0 R";
    }
    std::string pdf = FlatPdf(1, "p", catalog, more);
    // Info is an object of the file too, so the file is built a second time once that object has
    // joined the list.
    if (!info.empty()) {
      more.push_back(info);
      pdf = FlatPdf(1, "p", catalog, more);
      // Extra objects are numbered from 4. With a packet the list holds two entries and Info is
      // object 3 + 2 = 5; without one it is object 4.
      const std::string number = std::to_string(3 + more.size());
      // The trailer gets its Info entry by text replacement. The 11 is the length of "/Root 1 0
      // R", so the reference to the catalog is put back unchanged in front of the new entry.
      pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R/Info " + number + " 0 R");
    }
    return Open(pdf);
  }
  // Goes through the public getter and then decodes the PDF string to UTF-8. The getter may answer
  // with the packet's value, so tests that need the raw dictionary entry read it through CosDict
  // instead.
  static std::string Info(PDDoc doc, const char* key) {
    return Utf8Of(TextFromPdfString(GetInfoForTest(doc, key)).get()).c_str();
  }
  static String GetInfoForTest(PDDoc doc, const char* key) {
    char buffer[512] = {};
    const int32_t length = PDDocGetInfo(doc, key, buffer, sizeof buffer);
    // The reported length is capped at the 512 bytes of the buffer, so a larger number cannot make
    // the string read past its end.
    return String(buffer, std::min<int32_t>(length, sizeof buffer));
  }
  static std::string Xmp(PDDoc doc, const char* uri, const char* path) {
    const auto property = PDDocGetXMPMeta(doc).GetProperty(uri, path);
    // The marker keeps a property that is missing apart from one that is present with an empty
    // value.
    return property ? property->value.c_str() : "<absent>";
  }
  // Saves in full and returns the path, so that a test can reopen the result. The save also
  // updates the metadata of the document in memory, which the identifier test reads straight
  // afterwards.
  std::string Save(PDDoc doc) {
    const std::string path = Write("");
    PDDocSave(doc, kPDSaveFull, PathName::FromString(path.c_str()).GetKSPathName(), nullptr,
              nullptr, nullptr);
    return path;
  }
  static void SetInfo(PDDoc doc, const char* key, const char* value) {
    PDDocSetInfoAsKSText(doc, TextFromUtf8(key).get(), TextFromUtf8(value).get());
  }
};

// The file has no packet, so the first two reads show properties derived from Info alone. The
// writes that follow must reach their properties without a save.
TEST_F(Metadata, InfoEntriesReachTheirProperties) {
  PDDoc doc = OpenWith("<</Title(Old)/Trapped/True/Count 3>>");
  EXPECT_EQ(Xmp(doc, names::kDublinCoreNamespace, "title[?xml:lang='x-default']"), "Old");
  EXPECT_EQ(Xmp(doc, names::kPdfSchemaNamespace, "Trapped"), "True");
  SetInfo(doc, "Author", "A, B");
  SetInfo(doc, "Creator", "C");
  SetInfo(doc, "Keywords", "k1; k2");
  SetInfo(doc, "CreationDate", "D:20200102030405");
  // This is no date, so the property is expected under the name ModDate--Text in the PDF
  // namespace, where free text can be kept.
  SetInfo(doc, "ModDate", "soon");
  SetInfo(doc, "GTS_PDFXVersion", "PDF/X-4");
  SetInfo(doc, "Company:Name", "Z");
  SetInfo(doc, "BaseURL", "http://example.org/");
  EXPECT_EQ(Xmp(doc, names::kDublinCoreNamespace, "creator[1]"), "A, B");
  EXPECT_EQ(Xmp(doc, names::kXmpBasicNamespace, "CreatorTool"), "C");
  EXPECT_EQ(Xmp(doc, names::kPdfSchemaNamespace, "Keywords"), "k1; k2");
  // A date without a zone stays without one, in XMP and back in Info.
  EXPECT_EQ(Xmp(doc, names::kXmpBasicNamespace, "CreateDate"), "2020-01-02T03:04:05");
  EXPECT_EQ(Info(doc, "CreationDate"), "D:20200102030405");
  EXPECT_EQ(Xmp(doc, names::kPdfSchemaNamespace, "ModDate--Text"), "soon");
  // One Info key is expected in two namespaces with the same value, so a change to either mapping
  // has to keep the other.
  EXPECT_EQ(Xmp(doc, names::kPdfXNamespace, "GTS_PDFXVersion"), "PDF/X-4");
  EXPECT_EQ(Xmp(doc, names::kPdfXSchemaNamespace, "GTS_PDFXVersion"), "PDF/X-4");
  EXPECT_EQ(Xmp(doc, names::kXmpMediaNamespace, "VersionID"), "1");
  // A colon cannot be part of a local XML name. It is written as the sign U+2182 followed by its
  // code in four hex digits, 003A, while Info still answers to the key with the colon.
  EXPECT_EQ(Xmp(doc, names::kPdfXSchemaNamespace, "Company\u2182003AName"), "Z");
  EXPECT_EQ(Info(doc, "Company:Name"), "Z");
  // The key shares its name with an XMP basic property but is treated as a custom entry, so it
  // goes to the PDF/X schema namespace and nowhere else.
  EXPECT_EQ(Xmp(doc, names::kPdfXSchemaNamespace, "BaseURL"), "http://example.org/");
  EXPECT_EQ(Xmp(doc, names::kXmpBasicNamespace, "BaseURL"), "<absent>");
}

// An empty value clears an Info entry only where the metadata holds one for the key.
TEST_F(Metadata, EmptyInfoWritesFollowTheMetadata) {
  PDDoc doc = OpenWith("<</CreationDate(soon)/Title(T)>>");
  // "soon" is no date, so the metadata has no creation date to clear and the old string stays in
  // Info.
  PDDocSetInfo(doc, "CreationDate", "", 0);
  EXPECT_EQ(CosDict(CosDocGetInfoDict(doc->cos)).FindString("CreationDate"), "soon");
  PDDocSetInfo(doc, "Title", "", 0);
  // Clearing leaves the key in place with an empty string; a removed key would not compare equal
  // here.
  EXPECT_EQ(CosDict(CosDocGetInfoDict(doc->cos)).FindString("Title"), "");
  PDDoc bare = Open(FlatPdf(1));
  // With a length of -1 no Title is stored, although the call still leaves the document with an
  // Info dictionary.
  PDDocSetInfo(bare, "Title", "x", -1);
  EXPECT_TRUE(CosDict(CosDocGetInfoDict(bare->cos)).IsDict());
  EXPECT_FALSE(CosDict(CosDocGetInfoDict(bare->cos)).Has("Title"));
}

// Info is made to match the new packet: entries it names are overwritten or added, and entries it
// lacks, here Company and Keywords, disappear. Author is taken from the pdf namespace, as the
// packet has no dc:creator.
TEST_F(Metadata, APacketReplacesInfo) {
  PDDoc doc = OpenWith("<</Title(Old)/Company(Old)/Keywords(old)>>");
  PDDocSetXAPMetadata(
      doc, TextFromUtf8(Packet("<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li>"
                               "</rdf:Alt></dc:title><pdf:Trapped>False</pdf:Trapped>"
                               "<xmp:CreateDate>2019-05-06T07:08:09-05:30</xmp:CreateDate>"
                               "<pdf:Author>X</pdf:Author><pdfx:Client>Q</pdfx:Client>"))
               .get());
  const CosDict info(CosDocGetInfoDict(doc->cos));
  EXPECT_EQ(info.FindString("Title"), "T");
  EXPECT_EQ(info.FindString("Author"), "X");
  EXPECT_EQ(info.FindString("Client"), "Q");
  // The zone survives the change of notation: -05:30 in XMP becomes -05'30' in a PDF date.
  EXPECT_EQ(info.FindString("CreationDate"), "D:20190506070809-05'30'");
  // Trapped is stored as a name object, unlike its neighbours, which are strings.
  EXPECT_EQ(CosName(*info.FindName("Trapped")).Text(), "False");
  EXPECT_FALSE(info.Has("Company"));
  EXPECT_FALSE(info.Has("Keywords"));
  // The text does not parse, so the call raises and the Title from the earlier packet must still
  // be there.
  EXPECT_RAISES(kErrNotXmp, PDDocSetXAPMetadata(doc, TextFromUtf8("<a>").get()));
  EXPECT_EQ(info.FindString("Title"), "T");
}

TEST_F(Metadata, SavesStampIdentifiersAndKeepTheDocumentId) {
  // The Metadata stream holds plain words. That does not stop the document from opening or being
  // queried; its properties are simply absent until a save writes them.
  PDDoc doc = OpenWith("", "not a packet");
  EXPECT_EQ(Xmp(doc, names::kXmpMediaNamespace, "DocumentID"), "<absent>");
  const std::string first = Save(doc);
  const std::string document = Xmp(doc, names::kXmpMediaNamespace, "DocumentID");
  const std::string instance = Xmp(doc, names::kXmpMediaNamespace, "InstanceID");
  // The length is 5 characters for "uuid:" plus 36 for a UUID in its usual text form with hyphens.
  EXPECT_EQ(document.size(), 41u);
  EXPECT_EQ(document.substr(0, 5), "uuid:");
  EXPECT_EQ(Xmp(doc, names::kXmpBasicNamespace, "MetadataDate"),
            Xmp(doc, names::kXmpBasicNamespace, "ModifyDate"));
  const Bytes stream = doc->catalog.FindStream("Metadata").ReadAll();
  const std::string_view text = AsChars(stream);
  EXPECT_TRUE(text.starts_with("<?xpacket begin="));
  // The "w" marks the document's own packet as writable in place. Packets written to other
  // dictionaries end in "r" instead.
  EXPECT_TRUE(text.ends_with("<?xpacket end=\"w\"?>"));
  EXPECT_EQ(doc->catalog.FindStream("Metadata").FindName("Subtype"), atoms::XML);

  PDDoc again = OpenPath(first);
  Save(again);
  // A second save of the reopened file keeps the identifier of the document and replaces that of
  // the instance, so only the first can be used to recognise later copies.
  EXPECT_EQ(Xmp(again, names::kXmpMediaNamespace, "DocumentID"), document);
  EXPECT_NE(Xmp(again, names::kXmpMediaNamespace, "InstanceID"), instance);
}

// A date that does not parse travels in a text fallback, which comes back into Info both under
// the date's own key and, as a property of its own, under its own name.
TEST_F(Metadata, ADateTextFallbackComesBackUnderBothKeys) {
  // The date has 13 for its month, so it cannot be parsed and has to travel as text.
  PDDoc doc = OpenWith("<</CreationDate(D:20101301)/Title(T)>>");
  SetInfo(doc, "Title", "U");
  PDDoc saved = OpenPath(Save(doc));
  const CosDict info(CosDocGetInfoDict(saved->cos));
  EXPECT_EQ(info.FindString("CreationDate"), "D:20101301");
  EXPECT_EQ(info.FindString("CreationDate--Text"), "D:20101301");
  EXPECT_EQ(info.FindString("Title"), "U");
  // The fallback is value-escaped in XMP and both keys get the user's text back. The packet has
  // the date before the text replaces it, so the save copies the date row as well as the walk.
  PDDoc dated = OpenWith("<</CreationDate(D:20200101000000Z)/Title(T)>>");
  EXPECT_EQ(Xmp(dated, names::kXmpBasicNamespace, "CreateDate"), "2020-01-01T00:00:00Z");
  SetInfo(dated, "CreationDate", "a\u2182b");
  EXPECT_EQ(Xmp(dated, names::kPdfSchemaNamespace, "CreationDate--Text"), "a\u21822182b");
  const CosDict kept(CosDocGetInfoDict(OpenPath(Save(dated))->cos));
  for (const char* key : {"CreationDate", "CreationDate--Text"})
    EXPECT_EQ(Utf8Of(TextFromPdfString(kept.FindString(key).value_or("")).get()), "a\u2182b");
  // A packet with the fallback and no date keeps the text in Info.
  PDDocSetXAPMetadata(
      doc, TextFromUtf8(Packet("<pdf:CreationDate--Text>word</pdf:CreationDate--Text>")).get());
  const CosDict replaced(CosDocGetInfoDict(doc->cos));
  EXPECT_EQ(replaced.FindString("CreationDate--Text"), "word");
  EXPECT_FALSE(replaced.Has("CreationDate"));
}

// Every key comes back from the packet as the user wrote it, whichever row carries it there: the
// aliases of dc and xmp as well as the walks of the PDF schema.
TEST_F(Metadata, EscapedTextComesBackAsItWasWritten) {
  // Title, Author, Subject and Creator have counterparts outside the PDF schema, so escaping has
  // to be undone on those routes as well. A key lost on the way gives an empty string and fails
  // the comparison.
  for (const char* key : {"Title", "Author", "Subject", "Creator", "Keywords", "Producer"}) {
    SCOPED_TRACE(key);
    PDDoc doc = OpenWith("<</Title(T)>>");
    SetInfo(doc, key, "a\u2182b");
    const CosDict info(CosDocGetInfoDict(OpenPath(Save(doc))->cos));
    EXPECT_EQ(Utf8Of(TextFromPdfString(info.FindString(key).value_or("")).get()), "a\u2182b");
  }
}

TEST_F(Metadata, AMetadataDictionaryIsAnError) {
  // The entry is a dictionary where a stream is required. Reading the metadata and setting its
  // date must both report that, rather than treat the entry as missing.
  PDDoc doc = Open(FlatPdf(1, "p", "/Metadata<</Type/Metadata>>"));
  EXPECT_RAISES(kErrXmpSyntaxInPdf, PDDocGetXAPMetadata(doc));
  EXPECT_RAISES(kErrXmpSyntaxInPdf, PDDocSetXMPMetadataDate(doc, KSTimeRec{}));
  // Raised before anything changes: Info stays.
  PDDoc titled = OpenWith("<</Title(T)>>");
  // The entry is swapped after opening, so the document starts with a usable Info and only the
  // later write meets the wrong type.
  titled->catalog.Put(atoms::Metadata, CosDict::New(titled->cos));
  EXPECT_RAISES(
      kErrXmpSyntaxInPdf,
      PDDocSetXAPMetadata(titled, TextFromUtf8(Packet("<pdf:Producer>P</pdf:Producer>")).get()));
  EXPECT_EQ(CosDict(CosDocGetInfoDict(titled->cos)).FindString("Title"), "T");
  PDDoc plain = Open(FlatPdf(1));
  // A document with no metadata fails with a different code from one whose metadata has the wrong
  // type, so callers can tell the two apart.
  EXPECT_RAISES(kErrXmpInternal, PDDocSetXMPMetadataDate(plain, KSTimeRec{}));
}

// The two sides are compared by date: ModDate from Info against MetadataDate from the packet. The
// packet is stamped 2010, so an Info of 2020 wins and one of 2000 loses.
TEST_F(Metadata, NewerInfoWinsOverThePacket) {
  const std::string packet = Packet(
      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Packet</rdf:li></rdf:Alt></dc:title>"
      "<xmp:MetadataDate>2010-01-01T00:00:00Z</xmp:MetadataDate>");
  PDDoc newer = OpenWith("<</Title(Info)/ModDate(D:20200101000000Z)>>", packet);
  EXPECT_EQ(Info(newer, "Title"), "Info");
  // The winning value is also copied into the packet's title, so both sides agree after opening.
  EXPECT_EQ(Xmp(newer, names::kDublinCoreNamespace, "title[1]"), "Info");
  PDDoc older = OpenWith("<</Title(Info)/ModDate(D:20000101000000Z)>>", packet);
  EXPECT_EQ(Info(older, "Title"), "Packet");
  // The packet's value is a C string: a buffer of its length keeps a byte for the zero.
  char buffer[6] = "xxxxx";
  EXPECT_EQ(PDDocGetInfo(older, "Title", buffer, 6), 5);
  EXPECT_STREQ(buffer, "Packe");
  // A value that comes from Info is copied without a closing zero. Four bytes overwrite "Pack"
  // with "Info", and the fifth still holds the "e" of the previous call.
  EXPECT_EQ(PDDocGetInfo(newer, "Title", buffer, 4), 4);
  EXPECT_EQ(std::string_view(buffer, 5), "Infoe");
}

TEST_F(Metadata, AComparisonThatFailsIsTheMetadataLayersFailure) {
  // A packet date that has no day to compare by, or whose year no time record holds.
  for (const char* stamped : {"2010", "40000-01-01T00:00:00Z"}) {
    SCOPED_TRACE(stamped);
    PDDoc doc = OpenWith("<</Title(Info)/ModDate(D:20200101000000Z)>>");
    // The stamp is written straight into the metadata after opening, so the comparison called next
    // is the one that meets it.
    PDDocGetXMPMeta(doc).SetProperty(names::kXmpBasicNamespace, "MetadataDate", stamped);
    EXPECT_RAISES(kErrXmpInternal, PDDocInfoIsNewerThanXMP(doc));
  }
  // A ModDate that is no string stays a syntax error.
  PDDoc doc = OpenWith("<</Title(Info)/ModDate 7>>");
  // The fault lies in the PDF object here and not in the stamp, which is why the code differs from
  // the one above.
  EXPECT_RAISES(kErrXmpSyntaxInPdf, PDDocInfoIsNewerThanXMP(doc));
}

TEST_F(Metadata, PropertiesItemsAndKeywords) {
  PDDoc doc = OpenWith("<</Keywords(b, a)>>");
  const auto text = [](const char* utf8) { return TextFromUtf8(utf8); };
  // Index 0 appends. After the two calls the array holds a and b, the same words as Info's "b, a",
  // so the merged text is Info's own, in its order.
  PDDocSetXAPMetadataArrayItem(doc, text(names::kXmpBasicNamespace).get(), text("xmp").get(),
                               text("Keywords").get(), 0, text("a").get());
  PDDocSetXAPMetadataArrayItem(doc, text(names::kXmpBasicNamespace).get(), text("xmp").get(),
                               text("Keywords").get(), 0, text("b").get());
  EXPECT_EQ(Utf8Of(TextPtr(PDDocGetMergedXAPKeywords(doc)).get()), "b, a");
  // Index 2 counts from one and replaces b with c. The array a, c no longer matches Info, so the
  // merged text lists Info's string first, quoted because it contains a comma, and then the items.
  // The count of 2 confirms that nothing was inserted.
  PDDocSetXAPMetadataArrayItem(doc, text(names::kXmpBasicNamespace).get(), text("xmp").get(),
                               text("Keywords").get(), 2, text("c").get());
  EXPECT_EQ(Utf8Of(TextPtr(PDDocGetMergedXAPKeywords(doc)).get()), "\"b, a\"; a; c");
  EXPECT_EQ(PDDocCountXAPMetadataArrayItems(doc, text(names::kXmpBasicNamespace).get(),
                                            text("Keywords").get()),
            2);
  // A namespace nobody has registered gives -1, which is distinct from the 0 of a known namespace
  // without the array.
  EXPECT_EQ(PDDocCountXAPMetadataArrayItems(doc, text("urn:never").get(), text("a").get()), -1);
  // An empty text does more than blank the first item: the count drops from 2 to 0, so c goes as
  // well.
  PDDocSetXAPMetadataArrayItem(doc, text(names::kXmpBasicNamespace).get(), text("xmp").get(),
                               text("Keywords").get(), 1, text("").get());
  EXPECT_EQ(PDDocCountXAPMetadataArrayItems(doc, text(names::kXmpBasicNamespace).get(),
                                            text("Keywords").get()),
            0);
  // Setting the property introduces the namespace with its prefix, after which the path "own:v"
  // can be resolved.
  PDDocSetXAPMetadataProperty(doc, text("urn:own").get(), text("own").get(), text("v").get(),
                              text("1").get());
  const TextPtr value(PDDocGetXAPMetadataProperty(doc, text("urn:own").get(), text("own:v").get()));
  EXPECT_EQ(Utf8Of(value.get()), "1");
  KSText out = nullptr;
  EXPECT_FALSE(CosDictGetXAPMetadata(doc->catalog, nullptr));
  // The answer only tells whether the dictionary has a metadata stream, so content that is no
  // packet still counts. The text may be declined with a null pointer.
  EXPECT_TRUE(CosDictGetXAPMetadata(
      Open(FlatPdf(1, "p", "/Metadata 4 0 R", {StreamObject("", "broken")}))->catalog, nullptr));
  EXPECT_EQ(out, nullptr);
}

// The three packets share a document identifier and rendition class and differ only in version.
// Version 1 matches version 1 but not version 2, and a catalog without metadata matches nothing
// here.
TEST_F(Metadata, ReferencesMustNameTheirTargetsMetadata) {
  const auto packet = [](const char* version) {
    return WithStandardNames(
               WithStandardNames("<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
                                 " xmlns:rdf='{rdf}'><rdf:Description"
                                 " xmlns:xmpMM='{mm}' xmpMM:DocumentID='uuid:d'"
                                 " xmpMM:RenditionClass='default' xmpMM:VersionID='")) +
           std::string(version) + "'/></rdf:RDF></x:xmpmeta>";
  };
  PDDoc target = OpenWith("", packet("1"));
  PDDoc same = OpenWith("", packet("1"));
  PDDoc other = OpenWith("", packet("2"));
  EXPECT_TRUE(ReferenceMetadataMatches(target, same->catalog));
  EXPECT_FALSE(ReferenceMetadataMatches(target, other->catalog));
  EXPECT_FALSE(ReferenceMetadataMatches(target, Open(FlatPdf(1))->catalog));
}

TEST(NameEscaper, KeysBecomeXmlNames) {
  struct Case {
    const char* key;
    const char* name;
  };
  // The position of a character matters as well as its kind. A digit or a hyphen is escaped only
  // in front, as in "1st" and "-x", while "a-b.c_d" passes unchanged. Non-ASCII letters such as
  // the one in the café row need no escape.
  const Case cases[] = {
      {"Company", "Company"},   {"A:B", "A\u2182003AB"},    {"1st", "\u21820031st"},
      {"a-b.c_d", "a-b.c_d"},   {"-x", "\u2182002Dx"},      {"with space", "with\u21820020space"},
      {"\u2182", "\u21822182"}, {"caf\u00E9", "caf\u00E9"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XMLNameEscape(c.key), c.name) << c.key;
    EXPECT_EQ(XMLUnescape(c.name), c.key) << c.key;
  }
  // Values may contain a colon, so only the escape sign itself is escaped in them.
  EXPECT_EQ(XMLValueEscape("a:\u2182"), "a:\u21822182");
  // Unescaping wants four digits after the sign, and uppercase ones where they are letters. The
  // short "00", the lowercase "003a" and a sign at the very end are kept as text.
  EXPECT_EQ(XMLUnescape("x\u218200"), "x\u218200");
  EXPECT_EQ(XMLUnescape("\u2182003a\u2182"), "\u2182003a\u2182");
}

TEST(MetadataDates, ZonesInHalfHours) {
  const KSTimeRec west = XMPDateToPDTimeRec(xmp::ParseXmpDate("2020-01-02T03:04:05-05:30"));
  // The offset counts half hours: five and a half hours west is -(5 * 2 + 1) = -11. A date without
  // a zone gives 0, so a time record cannot show that the zone was missing, whereas the date
  // string below leaves it out.
  EXPECT_EQ(west.utcOffset, -11);
  EXPECT_EQ(XMPDateToPDTimeRec(xmp::ParseXmpDate("2020-01-02T03:04:05")).utcOffset, 0);
  EXPECT_EQ(XMPDateToPDDateString(xmp::ParseXmpDate("2020-01-02T03:04:05")), "D:20200102030405");
  KSTimeRec record{2020, 1, 2, 3, 4, 5, 250, 0, 3};
  const xmp::XmpDate date = XMPDateFromPDTimeRec(record);
  // The 250 milliseconds become .25 without a trailing zero, and the offset of 3 half hours
  // becomes +01:30.
  EXPECT_EQ(xmp::FormatXmpDate(date), "2020-01-02T03:04:05.25+01:30");
  // The conversion reports the year itself as out of range; the comparison of Info with the packet
  // turns the same year into kErrXmpInternal.
  EXPECT_RAISES(kErrNumberOutOfRange, XMPDateToPDTimeRec(xmp::ParseXmpDate("40000-01-01")));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Fetches an entry of a function table, or null if the table is not offered in that version. The
// cast is unchecked, so Signature has to match the function in that slot exactly, or the call is
// undefined.
template <class Signature>
Signature* Slot(const char* table, uint32_t version, int32_t selector) {
  const HFT hft = KSGetHFTByNameAndVersion(KSAtomFromString(table), version);
  return hft ? reinterpret_cast<Signature*>(hft[selector]) : nullptr;
}

class MetadataTables : public DocumentTest {};

TEST_F(MetadataTables, SlotsAnswerAsTheExports) {
  // The versions 0 and 0x80000 of this table are served elsewhere in these tests; one step above
  // is refused.
  EXPECT_EQ(KSGetHFTByNameAndVersion(KSAtomFromString("PDMetadata"), 0x80001), nullptr);
  const std::string packet = WithStandardNames(
      "<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
      " xmlns:rdf='{rdf}'><rdf:Description rdf:about=''"
      " xmlns:pdfaid='{pdfaid}' xmlns:dc='{dc}'"
      " pdfaid:part='2' pdfaid:conformance='B'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T"
      "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
  PDDoc doc = Open(FlatPdf(1, "p", "/Metadata 4 0 R", {StreamObject("", packet)}));
  const auto get = Slot<KSText(PDDoc, KSText, KSText)>("PDMetadata", 0, 8);
  ASSERT_NE(get, nullptr);
  const TextPtr part(
      get(doc, TextFromUtf8(names::kPdfANamespace).get(), TextFromUtf8("pdfaid:part").get()));
  EXPECT_EQ(Utf8Of(part.get()), "2");

  const auto conformance = Slot<KSBool(PDDoc, KSText, KSText, KSText)>("RaroRudu", 0x800D0000, 376);
  // The caller supplies the text objects and the function overwrites their content. The amendment
  // starts as "x" to show that a part missing from the packet is cleared, not skipped.
  const TextPtr level(TextFromUtf8("")), number(TextFromUtf8("")), amendment(TextFromUtf8("x"));
  EXPECT_TRUE(conformance(doc, level.get(), number.get(), amendment.get()));
  EXPECT_EQ(Utf8Of(level.get()), "B");
  EXPECT_EQ(Utf8Of(number.get()), "2");
  EXPECT_EQ(Utf8Of(amendment.get()), "");
  PDDoc plain = Open(FlatPdf(1));
  EXPECT_FALSE(conformance(plain, level.get(), nullptr, nullptr));
  // A document with no claim leaves the texts as they were, so callers must look at the answer
  // before they read them.
  EXPECT_EQ(Utf8Of(level.get()), "B");

  using Localized = KSBool(PDDoc, KSText, KSText, KSText, KSText, char**, char**, uint32_t*);
  const auto localized = Slot<Localized>("ZolfPriv", 0xB0000, 66);
  char* language = nullptr;
  char* value = nullptr;
  uint32_t options = 7;
  const TextPtr dc(TextFromUtf8(names::kDublinCoreNamespace)), none(TextFromUtf8(""));
  EXPECT_TRUE(localized(doc, dc.get(), TextFromUtf8("title").get(), none.get(),
                        TextFromUtf8("x-default").get(), &language, &value, &options));
  EXPECT_STREQ(language, "x-default");
  EXPECT_STREQ(value, "T");
  // Both strings belong to the caller and are released with KSfree.
  KSfree(language);
  KSfree(value);
  EXPECT_FALSE(localized(doc, dc.get(), TextFromUtf8("rights").get(), none.get(),
                         TextFromUtf8("x-default").get(), &language, &value, &options));
  // A miss also hands out strings, empty but allocated, so they have to be released just as after
  // a hit.
  EXPECT_STREQ(language, "");
  EXPECT_STREQ(value, "");
  KSfree(language);
  KSfree(value);

  // A registered namespace without the array counts what the toolkit counts.
  EXPECT_EQ(PDDocCountXAPMetadataArrayItems(doc, dc.get(), TextFromUtf8("subject").get()), 0);
  EXPECT_FALSE(CosDictGetXAPMetadata(CosNewInteger(doc->cos, false, 3), nullptr));
}

TEST_F(MetadataTables, DictionaryPacketsAreWrittenReadOnly) {
  PDDoc doc = Open(FlatPdf(1));
  // The packet is attached to the catalog's Pages node, which shows that a dictionary other than
  // the catalog can carry one.
  const CosObj page = CosDictGet(doc->catalog, atoms::Pages);
  const std::string packet = WithStandardNames(
      WithStandardNames("<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
                        " xmlns:rdf='{rdf}'><rdf:Description rdf:about=''"
                        " xmlns:xmp='{xmp}' xmp:Label='L'/></rdf:RDF></x:xmpmeta>"));
  CosDictSetXAPMetadata(page, TextFromUtf8(packet).get());
  const CosStream stream = CosDict(page).FindStream(atoms::Metadata);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream.FindName("Type"), atoms::Metadata);
  const std::string text(AsChars(stream.ReadAll()));
  EXPECT_TRUE(text.ends_with("<?xpacket end=\"r\"?>")) << text;
  KSText out = nullptr;
  EXPECT_TRUE(CosDictGetXAPMetadata(page, &out));
  const TextPtr owned(out);
  const std::string client = Utf8Of(out).c_str();
  // The text handed to the caller lacks the xpacket wrapper that the stream has, and its lines end
  // in a carriage return and a line feed.
  EXPECT_EQ(client.find("xpacket"), std::string::npos);
  EXPECT_NE(client.find("\r\n"), std::string::npos);
  EXPECT_NE(client.find("L"), std::string::npos);
  EXPECT_RAISES(kErrNotXmp, CosDictSetXAPMetadata(page, TextFromUtf8("<a/>").get()));

  PDDoc empty = Open(FlatPdf(1));
  const TextPtr whole(PDDocGetXAPMetadata(empty));
  // Reading the metadata of a document that has none must not invent identifiers; those are
  // stamped by a save.
  EXPECT_EQ(Utf8Of(whole.get()).find("uuid:"), String::npos);
}

// Two containers start from opposite ends: one has no dictionary and the other an inline one.
// After a packet is set, both must refer to a dictionary that is not inline and that holds the
// stream.
TEST_F(MetadataTables, ContainersKeepTheirPacketInTheirDictionary) {
  PDDoc doc = Open(FlatPdf(1));
  const std::string packet = WithStandardNames(
      WithStandardNames("<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
                        " xmlns:rdf='{rdf}'><rdf:Description rdf:about=''"
                        " xmlns:xmp='{xmp}' xmp:Label='Inside'/></rdf:RDF></x:xmpmeta>"));
  const auto get = Slot<KSBool(PDEContainer, KSText*)>("PDMetadata", 0x80000, 6);
  const auto set = Slot<void(PDEContainer, PDDoc, KSText)>("PDMetadata", 0x80000, 7);
  ASSERT_TRUE(get && set);
  const PDEContainer bare = PDEContainerCreate(KSAtomFromString("Span"), nullptr, false);
  const CosObj plain = CosNewDict(doc->cos, false, 1);
  const PDEContainer without = PDEContainerCreate(KSAtomFromString("Span"), &plain, true);
  KSText out = nullptr;
  EXPECT_FALSE(get(bare, &out));
  // The getter accepts a null pointer for the text and then answers only whether there is a
  // packet.
  EXPECT_FALSE(get(without, nullptr));
  EXPECT_EQ(out, nullptr);

  set(bare, doc, TextFromUtf8(packet).get());
  CosObj dict = kCosNullObj;
  KSBool is_inline = true;
  ASSERT_TRUE(PDEContainerGetDict(bare, &dict, &is_inline));
  EXPECT_FALSE(is_inline);
  const CosStream stream = CosDict(dict).FindStream(atoms::Metadata);
  ASSERT_TRUE(stream);
  // PDF allows streams only as indirect objects, so the dictionary has to hold a reference to it.
  EXPECT_TRUE(CosValue(stream).IsIndirect());
  EXPECT_TRUE(get(bare, nullptr));
  EXPECT_TRUE(PDEContainerGetXAPMetadata(bare, &out));
  const TextPtr owned(out);
  EXPECT_NE(std::string(Utf8Of(out).c_str()).find("Inside"), std::string::npos);
  EXPECT_RAISES(kErrNotXmp, PDEContainerSetXAPMetadata(without, doc, TextFromUtf8("<a/>").get()));

  // An inline dictionary cannot refer to the packet's stream: the dictionary moves to the
  // resources, and the content can still be written.
  PDEContainerSetXAPMetadata(without, doc, TextFromUtf8(packet).get());
  ASSERT_TRUE(PDEContainerGetDict(without, &dict, &is_inline));
  EXPECT_FALSE(is_inline);
  const PDEContent content = PDEContentCreate();
  PDEContentAddElem(content, 0, reinterpret_cast<PDEElement>(without));
  CosObj contents = kCosNullObj, resources = kCosNullObj;
  PDEContentToCosObj(content, 0, nullptr, 0, doc->cos, nullptr, &contents, &resources);
  const CosDict properties = CosDict(resources).FindDict(atoms::Properties);
  ASSERT_TRUE(properties);
  // The container moved to the resources, so writing the content must produce exactly one property
  // list, and that entry must lead to the packet.
  ASSERT_EQ(properties.Count(), 1);
  EXPECT_TRUE(CosDict(properties.Entries().begin()->value).FindStream(atoms::Metadata));
  PDERelease(reinterpret_cast<PDEObject>(content));
  PDERelease(reinterpret_cast<PDEObject>(bare));
  PDERelease(reinterpret_cast<PDEObject>(without));
}

// A container is given a dictionary only for a packet that is written: a refused write or one
// that does not parse leaves it without one, so its content is written as it was.
TEST_F(MetadataTables, AContainerKeepsNoDictionaryFromAFailedPacket) {
  PDDoc doc = Open(FlatPdf(1));
  const std::string packet = WithStandardNames(
      "<x:xmpmeta xmlns:x='{x}'><rdf:RDF xmlns:rdf='{rdf}'><rdf:Description rdf:about=''"
      " xmlns:xmp='{xmp}' xmp:Label='Inside'/></rdf:RDF></x:xmpmeta>");
  const PDEContainer bare = PDEContainerCreate(KSAtomFromString("Span"), nullptr, false);
  // The text is well-formed XML but not XMP. The error has to come before a dictionary is made for
  // the container.
  EXPECT_RAISES(kErrNotXmp, PDEContainerSetXAPMetadata(bare, doc, TextFromUtf8("<a/>").get()));
  EXPECT_FALSE(PDEContainerGetDict(bare, nullptr, nullptr));

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpModify);
  // Without permission to modify the document the call returns quietly instead of raising, so the
  // missing dictionary is the only sign that nothing was written.
  PDEContainerSetXAPMetadata(bare, doc, TextFromUtf8(packet).get());
  EXPECT_FALSE(PDEContainerGetDict(bare, nullptr, nullptr));

  PDDocGrantPermission(doc, kPDPermObjDoc, kPDPermOpModify);
  // The same call succeeds once permission is back, which shows that the two failures left the
  // container usable.
  PDEContainerSetXAPMetadata(bare, doc, TextFromUtf8(packet).get());
  CosObj dict = kCosNullObj;
  ASSERT_TRUE(PDEContainerGetDict(bare, &dict, nullptr));
  EXPECT_TRUE(CosDict(dict).FindStream(atoms::Metadata));
  PDERelease(reinterpret_cast<PDEObject>(bare));
}

TEST_F(MetadataTables, VersionTextsFollowTheClaims) {
  using Version = KSBool(PDDoc, KSText);
  const auto pdfa = Slot<Version>("RaroRudu", 0x800D0000, 535);
  const auto pdfx4 = Slot<Version>("RaroRudu", 0x800D0000, 536);
  const auto pdfe = Slot<Version>("RaroRudu", 0x800D0000, 537);
  const auto pdfvt = Slot<Version>("RaroRudu", 0x800D0000, 538);
  const auto pdfua = Slot<Version>("RaroRudu", 0x800D0000, 539);
  // Builds a document whose claims are attributes in the packet, with an optional Info dictionary.
  // The packet is written even if no attributes are given, so it is object 4 and Info can be
  // addressed as object 5.
  const auto with = [&](const std::string& attributes, const std::string& info = "") {
    const std::string packet = WithStandardNames(
                                   "<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
                                   " xmlns:rdf='{rdf}'><rdf:Description rdf:about=''"
                                   " xmlns:pdfaid='") +
                               std::string(names::kPdfANamespace) + "' xmlns:pdfuaid='" +
                               names::kPdfUaNamespace + "' xmlns:pdfvtid='" +
                               names::kPdfVtNamespace + "' xmlns:pdfxid='" + names::kPdfXNamespace +
                               "' " + attributes + "/></rdf:RDF></x:xmpmeta>";
    Strings objects{StreamObject("", packet)};
    if (!info.empty()) objects.push_back(info);
    std::string pdf = FlatPdf(1, "p", "/Metadata 4 0 R", objects);
    if (!info.empty()) pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R/Info 5 0 R");
    return Open(pdf);
  };
  struct Case {
    Version* entry;
    std::string attributes, info;
    bool answer;
    std::string text;
  };
  // The answer and the text are separate results. PDF/A part 3 without a conformance level is
  // accepted yet leaves the text alone, while PDF/VT-3 is rejected yet copied out. PDF/E is read
  // from Info, where an empty value counts as no claim.
  const Case cases[] = {
      {pdfa, "pdfaid:part='2' pdfaid:conformance='u'", "", true, "PDF/A-2u"},
      {pdfa, "pdfaid:part='3'", "", true, "old"},
      {pdfa, "pdfaid:part='4' pdfaid:conformance='f'", "", false, "old"},
      {pdfua, "pdfuaid:part='1'", "", true, "PDF/UA-1"},
      {pdfua, "pdfuaid:part='2'", "", false, "old"},
      {pdfvt, "pdfvtid:GTS_PDFVTVersion='PDF/VT-2s'", "", true, "PDF/VT-2s"},
      {pdfvt, "pdfvtid:GTS_PDFVTVersion='PDF/VT-3'", "", false, "PDF/VT-3"},
      {pdfx4, "pdfxid:GTS_PDFXVersion='PDF/X-5pg'", "", true, "PDF/X-5pg"},
      {pdfe, "", "<</ISO_PDFEVersion(PDF/E-1)>>", true, "PDF/E-1"},
      {pdfe, "", "<</ISO_PDFEVersion()>>", false, "old"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.entry, nullptr);
    // The text starts as "old" for each row, so an untouched text can be told from one that was
    // written.
    const TextPtr out(TextFromUtf8("old"));
    EXPECT_EQ(bool(c.entry(with(c.attributes, c.info), out.get())), c.answer) << c.attributes;
    EXPECT_EQ(std::string(Utf8Of(out.get())), c.text) << c.attributes << c.info;
  }
}

}  // namespace
}  // namespace zolf::test
