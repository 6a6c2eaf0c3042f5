/*
 * Cuts a message that arrives in pieces into whole blocks for the key. Update holds back the bytes
 * that do not fill a block, and Finish turns them into the end of the message, adding or removing
 * the padding.
 */
#include "crypto/aes_cipher.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {

AesCipher::AesCipher(const AesKey& key, AesMode mode, std::span<const uint8_t> iv)
    : key_(key), mode_(mode) {
  std::copy_n(iv.begin(), std::min(iv.size(), iv_.size()), iv_.begin());
  chain_ = iv_;
}

size_t AesCipher::Update(std::span<const uint8_t> in, std::span<uint8_t> out) {
  if (in.empty()) return 0;
  const bool unpads = mode_ == AesMode::kCbcPadded && key_.direction() == CipherDirection::kDecrypt;
  // Taking off 1 keeps a full last block back, as it may be the padding: 32 bytes give 31, so 16
  // are produced and 16 held. An empty `in` has returned already, so this cannot go below 0.
  const size_t ready = held_size_ + in.size() - (unpads ? 1 : 0);
  const size_t produced = ready - ready % kAesBlockSize;
  Require(produced <= out.size(), kErrBadParameter);

  size_t done = 0;
  if (produced > 0 && held_size_ > 0) {
    const size_t missing = kAesBlockSize - held_size_;
    std::copy_n(in.data(), missing, held_.data() + held_size_);
    in = in.subspan(missing);
    Process(held_, out.data());
    held_size_ = 0;
    done = kAesBlockSize;
  }
  Process(in.first(produced - done), out.data() + done);
  in = in.subspan(produced - done);
  std::copy(in.begin(), in.end(), held_.data() + held_size_);
  held_size_ += in.size();
  return produced;
}

std::optional<size_t> AesCipher::Finish(std::span<uint8_t> out) {
  const std::optional<size_t> size = ProcessLastBlock();
  // Reset before the checks below, so the cipher starts over even when Finish fails.
  held_size_ = 0;
  chain_ = iv_;
  if (size) {
    Require(*size <= out.size(), kErrBadParameter);
    std::copy_n(held_.begin(), *size, out.begin());
  }
  return size;
}

void AesCipher::Process(std::span<const uint8_t> blocks, uint8_t* out) {
  if (mode_ == AesMode::kEcb) {
    key_.Ecb(blocks, out);
  } else {
    key_.Cbc(chain_, blocks, out);
  }
}

// Turns the held bytes into the message's last ones, in place.
std::optional<size_t> AesCipher::ProcessLastBlock() {
  if (mode_ != AesMode::kCbcPadded) {
    return held_size_ == 0 ? std::optional<size_t>(0) : std::nullopt;
  }
  if (key_.direction() == CipherDirection::kEncrypt) {
    // With 5 bytes held, 11 bytes of value 11 follow; with none held, a whole block of 16s.
    const auto padding = static_cast<uint8_t>(kAesBlockSize - held_size_);
    std::fill(held_.end() - padding, held_.end(), padding);
    Process(held_, held_.data());
    return kAesBlockSize;
  }
  if (held_size_ != kAesBlockSize) return std::nullopt;
  Process(held_, held_.data());
  const uint8_t padding = held_.back();
  // Checked before the count, which would otherwise start in front of the block.
  if (padding == 0 || padding > kAesBlockSize) return std::nullopt;
  if (std::count(held_.end() - padding, held_.end(), padding) != padding) return std::nullopt;
  return kAesBlockSize - padding;
}

}  // namespace zolf
