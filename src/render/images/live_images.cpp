/*
 * Puts a reading of its own around the rows of a watched image, so that a run can pass options to
 * it or stop it between rows. Watch wraps the producer, the wrapper's Open wraps the rows, and a
 * reading enters the run's list in its constructor and leaves it in its destructor. The lock
 * guards that list and the options, while the stop and result flags are atomics. The cancel
 * procedure is called without the lock, so it may itself call SetOptions or CancelAll.
 */
#include "render/images/live_images.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {
namespace {

// The rows read between two questions to the cancel procedure: hosts pump messages there.
constexpr size_t kBytesBetweenPolls = size_t{1} << 18;

// Data that has not arrived yet costs the image, not the drawing: the run hears of it, and the
// raise goes on to end this image only.
template <class Reading>
auto ReadOrGiveUp(LiveImages& run, Reading&& read) {
  try {
    return read();
  } catch (const _KSExceptionInfo& raise) {
    if (raise.code == kErrBytesNotReady) {
      LogHandledError(raise.code, __FILE_NAME__, __LINE__);
      run.NoteNotArrived();
    }
    // The same exception goes on, whether or not it was noted.
    throw;
  }
}

class WatchedProducer final : public vexel::ImageProducer {
 public:
  WatchedProducer(Ref<const vexel::ImageProducer> producer, const vexel::ImageInfo& info,
                  Ref<LiveImages> run)
      : producer_(std::move(producer)), info_(info), run_(std::move(run)) {}

  Ref<vexel::ImageRows> Open(const vexel::ImageRequest& request) const override {
    Ref<vexel::ImageRows> rows = ReadOrGiveUp(*run_, [&] { return producer_->Open(request); });
    if (!rows) return nullptr;
    // Must come before the next line, which moves `rows` away.
    const size_t row_bytes = info_.RowBytes(rows->width());
    return MakeRef<LiveImageReading>(std::move(rows), row_bytes, run_);
  }

  std::optional<vexel::EncodedImage> Encoded() const override { return producer_->Encoded(); }

 private:
  const Ref<const vexel::ImageProducer> producer_;
  const vexel::ImageInfo info_;
  const Ref<LiveImages> run_;
};

}  // namespace

// The base class reads the size from `rows` before the member takes it over. A row of 4096 bytes
// gives 262144 / 4096 = 64 rows between polls; one larger than the whole band gives 1.
LiveImageReading::LiveImageReading(Ref<vexel::ImageRows> rows, size_t row_bytes,
                                   Ref<LiveImages> run)
    : ImageRows(rows->width(), rows->height()),
      rows_(std::move(rows)),
      run_(std::move(run)),
      rows_between_polls_(static_cast<int>(
          std::clamp<size_t>(kBytesBetweenPolls / std::max<size_t>(row_bytes, 1), 1, INT32_MAX))),
      next_poll_(rows_between_polls_) {
  run_->Add(this);
}

// Leaves the list before the members are destroyed, so SetOptions and CancelAll find only live
// readings there.
LiveImageReading::~LiveImageReading() { run_->Remove(this); }

const uint8_t* LiveImageReading::Row(int y) {
  // Rows may be skipped, so bands are counted from the rows asked for.
  if (y >= next_poll_ && !stopped()) {
    // With 64 rows between polls, a request for row 100 puts the next question at row 164.
    next_poll_ = y + rows_between_polls_;
    if (run_->ShouldCancel()) Stop();
  }
  return stopped() ? nullptr : ReadOrGiveUp(*run_, [&] { return rows_->Row(y); });
}

LiveImages::LiveImages(std::function<bool()> should_cancel)
    : should_cancel_(std::move(should_cancel)), owner_thread_(std::this_thread::get_id()) {}

Ref<const vexel::Image> LiveImages::Watch(const Ref<const vexel::Image>& image) {
  if (!image || !image->producer()) return image;
  vexel::ImageInfo info = image->info();
  if (info.mask) info.mask = Watch(info.mask);
  // The producer keeps the run alive, so an image may outlive its drawing; Detach then keeps the
  // procedure from being called.
  const Ref<LiveImages> self(this);
  return vexel::Image::FromProducer(
      info, MakeRef<WatchedProducer>(image->producer(), image->info(), self));
}

void LiveImages::SetOptions(const ImageProducerOptions& options) {
  const std::lock_guard hold(lock_);
  options_ = options;
  for (LiveImageReading* reading : open_) IPApplyImageOptions(options_, *reading);
}

ImageProducerOptions LiveImages::options() const {
  const std::lock_guard hold(lock_);
  return options_;
}

void LiveImages::CancelAll() {
  const std::lock_guard hold(lock_);
  for (LiveImageReading* reading : open_) reading->Stop();
}

void LiveImages::Detach() { should_cancel_ = nullptr; }

size_t LiveImages::open_count() const {
  const std::lock_guard hold(lock_);
  return open_.size();
}

void LiveImages::Add(LiveImageReading* reading) {
  const std::lock_guard hold(lock_);
  // Done under the lock that SetOptions takes, so a reading gets either the current options here
  // or the new ones there.
  IPApplyImageOptions(options_, *reading);
  open_.push_back(reading);
}

void LiveImages::Remove(LiveImageReading* reading) {
  const std::lock_guard hold(lock_);
  // The reading must be in the list, since erasing at end() is undefined.
  open_.erase(std::find(open_.begin(), open_.end(), reading));
}

// A rendering thread hears of a cancel through CancelAll.
bool LiveImages::ShouldCancel() {
  // The thread is compared first, so other threads never touch should_cancel_, which no lock
  // guards.
  if (std::this_thread::get_id() != owner_thread_ || !should_cancel_ || !should_cancel_()) {
    return false;
  }
  cancelled_.store(true, std::memory_order_relaxed);
  return true;
}

void IPApplyImageOptions(const ImageProducerOptions& options, LiveImageReading& reading) {
  reading.options.yield_present = options.yield_present;
  reading.options.machine = options.machine;
  reading.options.port_options_test = options.port_options_test;
  reading.options.target_given = options.target_given;
  reading.options.progressive_images = options.progressive_images;
}

}  // namespace zolf
