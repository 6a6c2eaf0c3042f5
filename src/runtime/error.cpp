/*
 * Carries errors between two worlds: C++ exceptions inside the library, and a per-thread chain of
 * frames that hosts push and pop. Raise throws at once, while KSRaiseWithData walks the chain from
 * its head and either jumps to a frame or calls its handler. A LibraryFrame on top turns such a
 * raise back into an exception, so that Guard can unwind the library's stack before it raises
 * again to the host's frame. The chain, the last error and the detail text belong to the current
 * thread.
 */
#include "runtime/error.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "runtime/thread.h"

namespace zolf {
namespace {

// The colour interface's frames nominally grow by 200 up to 1000; past that, each growth is
// reported, and allowed.
constexpr size_t kColorFrameGrowth = 200;
constexpr size_t kColorFrameNominalMaximum = 1000;

// Runs inside KSRaiseWithData, and leaves it by an exception that the Guard or Try owning the
// frame catches.
[[noreturn]] void KSFrameHandlerThrow(KSExceptionFrame*, KSErrorCode code, void* data) {
  throw _KSExceptionInfo{code, data};
}

void KCExceptionFrameHandler(KSExceptionFrame* frame, KSErrorCode code, void* data) {
  current_thread->exceptions.last_code = code;
  current_thread->exceptions.last_data = data;
  // The cast relies on the exception frame being the first member of ColorFrame.
  const auto* color_frame = reinterpret_cast<ColorFrame*>(frame);
  color_frame->restore(color_frame->context);
  KSAssertFailed(__FILE_NAME__, __LINE__, "false");  // a restore procedure must not return
}

void TellObserver(KSErrorCode code, void* data) {
  if (current_thread && current_thread->exceptions.observer) {
    current_thread->exceptions.observer(code, data);
  }
}

}  // namespace

LibraryFrame::LibraryFrame() noexcept {
  if (!current_thread) return;
  KSExceptionFrame*& head = current_thread->exceptions.chain_head;
  // Only the top frame counts: when a host has pushed its own above an older library frame, a new
  // library frame is needed. A nested one leaves chain_head_ null, so its destructor leaves the
  // chain alone.
  nested_ = head && head->handler == KSFrameHandlerThrow;
  if (nested_) return;
  frame_.next = std::exchange(head, &frame_);
  frame_.handler = KSFrameHandlerThrow;
  chain_head_ = &head;
}

void Raise(KSErrorCode code) {
  TellObserver(code, nullptr);
  throw _KSExceptionInfo{code, nullptr};
}

void KSRaiseWithData(KSErrorCode code, void* data) {
  if (!current_thread) throw _miExceptionInfo{};
  ExceptionBlock& block = current_thread->exceptions;
  while (KSExceptionFrame* frame = block.chain_head) {
    TellObserver(code, data);
    // A frame without a handler is resumed by a long jump. It is unlinked first, so that a raise
    // from the resumed code goes to the next frame out.
    if (!frame->handler) {
      block.chain_head = frame->next;
      frame->errorCode = code;
      frame->errorData = data;
      longjmp(frame->jumpBuffer, 1);
    }
    frame->handler(frame, code, data);
    // A raise never returns, even when a handler does: the next frame gets it.
    KSAssertFailed(__FILE_NAME__, __LINE__, "0");
    block.chain_head = frame->next;
  }
  // No frame took the error, so it is recorded for KCGetExceptionErrorCode and leaves as the type
  // for raises without a frame.
  block.last_code = code;
  block.last_data = data;
  throw _miExceptionInfo{};
}

void RaiseWithDetail(KSErrorCode code, std::string_view detail) {
  if (!current_thread) Raise(code);
  // The text is kept with the thread because the raise's data points into it, and `detail` may be
  // gone once the stack unwinds.
  String& kept = current_thread->exceptions.detail;
  try {
    kept.assign(detail);
  } catch (...) {
    Raise(code);  // out of memory: the code matters more than the text
  }
  TellObserver(code, kept.data());
  throw _KSExceptionInfo{code, kept.data()};
}

KSErrorCode CaughtErrorCode(void** data) {
  if (data) *data = nullptr;
  try {
    // Rethrows the exception being handled so that the clauses below can sort it by type; outside
    // a catch block this would end the process.
    throw;
  } catch (const _KSExceptionInfo& raise) {
    // The data was the first raise's, which the raise observer heard: a re-raise passes on the
    // code alone, so a module's text never reaches a host's frame as if it were its own data.
    return raise.code;
  } catch (const std::bad_alloc&) {
    // A container asked for more than its maximum size throws length_error, which counts as
    // running out of memory too.
    return kErrNoMemory;
  } catch (const std::length_error&) {
    return kErrNoMemory;
  } catch (const std::out_of_range&) {
    return kErrInternal;
  }
}

KSErrorCode CaughtOrInternalErrorCode() noexcept {
  try {
    return CaughtErrorCode();
  } catch (...) {
    return kErrInternal;
  }
}

HandlerLine::HandlerLine(const char* file, int line, KSErrorCode code) {
  // A long file name cuts the note short at 255 characters, still terminated.
  std::snprintf(text, sizeof text, "HANDLER %s line %d (err 0x%x)\n", file, line,
                static_cast<unsigned>(code));
}

void LogHandledError(KSErrorCode code, const char* file, int line) {
  std::fputs(HandlerLine(file, line, code).text, stderr);
}

void KSAssertFailed(const char* file, int32_t line, const char* expression) {
  if (current_thread && current_thread->globals->assert_hook) {
    current_thread->globals->assert_hook(file, line, expression);
  }
}

}  // namespace zolf

