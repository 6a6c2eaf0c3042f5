/*
 * Writes COS objects and whole documents as XML, reads XML back, and compares exact text, error
 * codes or the strings that Describe gives. The fixture's helpers form one path: Written collects
 * what a writer puts out in memory, ReadInto parses text into a document, and RoundTrip feeds the
 * first into the second. The last two tests hook client callbacks into the writer and the reader.
 */
#include <string>
#include <vector>

#include "cos/new_document.h"
#include "cos/xml/xml_reader.h"
#include "cos/xml/xml_writer.h"
#include "io/streams/memory_streams.h"

namespace zolf::test {
namespace {

using namespace std::string_view_literals;

class CosXml : public NewDocument {
 protected:
  template <typename Write>
  static std::string Written(Write write) {
    // The writer holds a bare pointer to the stream, so it is destroyed before the stream is
    // closed, and the text is copied only after both.
    Bytes text;
    StmPtr out = OpenMemoryWriter(text);
    CosXMLWriter* writer = CosXMLWriterNew();
    CosXMLWriterSetStream(writer, out.get());
    write(writer);
    CosXMLWriterDestroy(writer);
    out.Close();
    return std::string(AsChars(text));
  }

  static KSErrorCode ReadInto(CosDoc target, std::string_view text) {
    XML2CosReader* reader = XML2CosNewReader();
    // The memory reader is a temporary that lasts until this whole statement ends, so it outlives
    // the read. Keeping the result lets the XML reader be destroyed on failure too.
    const KSErrorCode result =
        XML2CosReadStream(reader, OpenMemoryReader(AsBytes(text)).get(), target);
    XML2CosDestroyReader(reader);
    return result;
  }

