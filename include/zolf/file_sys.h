/* File systems, their path names and their folders.
 *
 * A NULL file system means the default one. Path strings are the system's bytes, normally UTF-8.
 * The caller releases each path name that it is given with KSFileSysReleasePathName, and frees
 * each string with KSfree. An operation that the file system lacks gives or raises
 * kErrMethodUnavailable, or gives NULL. */
#ifndef ZOLF_FILE_SYS_H_
#define ZOLF_FILE_SYS_H_

#include "zolf/file_sys_record.h"

/* ---- Choosing a file system. Each thread has choices and a registry of its own. */

/* The file system that NULL stands for: at first, the disk. */
ZOLF_API KSFileSys KSGetDefaultFileSys(void);
/* Sets it; a NULL one raises. Open files keep the one they have. */
ZOLF_API void KSSetDefaultFileSys(KSFileSys fs);

/* A second file system of the platform. */
ZOLF_API KSFileSys KSGetSecondaryFileSys(void);
/* Sets it. */
ZOLF_API void KSSetSecondaryFileSys(KSFileSys fs);

/* Whether `fs` is NULL, the default or the secondary file system. */
ZOLF_API KSBool KSFileSysIsDefault(KSFileSys fs);

/* Where the library keeps temporary data: the default file system unless one is set. */
ZOLF_API KSFileSys KSGetTempFileSys(void);
/* Sets it. */
ZOLF_API void KSSetTempFileSys(KSFileSys fs);

/* Files in memory, shared by all threads and told apart by their last path component. Each call
 * restores the default memory limit. */
ZOLF_API KSFileSys KSGetRamFileSys(void);

/* The memory above which RAM files spill to disk; 0 means no limit. */
ZOLF_API void KSRamFileSysSetLimitKB(int32_t kilobytes);

/* Registers a record under its name. False when it has no name or the name is taken. */
ZOLF_API KSBool KSFileRegisterFileSys(KSExtension extension, KSFileSys fs);

/* Files still open on it fail with kErrFileIO from now on. False when it is not registered. */
ZOLF_API KSBool KSFileUnregisterFileSys(KSExtension extension, KSFileSys fs);

/* The registered or default file system of that name, or NULL. */
ZOLF_API KSFileSys KSFileGetFileSysByName(KSAtom name);

/* The name that a file system gives itself. */
ZOLF_API KSAtom KSFileSysGetFileSysName(KSFileSys fs);

/* The largest position that its files can have. */
ZOLF_API uint64_t KSFileSysGetFilePosLimit(KSFileSys fs);

/* ---- Path names. */

/* Makes a path name. The disk takes these types of `spec` (and `second_spec`): "Cstring",
 * "KSTextPath", "WinUnicodePath" (UTF-16, and a name to join), "DIPath" and "DIPathWithKSText"
 * (and an anchor path), "FolderPathName" and "FolderPathNameWithKSText" (a path, and a name). */
ZOLF_API KSPathName KSFileSysCreatePathName(KSFileSys fs, KSAtom type, const void* spec,
                                            const void* second_spec);

/* A path name of the default file system from an ordinary path string. */
ZOLF_API KSPathName KSPathFromPlatformPath(const void* platform_path);

/* Copies a path name. */
ZOLF_API KSPathName KSFileSysCopyPathName(KSFileSys fs, KSPathName path);
/* Releases a path name; NULL does nothing. */
ZOLF_API void KSFileSysReleasePathName(KSFileSys fs, KSPathName path);

/* The folder that holds `path`, or NULL at the root. */
ZOLF_API KSPathName KSFileSysAcquireParent(KSFileSys fs, KSPathName path);

/* Whether two paths lead to one file. */
ZOLF_API KSBool KSFileSysIsSamePath(KSFileSys fs, KSPathName path1, KSPathName path2);

/* The last component of a path. */
ZOLF_API KSErrorCode KSFileSysGetNameFromPath(KSFileSys fs, KSPathName path, char* name,
                                              int32_t size);
