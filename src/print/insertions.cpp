/*
 * Carries what notification clients and the job's own procedures write into the print session's
 * PostScript. Install registers Poke, Callback and OpiHandler with this object as their client
 * data, and the session calls them at its insertion points. They aim the shared Output at the
 * stream they are handed, let the clients write to the one procedure stream, flush that through
 * WriteToOutput and then take the target away. The page fields and page_result are read during
 * those calls, so they must be up to date before the session reaches the point.
 */
#include "print/insertions.h"

#include <algorithm>

#include "graphics/print/print_values.h"
#include "print/opi_record.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/notifications.h"
#include "zolf/stream.h"

namespace zolf::print {

using namespace vexel;

// The session's stream of the insertion call in progress, which the procedure stream feeds.
struct Insertions::Output {
  PrintStream* stream = nullptr;
  bool failed = false;
};

namespace {

int32_t WriteToOutput(char* data, int32_t count, void* client) {
  auto& output = *static_cast<Insertions::Output*>(client);
  // A negative count would turn into a huge size_t in the cast below, so it is handed back first.
  if (count <= 0) return count;
  // Outside an insertion call there is no target, and the write is refused with -1.
  if (!output.stream) return -1;
  const PrintStreamStatus status =
      output.stream->Write({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(count)});
  if (!status.ok()) {
    output.failed = true;
    return -1;
  }
  return count;
}

// Positions before and after tell whether anything was written.
int64_t Position(PrintStream* stream) {
  // With no stream both readings stay -1, so Poke finds them equal and reports nothing written.
  int64_t at = -1;
  if (stream) stream->Mark(at);
  return at;
}

}  // namespace

Insertions::Insertions(PDDoc doc, PDPrintParams* params, int32_t level, bool binary)
    : params(params),
      doc_(doc),
      level_(level),
      binary_(binary),
      output_(std::make_unique<Output>()) {
  // The stream keeps the raw address of the Output, which therefore lives on the heap and must
  // outlast the stream.
  stream_ = KSProcStmWrOpen(WriteToOutput, nullptr, output_.get());
  Require(stream_, kErrNoMemory);
}

Insertions::~Insertions() {
  // The target is cleared before closing, so bytes still held in the stream cannot reach a session
  // stream at this point; output_ itself is destroyed only after this body.
  output_->stream = nullptr;
  KSStmClose(stream_);
}

void Insertions::Install(ValueDict& job) {
  ValueDict& ps = *PrintGetDict(job, "PostScript");
  Ref<ValueArray> procs = NewPrintArray();
  // Entries already in the job are kept and stay ahead of the ones added here.
  if (const ValueArray* given = PrintGetArray(ps, "InsertProcs", true)) procs->items = given->items;
  auto entry = [&](PrintInsertProc proc, std::string_view name) {
    Ref<ValueDict> dict = NewPrintDict();
    PrintPutPointer(*dict, "Proc", reinterpret_cast<void*>(proc), nullptr);
    PrintPutString(*dict, "Name", name);
    // The job holds a bare pointer to this object, which must outlive the session's use of these
    // entries.
    PrintPutPointer(*dict, "ClientData", this, nullptr);
    procs->items.push_back(Ref<const ValueDict>(std::move(dict)));
  };
  // Poke is installed only if one of these has a client at this moment. A notification newly
  // broadcast by Poke belongs here too, or a job where it alone has clients would not get Poke.
  static constexpr Notification kPoked[] = {
      kPSPrintBeforeEndComments, kPSPrintAfterBeginProlog,    kPSPrintBeforeKestovaProcsets,
      kPSPrintAfterBeginSetup,   kPDDocWillPrintDoc,          kPSPrintBeforeEndSetup,
      kPDDocWillPrintPages,      kPSPrintAfterBeginPageSetup, kPDDocWillPrintPage,
      kPDDocDidPrintPage,        kPSPrintAfterPageTrailer,    kPSPrintAfterTrailer};
  if (std::ranges::any_of(kPoked, HasClients)) entry(Poke, "PIPoke PS");
  if (params) entry(Callback, "PSPrint Callback");
  if (!procs->items.empty()) PrintPutArray(ps, "InsertProcs", procs);
  if (params && params->opi) {
    Ref<ValueDict> handler = NewPrintDict();
    PrintPutPointer(*handler, "Proc", reinterpret_cast<void*>(&Insertions::OpiHandler), nullptr);
    PrintPutPointer(*handler, "ClientData", this, nullptr);
    PrintPutDict(ps, "OPIHandler", std::move(handler));
  }
}

bool Insertions::OpiHandler(const ValueDict& opi, PrintStream* output, void* data) {
  auto& self = *static_cast<Insertions*>(data);
  PDPrintParams* p = self.params;
  if (!p || !p->opi) return false;
  self.output_->stream = output;
  // Clears the target on every way out, including a raise while the record is being built.
  const ScopeExit done([&] { self.output_->stream = nullptr; });
  OPIRecord record{0, nullptr};
  // A dictionary that lacks what its version needs, or holds another kind of value, raises; the
  // wrapper then holds no record.
  OPIRecordFromSessionDict(opi, record, self.doc_);
  if (!record.record) return false;
  const ScopeExit free([&] { OPIRecordFree(&record, false); });
  const bool handled = p->opi(&record, self.stream_, p) != 0;
  KSStmFlush(self.stream_);
  return handled;
}

bool Insertions::Poke(int32_t point, void*, int32_t end, PrintStream* text, PrintStream* binary,
                      void* data) {
  auto& self = *static_cast<Insertions*>(data);
  PrintStream* out = self.binary_ ? binary : text;
  self.output_->stream = out;
  // The result comes from comparing positions, so a broadcast whose clients write nothing returns
  // false.
  const int64_t before = Position(out);
  const PDDoc doc = self.doc_;
  KSStm stm = self.stream_;
  bool applied = true;
  switch (point) {
    case kPrintInsertEndComments:
      Broadcast(kPSPrintBeforeEndComments, doc, stm);
      break;
    case kPrintInsertProlog:
      if (end) {
        applied = false;
        break;
      }
      Broadcast(kPSPrintAfterBeginProlog, doc, stm);
      Broadcast(kPSPrintBeforeKestovaProcsets, doc, stm);
      break;
    case kPrintInsertSetup:
      if (!end) {
        Broadcast(kPSPrintAfterBeginSetup, doc, stm);
        Broadcast(kPDDocWillPrintDoc, doc, static_cast<void*>(stm), self.level_);
      } else {
        Broadcast(kPSPrintBeforeEndSetup, doc, stm);
        Broadcast(kPDDocWillPrintPages, doc, self.first_page, self.last_page, self.level_,
                  KSBool{self.binary_});
      }
      break;
    case kPrintInsertTrailer:
      applied = end != 0;
      if (applied) Broadcast(kPSPrintAfterTrailer, doc, stm);
      break;
    case kPrintInsertPageSetup:
      applied = end == 0;
      if (applied) Broadcast(kPSPrintAfterBeginPageSetup, doc, self.current_page, stm);
      break;
    case kPrintInsertPageEnd:
      Broadcast(kPDDocDidPrintPage, doc, self.current_page, static_cast<void*>(stm),
                self.page_result);
      break;
    case kPrintInsertPageTrailer:
      applied = end == 0;
      if (applied) Broadcast(kPSPrintAfterPageTrailer, doc, self.current_page, stm);
      break;
    default:
      applied = false;
  }
  // The flush has to come while the target is still set; after the reset WriteToOutput would
  // refuse the bytes. It also carries along what was written to the stream since the last
  // insertion point.
  if (applied) KSStmFlush(stm);
  self.output_->stream = nullptr;
  return Position(out) != before;
}

bool Insertions::Callback(int32_t point, void*, int32_t end, PrintStream* text, PrintStream* binary,
                          void* data) {
  auto& self = *static_cast<Insertions*>(data);
  // Not tested for null here: Install adds this entry only when params is set, and it must stay
  // set for the job.
  PDPrintParams* p = self.params;
  KSStm stm = self.stream_;
  self.output_->stream = self.binary_ ? binary : text;
  bool called = true;
  const PDPage current = self.page;
  // The first matching branch wins. With both setup procedures given, docSetup takes the start of
  // the setup and docSetup2 its end.
  if (point == kPrintInsertSetup && end == 0 && p->docSetup) {
    p->docSetup(p->settings ? p->settings->ranges : nullptr,
                p->settings ? p->settings->numRanges : 0, stm);
  } else if (point == kPrintInsertSetup && p->docSetup2) {
    p->docSetup2(stm, p);
  } else if (point == kPrintInsertTrailer && end && p->trailer) {
    p->trailer(stm, p);
  } else if (point == kPrintInsertPageSetup && end == 0 && p->pageSetup) {
    p->pageSetup(stm, current, p);
  } else if (point == kPrintInsertPageStart && p->pageSetup2) {
    p->pageSetup2(stm, current, p);
  } else if (point == kPrintInsertPageContent && p->pageComments) {
    p->pageComments(stm, current, nullptr);
  } else if (point == kPrintInsertPageEnd && p->pageSetup3) {
    p->pageSetup3(stm, current, p);
  } else if (point == kPrintInsertPageTrailer && end && p->pageTrailer) {
    p->pageTrailer(stm, current, self.current_page == self.last_page);
  } else {
    called = false;
  }
  if (called) KSStmFlush(stm);
  self.output_->stream = nullptr;
  // Unlike Poke, this reports that a procedure ran, even if it wrote nothing.
  return called;
}

}  // namespace zolf::print
