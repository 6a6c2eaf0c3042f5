#include "io/caches/range_requester.h"

#include <algorithm>
#include <bit>

namespace zolf {
namespace {

using enum RequestPriority;

constexpr uint64_t kSubBlockSize = 512;
constexpr uint32_t kSubBlocks = 32;
constexpr uint64_t kRequestBlockSize = kSubBlockSize * kSubBlocks;
// An idle request looks this many blocks on from the first missing byte for one not asked for.
constexpr uint64_t kIdleLookAhead = 9;

// Fewer urgent and queued requests than these may be under way, of each and together, for another
// of a priority to be sent: one entry for each priority below kImmediate, which is never held back.
struct Throttle {
  int64_t urgent, queued, together;
};
constexpr Throttle kThrottles[] = {
    {1, 2, 2},  // kIdle: none urgent
    {2, 3, 4},  // kQueued
    {5, 5, 7},  // kUrgent
};

// The sub-blocks that a range touches; its ends count from the block's start.
uint32_t BitsBetween(uint64_t start, uint64_t end) {
  const uint64_t past_last = (end + kSubBlockSize - 1) / kSubBlockSize;
  return static_cast<uint32_t>((uint64_t{1} << past_last) - (uint64_t{1} << start / kSubBlockSize));
}

}  // namespace

uint32_t RangeRequester::MissingBits(uint64_t block) const {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < kSubBlocks; ++i) {
    const uint64_t start = block * kRequestBlockSize + i * kSubBlockSize;
    if (arrived_.FirstGap(start) < std::min(start + kSubBlockSize, length_)) bits |= 1u << i;
  }
  return bits;
}

uint32_t RangeRequester::UnaskedBits(uint64_t block) const {
  uint32_t bits = MissingBits(block);
  for (const Node& node : sent_) {
    if (node.block == block) bits &= ~node.bits;
  }
  return bits;
}

bool RangeRequester::Want(uint64_t start, uint64_t end, RequestPriority priority) {
  start = arrived_.FirstGap(start);
  end = std::min(end, length_);
  if (start >= end) return false;
  Deque<Node>& waiting = Waiting(priority);
  for (uint64_t block = start / kRequestBlockSize; block * kRequestBlockSize < end; ++block) {
    const uint64_t base = block * kRequestBlockSize;
    const uint32_t covered =
        BitsBetween(std::max(start, base) - base, std::min(end - base, kRequestBlockSize));
    const Node node = {block, covered & UnaskedBits(block), priority};
    // A read that is tried again and again must not pile up.
    const bool is_repeated = priority != kQueued && std::ranges::count(waiting, node) > 0;
    if (node.bits != 0 && !is_repeated) waiting.push_back(node);
  }
  return true;
}

// Few requests are under way at once, so that an urgent one does not queue behind many others.
bool RangeRequester::ThrottleAllows(RequestPriority priority) const {
  // A read that waits for its bytes goes at once, and all else waits while it is under way.
  if (priority == kImmediate) return true;
  if (std::ranges::count(sent_, kImmediate, &Node::priority) > 0) return false;
  // Idle time asks for nothing before the first request has gone.
  if (priority == kIdle && !has_sent_) return false;
  const Throttle& most = kThrottles[static_cast<size_t>(priority)];
  const int64_t urgent = std::ranges::count(sent_, kUrgent, &Node::priority);
  const int64_t queued = std::ranges::count(sent_, kQueued, &Node::priority);
  return urgent < most.urgent && queued < most.queued && urgent + queued < most.together;
}

bool RangeRequester::WantNextIdleBlock() {
  const uint64_t first = arrived_.FirstGap(0) / kRequestBlockSize;
  if (!settings_.idle_skips_asked) {
    // The next block is asked for again even while it is under way; when it is sent, only what
    // is not under way goes.
    const uint32_t bits = MissingBits(first);
    if (bits) Waiting(kQueued).push_back({first, bits, kQueued});
    return bits != 0;
  }
  for (uint64_t block = first; block < first + kIdleLookAhead; ++block) {
    if (const uint32_t bits = UnaskedBits(block)) {
      Waiting(kQueued).push_back({block, bits, kQueued});
      return true;
    }
  }
  return false;
}

bool RangeRequester::SendNode(Node node, Request& request) {
  node.bits &= UnaskedBits(node.block);
  if (node.bits == 0) return false;
  AppendRangesOf(node, request);
  sent_.push_back(node);
  has_sent_ = true;
  return true;
}

std::optional<RangeRequester::Request> RangeRequester::TakeNext(RequestPriority lowest) {
  for (;;) {
    RequestPriority priority = kIdle;
    for (const RequestPriority higher : {kQueued, kUrgent, kImmediate}) {
      if (!Waiting(higher).empty()) priority = higher;
    }
    if (priority < lowest || !ThrottleAllows(priority)) return std::nullopt;
    Deque<Node>& waiting = Waiting(priority);
    if (waiting.empty()) {
      // Without the skip, what the idle request asks for waits for the next turn.
      if (WantNextIdleBlock() && settings_.idle_skips_asked) continue;
      return std::nullopt;
    }

    Request request;
    if (priority == kImmediate || settings_.blocks_per_request == 1) {
      const Node node = waiting.front();
      waiting.pop_front();
      if (!SendNode(node, request)) continue;
      return request;
    }
    // The blocks go together in one request; one that needs nothing now still takes its turn.
    const int32_t most = std::max(settings_.blocks_per_request, 1);
    for (int32_t taken = 0; taken < most && !waiting.empty(); ++taken) {
      const Node node = waiting.front();
      waiting.pop_front();
      SendNode(node, request);
    }
    has_sent_ = true;
    return request;
  }
}

void RangeRequester::AppendRangesOf(const Node& node, Request& request) const {
  uint64_t start = node.block * kRequestBlockSize;
  for (uint64_t bits = node.bits; bits != 0;) {
    const int gap = std::countr_zero(bits);
    const int run = std::countr_one(bits >> gap);
    start += gap * kSubBlockSize;
    const uint64_t length = std::min(run * kSubBlockSize, length_ - start);
    request.push_back({static_cast<int32_t>(start), static_cast<int32_t>(length)});
    start += length;
    bits >>= gap + run;
  }
}

void RangeRequester::DidArrive() {
  std::erase_if(sent_, [this](const Node& node) { return !(node.bits & MissingBits(node.block)); });
}

}  // namespace zolf
