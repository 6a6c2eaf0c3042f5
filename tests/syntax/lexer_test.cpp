#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "support/library.h"
#include "syntax/token_source.h"

namespace zolf {
namespace {

using namespace std::string_view_literals;

// Slides a tiny window over the text, so that every token straddles a refill. Each refill
// overwrites the last window, as a file's buffer would.
class SlidingCursor : public ByteCursor {
 public:
  SlidingCursor(std::string_view text, size_t window_size) : text_(text), buffer_(window_size) {}

 private:
  bool Refill() override {
    const uint64_t offset = Tell();
    const size_t size = text_.copy(reinterpret_cast<char*>(buffer_.data()), buffer_.size(), offset);
    SetWindow({buffer_.data(), size}, offset);
    return size > 0;
  }

  std::string_view text_;
  std::vector<uint8_t> buffer_;
};

std::string Describe(ByteCursor& input, Comments comments = Comments::kSkip) {
  std::ostringstream out;
  CosToken token;
  for (CosReadToken(input, token, comments); !token.IsEnd(); CosReadToken(input, token, comments)) {
    // Numbers are told by their values; their text is kept only for reports.
    if (token.IsInteger()) {
      out << "i:" << token.integer << '|';
      continue;
    }
    if (token.kind == TokenKind::kReal) {
      out << "r:" << token.real << '/' << int{token.digits} << '|';
      continue;
    }
    if (token.kind == TokenKind::kString) out << (token.is_hex ? "h:" : "s:");
    out << token.text << '|';
  }
  return out.str();
}

TEST(LexerTest, GivesTheSameTokensWhateverTheWindow) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {" % only a comment\r\n", ""},
      {"[1 2]<</A/B>>> >{}", "[|i:1|i:2|]|<<|/A|/B|>>|>|>|{|}|"},
      {"+ - 1-2 --5 +17 007 1e5 12abc", "i:0|i:0|i:1|i:0|i:17|i:7|1e5|12abc|"},
      {"9223372036854775807 -9223372036854775808", "i:9223372036854775807|i:-9223372036854775808|"},
      {"-5 -0 -007[-12]-3.5 -x -1-2", "i:-5|i:0|i:-7|[|i:-12|]|r:-3.5/2|-x|i:-1|"},
      {". -.5 --1.5 1.5-2 1.50 100. 0.001",
       "r:0/0|r:-0.5/1|r:-1.5/2|r:1.5/2|r:1.5/2|r:100/1|r:0.001/1|"},
      {"0.000000000000000000000000123 10.01", "r:1.23e-25/3|r:10.01/4|"},
      {"12\f34 a%b\nc", "i:12|i:34|a|c|"},
      {"/A#42 /A#4 /A#G1 / //x abc#41", "/AB|/A#4|/A#G1|/|/|/x|abc#41|"},
      {"/Type/Page[/A]<</B(c)/D<0a>/E%x\n/F", "/Type|/Page|[|/A|]|<<|/B|s:c|/D|h:\n|/E|/F|"},
      {"()<>< 41 42 ><417>", "s:|h:|h:AB|h:Ap|"},
      {"(a(b)c)(a\\)b)(\\101\\0531)(x\\777)", "s:a(b)c|s:a)b|s:A+1|s:x\xff|"},
      {"(a\\\r\nb\r\nc\rd\\n\\q)", "s:ab\nc\nd\nq|"},
  };
  for (const auto& [text, tokens] : kCases) {
    ByteCursor whole(text);
    EXPECT_EQ(Describe(whole), tokens);
    for (size_t window_size : {1, 2, 3, 7}) {
      SlidingCursor sliding(text, window_size);
      EXPECT_EQ(Describe(sliding), tokens) << "window of " << window_size;
    }
  }
}

TEST(LexerTest, RefusesMalformedTokens) {
  const std::pair<std::string_view, KSErrorCode> kCases[] = {
      {"9223372036854775808", kErrNumberOutOfRange},
      {"1.2.3", kErrUnknownTokenType},
      {"1-2.5", kErrUnknownTokenType},
      {"(open", kErrUnterminatedString},
      {"(open\\", kErrUnterminatedString},
      {"<4G>", kErrBadHexString},
      {"<41", kErrBadHexString},
      {"/#00", kErrBadName},
  };
  for (const auto& bad : kCases) {
    ByteCursor input(bad.first);
    EXPECT_EQ(Try([&] { Describe(input); }), bad.second) << bad.first;
  }
}

// Objects of a file read "#00" as a NUL rather than lose the object.
TEST(LexerTest, KeepsANulInANameOnRequest) {
  ByteCursor input("/A#00B #00"sv);
  CosToken token;
  CosReadToken(input, token, Comments::kSkip, OtherHexBytes::kRefuse, NulInNames::kKeep);
  EXPECT_EQ(token.text, "/A\0B"sv);
  CosReadToken(input, token, Comments::kSkip, OtherHexBytes::kRefuse, NulInNames::kKeep);
  EXPECT_EQ(token.text, "#00");
}

TEST(LexerTest, SkipsOtherBytesOfAHexStringOnRequest) {
  ByteCursor input("<4G1 x> <41>"sv);
  CosToken token;
  CosReadToken(input, token, Comments::kSkip, OtherHexBytes::kSkip);
  EXPECT_EQ(token.text, "A");
  EXPECT_TRUE(token.skipped_bytes);
  CosReadToken(input, token, Comments::kSkip, OtherHexBytes::kSkip);
  EXPECT_EQ(token.text, "A");
  EXPECT_FALSE(token.skipped_bytes);
  ByteCursor open("<4G"sv);
  EXPECT_EQ(Try([&] { CosReadToken(open, token, Comments::kSkip, OtherHexBytes::kSkip); }),
            kErrBadHexString);
}

TEST(LexerTest, KeepsCommentsOnRequest) {
  ByteCursor input("startxref 123 %%EOF % two words"sv);
  EXPECT_EQ(Describe(input, Comments::kKeep), "startxref|i:123|%%EOF|%|two|words|");
}

TEST(LexerTest, ConsumesOneEndingSpaceExceptAfterStream) {
  ByteCursor input("  %c\nID  stream\r\n"sv);
  CosToken token;
  EXPECT_EQ(CosReadToken(input, token), 5u);
  EXPECT_EQ(input.Tell(), 8u);
  CosReadToken(input, token);
  EXPECT_EQ(input.Peek(), '\r');
}

TEST(LexerTest, ACopyOutlivesTheWindow) {
  SlidingCursor input("/First /Other ", 7);
  CosToken token;
  CosReadToken(input, token);
  const CosToken copy = token;
  CosReadToken(input, token);
  EXPECT_EQ(copy.Name(), "First");
}

// A token pushed back comes out again with its place, and the place is the source's position.
TEST(TokenSourceTest, GivesBackAPushedTokenWithItsPlace) {
  ByteCursor input("12 0 R /Name"sv);
  CosTokenSource source(input);
  const Token number = source.Next();
  source.Next();
  EXPECT_TRUE(source.Next().Is("R"));
  source.Unget(number);
  EXPECT_EQ(source.Tell(), 0u);
  const Token& again = source.Next();
  EXPECT_EQ(again.integer, 12);
  EXPECT_EQ(again.start, 0u);
  EXPECT_EQ(again.end, 3u);
  EXPECT_EQ(source.Tell(), 7u);
  EXPECT_EQ(source.Next().Name(), "Name");
  source.Unget(number);
  source.Seek(3);
  EXPECT_EQ(source.Next().integer, 0);
}

}  // namespace
}  // namespace zolf
