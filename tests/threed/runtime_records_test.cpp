/*
 * Checks the small objects handed to the 3D run time: its shared strings, the wrapper that lets it
 * read a model's stream, and the ordered map of state strings that is captured from an instance
 * and applied to it. They are tested without loading the run time's module; a ScriptedInstance on
 * the stack takes the other side of the state exchange. Wrong use, such as a missing stream or
 * instance, is expected to give a harmless answer and one assertion report, which CountedReports
 * counts.
 */
#include <gtest/gtest.h>

#include "io/streams/memory_streams.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/globals.h"
#include "threed/runtime_stream.h"
#include "threed_runtime/scripted_instance.h"

namespace zolf::threed {
namespace {

int reports = 0;
void CountReport(const char*, int32_t, const char*) { ++reports; }

// Counts the assertion reports of its scope.
struct CountedReports {
  CountedReports() {
    reports = 0;
    current_thread->globals->assert_hook = CountReport;
  }
  // Clears the hook instead of putting back an earlier one, so two of these must not overlap on a
  // thread: the end of the inner one would stop the outer one's count.
  ~CountedReports() { current_thread->globals->assert_hook = nullptr; }
};

TEST(XyvoString, SharesBodiesAndConvertsTheHostCodePage) {
  const XyvoString null;
  // A string made from nothing has no body, so Text() is null and not an empty text; callers have
  // to allow for that.
  EXPECT_EQ(null.Text(), nullptr);
  EXPECT_TRUE(null.IsEmpty());
  EXPECT_EQ(null.Find(u"a"), -1);

  const XyvoString name(u"front view");
  const XyvoString copy = name;
  // Comparing the pointers, not the characters, shows that the copy shares the body.
  EXPECT_EQ(copy.Text(), name.Text());
  EXPECT_EQ(name.Find(u"view"), 6);
  EXPECT_EQ(name.Find(u"side"), -1);
  EXPECT_TRUE(name == XyvoString("front view"));
  EXPECT_FALSE(name == null);

  EXPECT_TRUE(name.Right(0).IsEmpty());
  EXPECT_EQ(name.Right(4).Length(), 4u);
  EXPECT_EQ(std::u16string_view(name.Right(4).Text()), u"view");
  EXPECT_EQ(name.Right(99).Text(), name.Text());  // the same body

  // 0x80 and 0x9C are the euro sign and oe in the host code page.
  const XyvoString narrow("\x80 \x9c \xe9");
  EXPECT_EQ(std::u16string_view(narrow.Text()), u"\u20ac \u0153 \u00e9");
  // The narrow copy belongs to the caller and goes back through FreeNarrow.
  char* back = narrow.ToNarrow();
  EXPECT_STREQ(back, "\x80 \x9c \xe9");
  XyvoString::FreeNarrow(back);
  // A character that the code page lacks becomes a question mark, and the rest is kept.
  char* lossy = XyvoString(u"\u65e5x").ToNarrow();
  EXPECT_STREQ(lossy, "?x");
  XyvoString::FreeNarrow(lossy);

  XyvoString assigned(u"old");
  const XyvoString& itself = assigned;
  // Assigning a string to itself must keep the body: letting go of the old one before taking hold
  // of the new one would lose the text.
  assigned = itself;
  EXPECT_EQ(std::u16string_view(assigned.Text()), u"old");
  assigned = name;
  EXPECT_EQ(assigned.Text(), name.Text());
}

class StreamWrapper : public testing::Test {
 protected:
  PD3DStreamWrapper* wrapper = new PD3DStreamWrapper;
  // Release answers the count from before the drop, so 1 here means that the test left no
  // reference of its own behind. NamesFallBackToTheHostName shows the same with 2 after an AddRef.
  ~StreamWrapper() override { EXPECT_EQ(wrapper->Release(), 1); }
};

TEST_F(StreamWrapper, NamesFallBackToTheHostName) {
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.rh");
  wrapper->SetName(u"model.u3d");
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.u3d");
  // Clearing the name uncovers the host name, which is "model.rh" until SetHostName changes it.
  wrapper->SetName(nullptr);
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"model.rh");
  wrapper->SetHostName("scene.prc");
  EXPECT_EQ(std::u16string_view(wrapper->GetName()), u"scene.prc");
  EXPECT_EQ(wrapper->AddRef(), 2);
  EXPECT_EQ(wrapper->Release(), 2);
}

TEST_F(StreamWrapper, ReadsSeeksAndMeasures) {
  static constexpr char kBytes[] = "U3D\0 model bytes";
  // The size is taken from the array because the text holds a NUL; the 1 taken off is the
  // literal's own terminator, which leaves 16 bytes.
  wrapper->Attach(OpenMemoryReader(AsBytes(std::string_view(kBytes, sizeof kBytes - 1))));
  EXPECT_EQ(wrapper->GetLength(), sizeof kBytes - 1);
  char got[8] = {};
  EXPECT_EQ(wrapper->Read(got, 3), 3u);
  EXPECT_EQ(std::string_view(got, 3), "U3D");
  // Origin 2 counts from the end, 16 - 5 = 11, and origin 1 from the current position, 11 + 1 =
  // 12.
  EXPECT_EQ(wrapper->Seek(-5, 2), 11);
  EXPECT_EQ(wrapper->Seek(1, 1), 12);
  EXPECT_EQ(wrapper->Seek(2, 7), 2);  // an unknown origin counts from the start
  EXPECT_EQ(wrapper->Tell(), 2);
  EXPECT_EQ(wrapper->Write(got, 1), 0u);
}

// A stream that gives its bytes once and cannot seek, as a filtered one does.
class OneWayReader : public Stream {
 public:
  explicit OneWayReader(ByteSpan data) : Stream(kStreamReads), data_(data) {}

