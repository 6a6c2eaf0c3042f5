/* What a file system implements: a record of procedures that the library reaches files through. */
#ifndef ZOLF_FILE_SYS_RECORD_H_
#define ZOLF_FILE_SYS_RECORD_H_

#include "zolf/base.h"
#include "zolf/date.h"
#include "zolf/text.h"

typedef const struct KSFileSysRec* KSFileSys;
typedef struct _t_KSFile* KSFile;

/* These four belong to one file system, which alone knows what they point at. */
typedef struct _t_KSPathName* KSPathName;
typedef struct _t_KSMDFile* KSMDFile; /* its own view of an open file */
typedef struct _t_KSFolderIterator* KSFolderIterator;
typedef struct _t_KSPlatformPath* KSPlatformPath;

/* How a file is opened. */
typedef uint16_t KSFileMode;
enum {
  kKSFileRead = 1,
  kKSFileWrite = 2,
  kKSFileCreate = 4, /* makes the file, or empties it */
  kKSFileSequential = 8,
  kKSFileRandomAccess = 32,
  kKSFileDeleteOnClose = 64,
  kKSFileEncrypt = 128 /* with write and create: only this process can read it back */
};

/* The modes of a file that is open already, and the flags of a read at an offset. */
enum { kKSFileRaiseOnBytesNotReady = 4, kKSFileAllowPartialReads = 32 };

/* What KSFileGetFlags tells about an open file. */
enum {
  kKSFileSlowTransfer = 1,
  kKSFileSlowConnect = 2,
  kKSFileUseMRead = 4,
  kKSFileStillArriving = 8,
  kKSFileIsRange = 128
};

/* A device or a pipe is of unknown type. */
enum { kKSFileSysFile = 0, kKSFileSysFolder = 1, kKSFileSysUnknown = 0xFFFF };

/* The properties of a file or folder. The caller sets `size`; nothing past it is touched. */
typedef struct KSFileSysItemPropsRec {
  size_t size;
  KSBool isThere;
  uint16_t type;
  KSBool isHidden;
  KSBool isReadOnly;
  KSBool creationDateKnown;
  KSTimeRec creationDate;
  KSBool modDateKnown;
  KSTimeRec modDate;
  uint32_t fileSize;
  uint32_t fileSizeHigh;
  int32_t folderSize;
  uint32_t creatorCode;
  uint32_t typeCode;
} KSFileSysItemPropsRec, *KSFileSysItemProps;

/* A range of a file that arrives in pieces. */
typedef struct BlockPair32 {
  int32_t offset;
  int32_t length;
} BlockPair32;

/* A slot counts only when `size` reaches past its offset and it is not NULL. Strings that a slot
 * returns come from KSmalloc. */
