// Optional content, or layers (ISO 32000-1, 8.11): groups, the membership dictionaries that tie
// content to them, and configurations. zolf/layer_context.h has their current states.
//
// A document owns its handles, which last until they are destroyed or it is closed. Lists of
// handles end with null and lists of intents with KSAtomNull; free a returned list with KSfree.
// Changes raise kErrNotPermitted if the document may not be modified, and are announced by
// kPDDocOCWillChange and kPDDocOCDidChange.
#ifndef ZOLF_LAYERS_H_
#define ZOLF_LAYERS_H_

#include "zolf/document.h"
#include "zolf/page.h"

ZOLF_BEGIN_DECLS

typedef struct _t_PDOCG* PDOCG;
typedef struct _t_PDOCMD* PDOCMD;
typedef struct _t_PDOCConfig* PDOCConfig;

// Which states of its groups make a membership's content visible.
typedef uint8_t PDOCMDVisPolicy;
enum { kOCMDAllOn, kOCMDAnyOn, kOCMDAnyOff, kOCMDAllOff };

// What a configuration does with the groups that it does not list.
typedef uint8_t PDOCConfigBaseState;
enum { kOCBaseStateOff, kOCBaseStateOn, kOCBaseStateUnchanged };

// The change code of the two notifications.
typedef uint8_t PDDocOCChange;
enum {
  kPDOCGCreated = 0,
  kPDOCGChanged = 1,
  kPDOCGReplaced = 2,
  kPDOCGDestroyed = 3,
  kPDOCConfigCreated = 6,
  kPDOCConfigChanged = 7,
  kPDOCConfigDestroyed = 8,
  kPDDocOCRemoved = 9
};

// These return whether to go on.
typedef KSBool (*PDOCGEnumProc)(PDOCG group, void* client_data);
typedef KSBool (*PDOCConfigEnumProc)(PDOCConfig config, void* client_data);

// --- Documents and pages ---

// Whether the document's list of groups has entries. False for a document that is not open.
ZOLF_API KSBool PDDocHasOC(PDDoc doc);
// The number of groups in the document's list; 0 without a document.
ZOLF_API uint32_t PDDocGetNumOCGs(PDDoc doc);
// A new list of the document's groups, which may be empty; null without a document. The caller
// frees it with KSfree.
ZOLF_API PDOCG* PDDocGetOCGs(PDDoc doc);
// Calls `proc` with each of the document's groups until it returns false.
ZOLF_API void PDDocEnumOCGs(PDDoc doc, PDOCGEnumProc proc, void* client_data);
// The default configuration, which every document has; null without a document.
ZOLF_API PDOCConfig PDDocGetOCConfig(PDDoc doc);
// The default configuration first. Returns the last answer for an alternate one, or false.
ZOLF_API KSBool PDDocEnumOCConfigs(PDDoc doc, PDOCConfigEnumProc proc, void* client_data);
// Makes all content of `group` belong to `replacement`. Configurations are left as they are.
ZOLF_API void PDDocReplaceOCG(PDOCG group, PDOCG replacement);
// The groups that a page's resources and annotations use, each once.
ZOLF_API void PDPageEnumOCGs(PDPage page, PDOCGEnumProc proc, void* client_data);
// The same as a new list, or null if there are none.
ZOLF_API PDOCG* PDPageGetOCGs(PDPage page);

// --- Groups ---

ZOLF_API PDOCG PDOCGCreate(PDDoc doc, KSText name);
// Makes a dictionary a group of its document, unless it is one. Null for any other object.
ZOLF_API PDOCG PDOCGCreateFromCosObj(CosObj obj);
// Also takes the group out of configurations, memberships, resources and annotations.
ZOLF_API void PDOCGDestroy(PDOCG group);
// Null unless the object is a group of its document.
ZOLF_API PDOCG PDOCGGetFromCosObj(CosObj obj);
// The group's dictionary.
ZOLF_API CosObj PDOCGGetCosObj(PDOCG group);
// The document that the group belongs to.
ZOLF_API PDDoc PDOCGGetPDDoc(PDOCG group);
// The group's name, as a text that the caller destroys.
ZOLF_API KSText PDOCGGetName(PDOCG group);
// Sets the group's name.
ZOLF_API void PDOCGSetName(PDOCG group, KSText name);
// A new list; View if the group names no intent.
ZOLF_API KSAtom* PDOCGGetIntent(PDOCG group);
// Sets the group's intents; null or an empty list removes the entry. All raises kErrBadLayer.
ZOLF_API void PDOCGSetIntent(PDOCG group, const KSAtom* intents);
// Whether the group has a usage dictionary.
ZOLF_API KSBool PDOCGHasUsageInfo(PDOCG group);
// An entry of the usage dictionary, or the null object.
ZOLF_API CosObj PDOCGGetUsageEntry(PDOCG group, KSAtom key);
// Sets an entry of the usage dictionary; the null object removes it.
ZOLF_API void PDOCGSetUsageDictEntry(PDOCG group, KSAtom key, CosObj value);
// False if the configuration leaves the state unchanged; `on` is then the document's current one.
ZOLF_API KSBool PDOCGGetInitialState(PDOCG group, PDOCConfig config, KSBool* on);
// Makes the configuration turn the group on or off.
ZOLF_API void PDOCGSetInitialState(PDOCG group, PDOCConfig config, KSBool on);
// Leaves the group to the configuration's base state.
ZOLF_API void PDOCGRemoveInitialState(PDOCG group, PDOCConfig config);
// Whether a user is kept from changing the state.
ZOLF_API KSBool PDOCGGetLocked(PDOCG group, PDOCConfig config);
// Keeps a user from changing the state, or lets them.
ZOLF_API void PDOCGSetLocked(PDOCG group, PDOCConfig config, KSBool locked);
// Whether the two share an intent.
ZOLF_API KSBool PDOCGUsedInOCConfig(PDOCG group, PDOCConfig config);

