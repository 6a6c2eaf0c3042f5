// What a print job's notifications tell, in the order they are heard.
#pragma once

#include <string>
#include <vector>

#include "document/fixtures.h"
#include "runtime/no_copy.h"
#include "zolf/notifications.h"

namespace zolf::test {

// While it lives, each print notification of a document and its pages adds a line: "doc",
// "pages FIRST-LAST", "page N", "done N ERROR" and "end ERROR".
// It cannot be copied: its listeners add to its own lines.
class HeardPrinting : NoCopy {
 public:
  std::vector<std::string> heard;

 private:
  static void Add(void* heard, std::string line) {
    static_cast<std::vector<std::string>*>(heard)->push_back(std::move(line));
  }
  const Listener doc_{kPDDocWillPrintDoc, [](PDDoc, void*, int32_t, void* h) { Add(h, "doc"); },
                      &heard};
  const Listener pages_{kPDDocWillPrintPages,
                        [](PDDoc, int32_t first, int32_t last, int32_t, KSBool, void* h) {
                          Add(h, "pages " + std::to_string(first) + "-" + std::to_string(last));
                        },
                        &heard};
  const Listener page_{
      kPDDocWillPrintPage,
      [](PDDoc, int32_t page, void*, void* h) { Add(h, "page " + std::to_string(page)); }, &heard};
  const Listener done_{kPDDocDidPrintPage,
                       [](PDDoc, int32_t page, void*, int32_t error, void* h) {
                         Add(h, "done " + std::to_string(page) + " " + std::to_string(error));
                       },
                       &heard};
  const Listener end_{kPDDocDidPrintPages,
                      [](PDDoc, int32_t, int32_t, int32_t error, void* h) {
                        Add(h, "end " + std::to_string(error));
                      },
                      &heard};
};

}  // namespace zolf::test