using namespace zolf;

void KSPushExceptionFrame(KSExceptionFrame* frame, KSExceptionHandler handler) {
  if (!frame || !handler) KSAssertFailed(__FILE_NAME__, __LINE__, "efP != NULL && handler != NULL");
  if (!frame) return;
  frame->handler = handler;
  frame->next =
      current_thread ? std::exchange(current_thread->exceptions.chain_head, frame) : nullptr;
}

void KSPopExceptionFrame() {
  if (!current_thread) return;
  KSExceptionFrame*& head = current_thread->exceptions.chain_head;
  if (!head) return;
  if (!head->handler) KSAssertFailed(__FILE_NAME__, __LINE__, "efP->Handler != NULL");
  head = head->next;
}

void KSRaise(KSErrorCode code) { KSRaiseWithData(code, nullptr); }

void KCPushExceptionFrame(void* context, void (*restore)(void*)) {
  if (!current_thread) return;
  List<ColorFrame>& frames = current_thread->exceptions.color_frames;
  // Pushes made with 1000, 1200 or 1400 frames in place are reported; one made with 1100 is not.
  if (frames.size() >= kColorFrameNominalMaximum && frames.size() % kColorFrameGrowth == 0) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "m_nItems < m_nMaxSize");
  }
  // The chain will hold the new frame's address, so it lives in a list, whose elements do not move
  // when others are added. If the allocation fails, Guard raises and nothing is linked.
  Guard([&] { frames.push_back({{}, context, restore}); });
  KSPushExceptionFrame(&frames.back().frame, KCExceptionFrameHandler);
}

void KCPopExceptionFrame() {
  if (!current_thread) return;
  ExceptionBlock& block = current_thread->exceptions;
  if (block.color_frames.empty()) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "m_nTopFrameIndex > 0");
    return;
  }
  // The link is read before pop_back destroys the frame. Any frames pushed above this one leave
  // the chain with it.
  block.chain_head = block.color_frames.back().frame.next;
  block.color_frames.pop_back();
}

// Only a colour frame's handler and a raise that found no frame set this code; an error caught in
// other ways leaves it unchanged.
KSErrorCode KCGetExceptionErrorCode() {
  return current_thread ? current_thread->exceptions.last_code : kNoError;
}

// The buffer is looked up at the moment of the jump, and the function that filled it by setjmp
// must still be running.
void RestorePlugInFrame(jmp_buf** (*locate)()) { longjmp(**locate(), 1); }
