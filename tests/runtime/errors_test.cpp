/*
 * Checks how raised errors travel through nested guards, exception frames and colour frames, and
 * how error codes become messages. A raise goes through the thread's chain of frames, and a
 * handler that returns passes it on; the raise observer and the assert hook hear of events along
 * the way. Several tests therefore end by comparing the head of the chain. Observers and hooks are
 * plain function pointers, so the tests collect what they hear in static variables, which are
 * cleared before use. The message tests call the library with buffers whose earlier content shows
 * which bytes were written.
 */
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/thread.h"
#include "support/library.h"

namespace zolf {
namespace {

// The buffer starts as "untouched", so a code for which nothing is written can be told from one
// whose message is empty. The result ends at the first zero byte, so UTF-16 messages need a buffer
// of their own.
std::string MessageOf(KSErrorCode code, int32_t size = 200) {
  char buffer[200] = "untouched";
  return KSGetErrorString(code, buffer, size);
}

TEST(Frames, TheGuardUnwindsBeforeTheHostHearsAndRestoresTheChain) {
  const KSScopedFrame frame;
  // Taken after the test's own frame is pushed, so the comparison at the end shows that no guard
  // left a frame behind or removed one too many.
  const KSExceptionFrame* top = current_thread->exceptions.chain_head;
  static int observed;
  observed = 0;
  KSSetRaiseObserver([](KSErrorCode, void*) { ++observed; });
  try {
    Guard([] { Guard([] { Raise(kErrTooComplex); }); });
    ADD_FAILURE();
  } catch (const KSException& raise) {
    EXPECT_EQ(raise.code, kErrTooComplex);
  }
  // One call for the raise and one for the outer guard's re-raise to the host. The inner guard
  // adds none.
  EXPECT_EQ(observed, 2);
  EXPECT_THROW(Guard([] { throw std::runtime_error("the host's own"); }), std::runtime_error);
  // A Try lets nothing out that the library does not know.
  EXPECT_EQ(Try([] { throw std::runtime_error("unknown"); }), kErrInternal);
  EXPECT_EQ(Try([] { throw 42; }), kErrInternal);
  EXPECT_EQ(current_thread->exceptions.chain_head, top);
  EXPECT_RAISES(kErrNoMemory, throw std::bad_alloc());
}

TEST(Frames, OnAThreadThatHasNotStartedARaiseLeavesAsTheDocumentedType) {
  std::thread([] {
    // The library keeps no state for this thread, so there is no chain to search, and even nested
    // guards must let the documented type out.
    ASSERT_EQ(current_thread, nullptr);
    EXPECT_THROW(Guard([] { Raise(kErrBadParameter); }), _miExceptionInfo);
    EXPECT_THROW(Guard([] { Guard([] { Raise(kErrBadParameter); }); }), _miExceptionInfo);
  }).join();
}

TEST(Frames, AHandlerThatReturnsPassesTheRaiseOn) {
  KSPopExceptionFrame();
  KSExceptionFrame frame;
  // Returning does not handle the error. As no other frame takes it, it leaves as a C++ exception,
  // and its code can still be read afterwards.
  KSPushExceptionFrame(&frame, [](KSExceptionFrame*, KSErrorCode, void*) {});
  EXPECT_THROW(KSRaise(kErrInternal), _miExceptionInfo);
  EXPECT_EQ(KCGetExceptionErrorCode(), kErrInternal);
}

TEST(Frames, AReRaiseReachesTheHostWithNoDataWhileTheObserverHearsTheText) {
  static const std::string detail = "libmissing.so, sought in /opt/zolf/lib: no such file";
  static std::vector<std::pair<KSErrorCode, std::string>> heard;
  heard.clear();
  KSSetRaiseObserver([](KSErrorCode code, void* data) {
    heard.emplace_back(code, data ? static_cast<const char*>(data) : "(null)");
  });
  struct Case {
    void (*raise)();
    KSErrorCode code;
  };
  const Case cases[] = {
      {[] { Guard([] { Guard([] { RaiseWithDetail(kErrRasterizerInit, detail); }); }); },
       kErrRasterizerInit},
      {[] { Guard([] { KSRaiseWithData(kErrInternal, const_cast<char*>("a text")); }); },
       kErrInternal},
      {[] { Guard([] { Raise(kErrBadParameter); }); }, kErrBadParameter},
  };
  for (const Case& one : cases) {
    volatile KSErrorCode code = 0;
    // Starts as a non-null address, so the null check below fails if the handler never ran.
    void* volatile data = &heard;
    KS_TRY { one.raise(); }
    KS_HANDLER {
      code = KS_ERROR_CODE;
      data = KS_ERROR_DATA;
    }
    KS_END_TRY
    EXPECT_EQ(code, one.code);
    EXPECT_EQ(data, nullptr);
  }
  // The first raise brings its text; the guard's re-raise to the host brings none.
  using Heard = std::vector<std::pair<KSErrorCode, std::string>>;
  EXPECT_EQ(heard, (Heard{{kErrRasterizerInit, detail},
                          {kErrRasterizerInit, "(null)"},
                          {kErrInternal, "a text"},
                          {kErrInternal, "(null)"},
                          {kErrBadParameter, "(null)"},
                          {kErrBadParameter, "(null)"}}));
}

TEST(Frames, ColorFramesCallTheirRestoreProcedure) {
  jmp_buf target;
  // The procedure gets the pointer given at the push, here the jump buffer. setjmp has to fill it
  // before the raise: it returns 0 first, and the jump makes it return 1, which skips the raise.
  KCPushExceptionFrame(&target, [](void* buffer) { longjmp(*static_cast<jmp_buf*>(buffer), 1); });
  if (setjmp(target) == 0) KSRaise(kErrBadParameter);
  KCPopExceptionFrame();
  EXPECT_EQ(KCGetExceptionErrorCode(), kErrBadParameter);
  EXPECT_EQ(current_thread->exceptions.chain_head, nullptr);
}

// Misuse of frames is reported through the thread's assert hook, and the frame work goes on.
TEST(Frames, MisuseIsReportedAndSurvived) {
  static std::vector<std::string> reports;
  reports.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reports.emplace_back(expression);
  };
  // Clears the hook on every way out of the test, so later tests do not report into this list.
  const ScopeExit unhook([] { current_thread->globals->assert_hook = nullptr; });
  const auto throws = [](KSExceptionFrame*, KSErrorCode code, void*) { throw KSException{code}; };

