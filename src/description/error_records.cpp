/*
 * Builds error records and brings them to the collector that a client attached to a document.
 * ReportErrorForObject finds the object's document, ReportError looks up the collector, and
 * AddError appends a copy of the record. The collector pointer sits in a slot of the document,
 * which attaching writes and each report reads anew.
 */
#include "description/error_records.h"

#include <cstdio>

#include "cos/objects/document_access.h"
#include "description/formatting.h"
#include "document/error_log.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf::description {

namespace {

// Kept in memory with the Cos document: no object of a file is ever taken for a collector.
struct AttachedCollector {
  static constexpr Layer kLayer = Layer::kDescription;
  CPDFErrorCollector* collector = nullptr;
};

}  // namespace

CPDFError::CPDFError(KSErrorCode code, std::string_view message, std::string_view detail,
                     int32_t first, int32_t second, int32_t third) {
  // In a constructor the virtual call runs this class's own Reset, whatever a derived class
  // overrides.
  Reset();
  SetFirst(first);
  second_ = second;
  third_ = third;
  detail_ = detail;
  code_ = code;
  std::string code_text;
  if (message.empty()) {
    message_ = GetErrorText(code_text, code);
  } else if (message.find("%s") != std::string_view::npos) {
    GetErrorText(code_text, code);
    // The text is a format of ours with "%s" as its only conversion.
    const size_t at = message.find("%s");
    message_.assign(message.substr(0, at)).append(code_text).append(message.substr(at + 2));
  } else {
    message_ = message;
  }
}

void CPDFError::Reset() {
  first_ = -1;
  fourth_ = -1;
}

void CosDocAttachErrorCollector(CosDoc doc, CPDFErrorCollector* collector) {
  // Only the pointer is kept, so the collector must live until the document closes or null is
  // attached.
  CosDocSlots(doc).Get<AttachedCollector>().collector = collector;
}

CPDFErrorCollector* CosDocGetErrorCollector(CosDoc doc) {
  CPDFErrorCollector* found = nullptr;
  Try([&] {
    if (!doc) return;
    if (auto* slot = CosDocSlots(doc).Find<AttachedCollector>()) found = slot->collector;
  });
  return found;
}

void AddError(CPDFErrorCollector& collector, const CPDFError& error) {
  collector.errors.push_back(error);
}

void ReportError(CosDoc doc, const CPDFError& error) {
  if (CPDFErrorCollector* collector = CosDocGetErrorCollector(doc)) AddError(*collector, error);
}

void ReportErrorForObject(CosObj obj, const CPDFError& error) {
  CosDoc doc = nullptr;
  // An object whose document cannot be had loses its record here; the failure goes no further.
  if (Try([&] { doc = CCosObj(obj).GetDocument(); }) != kNoError) return;
  ReportError(doc, error);
}

void LogHandled(PDDoc doc, KSErrorCode code, const char* file, int line) {
  PDDocLogHandled(doc, code, file, line);
}

}  // namespace zolf::description
