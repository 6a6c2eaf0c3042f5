/*
 * Checks the inner text code: round trips through PDF strings, host code pages, the choice of an
 * encoding for a text, password preparation and the evaluation of expressions between percent
 * signs. Code pages are compared with iconv, and other expected values are tables written out
 * here. The evaluator hands back a source that it cannot parse unchanged, and the tests of its
 * stack limit rest on this: at the limit the text changes, one step beyond it does not. The last
 * test repeats a deep evaluation on a thread with a small stack.
 */
#include <iconv.h>
#include <pthread.h>

#include "runtime/limits.h"
#include "support/library.h"
#include "values/cabinet/cab_ptr.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/password.h"
#include "values/text/text_ptr.h"
#include "values/text/text_record.h"

namespace zolf {
namespace {

TEST(Text, SurvivesAsAPdfString) {
  // The 16-bit unit wraps from 0xFFFF to 0, which ends the loop after each value but zero has been
  // tried.
  for (char16_t unit = 1; unit != 0; ++unit) {
    const bool is_surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    // A surrogate alone is no character, 1B would open a language escape, and the two ligatures
    // come back as two letters each.
    if (is_surrogate || unit == 0x1B || unit == 0xFB01 || unit == 0xFB02) continue;
    const U16String units = {u'a', unit};
    const TextPtr back = TextFromPdfString(PdfStringOf(TextFromUtf16(units).get()));
    ASSERT_EQ(Utf16Of(back.get()), units) << std::hex << int{unit};
  }
  // In PDFDocEncoding this would begin like a byte order mark.
  EXPECT_EQ(Utf8Of(TextFromPdfString(PdfStringOf(TextFromUtf8("þÿx").get())).get()), "þÿx");
}

// Setting a text in place leaves what a new text of the same units is, whatever it held before.
TEST(Text, SetInPlaceIsANewTextOfTheUnits) {
  // Includes an embedded zero and surrogates without a partner, where the two ways of making a
  // text could easily differ.
  const U16String cases[] = {u"",
                             u"plain",
                             u"cut\0off",
                             u"lone\xD800 high",
                             u"lone\xDC00 low",
                             u"pair\xD83D\xDE00 kept",
                             u"\xDBFF"};
  for (const U16String& units : cases) {
    const TextPtr made = TextFromUtf16(units);
    for (const bool was_encoded : {false, true}) {
      // "q" in UTF-16 after the language escape for "en".
      const TextPtr text =
          TextFromPdfString({"\xFE\xFF\x00\x1B"
                             "en\x00\x1B\x00q",
                             10});
      // The text must have a language beforehand, or finding none afterwards would prove nothing.
      ASSERT_NE(text->tag.language, 0);
      if (was_encoded) text->SetEncoded("old", kKSEncodingWestern);
      text->SetUtf16(units);
      EXPECT_EQ(text->Unicode(), made->Unicode());
      // An encoded form kept from before would answer for characters that are gone.
      EXPECT_FALSE(text->encoded);
      EXPECT_EQ(text->tag.language, 0);
      EXPECT_EQ(text->tag.country, 0);
    }
  }
}

// Converts with the system's iconv as an independent reference. The bytes are taken by value
// because iconv wants a pointer that is not const. The result is empty when iconv refuses the
// bytes or reports a conversion that cannot be reversed.
std::optional<U16String> WithIconv(uint32_t code_page, std::string bytes) {
  const iconv_t converter = iconv_open("UTF-16LE", ("CP" + std::to_string(code_page)).c_str());
  // Zero-filled, so that the units written are followed by a terminator when the string is built
  // from them.
  char16_t units[4] = {};
  char *in = bytes.data(), *out = reinterpret_cast<char*>(units);
  size_t in_left = bytes.size(), out_left = sizeof units;
  const bool valid = iconv(converter, &in, &in_left, &out, &out_left) == 0;
  // A call without input flushes the converter. Some code pages with combining marks, such as
  // 1258, hold a letter back until they know what follows it, and it would be lost here.
  iconv(converter, nullptr, nullptr, &out, &out_left);
  iconv_close(converter);
  return valid ? std::optional<U16String>(units) : std::nullopt;
}

TEST(CodePages, AgreeWithIconv) {
  const auto expect_same = [](uint32_t code_page, const std::string& bytes) {
    const auto expected = WithIconv(code_page, bytes);
    // Bytes that iconv refuses have no reference value, so they are passed over.
    if (!expected) return;
    const KSHostEncoding encoding = EncCodePageToCharset(code_page);
    EXPECT_EQ(HostToUtf16(encoding, bytes), expected) << code_page << " " << bytes;
    EXPECT_EQ(std::string_view(Utf16ToHost(encoding, *expected)), bytes) << code_page;
  };
  for (const uint32_t code_page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    // Single-byte pages are tried with each byte value except zero.
    for (int byte = 1; byte < 256; ++byte) expect_same(code_page, {static_cast<char>(byte)});
  }
  for (const uint32_t code_page : {932, 936, 949, 950}) {
    // The double-byte pages get a sample: four single bytes, then the lead byte E0 with the trail
    // bytes A1 to FC.
    for (const char byte : {'\x1A', '\x1C', '\x7F', 'A'}) expect_same(code_page, {byte});
    for (int trail = 0xA1; trail < 0xFD; ++trail)
      expect_same(code_page, {'\xE0', static_cast<char>(trail)});
  }
}

// Every character that a byte of PDFDocEncoding stands for goes back to that byte, whichever
// road it takes: a host's encoding or a PDF string.
TEST(CodePages, PdfDocEncodingGoesBackToTheByteThatItCameFrom) {
  for (int byte = 1; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    const U16String units(Utf16Of(TextFromPdfString(std::string(1, in)).get()));
    ASSERT_FALSE(units.empty());
    if (units.size() != 1 || units[0] == 0xFFFD) continue;  // the ligatures and undefined bytes
    SCOPED_TRACE(byte);
    // The converter takes its units with the high byte first, so the pair is built by hand and
    // does not depend on the machine.
    const char big_endian[2] = {static_cast<char>(units[0] >> 8), static_cast<char>(units[0])};
    char out[4] = {};
    uint32_t status = 0;
    EXPECT_EQ(EncUCSToMultiByte(kKSEncodingPDFDoc, big_endian, 2, out, sizeof out, &status), 1);
    EXPECT_EQ(status, kEncComplete);
    EXPECT_EQ(out[0], in);
    // Bytes below 0x18 are held to the round trip only through the host encoding, not through a
    // PDF string.
    if (byte >= 0x18) {
      EXPECT_EQ(std::string_view(PdfStringOf(TextFromUtf16(units).get())), std::string(1, in));
    }
  }
}

TEST(BestEncoding, KnownCharactersHaveTheirCodePages) {
  // Each bit stands for a code page that has the character. The Han character U+4E00 has the low
  // four bits, the Hangul syllable U+AC00 only 0x0004 and the Thai U+0E01 only 0x2000. U+1EA0 has
  // none at all, though the next test still finds an encoding for it.
  constexpr std::pair<char32_t, CodePageMask> kMasks[] = {
      {0x0323, 0x1000}, {0x00A0, 0x3FF0}, {0x00E9, 0x1D5F}, {0x00DF, 0x195D}, {0x0141, 0x0815},
      {0x0410, 0x002F}, {0x044F, 0x002F}, {0x03B1, 0x008F}, {0x2022, 0x3FFD}, {0x20AC, 0x3FFB},
      {0x4E00, 0x000F}, {0x3042, 0x000F}, {0xFF21, 0x000F}, {0x2460, 0x000F}, {0xAC00, 0x0004},
      {0x0E01, 0x2000}, {0xFB01, 0x0041}, {0x1EA0, 0x0000}};
  for (const auto& [c, mask] : kMasks)
    EXPECT_EQ(BestEncodingMaskOf(c), mask) << std::hex << static_cast<uint32_t>(c);
}

TEST(BestEncoding, FollowsTheTextAndKeepsAPreferenceThatItFits) {
  const auto best = [](std::u16string_view text, KSHostEncoding preferred) {
    // The length is in bytes, two for each unit, so a character beyond the BMP counts four.
    const TextPtr made(KSTextFromSizedUnicode(text.data(), kKSUTF16HostEndian,
                                              static_cast<int32_t>(text.size() * 2)));
    return KSTextGetBestEncoding(made.get(), preferred);
  };
  EXPECT_EQ(best(u"AB", kKSEncodingWestern), kKSEncodingWestern);
  // The masks of the two characters, 0x002F and 0x1D5F, share only the low four bits, so the
  // preferred Western is out and Japanese is taken.
  EXPECT_EQ(best(u"\u0410\u00E9", kKSEncodingWestern), kKSEncodingJapanese);
  // No code page has both a Hebrew and an Arabic letter, so the answer stays with the first of
  // them.
  EXPECT_EQ(best(u"\u05D0\u0627", kKSEncodingWestern), kKSEncodingHebrew);
  EXPECT_EQ(best(u"\u1EA0", kKSEncodingWestern), kKSEncodingVietnamese);
  // Alpha is in the four East Asian pages as well (0x008F), yet Greek is preferred to them.
  EXPECT_EQ(best(u"\u03B1", kKSEncodingCyrillic), kKSEncodingGreek);
  // Beyond the BMP: a character of an extended double-byte set, one before the first of them,
  // and one that no set has, which ends the scan.
  EXPECT_EQ(best(u"\U0002000B", kKSEncodingWestern), kKSEncodingJapanese);
  EXPECT_EQ(best(u"\U00020021", kKSEncodingWestern), kKSEncodingTraditionalChinese);
  EXPECT_EQ(best(u"A\U0001F600", kKSEncodingWestern), kKSEncodingJapanese);
  // U+E0001 ends the scan, so the Arabic letter after it is never weighed and the answer stays
  // Cyrillic.
  EXPECT_EQ(best(u"\u0410\U000E0001\u0627", kKSEncodingWestern), kKSEncodingCyrillic);
  // Cyrillic is in code page 950 too, so a character that only 950 has keeps the choice there.
  EXPECT_EQ(best(u"\u0410\u02CD", kKSEncodingWestern), kKSEncodingTraditionalChinese);

  // Each of the fourteen code pages counts as having a font, so a preference that the text fits
  // holds on any machine, whatever fonts it has.
  constexpr KSHostEncoding kEncodings[] = {kKSEncodingWestern,
                                           kKSEncodingJapanese,
                                           kKSEncodingKorean,
                                           kKSEncodingSimplifiedChinese,
                                           kKSEncodingTraditionalChinese,
                                           kKSEncodingGreek,
                                           kKSEncodingTurkish,
                                           kKSEncodingVietnamese,
                                           kKSEncodingHebrew,
                                           kKSEncodingArabic,
                                           kKSEncodingBaltic,
                                           kKSEncodingCyrillic,
                                           kKSEncodingThai,
                                           kKSEncodingCentralEuropean};
  for (const KSHostEncoding encoding : kEncodings) {
    EXPECT_TRUE(EncCodePageHasFont(EncCharsetToCodePage(encoding))) << encoding;
    EXPECT_EQ(best(u"A", encoding), encoding);
  }
  // Pages outside the fourteen, here PDFDocEncoding and 437, do not count as having a font.
  EXPECT_FALSE(EncCodePageHasFont(kCodePagePDFDoc));
  EXPECT_FALSE(EncCodePageHasFont(437));
  // U+0E01 has a single bit in its mask, so a preference for Greek cannot hold.
  EXPECT_EQ(best(u"\u0E01", kKSEncodingGreek), kKSEncodingThai);
}

TEST(Password, IsPreparedAsInRfc4013) {
  // The soft hyphen is removed, and compatibility forms are opened: U+2168 becomes the letters IX.
  // The last two cases, a control character and a right-to-left letter followed by a digit, are
  // errors in the RFC; here they come back unchanged.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"I\u00ADX", u"IX"}, {u"user", u"user"}, {u"USER", u"USER"},      {u"\u00AA", u"a"},
      {u"\u2168", u"IX"},   {u"\7", u"\7"},     {u"\u06271", u"\u06271"}};
  for (const auto& [given, prepared] : cases) EXPECT_EQ(EncSASLPrep(given), prepared);
}

// The old scheme's bytes stop at 254, short of a double-byte character that would not fit whole.
TEST(Password, OldSchemeBytesEndWithAWholeCharacter) {
  const std::u16string hiragana(127, u'\u3042');  // 82 A0 in Shift-JIS, taken as 91 20
  // With z in front, 126 pairs reach 1 + 252 = 253 bytes, and another pair would end at 255, so
  // 253 is the length. With zz the same 126 pairs end at exactly 254.
  const struct {
    std::u16string password;
    size_t length;
    std::string_view last;
  } cases[] = {
      {std::u16string(300, u'a'), 254, "aa"},
      {hiragana, 254, "\x91 "},
      {u"z" + hiragana, 253, "\x91 "},
      {u"zz" + hiragana, 254, "\x91 "},
  };
  for (const auto& [password, length, last] : cases) {
    const String bytes = PreparePassword(password, kPasswordPDFDoc);
    EXPECT_EQ(bytes.size(), length);
    EXPECT_TRUE(std::string_view(bytes).ends_with(last)) << length;
  }
}

String Repeated(const String& part, int count) {
  String whole;
  for (int i = 0; i < count; ++i) whole += part;
  return whole;
}

// Evaluates in place and returns the text. Without names, as most of the nesting cases call it,
// only constants can be computed.
String Expanded(std::string_view source, KSCab names) {
  const TextPtr text = TextFromUtf8(source);
  KSTextEval(text.get(), names);
  return Utf8Of(text.get());
}

TEST(TextEval, ComputesExpressions) {
  const CabPtr names(KSCabNew());
  CabPutString(names.get(), "name", "World");
  KSCabPutInt(names.get(), "n", 7);
  KSCabPutBool(names.get(), "flag", true);
  // The key names a path: a->b and a['b'] both find this entry, so their sum below is 6.
  KSCabPutInt(names.get(), "a:b", 3);
  // Returns a copy of its argument b, which it owns until it hands it back as the result. Called
  // without arguments, it yields an empty text.
  const KSTextEvalProc echo = [](KSCab arguments) {
    const KSText result = KSTextDup(KSCabGetText(arguments, "b"));
    KSTextEval(result, nullptr);
    return result;
  };
  KSCabPutPointerRaw(names.get(), "f", "KSTextEvalProc", reinterpret_cast<void*>(echo), nullptr);
  // A doubled percent sign prints one, and source between signs that does not parse, such as "50%
  // off", stays as it is. Numbers print with six significant digits, so ten million is 1e+07. A
  // shift count of 33 acts as 1. One comma gives its last operand, but two do not parse. An
  // assignment lasts beyond its own expression: after x = 5, x * 2 is 10. Division by zero gives
  // an infinity that goes on computing.
  const std::pair<const char*, const char*> cases[] = {
      {"Hello %name%! 100%% sure", "Hello World! 100% sure"},
      {"%1 + n * 6% %n / 2% %n mod 4% %1000000 * 10% %8 - 2 - 1%", "43 3.5 3 1e+07 5"},
      {"%n > 5% %n == 7% %'b' lt 'a'% %'ab' . 'c\\td'%", "1 1 0 abctd"},
      {"%flag ? 'yes' : 'no'% %!flag% [%missing%] %missing + 1%", "yes 0 [] 1"},
      {"%7 >> 1% %1 << 33% %6 & 3% %~5% %1, 2%", "3 2 2 -6 2"},
      {"%x = 5% %x * 2% %a->b + a['b']%", "5 10 6"},
      {"%f(a: 1, 'b': '%1%')% [%f()%]", "%1% []"},
      {"%a->b . (a = 1)%", "1"},
      {"50% off", "50% off"},
      {"%1, 2, 3%", "%1, 2, 3%"},
      {"%length%", "%length%"},
      {"%1 / 0% %-1 / 0% %1 / 0 + 1% %1 / 0 > 5%", "inf -inf inf 1"}};
  for (const auto& [source, result] : cases) EXPECT_EQ(Expanded(source, names.get()), result);

  // Parentheses count one entry each against the parser's stack, and "1+(" three; however deep,
  // the nesting costs the calling thread no stack.
  const auto nested = [](const String& opening, int depth) {
    // With "1+(" as the opening, each level adds 1 to the innermost 1, so a depth of d has the
    // value d + 1.
    return "%" + Repeated(opening, depth) + "1" + String(depth, ')') + "%";
  };
  // The stack also holds the initial state, the "%" and what the innermost phrase has read when
  // it takes its last token: "(1)" needs "(", the expression and ")".
  const std::pair<const char*, int> deepest[] = {{"1", 4},     {"-1", 4},           {"1+1", 5},
                                                 {"x[1]", 6},  {"x->y", 5},         {"f()", 5},
                                                 {"1?2:3", 7}, {"f(a: 1, b: 2)", 9}};
  for (const auto& [inner, entries] : deepest) {
    const auto parenthesized = [inner = String(inner)](int depth) {
      return "%" + String(depth, '(') + inner + String(depth, ')') + "%";
    };
    // The deepest nesting that still fits, whose text must change; one parenthesis more, and the
    // source must come back untouched.
    const String deep_enough = parenthesized(limits::kExpressionStack - entries);
    EXPECT_TRUE(Expanded(deep_enough, nullptr) != deep_enough) << inner;
    const String too_deep = parenthesized(limits::kExpressionStack - entries + 1);
    EXPECT_TRUE(Expanded(too_deep, nullptr) == too_deep) << inner;
  }
  // Each minus sign waits on the stack for its operand and takes one entry. The initial state, the
  // percent sign and the 1 take three more, so the limit minus 3 is the largest count that parses.
  const auto negated = [](int times) { return "%" + String(times, '-') + "1%"; };
  EXPECT_EQ(Expanded(negated(limits::kExpressionStack - 3), nullptr), "-1");
  EXPECT_EQ(Expanded(negated(limits::kExpressionStack - 2), nullptr),
            negated(limits::kExpressionStack - 2));
  EXPECT_EQ(Expanded(nested("(", limits::kExpressionStack - 10), nullptr), "1");
  const String too_deep = nested("(", limits::kExpressionStack + 1);
  EXPECT_EQ(Expanded(too_deep, nullptr), too_deep);
  // Three entries a level allow about a third of the depth. The sum is the depth plus the
  // innermost 1: a third less 10, plus 1, is a third less 9.
  EXPECT_EQ(Expanded(nested("1+(", limits::kExpressionStack / 3 - 10), nullptr),
            std::to_string(limits::kExpressionStack / 3 - 9).c_str());
  const String too_long = nested("1+(", limits::kExpressionStack / 3 + 10);
  EXPECT_EQ(Expanded(too_long, nullptr), too_long);
  EXPECT_EQ(Expanded("%" + String(limits::kExpressionStack - 10, '-') + "1%", nullptr), "1");
  // Far beyond the limit, and with neither closing parentheses nor a second percent sign: the
  // source must simply come back.
  const String deep = "%" + String(100000, '(');
  EXPECT_EQ(Expanded(deep, nullptr), deep);
  // Assigning to a constant does parse, so it raises instead of leaving the source as it was.
  EXPECT_RAISES(kErrBadParameter, Expanded("%1 = 2%", names.get()));
}

// A host thread with a small stack evaluates an expression nested as deeply as the parser allows.
TEST(TextEval, DeepNestingNeedsNoStack) {
  constexpr size_t kHostStack = size_t{1} << 20;
  struct Run {
    static void* Body(void* result) {
      // The new thread starts the library for itself, and the object keeps it running until the
      // evaluation is over.
      const test::StartedLibrary library;
      // Ten below the limit, which leaves room for the four entries that a parenthesised number
      // needs besides its parentheses.
      const int depth = limits::kExpressionStack - 10;
      *static_cast<String*>(result) =
          Expanded("%" + String(depth, '(') + "7" + String(depth, ')') + "%", nullptr);
      return nullptr;
    }
  };
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kHostStack), 0);
  String result;
  pthread_t thread;
  // The thread writes into this function's result, so the join must come before result is read or
  // goes out of scope.
  ASSERT_EQ(pthread_create(&thread, &attributes, &Run::Body, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(result, "7");
}

}  // namespace
}  // namespace zolf
