#include "cos/reading/object_streams_ahead.h"

#include <algorithm>

#include "cos/reading/file_context.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Enough to keep the jobs busy while the loads catch up, in little memory: a parsed stream takes
// a few times its decoded size. More are scheduled once half have been taken, so that the jobs
// are woken seldom.
constexpr size_t kStreamsAhead = 32;
// Parsing takes less time than building, so a few threads keep ahead of the loads.
constexpr size_t kJobs = 3;

}  // namespace

ObjectStreamsAhead::ObjectStreamsAhead(CosFileContext& context) : context_(context) {
  if (IsStillLocked(context.crypt)) return;
  HashSet<uint32_t> listed;
  context.Objects().ForEach([&](uint32_t, const InfoForObjInFile& record) {
    if (record.state != InfoForObjInFile::State::kCompressed || !listed.insert(record.link).second)
      return;
    places_.emplace(record.link, order_.size());
    order_.push_back(record.link);
  });
  Refill();
}

ObjectStreamsAhead::~ObjectStreamsAhead() {
  const std::lock_guard held(lock_);
  queue_.clear();
}

std::unique_ptr<ParsedObjectStream> ObjectStreamsAhead::Take(uint32_t stream_number) {
  std::unique_ptr<ParsedObjectStream> parsed;
  if (const auto found = slots_.find(stream_number); found != slots_.end()) {
    const std::unique_ptr<Slot> slot = std::move(found->second);
    slots_.erase(found);
    std::unique_lock held(lock_);
    if (slot->state == State::kQueued) {
      // No job has begun it, so this thread makes it rather than wait.
      std::erase(queue_, slot.get());
      held.unlock();
      parsed = TakeSpare();
      if (!ReadObjectStreamAhead(slot->stream, *parsed)) parsed.reset();
    } else {
      made_.wait(held, [&] { return slot->state == State::kDone; });
      parsed = std::move(slot->parsed);
    }
  } else if (const auto place = places_.find(stream_number); place != places_.end()) {
    // The loads have gone elsewhere in the file, and reading ahead follows them there.
    next_ = place->second + 1;
    EvictOldest();
  }
  if (slots_.size() <= kStreamsAhead / 2) Refill();
  return parsed;
}

void ObjectStreamsAhead::EvictOldest() {
  size_t kept = 0;
  for (; kept < scheduled_.size() && slots_.size() > kStreamsAhead / 2; ++kept) {
    const auto found = slots_.find(scheduled_[kept]);
    if (found == slots_.end()) continue;
    std::unique_ptr<Slot> slot = std::move(found->second);
    slots_.erase(found);
    const std::lock_guard held(lock_);
    if (slot->state == State::kQueued) std::erase(queue_, slot.get());
    if (slot->state == State::kMaking) abandoned_.push_back(std::move(slot));
  }
  scheduled_.erase(scheduled_.begin(), scheduled_.begin() + static_cast<ptrdiff_t>(kept));
  const std::lock_guard held(lock_);
  std::erase_if(abandoned_, [](const auto& slot) { return slot->state == State::kDone; });
}

void ObjectStreamsAhead::GiveBack(std::unique_ptr<ParsedObjectStream> parsed) {
  const std::lock_guard held(lock_);
  if (spare_.size() < kJobs + 1) spare_.push_back(std::move(parsed));
}

std::unique_ptr<ParsedObjectStream> ObjectStreamsAhead::TakeSpare() {
  {
    const std::lock_guard held(lock_);
    if (!spare_.empty()) {
      std::unique_ptr<ParsedObjectStream> spare = std::move(spare_.back());
      spare_.pop_back();
      return spare;
    }
  }
  return std::make_unique<ParsedObjectStream>();
}

void ObjectStreamsAhead::Refill() {
  // Preparing a stream loads it, which may read another stream's members.
  if (refilling_) return;
  const ScopedValue refilling(refilling_, true);
  while (slots_.size() < kStreamsAhead && next_ < order_.size()) Schedule(order_[next_++]);
}

void ObjectStreamsAhead::Schedule(uint32_t stream_number) {
  const InfoForObjInFile* record = context_.FindRecord(stream_number);
  if (!record || record->visited || record->failure != kNoError || slots_.contains(stream_number))
    return;
  const CosStream stream = context_.ObjectFor({stream_number, 0});
  std::optional<ObjectStreamAhead> prepared;
  // A stream that fails here fails again when it is loaded, which then reports it.
  if (stream.IsNull() || Try([&] { prepared = PrepareObjectStreamAhead(stream); }) || !prepared)
    return;
  if (!worker_ && Try([&] { worker_ = GXThreading::CreateWorker(); })) {
    order_.clear();
    return;
  }
  Slot& slot = *(slots_[stream_number] = std::make_unique<Slot>());
  slot.stream = std::move(*prepared);
  scheduled_.push_back(stream_number);
  const std::lock_guard held(lock_);
  queue_.push_back(&slot);
  // A slot that no job takes stays queued, for the load to make.
  if (jobs_ < kJobs && worker_->Schedule({this, Run, "ObjStmRead"}) == kNoError) ++jobs_;
}

uint32_t ObjectStreamsAhead::Run(void* data) {
  ObjectStreamsAhead& ahead = *static_cast<ObjectStreamsAhead*>(data);
  for (;;) {
    Slot* slot = nullptr;
    {
      const std::lock_guard held(ahead.lock_);
      if (ahead.queue_.empty()) {
        --ahead.jobs_;
        return kNoError;
      }
      slot = ahead.queue_.front();
      ahead.queue_.erase(ahead.queue_.begin());
      slot->state = State::kMaking;
    }
    // Without a result, the load reads the stream itself.
    std::unique_ptr<ParsedObjectStream> parsed;
    bool kept = false;
    if (Try([&] {
          parsed = ahead.TakeSpare();
          kept = ReadObjectStreamAhead(slot->stream, *parsed);
        }) ||
        !kept) {
      parsed.reset();
    }
    slot->stream = {};
    {
      const std::lock_guard held(ahead.lock_);
      slot->parsed = std::move(parsed);
      slot->state = State::kDone;
    }
    ahead.made_.notify_all();
  }
}

}  // namespace zolf