  KSExceptionFrame jump;
  // A missing handler is reported, but the frame is linked all the same, and its pop reports
  // again. A null frame is reported and not linked.
  KSPushExceptionFrame(&jump, nullptr);
  EXPECT_EQ(current_thread->exceptions.chain_head, &jump);
  KSPopExceptionFrame();
  KSPushExceptionFrame(nullptr, throws);
  EXPECT_EQ(current_thread->exceptions.chain_head, nullptr);
  EXPECT_EQ(reports,
            (std::vector<std::string>{"efP != NULL && handler != NULL", "efP->Handler != NULL",
                                      "efP != NULL && handler != NULL"}));

  // A restore procedure that returns is reported, and the raise goes on to the next frame.
  reports.clear();
  const auto returns = [](void*) {};
  KSExceptionFrame outer;
  KSPushExceptionFrame(&outer, throws);
  KCPushExceptionFrame(nullptr, returns);
  // The colour frame was pushed last and is asked first. Its procedure returns, so the raise goes
  // on to the outer frame, whose handler throws.
  EXPECT_THROW(KSRaise(kErrBadParameter), KSException);
  EXPECT_EQ(reports, (std::vector<std::string>{"false", "0"}));
  KCPopExceptionFrame();
  KSPopExceptionFrame();
  EXPECT_EQ(current_thread->exceptions.chain_head, nullptr);

