#include "runtime/error_messages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>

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

// The systems that have messages; any other gives "Bad error code".
constexpr uint32_t kSystemsWithMessages[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18};

constexpr bool HasMessages(uint32_t system) {
  return std::ranges::find(kSystemsWithMessages, system) != std::end(kSystemsWithMessages);
}

// The catalogue by system and number, in ascending order. A number that its own system does not
// list has no message, even where another system's list would reach it.
constexpr auto kCatalogue = [] {
  std::array<Message, std::size(kMessages)> messages{};
  std::ranges::copy(kMessages, messages.begin());
  std::ranges::sort(messages, {}, [](const Message& m) { return m.system << 16 | m.number; });
  return messages;
}();

static_assert(std::ranges::adjacent_find(kCatalogue, {},
                                         [](const Message& m) {
                                           return m.system << 16 | m.number;
                                         }) == kCatalogue.end(),
              "two messages share a code");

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
  if (!HasMessages(system)) return "Bad error code";
  const uint32_t key = system << 16 | number;
  const auto found = std::ranges::lower_bound(
      kCatalogue, key, {}, [](const Message& m) { return uint32_t{m.system} << 16 | m.number; });
  if (found == kCatalogue.end() || (uint32_t{found->system} << 16 | found->number) != key) {
    return std::nullopt;
  }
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
