/*
 * Reads two font switches from an INI file in the resource folders into the calling thread's slot.
 * The file is located, read up to a size limit and then scanned from the start once for each key.
 * With no file or no key, a switch becomes false.
 */
#include "print/windows/font_settings.h"

#include <algorithm>
#include <optional>

#include "fonts/printing/conversion.h"
#include "io/plain_files.h"
#include "runtime/limits.h"
#include "runtime/setup.h"
#include "runtime/slots.h"

namespace zolf::print {
namespace {

constexpr std::string_view kFileName = "kestgx.ini";
constexpr std::string_view kSection = "WinFntSvr";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Folds ASCII letters only, so section and key names match in any case without regard to locale.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

uint32_t LeadingNumber(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) {
    negative = value[0] == '-';
    value.remove_prefix(1);
  }
  uint64_t n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') break;
    // Clamping at each digit keeps n * 10 within 64 bits however long the number is; "4294967296"
    // yields 4294967295.
    n = std::min<uint64_t>(n * 10 + uint64_t(c - '0'), UINT32_MAX);
  }
  // Negative values become 0, as does text without leading digits, while "12ab" gives 12.
  return negative ? 0 : static_cast<uint32_t>(n);
}

std::optional<String> FirstSettingsFile() {
  for (const ResourceFolder& folder : CurrentSetup().resource_folders) {
    for (const String& path : ListPlainFiles(folder.path)) {
      // The + 1 skips the separator between folder and file name; the comparison is exact,
      // including case.
      if (std::string_view(path).substr(folder.path.size() + 1) == kFileName) return path;
    }
  }
  return std::nullopt;
}

}  // namespace

uint32_t ProfileInt(std::string_view text, std::string_view section, std::string_view key,
                    uint32_t fallback) {
  bool in_section = false;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a newline, so the step past it is capped at the remaining size.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      const bool named = close != line.npos && SameName(Trim(line.substr(1, close - 1)), section);
      // Only the first section of the name counts.
      if (in_section) return fallback;
      in_section = named;
      continue;
    }
    if (!in_section) continue;
    const size_t equals = line.find('=');
    if (equals != line.npos && SameName(Trim(line.substr(0, equals)), key)) {
      // The first matching key wins, and an empty or non-numeric value returns 0 here, not
      // `fallback`.
      return LeadingNumber(Trim(line.substr(equals + 1)));
    }
  }
  return fallback;
}

void PDPrintReadFontSettings() {
  PrintFontSwitches& switches = ThreadSlot<PrintFontSwitches>();
  std::optional<Bytes> text;
  if (const std::optional<String> path = FirstSettingsFile()) {
    text = ReadPlainFile(*path, limits::kPrinterDescriptionBytes);
  }
  // `ini` is a view into `text`, which must outlive both lookups.
  const std::string_view ini = text ? AsChars(*text) : std::string_view();
  switches.T1ToTTDisabled = ProfileInt(ini, kSection, "T1ToTTDisabled", 0) != 0;
  switches.TTToSysPrintDisabled = ProfileInt(ini, kSection, "TTToSysPrintDisabled", 0) != 0;
}

}  // namespace zolf::print
