// Stream operations that hosts reach only through function tables.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zolf/stream.h"

namespace zolf {

// Exchanges buffers with a procedure stream. Reading: `count` bytes of the last window were taken;
// it points `*window` at the next ones and gives their number. Writing: it takes `count` bytes,
// points `*window` at new space and gives its size. 0 ends the stream, less is a failure.
using KSProcStmProc = int32_t (*)(char** window, int32_t count, KSBool is_last, void* client_data);
enum : int32_t { kKSProcStmReads = 0, kKSProcStmWrites = 1 };
KSStm KSProcStmNew(KSProcStmProc proc, int32_t mode, void* client_data);

// The formats are those of values/numbers/print.h and scan.h.
int32_t KSStmPrintf(KSStm stm, const char* format, ...);
int32_t KSStmVPrintf(KSStm stm, const char* format, va_list arguments);
int32_t KSStmScanf(KSStm stm, const char* format, ...);
int32_t KSStmVScanf(KSStm stm, const char* format, va_list arguments);

// `whence` is 0 from the start, 1 from the position, 2 from the end. All give -1 on failure.
int32_t KSStmSeek(KSStm stm, int32_t offset, int32_t whence);
int32_t KSStmTell(KSStm stm);
int32_t KSStmGetc(KSStm stm);
int32_t KSStmUngetc(int32_t byte, KSStm stm);
int32_t KSStmPutByte(int32_t byte, KSStm stm);
int32_t KSStmBytesAvail(KSStm stm);
uint32_t KSStmGetVersion();
KSFile KSStmGetFile(KSStm stm);

}  // namespace zolf
