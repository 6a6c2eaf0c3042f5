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

// The message of system S, number N is the string resource 10000 + base(S) + N. The systems'
// ranges overlap, so a number that its own system does not list may read another system's message.
constexpr uint32_t kFirstResource = 10000;
constexpr int32_t kNoBase = -1;
constexpr int32_t kResourceBases[] = {26, 40,  98,      239, 389,     374, kNoBase, 160, 150, 426,
                                      0,  432, kNoBase, 447, kNoBase, 364, 401,     395, 370};

constexpr std::optional<uint32_t> ResourceOf(uint32_t system, uint32_t number) {
  if (system >= std::size(kResourceBases) || kResourceBases[system] == kNoBase) return std::nullopt;
  return kFirstResource + static_cast<uint32_t>(kResourceBases[system]) + number;
}

struct Resource {
  uint32_t id;
  const char* text;
};

// The catalogue by resource id, in ascending order.
constexpr auto kResources = [] {
  std::array<Resource, std::size(kMessages)> resources{};
  for (size_t i = 0; i < resources.size(); ++i) {
    resources[i] = {*ResourceOf(kMessages[i].system, kMessages[i].number), kMessages[i].text};
  }
  std::ranges::sort(resources, {}, &Resource::id);
  return resources;
}();

static_assert(std::ranges::adjacent_find(kResources, {}, &Resource::id) == kResources.end(),
              "two messages share a resource id");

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
  const std::optional<uint32_t> id = ResourceOf(system, number);
  if (!id) return "Bad error code";
  const auto found = std::ranges::lower_bound(kResources, *id, {}, &Resource::id);
  if (found == kResources.end() || found->id != *id) return std::nullopt;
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
