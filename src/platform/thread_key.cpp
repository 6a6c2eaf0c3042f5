/*
 * Passes thread keys straight to pthreads; keys get no destructor, so a thread's end frees nothing
 * that its values point to.
 */
#include "platform/thread_key.h"

#include <pthread.h>

namespace zolf::platform {

std::optional<uint32_t> CreateThreadKey() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) return std::nullopt;
  return key;
}

void DeleteThreadKey(uint32_t key) { pthread_key_delete(key); }

bool SetThreadValue(uint32_t key, void* value) { return pthread_setspecific(key, value) == 0; }

}  // namespace zolf::platform
