#include "crypto/random.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "crypto/hex.h"
#include "crypto/seeded_generator.h"
#include "zolf/init.h"

namespace zolf {
namespace {

using Iv = std::array<uint8_t, 16>;

int seed_requests = 0;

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
  ~RandomTest() override {
    ZolfLibraryRegisterRNG(nullptr);
    KSCryptTerm();
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, RandomTest, testing::Values(ZolfRNGProc{}, &ConstantSeed));

TEST_P(RandomTest, ThreadsNeverRepeatAnIv) {
  std::array<std::array<Iv, 500>, 4> drawn;
  std::vector<std::thread> threads;
  for (auto& share : drawn)
    threads.emplace_back([&share] { std::generate(share.begin(), share.end(), RandomBytes<16>); });
  for (std::thread& thread : threads) thread.join();
  std::set<Iv> distinct;
  for (const auto& share : drawn) distinct.insert(share.begin(), share.end());
  EXPECT_EQ(distinct.size(), 2000u);
  EXPECT_EQ(seed_requests, GetParam() ? 1 : 0);
}

TEST_P(RandomTest, ForkedChildrenNeverRepeatAnIv) {
  std::set<Iv> distinct = {RandomBytes<16>()};
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  for (int i = 0; i < 2; ++i) {
    Iv iv;
    const pid_t child = fork();
    if (child == 0) {
      iv = RandomBytes<16>();
      _exit(write(ends[1], iv.data(), iv.size()) < 0);
    }
    ASSERT_EQ(read(ends[0], iv.data(), iv.size()), 16);
    waitpid(child, nullptr, 0);
    distinct.insert(iv);
  }
  distinct.insert(RandomBytes<16>());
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
  halves.Seed(FromHex("0304"));
  const std::string first = draw(whole);
  EXPECT_EQ(draw(halves), first);
  whole.Seed(FromHex("01020304"));
  const std::string reseeded = draw(whole);
  EXPECT_NE(reseeded, first);
  EXPECT_NE(reseeded, draw(halves));
}

}  // namespace
}  // namespace zolf
