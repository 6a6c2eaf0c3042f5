/*
 * Reads a CMap's text token by token and gathers its mappings in a builder, which is compiled into
 * the CMap at the end. The main loop remembers the last integer and the last word, because
 * operands come before their operator, as in "2 begincidchar" or "/Name usecmap". Each entry
 * reader stops on the last token of its entry, and the next Advance counts on that. A malformed
 * entry raises an error, which gives up the whole CMap.
 */
#include "cmap/parser.h"

#include <string_view>
#include <utility>

#include "cmap/builder.h"
#include "cmap/named_cmaps.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/lexer.h"
#include "values/encoding/unicode.h"

namespace zolf {
namespace {

constexpr size_t kSampleBytes = 1024;
constexpr uint32_t kFirstSampledValue = 128;

class CMapParser {
 public:
  CMapParser(ByteSpan text, Bytes* sample) : input_(text), sample_(sample) {}

  // The parent goes in before the text, because later mappings hold over earlier ones. Compile
  // uses the builder up, so a parser serves for one Parse.
  Ref<PDCMap> Parse(const PDCMap* parent, CMapCodeBound bound) {
    builder_.SetCodeBound(bound);
    if (parent) parent->CopyTo(builder_);
    int32_t last_integer = 0;
    String last_name;
    for (Advance(); !token_.IsEnd() && !token_.Is("endcmap"); Advance()) {
      if (token_.IsIntegerIn(INT32_MIN, INT32_MAX)) {
        last_integer = static_cast<int32_t>(token_.integer);
      } else if (token_.Is("usecmap")) {
        UseCMap(last_name);
      } else if (token_.Is("usefont")) {
        Require(last_integer >= 0 && last_integer <= UINT8_MAX, kErrCorruptCMap);
        builder_.SetFont(static_cast<uint8_t>(last_integer));
      } else if (token_.kind == TokenKind::kText && !ReadSection(last_integer)) {
        last_name = token_.IsName() ? token_.Name() : token_.text;
      }
    }
    return std::move(builder_).Compile();
  }

 private:
  struct Section {
    std::string_view opening;
    std::string_view closing;
    void (CMapParser::*read_entry)();
  };

  // False when the token opens no section.
  bool ReadSection(int32_t count) {
    static constexpr Section kSections[] = {
        {"begincodespacerange", "endcodespacerange", &CMapParser::ReadCodespaceRange},
        {"begincidrange", "endcidrange", &CMapParser::ReadCIDRange},
        {"begincidchar", "endcidchar", &CMapParser::ReadCIDChar},
        {"beginbfrange", "endbfrange", &CMapParser::ReadDestinationRange},
        {"beginbfchar", "endbfchar", &CMapParser::ReadDestinationChar},
        {"beginnotdefrange", "endnotdefrange", &CMapParser::ReadNotdefRange},
        {"beginnotdefchar", "endnotdefchar", &CMapParser::ReadNotdefChar},
    };
    for (const Section& section : kSections) {
      // A section that was read has consumed its own closing word, so one that turns up here has
      // no opening.
      Require(!token_.Is(section.closing), kErrCorruptCMap);
      if (!token_.Is(section.opening)) continue;
      // The count is binding. If it is too small, an entry stands where the closing word must be;
      // if it is too large, a reader meets the closing word in place of a string. Both raise. A
      // count of zero or less reads no entry.
      for (int32_t i = 0; i < count; ++i) (this->*section.read_entry)();
      Require(Advance().Is(section.closing), kErrCorruptCMap);
      return true;
    }
    return false;
  }

  void UseCMap(std::string_view name) {
    // Counts for this text alone, as a used file gets a parser of its own. The used mappings enter
    // the builder at this point, so later entries of the text replace them.
    Require(++used_cmaps_ <= limits::kCMapUseCount, kErrCorruptCMap);
    const Ref<PDCMap> used = PDCMapFindByName(name);
    Require(used, kErrCorruptCMap);
    used->CopyTo(builder_);
  }

  void ReadCodespaceRange() { builder_.AddCodespace(ReadRange()); }

  void ReadCIDChar() {
    // Read in a statement of its own: C++ leaves open which argument is evaluated first, and both
    // calls consume tokens.
    const CodeRange code = ReadCode();
    builder_.AddCIDs(code, ReadCID());
  }

  void ReadNotdefChar() {
    const CodeRange code = ReadCode();
    builder_.AddNotdef(code, ReadCID());
  }

