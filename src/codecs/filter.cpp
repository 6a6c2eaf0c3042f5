#include "codecs/filter.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kFirstBlock = 2048;
constexpr size_t kBlockGrowth = 4;

}  // namespace

DecodeFilter::DecodeFilter(StmPtr source, size_t largest_block)
    : Stream(kStreamReads | kStreamIsFilter),
      source_(std::move(source)),
      largest_block_(std::max<size_t>(largest_block, 2)) {}

void DecodeFilter::EndWithDamage(KSErrorCode code) {
  if (damage_ == kNoError) damage_ = code;
}

void DecodeFilter::EndOfSource() {
  if (source_->failed()) {
    EndWithDamage(source_->error());
  } else {
    EndData();
  }
}

// Puts the held byte and at least one new one into `out`, unless the data end first.
size_t DecodeFilter::Produce(MutableByteSpan out) {
  const size_t kept = held_ ? 1 : 0;
  if (held_) out[0] = *std::exchange(held_, std::nullopt);
  size_t count = kept;
  EndWithDamage(Try([&] {
    while (count < 2 && !ended()) count += Decode(out.subspan(count));
  }));
  if (!ended()) held_ = out[--count];
  return count;
}

ByteSpan DecodeFilter::Underflow() {
  // Bytes decoded in place that waited behind a held byte.
  if (!in_place_.empty()) return std::exchange(in_place_, {});
  if (!ended()) EndWithDamage(Try([&] { in_place_ = DecodeInPlace(); }));
  // A byte held back from a copy goes before them, on its own.
  if (held_ && (!in_place_.empty() || ended())) {
    held_window_ = *std::exchange(held_, std::nullopt);
    return {&held_window_, 1};
  }
  if (!in_place_.empty()) return std::exchange(in_place_, {});
  if (!ended()) {
    const size_t size = std::max(block_.size() * kBlockGrowth, kFirstBlock);
    block_.ResizeForOverwrite(std::min(size, largest_block_));
    if (const size_t count = Produce(block_)) return {block_.data(), count};
  }
  // Bytes that have not arrived may be there at the next attempt.
  if (damage_ == kErrBytesNotReady) Raise(std::exchange(damage_, kNoError));
  if (damage_ != kNoError) Fail(damage_);
  return {};
}

size_t DecodeFilter::ReadDirect(MutableByteSpan out) {
  return ended() || !in_place_.empty() ? 0 : Produce(out);
}

EncodeFilter::EncodeFilter(StmPtr sink, size_t block_size)
    : Stream(kStreamWrites | kStreamIsFilter), sink_(std::move(sink)), block_size_(block_size) {}

MutableByteSpan EncodeFilter::Overflow(ByteSpan written) {
  if (!written.empty()) WriteDirect(written);
  block_.ResizeForOverwrite(std::min(block_size_, Accepts()));
  return block_;
}

bool EncodeFilter::WriteDirect(ByteSpan bytes) {
  if (bytes.size() > Accepts()) return false;
  Encode(bytes);
  sink_->RaiseIfFailed();
  return true;
}

void EncodeFilter::Sync() {
  sink_->Flush();
  sink_->RaiseIfFailed();
}

void EncodeFilter::Complete(ByteSpan written) {
  if (!written.empty()) Encode(written);
  EncodeEnd();
  sink_->RaiseIfFailed();
}

}  // namespace zolf
