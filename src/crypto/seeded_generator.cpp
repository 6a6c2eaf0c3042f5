/*
 * Turns seeds into output bytes by running SHA-1 over a secret value that moves on with each step.
 * Seed gathers input in a pool, and the next Generate hashes the pool into the key before drawing.
 * Configure may add an extra seed, which then serves as the running value, and a modulus, which
 * makes Generate pass its output through Reduce.
 */
#include "crypto/seeded_generator.h"

#include <algorithm>

namespace zolf {
namespace {

// Big-endian `value` minus one; false when it is below 2.
bool LessOne(std::span<const uint8_t> value, std::vector<uint8_t>& out) {
  const auto first = std::find_if(value.begin(), value.end(), [](uint8_t b) { return b != 0; });
  out.assign(first, value.end());
  if (out.empty() || (out.size() == 1 && out[0] == 1)) return false;
  // A zero byte turns to 0xff and the borrow goes on; the first nonzero byte ends it. 01 00
  // becomes 00 ff, and the leading zero is then dropped.
  for (size_t i = out.size(); i-- > 0;) {
    if (out[i]-- != 0) break;
  }
  if (out[0] == 0) out.erase(out.begin());
  return true;
}

}  // namespace

int SeededGenerator::Configure(const Options& options) {
  const size_t extra = options.extra_seed.size();
  if (extra != 0 && (extra < kMinExtraSeed || extra > kMaxExtraSeed)) return kBadExtraSeedLength;
  std::vector<uint8_t> modulus_less_one;
  if (!options.modulus.empty() && !LessOne(options.modulus, modulus_less_one)) {
    WipeBytes(modulus_less_one.data(), modulus_less_one.size());
    return kBadParameter;
  }
  // Wiped before the new values go in, as those may take other storage and the old bytes would
  // stay behind in freed memory. Both options have passed their checks by now.
  WipeBytes(extra_seed_.data(), extra_seed_.size());
  WipeBytes(modulus_less_one_.data(), modulus_less_one_.size());
  extra_seed_.assign(options.extra_seed.begin(), options.extra_seed.end());
  modulus_less_one_ = std::move(modulus_less_one);
  return kConfigured;
}

void SeededGenerator::Seed(std::span<const uint8_t> seed) {
  // Finish has emptied the pool since the last seed, so the current key goes in ahead of the new
  // seed. Otherwise the seed would replace the state.
  if (seeded_ && !seed_pending_) pool_.Update(key_);
  pool_.Update(seed);
  seeded_ = seed_pending_ = true;
}

void SeededGenerator::Generate(std::span<uint8_t> out) {
  // This comes before the test for an empty draw, so even a draw of no bytes takes in a pending
  // seed.
  if (seed_pending_) key_ = pool_.Finish();
  seed_pending_ = false;
  if (out.empty()) return;
  std::span<uint8_t> value = key_;
  if (!extra_seed_.empty()) {
    // FIPS 186-2, 3.1 step 3.2: XSEED is added to XKEY, which the draw leaves alone.
    value = extra_seed_;
    // Configure lets in no extra seed shorter than the key, so the index stays in range.
    for (size_t i = 0; i < key_.size(); ++i) value[i] ^= key_[i];
  }
  for (size_t at = 0; at < out.size(); at += Sha1::kSize) {
    Sha1::Digest x = Step(value);
    // The last digest is cut to fit: 50 bytes take 20, 20 and 10.
    std::copy_n(x.begin(), std::min(x.size(), out.size() - at), &out[at]);
    Wipe(x);
  }
  if (!modulus_less_one_.empty()) Reduce(out);
}

// x is one SHA-1 compression of the value padded with zeros to a block; then value = value + x +
// 1, modulo 2^(8 * its size), x added right-aligned.
Sha1::Digest SeededGenerator::Step(std::span<uint8_t> value) {
  std::array<uint8_t, Sha1Algorithm::kBlockSize> block = {};
  std::copy(value.begin(), value.end(), block.begin());
  Sha1Algorithm::State state = Sha1Algorithm::kInitialState;
  Sha1Algorithm::Compress(state, block.data());
  Wipe(block);

  Sha1::Digest x;
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  Wipe(state);
  // Starting the carry at 1 supplies the "+ 1". A byte sum is at most 255 + 255 + 1, so the carry
  // never exceeds 1, and the one out of the top byte is dropped.
  unsigned carry = 1;
  for (size_t i = value.size(), j = x.size(); i-- > 0;) {
    carry += unsigned{value[i]} + (j > 0 ? x[--j] : 0);
    value[i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  return x;
}

// out = (out mod (q - 1)) + 1, all big-endian and as wide as out, by shifting in one bit at a time.
void SeededGenerator::Reduce(std::span<uint8_t> out) const {
  const std::vector<uint8_t>& divisor = modulus_less_one_;
  // The spare top byte holds the bit that doubling can push out of the divisor's width.
  std::vector<uint8_t> rest(divisor.size() + 1, 0);
  const auto not_below_divisor = [&] {
    if (rest[0] != 0) return true;
    return !std::lexicographical_compare(rest.begin() + 1, rest.end(), divisor.begin(),
                                         divisor.end());
  };
  for (const uint8_t byte : out) {
    for (int bit = 7; bit >= 0; --bit) {
      unsigned carry = (byte >> bit) & 1;
      for (size_t i = rest.size(); i-- > 0;) {
        const unsigned doubled = unsigned{rest[i]} * 2 + carry;
        rest[i] = static_cast<uint8_t>(doubled);
        carry = doubled >> 8;
      }
      // Before the shift rest is below the divisor, so afterwards it is below twice the divisor
      // and one subtraction is enough. With q = 11 and the byte 23, rest ends as 3 and out as 4.
      if (!not_below_divisor()) continue;
      int borrow = 0;
      for (size_t i = rest.size(), j = divisor.size(); i-- > 0;) {
        const int difference = int{rest[i]} - (j > 0 ? divisor[--j] : 0) - borrow;
        rest[i] = static_cast<uint8_t>(difference);
        borrow = difference < 0;
      }
    }
  }
  // rest + 1 is at most q - 1; out keeps its low bytes.
  unsigned carry = 1;
  for (size_t i = rest.size(); i-- > 0;) {
    carry += rest[i];
    rest[i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  std::fill(out.begin(), out.end(), 0);
  // Aligned at the right, so an out wider than rest keeps leading zeros.
  for (size_t i = rest.size(), j = out.size(); i-- > 0 && j-- > 0;) out[j] = rest[i];
  WipeBytes(rest.data(), rest.size());
}

}  // namespace zolf
