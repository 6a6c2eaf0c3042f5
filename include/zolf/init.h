/* Starting and stopping the library. Every thread that calls it starts it for itself, and the
 * objects that a thread makes belong to that thread. */
#ifndef ZOLF_INIT_H_
#define ZOLF_INIT_H_

#include "zolf/base.h"

/* A host's allocator. Any thread may call it; blocks must be aligned to 16 bytes. */
typedef struct ZolfMemProcs {
  void* (*malloc)(void* clientData, size_t size);
  void* (*realloc)(void* clientData, void* block, size_t size);
  void (*free)(void* clientData, void* block);
  size_t (*memAvailable)(void* clientData); /* may be NULL */
  void* clientData;
} ZolfMemProcs;

typedef struct KSExtensionPhaseProcs KSExtensionPhaseProcs;

enum {
  kZolfInitNoDefaultFolders = 0x1, /* use only the record's font and CMap folders */
  kZolfInitNoPlugIns = 0x8,
  kZolfInitFixedTime = 0x10, /* constant dates and identifiers, for reproducible output */
  kZolfInitAlternateMetrics = 0x40,
  kZolfInitFontLibraryOption = 0x80,
  kZolfInitReduced = 0x1000, /* no plug-ins, JPEG 2000, form upkeep or start-up notifications */
  kZolfInitRamFilesMaySpill = 0x2000
};

/* Zero the record, set `size` to its size, and fill in what you need. Paths are UTF-16. */
typedef struct ZolfInitData {
  uint64_t size;
  uint32_t flags;
  void* resourceModule; /* NULL is replaced by the library's own module on the first start */
  const KSUTF16* const* resourceFolders; /* where fonts and CMaps are sought first */
  int32_t resourceFolderCount;
  const ZolfMemProcs* memProcs; /* read by the first start in the process */
  void* reserved;
  const KSExtensionPhaseProcs* phaseProcs;
  const KSUTF16* const* resourceFolderSecondaries;
  const KSUTF16* fontLibraryPathA;
  const KSUTF16* fontLibraryPathB;
  void* fontLibraryValueA;
  void* fontLibraryValueB;
  int32_t plugInFolderCount;
  const KSUTF16* const* plugInFolders;
  int32_t colorProfileFolderCount;
  const KSUTF16* const* colorProfileFolders;
} ZolfInitData;

/* What a host that starts the companion libraries itself hands to ZolfInitFriends. */
typedef struct ZolfBaseClient {
  void* client;
  void* sharedContext;
} ZolfBaseClient;

/* Starts the library on this thread; calls nest. Gives 0 or an error code, and never raises. */
ZOLF_API KSErrorCode ZolfInit(ZolfInitData* data);

/* Undoes one ZolfInit. The thread's last call closes its documents; the process's last frees all.
 */
ZOLF_API void ZolfTerm(void);

/* ZolfInit without the companion libraries. The first start needs `base`. */
ZOLF_API KSErrorCode ZolfInitFriends(ZolfInitData* data, const ZolfBaseClient* base);
/* ZolfTerm for a start made with ZolfInitFriends. */
ZOLF_API void ZolfTermFriends(void);

/* The interface version. Valid at any time. */
ZOLF_API uint32_t ZolfGetVersion(void);

/* The flags that this thread started with; 0 when it has not started. */
ZOLF_API uint32_t ZolfGetFlags(void);

/* How many of this thread's starts are not yet undone. */
ZOLF_API uint32_t ZolfGetInitCount(void);

/* A zeroed block for the host, made by the thread's first call and freed when the thread stops;
 * NULL when there is no memory. `index` gets the pthread key under which it is also found. */
ZOLF_API void* ZolfInitThreadLocalData(uint32_t* index, uint32_t size);

/* A configuration value of this thread, such as "Product"; all bits set when there is none. */
ZOLF_API void* KSGetConfiguration(KSAtom key);

/* Writes `size` unpredictable bytes. It must not call the library. */
typedef void (*ZolfRNGProc)(uint32_t size, uint8_t* bytes);

/* Has keys, salts and initialisation vectors come from a generator that `proc` seeds, in place of
 * the system's; NULL undoes that. A generator that is seeded already lasts until the next ZolfTerm
 * or ZolfTermFriends on any thread. */
ZOLF_API void ZolfLibraryRegisterRNG(ZolfRNGProc proc);

#endif /* ZOLF_INIT_H_ */
