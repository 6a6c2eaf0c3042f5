// The readings that a run has open: options passed on, cancels heard between bands of rows.

#include "render/images/live_images.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/library.h"

namespace zolf {
namespace {

// A gray image of `height` rows of 1024 bytes, whose rows hold their number.
class CountingRows final : public vexel::ImageRows {
 public:
  explicit CountingRows(int height) : ImageRows(1024, height), row_(1024) {}

  const uint8_t* Row(int y) override {
    std::fill(row_.begin(), row_.end(), static_cast<uint8_t>(y));
    return row_.data();
  }

 private:
  Bytes row_;
};

class CountingProducer final : public vexel::ImageProducer {
 public:
  Ref<vexel::ImageRows> Open(const vexel::ImageRequest&) const override {
    return MakeRef<CountingRows>(1000);
  }
};

Ref<const vexel::Image> GrayImage() {
  return vexel::Image::FromProducer(
      {.width = 1024, .height = 1000, .color_space = vexel::ColorSpace::DeviceGray()},
      MakeRef<CountingProducer>());
}

// The last row that the reading delivered, or -1.
int RowsRead(vexel::ImageRows& rows) {
  int last = -1;
  for (int y = 0; y < rows.height() && rows.Row(y); ++y) last = y;
  return last;
}

TEST(LiveImagesTest, ACancelBetweenBandsStopsTheReadingAndIsHeardOnce) {
  int asked = 0;
  const auto run = MakeRef<LiveImages>([&] { return ++asked == 2; });
  const Ref<const vexel::Image> image = run->Watch(GrayImage());
  const Ref<vexel::ImageRows> rows = image->producer()->Open({});
  EXPECT_EQ(run->open_count(), 1u);
  // A band is 256 rows of 1024 bytes: the second question comes at row 512.
  EXPECT_EQ(RowsRead(*rows), 511);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(run->TakeCancelled());
  EXPECT_FALSE(run->TakeCancelled());

  // Rows asked for sparsely still meet the questions.
  asked = 0;
  const Ref<vexel::ImageRows> sparse = image->producer()->Open({});
  EXPECT_NE(sparse->Row(0), nullptr);
  EXPECT_NE(sparse->Row(300), nullptr);
  EXPECT_EQ(sparse->Row(900), nullptr);
}

TEST(LiveImagesTest, CancellingStopsEveryOpenReadingAndOnlyThose) {
  const auto run = MakeRef<LiveImages>(nullptr);
  const Ref<const vexel::Image> image = run->Watch(GrayImage());
  Ref<vexel::ImageRows> first = image->producer()->Open({});
  const Ref<vexel::ImageRows> second = image->producer()->Open({});
  EXPECT_EQ(run->open_count(), 2u);
  run->CancelAll();
  EXPECT_EQ(first->Row(0), nullptr);
  EXPECT_EQ(second->Row(0), nullptr);
  EXPECT_FALSE(run->TakeCancelled());  // no one asked the host

  first.reset();
  EXPECT_EQ(run->open_count(), 1u);
  EXPECT_EQ(RowsRead(*image->producer()->Open({})), 999);
}

TEST(LiveImagesTest, OptionsReachOpenReadingsAndLaterOnes) {
  const auto run = MakeRef<LiveImages>(nullptr);
  const Ref<const vexel::Image> image = run->Watch(GrayImage());
  run->SetOptions({.target_given = true});  // none is open: only kept
  EXPECT_TRUE(run->options().target_given);

  const Ref<vexel::ImageRows> open = image->producer()->Open({});
  auto& reading = static_cast<LiveImageReading&>(*open);
  EXPECT_TRUE(reading.options.target_given);
  run->SetOptions({.progressive_images = true, .yield_present = true});
  EXPECT_FALSE(reading.options.target_given);
  EXPECT_TRUE(reading.options.progressive_images);
  EXPECT_TRUE(reading.options.yield_present);
}

TEST(LiveImagesTest, TheHostIsAskedOnlyOnTheRunsThreadAndOnlyWhileItRuns) {
  int asked = 0;
  const auto run = MakeRef<LiveImages>([&] { return ++asked > 0; });
  const Ref<const vexel::Image> image = run->Watch(GrayImage());
  int other_thread_rows = 0;
  // Also a thread that has not started the library, as the workers of a port.
  std::thread([&] { other_thread_rows = RowsRead(*image->producer()->Open({})); }).join();
  EXPECT_EQ(other_thread_rows, 999);
  EXPECT_EQ(asked, 0);

  run->Detach();
  EXPECT_EQ(RowsRead(*image->producer()->Open({})), 999);
  EXPECT_EQ(asked, 0);
}

TEST(LiveImagesTest, MasksAreWatchedTooAndEncodedDataPasses) {
  const auto run = MakeRef<LiveImages>(nullptr);
  vexel::ImageInfo info = GrayImage()->info();
  info.mask =
      vexel::Image::FromProducer({.kind = vexel::ImageKind::kAlpha, .width = 1024, .height = 1000},
                                 MakeRef<CountingProducer>());
  const Ref<const vexel::Image> image =
      run->Watch(vexel::Image::FromProducer(info, MakeRef<CountingProducer>()));
  const Ref<vexel::ImageRows> mask = image->info().mask->producer()->Open({});
  EXPECT_EQ(run->open_count(), 1u);
  EXPECT_FALSE(image->producer()->Encoded());
}

}  // namespace
}  // namespace zolf
