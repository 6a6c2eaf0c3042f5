#include "runtime/error_messages.h"

#include <algorithm>
#include <cstring>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

constexpr uint32_t kRegisteredSystem = 12;

struct Message {
  uint16_t system;
  uint16_t number;
  const char* text;
};

constexpr Message kMessages[] = {
#include "runtime/error_messages.inc"
};

struct ThreadMessages {
  static constexpr Layer kLayer = Layer::kRuntime;

  KSErrorStringProc proc = ZolfErrorString;
  Deque<String> registered;  // without their terminators
};

bool IsUtf16(std::string_view message) {
  return message.starts_with("\xFE\xFF") || message.starts_with("\xFF\xFE");
}

// A UTF-16 message ends at its first zero unit, which the caller must give.
std::string_view Measure(const char* message) {
  if (!message) return {};
  if (!IsUtf16(message)) return message;
  size_t size = 0;
  while (message[size] || message[size + 1]) size += 2;
  return {message, size};
}

// Copies whole units and a terminator of the same width, as far as they fit. A byte string also
// ends the buffer, so that a caller who reads it to its end finds a terminator.
void CopyMessage(std::string_view message, char* buffer, size_t size) {
  const size_t unit = IsUtf16(message) && size >= 2 ? 2 : 1;
  const size_t length = message.copy(buffer, (size - unit) / unit * unit);
  std::memset(buffer + length, 0, unit);
  if (unit == 1) buffer[size - 1] = '\0';
}

// Nothing for a number that its system does not have.
std::optional<std::string_view> MessageOf(KSErrorCode code) {
  const uint32_t system = KSErrorSystem(code);
  const uint32_t number = KSErrorNumber(code);
  if (system == kRegisteredSystem) {
    const Deque<String>& registered = ThreadSlot<ThreadMessages>().registered;
    return number < registered.size() ? registered[number] : std::string_view();
  }
  const auto first = std::ranges::lower_bound(kMessages, system, {}, &Message::system);
  const auto last = std::ranges::upper_bound(kMessages, system, {}, &Message::system);
  if (first == last) return "Bad error code";
  const auto found = std::ranges::find(first, last, number, &Message::number);
  if (found == last) return std::nullopt;
  return found->text;
}

}  // namespace

const char* ZolfErrorString(KSErrorCode code, char* buffer, int32_t size) {
  if (const auto message = MessageOf(code))
    CopyMessage(*message, buffer, static_cast<size_t>(size));
  return buffer;
}

void KSSetErrorStringProc(KSErrorStringProc proc) { ThreadSlot<ThreadMessages>().proc = proc; }

KSErrorCode RegisterErrorMessage(uint16_t severity, std::string_view message) {
  Deque<String>& registered = ThreadSlot<ThreadMessages>().registered;
  const auto index = static_cast<uint32_t>(registered.size());
  registered.emplace_back(message);
  return uint32_t{severity} << 28 | kRegisteredSystem << 16 | KSErrorNumber(index);
}

}  // namespace zolf

using namespace zolf;

const char* KSGetErrorString(KSErrorCode code, char* buffer, int32_t size) {
  if (!buffer || size < 1) return nullptr;
  // A message is most needed when memory has run out, so this makes no slot.
  const ThreadMessages* messages = FindThreadSlot<ThreadMessages>();
  const KSErrorStringProc proc = messages ? messages->proc : ZolfErrorString;
  if (KSThreadDataExists() && proc) return Guard([&] { return proc(code, buffer, size); });
  buffer[0] = '\0';
  return nullptr;
}

KSErrorCode KSRegisterErrorString(uint16_t severity, const char* message) {
  return Guard([&] { return RegisterErrorMessage(severity, Measure(message)); });
}
