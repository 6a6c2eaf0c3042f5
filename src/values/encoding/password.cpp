#include "values/encoding/password.h"

#include "crypto/wipe.h"
#include "runtime/error.h"
#include "values/c_strings.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/icu.h"
#include "values/encoding/pdf_doc_encoding.h"
#include "values/encoding/unicode.h"

namespace zolf {
namespace {

constexpr size_t kMaxPdfDocPassword = 254;

template <class Char>
auto WipeAtExit(BasicString<Char>& secret) {
  return ScopeExit([&secret] { WipeBytes(secret.data(), secret.size() * sizeof(Char)); });
}

bool IsPrintableAscii(char16_t unit) { return unit >= ' ' && unit <= '~'; }

char PasswordByteOf(char16_t unit) {
  if (unit < ' ' && unit != '\t' && unit != '\r') return ' ';
  return static_cast<char>(ExactPdfDocByte(unit).value_or(' '));
}

// The bytes up to a lead byte that has lost its trail byte.
std::string_view WholeCharacters(KSHostEncoding encoding, std::string_view bytes) {
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t next = end + (KSHostMBLen(encoding, static_cast<uint8_t>(bytes[end])) ? 2 : 1);
    if (next > bytes.size()) break;
    end = next;
  }
  return bytes.substr(0, end);
}

// The password is put into the code page of its script, whose bytes are then taken for Western
// ones. That garbles other scripts, but it is what the files that exist were encrypted with. A
// double-byte character that the length limit splits is left out whole.
String PdfDocPassword(std::u16string_view password) {
  const KSScript script =
      KSScriptFromHostEncoding(EncBestCharsetPreferring(password, kKSEncodingWestern));
  const KSHostEncoding encoding = KSScriptToHostEncoding(script);
  String host = Utf16ToHost(encoding, password);
  const auto wipe_host = WipeAtExit(host);
  U16String western =
      *HostToUtf16(kKSEncodingWestern,
                   WholeCharacters(encoding, std::string_view(host).substr(0, kMaxPdfDocPassword)));
  const auto wipe_western = WipeAtExit(western);

  String bytes(western.size(), 0);
  std::ranges::transform(western, bytes.begin(), PasswordByteOf);
  return bytes;
}

}  // namespace

std::optional<U16String> EncNormalize(std::u16string_view text, NormalForm form) {
  if (text.empty()) return U16String();
  return icu_calls::Normalize(text, form);
}

U16String EncSASLPrep(std::u16string_view text) {
  // The profile is written on the first preparation, whatever the text.
  const std::optional<SaslPrepProfilePlace> profile = sasl_prep_profile_hook();
  if (std::ranges::all_of(text, IsPrintableAscii)) return U16String(text);
  std::optional<U16String> prepared =
      profile ? icu_calls::SaslPrep(text, profile->folder.c_str(), profile->name.c_str())
              : icu_calls::SaslPrep(text);
  if (!prepared) prepared = EncNormalize(text, NormalForm::kNFKC);
  return prepared ? std::move(*prepared) : U16String(text);
}

String PreparePassword(std::u16string_view password, PasswordMode mode) {
  if (mode == kPasswordPDFDoc) return PdfDocPassword(password);
  U16String prepared = EncSASLPrep(password);
  const auto wipe = WipeAtExit(prepared);
  return Utf16ToUtf8(prepared);
}

void EncPreparePassword(const char16_t* password, char** result, int16_t mode) {
  if (!result) return;
  String bytes = PreparePassword(ViewOf(password), static_cast<PasswordMode>(mode));
  const auto wipe = WipeAtExit(bytes);
  *result = KSstrdup(bytes).release();
}

}  // namespace zolf
