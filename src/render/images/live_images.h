// The image readings that one run of the interpreter has open, so that the run can pass its options
// to them, and stop them when the drawing is cancelled.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "graphics/model/image.h"

namespace zolf {

class GXMachine;

// What a drawing tells the images that it reads.
struct ImageProducerOptions {
  bool target_given = false;        // the drawing stops at a target XObject
  bool progressive_images = false;  // the images of a file that arrives piece by piece
  bool port_options_test = false;
  bool yield_present = false;  // the drawing has a yield procedure
  const GXMachine* machine = nullptr;
};

class LiveImages;

// One reading of an image while it is open: it is registered with its run from its opening to its
// destruction. Between bands of rows it asks the run's cancel procedure, on the run's own thread
// only, and after a yes or a stop it delivers no further row (the rest of the image is not
// painted).
class LiveImageReading final : public vexel::ImageRows {
 public:
  LiveImageReading(Ref<vexel::ImageRows> rows, size_t row_bytes, Ref<LiveImages> run);
  ~LiveImageReading() override;

  const uint8_t* Row(int y) override;

  void Stop() { stopped_.store(true, std::memory_order_relaxed); }
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  ImageProducerOptions options;

 private:
  const Ref<vexel::ImageRows> rows_;
  const Ref<LiveImages> run_;
  const int rows_between_polls_;
  int next_poll_;  // the row from which the cancel procedure is asked again
  std::atomic<bool> stopped_ = false;
};

class LiveImages final : public RefCounted {
 public:
  // `should_cancel` is asked on the calling thread only, until Detach.
  explicit LiveImages(std::function<bool()> should_cancel);

  // An image whose readings are registered here. The producer's encoded data passes unchanged.
  Ref<const vexel::Image> Watch(const Ref<const vexel::Image>& image);

  // Keeps the options for the readings to come and passes them to every open one.
  void SetOptions(const ImageProducerOptions& options);
  ImageProducerOptions options() const;
  // Every open reading stops.
  void CancelAll();
  // The run is over: its cancel procedure is no longer asked.
  void Detach();

  size_t open_count() const;
  // Whether a reading was stopped because the cancel procedure said so since the last call.
  bool TakeCancelled() { return cancelled_.exchange(false, std::memory_order_relaxed); }
  // Whether an image gave up since the last call because its data had not arrived yet: what it
  // raised is then the image's failure alone, and the drawing may go on without it.
  bool TakeNotArrived() { return not_arrived_.exchange(false, std::memory_order_relaxed); }
  void NoteNotArrived() { not_arrived_.store(true, std::memory_order_relaxed); }

 private:
  friend class LiveImageReading;

  void Add(LiveImageReading* reading);
  void Remove(LiveImageReading* reading);
  bool ShouldCancel();

  mutable std::mutex lock_;
  Vector<LiveImageReading*> open_;
  ImageProducerOptions options_;
  std::function<bool()> should_cancel_;
  // Workers may share the run's thread record, but never its system thread.
  const std::thread::id owner_thread_;
  std::atomic<bool> cancelled_ = false;
  std::atomic<bool> not_arrived_ = false;
};

// Passes the options to the reading, in the order in which it takes them.
void IPApplyImageOptions(const ImageProducerOptions& options, LiveImageReading& reading);

}  // namespace zolf