  void ReadNotdefRange() {
    const CodeRange codes = ReadRange();
    builder_.AddNotdef(codes, ReadCID());
  }

  void ReadCIDRange() {
    ReadRangeEntry([&](const CodeRange& codes) {
      Require(token_.IsIntegerIn(INT32_MIN, INT32_MAX), kErrCorruptCMap);
      builder_.AddCIDs(codes, static_cast<uint32_t>(token_.integer));
    });
  }

  void ReadDestinationChar() {
    const CodeRange code = ReadCode();
    Advance();
    const ByteSpan destination = AddDestinations(code);
    if (destination.size() > kLongestCode) return;
    // A destination of 0x0041 is 65 and stays out of the sample; 0x00E9 is 233 and goes in.
    if (const uint32_t value = ReadBigEndianCode(destination); value >= kFirstSampledValue) {
      Sample(value);
    }
  }

  // A range is sampled by its first destination, where that is whole UTF-16, even within ASCII.
  void ReadDestinationRange() {
    bool first = true;
    ReadRangeEntry([&](const CodeRange& codes) {
      const ByteSpan destination = AddDestinations(codes);
      // The exchange comes first, so a first destination that is too long still uses up the
      // entry's one chance.
      if (!std::exchange(first, false) || destination.size() > kLongestCode) return;
      const uint32_t value = ReadBigEndianCode(destination);
      if (value <= 0xFFFF || IsHighSurrogate(value >> 16)) Sample(value);
    });
  }

  // Reads a range and its value, or an array of values for its codes one by one. `add` finds each
  // value in the current token.
  template <typename Add>
  void ReadRangeEntry(Add add) {
    const CodeRange codes = ReadRange();
    if (!Advance().Is("[")) return add(codes);
    // The code counts in 64 bits, since after 0xFFFFFFFF it would otherwise wrap to 0 and pass the
    // check. For the range 0x20 to 0x22 a fourth value raises; with fewer than three, the
    // remaining codes get nothing from this entry.
    for (uint64_t code = codes.first; !Advance().Is("]"); ++code) {
      Require(code <= codes.last, kErrCorruptCMap);
      add({static_cast<uint32_t>(code), static_cast<uint32_t>(code), codes.length});
    }
  }

  ByteSpan AddDestinations(const CodeRange& codes) {
    const ByteSpan destination = StringBytes();
    builder_.AddDestinations(codes, destination);
    return destination;
  }

  void Sample(uint32_t value) {
    const int size = value > 0xFFFF ? 4 : 2;
    // A value goes in whole or not at all, so the sample does not end within a surrogate pair.
    if (!sample_ || sample_->size() + size > kSampleBytes) return;
    for (int place = size; place-- > 0;)
      sample_->push_back(static_cast<uint8_t>(value >> 8 * place));
  }

  CodeRange ReadCode() {
    Advance();
    const ByteSpan bytes = StringBytes();
    Require(bytes.size() <= kLongestCode, kErrCorruptCMap);
    const uint32_t code = ReadBigEndianCode(bytes);
    return {code, code, static_cast<uint8_t>(bytes.size())};
  }

  CodeRange ReadRange() {
    const CodeRange first = ReadCode();
    const CodeRange last = ReadCode();
    // Ranges are compared byte by byte, so 0x20 and 0x0030 cannot be the ends of one.
    Require(first.length == last.length, kErrCorruptCMap);
    return {first.first, last.first, first.length};
  }

  uint32_t ReadCID() {
    Require(Advance().IsIntegerIn(0, INT32_MAX), kErrCorruptCMap);
    return static_cast<uint32_t>(token_.integer);
  }

  // The current token, which must be a string of at least one byte.
  ByteSpan StringBytes() const {
    Require(token_.kind == TokenKind::kString && !token_.text.empty(), kErrCorruptCMap);
    return AsBytes(token_.text);
  }

  const CosToken& Advance() {
    CosReadToken(input_, token_);
    return token_;
  }

  ByteCursor input_;
  CosToken token_;
  CMapBuilder builder_;
  Bytes* sample_;
  size_t used_cmaps_ = 0;
};

}  // namespace

Ref<PDCMap> PDCMapParse(ByteSpan text, Bytes* sample, const PDCMap* parent, CMapCodeBound bound) {
  return CMapParser(text, sample).Parse(parent, bound);
}

}  // namespace zolf
