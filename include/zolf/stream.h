/* Byte streams. Bad data and failed I/O give a short count or -1; they are never raised. The
 * caller closes each stream that it opens. Openers raise kErrNoMemory. */
#ifndef ZOLF_STREAM_H_
#define ZOLF_STREAM_H_

#include "zolf/base.h"

typedef struct _t_KSFile* KSFile;
typedef struct _t_KSStmRec* KSStm;

/* Reads or writes up to `count` bytes, and gives how many: 0 at the end, less on failure. */
typedef int32_t (*KSStmProc)(char* data, int32_t count, void* client_data);
typedef void (*KSProcStmDestroyProc)(void* client_data);
typedef void (*KSProcStmSeekProc)(int64_t position, void* client_data);
typedef int64_t (*KSProcStmGetLengthProc)(void* client_data);

/* A source of bytes. Fields past `size` count as absent, and all but `readProc` may be 0. */
typedef struct KSProcStmRdExHandlerRec {
  uint32_t size;
  KSStmProc readProc;
  KSProcStmDestroyProc destroyProc;
  KSProcStmSeekProc seekProc;
  KSProcStmGetLengthProc getLengthProc;
  int32_t bufferSize;
} KSProcStmRdExHandlerRec;

/* Reads a file from its start. The file stays the caller's, and open. A buffer size of 0 means
 * 4096. */
ZOLF_API KSStm KSFileStmRdOpen(KSFile file, uint16_t buffer_size);
/* Appends to a file, which stays the caller's and open. A buffer size of 0 means 4096. */
ZOLF_API KSStm KSFileStmWrOpen(KSFile file, uint16_t buffer_size);

/* Reads memory, which must stay unchanged until the stream is closed. */
ZOLF_API KSStm KSMemStmRdOpen(const void* data, uint32_t length);

/* Reads what the caller's procedures supply. */
ZOLF_API KSStm KSProcStmRdOpen(KSStmProc read, void* client_data);
/* Reads what the handler's procedures supply; the record is copied. */
ZOLF_API KSStm KSProcStmRdOpenEx(const KSProcStmRdExHandlerRec* handler, void* client_data);

/* Hands what is written to `write`, at most 2048 bytes at a time. An answer below 1 fails the
 * stream. `destroy`, if given, is called once: then, or at the close. */
ZOLF_API KSStm KSProcStmWrOpen(KSStmProc write, KSProcStmDestroyProc destroy, void* client_data);

/* Reads up to `item_count` items and gives the number read. */
ZOLF_API int32_t KSStmRead(void* buffer, int32_t item_size, int32_t item_count, KSStm stm);
/* Writes up to `item_count` items and gives the number written. */
ZOLF_API int32_t KSStmWrite(const void* buffer, int32_t item_size, int32_t item_count, KSStm stm);

/* Hands on what was written, or discards what is left to read. Gives 0, or -1. */
ZOLF_API int32_t KSStmFlush(KSStm stm);

/* Ends and frees a stream. Gives -1 if written bytes were lost or a filter met damage, else 0. */
ZOLF_API int32_t KSStmClose(KSStm stm);

#endif /* ZOLF_STREAM_H_ */
