// Every test runs between a ZolfInit and a ZolfTerm of its own; this header has the tools for
// expecting raises and for starting the library in other ways.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/error.h"
#include "zolf/init.h"

// Expects the statement to raise the code.
#define EXPECT_RAISES(code, ...) \
  EXPECT_EQ(::zolf::Try([&] { __VA_ARGS__; }), ::KSErrorCode{code}) << #__VA_ARGS__

namespace zolf::test {

// A text that a test feeds in, and the error that it should give, for tables of cases.
struct TextAndError {
  std::string text;
  KSErrorCode error;
};

// A zeroed record of the full size.
ZolfInitData InitData(uint32_t flags = 0);
// The same, with the host's memory procedures, which must outlive the library's start.
ZolfInitData InitDataWithMemory(const ZolfMemProcs& procs);

// Has the library started on this thread while it lives; for threads that a test makes.
class StartedLibrary {
 public:
  explicit StartedLibrary(ZolfInitData data = InitData()) { EXPECT_EQ(ZolfInit(&data), kNoError); }
  ~StartedLibrary() { ZolfTerm(); }
  StartedLibrary(const StartedLibrary&) = delete;
};

// Undoes the test's own start, for a test that starts the library itself.
void StopLibrary();

// Stops the library and starts it anew for the rest of the test.
void RestartLibrary(ZolfInitData data);

}  // namespace zolf::test
