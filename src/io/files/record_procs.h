// What the file-system records that the library fills have in common.
#pragma once

#include "runtime/error.h"
#include "zolf/file_sys_record.h"

namespace zolf {

// The open procedure's frame: `open` makes the file system's own open-file object (a unique
// pointer) or raises; the object is handed out through `result`, which is cleared first and set
// only on success. A missing `result` is kErrBadParameter, a raise its code.
template <class Open>
KSErrorCode HandOutFile(KSMDFile* result, Open&& open) {
  if (!result) return kErrBadParameter;
  *result = nullptr;
  return Try([&] { *result = reinterpret_cast<KSMDFile>(open().release()); });
}

}  // namespace zolf
