// The text functions as hosts call them: PDF text strings, sized Unicode input, encoded forms.

#include <cstring>
#include <string>

#include "runtime/thread.h"
#include "support/failing_allocator.h"
#include "support/library.h"
#include "values/text/text_entries.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// Lets a unique_ptr own a text, so that it is destroyed even when a check leaves the test early.
struct TextDeleter {
  void operator()(KSText text) const { KSTextDestroy(text); }
};
using Text = std::unique_ptr<std::remove_pointer_t<KSText>, TextDeleter>;

// The copy belongs to the caller and goes back through KSfree. A null copy reads as an empty
// string.
std::string Utf8(KSText text) {
  char* copy = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string result = copy ? copy : "";
  KSfree(copy);
  return result;
}

// PDF strings may hold zero bytes, so the result is built from the reported length. A call that
// left the length at -1 would make the string constructor throw.
std::string PdfString(KSText text) {
  int32_t length = -1;
  char* copy = KSTextGetPDTextCopy(text, &length);
  std::string result(copy, length);
  KSfree(copy);
  return result;
}

TEST(TextExports, PdfStringsKeepTheirLanguage) {
  // The literal is split because e and A are hexadecimal digits, which the escape before them
  // would take in. After the byte order mark, the language code stands between two 00 1B units,
  // and then comes the text.
  const char bytes[] =
      "\xFE\xFF\x00\x1B"
      "en\x00\x1B\x00"
      "A";
  const Text text(KSTextFromSizedPDText(bytes, 10));
  EXPECT_EQ(Utf8(text.get()), "A");
  // The two letters of the code are packed into one number: 0x65 is e and 0x6E is n.
  EXPECT_EQ(KSTextGetLanguage(text.get()), 0x656E);
  EXPECT_EQ(KSTextGetCountry(text.get()), 0);
  // Writing the text out again gives back the mark and the language escape byte for byte.
  EXPECT_EQ(PdfString(text.get()), std::string(bytes, 10));

  // Text that fits the one-byte encoding stays in it; the character below does not, so its string
  // becomes UTF-16 with a mark.
  const Text plain(KSTextFromPDText("abc"));
  EXPECT_EQ(PdfString(plain.get()), "abc");
  const Text cjk(KSTextFromUnicode("\xE4\xB8\xAD", kKSUTF8));
  EXPECT_EQ(PdfString(cjk.get()), "\xFE\xFF\x4E\x2D");
  // Little-endian with its mark, and measured up to the first zero byte.
  const Text little(
      KSTextFromPDText("\xFF\xFE"
                       "A"));
  // Measured up to its zero byte, the string is three bytes long, and the one after the mark is
  // only half a unit.
  EXPECT_EQ(Utf8(little.get()), "");
  const Text little_sized(
      KSTextFromSizedPDText("\xFF\xFE"
                            "A\0B",
                            6));
  // The sixth byte is the literal's own terminator, which serves as the high byte of B.
  EXPECT_EQ(Utf8(little_sized.get()), "AB");
}

TEST(TextExports, SizedUnicodeInput) {
  // C0 80 is an overlong spelling of U+0000, and it leaves the text empty.
  const Text overlong(KSTextFromSizedUnicode("\xC0\x80", kKSUTF8, 2));
  EXPECT_TRUE(KSTextIsEmpty(overlong.get()));
  // A zero character ends the text even when the given length goes on past it.
  const Text cut(KSTextFromSizedUnicode("a\0b", kKSUTF8, 3));
  EXPECT_EQ(Utf8(cut.get()), "a");
  // The fifth byte is half a unit and is dropped.
  const Text odd(KSTextFromSizedUnicode("\0a\0b\0", kKSUTF16BigEndian, 5));
  EXPECT_EQ(Utf8(odd.get()), "ab");
  // A high surrogate without its partner is left out, and the letters around it stay.
  const Text surrogate(KSTextFromSizedUnicode("\0a\xD8\x00\0b", kKSUTF16BigEndian, 6));
  EXPECT_EQ(Utf8(surrogate.get()), "ab");
  // A negative length raises, and so does a null pointer with a length above 0; null with length 0
  // is an empty text.
  EXPECT_RAISES(0x40000003, KSTextFromSizedUnicode("a", kKSUTF8, -1));
  EXPECT_RAISES(0x40000003, KSTextFromSizedUnicode(nullptr, kKSUTF8, 1));
  const Text empty(KSTextFromSizedUnicode(nullptr, kKSUTF8, 0));
  EXPECT_TRUE(KSTextIsEmpty(empty.get()));
}

