// Which missing bytes of an arriving file to ask for next, and which have been asked for already.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "io/caches/byte_ranges.h"
#include "zolf/file_sys_record.h"

namespace zolf {

enum class RequestPriority : uint8_t {
  kIdle,       // when there is nothing better to ask for
  kQueued,     // a read-ahead
  kUrgent,     // a read has failed for want of the bytes
  kImmediate,  // a read is waiting for them
};

// How waiting requests are sent.
struct RequestSettings {
  // Up to this many blocks of one priority go out in one request; immediate ones one by one.
  int32_t blocks_per_request = 1;
  // An idle request passes over blocks already asked for, and more is sent after it.
  bool idle_skips_asked = true;
};

// Requests are made in sub-blocks of 512 bytes, and one node stays within a block of 32 of them.
// It calls nobody and is not locked.
class RangeRequester {
 public:
  using Request = Vector<BlockPair32>;

  explicit RangeRequester(const ByteRanges& arrived) : arrived_(arrived) {}

  void set_settings(const RequestSettings& settings) { settings_ = settings; }

  // No request reaches beyond it.
  void set_length(uint64_t length) { length_ = length; }

  // Notes the missing part of a range for a later request, and tells whether there is one.
  bool Want(uint64_t start, uint64_t end, RequestPriority priority);
  // The next request of at least that priority, which from now on counts as sent; it is empty
  // when what it was to ask for has come meanwhile, and there may be more. Nothing while too
  // many others are outstanding.
  std::optional<Request> TakeNext(RequestPriority lowest);
  // Forgets the requests whose bytes have all come.
  void DidArrive();
  bool HasOutstanding() const { return !sent_.empty(); }

 private:
  // Some of one block's sub-blocks.
  struct Node {
    bool operator==(const Node&) const = default;

    uint64_t block;
    uint32_t bits;
    RequestPriority priority;
  };

  // Moves a node on to the sent ones; false when all it asked for has come or is asked for.
  bool SendNode(Node node, Request& request);
  uint32_t MissingBits(uint64_t block) const;
  uint32_t UnaskedBits(uint64_t block) const;
  bool ThrottleAllows(RequestPriority priority) const;
  bool WantNextIdleBlock();
  void AppendRangesOf(const Node& node, Request& request) const;
  Deque<Node>& Waiting(RequestPriority priority) { return waiting_[static_cast<size_t>(priority)]; }

  const ByteRanges& arrived_;
  RequestSettings settings_;
  uint64_t length_ = 0;
  std::array<Deque<Node>, 4> waiting_;
  Vector<Node> sent_;
  bool has_sent_ = false;
};

}  // namespace zolf
