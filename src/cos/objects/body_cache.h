// A document's temporary file for the contents that exceed the storage limit.
#pragma once

#include <array>
#include <cstdint>

#include "cos/objects/body.h"
#include "io/files/file.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "values/time/clock.h"

namespace zolf {

// Only contents leave; their records stay in memory, so nothing else about an object can be lost.
// The file is written a page at a time, and a page is used again once all on it has been read back.
class BodyCache : public KSAlloc {
 public:
  explicit BodyCache(CosDoc doc) : doc_(doc) {}
  // Makes the document's cache on first use.
  static BodyCache& Of(CosDoc doc);

  // Made on first use.
  KSFile CacheFile();

  // Sends away a third of the contents that the document counts, those not used since the last
  // call first, but never the last kKeptBodies of them. Records stay in memory and are no part of
  // the sum. False when it stopped at its deadline, about half a second after it began.
  bool Trim();
  void ReadBack(CosBody& body);

  // In units of 16 ms.
  using Clock = uint64_t (*)();
  void SetClock(Clock clock) { clock_ = clock; }

 private:
  static constexpr uint64_t kKeptBodies = 64;
  static constexpr uint64_t kLongestTrimTicks = 30;
  static constexpr uint64_t kBodiesBetweenClockReads = 100;
  static constexpr size_t kPageSize = 32 * 1024;
  static constexpr size_t kWindowSize = 2048;

  // Neighbours left together and tend to be wanted together, so one read serves many of them.
  struct Window {
    uint64_t start = 0;
    Bytes bytes;
  };

  // Visits the records of both stores in turn, round and round.
  CosBody& AdvanceHand();
  void Add(CosBody& body);
  void WriteBatch();
  void Read(uint64_t position, MutableByteSpan out);
  size_t FindFreePages(size_t count);
  void CountOnPages(const CosBody& body, int change);

  CosDoc doc_;
  Clock clock_ = KSGetTickStamp;
  File file_;
  Vector<int32_t> bodies_on_page_;
  size_t first_free_page_ = 0;  // none before it is free
  uint64_t hand_ = 0;
  Vector<CosBody*> batch_;
  Bytes batch_bytes_;
  uint64_t batch_counted_ = 0;  // what the contents in the batch count against the limit
  std::array<Window, 16> windows_;
};

}  // namespace zolf
