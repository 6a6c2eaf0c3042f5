/* Encryption: the standard password handler's settings, and security handlers of a host's own.
 *
 * To encrypt a document: PDDocSetNewCryptHandler with "Standard"; PDDocNewSecurityData; fill in the
 * StdSecurityData; PDDocSetNewSecurityData; then save in full. Handlers are registered per thread.
 */
#ifndef ZOLF_SECURITY_H_
#define ZOLF_SECURITY_H_

#include "zolf/permissions.h"
#include "zolf/stream.h"

/* The methods of crypt filters (ISO 32000-1, 7.6.5). */
enum {
  kCryptMethodNone = 0, /* the security handler's own procedures do the work */
  kCryptMethodV2 = 2,
  kCryptMethodV3 = 3,
  kCryptMethodAESV1 = 5,
  kCryptMethodAESV2 = 6,
  kCryptMethodAESV3 = 7
};

/* The bits of /P (ISO 32000-1, Table 22) that PDPermFlags does not already name. */
enum {
  kStdPermFillIn = 0x100,
  kStdPermAccessible = 0x200,
  kStdPermAssemble = 0x400,
  kStdPermHighQualityPrint = 0x800
};

/* The security data of the handler "Standard". The handler keeps the passwords masked. To give one,
 * write it as a C string and set both its `new` and its `has` flag. */
typedef struct StdSecurityData {
  uint32_t size;
  KSBool newUserPW;
  KSBool hasUserPW;
  char userPW[256];
  KSBool newOwnerPW;
  KSBool hasOwnerPW;
  char ownerPW[256];
  uint32_t permissions; /* what the user password allows, as the bits of /P */
  int32_t keyLength;    /* in bytes */
  int32_t revision;     /* 3: RC4; 4: AES-128, or RC4 with kCryptMethodV2; 6: AES-256 */
  KSBool encryptMetadata;
  uint32_t cryptMethod;
  uint32_t attachmentsOnly;
  int32_t version;
  /* The rest is the handler's. */
  uint8_t userKey[32];
  uint8_t ownerKey[32];
  uint8_t fileKey[32];
  uint8_t U[143];
  uint8_t O[143];
  uint8_t pwMaskKey[8];
  uint32_t oldPerms;
  uint8_t Perms[16];
  uint32_t P;
  uint64_t permBits[10];
  KSBool permBitsValid;
  uint8_t reserved[14];
} StdSecurityData;

/* Chooses the handler of the next save, or none for KSAtomNull. Raises kErrNoSecurityHandler, or
 * kErrNotPermitted unless the present security allows the change. */
ZOLF_API void PDDocSetNewCryptHandler(PDDoc doc, KSAtom name);
/* The same, with `authData` given to the present security to allow the change. */
ZOLF_API void PDDocSetNewCryptHandlerEx(PDDoc doc, KSAtom name, void* authData);

/* The name of the next save's handler, or KSAtomNull. */
ZOLF_API KSAtom PDDocGetNewCryptHandler(PDDoc doc);
/* The client data that handler was registered with. */
ZOLF_API void* PDDocGetCryptHandlerClientData(PDDoc doc);

/* Default data of that handler, which the caller gives to PDDocSetNewSecurityData or frees with
 * KSfree. Both raise kErrNotPermitted, or kErrNotEncrypted when no handler is chosen. */
ZOLF_API void* PDDocNewSecurityData(PDDoc doc);
/* The document owns the data once this returns. A StdSecurityData of less than the full size is
 * copied instead, and stays the caller's. */
ZOLF_API void PDDocSetNewSecurityData(PDDoc doc, void* data);

/* The security data of the document's file, or NULL. It stays the document's. */
ZOLF_API void* PDDocGetSecurityData(PDDoc doc);
/* The security data of the next save, or NULL. It stays the document's. */
ZOLF_API void* PDDocGetNewSecurityData(PDDoc doc);

/* The permission bits that the next save's handler reports. */
ZOLF_API void PDDocGetNewSecurityInfo(PDDoc doc, uint32_t* permissions);

