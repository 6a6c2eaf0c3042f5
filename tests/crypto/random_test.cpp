/*
 * Draws 16-byte IVs from several threads and across forks and demands that none repeat, with
 * either source of randomness. The fixture registers the source before a test draws anything and
 * withdraws it afterwards. The remaining tests drive SeededGenerator directly, where equal seeds
 * and settings must give equal bytes.
 */
#include "crypto/random.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>
#include <set>
#include <thread>

#include "crypto/hex.h"
#include "crypto/seeded_generator.h"
#include "zolf/init.h"

namespace zolf {
namespace {

using Iv = std::array<uint8_t, 16>;

// The callback's signature has no room for client data, so the count lives here and the fixture
// resets it.
int seed_requests = 0;

// The seed is the same every time, so distinct IVs can only come from the generator's own
// progress.
void ConstantSeed(uint32_t size, uint8_t* bytes) {
  ++seed_requests;
  std::fill_n(bytes, size, 7);
}

// Runs once with the system's generator and once with the host's seed.
class RandomTest : public testing::TestWithParam<ZolfRNGProc> {
 protected:
  RandomTest() {
    seed_requests = 0;
    ZolfLibraryRegisterRNG(GetParam());
  }
  // The thread test expects exactly one seed request, so no test may inherit a generator that an
  // earlier one has seeded.
  ~RandomTest() override {
    ZolfLibraryRegisterRNG(nullptr);
    KSCryptTerm();
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, RandomTest, testing::Values(ZolfRNGProc{}, &ConstantSeed));

TEST_P(RandomTest, ThreadsNeverRepeatAnIv) {
  std::array<std::array<Iv, 500>, 4> drawn;
  std::vector<std::thread> threads;
  // Each thread fills only its own share, so the array needs no lock. It is read after all threads
  // have been joined.
  for (auto& share : drawn)
    threads.emplace_back([&share] { std::generate(share.begin(), share.end(), RandomBytes<16>); });
  for (std::thread& thread : threads) thread.join();
  std::set<Iv> distinct;
  for (const auto& share : drawn) distinct.insert(share.begin(), share.end());
  // The set drops duplicates, so a single repeat among 4 * 500 draws makes it smaller than 2000.
  EXPECT_EQ(distinct.size(), 2000u);
  EXPECT_EQ(seed_requests, GetParam() ? 1 : 0);
}

TEST_P(RandomTest, ForkedChildrenNeverRepeatAnIv) {
  // Drawing before the forks makes both children inherit a generator already in use. The parent
  // draws nothing between the forks, so a plain copy of its state would give the same IV in both.
  std::set<Iv> distinct = {RandomBytes<16>()};
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  for (int i = 0; i < 2; ++i) {
    Iv iv;
    const pid_t child = fork();
    if (child == 0) {
      iv = RandomBytes<16>();
      // _exit leaves the child without running the parent's cleanup or flushing its buffers a
      // second time. A failed draw or write shows up in the parent, whose read does not get its 16
      // bytes.
      _exit(write(ends[1], iv.data(), iv.size()) < 0);
    }
    ASSERT_EQ(read(ends[0], iv.data(), iv.size()), 16);
    waitpid(child, nullptr, 0);
    distinct.insert(iv);
  }
  distinct.insert(RandomBytes<16>());
  // One IV from before the forks, two from the children and one from after.
  EXPECT_EQ(distinct.size(), 4u);
  close(ends[0]);
  close(ends[1]);
}

TEST(SeededGeneratorTest, JoinsSeedsAndMixesLaterOnesWithItsState) {
  const auto draw = [](SeededGenerator& generator) {
    std::array<uint8_t, 45> bytes;
    generator.Generate(bytes);
    return ToHex(bytes);
  };
  SeededGenerator whole;
  SeededGenerator halves;
  whole.Seed(FromHex("01020304"));
  halves.Seed(FromHex("0102"));
  // Seeds given before the first draw simply join: 0102 and 0304 act like 01020304. After a draw,
  // the same seed is mixed with the state and gives new bytes.
  halves.Seed(FromHex("0304"));
  const std::string first = draw(whole);
  EXPECT_EQ(draw(halves), first);
  whole.Seed(FromHex("01020304"));
  const std::string reseeded = draw(whole);
  EXPECT_NE(reseeded, first);
  EXPECT_NE(reseeded, draw(halves));
}

// Values from an independent model of the generator.
TEST(SeededGeneratorTest, DrawsOnAnExtraSeedAndReducesByAModulus) {
  const std::vector<uint8_t> seed = FromHex("0102030405060708090a0b0c0d0e0f10");
  std::vector<uint8_t> extra_seed(33);
  std::iota(extra_seed.begin(), extra_seed.end(), uint8_t{0x40});
  std::vector<uint8_t> long_extra_seed(64);
  std::iota(long_extra_seed.begin(), long_extra_seed.end(), uint8_t{0});
  // The value has a leading zero byte and 16 significant ones. A 24-byte draw is therefore 8 zero
  // bytes followed by a 16-byte number below the modulus, and a 3-byte draw is too short to need
  // any zeros.
  const std::vector<uint8_t> modulus = FromHex("00f1e2d3c4b5a69788796a5b4c3d2e1f01");
  const auto draw = [](SeededGenerator& generator, size_t size) {
    std::vector<uint8_t> bytes(size);
    generator.Generate(bytes);
    return ToHex(bytes);
  };
  // Sizes and draws run in parallel, one expected string for each size. A case's draws come from
  // the same generator, so their order matters.
  struct Case {
    SeededGenerator::Options options;
    std::vector<size_t> sizes;
    std::vector<std::string> draws;
  };
  const Case cases[] = {
      {{.extra_seed = extra_seed},
       {45, 10},
       {"25a73c9dc97971af594736ad07598eb755582810833a1d2ad2d62c52cb41c1c8c57e44df7bf8db58e6dbaa967"
        "5",
        "75dcc2533e7bb4370336"}},
      {{.modulus = modulus},
       {24, 3},
       {"00000000000000007736eff573cb042a6bc638206860e710", "5d2f77"}},
      {{.modulus = modulus, .extra_seed = long_extra_seed},
       {30},
       {"00000000000000000000000000002a5cc23408ad2747b645eb2bbed3ccf9"}},
  };
  for (const Case& test : cases) {
    SeededGenerator generator;
    ASSERT_EQ(generator.Configure(test.options), SeededGenerator::kConfigured);
    generator.Seed(seed);
    for (size_t i = 0; i < test.sizes.size(); ++i) {
      EXPECT_EQ(draw(generator, test.sizes[i]), test.draws[i]) << i;
    }
  }

  // What is refused leaves the generator as it was: the plain draw of this seed.
  SeededGenerator refused;
  EXPECT_EQ(refused.Configure({.extra_seed = std::span(extra_seed).first(19)}),
            SeededGenerator::kBadExtraSeedLength);
  std::vector<uint8_t> too_long(65);
  EXPECT_EQ(refused.Configure({.extra_seed = too_long}), SeededGenerator::kBadExtraSeedLength);
  // A modulus of 1 would leave nothing but zero, so it is refused.
  EXPECT_EQ(refused.Configure({.modulus = FromHex("0001")}), SeededGenerator::kBadParameter);
  refused.Seed(seed);
  EXPECT_EQ(draw(refused, 5), "49f306617c");
  SeededGenerator shortest;
  // With the refusals above and the 64-byte case, this fixes the accepted extra seed lengths at
  // both ends: 20 and 64 pass, 19 and 65 do not.
  EXPECT_EQ(shortest.Configure({.extra_seed = std::span(extra_seed).first(20)}),
            SeededGenerator::kConfigured);
}

}  // namespace
}  // namespace zolf
