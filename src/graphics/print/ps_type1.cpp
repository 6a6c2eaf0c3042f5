#include "graphics/print/ps_type1.h"

#include <algorithm>
#include <string_view>

namespace zolf::vexel {
namespace {

void AppendHex(String& out, ByteSpan bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Lines of 32 bytes, each ended, and the last one too.
  const size_t start = out.size();
  out.resize(start + bytes.size() * 2 + bytes.size() / 32 + 1);
  char* at = out.data() + start;
  size_t column = 0;
  for (const uint8_t byte : bytes) {
    *at++ = kHex[byte >> 4];
    *at++ = kHex[byte & 15];
    if (++column == 32) {
      *at++ = '\n';
      column = 0;
    }
  }
  *at = '\n';
}

// The encrypted part ends where its decrypted text closes the file (Type 1 Font Format,
// 7.2); what follows in a damaged program would be read as clear text.
ByteSpan UpToCloseFile(ByteSpan encrypted) {
  constexpr std::string_view kEnd = "closefile";
  uint16_t r = 55665;
  size_t matched = 0;
  for (size_t i = 0; i < encrypted.size(); ++i) {
    const uint8_t cipher = encrypted[i];
    const auto plain = static_cast<char>(cipher ^ (r >> 8));
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    matched = plain == kEnd[matched] ? matched + 1 : (plain == kEnd[0] ? 1 : 0);
    // The byte after the name ends it; the file is closed before more is read.
    if (matched == kEnd.size()) return encrypted.first(std::min(encrypted.size(), i + 5));
  }
  return encrypted;
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Clear text, encrypted part, and the trailer of zeros and cleartomark.
std::optional<String> FromParts(std::string_view clear, ByteSpan encrypted, std::string_view tail) {
  if (!clear.starts_with("%!")) return std::nullopt;
  String out(clear);
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.push_back('\n');
  const bool hex = encrypted.size() >= 4 && IsHexDigit(encrypted[0]) && IsHexDigit(encrypted[1]) &&
                   IsHexDigit(encrypted[2]) && IsHexDigit(encrypted[3]);
  if (hex) {
    out.append(AsChars(encrypted));
    out.push_back('\n');
  } else {
    AppendHex(out, UpToCloseFile(encrypted));
  }
  out.append(tail);
  if (tail.find("cleartomark") == std::string_view::npos) {
    // The trailer that the decryption expects to find after the encrypted part.
    for (int line = 0; line < 8; ++line) out.append(String(64, '0')).push_back('\n');
    out.append("cleartomark\n");
  }
  if (out.back() != '\n') out.push_back('\n');
  return out;
}

}  // namespace

std::optional<String> MakeType1Program(ByteSpan program) {
  if (program.size() > 6 && program[0] == 0x80 && program[1] == 1) {
    // PFB: segments of clear text (1), binary (2), and the end (3).
    String clear, tail;
    Bytes encrypted;
    size_t at = 0;
    int part = 0;
    while (at + 6 <= program.size() && program[at] == 0x80 && program[at + 1] != 3) {
      const uint8_t type = program[at + 1];
      const size_t length = size_t{program[at + 2]} | size_t{program[at + 3]} << 8 |
                            size_t{program[at + 4]} << 16 | size_t{program[at + 5]} << 24;
      at += 6;
      if (length > program.size() - at) return std::nullopt;
      const ByteSpan data = program.subspan(at, length);
      at += length;
      if (type == 2) {
        encrypted.Append(data);
        part = 2;
      } else if (part == 0) {
        clear.append(AsChars(data));
      } else {
        tail.append(AsChars(data));
      }
    }
    return FromParts(clear, encrypted, tail);
  }
  const std::string_view text = AsChars(program);
  const size_t eexec = text.find("eexec");
  // The clear text is short; an eexec far in, or none (npos), is no program.
  if (eexec > 65536) return std::nullopt;
  size_t start = eexec + 5;
  while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' ' ||
                                 text[start] == '\t')) {
    ++start;
  }
  // The encrypted part ends where the trailer of zeros before cleartomark begins. The trailer has
  // 512 of them: the encrypted part's own last bytes may be zeros or white space too.
  constexpr int kTrailerZeros = 512;
  size_t end = text.size();
  const size_t mark = text.rfind("cleartomark");
  if (mark != std::string_view::npos && mark > start) {
    end = mark;
    const auto is_space = [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; };
    for (int zeros = 0; end > start && zeros < kTrailerZeros; --end) {
      const char c = text[end - 1];
      if (c == '0') {
        ++zeros;
      } else if (!is_space(c)) {
        break;
      }
    }
    // The line break that parts the encrypted bytes from a whole trailer is no part of them.
    if (end > start && text[end - 1] == '\n') --end;
    if (end > start && text[end - 1] == '\r') --end;
  } else {
    // Lengths that PDF gives are too often wrong; the trailer may simply be missing.
    while (end > start && program[end - 1] == 0) --end;
  }
  std::string_view tail =
      mark != std::string_view::npos && mark > start ? text.substr(end) : std::string_view();
  // A PDF program's trailer may be followed by a zero byte, which is no text.
  while (tail.ends_with('\0')) tail.remove_suffix(1);
  return FromParts(text.substr(0, eexec + 5), program.subspan(start, end - start), tail);
}

}  // namespace zolf::vexel
