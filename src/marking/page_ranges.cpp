#include "marking/page_ranges.h"

#include <cstring>
#include <optional>

#include "runtime/error.h"
#include "runtime/memory.h"

namespace zolf {
namespace {

// Longer than this, a lone item is refused, whatever it holds.
constexpr size_t kMaxLoneItem = 10;
constexpr size_t kMaxText = 0x7fffffff;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ',' || c == ';'; }

struct Item {
  std::optional<int64_t> first;
  bool dash = false;
  std::optional<int64_t> last;
};

// One item between separators: a number, "n-m" or "n-", with spaces and tabs around the parts.
Item ParseItem(std::string_view item) {
  Item parsed;
  size_t at = 0;
  const auto skip = [&] {
    while (at < item.size() && IsSpace(item[at])) ++at;
  };
  const auto number = [&]() -> std::optional<int64_t> {
    if (at == item.size() || !IsDigit(item[at])) return std::nullopt;
    int64_t value = 0;
    // Past any page count; more digits do not change the answer.
    for (; at < item.size() && IsDigit(item[at]); ++at) {
      value = std::min<int64_t>(value * 10 + (item[at] - '0'), int64_t{1} << 40);
    }
    return value;
  };
  skip();
  if (at == item.size()) return parsed;
  parsed.first = number();
  Require(parsed.first.has_value());  // a "-" at the start, or a stray character
  skip();
  if (at < item.size()) {
    Require(item[at] == '-');  // a second number without "-", or a stray character
    parsed.dash = true;
    ++at;
    skip();
    parsed.last = number();
    skip();
    Require(at == item.size());  // "--", a number after a range, or a stray character
  }
  return parsed;
}

}  // namespace

Vector<WatermarkPageRange> ParsePageRanges(std::string_view text, int32_t count, int32_t selector) {
  Vector<WatermarkPageRange> ranges;
  for (const char c : text) {
    Require(IsDigit(c) || IsSpace(c) || IsSeparator(c) || c == '-');
  }
  size_t start = 0;
  // Every item becomes a range, however many the text has. Stopping at a fixed number of items
  // would leave out pages the user typed and still answer as if the text had been read whole.
  while (true) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const bool last_item = end == text.size();
    const std::string_view raw = text.substr(start, end - start);
    if (last_item && ranges.empty()) Require(raw.size() <= kMaxLoneItem);
    const Item item = ParseItem(raw);
    if (!item.first) {
      Require(!last_item);  // an empty last item
      ranges.push_back({-1, -1, selector});
    } else {
      Require(*item.first >= 1 && *item.first <= count);
      const auto first = static_cast<int32_t>(*item.first - 1);
      int32_t last = first;
      if (item.dash && item.last) {
        // Only the text's last item refuses a last page of 0; before a separator, "n-0" runs to the
        // end as "n-" does.
        Require(*item.last <= count && (*item.last >= 1 || !last_item));
        last = static_cast<int32_t>(*item.last - 1);
      } else if (item.dash) {
        last = last_item ? count - 1 : -1;
      }
      ranges.push_back({first, last, selector});
    }
    if (last_item) break;
    start = end + 1;
  }
  return ranges;
}

namespace {

int32_t HandOut(const Vector<WatermarkPageRange>& found, WatermarkPageRange** ranges) {
  Require(found.size() <= static_cast<size_t>(INT32_MAX), kErrNumberOutOfRange);
  if (ranges) {
    *ranges = nullptr;
    if (!found.empty()) {
      auto* block = static_cast<WatermarkPageRange*>(
          KSmallocOrRaise(found.size() * sizeof(WatermarkPageRange)));
      std::memcpy(block, found.data(), found.size() * sizeof(WatermarkPageRange));
      *ranges = block;
    }
  }
  return static_cast<int32_t>(found.size());
}

}  // namespace

int32_t PDCDParsePageRanges(const char* text, WatermarkPageRange** ranges, int32_t count,
                            int32_t selector) {
  if (ranges) *ranges = nullptr;
  if (!text) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return 0;
  }
  const std::string_view view(text, strnlen(text, kMaxText));
  if (view.empty()) return 0;
  return HandOut(ParsePageRanges(view, count, selector), ranges);
}

int32_t PDCDParsePageRangesText(KSText text, WatermarkPageRange** ranges, int32_t count,
                                int32_t selector) {
  if (ranges) *ranges = nullptr;
  if (!text || KSTextIsEmpty(text)) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return 0;
  }
  Block<char> utf8(static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8)));
  Require(utf8.get(), kErrNoMemory);
  return PDCDParsePageRanges(utf8.get(), ranges, count, selector);
}

}  // namespace zolf
