/*
 * Collects codespace ranges, mapped ranges, notdef ranges and string bytes, then moves them all
 * into an immutable CMap. Mapped and notdef ranges both go through Add, which picks the table by
 * the target's kind; a destination over four bytes first has its bytes appended to the builder's
 * own store. A lookup in the finished map tries the mappings, then the notdef ranges, and last
 * takes a length from the codespaces. CopyTo feeds a finished map into another builder.
 */
#include "cmap/builder.h"

#include <algorithm>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

class ParsedCMap final : public PDCMap {
 public:
  // The last two members are computed from the members before them, not from the parameters, which
  // have been moved from by then. So the fields must stay declared in this order.
  ParsedCMap(Vector<CodeRange> codespaces, Vector<CMapRange> mappings, Vector<CMapRange> notdefs,
             Bytes strings, CMapCodeBound bound)
      : codespaces_(std::move(codespaces)),
        mappings_(std::move(mappings)),
        notdefs_(std::move(notdefs)),
        strings_(std::move(strings)),
        longest_code_(bound == CMapCodeBound::kCodespaces ? LongestCode(codespaces_)
                                                          : kLongestCode),
        only_one_byte_codes_(AreOneByte(codespaces_, mappings_.ranges(), notdefs_.ranges())) {}

  CMapCode Lookup(ByteSpan text) const override {
    if (text.empty()) return {};
    // No code is longer than the longest codespace range, whatever the mappings say.
    const ByteSpan key = text.first(std::min(text.size(), longest_code_));
    if (const auto match = mappings_.Find(key)) return Describe(*match);
    if (auto match = notdefs_.Find(key)) {
      // Describe adds the position to the value, but a notdef range gives one CID to all its
      // codes. With CID 1 and position 5, the result would otherwise be CID 6.
      match->position = 0;
      return Describe(*match);
    }
    // The kind stays kNotdef and the value 0. When a two-byte code is due and one byte is left,
    // the length is cut to 1, so Decode does not run past the text.
    CMapCode unmapped;
    unmapped.length = static_cast<uint8_t>(std::min(UnmappedLength(text), text.size()));
    unmapped.code = ReadBigEndianCode(text.first(unmapped.length));
    return unmapped;
  }

  size_t CodeLength(ByteSpan text) const override {
    if (text.empty()) return 0;
    // Without codespaces, only the mappings tell how long a code is.
    if (codespaces_.empty()) return Lookup(text).length;
    // As for a lookup, the code may be as long as the longest codespace range.
    const ByteSpan key = text.first(std::min(text.size(), longest_code_));
    if (const auto match = notdefs_.Find(key)) return match->range->codes.length;
    return std::min(UnmappedLength(key), text.size());
  }

  void CopyTo(CMapBuilder& builder) const override {
    for (const CodeRange& codes : codespaces_) builder.AddCodespace(codes);
    // String offsets count from this map's store, so the store goes along for AddCopy to read
    // from.
    for (const CMapRange& range : mappings_.ranges()) builder.AddCopy(range, strings_);
    for (const CMapRange& range : notdefs_.ranges()) builder.AddCopy(range, strings_);
  }

  bool HasOnlyOneByteCodes() const override { return only_one_byte_codes_; }

 private:
  // Without codespaces, codes are as long as the mappings make them.
  static size_t LongestCode(const Vector<CodeRange>& codespaces) {
    size_t longest = 0;
    for (const CodeRange& codes : codespaces) longest = std::max<size_t>(longest, codes.length);
    return longest ? longest : kLongestCode;
  }

  // Without codespaces, a code that no range maps is one byte long too.
  static bool AreOneByte(const Vector<CodeRange>& codespaces, const Vector<CMapRange>& mappings,
                         const Vector<CMapRange>& notdefs) {
    const auto one_byte = [](const CMapRange& range) { return range.codes.length == 1; };
    return std::all_of(codespaces.begin(), codespaces.end(),
                       [](const CodeRange& codes) { return codes.length == 1; }) &&
           std::all_of(mappings.begin(), mappings.end(), one_byte) &&
           std::all_of(notdefs.begin(), notdefs.end(), one_byte);
  }

