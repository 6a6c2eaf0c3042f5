// From a page to the text of its label, and back.
#include <algorithm>

#include "document/document.h"
#include "document/labels/ranges.h"
#include "document/preferences.h"
#include "document/text_strings.h"
#include "runtime/error.h"

using namespace zolf;

namespace {

// A page that no range holds, or that is outside the document, gets its plain number, so page 4
// gives "5".
TextPtr LabelText(PDDoc doc, int32_t page) {
  const bool has_page = page < PDDocGetNumPages(doc) && page >= 0;
  const auto range = has_page && Prefs().use_page_labels ? RangeHolding(doc, page) : std::nullopt;
  if (!range) return TextFromUtf8(FormatNumeral(atoms::D, int64_t{page} + 1));
  TextPtr text = TextFromPdfString(range->label.prefix);
  // In a range that starts at page 10 with the value 5, page 12 has the value 7.
  const int64_t value = int64_t{range->label.start} + page - range->first;
  KSTextCat(text.get(), TextFromUtf8(FormatNumeral(range->label.style, value)).get());
  return text;
}

// Users may type full-width forms.
String Comparable(TextPtr text) {
  KSTextFilter(text.get(), kKSTextFilterFullWidthToASCII);
  return Utf8Of(text.get());
}

std::string_view Trim(std::string_view text) {
  constexpr char kSpace[] = " \t\n\v\f\r";
  // For text that is all space both searches find nothing: the minimum removes everything, and
  // npos + 1 wraps to 0.
  text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
  return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

// The page of the range, which ends before `end`, that has this label.
int32_t Match(const LabelRange& range, int32_t end, std::string_view text) {
  // The prefix gets the same filtering as the user's text, so that the two can be compared byte by
  // byte.
  const String prefix = Comparable(TextFromPdfString(range.label.prefix));
  if (!text.starts_with(prefix)) return kNoPage;
  const std::string_view numeral = text.substr(prefix.size());
  std::optional<int64_t> value = ParseNumeral(range.label.style, numeral);
  // A label without a number has the value 1, whatever the range's first value.
  if (range.label.style == atoms::None && numeral.empty()) value = 1;
  // The reverse of LabelText: with the prefix "A-", a start of 5 and a first page of 10, "A-7"
  // gives page 12. A number past the range's end is no match.
  const int64_t page = value ? *value - range.label.start + range.first : kNoPage;
  return page >= range.first && page < end ? static_cast<int32_t>(page) : kNoPage;
}

int32_t FindPage(PDDoc doc, std::string_view text) {
  const int32_t page_count = PDDocGetNumPages(doc);
  // If no range holds page 0, the loop is skipped and only plain numbers are tried.
  std::optional<LabelRange> range = Prefs().use_page_labels ? RangeHolding(doc, 0) : std::nullopt;
  const bool has_labels = range.has_value();
  while (range && range->first < page_count) {
    std::optional<LabelRange> next = RangeFrom(doc, range->first + 1);
    // Each range must start after the one before, or the loop might never end. After the reset the
    // current range extends to the last page.
    if (next && next->first <= range->first) next.reset();  // the keys are out of order
    const int32_t page = Match(*range, next ? std::min(next->first, page_count) : page_count, text);
    // Where labels repeat, the earliest range wins.
    if (page != kNoPage) return page;
    range = std::move(next);
  }
  // Viewers show a labelled page's plain number in parentheses.
  if (has_labels && text.starts_with('(') && text.ends_with(')'))
    text = Trim(text.substr(1, text.size() - 2));
  // Plain numbers come last, so a page labelled "3" is found before the third page.
  return Match(LabelRange(), page_count, text);
}

}  // namespace

void PDDocGetLabelForPageNumEx(PDDoc doc, int32_t page, KSText text) {
  Guard([&] { KSTextCopy(text, LabelText(doc, page).get()); });
}

int32_t PDDocGetLabelForPageNum(PDDoc doc, int32_t page, char* buffer, int32_t buffer_size) {
  return Guard(
      [&] { return CopyOut(ToHostText(LabelText(doc, page).get()), buffer, buffer_size); });
}

int32_t PDDocFindPageNumForLabelEx(PDDoc doc, KSText text) {
  return Guard([&] {
    if (!text || KSTextIsEmpty(text)) return kNoPage;
    // The filter changes its text in place, so it gets a duplicate. The string that Trim points
    // into lives until FindPage returns.
    return FindPage(doc, Trim(Comparable(TextPtr(KSTextDup(text)))));
  });
}

int32_t PDDocFindPageNumForLabel(PDDoc doc, const char* text, int32_t length) {
  return Guard([&] {
    return PDDocFindPageNumForLabelEx(doc, FromHostText(CheckedBytes(text, length)).get());
  });
}
