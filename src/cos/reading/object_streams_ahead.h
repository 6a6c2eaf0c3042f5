// Object streams decoded and parsed on the pool ahead of their loading, for a reader that will load
// most of the file's objects, such as a full save. What a load finds is what it would have made
// itself: only the work moves, and a damaged stream is left to the load to meet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "cos/streams/stream_access.h"
#include "runtime/containers.h"
#include "runtime/workers.h"
#include "syntax/parsed_object.h"

namespace zolf {

class CosFileContext;

struct ObjectStreamMember {
  uint32_t number;
  uint64_t offset;  // in the decoded data
};

struct DecodedObjectStream {
  Bytes data;
  Vector<ObjectStreamMember> members;  // by index, which is their rank by offset
};

// What a job needs of an object stream: its data as stored, and where its member pairs are.
struct ObjectStreamAhead {
  PlainFlateData data;
  int64_t count = 0;
  uint64_t first = 0;
  bool filtered = false;
};

// What a job made of an object stream.
struct ParsedObjectStream {
  bool wrong_check = false;        // only the data's check failed, which the load reports
  KSErrorCode failure = kNoError;  // of decoding the data or locating the members
  DecodedObjectStream decoded;
  // Every member parsed into the one tree: the place of its root, or its failure.
  struct Member {
    size_t root;
    KSErrorCode failure;
  };
  ParsedTree tree;
  Vector<Member> members;

  // Raises the member's failure.
  Obj Member(uint32_t index) const;
};

// The stream's head, read on the loading thread; nothing for data that one inflating does not
// decode, which the load reads itself. Raises as loading the stream does.
std::optional<ObjectStreamAhead> PrepareObjectStreamAhead(CosStream stream);
// Replaces what `parsed` held, keeping its room. False, holding nothing, for data that decode to
// more than can wait in memory for their load, which then reads them itself. Any thread may call
// it: it uses no library state.
bool ReadObjectStreamAhead(const ObjectStreamAhead& ahead, ParsedObjectStream& parsed);

class ObjectStreamsAhead {
 public:
  // Reads ahead the streams of the unread members, in the order of their members' numbers.
  explicit ObjectStreamsAhead(CosFileContext& context);
  // Waits for the jobs that have begun; the others do not run.
  ~ObjectStreamsAhead();
  ObjectStreamsAhead(const ObjectStreamsAhead&) = delete;
  ObjectStreamsAhead& operator=(const ObjectStreamsAhead&) = delete;

  // What was made of the stream, which the caller now owns; null for a stream that the load is to
  // read itself. Reads further ahead.
  std::unique_ptr<ParsedObjectStream> Take(uint32_t stream_number);
  // A stream that was taken and loaded, whose room serves for another.
  void GiveBack(std::unique_ptr<ParsedObjectStream> parsed);

 private:
  enum class State : uint8_t { kQueued, kMaking, kDone };
  struct Slot {
    ObjectStreamAhead stream;
    std::unique_ptr<ParsedObjectStream> parsed;
    State state = State::kQueued;  // under the lock
  };

  void Refill();
  void Schedule(uint32_t stream_number);
  // Gives up the streams scheduled first until half the room is free.
  void EvictOldest();
  // A job makes the streams of the queued slots, first to last, until none is left.
  static uint32_t Run(void* data);
  std::unique_ptr<ParsedObjectStream> TakeSpare();

  CosFileContext& context_;
  Vector<uint32_t> order_;
  HashMap<uint32_t, size_t> places_;  // in the order
  size_t next_ = 0;
  bool refilling_ = false;
  // Scheduled and not yet taken. A slot lives until it is taken, and is taken only once made.
  HashMap<uint32_t, std::unique_ptr<Slot>> slots_;
  Vector<uint32_t> scheduled_;               // oldest first; some may have been taken
  Vector<std::unique_ptr<Slot>> abandoned_;  // evicted while a job makes them
  std::mutex lock_;
  std::condition_variable made_;
  // Under the lock: slots that no thread makes yet, the jobs that run, and room to reuse.
  Vector<Slot*> queue_;
  size_t jobs_ = 0;
  Vector<std::unique_ptr<ParsedObjectStream>> spare_;
  std::unique_ptr<GXThreading::Worker> worker_;  // last, since its destructor waits for the jobs
};

}  // namespace zolf
