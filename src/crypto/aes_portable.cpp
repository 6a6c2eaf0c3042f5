// AES by table look-up. A word is one column of the state, with row 0 in its low byte.
#include <algorithm>
#include <bit>

#include "crypto/aes_kernels.h"
#include "crypto/words.h"

namespace zolf::crypto {
namespace {

using Columns = std::array<uint32_t, 4>;
using SBox = std::array<uint8_t, 256>;

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Multiply(unsigned a, unsigned b) {
  // Multiplies by shifting and adding, where adding is XOR. The loop ends once b has no bits left.
  unsigned product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    // Reducing after the shift keeps a within a byte. For Multiply(0x80, 2), a goes to 0x100 and
    // then to 0x1b, which is the result.
    a = (a << 1) ^ (a & 0x80 ? 0x11b : 0);
  }
  return static_cast<uint8_t>(product);
}

// The multiplicative inverse followed by an affine map (FIPS 197, 5.1.1).
constexpr SBox MakeSBox() {
  SBox powers = {1};  // of 3, which generates the field
  // The powers of 3 pass through all 255 nonzero bytes, and powers[255] is 1 again, which the
  // look-up below relies on when i is 0.
  for (size_t i = 1; i < 256; ++i) powers[i] = Multiply(powers[i - 1], 3);
  // Zero is no power of 3, so the loop never reaches box[0]. Its value is the affine map of 0.
  SBox box = {0x63};
  for (size_t i = 0; i < 255; ++i) {
    // The exponents i and 255 - i add up to 255, so x is the inverse of powers[i]. For i = 0 both
    // are 1, and box[1] becomes 0x1f ^ 0x63 = 0x7c.
    const uint8_t x = powers[255 - i];
    box[powers[i]] =
        x ^ std::rotl(x, 1) ^ std::rotl(x, 2) ^ std::rotl(x, 3) ^ std::rotl(x, 4) ^ 0x63;
  }
  return box;
}

constexpr SBox Invert(const SBox& box) {
  SBox inverse = {};
  for (size_t i = 0; i < 256; ++i) inverse[box[i]] = static_cast<uint8_t>(i);
  return inverse;
}

struct RoundTables {
  SBox box;
  std::array<uint32_t, 256> mixed;  // the substituted byte times the mixing matrix's first column
  size_t row_shift;                 // how many columns further each row takes its byte from
};

constexpr RoundTables MakeTables(const SBox& box, std::array<unsigned, 4> column,
                                 size_t row_shift) {
  RoundTables tables = {box, {}, row_shift};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t row = 0; row < 4; ++row) {
      // In the forward table, entry 0 is box[0] = 0x63 times {2, 1, 1, 3}: 0xc6, 0x63, 0x63, 0xa5
      // from row 0 on, or the word 0xa56363c6.
      tables.mixed[i] |= uint32_t{Multiply(box[i], column[row])} << (8 * row);
    }
  }
  return tables;
}

constexpr RoundTables kForward = MakeTables(MakeSBox(), {2, 1, 1, 3}, 1);
// Three columns further is one column back modulo 4, so this undoes the forward shift: row 1 of
// column 0 comes from column 3.
constexpr RoundTables kInverse = MakeTables(Invert(kForward.box), {14, 9, 13, 11}, 3);

uint8_t ByteOf(uint32_t column, size_t row) { return static_cast<uint8_t>(column >> (8 * row)); }

Columns Load(const uint8_t* block) {
  return {LoadLittleEndian(block), LoadLittleEndian(block + 4), LoadLittleEndian(block + 8),
          LoadLittleEndian(block + 12)};
}

void Store(const Columns& columns, uint8_t* block) {
  for (size_t c = 0; c < 4; ++c) StoreLittleEndian(columns[c], block + 4 * c);
}

Columns Xor(const Columns& a, const Columns& b) {
  return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
}

template <const RoundTables& kTables, bool kMixColumns>
Columns Round(const Columns& state, const AesBlock& key) {
  Columns next = Load(key.data());
#pragma GCC unroll 16
  for (size_t i = 0; i < 16; ++i) {
    const size_t column = i / 4;
    const size_t row = i % 4;
    const uint8_t byte = ByteOf(state[(column + row * kTables.row_shift) % 4], row);
    const uint32_t word = kMixColumns ? kTables.mixed[byte] : kTables.box[byte];
    // Each column of the mixing matrix is the first one turned down by a row more, so a rotation
    // lets one table serve all four rows. Without mixing, the rotation just puts the box byte in
    // its row.
    next[column] ^= std::rotl(word, static_cast<int>(8 * row));
  }
  return next;
}