  CMapCode Describe(const RangeTable::Match& match) const {
    const RangeTarget& target = match.range->target;
    CMapCode result;
    result.code = match.code;
    result.length = match.range->codes.length;
    result.font = target.font;
    result.kind = target.kind;
    result.value = target.value + match.position;
    if (target.kind == CMapValueKind::kString) {
      // This is the string of the range's first code; WriteValue adds the position, held in value,
      // to its last bytes.
      result.string = ByteSpan(strings_).subspan(target.string_offset, target.size);
    } else {
      result.value_length = static_cast<uint8_t>(target.size);
    }
    return result;
  }

  // The length of the codespace range that matches the most leading bytes; among equals, the
  // shortest (ISO 32000-1, 9.7.6.3).
  size_t UnmappedLength(ByteSpan text) const {
    // Starting from the greatest length lets a shorter range win at a count of 0. With ranges 00
    // to 80 and 8140 to 9FFC, the bytes 81 20 match one byte of the second, giving 2; FF FF
    // matches neither, and the shorter range gives 1.
    size_t best_length = codespaces_.empty() ? 1 : kLongestCode;
    size_t best_count = 0;
    for (const CodeRange& codes : codespaces_) {
      const size_t count = codes.MatchingBytes(text);
      if (count > best_count || (count == best_count && codes.length < best_length)) {
        best_count = count;
        best_length = codes.length;
      }
    }
    return best_length;
  }

  Vector<CodeRange> codespaces_;
  RangeTable mappings_;
  RangeTable notdefs_;
  Bytes strings_;
  size_t longest_code_;
  bool only_one_byte_codes_;
};

}  // namespace

void CMapBuilder::AddCodespace(const CodeRange& codes) {
  Require(codespaces_.size() < limits::kCMapCodespaces, kErrCorruptCMap);
  codespaces_.push_back(codes);
}

void CMapBuilder::AddCIDs(const CodeRange& codes, uint32_t first_cid) {
  Add({codes, {.value = first_cid, .size = 2, .kind = CMapValueKind::kCID}});
}

void CMapBuilder::AddNotdef(const CodeRange& codes, uint32_t cid) {
  Add({codes, {.value = cid, .size = 2, .kind = CMapValueKind::kNotdef}});
}

void CMapBuilder::AddDestinations(const CodeRange& codes, ByteSpan first_destination) {
  RangeTarget target{.size = static_cast<uint32_t>(first_destination.size())};
  if (first_destination.size() <= kLongestCode) {
    target.kind = CMapValueKind::kCharCode;
    target.value = ReadBigEndianCode(first_destination);
  } else {
    // The offset stays 0: for AddCopy, the destination itself is the store that holds the string.
    target.kind = CMapValueKind::kString;
  }
  AddCopy({codes, target}, first_destination);
}

void CMapBuilder::AddCopy(CMapRange range, ByteSpan strings) {
  if (range.target.kind == CMapValueKind::kString) {
    const ByteSpan string = strings.subspan(range.target.string_offset, range.target.size);
    Require(strings_.size() + string.size() <= limits::kCMapStringBytes, kErrCorruptCMap);
    range.target.string_offset = static_cast<uint32_t>(strings_.size());
    strings_.Append(string);
  }
  Add(range);
}

void CMapBuilder::Add(CMapRange range) {
  const CodeRange& codes = range.codes;
  const bool is_notdef = range.target.kind == CMapValueKind::kNotdef;
  // Rows share all bytes but the last. 8140 to 82FC passes, as each row runs from 40 to FC; 81FC
  // to 8240 would run from FC down to 40, and raises the error unless it is a notdef range.
  const bool one_row = codes.first >> 8 == codes.last >> 8;
  Require(is_notdef || one_row || (codes.first & 0xFF) <= (codes.last & 0xFF), kErrCorruptCMap);

  Vector<CMapRange>& table = is_notdef ? notdefs_ : mappings_;
  Require(table.size() < limits::kCMapRanges, kErrCorruptCMap);
  // A copied range also takes the builder's current font number, not the one it came with.
  range.target.font = font_;
  table.push_back(range);
}

// Moves the tables out of the builder, hence the call on an rvalue.
Ref<PDCMap> CMapBuilder::Compile() && {
  return MakeRef<ParsedCMap>(std::move(codespaces_), std::move(mappings_), std::move(notdefs_),
                             std::move(strings_), bound_);
}

}  // namespace zolf
