/* Open files. One thread uses a handle at a time. Functions that do not give an error code raise
 * it; for a NULL file that is kErrFileIO. */
#ifndef ZOLF_FILE_H_
#define ZOLF_FILE_H_

#include "zolf/file_sys.h"

/* Opens a file, which the caller closes. On disk a writer excludes everyone else, and a reader
 * excludes writers: kErrFileInUse. */
ZOLF_API KSErrorCode KSFileSysOpenFile(KSFileSys fs, KSPathName path, KSFileMode mode,
                                       KSFile* file);
ZOLF_API KSErrorCode KSFileSysOpenFile64(KSFileSys fs, KSPathName path, KSFileMode mode,
                                         KSFile* file);

/* A second, read-only handle that sees the first `length` bytes. It is closed separately. */
ZOLF_API KSErrorCode KSFileOpenRange(KSFile file, uint64_t length, KSFile* range);

/* Changes the mode of an open file, and moves to its start. */
ZOLF_API KSErrorCode KSFileReopen(KSFile file, KSFileMode mode);

/* Closes a file, and in the second form removes it. The handle is gone even after a failure. */
ZOLF_API KSErrorCode KSFileClose(KSFile file);
ZOLF_API KSErrorCode KSFileCloseRemove(KSFile file);

/* Moves an open file onto `path`, on disk in one atomic step. It is read-only afterwards. */
ZOLF_API KSErrorCode KSFileRename(KSFile file, KSPathName path);

/* These give the number of bytes moved, and leave the position after them. */
ZOLF_API int32_t KSFileRead(KSFile file, void* buffer, int32_t count);
ZOLF_API int32_t KSFileWrite(KSFile file, const void* buffer, int32_t count);
ZOLF_API int32_t KSFileReadAtOffset(KSFile file, uint64_t offset, void* buffer, int32_t count,
                                    uint32_t flags);
ZOLF_API int32_t KSFileWriteAtOffset(KSFile file, uint64_t offset, const void* buffer,
                                     int32_t count, uint32_t flags);

/* Hands written data to the file system; the hard form waits until they are on the medium. */
ZOLF_API void KSFileFlush(KSFile file);
ZOLF_API KSErrorCode KSFileHardFlush(KSFile file);

/* The position, which may lie past the end. KSFileGetPos raises kErrFileGeneral from 2 GiB. */
ZOLF_API void KSFileSetPos(KSFile file, uint32_t position);
ZOLF_API void KSFileSetPos64(KSFile file, uint64_t position);
ZOLF_API uint32_t KSFileGetPos(KSFile file);
ZOLF_API uint64_t KSFileGetPos64(KSFile file);

/* The length. Setting it moves the position there. */
ZOLF_API uint64_t KSFileGetEOF(KSFile file);
ZOLF_API uint64_t KSFileGetEOF64(KSFile file);
ZOLF_API void KSFileSetEOF(KSFile file, uint32_t length);
ZOLF_API void KSFileSetEOF64(KSFile file, uint64_t length);
ZOLF_API KSBool KSFileCanSetEOF(KSFile file, int32_t length);

/* The mode it was opened with, less kKSFileCreate; 0 for NULL. */
ZOLF_API KSFileMode KSFileGetOpenMode(KSFile file);

/* Sets the run-time mode bits under `mask`, and gives the bits as they were. */
ZOLF_API uint32_t KSFileSetMode(KSFile file, uint32_t bits, uint32_t mask);
ZOLF_API KSBool KSFileSetRaiseOnBytesNotReady(KSFile file, KSBool raise);

/* kKSFileSlowTransfer and its companions. */
ZOLF_API uint32_t KSFileGetFlags(KSFile file);

/* Where a file lies. The caller releases the path name and frees the URL, which may be NULL. */
ZOLF_API KSFileSys KSFileGetFileSys(KSFile file);
ZOLF_API KSPathName KSFileAcquirePathName(KSFile file);
ZOLF_API char* KSFileGetURL(KSFile file);

/* From a handle to the file system's own view of the file, and back. Outputs may be NULL. */
ZOLF_API KSBool KSFileGetMDFile(KSFile file, KSMDFile* md_file, KSFileSys* fs);
ZOLF_API KSBool KSFileFromMDFile(KSMDFile md_file, KSFileSys fs, KSFile* file);

/* Whether `path` on `fs` leads to this file. */
ZOLF_API KSBool KSFileIsSame(KSFile file, KSPathName path, KSFileSys fs);

/* Whether this thread has that file open. The handle is borrowed. */
ZOLF_API KSBool KSFileSysFindOpenFile(KSFileSys fs, KSPathName path, KSFile* file);

/* For files that arrive in pieces: ask for ranges, and hand in the bytes that came. */
ZOLF_API void KSFileMReadRequest(KSFile file, const BlockPair32* pairs, int32_t count);
ZOLF_API KSBool KSFileHasOutstandingMReads(KSFile file);
ZOLF_API void KSFileClearOutstandingMReads(KSFile file);
ZOLF_API void KSFilePushData(KSFile file, const void* data, uint32_t offset, int32_t length);

#endif /* ZOLF_FILE_H_ */