typedef struct KSFileSysRec {
  size_t size;
  KSErrorCode (*open)(KSPathName path, KSFileMode mode, KSMDFile* file);
  KSErrorCode (*close)(KSMDFile file);
  KSErrorCode (*flush)(KSMDFile file);
  KSErrorCode (*setPos)(KSMDFile file, uint32_t position);
  KSErrorCode (*getPos)(KSMDFile file, uint32_t* position);
  KSErrorCode (*setEOF)(KSMDFile file, uint32_t length);
  KSErrorCode (*getEOF)(KSMDFile file, uint32_t* length);
  /* Both give the number of bytes moved. */
  size_t (*read)(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error);
  size_t (*write)(const void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error);
  KSErrorCode (*remove)(KSPathName path);
  /* Leaves `*file` open for reading, whether or not it succeeds. */
  KSErrorCode (*rename)(KSMDFile* file, KSPathName old_path, KSPathName new_path);
  /* `file` is NULL when only two paths are compared. */
  KSBool (*isSameFile)(KSMDFile file, KSPathName path, KSPathName other);
  KSErrorCode (*getName)(KSPathName path, char* name, int32_t size);
  KSPathName (*getTempPathName)(KSPathName sibling);
  KSPathName (*copyPathName)(KSPathName path);
  char* (*diPathFromPath)(KSPathName path, KSPathName relative_to);
  KSPathName (*pathFromDIPath)(const char* di_path, KSPathName relative_to);
  void (*releasePathName)(KSPathName path);
  KSAtom (*getFileSysName)(void);
  uint32_t (*getStorageFreeSpace)(KSPathName path);
  KSErrorCode (*flushVolume)(KSPathName path);
  uint32_t (*getFileFlags)(KSMDFile file);
  void* reserved0B8[3];
  /* For files that arrive in pieces: yield, ask for ranges, and report (bit 0: user stopped). */
  KSErrorCode (*slot0D0)(KSMDFile file);
  KSErrorCode (*slot0D8)(KSMDFile file, KSFile handle, const BlockPair32* pairs, int32_t count);
  uint32_t (*slot0E0)(KSMDFile file);
  KSPathName (*createPathName)(KSAtom type, const void* spec, const void* second_spec);
  KSPathName (*acquireFileSysPath)(KSPathName path, KSFileSys other);
  void* reserved0F8;
  KSErrorCode (*getItemProps)(KSPathName path, KSFileSysItemProps props);
  KSFolderIterator (*firstFolderItem)(KSPathName folder, KSFileSysItemProps props,
                                      KSPathName* item);
  KSBool (*nextFolderItem)(KSFolderIterator iterator, KSFileSysItemProps props, KSPathName* item);
  void (*destroyFolderIterator)(KSFolderIterator iterator);
  uint32_t (*setFileMode)(KSMDFile file, uint32_t bits, uint32_t mask);
  char* (*urlFromPath)(KSPathName path);
  KSPathName (*acquireParent)(KSPathName path);
  KSErrorCode (*createFolder)(KSPathName path);
  KSErrorCode (*removeFolder)(KSPathName path);
  char* (*displayStringFromPath)(KSPathName path);
  void (*setTypeAndCreator)(KSPathName path, uint32_t type, uint32_t creator);
  void (*getTypeAndCreator)(KSPathName path, uint32_t* type, uint32_t* creator);
  KSMDFile (*reopen)(KSMDFile file, KSFileMode mode, KSErrorCode* error);
  KSErrorCode (*hardFlush)(KSMDFile file);
  void* (*getPlatformThing)(KSPathName path, KSAtom thing);
  KSErrorCode (*getItemPropsAsCab)(KSPathName path, KSCab props);
  KSErrorCode (*canPerformOpOnItem)(KSPathName path, const char* operation);
  KSErrorCode (*performOpOnItem)(KSPathName path, const char* operation, KSCab parameters);
  KSErrorCode (*acquirePlatformPath)(KSPathName path, KSAtom type, KSPlatformPath* result);
  void (*releasePlatformPath)(KSPlatformPath path);
  KSErrorCode (*getNameAsText)(KSPathName path, KSText name);
  KSErrorCode (*displayTextFromPath)(KSPathName path, KSText text);
  void* reserved1B0;
  KSBool (*canSetEOF)(KSMDFile file, int32_t length);
  KSErrorCode (*diPathFromPathText)(KSPathName path, KSPathName relative_to, KSText di_path);
  KSPathName (*pathFromDIPathText)(KSText di_path, KSPathName relative_to);
  KSErrorCode (*getFilePosLimit)(uint64_t* limit);
  KSErrorCode (*open64)(KSPathName path, KSFileMode mode, KSMDFile* file);
  KSErrorCode (*setPos64)(KSMDFile file, uint64_t position);
  KSErrorCode (*getPos64)(KSMDFile file, uint64_t* position);
  KSErrorCode (*setEOF64)(KSMDFile file, uint64_t length);
  KSErrorCode (*getEOF64)(KSMDFile file, uint64_t* length);
  KSErrorCode (*getNameForDisplay)(KSPathName path, KSText name);
  uint64_t (*getStorageFreeSpace64)(KSPathName path);
  /* On disk: whether someone holds the file open. */
  KSBool (*slot210)(KSPathName path);
} KSFileSysRec;

#endif /* ZOLF_FILE_SYS_RECORD_H_ */