 protected:
  // Hands out all that is left from the current position, and an empty span at the end. The bytes
  // are not copied, so they must outlive the stream.
  ByteSpan Underflow() override { return data_.subspan(static_cast<size_t>(position())); }

 private:
  ByteSpan data_;
};

TEST_F(StreamWrapper, MeasuresAOneWayStreamAndStillServesItFromTheStart) {
  static constexpr std::string_view kBytes = "PRC scene bytes read through once";
  wrapper->Attach(MakeStream<OneWayReader>(AsBytes(kBytes)));
  // The length of such a stream is known only after reading it through, yet the position
  // afterwards is 0 and every byte can still be read, even after a seek.
  ASSERT_EQ(wrapper->GetLength(), kBytes.size());
  EXPECT_EQ(wrapper->Tell(), 0);
  std::string got(kBytes.size(), '\0');
  EXPECT_EQ(wrapper->Read(got.data(), got.size()), kBytes.size());
  EXPECT_EQ(got, kBytes);
  EXPECT_EQ(wrapper->Seek(4, 0), 4);
  EXPECT_EQ(wrapper->Read(got.data(), 5), 5u);
  EXPECT_EQ(got.substr(0, 5), "scene");
}

TEST_F(StreamWrapper, WithoutBytesReportsAndTouchesNothing) {
  const CountedReports counted;
  char got[4];
  EXPECT_EQ(wrapper->Read(got, 4), 0u);
  EXPECT_EQ(wrapper->Seek(1, 0), 0);
  EXPECT_EQ(wrapper->Tell(), 0);
  EXPECT_EQ(wrapper->GetLength(), 0u);
  wrapper->Attach(OpenMemoryReader(AsBytes(std::string_view("ab"))), 99);
  EXPECT_EQ(wrapper->GetLength(), 99u);
  EXPECT_EQ(wrapper->Read(nullptr, 4), 0u);
  // Four reports come from the calls without a stream and the fifth from the null buffer. The
  // length 99 given to Attach is answered as it is, without a report, though the stream has two
  // bytes.
  EXPECT_EQ(reports, 5);
}

TEST(StateInfo, KeepsOrderedNonEmptyStrings) {
  PD3DStateInfo state;
  state.SetString(7, XyvoString(u"seven"));
  state.SetString(3, XyvoString(u"three"));
  state.SetString(7, XyvoString(u""));  // an empty value changes nothing
  EXPECT_EQ(state.GetCount(), 2u);
  EXPECT_EQ(std::u16string_view(state.GetString(7)->Text()), u"seven");
  EXPECT_EQ(state.GetString(5), nullptr);
  std::vector<XyvoStateInfo::Entry> entries;
  state.GetEntries(entries);
  ASSERT_EQ(entries.size(), 2u);
  // Entries come in the order of their keys: 3 is first although 7 was set before it.
  EXPECT_EQ(entries[0].first, 3);

  PD3DStateInfo other = state;
  EXPECT_TRUE(other.Equals(state));
  // The copy has its own entries, so changing it leaves `state` as it was.
  other.SetString(3, XyvoString(u"changed"));
  EXPECT_TRUE(other.NotEquals(state));
  other.Assign(state);
  EXPECT_TRUE(other.Equals(state));
  EXPECT_EQ(&other.Assign(other), &other);
}

TEST(StateInfo, ExchangesWithAnInstance) {
  scripted::ScriptedInstance instance;
  instance.state_out = {{1, u"camera"}, {2, u"lights"}};
  PD3DStateInfo state;
  ASSERT_TRUE(state.Capture(&instance));
  // The mode tells what was done last: 0 after a capture, 1 after an apply.
  EXPECT_EQ(state.GetMode(), 0);
  EXPECT_EQ(state.GetCount(), 2u);

  ASSERT_TRUE(state.Apply(&instance));
  EXPECT_EQ(state.GetMode(), 1);
  EXPECT_EQ(instance.state_in, instance.state_out);
  PD3DStateInfo captured;
  EXPECT_TRUE(state.NotEquals(captured));  // modes differ

  const CountedReports counted;
  EXPECT_FALSE(state.Capture(nullptr));
  EXPECT_FALSE(state.Apply(nullptr));
  // A refused capture leaves the mode alone; it is still 1 from the apply above.
  EXPECT_EQ(state.GetMode(), 1);
  EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace zolf::threed
