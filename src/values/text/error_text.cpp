// Error messages as texts.

#include <utility>

#include "runtime/error_messages.h"
#include "runtime/slots.h"
#include "values/encoding/unicode.h"
#include "values/text/text_argument.h"
#include "values/text/text_entries.h"
#include "values/text/text_ptr.h"
#include "values/text/text_record.h"

namespace zolf {
namespace {

constexpr int32_t kMessageBytes = 256;

struct RaisedMessages {
  static constexpr Layer kLayer = Layer::kValues;
  Map<std::pair<uint16_t, String>, KSErrorCode> codes;
};

KSErrorCode CodeForMessage(uint16_t severity, TextPtr text) {
  const String& message = Asserted(text.get(), "text").Encoded(host_encoding_hook());
  KSErrorCode& code = ThreadSlot<RaisedMessages>().codes[{severity, message}];
  if (code == kNoError) code = KSRegisterErrorString(severity, message.c_str());
  return code;
}

}  // namespace

void KSTextRaiseAsError(uint16_t severity, KSText text) {
  const KSErrorCode code = CodeForMessage(severity, TextPtr(text));
  Raise(code);
}

}  // namespace zolf

using namespace zolf;

void KSGetErrorStringKSText(KSErrorCode code, KSText text) {
  Guard([&] {
    char message[kMessageBytes] = {};
    KSGetErrorString(code, message, kMessageBytes);
    if (!HasByteOrderMark(message)) {
      KSTextSetScriptText(text, message, kKSScriptRoman);
      return;
    }
    // UTF-16 after its mark, up to its first zero unit. It is no PDF text string: a leading
    // escape is a character of the message, not the start of a language.
    if (message[0] == '\xFF') {
      for (size_t at = 2; at + 1 < sizeof message; at += 2) std::swap(message[at], message[at + 1]);
    }
    KSTextSetSizedUnicode(text, message + 2, kKSUTF16BigEndian, kMessageBytes - 2);
  });
}

KSErrorCode KSRegisterErrorStringKSText(uint16_t severity, KSText message) {
  return Guard([&] {
    if (!message || KSTextIsEmpty(message)) return KSRegisterErrorString(severity, nullptr);
    // Its length is known, so a unit whose low byte is zero stays within the message.
    return RegisterErrorMessage(severity, ToBigEndian(u'\uFEFF' + message->Unicode()));
  });
}
