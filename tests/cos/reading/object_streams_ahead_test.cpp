#include <string>
#include <utility>
#include <vector>

#include "codecs/flate/flate.h"
#include "cos/reading/object_stream.h"
#include "cos/reading/object_streams_ahead.h"
#include "cos/reading/pdf_text.h"
#include "runtime/limits.h"

namespace zolf::test {
namespace {

// Object streams compressed with Flate, more of them than are read ahead at once. Each holds a
// sound member, a damaged one and one that a later pair for its offset replaces; one stream's
// pairs run into its objects, one's data are cut short, and one decodes to more than is read ahead.
std::string FlateStreams() {
  PdfText text = PdfText::OnePage();
  for (int k = 0; k < 80; ++k) {
    const int stream = 100 + k * 10;
    std::string header = std::to_string(stream + 1) + " 0 " + std::to_string(stream + 2) + " 5 " +
                         std::to_string(stream + 3) + " 11 ";
    if (k == 7) header += std::to_string(stream + 4) + " 11 ";
    const std::string objects = "(k" + std::to_string(k % 10) + ") [1 2  <</A " +
                                std::to_string(k) + "/B[" + std::to_string(stream + 1) + " 0 R]>>";
    std::string data = header + objects;
    if (k == 17) data += std::string(limits::kObjectStreamAheadBytes, ' ');
    Bytes encoded;
    Deflate(AsBytes(data), encoded);
    if (k == 11) encoded.resize(encoded.size() / 2);
    const size_t first = k == 13 ? 4 : header.size();
    text.Object(stream, StreamText("/Type/ObjStm/N " + std::to_string(k == 7 ? 4 : 3) + "/First " +
                                       std::to_string(first) + "/Filter/FlateDecode",
                                   std::string(AsChars(encoded))));
    for (int i = 0; i < (k == 7 ? 4 : 3); ++i) text.Member(stream + 1 + i, stream, i);
  }
  return text.XrefStream(2000).text();
}

std::string Describe(CosValue value) {
  std::string described;
  const KSErrorCode code = Try([&] {
    described = std::to_string(static_cast<int>(value.Type()));
    if (value.IsString()) described += " " + std::string(*value.AsString());
    if (value.IsDict())
      described += " " + std::to_string(CosDict(value).FindInt64(atoms::A).value_or(-1));
  });
  return code ? "error " + std::to_string(code) : described;
}

// The pool's work is only moved: whatever order the loads take, even one that jumps about the
// file, each member reads as it does without, damage and all.
TEST(ObjectStreamsAhead, LoadAsWithout) {
  const std::string file = FlateStreams();
  std::vector<uint32_t> numbers;
  for (uint32_t number = 100; number < 900; ++number) numbers.push_back(number);
  std::vector<uint32_t> jumping;
  for (size_t i = 0; i < numbers.size(); ++i)
    jumping.push_back(numbers[(i * 337) % numbers.size()]);
  for (const auto& order : {numbers, jumping}) {
    const OpenPdf plain(file);
    const OpenPdf ahead(file);
    CosDocReadObjectStreamsAhead(ahead.doc);
    for (const uint32_t number : order) {
      SCOPED_TRACE(number);
      EXPECT_EQ(Describe(ahead[number]), Describe(plain[number]));
      EXPECT_EQ(Describe(ahead[number]), Describe(plain[number])) << "again";
    }
    CosDocStopReadingAhead(ahead.doc);
  }
}

// A stream too large to wait in memory for its load is left to it whole, undecoded.
TEST(ObjectStreamsAhead, LeavesLargeStreamsToTheirLoads) {
  const OpenPdf pdf(FlateStreams());
  const std::optional<ObjectStreamAhead> large = PrepareObjectStreamAhead(CosStream(pdf[270]));
  ASSERT_TRUE(large);
  ParsedObjectStream parsed;
  ReadObjectStreamAhead(*large, parsed);
  EXPECT_EQ(parsed.decoded.data.size(), 0u);
  EXPECT_TRUE(parsed.members.empty());
}

// Stopping leaves the streams not yet loaded to be read as usual.
TEST(ObjectStreamsAhead, StopsWithStreamsUnread) {
  const std::string file = FlateStreams();
  const OpenPdf plain(file);
  const OpenPdf ahead(file);
  CosDocReadObjectStreamsAhead(ahead.doc);
  EXPECT_EQ(Describe(ahead[101]), Describe(plain[101]));
  CosDocStopReadingAhead(ahead.doc);
  EXPECT_EQ(Describe(ahead[503]), Describe(plain[503]));
  EXPECT_EQ(Describe(ahead[503]), "6 40");
  EXPECT_EQ(Describe(ahead[501]), "5 k0");
  EXPECT_EQ(Describe(ahead[502]).substr(0, 5), "error");
}

}  // namespace
}  // namespace zolf::test
