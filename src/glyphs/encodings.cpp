/*
 * Answers two questions about the named single-byte encodings: which glyph name a code has, and
 * which code a glyph name has. The enum's value picks a row of kEncodings, which pairs the name
 * table with a function that hands out its sorted index. PDInitDocEncodingTables builds on the
 * second question, joining two encodings wherever they share a glyph name.
 */
#include "glyphs/encodings.h"

#include <algorithm>
#include <iterator>

namespace zolf {
namespace {

#include "glyphs/generated/encodings.inc"

// The codes of an encoding that have a name, in the order of their names.
class NameIndex {
 public:
  explicit NameIndex(const GlyphNames& names) : names_(names) {
    for (size_t code = 0; code < names.size(); ++code) {
      if (names[code]) codes_[count_++] = static_cast<uint8_t>(code);
    }
    // Equal names are ordered by code, so the search in Find, which stops at the first match,
    // gives the lowest code.
    std::sort(codes_.begin(), codes_.begin() + count_, [&](uint8_t a, uint8_t b) {
      return std::pair(NameOf(a), a) < std::pair(NameOf(b), b);
    });
  }

  std::optional<uint8_t> Find(std::string_view name) const {
    const auto end = codes_.begin() + count_;
    const auto found = std::partition_point(codes_.begin(), end,
                                            [&](uint8_t code) { return NameOf(code) < name; });
    if (found == end || NameOf(*found) != name) return std::nullopt;
    return *found;
  }

 private:
  std::string_view NameOf(uint8_t code) const { return names_[code]; }

  // Only a reference is kept, so the table must outlive the index.
  const GlyphNames& names_;
  std::array<uint8_t, 256> codes_{};
  size_t count_ = 0;
};

// Each index is sorted on its first use, since most documents need one or two.
template <const GlyphNames& names>
const NameIndex& IndexOf() {
  static const NameIndex index(names);
  return index;
}

struct EncodingEntry {
  const GlyphNames& names;
  const NameIndex& (*index)();
};

template <const GlyphNames& names>
constexpr EncodingEntry kEntry{names, IndexOf<names>};

// In the order of NamedEncoding.
constexpr EncodingEntry kEncodings[] = {
    kEntry<kMacRomanNames>, kEntry<kMacExpertNames>,    kEntry<kWinAnsiNames>,
    kEntry<kStandardNames>, kEntry<kPDFDocNames>,       kEntry<kLatin1Names>,
    kEntry<kSymbolNames>,   kEntry<kZapfDingbatsNames>, kEntry<kMacOSRomanNames>,
};

}  // namespace

const GlyphNames& EncodingGlyphNames(NamedEncoding encoding) {
  return kEncodings[static_cast<size_t>(encoding)].names;
}

std::optional<uint8_t> CodeOfGlyphName(NamedEncoding encoding, std::string_view name) {
  return kEncodings[static_cast<size_t>(encoding)].index().Find(name);
}

void PDInitDocEncodingTables(CodeTable& pdf_doc_to_host, CodeTable& host_to_pdf_doc) {
  pdf_doc_to_host.fill(kNoCode);
  host_to_pdf_doc.fill(kNoCode);
  for (uint16_t code = 0; code < kPDFDocNames.size(); ++code) {
    std::optional<uint8_t> host;
    // Tab and carriage return map to themselves before any name is looked at.
    if (code == '\t' || code == '\r') {
      host = static_cast<uint8_t>(code);
    } else if (kPDFDocNames[code]) {
      host = CodeOfGlyphName(NamedEncoding::kWinAnsi, kPDFDocNames[code]);
    }
    if (!host) continue;
    pdf_doc_to_host[code] = *host;
    // If two codes share a host code, the later and higher one stays here, while both keep their
    // entry in pdf_doc_to_host.
    host_to_pdf_doc[*host] = code;
  }
}

}  // namespace zolf
