/* The records of the trust manager, which decides what active content a document may use. Its
 * operations are entries of the "RaroRudu" table, and all its state is per thread. */
#ifndef ZOLF_TRUST_H_
#define ZOLF_TRUST_H_

#include "zolf/document.h"

/* Handlers may give other answers, which are passed on. */
enum { kTMRefused = 0, kTMAllowed = 1, kTMUndecided = 2 };

enum { kTMModeOffUnlessEnabled = 0, kTMModePerDocument = 1, kTMModeAlways = 2 };

typedef struct TMFeature {
  const char* id;
  uint32_t mode;
  uint32_t enabled;
  uint32_t level;
  KSText message;
  uint16_t flag;
  uint16_t changed;
} TMFeature;

typedef struct TMFeatureQuery {
  const char* id;
  uint32_t mode; /* these two are filled in */
  uint32_t enabled;
  void* reserved;
  KSText message; /* unless it is NULL, the feature takes it over */
} TMFeatureQuery;

enum { kTMPermissionByName = 3 };

typedef struct TMDecisionRequest {
  void* reserved0;
  KSBool mayAsk;
  KSBool noCache;
  KSBool temporaryFile; /* filled in */
  uint16_t padding;
  uint32_t permissionIndex;
  KSText permissionName;
  void* reserved4;
  KSText requestText;
  KSBool askKind3First;
} TMDecisionRequest;

/* The third text is that of the request that was last denied. */
typedef struct TMDenial {
  struct {
    uint64_t value;
    KSText text;
  } pairs[3];
  uint64_t value;
} TMDenial;

typedef struct TMResult {
  PDDoc doc;
  KSText requestText;
  uint32_t kind;
  int32_t answer; /* the handler's: 1 for no restriction */
  KSText message; /* the handler's, which is destroyed afterwards */
  uint16_t flag;
} TMResult;

typedef struct TMHandlerNode {
  void* links[2];
  const void* procs;
  KSAtom name;
  void* clientData;
} TMHandlerNode;

typedef struct TMPermHandlerProcs {
  size_t size; /* 48 to 65535 */
  void (*query)(TMResult* result, KSAtom* names, const struct TMPermHandlerProcs* procs,
                uint32_t index);
  void* reserved[6];
  void (*end)(TMHandlerNode* node);
  void (*start)(TMHandlerNode* node);
} TMPermHandlerProcs;

typedef struct TMTrustQuestion {
  void* first; /* the document, when the question comes from a decision */
  void* second;
  KSBool restricted;
} TMTrustQuestion;

typedef struct TMTrustHandlerProcs {
  size_t size; /* 32 to 65535 */
  uint32_t reserved;
  uint32_t kind;
  int32_t (*answer)(TMTrustQuestion* question);
  KSBool (*secondAnswer)(TMTrustQuestion* question);
  void (*end)(TMHandlerNode* node);
} TMTrustHandlerProcs;

typedef struct TMPermissionTable {
  KSBool enabled;
  KSBool byIndex[3];
  uint32_t count;
  struct {
    KSText text;
    KSText name;
    uint32_t value;
  } named[32];
  KSBool filled;
} TMPermissionTable;

typedef struct TMHostTables {
  uint64_t state;
  TMPermissionTable* defaults;
  TMPermissionTable* byLevel;
} TMHostTables;

/* What a host that keeps permission tables installs. */
typedef struct TMHostProvider {
  uint64_t levelCount;
  TMHostTables (*start)(void);
  void (*end)(TMHostTables* tables);
} TMHostProvider;

typedef struct TMNamedPermission {
  KSText text;
  KSText name;
} TMNamedPermission;

typedef void (*TMTableProc)(TMFeature* features, uint32_t count, void* data);
typedef int32_t (*TMChooserProc)(const char* id, uint32_t level, TMFeature* features,
                                 uint32_t count, void* data);
typedef void (*TMQueryNotifyProc)(PDDoc doc, TMDenial* denial);
/* Gives a string from KSmalloc that stands for a document without an /ID. */
typedef char* (*TMDocIDProc)(PDDoc doc);

#endif /* ZOLF_TRUST_H_ */
