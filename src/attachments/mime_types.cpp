/*
 * Turns a file extension into a MIME type and a type back into an extension, without regard to
 * ASCII case. MimeOfExtension tries the built-in table first and turns to the system's list only
 * for an extension that the table lacks, so the file is not read until then. That list is parsed
 * once into a map which all later lookups share. The results are views into the table or the map,
 * both of which last as long as the process, so callers need not copy them.
 */
#include "attachments/mime_types.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/file.h"
#include "runtime/limits.h"

namespace zolf::attachments {
namespace {

// Both views point at string literals, which is why the lookups can hand them out without copying.
struct Row {
  std::string_view extension;
  std::string_view type;
};

// In this order, so that the first row of a type gives its usual extension.
constexpr std::array<Row, 60> kTable = {{
    {"3g2", "video/3gpp2"},
    {"3gp", "video/3gpp"},
    {"AIFF", "audio/x-aiff"},
    {"au", "audio/basic"},
    {"AVI", "video/x-msvideo"},
    {"BIN", "application/x-macbinary"},
    {"bmp", "image/bmp"},
    {"CLASS", "application/octet-stream"},
    {"doc", "application/msword"},
    {"DOC", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"EPS", "application/postscript"},
    {"EXE", "application/octet-stream"},
    {"fdf", "application/vnd.fdf"},
    {"GIF", "image/gif"},
    {"gif", "image/gif"},
    {"GZ", "application/x-gzip"},
    {"html", "text/html"},
    {"HTML", "text/html"},
    {"HQX", "application/mac-binhex40"},
    {"JPG", "image/jpeg"},
    {"JPEG", "image/jpeg"},
    {"JS", "application/javascript"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/x-m4v"},
    {"MOV", "video/quicktime"},
    {"MOOV", "video/quicktime"},
    {"MP3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"MPEG", "video/mpeg"},
    {"MPG", "video/mpeg"},
    {"pct", "image/pict"},
    {"PDF", "application/pdf"},
    {"png", "image/png"},
    {"PICT", "image/pict"},
    {"PPT", "application/mspowerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"PS", "application/postscript"},
    {"QT", "video/quicktime"},
    {"QTVR", "video/quicktime"},
    {"RTF", "text/richtext"},
    {"script", "text/html"},
    {"SIT", "application/x-stuffit"},
    {"svg", "image/svg+xml"},
    {"TAR", "application/x-tar"},
    {"TIF", "image/tiff"},
    {"text", "text/plain"},
    {"TEXT", "text/plain"},
    {"TXT", "text/plain"},
    {"WAV", "audio/x-wav"},
    {"WRL", "x-world/x-vrml"},
    {"XBM", "image/x-xbm"},
    {"XL", "application/excel"},
    {"XLS", "application/excel"},
    {"XLS", "application/excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"XML", "text/xml"},
    {"CSS", "text/css"},
    {"Z", "application/x-compress"},
    {"ZIP", "application/zip"},
}};

// The list of types that the system keeps (media-types): "type ext ext ...", "#" to the line's
// end a comment.
constexpr const char* kSystemTypesPath = "/etc/mime.types";

// Changes A to Z only and ignores the locale; bytes outside ASCII stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Gives the form of the map's keys: both ReadLine and the lookup must go through it, or an
// extension written in capitals would not be found.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

// Leaves out the newline, at which ReadSystemTypes has already split. The carriage return counts
// as blank so that it does not stick to the last extension of a line that ends in CR LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Lower-cased extension to type; the first line that lists an extension wins.
using SystemTypes = std::unordered_map<std::string, std::string>;

// The first word is the type and each later one an extension: "image/x-foo foo FO # note" adds foo
// and fo, both for image/x-foo. A line with a type alone adds nothing.
void ReadLine(std::string_view line, SystemTypes& types) {
  line = line.substr(0, line.find('#'));
  std::string_view type;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    // Only blanks were left before the line's end, so there is no further word.
    if (start == at) break;
    const std::string_view word = line.substr(start, at - start);
    if (type.empty()) {
      type = word.substr(0, limits::kMimeTypeLength);
    } else {
      // emplace leaves an existing key alone, which is what makes the first line win.
      types.emplace(Lowered(word), std::string(type));
    }
  }
}

// An absent, unreadable or oversized file gives an empty map and no error, so lookups then rest on
// the table alone.
SystemTypes ReadSystemTypes() {
  SystemTypes types;
  platform::OpenFile file;
  uint64_t size = 0;
  if (file.Open(kSystemTypesPath, platform::OpenFile::Access::kRead) != 0 ||
      file.GetSize(size) != 0 || size > limits::kMimeTypesFileSize) {
    return types;
  }
  std::string data(size, '\0');
  size_t done = 0;
  if (file.Read(0, {reinterpret_cast<uint8_t*>(data.data()), data.size()}, done) != 0) {
    return types;
  }
  // Cuts off the zero bytes at the end when fewer bytes were read than the size promised.
  data.resize(done);
  std::string_view rest = data;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    ReadLine(rest.substr(0, end), types);
    // The last line may lack its newline. npos + 1 would wrap round to 0 and give the same rest
    // again without end, so that case is handled apart.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return types;
}

// Read once a process; the list does not change while it runs.
const SystemTypes& TheSystemTypes() {
  // Never deleted, so views into its strings stay valid even while the process shuts down. The
  // static's initialisation runs once, also when several threads arrive together.
  static const SystemTypes* types = new SystemTypes(ReadSystemTypes());
  return *types;
}

}  // namespace

std::optional<std::string_view> MimeFromTable(std::string_view extension) {
  for (const Row& row : kTable) {
    if (SameIgnoringCase(row.extension, extension)) return row.type;
  }
  return std::nullopt;
}

// The extension comes back as the table spells it: "image/jpeg" gives "JPG", whose row stands
// before "JPEG". Moving rows of the same type changes this result.
std::optional<std::string_view> ExtensionFromTable(std::string_view type) {
  for (const Row& row : kTable) {
    if (SameIgnoringCase(row.type, type)) return row.extension;
  }
  return std::nullopt;
}

std::optional<std::string_view> MimeOfExtension(std::string_view extension) {
  if (extension.empty()) return std::nullopt;
  // The table wins over the system's list: "PNG" gives "image/png" whatever that file says.
  if (auto type = MimeFromTable(extension)) return type;
  const SystemTypes& types = TheSystemTypes();
  const auto found = types.find(Lowered(extension.substr(0, limits::kMimeExtensionLength)));
  if (found == types.end()) return std::nullopt;
  return std::string_view(found->second);
}

}  // namespace zolf::attachments
