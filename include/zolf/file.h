/* Open files. One thread uses a handle at a time. Functions that do not give an error code raise
 * it; for a NULL file that is kErrFileIO. */
#ifndef ZOLF_FILE_H_
#define ZOLF_FILE_H_

#include "zolf/file_sys.h"

/* Opens a file, which the caller closes. On disk a writer excludes everyone else, and a reader
 * excludes writers: kErrFileInUse. */
ZOLF_API KSErrorCode KSFileSysOpenFile(KSFileSys fs, KSPathName path, KSFileMode mode,
                                       KSFile* file);
/* Opens a file in the same way; any open file may be larger than 4 GiB. */
ZOLF_API KSErrorCode KSFileSysOpenFile64(KSFileSys fs, KSPathName path, KSFileMode mode,
                                         KSFile* file);

/* A second, read-only handle that sees the first `length` bytes: reads through it stop at that
 * length, and a write through it, or a change of its end of file, is refused. It is closed
 * separately. */
ZOLF_API KSErrorCode KSFileOpenRange(KSFile file, uint64_t length, KSFile* range);

/* Changes the mode of an open file, and moves to its start. */
ZOLF_API KSErrorCode KSFileReopen(KSFile file, KSFileMode mode);

/* Closes a file. The handle is gone even after a failure. */
ZOLF_API KSErrorCode KSFileClose(KSFile file);
/* Closes a file and removes it. The handle is gone even after a failure. */
ZOLF_API KSErrorCode KSFileCloseRemove(KSFile file);

/* Moves an open file onto `path`, on disk in one atomic step. It is read-only afterwards. */
ZOLF_API KSErrorCode KSFileRename(KSFile file, KSPathName path);

/* Reads at the position; gives the number of bytes read and leaves the position after them. */
ZOLF_API int32_t KSFileRead(KSFile file, void* buffer, int32_t count);
/* Writes at the position; gives the number of bytes written and leaves the position after them. */
ZOLF_API int32_t KSFileWrite(KSFile file, const void* buffer, int32_t count);
/* Reads at `offset`, in the same way. */
ZOLF_API int32_t KSFileReadAtOffset(KSFile file, uint64_t offset, void* buffer, int32_t count,
                                    uint32_t flags);
/* Writes at `offset`, in the same way. */
ZOLF_API int32_t KSFileWriteAtOffset(KSFile file, uint64_t offset, const void* buffer,
                                     int32_t count, uint32_t flags);

/* Hands written data to the file system. */
ZOLF_API void KSFileFlush(KSFile file);
/* The same, and waits until the data are on the medium. */
ZOLF_API KSErrorCode KSFileHardFlush(KSFile file);

/* Sets the position, which may lie past the end. */
ZOLF_API void KSFileSetPos(KSFile file, uint32_t position);
/* The same, with a 64-bit position. */
ZOLF_API void KSFileSetPos64(KSFile file, uint64_t position);
/* The position; raises kErrFileGeneral from 2 GiB. */
ZOLF_API uint32_t KSFileGetPos(KSFile file);
/* The position, at any size. */
ZOLF_API uint64_t KSFileGetPos64(KSFile file);

/* The length. */
ZOLF_API uint64_t KSFileGetEOF(KSFile file);
/* The length, as KSFileGetEOF gives it. */
ZOLF_API uint64_t KSFileGetEOF64(KSFile file);
/* Sets the length and moves the position there. */
ZOLF_API void KSFileSetEOF(KSFile file, uint32_t length);
/* The same, with a 64-bit length. */
ZOLF_API void KSFileSetEOF64(KSFile file, uint64_t length);
/* Whether the file is open for writing and its file system can set that length. */
ZOLF_API KSBool KSFileCanSetEOF(KSFile file, int32_t length);

/* The mode it was opened with, less kKSFileCreate; 0 for NULL. */
ZOLF_API KSFileMode KSFileGetOpenMode(KSFile file);

/* Sets the run-time mode bits under `mask`, and gives the bits as they were. */
ZOLF_API uint32_t KSFileSetMode(KSFile file, uint32_t bits, uint32_t mask);
/* Sets or clears kKSFileRaiseOnBytesNotReady, and gives whether it was set. */
ZOLF_API KSBool KSFileSetRaiseOnBytesNotReady(KSFile file, KSBool raise);

/* kKSFileSlowTransfer and its companions. */
ZOLF_API uint32_t KSFileGetFlags(KSFile file);

/* The file system that a file is in. */
ZOLF_API KSFileSys KSFileGetFileSys(KSFile file);
/* The file's path name, which the caller releases. */
ZOLF_API KSPathName KSFileAcquirePathName(KSFile file);
/* The file's URL, which the caller frees with KSfree, or NULL. */
ZOLF_API char* KSFileGetURL(KSFile file);

/* From a handle to the file system's own view of the file. Outputs may be NULL. */
ZOLF_API KSBool KSFileGetMDFile(KSFile file, KSMDFile* md_file, KSFileSys* fs);
/* From the file system's own view of a file to its open handle. */
ZOLF_API KSBool KSFileFromMDFile(KSMDFile md_file, KSFileSys fs, KSFile* file);

/* Whether `path` on `fs` leads to this file. */
ZOLF_API KSBool KSFileIsSame(KSFile file, KSPathName path, KSFileSys fs);

/* Whether this thread has that file open. The handle is borrowed. */
ZOLF_API KSBool KSFileSysFindOpenFile(KSFileSys fs, KSPathName path, KSFile* file);

/* For files that arrive in pieces: asks for ranges. */
ZOLF_API void KSFileMReadRequest(KSFile file, const BlockPair32* pairs, int32_t count);
/* Whether ranges that were asked for have not all come. */
ZOLF_API KSBool KSFileHasOutstandingMReads(KSFile file);
/* Does nothing but check the file: a request that has been sent cannot be called back. */
ZOLF_API void KSFileClearOutstandingMReads(KSFile file);
/* Hands in bytes that came, at `offset`. Each request names the file to push into; a file system
 * that pushes before it is asked for anything finds it with KSFileFromMDFile. */
ZOLF_API void KSFilePushData(KSFile file, const void* data, uint32_t offset, int32_t length);

#endif /* ZOLF_FILE_H_ */
