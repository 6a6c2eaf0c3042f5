// Owns an open byte stream.
#pragma once

#include <memory>

#include "zolf/cos.h"

namespace zolf {

struct StmCloser {
  void operator()(KSStm stm) const;
};
using StmPtr = std::unique_ptr<_t_KSStmRec, StmCloser>;

}  // namespace zolf