/* The same, as a text. */
ZOLF_API KSErrorCode KSFileSysGetNameFromPathAsKSText(KSFileSys fs, KSPathName path, KSText name);
/* The same, as the file system shows it to a person. */
ZOLF_API KSErrorCode KSFileSysGetNameFromPathForDisplay(KSFileSys fs, KSPathName path, KSText name);

/* The whole path, to show to a person, in the host encoding; the caller frees it with KSfree.
 * Null when the file system gives no such string: the "FileAttachment" file system gives its
 * display text only, which KSFileSysDisplayKSTextFromPath returns. */
ZOLF_API char* KSFileSysDisplayStringFromPath(KSFileSys fs, KSPathName path);
/* The same, as a text; from the string above when the file system gives no text of its own. */
ZOLF_API KSErrorCode KSFileSysDisplayKSTextFromPath(KSFileSys fs, KSPathName path, KSText text);

/* The path as a URL. */
ZOLF_API char* KSFileSysURLFromPath(KSFileSys fs, KSPathName path);

/* The path in the device-independent form of ISO 32000-1, 7.11.2, relative to another if given.
 * The Unicode form raises kErrFileGeneral when there is none. */
ZOLF_API char* KSFileSysDIPathFromPath(KSFileSys fs, KSPathName path, KSPathName relative_to);
/* The same, as a text. */
ZOLF_API KSErrorCode KSFileSysDIPathFromPathEx(KSFileSys fs, KSPathName path,
                                               KSPathName relative_to, KSText di_path);
/* The same, as UTF-16 in host byte order that the caller frees with KSfree. */
ZOLF_API KSUTF16* KSFileSysUnicodeDIPathFromPath(KSFileSys fs, KSPathName path);

/* The path that a device-independent one names; on disk, NULL unless it exists. */
ZOLF_API KSPathName KSFileSysPathFromDIPath(KSFileSys fs, const char* di_path,
                                            KSPathName relative_to);
/* The same, from a text. */
ZOLF_API KSPathName KSFileSysPathFromDIPathEx(KSFileSys fs, KSText di_path, KSPathName relative_to);

/* The same file on another file system: if need be, a temporary copy that the caller removes. */
ZOLF_API KSPathName KSFileSysAcquireFileSysPath(KSFileSys from, KSPathName path, KSFileSys to);

/* An unused name beside a file, inside a folder, or (NULL) in the temporary folder. The file is
 * not made. NULL when no name can be had. */
ZOLF_API KSPathName KSFileSysGetTempPathName(KSFileSys fs, KSPathName sibling);

/* The folder set for temporary files, or NULL. It stays the library's. */
ZOLF_API KSPathName KSFileSysGetDefaultTempPath(void);

/* Sets that folder, or forgets it for NULL. False when no file can be made in it. */
ZOLF_API KSBool KSFileSysSetDefaultTempPath(KSFileSys fs, KSPathName folder);

/* ---- Files and folders by name. */

/* Fills `props`, whose size the caller has set. A missing item is no error: see `isThere`. */
ZOLF_API KSErrorCode KSFileSysGetItemProps(KSFileSys fs, KSPathName path, KSFileSysItemProps props);

/* Lists a folder; `props` and `item` may be NULL. An empty folder gives no iterator. Raises
 * kErrFileNotFound or kErrNotAFolder. */
ZOLF_API KSFolderIterator KSFileSysFirstFolderItem(KSFileSys fs, KSPathName folder,
                                                   KSFileSysItemProps props, KSPathName* item);
/* The next item, or false at the end. */
ZOLF_API KSBool KSFileSysNextFolderItem(KSFileSys fs, KSFolderIterator iterator,
                                        KSFileSysItemProps props, KSPathName* item);
/* Ends a walk through a folder. */
ZOLF_API void KSFileSysDestroyFolderIterator(KSFileSys fs, KSFolderIterator iterator);

/* Makes a folder, and with `recurse` its missing parents. One that exists is no error. */
ZOLF_API KSErrorCode KSFileSysCreateFolder(KSFileSys fs, KSPathName path, KSBool recurse);