  // Growing past 1000 colour frames is reported once for each 200 more, and so is an extra pop.
  reports.clear();
  // With room for 1000 and growth by 200, the pushes numbered 1001 and 1201 find it full: two
  // reports.
  for (int i = 0; i < 1201; ++i) KCPushExceptionFrame(nullptr, returns);
  EXPECT_EQ(reports, (std::vector<std::string>{"m_nItems < m_nMaxSize", "m_nItems < m_nMaxSize"}));
  for (int i = 0; i < 1201; ++i) KCPopExceptionFrame();
  reports.clear();
  KCPopExceptionFrame();
  EXPECT_EQ(reports, std::vector<std::string>{"m_nTopFrameIndex > 0"});
  EXPECT_EQ(current_thread->exceptions.chain_head, nullptr);
}

TEST(Messages, ComeFromTheCatalogue) {
  EXPECT_EQ(MessageOf(kErrFileNotFound), "This file cannot be found.");
  // A size of 5 leaves room for four characters and the end mark.
  EXPECT_EQ(MessageOf(kErrNoMemory, 5), "Out ");
  EXPECT_EQ(MessageOf(0x400D0005), "Access denied.");
  EXPECT_EQ(MessageOf(0x00140001), "Bad error code");
  EXPECT_EQ(MessageOf(0x400A0002), "untouched");
  EXPECT_EQ(MessageOf(0x400C0007), "");
}

// A number that its own system does not list has no message, even where the resource ids of
// another system's list would reach it.
TEST(Messages, NumbersBeyondTheirSystemsListHaveNone) {
  const std::pair<KSErrorCode, const char*> cases[] = {
      {0x00000011, "Syntax error."},  // what a 3D model that failed to load raises
      {0x40000018, "untouched"},     {0x4000000E, "untouched"}, {0x4001003A, "untouched"},
      {0x400A001A, "untouched"},     {0x40040006, "untouched"}, {0x4000000B, "untouched"},
      {0x40090005, "untouched"},     {0x400DFFFF, "untouched"}};
  for (const auto& [code, message] : cases) EXPECT_EQ(MessageOf(code), message) << std::hex << code;
}

TEST(Messages, InBytesAlsoEndTheBuffer) {
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  KSGetErrorString(kErrNoMemory, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Out of memory.");
  // The last byte of the buffer is set to zero besides the one that ends the text; the bytes
  // between them keep their 'x'.
  EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
  EXPECT_EQ(buffer[sizeof buffer - 2], 'x');
}

TEST(Messages, CanBeRegisteredInBytesOrUtf16) {
  // The first argument becomes the top digit of the code. The low digits count registrations of
  // either kind together, so the next one ends in 1 although its top digit is 2. These exact codes
  // need a process in which nothing was registered earlier.
  EXPECT_EQ(KSRegisterErrorString(4, "Mine"), 0x400C0000u);
  // The marker FE FF tells that two-byte units follow. The literal's own end supplies the second
  // byte of the closing zero unit.
  const KSErrorCode wide = KSRegisterErrorString(2, "\xFE\xFF\0A\x01\0\0");
  EXPECT_EQ(wide, 0x200C0001u);
  EXPECT_EQ(MessageOf(0x400C0000), "Mine");
  char buffer[8];
  KSGetErrorString(wide, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 8), std::string("\xFE\xFF\0A\x01\0\0\0", 8));
  EXPECT_EQ(MessageOf(wide, 1), "");
  // A unit with a zero low byte (U+4E00) does not end the message; only a zero unit does.
  const KSErrorCode cjk = KSRegisterErrorString(2, "\xFE\xFF\x4E\0\0B\0");
  char whole[8];
  KSGetErrorString(cjk, whole, sizeof whole);
  EXPECT_EQ(std::string(whole, 8), std::string("\xFE\xFF\x4E\0\0B\0\0", 8));
}

}  // namespace
}  // namespace zolf