// --- Membership dictionaries ---

// Null without groups. Groups of another document raise kErrDifferentDocuments.
ZOLF_API PDOCMD PDOCMDCreate(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy);
// The same, unless the document has a membership of these groups and this policy.
ZOLF_API PDOCMD PDOCMDFindOrCreate(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy);
// The same with a visibility expression, or the null object.
ZOLF_API PDOCMD PDOCMDFindOrCreateEx(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy,
                                     CosObj expression);
// For a dictionary of type OCMD, or of type OCG, which stands for that group alone; else null.
ZOLF_API PDOCMD PDOCMDGetFromCosObj(CosObj obj);
// The membership's dictionary.
ZOLF_API CosObj PDOCMDGetCosObj(PDOCMD membership);
// The document that the membership belongs to.
ZOLF_API PDDoc PDOCMDGetPDDoc(PDOCMD membership);
// A new list of the groups named in its list or its expression, or null if there are none.
ZOLF_API PDOCG* PDOCMDGetOCGs(PDOCMD membership);
// The policy by which its groups make content visible.
ZOLF_API PDOCMDVisPolicy PDOCMDGetVisPolicy(PDOCMD membership);
// Whether it has one. `expression` may be null.
ZOLF_API KSBool PDOCMDGetVisibilityExpression(PDOCMD membership, CosObj* expression);

// The membership of an annotation, or null.
ZOLF_API PDOCMD PDAnnotGetOCMD(CosObj annot);
// Sets the membership of an annotation, announced by kPDAnnotWillChange and kPDAnnotDidChange.
ZOLF_API void PDAnnotSetOCMD(CosObj annot, PDOCMD membership);
// Removes it, announced in the same way.
ZOLF_API void PDAnnotRemoveOCMD(CosObj annot);

// --- Configurations ---

ZOLF_API PDOCConfig PDOCConfigCreate(PDDoc doc);
// Does nothing for the default configuration.
ZOLF_API void PDOCConfigDestroy(PDOCConfig config);
// The configuration's dictionary; the null object for a default configuration that the file does
// not have.
ZOLF_API CosObj PDOCConfigGetCosObj(PDOCConfig config);
// The document that the configuration belongs to.
ZOLF_API PDDoc PDOCConfigGetPDDoc(PDOCConfig config);
// The name, as a text that the caller destroys, or null.
ZOLF_API KSText PDOCConfigGetName(PDOCConfig config);
// The creator, as a text that the caller destroys, or null.
ZOLF_API KSText PDOCConfigGetCreator(PDOCConfig config);
// Sets the name.
ZOLF_API void PDOCConfigSetName(PDOCConfig config, KSText name);
// Sets the creator.
ZOLF_API void PDOCConfigSetCreator(PDOCConfig config, KSText creator);
// The intents, as for groups, but All may stand alone.
ZOLF_API KSAtom* PDOCConfigGetIntent(PDOCConfig config);
// Sets the intents, as for groups, but All may stand alone.
ZOLF_API void PDOCConfigSetIntent(PDOCConfig config, const KSAtom* intents);
// The base state and the groups turned on and off. The lists are new, and null when empty. Any
// output may be null.
ZOLF_API void PDOCConfigGetInitState(PDOCConfig config, PDOCConfigBaseState* base, PDOCG** on,
                                     PDOCG** off);
// Sets the base state and the groups turned on and off.
ZOLF_API void PDOCConfigSetInitState(PDOCConfig config, PDOCConfigBaseState base, const PDOCG* on,
                                     const PDOCG* off);
// A new list of the locked groups, or null if no group is locked.
ZOLF_API PDOCG* PDOCConfigGetLockedArray(PDOCConfig config);
// Sets which groups are locked.
ZOLF_API void PDOCConfigSetLockedArray(PDOCConfig config, const PDOCG* groups);
// The order of a layers panel. False if it is inherited from the default configuration.
ZOLF_API KSBool PDOCConfigGetOCGOrder(PDOCConfig config, CosObj* order);
// An array, or the null object to remove it; anything else raises kErrBadLayer.
ZOLF_API void PDOCConfigSetOCGOrder(PDOCConfig config, CosObj order);
// A new list of new lists. Of the groups of each, at most one should be on.
ZOLF_API PDOCG** PDOCConfigGetAllRadioButtonGroups(PDOCConfig config);
// A new list, or null.
ZOLF_API PDOCG* PDOCConfigGetRadioButtonGroupForOCG(PDOCConfig config, PDOCG group);
// The groups leave the radio-button groups that they were in.
ZOLF_API void PDOCConfigMakeRadioButtonGroup(PDOCConfig config, const PDOCG* groups);

ZOLF_END_DECLS

#endif  // ZOLF_LAYERS_H_