TEST(TextExports, EncodedForms) {
  const Text text(KSTextNew());
  // The bytes need not be well formed: asked for in the encoding they were set in, they come back
  // as they were.
  KSTextSetEncoded(text.get(), "\x81\xFE\x7F", 128);
  EXPECT_STREQ(KSTextGetEncoded(text.get(), 128), "\x81\xFE\x7F");

  // The platform's conversions put "." for a character that the encoding lacks.
  const Text han(KSTextFromUnicode("\xE4\xB8\xAD", kKSUTF8));
  EXPECT_STREQ(KSTextGetEncoded(han.get(), 161), ".");
  // The text itself keeps its character; only the encoded form has the substitute.
  EXPECT_EQ(Utf8(han.get()), "\xE4\xB8\xAD");

  const Text roman(KSTextFromEncoded("abc", 0));
  const Text japanese(KSTextFromEncoded("abc", 128));
  // Texts are compared by their characters, so the encoding they came from makes no difference.
  EXPECT_EQ(KSTextCmp(roman.get(), japanese.get()), 0);
  const Text other(KSTextFromEncoded("abd", 128));
  EXPECT_NE(KSTextCmp(roman.get(), other.get()), 0);
}

TEST(TextExports, ScriptsAndValidity) {
  EXPECT_EQ(KSScriptFromHostEncoding(162), -1);
  EXPECT_EQ(KSScriptToHostEncoding(8), 0);
  // 87 is the last script accepted. Anything outside 0 to 87 answers 0x40000000.
  EXPECT_EQ(KSScriptValidate(87), 87);
  EXPECT_EQ(KSScriptValidate(88), 0x40000000);
  EXPECT_EQ(KSScriptValidate(-1), 0x40000000);
  // Empty input does not count as valid UTF-8, nor does input with a zero byte inside the given
  // length or with a sequence cut short.
  EXPECT_FALSE(KSIsValidUTF8("", 0));
  EXPECT_FALSE(KSIsValidUTF8("a\0b", 3));
  EXPECT_TRUE(KSIsValidUTF8("\xE2\x82\xAC", 3));
  EXPECT_FALSE(KSIsValidUTF8("\xE2\x82", 2));
  // The answer counts the bytes that follow this one: 1 after a lead byte, 0 after a letter. In
  // encoding 0 no byte has a follower.
  EXPECT_EQ(KSHostMBLen(128, 0x81), 1);
  EXPECT_EQ(KSHostMBLen(128, 0x41), 0);
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(KSHostMBLen(0, byte), 0) << byte;
}

Text FromUtf8(const char* bytes) { return Text(KSTextFromUnicode(bytes, kKSUTF8)); }

// Filters work on the text in place, so each call gets a new text and returns what became of it.
std::string Filtered(const char* bytes, KSTextFilterKind kind) {
  const Text text = FromUtf8(bytes);
  KSTextFilter(text.get(), kind);
  return Utf8(text.get());
}

