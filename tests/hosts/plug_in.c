/* A plug-in that replaces an entry of the host's "Greeting" table. The build makes several from
 * this file, with different values of NAME, MAIN_SUCCEEDS, INIT_SUCCEEDS and UNLOAD_RAISES. */
#include "zolf/plug_in.h"
#include "zolf/errors.h"

#ifndef UNLOAD_RAISES
#define UNLOAD_RAISES 0
#endif

/* The kCore positions index the core table and the kSupport ones the table named "KestSupport".
   The tables are untyped, so a position and the cast where it is used must change together. */
enum {
  kCoreRaise = 1,
  kCoreAtomFromString = 5,
  kCoreGetTable = 10,
  kSupportGetReplaced = 11,
  kSupportReplace = 81
};

static HFT core;
static KSExtension self;

static KSAtom Atom(const char* name) {
  return ((KSAtom(*)(const char*))core[kCoreAtomFromString])(name);
}

static HFT Table(const char* name) {
  return ((HFT(*)(KSAtom, uint32_t))core[kCoreGetTable])(Atom(name), 0);
}

/* Asks which function its own entry replaced, calls that and adds 1. If the replaced entry answers
   5 this one answers 6, so stacked plug-ins add one each. */
static int Greet(void) {
  typedef HFTEntry (*GetReplacedProc)(HFT, int32_t, HFTEntry);
  const GetReplacedProc get_replaced = (GetReplacedProc)Table("KestSupport")[kSupportGetReplaced];
  return ((int (*)(void))get_replaced(Table("Greeting"), 1, (HFTEntry)Greet))() + 1;
}

static KSBool ImportAndReplace(void) {
  typedef void (*ReplaceProc)(HFT, int32_t, HFTEntry, KSExtension, uint32_t);
  ((ReplaceProc)Table("KestSupport")[kSupportReplace])(Table("Greeting"), 1, (HFTEntry)Greet, self,
                                                       kHFTEntryReplaceable);
  return 1;
}

static KSBool Succeed(void) { return 1; }

static KSBool Init(void) { return INIT_SUCCEEDS; }

static KSBool Unload(void) {
  if (UNLOAD_RAISES) ((void (*)(KSErrorCode))core[kCoreRaise])(kErrBadParameter);
  return 1;
}

/* Builds an atom, so it needs `core` and can only run after SetUp has stored it. */
static KSBool Handshake(uint32_t version, KSExtensionHandshakeRecord* record) {
  record->extensionName = Atom(NAME);
  record->exportTables = Succeed;
  record->unload = Unload;
  record->importAndReplace = ImportAndReplace;
  record->init = Init;
  return version == kKSHandshakeVersion;
}

static KSBool SetUp(uint32_t version, KSExtensionSetupRecord* record) {
  core = record->core;
  self = record->extension;
  record->handshake = Handshake;
  return version == kKSHandshakeVersion;
}

/* The version and the set-up procedure are filled in even when the result is false, so the host
   gets the same output from a build that fails here. */
KSBool PlugInMain(uint32_t requested, uint32_t* version, KSExtensionSetupProc* setup,
                  KSPlugInModule* module) {
  *version = requested;
  *setup = SetUp;
  return MAIN_SUCCEEDS && module->handle != NULL;
}
