/*
 * Runs the XMP toolkit from packet text to property tree and back: packets are parsed, read
 * through namespace and path, edited, serialized and often parsed again to show that nothing was
 * lost. Two helpers carry most checks, one turning a property into a plain string and one turning
 * a thrown error into its number. Names written as {rdf} or {dc} in the packets are filled in with
 * the standard namespaces before parsing. Registered prefixes are shared by the whole process, so
 * the test that adds some resets them at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/format_names.h"
#include "support/library.h"
#include "support/standard_names.h"
#include "xmp/date.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"

namespace zolf::xmp {
namespace {

using zolf::test::WithStandardNames;

namespace names = format_names;

// The form one PDF/A writer emits: single quotes, a processing instruction inside the wrapper,
// a Description per schema, simple properties as attributes and media management as "xapMM".
const std::string kWriterPacket = WithStandardNames(
    "<?xpacket begin='\xEF\xBB\xBF' id='{packet}'?>\n"
    "<?xpacket-filters esc=\"CRLF\"?>\n"
    "<x:xmpmeta xmlns:x='{x}'>\n"
    "<rdf:RDF xmlns:rdf='{rdf}'>\n"
    "<rdf:Description rdf:about='' xmlns:pdf='{pdf}' pdf:Producer='P 1'/>\n"
    "<rdf:Description rdf:about='' xmlns:xmp='{xmp}'>"
    "<xmp:CreateDate>2020-01-02T03:04:05Z</xmp:CreateDate></rdf:Description>\n"
    "<rdf:Description rdf:about='' xmlns:xapMM='{mm}'"
    " xapMM:DocumentID='uuid:1'/>\n"
    "<rdf:Description rdf:about='' xmlns:dc='{dc}'"
    " dc:format='application/pdf'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>A &amp; B"
    "</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>X</rdf:li><rdf:li>Y</rdf:li>"
    "</rdf:Seq></dc:creator></rdf:Description>\n"
    "</rdf:RDF>\n</x:xmpmeta>\n"
    "                    \n<?xpacket end='w'?>");

// The marker text keeps a property that is absent apart from one whose value is empty.
String Value(const XmpMeta& meta, const char* uri, const char* path) {
  const auto property = meta.GetProperty(uri, path);
  return property ? property->value : String("<absent>");
}

// Returns 0 when the step succeeds, so a table of cases can hold successes beside failures. Only
// the toolkit's own error type is caught; any other exception escapes and fails the test.
int32_t ErrorOf(auto&& step) {
  try {
    step();
  } catch (const XmpError& error) {
    return error.id;
  }
  return 0;
}

TEST(XmpToolkit, ReadsWriterFormsAndWritesTheClientForm) {
  const XmpMeta meta = XmpMeta::Parse(kWriterPacket);
  // The namespace URI decides the match. The packet's prefix, the standard prefix and no prefix at
  // all reach the same property, as long as a given prefix belongs to that URI.
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "xmpMM:DocumentID"), "uuid:1");
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "xapMM:DocumentID"), "uuid:1");
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "DocumentID"), "uuid:1");
  EXPECT_EQ(Value(meta, names::kDublinCoreNamespace, "dc:creator[2]"), "Y");
  EXPECT_EQ(Value(meta, names::kDublinCoreNamespace, "dc:creator/*[1]"), "X");
  EXPECT_EQ(meta.GetLocalizedText(names::kDublinCoreNamespace, "title", "", "x-default")->value,
            "A & B");
  // A prefix that belongs to another namespace is refused.
  EXPECT_EQ(ErrorOf([&] { meta.GetProperty(names::kXmpMediaNamespace, "dc:DocumentID"); }),
            kXmpErrBadXPath);

  const String text = meta.Serialize(kSerializeOmitPacketWrapper | kSerializeCompact, 0, "\r\n");
  EXPECT_EQ(text.find("<?xpacket"), String::npos);
  size_t lines = 0;
  for (size_t at = 0; (at = text.find('\n', at)) != String::npos; ++at, ++lines)
    EXPECT_EQ(text[at - 1], '\r');
  // Guards the loop above, which would pass without checking anything if the output had no line
  // breaks.
  EXPECT_GT(lines, 5u);
  // The packet's own prefix stays.
  EXPECT_NE(text.find("xmlns:xapMM="), String::npos);
  // The compact text is parsed again and both trees are written in the same plain form, so only a
  // difference in content can make them unequal.
  const XmpMeta again = XmpMeta::Parse(text);
  EXPECT_EQ(again.Serialize(kSerializeOmitPacketWrapper, 0, "\n"),
            meta.Serialize(kSerializeOmitPacketWrapper, 0, "\n"));

  const String little = meta.Serialize(0x53, 0, "\r\n");
  // Every UTF-8 character has one byte that is not a continuation byte, and each becomes one
  // two-byte unit. A two-byte character gives 2 * 2 - 2 * 1 = 2 bytes. The formula holds only for
  // characters up to U+FFFF, since higher ones take two units.
  ASSERT_EQ(little.size(),
            text.size() * 2 - 2 * std::count_if(text.begin(), text.end(), [](char c) {
                                return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                              }));
  // The length is given because the expected text contains zero bytes; "<" followed by zero shows
  // that the low byte comes first.
  EXPECT_EQ(little.substr(0, 4), String("<\0x\0", 4));
}

TEST(XmpToolkit, PacketForms) {
  XmpMeta meta;
  meta.SetProperty(names::kXmpBasicNamespace, "xmp:CreatorTool", "C");
  const String writable = meta.Serialize(0, 2048, "\n");
  // The closing instruction is 19 characters long and must be the very end of the packet, with no
  // line break after it.
  EXPECT_EQ(writable.rfind("<?xpacket end=\"w\"?>"), writable.size() - 19);
  const size_t body_end = writable.find("</x:xmpmeta>\n") + 13;
  // Between the body, whose closing tag and newline take 13 characters, and the trailer lie the
  // 2048 bytes of padding asked for and one more.
  EXPECT_EQ(writable.size() - body_end - 19, 2048u + 1);
  const String read_only = meta.Serialize(kSerializeReadOnlyPacket, 0, "\n");
  EXPECT_NE(read_only.find("<?xpacket end=\"r\"?>"), String::npos);
  EXPECT_EQ(Value(XmpMeta::Parse(read_only), names::kXmpBasicNamespace, "CreatorTool"), "C");
}

TEST(XmpToolkit, AliasesFoldIntoTheirBases) {
  // Author, Title and Creator in the pdf namespace are aliases of dc:creator[1], the default
  // dc:title and xmp:CreatorTool. Keywords has no such base and stays where it is. As dc:creator
  // is already present, the value "old" is dropped and reading Author gives "X".
  const XmpMeta meta = XmpMeta::Parse(WithStandardNames(
      WithStandardNames("<rdf:RDF xmlns:rdf='{rdf}'>"
                        "<rdf:Description xmlns:pdf='{pdf}'"
                        " xmlns:dc='{dc}' pdf:Author='old' pdf:Title='T'"
                        " pdf:Creator='C' pdf:Keywords='k'>"
                        "<dc:creator><rdf:Seq><rdf:li>X</rdf:li></rdf:Seq></dc:creator>"
                        "</rdf:Description></rdf:RDF>")));
  EXPECT_EQ(Value(meta, names::kDublinCoreNamespace, "creator[1]"), "X");  // the base wins
  EXPECT_EQ(Value(meta, names::kPdfSchemaNamespace, "pdf:Author"), "X");
  EXPECT_EQ(Value(meta, names::kDublinCoreNamespace, "title[?xml:lang='x-default']"), "T");
  EXPECT_EQ(Value(meta, names::kXmpBasicNamespace, "CreatorTool"), "C");
  EXPECT_EQ(Value(meta, names::kPdfSchemaNamespace, "Keywords"), "k");
  const String text = meta.Serialize(kSerializeOmitPacketWrapper, 0, "\n");
  EXPECT_EQ(text.find("pdf:Author"), String::npos);
  EXPECT_EQ(text.find("pdf:Title"), String::npos);

  XmpMeta edited;
  // Setting an alias builds the container that its base needs: an ordered array for Author, a
  // language alternative for Title.
  edited.SetProperty(names::kPdfSchemaNamespace, "Author", "A");
  edited.SetProperty(names::kPdfSchemaNamespace, "Title", "T");
  edited.SetProperty(names::kPdfSchemaNamespace, "CreationDate", "2020-01-02");
  EXPECT_EQ(edited.GetProperty(names::kDublinCoreNamespace, "creator")->options,
            kPropValueIsArray | kPropArrayIsOrdered);
  EXPECT_EQ(edited.GetProperty(names::kDublinCoreNamespace, "title")->options & kPropArrayIsAltText,
            kPropArrayIsAltText);
  EXPECT_EQ(Value(edited, names::kXmpBasicNamespace, "CreateDate"), "2020-01-02");
  // Deleting the alias of the only item removes the whole array, not just its first entry.
  edited.DeleteProperty(names::kPdfSchemaNamespace, "Author");
  EXPECT_FALSE(edited.GetProperty(names::kDublinCoreNamespace, "creator"));
}

TEST(XmpToolkit, StructsQualifiersAndIteration) {
  // The two history items use different RDF spellings of a struct, a parseType attribute and a
  // nested Description, and must read alike. In q:v, rdf:value supplies the value itself and
  // q:unit becomes a qualifier.
  XmpMeta meta = XmpMeta::Parse(WithStandardNames(
      "<x:xmpmeta xmlns:x='{x}'><rdf:RDF"
      " xmlns:rdf='{rdf}'><rdf:Description"
      " xmlns:xmpMM='{mm}'"
      " xmlns:stEvt='{stEvt}'"
      " xmlns:q='urn:q'><xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'>"
      "<stEvt:action>saved</stEvt:action></rdf:li><rdf:li><rdf:Description"
      " stEvt:action='converted'/></rdf:li></rdf:Seq></xmpMM:History>"
      "<q:v rdf:parseType='Resource'><rdf:value>1</rdf:value><q:unit>mm</q:unit></q:v>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>"));
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "xmpMM:History/*[2]/stEvt:action"), "converted");
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "History[1]/stEvt:action"), "saved");
  const auto qualified = meta.GetProperty("urn:q", "v");
  EXPECT_EQ(qualified->value, "1");
  EXPECT_EQ(qualified->options & kPropHasQualifiers, kPropHasQualifiers);
  // The unknown namespace is known to this object only; output keeps its prefix.
  EXPECT_EQ(meta.CountArrayItems(names::kXmpMediaNamespace, "History"), 2);
  EXPECT_EQ(ErrorOf([&] { meta.CountArrayItems("urn:never", "a"); }), kXmpErrBadSchema);
  const String written = meta.Serialize(0, 0, "\n");
  EXPECT_NE(written.find("<q:unit>mm</q:unit>"), String::npos);
  const XmpMeta again = XmpMeta::Parse(written);
  EXPECT_EQ(again.GetProperty("urn:q", "v")->value, "1");
  // Each of the two structs holds one field, so there are two leaves. The containers themselves
  // are left out, and the paths carry the standard prefix though none was given.
  const auto leaves = meta.Iterate(names::kXmpMediaNamespace, "History", kIterateLeavesOnly);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[1].path, "xmpMM:History[2]/stEvt:action");
  meta.SetProperty(names::kXmpMediaNamespace, "History[2]/stEvt:when", "now");
  EXPECT_EQ(Value(meta, names::kXmpMediaNamespace, "History[2]/stEvt:when"), "now");
  // With two items in the array, writing item 4 would leave a gap at 3, so it is refused.
  EXPECT_EQ(ErrorOf([&] { meta.SetProperty(names::kXmpMediaNamespace, "History[4]", "x"); }),
            kXmpErrBadIndex);
}

TEST(XmpToolkit, LocalizedText) {
  XmpMeta meta;
  // The first language set also supplies the x-default entry. Setting "en-us" next updates that
  // same item, as case does not matter in language tags, and the default follows it to "Hi".
  meta.SetLocalizedText(names::kDublinCoreNamespace, "title", "", "en-US", "Hello");
  EXPECT_EQ(meta.GetLocalizedText(names::kDublinCoreNamespace, "title", "", "x-default")->value,
            "Hello");
  meta.SetLocalizedText(names::kDublinCoreNamespace, "title", "", "en-us", "Hi");
  // There is no en-GB text, so the generic language "en" picks the en-us item.
  const auto chosen = meta.GetLocalizedText(names::kDublinCoreNamespace, "title", "en", "en-GB");
  EXPECT_EQ(chosen->language, "en-us");
  EXPECT_EQ(chosen->value, "Hi");
  EXPECT_EQ(meta.GetLocalizedText(names::kDublinCoreNamespace, "title", "", "x-default")->value,
            "Hi");
}

TEST(XmpToolkit, JoinAndSplit) {
  XmpMeta meta;
  // Both semicolons and commas separate, blanks around items are trimmed and the empty item
  // between two commas is skipped. Quotes protect a separator, and a doubled quote stands for one,
  // which leaves a, b, "c; d" and e"f.
  meta.SplitArrayItems(names::kXmpBasicNamespace, "Keywords", 0, " a; b ,\"c; d\" ,, \"e\"\"f\"");
  EXPECT_EQ(meta.CountArrayItems(names::kXmpBasicNamespace, "Keywords"), 4);
  EXPECT_EQ(Value(meta, names::kXmpBasicNamespace, "Keywords[3]"), "c; d");
  // Joining quotes only the items that contain a separator or a quote, so the list can be split
  // again into the same items.
  EXPECT_EQ(meta.JoinArrayItems(names::kXmpBasicNamespace, "Keywords", "; ", "\""),
            "a; b; \"c; d\"; \"e\"\"f\"");
  EXPECT_EQ(meta.GetProperty(names::kXmpBasicNamespace, "Keywords")->options,
            uint32_t{kPropValueIsArray});
}

TEST(XmpToolkit, Dates) {
  struct Case {
    const char* text;
    bool valid;
    const char* written;
  };
  // Valid dates come back in a normal form: missing seconds become 00, trailing zeros of the
  // fraction go and a zero offset becomes Z. A date of only a year or a month stays that short,
  // and an offset without its colon is refused.
  const Case cases[] = {
      {"2020-01-02T03:04:05+05:30", true, "2020-01-02T03:04:05+05:30"},
      {"2020-01-02T03:04:05Z", true, "2020-01-02T03:04:05Z"},
      {"2020-01-02T03:04:05", true, "2020-01-02T03:04:05"},
      {"2020-01-02T03:04-08:00", true, "2020-01-02T03:04:00-08:00"},
      {"2020-01-02T03:04:05.250+00:00", true, "2020-01-02T03:04:05.25Z"},
      {"2020-05", true, "2020-05"},
      {"2020", true, "2020"},
      {"2020-13-01", false, ""},
      {"2020-01-02T25:00", false, ""},
      {"2020-01-02T03:04:05+0530", false, ""},
      {"yesterday", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    if (!c.valid) {
      EXPECT_EQ(ErrorOf([&] { ParseXmpDate(c.text); }), kXmpErrBadValue) << c.text;
      continue;
    }
    EXPECT_EQ(FormatXmpDate(ParseXmpDate(c.text)), c.written) << c.text;
  }
  // The sign is kept apart from the hours and minutes, which stay positive: 5 * 60 + 30 = 330. A
  // time with no zone is told apart from one in UTC by its own flag.
  const XmpDate west = ParseXmpDate("2020-01-02T03:04:05-05:30");
  EXPECT_EQ(west.zone_sign, -1);
  EXPECT_EQ(west.zone_hour * 60 + west.zone_minute, 330);
  EXPECT_FALSE(ParseXmpDate("2020-01-02T03:04:05").has_zone);
}

TEST(XmpToolkit, RefusesWhatIsNotXmp) {
  const std::string rdf_open = WithStandardNames("<rdf:RDF xmlns:rdf='{rdf}'>");
  struct Case {
    std::string packet;
    int32_t id;
  };
  // The error tells how far reading got: text that is not well-formed XML, XML without an RDF
  // root, or RDF that breaks its rules. The case with 0 must parse without an error, as naming an
  // external DTD does not by itself refuse a packet.
  const Case cases[] = {
      {"not xml at all", kXmpErrBadXml},
      {"<a><b></a>", kXmpErrBadXml},
      {"<a>plain XML</a>", kXmpErrBadXmp},
      {rdf_open + "<rdf:Description><p>no namespace</p></rdf:Description></rdf:RDF>",
       kXmpErrBadRdf},
      {rdf_open + "<rdf:Description xmlns:d='urn:d'><d:a><rdf:Bag><d:x/></rdf:Bag></d:a>"
                  "</rdf:Description></rdf:RDF>",
       kXmpErrBadRdf},
      // Entities are refused before they can grow.
      {"<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>" + rdf_open +
           "<rdf:Description xmlns:d='urn:d' d:v='&b;'/></rdf:RDF>",
       kXmpErrBadXml},
      {"<!DOCTYPE r SYSTEM 'file:///etc/passwd'>" + rdf_open + "</rdf:RDF>", 0},
      {std::string(300, '<'), kXmpErrBadXml},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { XmpMeta::Parse(c.packet); }), c.id) << c.packet;
  std::string deep = rdf_open + "<rdf:Description xmlns:d='urn:d'>";
  // A thousand nested structs, none of them closed, must end in an ordinary XML error that the
  // helper can catch.
  for (int i = 0; i < 1000; ++i) deep += "<d:a rdf:parseType='Resource'>";
  EXPECT_EQ(ErrorOf([&] { XmpMeta::Parse(deep); }), kXmpErrBadXml);
}

TEST(XmpToolkit, MendsWhatWritersGetWrong) {
  // Latin-1 bytes, a C0 control and a tail of zeros.
  const std::string packet =
      std::string(
          WithStandardNames("\n <rdf:RDF xmlns:rdf='{rdf}'>"
                            "<rdf:Description xmlns:d='urn:d' d:v='caf\xE9\x01'/></rdf:RDF>")) +
      std::string(4, '\0');
  const XmpMeta meta = XmpMeta::Parse(packet);
  // The lone byte E9 is not valid UTF-8, so it is taken as Latin-1 and becomes C3 A9. The control
  // character and the trailing zeros disappear.
  EXPECT_EQ(Value(meta, "urn:d", "v"), "caf\xC3\xA9");
  XmpMeta controls;
  // The literal is split because a hexadecimal escape takes every hex digit after it and would
  // swallow the "b".
  controls.SetProperty(names::kPdfSchemaNamespace, "Keywords",
                       "a\x01"
                       "b\rc");
  const String text = controls.Serialize(kSerializeOmitPacketWrapper, 0, "\n");
  // The carriage return is written as a character reference, since XML parsers turn a bare one
  // into a line feed and the value would not survive being read back.
  EXPECT_NE(text.find(">ab&#xD;c<"), String::npos);
  EXPECT_EQ(Value(XmpMeta::Parse(text), names::kPdfSchemaNamespace, "Keywords"), "ab\rc");
}

TEST(XmpToolkit, PrefixesInOutputDoNotDependOnTheProcess) {
  const std::string packet = WithStandardNames(
      "<rdf:RDF xmlns:rdf='{rdf}'>"
      "<rdf:Description xmlns:mine='urn:ns:later' mine:v='1'/></rdf:RDF>");
  // The output is taken before and after the same URI is registered under another prefix. It must
  // not change, because the packet's own prefix wins over the process-wide table.
  const String before = XmpMeta::Parse(packet).Serialize(kSerializeOmitPacketWrapper, 0, "\n");
  EXPECT_EQ(RegisterNamespace("urn:ns:later", "other"), "other:");
  // A prefix already taken by another URI gets a numbered variant, and the colon may be given or
  // left out. A URI that is already registered keeps its first prefix, as the call with "xapMM"
  // shows.
  EXPECT_EQ(RegisterNamespace("urn:ns:clash", "other:"), "other_1_:");
  EXPECT_EQ(XmpMeta::Parse(packet).Serialize(kSerializeOmitPacketWrapper, 0, "\n"), before);
  EXPECT_EQ(RegisterNamespace(names::kXmpMediaNamespace, "xapMM"), "xmpMM:");
  ResetNamespaces();
  EXPECT_FALSE(RegisteredPrefix("urn:ns:later"));
}

}  // namespace
}  // namespace zolf::xmp