/* Names the crypt filters that the next save uses by default for streams and for strings. Raises
 * kErrNotPermitted when the document's permissions forbid changing its security. */
ZOLF_API void PDDocSetNewDefaultFilters(PDDoc doc, KSAtom streamFilter, KSAtom stringFilter);
/* Sets a crypt filter's method for the next save. Raises kErrBadParameter without a handler. */
ZOLF_API void PDDocSetNewCryptFilterMethod(PDDoc doc, KSAtom filter, KSAtom method);
/* Sets the key, of at most 32 bytes, of a crypt filter for the next save. Raises kErrBadParameter
 * without a handler, and kErrNoCryptFilterClass4 for a filter that has no method yet. */
ZOLF_API void PDDocSetNewCryptFilterData(PDDoc doc, KSAtom filter, const char* key, int32_t length);

/* Whether the document's handler lets a crypt filter be used; it may ask the user. */
ZOLF_API KSBool PDCryptAuthorizeFilterAccess(PDDoc doc, uint32_t unused, KSAtom filter,
                                             KSBool forWriting);

/* The highest /V that the library handles. */
ZOLF_API int32_t CosCryptGetVersion(void);
/* The longest key in bytes that encrypting with a version takes, or -1 for an unknown one. */
ZOLF_API int32_t CosEncryptGetMaxKeyBytes(int32_t version);
/* The longest key in bytes that decrypting with a version takes, or -1 for an unknown one. */
ZOLF_API int32_t CosDecryptGetMaxKeyBytes(int32_t version);

/* Encrypts with RC4 and the first five bytes of a key, for handlers of /V 1. `out` may be `in`. */
ZOLF_API void CosEncryptData(const void* in, int32_t length, void* out, const char* key,
                             int32_t keyLength);
/* Decrypts in the same way. */
ZOLF_API void CosDecryptData(const void* in, int32_t length, void* out, const char* key,
                             int32_t keyLength);

/* --- Writing a security handler. A null procedure, or one beyond `size`, is absent. --- */

enum {
  kPDCryptStmReadable = 1,
  kPDCryptStmWritable = 2,
  kPDCryptStmAtEnd = 4,
  kPDCryptStmFailed = 8
};

/* A stream that a handler decrypts or encrypts itself. The buffer is the handler's: `count` bytes
 * can be read, or written, at `pointer`. */
typedef struct PDCryptStm {
  int32_t count;
  char* pointer;
  char* base;
  uint32_t flags;
  struct PDCryptStmProcs* procs;
  KSStm underlying;
  int32_t length;
  void* clientData;
} PDCryptStm;

/* Each gives -1 for the end or a failure. */
typedef struct PDCryptStmProcs {
  int32_t (*fill)(PDCryptStm* stm);                      /* refills, and takes the first byte */
  int32_t (*flushBuffer)(int32_t byte, PDCryptStm* stm); /* empties, and puts the byte */
  int32_t (*putBack)(int32_t byte, PDCryptStm* stm);
  int32_t (*flush)(PDCryptStm* stm);
  int32_t (*close)(PDCryptStm* stm);
  int32_t (*reset)(PDCryptStm* stm);
  int32_t (*finish)(PDCryptStm* stm);
} PDCryptStmProcs;

typedef void (*PDCryptStmOpenProc)(CosDoc doc, KSAtom filter, PDCryptStm* stm, uint16_t filterFlags,
                                   CosObj params, int32_t length);

/* Gives the length of the output; it is first called without `out`, to learn it. */
typedef int32_t (*PDCryptStringProc)(CosDoc doc, KSAtom filter, char* out, const char* in,
                                     int32_t outSize, int32_t inSize, uint32_t number,
                                     uint32_t generation);

