// The procedures that the print session calls at fixed points of the PostScript: one broadcasts
// the PostScript-printing notifications, so that plug-ins and hosts can add their own PostScript,
// and one calls the emission procedures of the job's params.
#pragma once

#include <memory>

#include "graphics/print/print_session.h"
#include "zolf/print.h"

namespace zolf::print {

// What the insertion procedures of one job share; owned by its print interface.
class Insertions {
 public:
  Insertions(PDDoc doc, PDPrintParams* params, int32_t level, bool binary);
  ~Insertions();
  Insertions(const Insertions&) = delete;
  Insertions& operator=(const Insertions&) = delete;

  // Puts the entries into the job's "PostScript" dictionary: the notifications' when any has
  // clients, and the params' procedures'.
  void Install(vexel::ValueDict& job);

  // What procedures and notifications write to: what is written between the session's insertion
  // points reaches the output at the next one.
  KSStm stream() const { return stream_; }

  int32_t first_page = 0, last_page = 0, current_page = 0;
  int32_t page_result = 0;
  PDPage page = nullptr;            // the page being printed, held by the interface
  PDPrintParams* params = nullptr;  // the job's copy

  struct Output;

 private:
  static bool Poke(int32_t point, void*, int32_t end, vexel::PrintStream* text,
                   vexel::PrintStream* binary, void* data);
  // Gives the job's OPI procedure the record of each OPI dictionary that the session meets.
  static bool OpiHandler(const vexel::ValueDict& opi, vexel::PrintStream* output, void* data);
  static bool Callback(int32_t point, void*, int32_t end, vexel::PrintStream* text,
                       vexel::PrintStream* binary, void* data);

  PDDoc doc_;
  int32_t level_;
  bool binary_;
  std::unique_ptr<Output> output_;
  KSStm stream_ = nullptr;  // what procedures and notifications write to
};

}  // namespace zolf::print
