// The print tests' PostScript job: the parameters of a job over a range of a document, from the
// default settings, and what it writes, collected in a string.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "print/records.h"
#include "runtime/error.h"
#include "zolf/print.h"
#include "zolf/stream.h"

namespace zolf::test {

// A stream procedure that appends what it is given to the std::string at `out`.
inline int32_t Collect(char* data, int32_t count, void* out) {
  static_cast<std::string*>(out)->append(data, static_cast<size_t>(count));
  return count;
}

// What exporting `doc` as PostScript with `settings` writes; raises what the export raised. A
// `size` of 0 gives the parameters their full size, and `copies` of 0 leaves the count unset.
inline std::string PrintToString(PDDoc doc, PDPrintSettings* settings, uint32_t size = 0,
                                 uint32_t copies = 0) {
  std::string out;
  ZolfPrintDocParams params{};
  params.size = size ? size : sizeof params;
  params.emitToPostScript = 1;
  params.settings = settings;
  params.copyCount = copies;
  KSStm stream = KSProcStmWrOpen(Collect, nullptr, &out);
  params.outputStream = stream;
  const KSErrorCode error = Try([&] { ZolfPrintDoc(doc, &params); });
  KSStmClose(stream);
  RaiseIfError(error);
  return out;
}

struct PostScriptJob {
  explicit PostScriptJob(PDDoc doc, PDPrintPageRange pages) : range(pages) {
    print::SetDefaults(settings);
    settings.ranges = &range;
    settings.numRanges = 1;
    params.size = sizeof params;
    params.doc = doc;
    params.settings = &settings;
  }
  // The settings and parameters point into the job.
  PostScriptJob(const PostScriptJob&) = delete;
  PostScriptJob& operator=(const PostScriptJob&) = delete;

  // Prints into `output`, first calling `ready` once the output stream is in the parameters;
  // gives what printing raised.
  template <typename Ready>
  KSErrorCode Print(Ready&& ready) {
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &output);
    params.outputStream = stream;
    ready();
    const KSErrorCode error = Try([&] { result = PDDocPrintPages(&params); });
    KSStmClose(stream);
    return error;
  }
  // Chooses the colour management of that name.
  void UseColorManagement(std::string_view name) {
    settings.colorManagementNameGiven = 1;
    std::snprintf(settings.colorManagementName, sizeof settings.colorManagementName, "%.*s",
                  static_cast<int>(name.size()), name.data());
  }

  KSErrorCode Print() {
    return Print([] {});
  }

  std::string output;
  PDPrintSettings settings;
  PDPrintParams params{};
  PDPrintPageRange range;
  int32_t result = 0;
};

}  // namespace zolf::test
