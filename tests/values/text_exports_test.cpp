// The text functions as hosts call them: PDF text strings, sized Unicode input, encoded forms.

#include <cstring>
#include <string>

#include "support/library.h"
#include "values/text/text_entries.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf {
namespace {

struct TextDeleter {
  void operator()(KSText text) const { KSTextDestroy(text); }
};
using Text = std::unique_ptr<std::remove_pointer_t<KSText>, TextDeleter>;

std::string Utf8(KSText text) {
  char* copy = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string result = copy ? copy : "";
  KSfree(copy);
  return result;
}

std::string PdfString(KSText text) {
  int32_t length = -1;
  char* copy = KSTextGetPDTextCopy(text, &length);
  std::string result(copy, length);
  KSfree(copy);
  return result;
}

TEST(TextExports, PdfStringsKeepTheirLanguage) {
  const char bytes[] =
      "\xFE\xFF\x00\x1B"
      "en\x00\x1B\x00"
      "A";
  const Text text(KSTextFromSizedPDText(bytes, 10));
  EXPECT_EQ(Utf8(text.get()), "A");
  EXPECT_EQ(KSTextGetLanguage(text.get()), 0x656E);
  EXPECT_EQ(KSTextGetCountry(text.get()), 0);
  EXPECT_EQ(PdfString(text.get()), std::string(bytes, 10));

  const Text plain(KSTextFromPDText("abc"));
  EXPECT_EQ(PdfString(plain.get()), "abc");
  const Text cjk(KSTextFromUnicode("\xE4\xB8\xAD", kKSUTF8));
  EXPECT_EQ(PdfString(cjk.get()), "\xFE\xFF\x4E\x2D");
  // Little-endian with its mark, and measured up to the first zero byte.
  const Text little(
      KSTextFromPDText("\xFF\xFE"
                       "A"));
  EXPECT_EQ(Utf8(little.get()), "");
  const Text little_sized(
      KSTextFromSizedPDText("\xFF\xFE"
                            "A\0B",
                            6));
  EXPECT_EQ(Utf8(little_sized.get()), "AB");
}

TEST(TextExports, SizedUnicodeInput) {
  const Text overlong(KSTextFromSizedUnicode("\xC0\x80", kKSUTF8, 2));
  EXPECT_TRUE(KSTextIsEmpty(overlong.get()));
  const Text cut(KSTextFromSizedUnicode("a\0b", kKSUTF8, 3));
  EXPECT_EQ(Utf8(cut.get()), "a");
  const Text odd(KSTextFromSizedUnicode("\0a\0b\0", kKSUTF16BigEndian, 5));
  EXPECT_EQ(Utf8(odd.get()), "ab");
  const Text surrogate(KSTextFromSizedUnicode("\0a\xD8\x00\0b", kKSUTF16BigEndian, 6));
  EXPECT_EQ(Utf8(surrogate.get()), "ab");
  EXPECT_RAISES(0x40000003, KSTextFromSizedUnicode("a", kKSUTF8, -1));
  EXPECT_RAISES(0x40000003, KSTextFromSizedUnicode(nullptr, kKSUTF8, 1));
  const Text empty(KSTextFromSizedUnicode(nullptr, kKSUTF8, 0));
  EXPECT_TRUE(KSTextIsEmpty(empty.get()));
}

TEST(TextExports, EncodedForms) {
  const Text text(KSTextNew());
  KSTextSetEncoded(text.get(), "\x81\xFE\x7F", 128);
  EXPECT_STREQ(KSTextGetEncoded(text.get(), 128), "\x81\xFE\x7F");

  // The platform's conversions put "." for a character that the encoding lacks.
  const Text han(KSTextFromUnicode("\xE4\xB8\xAD", kKSUTF8));
  EXPECT_STREQ(KSTextGetEncoded(han.get(), 161), ".");
  EXPECT_EQ(Utf8(han.get()), "\xE4\xB8\xAD");

  const Text roman(KSTextFromEncoded("abc", 0));
  const Text japanese(KSTextFromEncoded("abc", 128));
  EXPECT_EQ(KSTextCmp(roman.get(), japanese.get()), 0);
  const Text other(KSTextFromEncoded("abd", 128));
  EXPECT_NE(KSTextCmp(roman.get(), other.get()), 0);
}

TEST(TextExports, ScriptsAndValidity) {
  EXPECT_EQ(KSScriptFromHostEncoding(162), -1);
  EXPECT_EQ(KSScriptToHostEncoding(8), 0);
  EXPECT_EQ(KSScriptValidate(87), 87);
  EXPECT_EQ(KSScriptValidate(88), 0x40000000);
  EXPECT_EQ(KSScriptValidate(-1), 0x40000000);
  EXPECT_FALSE(KSIsValidUTF8("", 0));
  EXPECT_FALSE(KSIsValidUTF8("a\0b", 3));
  EXPECT_TRUE(KSIsValidUTF8("\xE2\x82\xAC", 3));
  EXPECT_FALSE(KSIsValidUTF8("\xE2\x82", 2));
}

}  // namespace
}  // namespace zolf
