/* What a plug-in and the library say to each other.
 *
 * A plug-in is a shared object named *.ppi that exports PlugInMain. The first start-up in the
 * process calls PlugInMain, the setup procedure that it gives, the handshake procedure that this
 * gives, and then each phase's procedure, for all plug-ins phase by phase. */
#ifndef ZOLF_PLUG_IN_H_
#define ZOLF_PLUG_IN_H_

#include "zolf/hft.h"

#define kKSHandshakeVersion 0x20000u

typedef struct KSExtensionHandshakeRecord {
  uint32_t handshakeVersion;
  KSAtom applicationName;
  /* The plug-in fills in the rest; each procedure is optional, and false means failure. */
  KSAtom extensionName;
  KSBool (*exportTables)(void);
  KSBool (*importAndReplace)(void);
  KSBool (*init)(void);
  KSBool (*unload)(void);
} KSExtensionHandshakeRecord;

typedef struct KSExtensionSetupRecord {
  uint32_t handshakeVersion;
  KSExtension extension;
  HFT core;
  KSBool (*handshake)(uint32_t version, KSExtensionHandshakeRecord* record); /* to fill in */
} KSExtensionSetupRecord;

typedef KSBool (*KSExtensionSetupProc)(uint32_t version, KSExtensionSetupRecord* record);

typedef struct KSPlugInModule {
  void* reserved;
  void* handle;
} KSPlugInModule;

/* The type of PlugInMain. */
typedef KSBool (*KSPlugInMainProc)(uint32_t requestedVersion, uint32_t* version,
                                   KSExtensionSetupProc* setup, KSPlugInModule* module);

enum { kKSPhaseHandshake, kKSPhaseExport, kKSPhaseImportAndReplace, kKSPhaseInit, kKSPhaseUnload };

/* How a host follows the phases; see ZolfInitData. Each procedure is optional. */
typedef struct KSExtensionPhaseProcs {
  void (*progress)(KSExtension extension, int32_t phase, void* clientData);
  void (*error)(KSExtension extension, int32_t phase, KSErrorCode code, void* clientData);
  void* clientData;
} KSExtensionPhaseProcs;

/* Makes a procedure fit to be called by the library. On this platform a callback is the procedure
 * itself. */
ZOLF_API HFTEntry KSCallbackCreate(KSExtension extension, HFTEntry proc);
/* Ends a callback's use; on this platform there is nothing to release. */
ZOLF_API void KSCallbackDestroy(HFTEntry callback);

#endif /* ZOLF_PLUG_IN_H_ */