typedef struct PDCryptFilterProcs {
  size_t size; /* at least the size of this record */
  KSBool (*mayUse)(CosDoc doc, KSAtom filter, CosObj encryptDict, KSBool forWriting,
                   KSBool interactive);
  /* Gives the length of the key, which stays the handler's. */
  int32_t (*filterKey)(CosDoc doc, KSAtom filter, const char** key, KSBool forWriting,
                       KSBool interactive);
  PDCryptStmOpenProc openDecryptStream;
  PDCryptStmOpenProc openEncryptStream;
  PDCryptStringProc decryptString;
  PDCryptStringProc encryptString;
} PDCryptFilterProcs;

typedef struct PDSecHandlerProcs {
  size_t size; /* 80 to 65535 */
  PDPermFlags (*checkAuthorization)(PDDoc doc, void* authData, PDPermFlags wanted);
  void* reserved2;
  KSBool (*acquireAuthorization)(PDDoc doc, uint32_t kind, void** authData);
  /* From the file's encryption dictionary, or from the null object for a new encryption. */
  void* (*makeSecurityData)(PDDoc doc, CosObj encryptDict);
  void (*acceptSecurityData)(PDDoc doc, void* data);
  KSBool (*securityDataForSaving)(PDDoc doc, void* unused, void** data);
  void (*fileKey)(PDDoc doc, char** key, int32_t* length);
  void (*writeEncryptDict)(PDDoc doc, CosObj encryptDict);
  void (*permissionBits)(PDDoc doc, PDPermFlags* bits);
  /* Without these three, KSfree does the releasing. */
  void (*releaseSecurityData)(PDDoc doc, void* data);
  void (*releaseAuthorization)(PDDoc doc, void* authData);
  void (*releaseFileKey)(PDDoc doc, char* key);
  /* Preferred to fileKey and checkAuthorization. */
  void (*fileKeyAndVersion)(PDDoc doc, char** key, int32_t* length, int32_t* version);
  PDPermAnswer (*answerPermission)(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                   void* authData);
  KSBool (*answerPermissionInteractively)(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                          void** authData);
  void* reserved16[3];
  KSBool (*recognizesDocument)(PDDoc doc, CosObj encryptDict);
  const PDCryptFilterProcs* cryptFilterProcs;
  /* Fills table[32 * object + operation] for the objects 0 to 10. */
  void (*permissionTable)(PDDoc doc, int16_t* table, int32_t* kind);
  KSBool (*encryptsMetadata)(PDDoc doc);
  KSBool (*copySecurityFrom)(PDDoc doc, CosObj encryptDict, PDDoc source, CosObj sourceDict,
                             void** data);
  uint64_t (*handlerQuery)(PDDoc doc, uint32_t value);
  void* (*securityDataFromSettings)(PDDoc doc, KSCab settings);
} PDSecHandlerProcs;

/* Registers a handler for the /Filter `name`. The record must last as long as the thread's start.
 * Raises kErrDuplicateSecurityHandler when either name is taken. */
ZOLF_API void PDRegisterCryptHandler(const PDSecHandlerProcs* procs, const char* name,
                                     const char* displayName);
/* The same, with client data that PDDocGetCryptHandlerClientData gives back. */
ZOLF_API void PDRegisterCryptHandlerEx(const PDSecHandlerProcs* procs, const char* name,
                                       const char* displayName, void* clientData);

/* A permission handler answers requests from its entry in the catalog's /Perms. It is registered
 * through the "CustomTool" table. */
typedef struct PDPermHandlerProcs {
  size_t size; /* 40 to 65535 */
  PDPermAnswer (*request)(PDDoc doc, PDPermObject object, PDPermOperation operation, CosObj entry,
                          void* clientData);
  void* reserved2;
  void (*permissionTable)(PDDoc doc, int16_t* table, void* unused, CosObj entry);
  KSBool (*validate)(PDDoc doc, void* unused);
  void* reserved5[2];
  CosObj (*dataFromCabinet)(PDDoc doc, KSCab settings, const struct PDPermHandlerProcs* procs);
  KSBool automatic; /* offered every document, and never written to /Perms */
  KSBool (*wantsDocument)(PDDoc doc, void* clientData);
} PDPermHandlerProcs;

#endif /* ZOLF_SECURITY_H_ */
