// Drawing through the display tree: passes after each batch, and the rendering thread.

#include <algorithm>
#include <chrono>
#include <thread>

#include "render/interpreter/content_fixture.h"
#include "render/interpreter/rendering_thread.h"
#include "render/page/content_drawing.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "zolf/hft.h"

namespace zolf::test {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string result;
  while (times-- > 0) result += text;
  return result;
}

// Enough tokens for several batches, each of which adds to the tree.
const std::string kManyBatches = [] {
  std::string content;
  for (int i = 0; i < 40; ++i) {
    content += std::to_string(i % 3 * .5) + " 0 1 rg " + std::to_string(2 * i) + " 10 2 80 re f " +
               Repeat("1 w ", 40);
  }
  return content;
}();

void WaitForThread(KSRenderingThread* thread) {
  while (thread && !thread->HasFinished())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class Rendering : public ContentTest {
 protected:
  // Runs the machine until it is done, and gives the pixels.
  std::vector<uint8_t> DrawByMachine(GXMachine& machine) {
    for (int runs = 0; runs < 10000 && !machine.Draw().done; ++runs) {
    }
    return Pixels();
  }

  // The drawing thread waits for each job, so that the two never share the library's state.
  std::vector<uint8_t> DrawWaitingForThreads(GXMachine& machine) {
    for (int runs = 0; runs < 10000; ++runs) {
      const IEDrawResult result = machine.Draw();
      WaitForThread(machine.rendering_thread());
      KSThreadManagerCallCompletionRoutines();
      if (result.done) break;
    }
    return Pixels();
  }
};

TEST_F(Rendering, AMachineDrawsWhatOnePassDraws) {
  const std::string gs = "/ExtGState<</H<</ca .5/BM/Multiply>>>>";
  const std::string form = "/XObject<</X 1 0 R>>";
  const struct {
    std::string content, resources;
    std::vector<std::string> objects;
  } cases[] = {
      {kManyBatches},
      {"q 10 10 50 50 re W n 1 0 0 rg 0 0 99 99 re f Q 0 0 1 rg 40 40 50 50 re f"},
      {"/H gs 1 0 0 rg 0 0 60 60 re f 0 1 0 rg 30 30 60 60 re f", gs},
      {"q 2 0 0 2 10 10 cm /X Do Q 5 5 9 9 re f",
       form,
       {Form("/Group<</S/Transparency/K true>>", "1 0 0 rg 0 0 20 20 re f")}},
      {"BT /F 30 Tf 5 40 Td (Hi) Tj 1 Tr 5 10 Td (Ho) Tj 3 Tr 0 30 Td (In) Tj ET"},
      {"BT /F 40 Tf 7 Tr 5 30 Td (Hi) Tj ET 1 0 0 rg 0 0 99 99 re f"},
      {"0 0 1 rg 0 0 50 50 re f Q 1 0 0 rg 20 20 50 50 re f"},  // ends at the error
      // The port cannot draw an image so wide, and goes on without it.
      {"q 50 0 0 50 0 0 cm /X Do Q 0 0 1 rg 20 20 30 30 re f",
       form,
       {Stream("/Subtype/Image/Width 20000000/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray",
               "\x80")}},
      {"q 10 10 80 80 re W n " + Repeat("1 w ", 3000) + " 0 1 0 rg 0 0 99 99 re f Q"},
  };
  for (const auto& [content, resources, objects] : cases) {
    MakePage(content, resources, objects);
    const KSErrorCode one_pass_error = Draw();
    const std::vector<uint8_t> one_pass = Pixels();
    const Codes one_pass_reports = reports;
    reports.clear();

    GXMachine machine(params, NewPort(), {.area = {0, 0, 100, 100}});
    const KSErrorCode error = Try([&] { DrawByMachine(machine); });
    EXPECT_EQ(Pixels(), one_pass) << content.substr(0, 60);
    EXPECT_EQ(error != 0, one_pass_error != 0) << content.substr(0, 60);
    EXPECT_EQ(machine.state(), GXMachine::kEnded);
  }
}

TEST_F(Rendering, EachBatchIsFollowedByAPassOverWhatTheTreeHolds) {
  MakePage(kManyBatches);
  int batches = 0;
  GXMachine machine(params, NewPort(), {.should_yield = [&] { return ++batches, true; }});
  IEDrawResult result = machine.Draw();
  EXPECT_FALSE(result.done);
  // The first batch drew the first bars and the next has not begun.
  EXPECT_EQ(ColorsAt({{0, 50}, {77, 50}}), "004 444");
  int runs = 1;
  while (!(result = machine.Draw()).done && runs < 1000) ++runs;
  EXPECT_GT(runs, 2);
  EXPECT_TRUE(result.images_complete);
  EXPECT_FALSE(result.thread_running);
  EXPECT_EQ(ColorsAt({{0, 50}, {77, 50}}), "004 404");
  EXPECT_EQ(machine.state(), GXMachine::kEnded);
  EXPECT_TRUE(machine.Draw().done);  // an ended drawing only answers
}

TEST_F(Rendering, ARunResumedAfterAnXObjectFailedReportsThePageAndRaises) {
  MakePage(
      "/X Do " + kManyBatches, "/XObject<</X 1 0 R>>",
      {Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 7/ColorSpace/DeviceGray", "\x80")});
  GXMachine machine(params, NewPort(), {.should_yield = [] { return true; }});
  EXPECT_FALSE(machine.Draw().done);
  reports.clear();
  EXPECT_EQ(Try([&] { machine.Draw(); }), kErrBadNestedContent);
  EXPECT_EQ(reports, Codes{kErrPageHasErrors});
}

TEST_F(Rendering, ACancelInAPassEndsTheRendering) {
  MakePage("q 0 0 50 50 re W n 1 0 0 rg 0 0 9 9 re f 0 1 0 rg 20 0 9 9 re f Q");
  int asked = 0;
  params.should_cancel = [&] { return ++asked == 1; };
  GXMachine machine(params, NewPort(), {});
  const IEDrawResult result = machine.Draw();
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(machine.state(), GXMachine::kEnded);
  // The pass stopped after the first graphic, and the clip was composited.
  EXPECT_EQ(ColorsAt({{2, 2}, {22, 2}}), "400 444");
  EXPECT_FALSE(KSRenderingThreadIsActive());
}

// A host that cancels is heard before every band of an image's rows, however quickly they come.
TEST_F(Rendering, AnImageAsksTheCancelProcedureBeforeEachBand) {
  // 4096 black rows of 256 bytes: four bands of 1024 rows, the first read unasked.
  const std::vector<std::string> image = {
      Stream("/Type/XObject/Subtype/Image/Width 256/Height 4096/ColorSpace/DeviceGray"
             "/BitsPerComponent 8",
             std::string(256 * 4096, '\0'))};
  const std::string content = "q 100 0 0 100 0 0 cm /Im Do Q";
  struct Case {
    int cancel_at;    // the question answered true, or 0
    int min_asked;    // the questions asked at least
    int black_bands;  // the image's bands drawn, from its first row
  };
  for (const Case& c : {Case{0, 3, 4}, Case{2, 2, 2}}) {
    SCOPED_TRACE(c.cancel_at);
    MakePage(content, "/XObject<</Im 1 0 R>>", image);
    int asked = 0;
    params.should_cancel = [&] { return ++asked == c.cancel_at; };
    GXMachine machine(params, NewPort(), {});
    DrawByMachine(machine);
    EXPECT_GE(asked, c.min_asked);
    if (c.cancel_at) {
      EXPECT_EQ(asked, c.cancel_at);
    }
    for (int band = 0; band < 4; ++band) {
      // The image's first row is at the top of the page, the port's last row.
      EXPECT_EQ(ColorsAt({{50, 87 - band * 25}}), band < c.black_bands ? "000" : "444") << band;
    }
  }
}

TEST_F(Rendering, ADrawingThatIsNotResumedClosesWhatItsPassesOpened) {
  MakePage("q 0 0 50 50 re W n " + Repeat("1 w ", 700) + "1 0 0 rg 0 0 9 9 re f Q");
  params.should_cancel = [] { return true; };
  const Ref<vexel::RasterPort> port = NewPort();
  {
    GXMachine machine(params, port, {});
    const IEDrawResult result = machine.Draw();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(port->open_groups(), 2);  // the root and the clip, for the next run
  }
  EXPECT_EQ(port->open_groups(), 0);
  EXPECT_EQ(ColorsAt({{2, 2}}), "444");
}

TEST_F(Rendering, WithoutAThreadManagerTheMachineRendersItself) {
  MakePage(kManyBatches);
  Draw();
  const std::vector<uint8_t> expected = Pixels();
  ASSERT_EQ(KSThreadManager::Get(), nullptr);
  GXMachine machine(params, NewPort(), {.use_rendering_thread = true});
  EXPECT_EQ(DrawByMachine(machine), expected);
  EXPECT_EQ(machine.rendering_thread(), nullptr);
}

class RenderingThread : public Rendering {
 protected:
  void SetUp() override {
    Rendering::SetUp();
    KSThreadManager::Install(&manager_);
  }
  void TearDown() override {
    KSThreadManager::Install(nullptr);
    Rendering::TearDown();
  }

  KSThreadManager manager_;
};

constexpr int kIsActiveSelector = 540;

const MachineOptions kThreaded{.should_yield = [] { return true; }, .use_rendering_thread = true};

TEST_F(RenderingThread, RendersTheTreeAndIsReapedWhenItsJobEnds) {
  MakePage(kManyBatches);
  Draw();
  const std::vector<uint8_t> expected = Pixels();
  // The yield procedure stops the pass on this thread at once, so the thread takes over.
  GXMachine machine(params, NewPort(), kThreaded);
  const IEDrawResult result = machine.Draw();
  KSRenderingThread* const thread = machine.rendering_thread();
  ASSERT_NE(thread, nullptr);
  EXPECT_STREQ(thread->GetName(), "RenderingThread");
  EXPECT_FALSE(result.done);
  EXPECT_TRUE(KSRenderingThreadIsActive());
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  ASSERT_NE(table, nullptr);
  const auto is_active = reinterpret_cast<KSBool (*)()>(table[kIsActiveSelector]);
  EXPECT_EQ(is_active(), 1);

  WaitForThread(thread);
  KSThreadManagerCallCompletionRoutines();
  EXPECT_EQ(is_active(), 0);
  EXPECT_EQ(machine.rendering_thread(), nullptr);
  EXPECT_EQ(DrawWaitingForThreads(machine), expected);
  EXPECT_EQ(machine.state(), GXMachine::kEnded);
}

// The drawing of a page's content renders on a thread when its options ask for one.
TEST_F(RenderingThread, AContentDrawingThatAsksForAThreadRendersOnOne) {
  MakePage(kManyBatches);
  Draw();
  const std::vector<uint8_t> expected = Pixels();
  bool rendered_apart = false;
  params.should_cancel = [&] {
    rendered_apart = rendered_apart || KSRenderingThreadIsActive();
    return false;
  };
  DrawOptions options;
  options.use_rendering_thread = true;
  const Ref<vexel::RasterPort> port = NewPort();
  EXPECT_TRUE(DrawContentToPort(params, *port, options, vexel::Rect::Nothing()));
  EXPECT_TRUE(rendered_apart);
  EXPECT_FALSE(KSRenderingThreadIsActive());
  EXPECT_EQ(Pixels(), expected);
}

TEST_F(RenderingThread, StoppingThePreviousThreadDetachesItsDrawing) {
  MakePage(kManyBatches);
  Draw();
  const std::vector<uint8_t> expected = Pixels();
  std::vector<uint8_t> pixels(kSide * kSide * 3, 255);
  const auto port = vexel::RasterPort::Make({.pixels = pixels.data(),
                                             .row_bytes = kSide * 3,
                                             .bounds = {0, 0, kSide, kSide},
                                             .color_space = vexel::ColorSpace::DeviceRgb()});
  GXMachine first(params, port, kThreaded);
  first.Draw();
  WaitForThread(first.rendering_thread());
  EXPECT_TRUE(KSRenderingThreadStopPrevious());
  EXPECT_EQ(first.rendering_thread(), nullptr);
  EXPECT_FALSE(KSRenderingThreadIsActive());
  EXPECT_TRUE(KSRenderingThreadStopPrevious());  // with none

  // A drawing whose thread went away gets a new one, beside another drawing's.
  GXMachine second(params, NewPort(), kThreaded);
  second.Draw();
  WaitForThread(second.rendering_thread());
  for (int runs = 0; runs < 10000 && !first.Draw().done; ++runs) {
    WaitForThread(first.rendering_thread());
    KSThreadManagerCallCompletionRoutines();
  }
  port->Flush();
  EXPECT_EQ(pixels, expected);
  EXPECT_EQ(DrawWaitingForThreads(second), expected);
}

TEST_F(RenderingThread, AMachineThatGoesStopsItsThread) {
  MakePage(kManyBatches);
  {
    GXMachine machine(params, NewPort(), kThreaded);
    machine.Draw();
    WaitForThread(machine.rendering_thread());
    EXPECT_TRUE(KSRenderingThreadIsActive());
  }
  EXPECT_FALSE(KSRenderingThreadIsActive());
  KSThreadManagerCallCompletionRoutines();
}

TEST_F(RenderingThread, EachLibraryThreadStopsOnlyItsOwn) {
  MakePage(kManyBatches);
  GXMachine machine(params, NewPort(), kThreaded);
  machine.Draw();
  ASSERT_TRUE(KSRenderingThreadIsActive());
  // Another host thread's drawing neither sees this thread's rendering nor stops it.
  std::thread([] {
    const StartedLibrary library;
    EXPECT_FALSE(KSRenderingThreadIsActive());
    EXPECT_TRUE(KSRenderingThreadStopPrevious());
  }).join();
  EXPECT_TRUE(KSRenderingThreadIsActive());
  EXPECT_NE(machine.rendering_thread(), nullptr);
  WaitForThread(machine.rendering_thread());
  KSThreadManagerCallCompletionRoutines();
}

// Each thread starts the library, and has a document of its own.
class RenderingOnAThread : public Rendering {
 public:
  std::vector<uint8_t> DrawOften() {
    const StartedLibrary library;
    MakePage(kManyBatches + "BT /F 20 Tf 2 12 Td (Ab) Tj ET");
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 5; ++i) {
      GXMachine machine(params, NewPort(), {.should_yield = [] { return true; }});
      pixels = DrawByMachine(machine);
    }
    PDDocClose(std::exchange(doc, nullptr));
    params = {};
    return pixels;
  }

 private:
  void TestBody() override {}
};

TEST(RenderingThreads, EightDrawAlike) {
  constexpr int kThreads = 8;
  std::vector<uint8_t> pixels[kThreads];
  // A fixture saves and restores GoogleTest's flags, which no two threads may do at once.
  RenderingOnAThread fixtures[kThreads];
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { pixels[i] = fixtures[i].DrawOften(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(pixels[i], pixels[0]);
  EXPECT_LT(std::ranges::min(pixels[0]), 100);
}

TEST_F(RenderingThread, RendersWhileTheInterpreterGoesOn) {
  MakePage(kManyBatches + "BT /F 20 Tf 2 12 Td (Ab) Tj ET");
  // The thread's caches are made here, before two threads share them.
  Draw();
  const std::vector<uint8_t> expected = Pixels();
  GXMachine machine(params, NewPort(), {.use_rendering_thread = true});
  // A host asks again now and then, while the thread renders.
  for (int runs = 0; runs < 10000 && !machine.Draw().done; ++runs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(machine.state(), GXMachine::kEnded);
  EXPECT_EQ(Pixels(), expected);
  EXPECT_FALSE(KSRenderingThreadIsActive());
}

}  // namespace
}  // namespace zolf::test
