#include "values/c_strings.h"
#include "values/numbers/print.h"
#include "values/text/text_entries.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

bool NeedsEscape(std::string_view rest) {
  const auto byte = static_cast<uint8_t>(rest[0]);
  if (byte == '%') return rest.size() < 3 || !HexDigitOf(rest[1]) || !HexDigitOf(rest[2]);
  return byte <= ' ' || byte >= '~' || std::string_view("\"#<>\\^`{}").find(rest[0]) != rest.npos;
}

}  // namespace

String KSPercentEscape(std::string_view bytes) {
  String escaped;
  for (; !bytes.empty(); bytes.remove_prefix(1)) {
    escaped += PrintToString(NeedsEscape(bytes) ? "%%%02X" : "%c", static_cast<uint8_t>(bytes[0]));
  }
  return escaped;
}

// A text's UTF-8 form counts up to its first NUL.
String KSPercentEscape(KSText text) {
  const String utf8 = Utf8Of(text);
  return KSPercentEscape(std::string_view(utf8).substr(0, utf8.find('\0')));
}

}  // namespace zolf
