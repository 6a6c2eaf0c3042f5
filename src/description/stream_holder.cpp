/*
 * Holds one stream at a time, closes it on request, on replacement or on destruction, and copies
 * its remaining bytes out.
 */
#include "description/stream_holder.h"

#include <sstream>
#include <vector>

#include "runtime/error.h"

namespace zolf::description {

namespace {
constexpr int32_t kPiece = 20480;
}

KSStmHolder::~KSStmHolder() {
  if (stm_ && close_on_destroy_) Try([&] { Close(); });
}

void KSStmHolder::Attach(KSStm stm, bool close_on_destroy) {
  if (stm_) Close();
  active_ = true;
  stm_ = stm;
  close_on_destroy_ = close_on_destroy;
}

void KSStmHolder::Close() {
  // The fields are cleared before the flush, so a failure leaves an empty holder and no second
  // close; ScopeExit closes the stream even when the flush raises.
  KSStm stm = stm_;
  active_ = false;
  stm_ = nullptr;
  close_on_destroy_ = false;
  if (!stm) return;
  const ScopeExit close([&] { KSStmClose(stm); });
  KSStmFlush(stm);
}

void KSStmHolder::WriteTo(std::ostream& out) {
  if (!stm_) return;
  std::vector<char> piece(kPiece);
  for (;;) {
    const int32_t got = KSStmRead(piece.data(), 1, kPiece, stm_);
    if (got > 0) out.write(piece.data(), got);
    // A short read ends the loop: 50,000 bytes come as 20,480, 20,480 and 9,040.
    if (got < kPiece) break;
  }
}

std::string& KSStmHolder::ReadAll(std::string& text) {
  std::ostringstream out;
  WriteTo(out);
  text = out.str();
  return text;
}

}  // namespace zolf::description
