#include "graphics/print/print_session.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<PrintSession> PrintSession::New() { Raise(kErrUnfilledSelector); }

Ref<PrintInfo> PrintInfo::New(Ref<const ValueDict> job, Ref<const ValueDict> page) {
  Require(job && page, kErrBadParameter);
  return Ref<PrintInfo>(new PrintInfo(std::move(job), std::move(page)));
}

Ref<ValueDict> PrintInfo::Info(const Rect&, const Rect&) const { Raise(kErrUnfilledSelector); }

}  // namespace zolf::vexel
