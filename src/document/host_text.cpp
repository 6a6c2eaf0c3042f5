/*
 * Converts text between the host's encoding, PDF text strings and KSText. Western text goes byte
 * by byte through one pair of tables, while other encodings and strings with a byte-order mark
 * pass through a KSText. The host encoding and its lead bytes are state of the thread that
 * PDSetHostEncoding replaces, so PDXlateHostToPDText and PDHostMBLen follow the latest call on the
 * same thread. The small helpers hold the rules for null, short and full buffers.
 */
#include "document/host_text.h"

#include <algorithm>

#include "document/globals.h"
#include "document/text_strings.h"
#include "glyphs/encodings.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

struct TranslationTables {
  TranslationTables() { PDInitDocEncodingTables(to_host, to_pdf_doc); }

  CodeTable to_host;
  CodeTable to_pdf_doc;
};

// Built once, on first use, and only read after that. The host encoding that is set has no effect
// on these tables.
const TranslationTables& Tables() {
  static const TranslationTables tables;
  return tables;
}

// Translates what fits and returns how much that was.
int32_t Translate(const CodeTable& table, std::string_view in, char* out, int32_t size) {
  in = in.substr(0, std::max(size, 0));
  // A null destination is an error unless there is nothing to write.
  Require(in.empty() || out, kErrBadParameter);
  // Source and destination may be the same buffer, as in PDXlateToHostKSText. A code without a
  // counterpart becomes a space, so the length never changes.
  std::transform(in.begin(), in.end(), out, [&](uint8_t code) {
    return table[code] == kNoCode ? ' ' : static_cast<char>(table[code]);
  });
  return static_cast<int32_t>(in.size());
}

// The two zero bytes are written if they fit but are not counted: 6 bytes of text in a buffer of 8
// return 6, as a null `out` does.
int32_t WriteUtf16(KSHostEncoding encoding, std::string_view in, char* out, int32_t size) {
  const TextPtr text(KSTextFromSizedEncoded(in.data(), static_cast<int32_t>(in.size()), encoding));
  String bytes = ToUnicodePdfText(text.get());
  const auto length = static_cast<int32_t>(bytes.size());
  if (!out) return length;
  bytes.append(2, '\0');
  const auto written = static_cast<int32_t>(bytes.copy(out, std::max(size, 0)));
  // A destination without room for the whole terminator counts as full.
  return written == length + 2 ? length : written;
}

// Without a usable buffer the answer is the full length, otherwise the number of bytes copied,
// which may be fewer.
int32_t CopyUnterminated(std::string_view bytes, char* out, int32_t size) {
  return static_cast<int32_t>(out && size > 0 ? bytes.copy(out, size) : bytes.size());
}

}  // namespace

int32_t PDXlateHostToPDText(KSBool unicode, const char* in, int32_t length, char* out,
                            int32_t size) {
  const std::string_view text = CheckedBytes(in, length);
  const KSHostEncoding encoding = PDGetHostEncoding();
  if (unicode || encoding != kKSEncodingWestern) return WriteUtf16(encoding, text, out, size);
  // Each byte gives one byte here, so the size needed is the input's length.
  return out ? Translate(Tables().to_pdf_doc, text, out, size) : length;
}

int32_t PDXlateEncodedToPDText(KSHostEncoding encoding, const char* in, int32_t length, char* out,
                               int32_t size) {
  const std::string_view text = CheckedBytes(in, length);
  if (encoding != kKSEncodingWestern) return WriteUtf16(encoding, text, out, size);
  // Writing fewer than `size` bytes means that the whole text fitted with room for the zero. The
  // result is the full length even if the text was cut.
  if (out && Translate(Tables().to_pdf_doc, text, out, size) < size) out[length] = '\0';
  return length;
}

}  // namespace zolf

KSHostEncoding PDGetHostEncoding(void) {
  return Guard([] { return PDGetGlobals().host_encoding; });
}

void PDSetHostEncoding(KSHostEncoding encoding, const char* lead_bytes) {
  Guard([&] {
    DocumentGlobals& globals = PDGetGlobals();
    globals.host_encoding = encoding;
    globals.lead_bytes = {};
    // The table has just been cleared, so null means no lead bytes. A table that is given must
    // have 256 entries, one for each byte value.
    if (lead_bytes) std::copy_n(lead_bytes, globals.lead_bytes.size(), globals.lead_bytes.begin());
  });
}

// Answers 1 if the first byte is a lead byte and otherwise 0, not the length of the character.
int32_t PDHostMBLen(const char* text) {
  return Guard([&]() -> int32_t {
    const DocumentGlobals& globals = PDGetGlobals();
    return text && globals.host_encoding != kKSEncodingWestern &&
           globals.lead_bytes[static_cast<uint8_t>(*text)];
  });
}

void PDXlateToHost(const char* in, char* out, int32_t length) {
  Guard([&] { Translate(Tables().to_host, CheckedBytes(in, length), out, length); });
}

void PDXlateToPDFDocEnc(const char* in, char* out, int32_t length) {
  Guard([&] { Translate(Tables().to_pdf_doc, CheckedBytes(in, length), out, length); });
}

int32_t PDXlateToHostEx(const char* in, int32_t length, char* out, int32_t size) {
  return Guard([&] {
    const std::string_view bytes = CheckedBytes(in, length);
    if (HasByteOrderMark(bytes)) {
      // A leading language escape and its two-byte code are dropped whatever the code holds,
      // and so is an escape that closes it straight after, or after a two-byte country code.
      constexpr std::string_view kEscape("\0\x1B", 2);
      // For an escape, "en", "US", an escape and then text, the first four bytes go, then "US",
      // then the closing escape.
      std::string_view rest = bytes.substr(2);
      if (rest.size() >= 4 && rest.starts_with(kEscape)) {
        rest.remove_prefix(4);
        if (!rest.starts_with(kEscape) && rest.size() >= 4 && rest.substr(2, 2) == kEscape) {
          rest.remove_prefix(2);
        }
      }
      if (rest.starts_with(kEscape)) rest.remove_prefix(2);
      if (rest.empty()) return 0;
      String unicode(bytes.substr(0, 2));
      unicode += rest;
      return CopyUnterminated(ToHostText(TextFromPdfString(unicode).get()), out, size);
    }
    return out && size > 0 ? Translate(Tables().to_host, bytes, out, size) : length;
  });
}

int32_t PDXlateToHostKSText(KSText in, char* out, int32_t size) {
  return Guard([&] {
    Require(in && !KSTextIsEmpty(in), kErrBadParameter);
    String bytes = PdfStringOf(in);
    if (HasByteOrderMark(bytes)) {
      bytes = ToHostText(in);
    } else {
      // The string is translated in place at its own length; INT32_MAX only lifts the size limit.
      Translate(Tables().to_host, bytes, bytes.data(), INT32_MAX);
    }
    // The zero counts in the result, so two bytes of host text need a buffer of 3.
    bytes += '\0';
    return CopyUnterminated(bytes, out, size);
  });
}

void PDXlateToKSText(const char* in, int32_t length, KSText out) {
  Guard([&] { KSTextCopy(out, FromHostText(CheckedBytes(in, length)).get()); });
}
