/*
 * Reads a printer description into a flat list of entries, each with a main keyword, an option and
 * a value, in the order of the file. Parsing skips lines it cannot use instead of failing.
 * Invocation and MediaList then search that list from the start.
 */
#include "graphics/print/ppd_file.h"

#include <cstdlib>

#include "io/plain_files.h"
#include "runtime/limits.h"
#include "values/numbers/number_text.h"

namespace zolf::vexel {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<PpdFile> PpdFile::Read(std::string_view path) {
  const std::optional<Bytes> bytes = ReadPlainFile(String(path), limits::kPpdFileBytes);
  if (!bytes) return std::nullopt;
  return Parse(AsChars(*bytes));
}

// Each entry is "*Main Option/Translation: value", the value quoted over any number of lines.
PpdFile PpdFile::Parse(std::string_view text) {
  PpdFile file;
  size_t at = 0;
  while (at < text.size()) {
    // Either character ends a line, so CR LF yields an extra empty line, which the length test
    // below drops.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(1, colon - 1);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
    Entry entry;
    const size_t space = key.find_first_of(" \t");
    // Without an option the position is npos, so the whole key is the main keyword and the option
    // stays empty.
    entry.main = String(key.substr(0, space));
    if (space != std::string_view::npos) {
      std::string_view option = key.substr(space + 1);
      while (!option.empty() && IsSpace(option.front())) option.remove_prefix(1);
      // Only the part before the slash is kept: "Letter/US Letter" gives "Letter".
      entry.option = String(option.substr(0, option.find('/')));
    }
    if (!value.empty() && value.front() == '"') {
      // The offset is into the whole text, not the line, because the closing quote may be many
      // lines further on. If there is none, the value runs to the end of the text.
      const size_t start = static_cast<size_t>(value.data() + 1 - text.data());
      const size_t close = text.find('"', start);
      const size_t stop = close == std::string_view::npos ? text.size() : close;
      entry.value = String(text.substr(start, stop - start));
      // Resumes after the closing quote of a value that spans lines; for one that closes on its
      // own line, the start of the next line is already further on.
      at = std::max(at, stop + 1);
    } else {
      entry.value = String(value);
    }
    file.entries_.push_back(std::move(entry));
  }
  return file;
}

std::optional<String> PpdFile::Invocation(std::string_view main, std::string_view option) const {
  for (const Entry& entry : entries_) {
    // The first matching entry wins when the file repeats an option.
    if (entry.main == main && entry.option == option) return entry.value;
  }
  return std::nullopt;
}

Ref<ValueArray> PpdFile::MediaList() const {
  Ref<ValueArray> list = NewPrintArray();
  for (const Entry& entry : entries_) {
    if (entry.main != "PaperDimension") continue;
    size_t used = 0;
    const char* const value = entry.value.c_str();
    const double width = KSCheckedStrtod(value, &used);
    // Reads on from where the width stopped: "612 792" gives width 612 and height 792.
    const double height = KSCheckedAtof(value + used);
    // Skips sizes that are zero, negative or NaN.
    if (!(width > 0) || !(height > 0)) continue;
    Ref<ValueDict> medium = NewPrintDict();
    PrintPutNumber(*medium, "Width", width);
    PrintPutNumber(*medium, "Height", height);
    PrintPutString(*medium, "Selector", entry.option);
    list->items.push_back(Ref<const ValueDict>(medium));
  }
  return list;
}

}  // namespace zolf::vexel
