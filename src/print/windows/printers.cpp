/*
 * Finds a printer by name and parses its description file into a PrinterDescription. FindPrinter
 * goes through the folders that PrinterFolders lists, reads the first usable match and hands its
 * text to ReadPrinterDescription, which splits it into lines and has Apply store one key at a
 * time. The value parsers raise on text that does not read, so a caller gets a whole description
 * or an error, never half of one. Nothing is kept between calls: each lookup lists the folders and
 * reads the file again.
 */
#include "print/windows/printers.h"

#include <array>
#include <charconv>

#include "io/plain_files.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/setup.h"
#include "values/encoding/unicode.h"

namespace zolf::print {
namespace {

constexpr std::string_view kPrintersFolder = "Printers";
constexpr std::string_view kExtension = ".printer";

// Carriage returns count as blanks, so files with CRLF line ends read like the others. The result
// is a view into the caller's text and lives no longer than it.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Whole numbers separated by blanks; exactly `count` of them.
template <size_t count>
std::array<int32_t, count> Numbers(std::string_view value) {
  std::array<int32_t, count> out{};
  for (size_t i = 0; i < count; ++i) {
    value = Trim(value);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out[i]);
    // An empty value, text that is no number and a number beyond 32 bits all end here with the
    // same error.
    Require(error == std::errc() && end != value.data(), kErrBadParameter);
    value.remove_prefix(static_cast<size_t>(end - value.data()));
  }
  // Whatever follows the last number is refused: "1 2 3" does not read as a pair.
  Require(Trim(value).empty(), kErrBadParameter);
  return out;
}

void Pair(std::string_view value, int32_t& first, int32_t& second) {
  const std::array<int32_t, 2> both = Numbers<2>(value);
  first = both[0];
  second = both[1];
}

// The words are matched exactly, in lower case; "Yes" raises rather than counting as no.
bool Switch(std::string_view value) {
  if (value == "yes" || value == "true" || value == "1") return true;
  Require(value == "no" || value == "false" || value == "0", kErrBadParameter);
  return false;
}

// A whole number beyond 16 bits, such as 40000, raises kErrNumberOutOfRange; text that is no
// number raises kErrBadParameter from Numbers.
int16_t Short(std::string_view value) {
  const int32_t n = Numbers<1>(value)[0];
  Require(n >= INT16_MIN && n <= INT16_MAX, kErrNumberOutOfRange);
  return static_cast<int16_t>(n);
}

Bytes Hex(std::string_view value) {
  Bytes out;
  // The first digit of a byte waits here for its second; -1 means that none waits. Blanks may
  // stand anywhere, even inside a byte: "4 1f0" gives 0x41, 0xF0.
  int high = -1;
  for (const char c : value) {
    if (c == ' ' || c == '\t') continue;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      // Setting bit 0x20 turns a capital into its small letter: 'F' (0x46) becomes 'f' (0x66) and
      // gives 15.
      digit = (c | 0x20) - 'a' + 10;
    } else {
      Raise(kErrBadParameter);
    }
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  // An odd number of digits leaves half a byte over and is refused.
  Require(high < 0, kErrBadParameter);
  return out;
}

// Keys are compared exactly, in lower case. A key given twice keeps the value of its later line.
void Apply(PrinterDescription& p, std::string_view key, std::string_view value) {
  vexel::DeviceDescription& d = p.device;
  if (key == "model") {
    p.model = String(value);
  } else if (key == "passthrough") {
    d.postscript = Switch(value);
  } else if (key == "ppd file") {
    p.ppd_file = String(value);
  } else if (key == "dpi") {
    // One resolution for both directions, or two.
    if (value.find_first_of(" \t", 0) == value.npos) {
      d.dpi_x = d.dpi_y = Numbers<1>(value)[0];
    } else {
      Pair(value, d.dpi_x, d.dpi_y);
    }
  } else if (key == "physical size") {
    Pair(value, d.physical_width, d.physical_height);
  } else if (key == "printable size") {
    Pair(value, d.printable_width, d.printable_height);
  } else if (key == "printable offset") {
    Pair(value, d.offset_x, d.offset_y);
  } else if (key == "planes") {
    d.planes = Numbers<1>(value)[0];
  } else if (key == "bits per pixel") {
    d.bits_per_pixel = Numbers<1>(value)[0];
  } else if (key == "duplex") {
    p.duplex = Switch(value);
  } else if (key == "collation") {
    p.collation = Switch(value);
  } else if (key == "copies") {
    p.copies = Short(value);
    Require(p.copies >= 1, kErrBadParameter);
  } else if (key == "color") {
    p.color = Switch(value) ? 2 : 1;
  } else if (key == "truetype option") {
    p.tt_option = Short(value);
  } else if (key == "scale") {
    p.scale = Short(value);
  } else if (key == "private bytes") {
    p.private_bytes = Hex(value);
  } else if (key == "spool file") {
    p.spool_file = String(value);
  }
}

}  // namespace

Vector<String> PrinterFolders() {
  Vector<String> folders;
  for (const ResourceFolder& folder : CurrentSetup().resource_folders) {
    folders.push_back(folder.path + '/' + String(kPrintersFolder));
  }
  return folders;
}

PrinterDescription ReadPrinterDescription(std::string_view name, std::string_view text) {
  PrinterDescription p;
  p.name = String(name);
  while (!text.empty()) {
    // The last line may lack its newline; find then answers npos, and the text's size stands in as
    // the line's end.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    // Bounded because there is no newline to skip after such a last line, and removing more than
    // the view holds is undefined.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Only a whole line can be a comment: a '#' after a value belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    // The first '=' divides the line, so a value may itself contain one.
    const size_t equals = line.find('=');
    Require(equals != line.npos, kErrBadParameter);
    Apply(p, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  if (p.model.empty()) p.model = p.name;
  // A page that the device cannot hold is refused when the device is made.
  return p;
}

std::optional<PrinterDescription> FindPrinter(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  const String wanted = Utf16ToUtf8(name) + String(kExtension);
  for (const String& folder : PrinterFolders()) {
    for (const String& path : ListPlainFiles(folder)) {
      const std::string_view file = std::string_view(path).substr(folder.size() + 1);
      if (file != std::string_view(wanted)) continue;
      const std::optional<Bytes> text = ReadPlainFile(path, limits::kPrinterDescriptionBytes);
      // A file that cannot be read lets the search go on to the next folder, but one that reads
      // and does not parse raises and ends it.
      if (!text) continue;
      PrinterDescription p =
          ReadPrinterDescription(file.substr(0, file.size() - kExtension.size()), AsChars(*text));
      p.folder = folder;
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace zolf::print
