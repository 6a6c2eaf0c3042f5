#include "crypto/random.h"

#include <mutex>
#include <optional>

#include "crypto/seeded_generator.h"
#include "platform/entropy.h"
#include "runtime/error.h"
#include "zolf/init.h"

namespace zolf {
namespace {

constexpr uint32_t kSeedSize = 16;

void FillFromSystem(std::span<uint8_t> out) { Require(platform::ReadEntropy(out), kErrInternal); }

// The one generator of the process, for hosts that want to supply the seed.
class HostSeededSource {
 public:
  void Register(ZolfRNGProc proc) {
    const std::lock_guard lock(lock_);
    seed_proc_ = proc;
  }

  // False when the host has no say.
  bool Fill(std::span<uint8_t> out) {
    const std::lock_guard lock(lock_);
    const uint64_t forks = platform::ForkCount();
    if (generator_ && forks != forks_at_seeding_) {
      SeedFromHost();
      // The host's own state was copied by the fork too, and may give every child the same seed.
      SeedFrom(FillFromSystem);
    } else if (!generator_) {
      SeedFromHost();
    }
    if (!generator_) return false;
    forks_at_seeding_ = forks;
    generator_->Generate(out);
    return true;
  }

  void Release() {
    const std::lock_guard lock(lock_);
    generator_.reset();
  }

 private:
  void SeedFromHost() {
    if (seed_proc_) SeedFrom([&](std::span<uint8_t> seed) { seed_proc_(kSeedSize, seed.data()); });
  }

  template <typename FillSeed>
  void SeedFrom(FillSeed fill) {
    std::array<uint8_t, kSeedSize> seed = {};
    fill(seed);
    if (!generator_) generator_.emplace();
    generator_->Seed(seed);
    Wipe(seed);
  }

  std::mutex lock_;
  ZolfRNGProc seed_proc_ = nullptr;
  std::optional<SeededGenerator> generator_;
  uint64_t forks_at_seeding_ = 0;
};

// Made on first use, so that loading the library runs none of this file's code.
HostSeededSource& HostSeeded() {
  static HostSeededSource source;
  return source;
}

}  // namespace

// Without a seed procedure the bytes come from the system itself and no generator is made: only a
// host's seed procedure brings in the seeded generator, used under a lock and seeded anew after a
// fork. A procedure registered after bytes were drawn thus finds no generator that it must leave
// alone, and seeds one at the next draw.
void FillRandom(std::span<uint8_t> out) {
  if (!HostSeeded().Fill(out)) FillFromSystem(out);
}

void KSCryptTerm() { HostSeeded().Release(); }

}  // namespace zolf

void ZolfLibraryRegisterRNG(ZolfRNGProc proc) { zolf::HostSeeded().Register(proc); }
