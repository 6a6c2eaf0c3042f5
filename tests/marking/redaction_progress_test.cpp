#include <algorithm>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "marking/redaction/progress_tree.h"
#include "values/text/text_ptr.h"
#include "zolf/redaction.h"

namespace zolf::test {
namespace {

using redaction::ProgressLayer;
using redaction::ProgressTree;

// A monitor that records what it is told.
struct Monitor {
  int begun = 0, ended = 0;
  int32_t duration = 0, value = 0;
  Vector<int32_t> values;
  int texts = 0;
  // Which text report raises (the first is 1; 0 for none), and whether the end report does.
  int failing_text = 0;
  bool failing_end = false;

  static KSProgressMonitor Procs() {
    static const KSProgressProcs procs = {
        sizeof procs,
        [](void* m) { ++static_cast<Monitor*>(m)->begun; },
        [](void* m) {
          ++static_cast<Monitor*>(m)->ended;
          Require(!static_cast<Monitor*>(m)->failing_end, kErrTooComplex);
        },
        [](int32_t d, void* m) { static_cast<Monitor*>(m)->duration = d; },
        [](int32_t v, void* m) {
          static_cast<Monitor*>(m)->value = v;
          static_cast<Monitor*>(m)->values.push_back(v);
        },
        [](void* m) { return static_cast<Monitor*>(m)->duration; },
        [](void* m) { return static_cast<Monitor*>(m)->value; },
        [](KSText, void* m) {
          auto& monitor = *static_cast<Monitor*>(m);
          Require(++monitor.texts != monitor.failing_text, kErrTooComplex);
        }};
    return &procs;
  }
};

TEST(RedactionProgress, OwnedOperationRunsOverTenThousandUnits) {
  Monitor monitor;
  {
    ProgressTree tree(Monitor::Procs(), &monitor, 0);
    EXPECT_EQ(monitor.begun, 1);
    EXPECT_EQ(monitor.duration, 10000);
    tree.Push(3, nullptr);
    for (int i = 0; i < 3; ++i) tree.Step();
    EXPECT_EQ(monitor.values, (Vector<int32_t>{3333, 6667, 10000}));
    // A fourth step of a full layer does not move the monitor.
    tree.Step();
    EXPECT_EQ(monitor.values.size(), 3u);
    EXPECT_TRUE(tree.Pop());
    EXPECT_FALSE(tree.Pop());
    EXPECT_EQ(monitor.ended, 0);
  }
  EXPECT_EQ(monitor.ended, 1);
}

TEST(RedactionProgress, NestedLayersShareTheirParentsStep) {
  Monitor monitor;
  ProgressTree tree(Monitor::Procs(), &monitor, 0);
  tree.Push(2, nullptr);  // 5000 a step
  tree.Step();
  tree.Push(4, nullptr);  // 1250 a step, from 5000
  tree.Step();
  tree.Step();
  EXPECT_EQ(monitor.value, 7500);
  tree.Pop();
  tree.Step();
  EXPECT_EQ(monitor.value, 10000);

  // Inside a layer of one-unit steps no layer is made; its pop leaves the real layer open.
  Monitor other;
  ProgressTree fine(Monitor::Procs(), &other, 0);
  fine.Push(10000, nullptr);
  fine.Step();
  fine.Push(4, nullptr);
  fine.Step();
  fine.Push(0, nullptr);
  fine.Step();
  fine.Pop();
  fine.Pop();
  EXPECT_EQ(other.values, (Vector<int32_t>{1}));
  fine.Step();
  EXPECT_EQ(other.value, 2);
  EXPECT_TRUE(fine.Pop());
}

TEST(RedactionProgress, BorrowedSpanStartsAtTheMonitorsValue) {
  Monitor monitor;
  monitor.value = 2000;
  {
    ProgressTree tree(Monitor::Procs(), &monitor, 500);
    tree.Push(5, nullptr);
    for (int i = 0; i < 5; ++i) tree.Step();
    tree.Pop();
  }
  EXPECT_EQ(monitor.values, (Vector<int32_t>{2100, 2200, 2300, 2400, 2500}));
  EXPECT_EQ(monitor.begun, 0);
  EXPECT_EQ(monitor.ended, 0);
}

TEST(RedactionProgress, AnIncompleteMonitorIsNotDrivenAndCancellingLatches) {
  KSProgressProcs partial{};
  partial.size = sizeof partial;
  Monitor monitor;
  ProgressTree tree(&partial, &monitor, 0);
  tree.Push(2, nullptr);
  tree.Step();
  tree.SetValue(1);
  EXPECT_TRUE(tree.Pop());

  int asked = 0;
  struct Answer {
    int* asked;
    int yes_from;
  } answer{&asked, 2};
  tree.SetCancel(
      [](void* data) -> KSBool {
        auto* a = static_cast<Answer*>(data);
        return ++*a->asked >= a->yes_from;
      },
      &answer);
  EXPECT_EQ(asked, 1);  // asked once at once
  EXPECT_TRUE(tree.IsCancelled());
  EXPECT_TRUE(tree.IsCancelled());
  EXPECT_EQ(asked, 2);
}

// The host's end report fails nothing: its raise is dropped, whether the work went well or an
// error cut it short, and the process goes on. A raise while a layer closes normally (its parent's
// text shown again) leaves at once, and the layers still close.
TEST(RedactionProgress, TheEndReportIsDroppedAndATextReportLeavesAtOnce) {
  for (const KSErrorCode cut_short : {kNoError, kErrBadParameter}) {
    SCOPED_TRACE(cut_short);
    Monitor monitor;
    monitor.failing_end = true;
    EXPECT_EQ(Try([&] {
                ProgressTree tree(Monitor::Procs(), &monitor, 0);
                const ProgressLayer layer(&tree, 2);
                layer.Step();
                RaiseIfError(cut_short);
              }),
              cut_short);
    EXPECT_EQ(monitor.ended, 1);
  }

  Monitor monitor;
  monitor.failing_text = 3;
  const TextPtr text(KSTextNew());
  bool went_on = false;
  EXPECT_EQ(Try([&] {
              ProgressTree tree(Monitor::Procs(), &monitor, 0);
              const ProgressLayer outer(&tree, 2, text.get());
              {
                const ProgressLayer inner(&tree, 2, text.get());
                inner.Step();
              }
              went_on = true;
            }),
            kErrTooComplex);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(monitor.texts, 4);  // the failed report, then the inner layer closed on the way out
  EXPECT_EQ(monitor.ended, 1);

  // Left by an error, the layers close while the host fails both its text and its end report:
  // the first error is the one that goes on.
  Monitor failing;
  failing.failing_text = 3;
  failing.failing_end = true;
  EXPECT_EQ(Try([&] {
              ProgressTree tree(Monitor::Procs(), &failing, 0);
              const ProgressLayer outer(&tree, 2, text.get());
              const ProgressLayer inner(&tree, 2, text.get());
              Raise(kErrBadParameter);
            }),
            kErrBadParameter);
  EXPECT_EQ(failing.texts, 3);
  EXPECT_EQ(failing.ended, 1);
}

class RedactionProgressApply : public DocumentTest {};

TEST_F(RedactionProgressApply, ApplyingReportsToTheEndAndHonoursCancelling) {
  PDDoc doc = Open(FlatPdf(2));
  Monitor monitor;
  KSText text = KSTextNew();
  KSFixedQuad quad = {{0, 100 << 16}, {100 << 16, 100 << 16}, {0, 0}, {100 << 16, 0}};
  RedactRegionDesc desc{};
  desc.size = sizeof desc;
  desc.page = 1;
  desc.quads = &quad;
  desc.numQuads = 1;
  RedactProgressRec progress{sizeof progress, Monitor::Procs(), &monitor, nullptr, nullptr};
  EXPECT_TRUE(RedactApplyParams(doc, &desc, 1, &progress, text));
  EXPECT_EQ(monitor.begun, 1);
  EXPECT_EQ(monitor.ended, 1);
  EXPECT_EQ(monitor.value, 10000);
  EXPECT_TRUE(std::is_sorted(monitor.values.begin(), monitor.values.end()));
  EXPECT_GE(monitor.texts, 1);

  progress.cancel = [](void*) -> KSBool { return true; };
  EXPECT_FALSE(RedactApplyParams(doc, &desc, 1, &progress, nullptr));
  EXPECT_EQ(monitor.ended, 2);

  // A host that fails the end of a redaction: the redaction's own result stands.
  progress.cancel = nullptr;
  monitor.failing_end = true;
  EXPECT_TRUE(RedactApplyParams(doc, &desc, 1, &progress, nullptr));
  EXPECT_EQ(monitor.ended, 3);
  KSTextDestroy(text);
}

}  // namespace
}  // namespace zolf::test
