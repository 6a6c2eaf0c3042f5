// Error records: a describer that meets an error it cannot mend turns it into a record for the
// error collector that a client attached to the document, and carries on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "description/cos_wrappers.h"
#include "runtime/error.h"
#include "zolf/base.h"
#include "zolf/document.h"

namespace zolf::description {

class CPDFError {
 public:
  // A message holding "%s" gets the code's own message there; an empty one is that message.
  CPDFError(KSErrorCode code, std::string_view message, std::string_view detail, int32_t first,
            int32_t second, int32_t third);
  CPDFError(const CPDFError&) = default;
  CPDFError& operator=(const CPDFError&) = default;
  virtual ~CPDFError() = default;

  // Sets the first and the fourth number to -1.
  virtual void Reset();
  void SetFirst(int32_t number) {
    if (number != first_) first_ = number;
  }

  int32_t First() const { return first_; }
  int32_t Second() const { return second_; }
  int32_t Third() const { return third_; }
  int32_t Fourth() const { return fourth_; }
  KSErrorCode Code() const { return code_; }
  const std::string& Message() const { return message_; }
  const std::string& Detail() const { return detail_; }
  CCosObj& Object() { return object_; }
  CCosObj& SecondObject() { return second_object_; }

 private:
  int32_t first_ = -1;
  int32_t second_ = -1;
  int32_t third_ = -1;
  KSErrorCode code_ = 0;
  std::string message_;
  std::string detail_;
  CCosObj object_;
  CCosObj second_object_;
  int32_t fourth_ = -1;
};

// A client's collector: the library only appends.
struct CPDFErrorCollector {
  std::vector<CPDFError> errors;
};

// Attaches `collector` (the client's; null detaches) to the document until it closes.
void CosDocAttachErrorCollector(CosDoc doc, CPDFErrorCollector* collector);
// The attached collector, or null. Never raises.
CPDFErrorCollector* CosDocGetErrorCollector(CosDoc doc);
void AddError(CPDFErrorCollector& collector, const CPDFError& error);
// Appends to the document's collector; without one, drops the record.
void ReportError(CosDoc doc, const CPDFError& error);
void ReportErrorForObject(CosObj obj, const CPDFError& error);
// Notes a failure that an operation handles, with where it was handled, in the document's log.
// Never raises.
void LogHandled(PDDoc doc, KSErrorCode code, const char* file, int line);

// Runs `step`. A raise leaves a line in the document's log, with where it was handled, and passes
// on with its code.
template <class Step>
auto LoggedStep(PDDoc doc, const char* file, int line, Step&& step) {
  using Result = decltype(step());
  std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> answer;
  const KSErrorCode code = Try([&] {
    if constexpr (std::is_void_v<Result>) {
      step();
      answer = true;
    } else {
      answer.emplace(step());
    }
  });
  if (code != kNoError) {
    LogHandled(doc, code, file, line);
    Raise(code);
  }
  if constexpr (!std::is_void_v<Result>) return std::move(*answer);
}

}  // namespace zolf::description