TEST(TextExports, Replacing) {
  const Text text = FromUtf8("aaa");
  // What has been put in is not searched again, or replacing a by aa would never end: three
  // letters become six.
  KSTextReplace(text.get(), FromUtf8("a").get(), FromUtf8("aa").get());
  EXPECT_EQ(Utf8(text.get()), "aaaaaa");
  KSTextSetUnicode(text.get(), "xabyab", kKSUTF8);
  // A null replacement deletes each occurrence, while an empty search text, as below, changes
  // nothing.
  KSTextReplace(text.get(), FromUtf8("ab").get(), nullptr);
  EXPECT_EQ(Utf8(text.get()), "xy");
  KSTextReplace(text.get(), FromUtf8("").get(), FromUtf8("z").get());
  EXPECT_EQ(Utf8(text.get()), "xy");

  const Text bad(KSTextFromEncoded("a/b:c\\d", 0));
  EXPECT_EQ(Utf8(bad.get()), "a/b:c\\d");
  // The list is in ascending order of character code: 2F, 3A, 5C.
  KSTextReplaceBadChars(bad.get(), "/:\\", '_');
  EXPECT_EQ(Utf8(bad.get()), "a_b_c_d");
  // The text began in encoded form, so that form has to follow the replacement too.
  EXPECT_STREQ(KSTextGetEncoded(bad.get(), 0), "a_b_c_d");

  // The list is read as ascending: a scan stops at the first entry above the character.
  const Text unsorted(KSTextFromEncoded("a/b:c", 0));
  KSTextGetUnicode(unsorted.get());
  KSTextReplaceBadChars(unsorted.get(), ":/", '_');
  EXPECT_EQ(Utf8(unsorted.get()), "a/b:c");
  EXPECT_STREQ(KSTextGetEncoded(unsorted.get(), 0), "a/b:c");

  const Text zeroed = FromUtf8("a/b");
  KSTextReplaceBadChars(zeroed.get(), "/", '\0');
  // Replacing by a zero character does not shorten the text: three units still take 6 bytes, and b
  // is still the third.
  EXPECT_EQ(KSTextGetUnicodeByteLength(zeroed.get()), 6);
  EXPECT_EQ(KSTextGetUnicode(zeroed.get())[2], u'b');
}

// A missing text is told to the assert hook by its name before it raises, and so is each pair of a
// bad-character list that is out of order, which is used all the same.
TEST(TextExports, MissingArgumentsAndListsOutOfOrderAreReported) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const Text text = FromUtf8("a/b:c");
  // The initialisers of a braced list run from left to right, so the reports arrive in the order
  // in which they are compared below.
  const KSErrorCode codes[] = {
      Try([&] { KSTextCatMany(nullptr, text.get(), nullptr); }),
      Try([&] { KSTextReplace(nullptr, text.get(), nullptr); }),
      Try([&] { KSTextReplace(text.get(), nullptr, nullptr); }),
      Try([&] { KSTextReplaceBadChars(nullptr, "/", '_'); }),
      Try([&] { KSTextReplaceBadChars(text.get(), nullptr, '_'); }),
      Try([&] { KSTextFilter(nullptr, kKSTextFilterUpperCase); }),
      Try([&] { KSTextRaiseAsError(2, nullptr); }),
  };
  // Only the pair ; and : is out of order, which gives one report. For a colon the scan stops at
  // the semicolon above it, so the slash is replaced and the colon stays.
  KSTextReplaceBadChars(text.get(), "/;:", '_');
  current_thread->globals->assert_hook = nullptr;
  // The hook only hears of the slip; the call must still raise.
  for (const KSErrorCode code : codes) EXPECT_EQ(code, kErrBadParameter);
  const char* const disorder = "pszBadCharList[i - 1] < pszBadCharList[i]";
  EXPECT_EQ(heard, (std::vector<std::string>{"toStr", "src", "toReplace", "str", "pszBadCharList",
                                             "text", "text", disorder}));
  EXPECT_EQ(Utf8(text.get()), "a_b:c");
}