template <const RoundTables& kTables>
Columns Cipher(const AesRoundKeys& schedule, Columns state) {
  // Both directions add keys[0] first and keys[rounds] last, so kInverse needs a schedule expanded
  // for kDecrypt.
  state = Xor(state, Load(schedule.keys[0].data()));
  for (size_t round = 1; round < schedule.rounds; ++round) {
    state = Round<kTables, true>(state, schedule.keys[round]);
  }
  return Round<kTables, false>(state, schedule.keys[schedule.rounds]);
}

uint32_t SubWord(uint32_t word) {
  uint32_t result = 0;
  for (size_t row = 0; row < 4; ++row)
    result |= uint32_t{kForward.box[ByteOf(word, row)]} << (8 * row);
  return result;
}

uint32_t InverseMixColumn(uint32_t word) {
  // The inverse table substitutes as well as mixing; SubWord cancels that.
  const uint32_t substituted = SubWord(word);
  uint32_t result = 0;
  for (size_t row = 0; row < 4; ++row) {
    result ^= std::rotl(kInverse.mixed[ByteOf(substituted, row)], static_cast<int>(8 * row));
  }
  return result;
}

}  // namespace

// The size is not checked here. A 16-byte key gives 10 rounds and 44 words; a 32-byte key gives 14
// rounds and 60 words, which fills the array.
void ExpandAesKey(std::span<const uint8_t> key, CipherDirection direction, AesRoundKeys& schedule) {
  const size_t key_words = key.size() / 4;
  const size_t rounds = key_words + 6;
  const size_t word_count = 4 * (rounds + 1);
  std::array<uint32_t, 60> words;
  for (size_t i = 0; i < key_words; ++i) words[i] = LoadLittleEndian(&key[4 * i]);
  uint8_t round_constant = 1;
  for (size_t i = key_words; i < word_count; ++i) {
    uint32_t word = words[i - 1];
    if (i % key_words == 0) {
      // With row 0 in the low byte, turning right by 8 moves row 1 to row 0, and the constant is
      // added to row 0.
      word = SubWord(std::rotr(word, 8)) ^ round_constant;
      round_constant = Multiply(round_constant, 2);
    } else if (i % key_words == 4) {
      word = SubWord(word);
    }
    words[i] = words[i - key_words] ^ word;
  }

  const bool decrypt = direction == CipherDirection::kDecrypt;
  schedule.rounds = rounds;
  for (size_t i = 0; i < word_count; ++i) {
    const size_t round = i / 4;
    // Decryption mixes the state before it adds the round key, so the keys of the inner rounds
    // must be mixed as well. The first and last keys meet no mixing step and stay plain.
    const bool mixed = decrypt && round != 0 && round != rounds;
    AesBlock& round_key = schedule.keys[decrypt ? rounds - round : round];
    StoreLittleEndian(mixed ? InverseMixColumn(words[i]) : words[i], &round_key[4 * (i % 4)]);
  }
  Wipe(words);
}

void EncryptCbcPortable(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                        uint8_t* out) {
  Columns previous = Load(chain.data());
  // Load reads a whole block, so the size of in must be a multiple of kAesBlockSize.
  for (size_t at = 0; at < in.size(); at += kAesBlockSize) {
    previous = Cipher<kForward>(schedule, Xor(Load(&in[at]), previous));
    Store(previous, out + at);
  }
  Store(previous, chain.data());
}

void DecryptCbcPortable(const AesRoundKeys& schedule, AesBlock& chain, std::span<const uint8_t> in,
                        uint8_t* out) {
  Columns previous = Load(chain.data());
  for (size_t at = 0; at < in.size(); at += kAesBlockSize) {
    // Taken before the Store, because out may overwrite this ciphertext and the next block still
    // needs it.
    const Columns block = Load(&in[at]);
    Store(Xor(Cipher<kInverse>(schedule, block), previous), out + at);
    previous = block;
  }
  Store(previous, chain.data());
}

}  // namespace zolf::crypto
