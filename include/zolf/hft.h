/* Function tables: arrays of procedures that are acquired by name and version, and called by
 * selector. Plug-ins reach the whole library this way. */
#ifndef ZOLF_HFT_H_
#define ZOLF_HFT_H_

#include "zolf/base.h"

/* Any procedure; cast it to its own type to call it. */
typedef void (*HFTEntry)(void);

/* Selector n is element n, counted from 1. An unfilled selector raises kErrUnfilledSelector. */
typedef HFTEntry* HFT;

/* The named provider of a table, which the "KestSupport" table's entries make and use. */
typedef struct _t_HFTServer* HFTServer;
typedef HFT (*HFTServerProvideProc)(HFTServer server, uint32_t version, void* clientData);
typedef void (*HFTServerDestroyProc)(HFTServer server, void* clientData);

typedef struct HFTCreateRec {
  uint32_t size;
  uint32_t selectorCount;
  uint32_t version;           /* major in the high 16 bits, minor in the low */
  const HFTEntry* procedures; /* for selectors 1 to selectorCount, or NULL */
} HFTCreateRec;

enum { kHFTEntryReplaceable = 1 };
#define kHFTNoVersion 0xFFFFFFFFu

/* The table of that name if it serves the version, else NULL. The library owns it. */
ZOLF_API HFT KSGetHFTByNameAndVersion(KSAtom name, uint32_t version);

/* A table's own version; kHFTNoVersion for NULL or a destroyed table. */
ZOLF_API uint32_t HFTGetVersion(HFT table);

/* The "Core" table; NULL on a thread that has not started the library. */
ZOLF_API HFT ZolfGetCoreHFT(void);

/* A handler for the "KSExternalWarningHandler" table; it hears of problems that stop nothing. */
typedef void (*KSExternalWarningProc)(uint32_t kind, uint32_t code, void* subject,
                                      uint32_t objectNumber, uint16_t generation, void* details,
                                      void* clientData);

enum {
  kKSWarningOpening = 1,
  kKSWarningCrossReference = 2,
  kKSWarningMetadata = 8,
  kKSWarningXObject = 16,
  kKSWarningFont = 32
};

#endif /* ZOLF_HFT_H_ */
