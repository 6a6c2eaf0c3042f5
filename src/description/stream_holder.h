// A held byte stream that may close itself, and can be read whole into a string.
#pragma once

#include <ostream>
#include <string>

#include "zolf/stream.h"

namespace zolf::description {

class KSStmHolder {
 public:
  KSStmHolder() = default;
  ~KSStmHolder();
  KSStmHolder(const KSStmHolder&) = delete;
  KSStmHolder& operator=(const KSStmHolder&) = delete;

  // Closes a held stream first.
  void Attach(KSStm stm, bool close_on_destroy);
  // Flushes and closes the held stream; nothing to do without one.
  void Close();
  KSStm GetStm() const { return stm_; }
  bool Active() const { return active_; }
  // Copies what is left of the stream, in pieces of 20,480 bytes.
  void WriteTo(std::ostream& out);
  std::string& ReadAll(std::string& text);

 private:
  bool active_ = true;
  KSStm stm_ = nullptr;
  bool close_on_destroy_ = true;
};

}  // namespace zolf::description
