/*
 * Answers questions about text whose codes have one byte or several: where the next break is,
 * where the last code begins, what class the first character has. ByteEncoder takes each byte for
 * a code. CMapEncoder walks the text with a CMap and asks its subclass for the class of a code's
 * value, which CIDEncoder looks up in a collection's table and UnicodeEncoder derives from the
 * UTF-16 that the code maps to.
 */
#include "cmap/text_encoder.h"

#include <algorithm>
#include <cstring>

#include "cmap/collections.h"
#include "values/encoding/char_class.h"

namespace zolf {
namespace {

constexpr uint32_t kOrdinaryClasses = kCharLetter | kCharDigit | kCharPunctuation | kCharSpace;

class ByteEncoder final : public PDTextEncoder {
 public:
  TextBreak FindBreak(ByteSpan& text, BreakMode mode) const override {
    if (mode == BreakMode::kNone) {
      text = text.first(0);
      return {};
    }
    const auto found = std::find(text.begin(), text.end(), mode == BreakMode::kTab ? '\t' : ' ');
    const TextBreak result{static_cast<size_t>(found - text.begin()),
                           found == text.end() ? nullptr : &*found};
    // Passes the break too: "ab cd" has 2 codes before the space and leaves "cd". Without a break
    // the offset would be one past the end, which the minimum prevents.
    text = text.subspan(std::min(result.codes_before + 1, text.size()));
    return result;
  }

  size_t LastCodeOffset(ByteSpan text) const override { return text.empty() ? 0 : text.size() - 1; }
  uint32_t ClassOf(ByteSpan) const override { return 1; }
  // The text must hold at least one byte, here and in IsCarriageReturn.
  bool IsSpace(ByteSpan text) const override { return text[0] == ' '; }
  bool IsCarriageReturn(ByteSpan text) const override { return text[0] == '\r'; }
  bool IsBreakOpportunity(ByteSpan) const override { return true; }
  bool IsOrdinary(ByteSpan) const override { return true; }
};

// Subclasses say what class a code's value has.
class CMapEncoder : public PDTextEncoder {
 public:
  explicit CMapEncoder(Ref<PDCMap> cmap) : cmap_(std::move(cmap)) {}

  TextBreak FindBreak(ByteSpan& text, BreakMode mode) const override {
    if (mode == BreakMode::kNone) text = text.first(0);
    TextBreak result;
    for (; !text.empty(); ++result.codes_before) {
      // Kept from before PassBreak, which moves the text. The break itself leaves the loop
      // uncounted.
      const uint8_t* position = text.data();
      if (!PassBreak(text, mode)) continue;
      result.position = position;
      break;
    }
    return result;
  }

  size_t LastCodeOffset(ByteSpan text) const override {
    size_t offset = 0;
    // Code lengths follow from the leading bytes, so the last code is found only by a walk from
    // the front. The walk needs CodeLength to give at least 1.
    for (ByteSpan rest = text; !rest.empty(); rest = rest.subspan(cmap_->CodeLength(rest)))
      offset = text.size() - rest.size();
    return offset;
  }

  uint32_t ClassOf(ByteSpan text) const override { return ClassOfValue(cmap_->Lookup(text)); }
  bool IsSpace(ByteSpan text) const override { return ClassOf(text) & kCharSpace; }
  bool IsCarriageReturn(ByteSpan) const override { return false; }
  bool IsBreakOpportunity(ByteSpan text) const override {
    return ClassOf(text) >= kCharBreakOpportunity;
  }
  bool IsOrdinary(ByteSpan text) const override { return ClassOf(text) & kOrdinaryClasses; }

 private:
  virtual uint32_t ClassOfValue(const CMapCode& code) const = 0;

  // Whether the first code is a break; moves the text past it. A space is found by the class of
  // the code's value, stepping as the codespaces split the text; a tab or word space by the code
  // itself, stepping as the mappings do.
  bool PassBreak(ByteSpan& text, BreakMode mode) const {
    if (mode == BreakMode::kSpace) {
      const bool is_space = ClassOfValue(cmap_->Lookup(text)) & kCharSpace;
      text = text.subspan(cmap_->CodeLength(text));
      return is_space;
    }
    const CMapCode code = cmap_->Decode(text);
    // The length keeps a two-byte code 0x0020 from passing for the one-byte space 0x20.
    return code.length == 1 && code.code == (mode == BreakMode::kTab ? '\t' : ' ');
  }

  Ref<PDCMap> cmap_;
};

class CIDEncoder final : public CMapEncoder {
 public:
  CIDEncoder(Ref<PDCMap> cmap, std::span<const CIDClassRange> classes)
      : CMapEncoder(std::move(cmap)), classes_(classes) {}

 private:
  uint32_t ClassOfValue(const CMapCode& code) const override {
    if (classes_.empty()) return kCharUnclassified;
    // Finds the first range that does not end below the CID, which may still begin above it. With
    // ranges 1 to 94 and 100 to 120, CID 97 arrives at the second and gets 0.
    const auto range =
        std::partition_point(classes_.begin(), classes_.end(),
                             [&](const CIDClassRange& r) { return r.last < code.value; });
    return range != classes_.end() && range->first <= code.value ? range->flags : 0;
  }

  std::span<const CIDClassRange> classes_;
};

class UnicodeEncoder final : public CMapEncoder {
 public:
  using CMapEncoder::CMapEncoder;

  size_t Length(const uint8_t* text) const override {
    // Counts two-byte units up to one whose bytes are both zero. A single zero byte ends nothing,
    // since 00 41 begins with one.
    size_t units = 0;
    while (text && (text[2 * units] != 0 || text[2 * units + 1] != 0)) ++units;
    return units;
  }

 private:
  uint32_t ClassOfValue(const CMapCode& code) const override {
    const auto class_of = [](uint32_t unit) {
      return EncCharClassSimple(static_cast<char16_t>(unit));
    };
    if (code.kind == CMapValueKind::kCharCode) {
      if (code.value_length < 2) return 0;
      // A four-byte value holds two units, and the classes of both are joined: 0x00410020 is
      // classed as 0x0041 and 0x0020. The cast in class_of keeps just the low unit.
      return class_of(code.value) | (code.value_length == 4 ? class_of(code.value >> 16) : 0);
    }
    if (code.kind != CMapValueKind::kString) return kCharUnclassified;
    Bytes text(code.ValueSize());
    code.WriteValue(text.data());
    uint32_t classes = 0;
    // Takes whole units only, so an odd byte at the end is left out.
    for (size_t i = 0; i + 1 < text.size(); i += 2) classes |= class_of(text[i] << 8 | text[i + 1]);
    return classes;
  }
};

}  // namespace

size_t PDTextEncoder::Length(const uint8_t* text) const {
  return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
}

Ref<PDTextEncoder> PDEncodeNewByteEncoder() { return MakeRef<ByteEncoder>(); }

Ref<PDTextEncoder> PDEncodeNewCIDEncoder(Ref<PDCMap> cmap, std::string_view collection) {
  // A collection that is not one of the four has no classes, and each of its codes then counts as
  // kCharUnclassified.
  return MakeRef<CIDEncoder>(std::move(cmap), EncOrderingCIDClasses(collection));
}

Ref<PDTextEncoder> PDEncodeNewUnicodeEncoder(Ref<PDCMap> to_unicode) {
  return MakeRef<UnicodeEncoder>(std::move(to_unicode));
}

}  // namespace zolf
