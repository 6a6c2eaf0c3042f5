/*
 * Appends problems to a document's log and hands them back by index. Texts are kept in UTF-8
 * whatever encoding they came in, and turned into the host's when read. The two functions that
 * note handled problems swallow their own failures, so that logging cannot stop the operation it
 * reports on.
 */
#include "document/error_log.h"

#include <cstdio>
#include <cstring>

#include "document/document.h"
#include "document/text_strings.h"
#include "runtime/error.h"
#include "zolf/host_text.h"

using namespace zolf;

namespace zolf {

void PDDocErrLogAdd(PDDoc doc, KSErrorCode code, const char* text) {
  PDDocErrLogAddText(doc, code, TextPtr(KSTextFromEncoded(text, PDGetHostEncoding())).get());
}

void PDDocErrLogAddText(PDDoc doc, KSErrorCode code, KSText text) {
  doc->errors.entries.push_back({code, text ? std::optional(Utf8Of(text)) : std::nullopt});
}

void PDDocLogHandled(PDDoc doc, KSErrorCode code, const char* file, int line) {
  if (!doc) return;
  Try([&] { PDDocErrLogAdd(doc, code, HandlerLine(file, line, code).text); });
}

void PDDocLogKeptDamage(CosDoc cos, CosObj stream, KSErrorCode code) {
  const PDDoc doc = FindDocument(cos);
  if (!doc) return;
  Try([&] {
    // The insertion itself is the test: a second report of the same stream, or of null, finds it
    // present and ends here.
    if (!doc->errors.kept_damage.insert(stream).second) return;
    char text[80] = "decoded in full, but the check value is wrong";
    if (stream) {
      // With a ten-digit number the text takes 64 characters, which fits the buffer with its
      // terminator.
      std::snprintf(text, sizeof text, "object %u: decoded in full, but the check value is wrong",
                    static_cast<unsigned>(CosObjGetID(stream)));
    }
    PDDocErrLogAdd(doc, code, text);
  });
}

}  // namespace zolf

int32_t PDDocErrLogCount(PDDoc doc) {
  return Guard([&] { return static_cast<int32_t>(Checked(doc).errors.entries.size()); });
}

int32_t PDDocErrLogGet(PDDoc doc, int32_t index, KSErrorCode* code, char* buffer,
                       int32_t buffer_size) {
  return Guard([&] {
    // Comes before the index check, so a call with no room gets 0 even for a bad index.
    if (!buffer || buffer_size < 1) return 0;
    Require(index >= 0 && index < PDDocErrLogCount(doc), kErrBadParameter);
    const ErrorLog::Entry& entry = doc->errors.entries[index];
    if (code) *code = entry.code;
    // An entry without text leaves the caller's buffer as it was.
    if (!entry.text) return 0;
    buffer[0] = '\0';
    return CopyOut(ToHostText(TextFromUtf8(*entry.text).get()), buffer, buffer_size);
  });
}

void PDDocErrLogClear(PDDoc doc) {
  Guard([&] { Checked(doc).errors.Clear(); });
}