/* Removes an empty folder. */
ZOLF_API KSErrorCode KSFileSysRemoveFolder(KSFileSys fs, KSPathName path);
/* Removes a file. */
ZOLF_API KSErrorCode KSFileSysRemove(KSFileSys fs, KSPathName path);

/* Makes the name `path` survive a power cut; on disk, by synchronising the folder that holds it. */
ZOLF_API KSErrorCode KSFileSysFlushVolume(KSFileSys fs, KSPathName path);

/* The free bytes on the volume of `path`. */
ZOLF_API uint32_t KSFileSysGetStorageFreeSpace(KSFileSys fs, KSPathName path);
/* The same, at any size. */
ZOLF_API uint64_t KSFileSysGetStorageFreeSpace64(KSFileSys fs, KSPathName path);

/* A file's type and creator codes; 0 where the file system has none. */
ZOLF_API void KSFileSysGetTypeAndCreator(KSFileSys fs, KSPathName path, uint32_t* type,
                                         uint32_t* creator);
/* Sets them where the file system has them; otherwise nothing. */
ZOLF_API void KSFileSysSetTypeAndCreator(KSFileSys fs, KSPathName path, uint32_t type,
                                         uint32_t creator);

/* What the record's last slot gives for `path`: on disk, whether someone holds the file open.
 * Raises kErrMethodUnavailable when the record lacks the slot. */
ZOLF_API KSBool KSFileSysQuerySlot210(KSFileSys fs, KSPathName path);

/* Whether a save over one of its files writes straight into it: true for "CSP" and "MarrowfenFS",
 * and for the names marked in the registry. */
ZOLF_API KSBool KSFileSysIsInNameSet(KSFileSys fs);

/* ---- Files that lie elsewhere, through the file system's operations on items. Each gives false
 * or NULL where the file system does not offer the operation. */

/* Sets `*required`, true unless the file system says the file is at hand; false when it was not
 * asked. */
ZOLF_API KSBool KSFileSysIsDownloadRequired(KSFileSys fs, KSPathName path, KSBool* required);
/* A path of a local copy of the file; never for the default file system. */
ZOLF_API KSPathName KSFileSysAcquireLocalCopy(KSFileSys fs, KSPathName path, KSBool show_progress);
/* Gives back what KSFileSysAcquireLocalCopy gave; true when the file system took it. */
ZOLF_API KSBool KSFileSysReleaseLocalCopy(KSFileSys fs, KSPathName path, KSPathName local_path);

/* ---- Platform paths. */

/* A path in the platform's form; `type` is "Cstring" or "WinUnicodePath". */
ZOLF_API KSErrorCode KSFileSysAcquirePlatformPath(KSFileSys fs, KSPathName path, KSAtom type,
                                                  KSPlatformPath* result);
/* Releases what KSFileSysAcquirePlatformPath gave. */
ZOLF_API void KSFileSysReleasePlatformPath(KSFileSys fs, KSPlatformPath path);

/* Its text, which it keeps: bytes for "Cstring", UTF-16 for "WinUnicodePath". */
ZOLF_API char* KSPlatformPathGetCstringPtr(KSPlatformPath path);

/* Forms of other platforms: this and the next four always give NULL. */
ZOLF_API void* KSPlatformPathGetCFURLRefRecPtr(KSPlatformPath path);
/* Always NULL. */
ZOLF_API void* KSPlatformPathGetFSRefPtr(KSPlatformPath path);
/* Always NULL. */
ZOLF_API void* KSPlatformPathGetFSRefWithCFStringRefRecPtr(KSPlatformPath path);
/* Always NULL. */
ZOLF_API void* KSPlatformPathGetFSSpecPtr(KSPlatformPath path);
/* Always NULL. */
ZOLF_API void* KSPlatformPathGetPOSIXPathPtr(KSPlatformPath path);
/* Always NULL: this platform has no such things. */
ZOLF_API void* KSFileSysGetPlatformThing(KSFileSys fs, KSPathName path, KSAtom thing);

#endif /* ZOLF_FILE_SYS_H_ */