TEST(TextExports, Filters) {
  struct Case {
    const char* in;
    KSTextFilterKind kind;
    const char* out;
  };
  // An ampersand followed by a space is no access key, a doubled one stands for itself, and a key
  // in parentheses goes together with them but leaves the space in front. A CR LF pair counts as
  // one line end, so it becomes one space. Masking turns letters into X or x by their case but
  // spares the "%s" placeholder.
  const Case cases[] = {
      {"&File", kKSTextFilterRemoveAccessKeys, "File"},
      {"Save (&S)", kKSTextFilterRemoveAccessKeys, "Save "},
      {"R&&D", kKSTextFilterRemoveAccessKeys, "R&D"},
      {"A & B", kKSTextFilterRemoveAccessKeys, "A & B"},
      {"\xEF\xBC\xA1\xEF\xBC\xA2", kKSTextFilterFullWidthToASCII, "AB"},
      {"a\r\nb\nc\rd", kKSTextFilterLineEndingsToSpaces, "a b c d"},
      {"Hello %s 42%", kKSTextFilterMaskLetters, "Xxxxx %s 42%"},
      {"a\nb\r\nc\rd", kKSTextFilterLineEndings, "a\r\nb\r\nc\r\nd"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filtered(c.in, c.kind), c.out) << c.in;
  const Text lines = FromUtf8("a\nb\r\nc\rd");
  KSTextNormalizeEndOfLine(lines.get());
  EXPECT_EQ(Utf8(lines.get()), "a\r\nb\r\nc\r\nd");
}

// Memory that runs out while line ends are rewritten raises, and the text keeps what it held. Were
// the failure dropped, the caller would take a text with its line ends half rewritten, or not at
// all, for one that was done.
TEST(TextExports, LineEndFiltersReportMemoryThatRunsOut) {
  std::string lines;
  // Each LF grows to CR LF, so 200 lines of three characters need 200 characters more than they
  // had.
  for (int line = 0; line < 200; ++line) lines += "ab\n";
  for (const KSTextFilterKind kind : {kKSTextFilterLineEndings, kKSTextFilterLineEndingsToSpaces}) {
    int refused = 0;
    test::FailEachAllocation([&] {
      const Text text = FromUtf8(lines.c_str());
      const KSErrorCode code = Try([&] { KSTextFilter(text.get(), kind); });
      // Runs in which the filter succeeds have nothing to show about a refusal.
      if (code == kNoError) return;
      ++refused;
      EXPECT_EQ(code, kErrNoMemory);
      // The failed filter must leave the text as it was, so the old line ends are all still there.
      EXPECT_EQ(Utf8(text.get()), lines);
    });
    // Without this the test would also pass if no allocation inside the filter had ever been
    // refused.
    EXPECT_GT(refused, 0) << kind;
  }
}

TEST(TextExports, ConcatenationTakesCodesOnlyWhenItHasNone) {
  const Text from = FromUtf8("b");
  KSTextSetLanguage(from.get(), 0x656E);
  KSTextSetCountry(from.get(), 0x5553);
  const Text empty(KSTextNew());
  // An empty text without codes takes over both the language and the country of what is added.
  KSTextCat(empty.get(), from.get());
  EXPECT_EQ(Utf8(empty.get()), "b");
  EXPECT_EQ(KSTextGetLanguage(empty.get()), 0x656E);
  EXPECT_EQ(KSTextGetCountry(empty.get()), 0x5553);
  const Text own = FromUtf8("a");
  // A text with a language of its own keeps it, though the characters are still appended.
  KSTextSetLanguage(own.get(), 0x6465);
  KSTextCat(own.get(), from.get());
  EXPECT_EQ(Utf8(own.get()), "ab");
  EXPECT_EQ(KSTextGetLanguage(own.get()), 0x6465);
}

TEST(TextExports, RaisingATextGivesOneCodePerMessage) {
  // Returns the code that raising the message gives, so that codes of several messages can be
  // compared.
  const auto raise = [](const char* message) {
    return Try([&] { KSTextRaiseAsError(2, KSTextFromUnicode(message, kKSUTF8)); });
  };
  const KSErrorCode first = raise("Something went wrong");
  EXPECT_NE(first, kNoError);
  // Raising the same words again must find the code already given, while other words get another
  // one.
  EXPECT_EQ(raise("Something went wrong"), first);
  EXPECT_NE(raise("Something else"), first);
  char message[256] = {};
  KSGetErrorString(first, message, sizeof message);
  EXPECT_STREQ(message, "Something went wrong");
}

TEST(TextExports, ARegisteredTextComesBackWhole) {
  // U+0100 and U+4E00 have a zero low byte, which does not end a text of known length.
  const Text text(KSTextFromUnicode("A\xC4\x80\xE4\xB8\x80Z", kKSUTF8));
  const KSErrorCode code = KSRegisterErrorStringKSText(4, text.get());
  const Text back(KSTextNew());
  KSGetErrorStringKSText(code, back.get());
  EXPECT_EQ(Utf8(back.get()), "A\xC4\x80\xE4\xB8\x80Z");
}

// A message is plain UTF-16 after its mark: an escape at its start is a character, not a language.
TEST(TextExports, AMessageThatBeginsWithAnEscapeKeepsIt) {
  // The literals are split so that the hexadecimal escape does not take in the e that follows it.
  const std::u16string units =
      u"\x1B"
      u"en\x1B"
      u"x";
  const Text text(KSTextFromUnicode(units.c_str(), kKSUTF16HostEndian));
  const Text back(KSTextNew());
  KSGetErrorStringKSText(KSRegisterErrorStringKSText(4, text.get()), back.get());
  EXPECT_EQ(std::u16string(KSTextGetUnicode(back.get())), units);
  // If the escape had been read as a language, the code would be set here and its letters missing
  // from the text.
  EXPECT_EQ(KSTextGetLanguage(back.get()), 0);

  // No length is passed, so a zero unit must end the message. The last zero written here and the
  // literal's own terminator make up that unit.
  const char big_endian[] = "\xFE\xFF\0\x1B\0d\0e\0\x1B\0y\0";
  const char little_endian[] = "\xFF\xFE\x1B\0d\0e\0\x1B\0y\0\0";
  for (const char* message : {big_endian, little_endian}) {
    KSGetErrorStringKSText(KSRegisterErrorString(4, message), back.get());
    EXPECT_EQ(std::u16string(KSTextGetUnicode(back.get())),
              u"\x1B"
              u"de\x1B"
              u"y");
  }
}

TEST(TextExports, PercentEscapesKeepThoseThereAre) {
  // A percent sign is kept only when two hexadecimal digits follow: "%41" stays, while "%4g" has
  // its sign escaped to "%25". Characters beyond ASCII are escaped byte by byte in UTF-8.
  const std::pair<const char*, const char*> cases[] = {
      {"a b", "a%20b"},
      {"100%", "100%25"},
      {"%41", "%41"},
      {"%4g", "%254g"},
      {"\xC3\xA9", "%C3%A9"},
      {"|[]~", "|[]%7E"},
      {"\"#<>\\^`{}", "%22%23%3C%3E%5C%5E%60%7B%7D"},
      {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(KSPercentEscape(FromUtf8(in).get()), out) << in;
  // The overload for a view goes by its length, so a zero byte is escaped like other control bytes
  // and ends nothing.
  EXPECT_EQ(KSPercentEscape(std::string_view("a\0\x7F", 3)), "a%00%7F");
}

TEST(TextExports, PdfDocEncodingBothWays) {
  // 0x1E is the ring above, as the standard's table has it.
  const Text ligature(KSTextFromSizedPDText("A\x93\x1E\xAD\x7F", 5));
  // 93 opens into the letters f and i, 1E is U+02DA, and AD and 7F, which have no character,
  // become U+FFFD.
  EXPECT_EQ(Utf8(ligature.get()), "Afi\xCB\x9A\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(PdfString(FromUtf8("\xE2\x80\xA2\xE2\x82\xAC").get()), "\x80\xA0");
  // Characters that would come back as others make the string UTF-16.
  for (const char* changed : {"\xC2\xA0", "\xC4\xB2", "\xEF\xBF\xBD", "\xC2\x85"}) {
    // U+00A0 is an example: in PDFDocEncoding the byte A0 is the euro sign, so the character
    // cannot be written as that byte. The leading FE FF shows that UTF-16 was chosen.
    EXPECT_EQ(PdfString(FromUtf8(changed).get()).substr(0, 2), "\xFE\xFF") << changed;
  }
}

}  // namespace
}  // namespace zolf