  CosDoc RoundTrip() {
    CosDoc target = CosDocCreate(0);
    EXPECT_EQ(ReadInto(target, Written([&](auto* w) { CosXMLWriteDocument(w, doc); })), kNoError);
    return target;
  }
};

TEST_F(CosXml, TheFormOfEachKind) {
  const CosDict dict = IndirectDict();
  // The dictionary contains itself, so the inner occurrence must come out as a REF to the DEFINE
  // already written. The sv suffix keeps the zero bytes of the UTF-16 string: after the mark FE FF
  // come 0041, an A, and the pair D83D DE00, which is 0x10000 + 0x3D * 0x400 + 0x200 = 128512.
  dict.Put("a\x80 <", Array({CosValue(), Int(-3), CosValue::Real(0.5), CosValue::Bool(true),
                             Str("A<B"), Str("\1\2"), Str("\xFE\xFF\0A\xD8\x3D\xDE\0"sv), dict}));
  dict.Put(atoms::S, CosStream::New(doc, "q Q"));
  EXPECT_EQ(Written([&](auto* writer) { CosXMLWriteObject(writer, dict); }), R"(<DICT DEFINE="1/0">
<ARRAY KEY="a%80 %3C">
<NULL/>
<INT VAL="-3"/>
<FIXED VAL="0.500000"/>
<BOOL VAL="true"/>
<STRING ENCODING="ASCII">A&lt;B</STRING>
<STRING ENCODING="HEX">0102</STRING>
<STRING ENCODING="Unicode">A&#128512;</STRING>
<DICT REF="1/0"/>
</ARRAY>
<STREAM KEY="S" DEFINE="2/0">
<INT KEY="Length" VAL="3"/>
<DATA MODE="FILTERED" ENCODING="ASCII">q Q</DATA>
</STREAM>
</DICT>
)");
}

TEST_F(CosXml, ACyclicDocumentWithAwkwardBytesSurvivesTheTrip) {
  const CosDict root = CosDocGetRoot(doc);
  const CosArray awkward = root.EnsureArray(atoms::K);
  // Each string is tried as key, string and name. "%41" must not come back as A, a carriage return
  // must not be lost to XML's line-end rules, and U+0001, U+FFFF and the unpaired surrogate D800
  // are characters that XML 1.0 cannot hold.
  for (const std::string_view bytes :
       {""sv, "100%"sv, "%41"sv, "a\r\nb\t"sv, "\"'&<>"sv, "\xFE\xFF\0\1"sv, "\xFE\xFF\xD8\0\0A"sv,
        "\xFE\xFF\0\r\x20\xAC"sv, "\xFE\xFF\xFF\xFF"sv, "\xFE\xFF"sv}) {
    const CosName name = CosName::FromText(doc, bytes);
    awkward.Append(Dict({{name, Array({Str(bytes), CosValue::Name(name)})}}));
  }
  // An indirect string used twice below, so the copy must hold one shared object and not two equal
  // ones.
  const CosObj shared = CosNewString(doc, true, "shared", 6);
  const auto flate = [&] { return Dict({{atoms::Filter, Name(atoms::FlateDecode)}}); };
  const CosStream text = CosStream::New(doc, "line\r\n", flate());
  // The stream refers to itself and the array below to the root, so a reference can be met before
  // its target is complete.
  text.Put(atoms::P, text);
  root.Put(atoms::A, Array({shared, text, shared, root, CosNewInteger64(doc, true, INT64_MIN)}));
  root.Put(atoms::B, CosStream::New(doc, std::string(5000, '\x90')));
  CosDict(CosDocGetInfoDict(doc)).Put(atoms::C, CosStream::New(doc, "\1\2", flate()));

  CosDoc copy = RoundTrip();
  EXPECT_EQ(Describe(CosDocGetRoot(copy)), Describe(root));
  // The info dictionary is not reached from the root, so it needs its own comparison.
  EXPECT_EQ(Describe(CosDocGetInfoDict(copy)), Describe(CosDocGetInfoDict(doc)));
}

TEST_F(CosXml, ALongChainNeedsNoRecursion) {
  CosDict link = CosDocGetRoot(doc);
  // Each new dictionary hangs inside the one before, so code that called itself once per level
  // would go 50,000 calls deep. The root counts as a link too, hence 50,001.
  for (int i = 0; i < 50'000; ++i) link = link.EnsureDict(atoms::Next, CosKind::kIndirect);
  int length = 0;
  for (link = CosDocGetRoot(RoundTrip()); link; link = link.Get(atoms::Next)) ++length;
  EXPECT_EQ(length, 50'001);
}

TEST_F(CosXml, ABadTextKeepsWhatCameBefore) {
  // B refers to an object that is never defined and is left out without stopping the read. In C
  // the digits 4 and 1 stand apart and give no byte, while 42 gives "B". The cut-off escape in D
  // ends the read, so E never arrives but A stays.
  EXPECT_EQ(ReadInto(doc, R"(<PDF><CATALOG><DICT><DICT KEY="A"><DICT KEY="B" REF="9/0"/>
      <STRING KEY="C" ENCODING="HEX">4 1 42</STRING></DICT><NAME KEY="D" VAL="x%4"/>
      <INT KEY="E" VAL="1"/></DICT></CATALOG></PDF>)"),
            kErrBadParameter);
  EXPECT_EQ(Describe(CosDocGetRoot(doc)), "#1=<</Type /Catalog/A <</C (B)>>>>");
  EXPECT_NE(ReadInto(doc, "<PDF><ARRAY>"), kNoError);
}

TEST_F(CosXml, ClientHandlersComeFirst) {
  const std::string written = Written([&](CosXMLWriter* writer) {
    // The callback is not handed the writer, so the writer is passed as its own client data.
    // Returning true replaces the usual element, which is why no INT tag appears.
    const auto write_key = [](CosObj, KSBool, KSStm out, void* data) -> KSBool {
      auto* self = static_cast<CosXMLWriter*>(data);
      return out->Write(std::to_string(CosXMLWriterGetKey(self, CosXMLWriterGetDepth(self))));
    };
    CosXMLWriterAddScalarProc(writer, write_key, writer);
    CosXMLWriteObject(writer, Array({Int(5), Int(6), Int(5)}));
  });
  // The second 5 gets key 0, like the first, and not its position 2.
  EXPECT_EQ(written, "<ARRAY>\n010</ARRAY>\n");

  XML2CosReader* reader = XML2CosNewReader();
  // Claims each DICT element, so the reader builds nothing for it. Comparing with a string_view
  // compares the letters, not the pointers.
  const auto skip_dicts = [](const char* name, const char**, void*) -> KSBool {
    return name == "DICT"sv;
  };
  XML2CosAddElementStartProc(reader, skip_dicts, nullptr);
  const CosArray array = Array();
  XML2CosReadStream(reader, OpenMemoryReader(AsBytes("<PDF/>")).get(), doc);
  XML2CosReadFragment(
      reader, OpenMemoryReader(AsBytes("<ARRAY><DICT/><INT VAL='1'/></ARRAY>")).get(), array);
  XML2CosDestroyReader(reader);
  // The outer brackets are the target array, the inner ones the ARRAY that was read into it.
  EXPECT_EQ(Describe(array), "[[1]]");
}

// Text is handed on once 512 bytes are pending, and the stream is read 256 bytes at a time, so a
// client sees long text in pieces of 512 to 767 bytes, whatever the parser's own buffering.
TEST_F(CosXml, LongTextReachesClientsInHalfKilobytePieces) {
  XML2CosReader* reader = XML2CosNewReader();
  std::vector<int32_t> pieces;
  const auto record = [](const char*, const char*, int32_t length, KSBool at_end,
                         void* data) -> KSBool {
    // The closing call is left out because it may carry fewer than 512 bytes.
    if (!at_end) static_cast<std::vector<int32_t>*>(data)->push_back(length);
    return true;
  };
  XML2CosAddTextProc(reader, record, &pieces);
  const std::string text = "<PDF><STRING>" + std::string(5000, 'a') + "</STRING></PDF>";
  XML2CosReadStream(reader, OpenMemoryReader(AsBytes(text)).get(), doc);
  XML2CosDestroyReader(reader);
  // At most 511 letters can be left for the end, and the other 4489 need six pieces of at most
  // 767. The check also keeps the loop below from passing on an empty list.
  ASSERT_GE(pieces.size(), 6u);
  for (const int32_t length : pieces) {
    EXPECT_GE(length, 512);
    EXPECT_LT(length, 768);
  }
}

}  // namespace
}  // namespace zolf::test
