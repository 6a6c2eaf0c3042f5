// The logical structure of tagged documents (ISO 32000-1, 14.7). The handles are the dictionaries
// themselves. One of the wrong kind raises kErrStructWrongParameter, and a malformed tree
// kErrBadStructure. Outputs may be null unless a comment says otherwise.
#ifndef ZOLF_STRUCTURE_H_
#define ZOLF_STRUCTURE_H_

#include "zolf/document.h"

ZOLF_BEGIN_DECLS

typedef CosObj PDSTreeRoot;
typedef CosObj PDSElement;
typedef CosObj PDSAttrObj;
typedef CosObj PDSClassMap;
typedef CosObj PDSRoleMap;
typedef struct _t_PDSMCRef* PDSMCRef;

// Where a sequence of marked content lies.
typedef struct PDSMCInfo {
  uint64_t size;  // of this record
  int32_t mcid;
  KSBool inPageContent;  // else it is in `stm`
  CosObj stm;
  CosObj stmOwner;
  CosObj page;
} PDSMCInfo;

// --- The root ---

// Whether the document has one. `root` is required.
ZOLF_API KSBool PDDocGetStructTreeRoot(PDDoc doc, PDSTreeRoot* root);
// Makes one unless it has.
ZOLF_API void PDDocCreateStructTreeRoot(PDDoc doc, PDSTreeRoot* root);
// Only unlinks it from the catalog.
ZOLF_API void PDDocRemoveStructTreeRoot(PDDoc doc);
// The number of top-level elements. The root's kids work as an element's do, but all are
// elements.
ZOLF_API int32_t PDSTreeRootGetNumKids(PDSTreeRoot root);
// The top-level element at `index`.
ZOLF_API void PDSTreeRootGetKid(PDSTreeRoot root, int32_t index, PDSElement* kid);
// Inserts a top-level element after the one at `insert_after`; after -1 it comes first.
ZOLF_API void PDSTreeRootInsertKid(PDSTreeRoot root, PDSElement kid, int32_t insert_after);
// Removes a top-level element.
ZOLF_API void PDSTreeRootRemoveKid(PDSTreeRoot root, PDSElement kid);
// Puts `new_kid` in the place of the top-level element `old_kid`.
ZOLF_API void PDSTreeRootReplaceKid(PDSTreeRoot root, PDSElement old_kid, PDSElement new_kid);
// Whether an element has that identifier.
ZOLF_API KSBool PDSTreeRootGetElementFromID(PDSTreeRoot root, const char* id, int32_t length,
                                            PDSElement* element);
// Makes the references to marked content in one stream name another.
ZOLF_API void PDSTreeRootReplaceStreamRef(PDSTreeRoot root, CosObj old_stream, CosObj new_stream);

// --- Elements ---

// It has no parent, and no type until one is set.
ZOLF_API void PDSElementCreate(PDDoc doc, PDSElement* element);
// The element's dictionary.
ZOLF_API CosObj PDSElementGetCosObj(PDSElement element);
// The element's type, such as P or Table.
ZOLF_API KSAtom PDSElementGetType(PDSElement element);
// Sets the element's type.
ZOLF_API void PDSElementSetType(PDSElement element, KSAtom type);
// The parent of a top-level element is null, with `parent_is_root` set.
ZOLF_API void PDSElementGetParent(PDSElement element, PDSElement* parent, KSBool* parent_is_root);
// Whether the element's document has a structure tree; `root` is then its root.
ZOLF_API KSBool PDSElementGetStructTreeRoot(PDSElement element, PDSTreeRoot* root);
// The number of the element's attribute revision.
ZOLF_API int32_t PDSElementGetRevision(PDSElement element);
// Moves the element to its next attribute revision.
ZOLF_API void PDSElementIncrementRevision(PDSElement element);

// Copies the title, and returns the length of that PDF text string. This and the next three need
// a buffer with room for it and a terminator.
ZOLF_API int32_t PDSElementGetTitle(PDSElement element, char* buffer);
// Copies the alternate description, as PDSElementGetTitle does.
ZOLF_API int32_t PDSElementGetAlt(PDSElement element, char* buffer);
// Copies the replacement text, as PDSElementGetTitle does.
ZOLF_API int32_t PDSElementGetActualText(PDSElement element, char* buffer);
// Copies the language, as PDSElementGetTitle does.
ZOLF_API int32_t PDSElementGetLanguage(PDSElement element, char* buffer);
// Sets the title from a PDF text string.
ZOLF_API void PDSElementSetTitle(PDSElement element, const char* bytes, int32_t length);
// Sets the alternate description from a PDF text string.
ZOLF_API void PDSElementSetAlt(PDSElement element, const char* bytes, int32_t length);
// Sets the replacement text from a PDF text string.
ZOLF_API void PDSElementSetActualText(PDSElement element, const char* bytes, int32_t length);
// Sets the language from a PDF text string.
ZOLF_API void PDSElementSetLanguage(PDSElement element, const char* bytes, int32_t length);
// Sets `text` to the title. The text forms below work the same way; setting null stores an empty
// string.
ZOLF_API void PDSElementGetTitleKSText(PDSElement element, KSText text);
// Sets `text` to the alternate description.
ZOLF_API void PDSElementGetAltKSText(PDSElement element, KSText text);
// Sets `text` to the replacement text.
ZOLF_API void PDSElementGetActualTextKSText(PDSElement element, KSText text);
// Sets the title from a text.
ZOLF_API void PDSElementSetTitleKSText(PDSElement element, KSText text);
// Sets the alternate description from a text.
ZOLF_API void PDSElementSetAltKSText(PDSElement element, KSText text);
// Sets the replacement text from a text.
ZOLF_API void PDSElementSetActualTextKSText(PDSElement element, KSText text);
// Whether the alternate description exists, even if it is empty.
ZOLF_API KSBool PDSElementHasAlt(PDSElement element);
// Whether the replacement text exists, even if it is empty.
ZOLF_API KSBool PDSElementHasActualText(PDSElement element);
// Whether the language exists, even if it is empty.
ZOLF_API KSBool PDSElementHasLanguage(PDSElement element);

// Returns the length. The bytes are copied without a terminator.
ZOLF_API int32_t PDSElementGetID(PDSElement element, char* buffer);
// Raises kErrStructDuplicateName if the identifier is taken.
ZOLF_API void PDSElementSetID(PDSElement element, const char* id, int32_t length);
// Removes the element's identifier.
ZOLF_API void PDSElementClearID(PDSElement element);

// --- Kids ---

ZOLF_API int32_t PDSElementGetNumKids(PDSElement element);
// Returns the kind of the kid at `index`, and writes only the outputs that apply to it. So do the
// next two. For StructElem,
// `kid` is the element; for OBJR, the object; MC is marked content, whose `container` is the
// page-content container that carries it (lent; kErrBadStructure when the content has none).
ZOLF_API KSAtom PDSElementGetKid(PDSElement element, int32_t index, CosObj* kid, void** container,
                                 CosObj* page);
// The same, with the identifier of marked content.
ZOLF_API KSAtom PDSElementGetKidEx(PDSElement element, int32_t index, CosObj* kid, int32_t* mcid,
                                   void** container, CosObj* page);
// The same, with where marked content lies.
ZOLF_API KSAtom PDSElementGetKidWithMCInfo(PDSElement element, int32_t index, CosObj* kid,
                                           PDSMCInfo* info, void** container, CosObj* page);
// The page of the first content at any depth, or null; the outputs describe that kid.
ZOLF_API CosObj PDSElementGetFirstPage(PDSElement element, KSAtom* kind, CosObj* obj,
                                       void** container);
// The kid is an element without a parent, or a reference to marked content or to an object. After
// -1 it comes first.
ZOLF_API void PDSElementInsertKid(PDSElement element, CosObj kid, int32_t insert_after);
// Removes a kid; does nothing for what is not one.
ZOLF_API void PDSElementRemoveKid(PDSElement element, CosObj kid);
// Puts `new_kid` in the place of `old_kid`; does nothing when that is not a kid.
ZOLF_API void PDSElementReplaceKid(PDSElement element, CosObj old_kid, CosObj new_kid);
// The same for whole objects, such as annotations. One that has a parent already raises
// kErrStructDuplicateName.
ZOLF_API void PDSElementInsertOBJAsKid(PDSElement element, CosObj page, CosObj obj,
                                       int32_t insert_after);
// Removes a reference to a whole object.
ZOLF_API void PDSElementRemoveKidOBJ(PDSElement element, CosObj obj);
// Makes a reference to a whole object name another, on `new_page`.
ZOLF_API void PDSElementReplaceKidOBJ(PDSElement element, CosObj old_obj, CosObj new_obj,
                                      CosObj new_page);
// Raises kErrBadStructure if the object has none.
ZOLF_API void PDSOBJGetParent(CosObj obj, PDSElement* parent);
// The element of marked content in a page or stream, which may be null. False for an identifier
// out of range.
ZOLF_API KSBool PDSMCIDGetParent(int32_t mcid, CosObj owner, PDSElement* parent);
// The MCID of a page-content container or begin container, or -1 when it has none.
ZOLF_API int32_t PDSMCGetMCID(void* container);
// The container that a marked-content handle stands for: the handle is its container.
ZOLF_API void* PDSMCGetPDEContainer(void* marked_content);
// The element of a container of marked content in a page or stream. Raises
// kErrStructWrongParameter for an owner that is neither, kErrBadStructure when the owner has no
// parent array, the container no MCID (`parent` becomes null) or its entry is no element. With a
// null `parent` only the owner is checked.
ZOLF_API void PDSMCGetParent(CosObj owner, void* container, PDSElement* parent);
// Makes the marked content of a page-content container a kid of the element, after
// `insert_after`: an integer on the element's page, else a reference, under a new MCID of the
// page. Raises kErrStructWrongParameter for what is no page, kErrStructDuplicateName for a
// container that has an MCID already.
ZOLF_API void PDSElementInsertMCAsKid(PDSElement element, CosObj page, void* container,
                                      int32_t insert_after);
// The same for content in the form XObject `stm` drawn on `page` (null or the page itself: the
// page's own content), under a new MCID of the stream.
ZOLF_API void PDSElementInsertMCAsKidEx(PDSElement element, CosObj page, void* container,
                                        int32_t insert_after, CosObj stm, CosObj stm_owner);
ZOLF_API void PDSElementInsertStmMCAsKid(PDSElement element, CosObj page, CosObj stm,
                                         CosObj stm_owner, void* container, int32_t insert_after);
// Takes the container's marked content in `owner` (a page or stream) out of the element's kids,
// and its entry out of the owner's parents; the container loses its MCID. Raises
// kErrStructMissingField when no kid is that content.
ZOLF_API void PDSElementRemoveKidMC(PDSElement element, CosObj owner, void* container);
// Puts the marked content of `new_container` on `new_page` in the place of the old kid. Raises
// kErrStructMissingField when the old one is no kid, or the containers are the same.
ZOLF_API void PDSElementReplaceKidMC(PDSElement element, CosObj old_page, void* old_container,
                                     CosObj new_page, void* new_container);
// Gives a container (or begin container) the MCID `mcid` before it is placed, and a record that
// learns where it lands; the caller holds one reference. Raises kErrBadParameter for an mcid of
// -1 or another element, kErrBadStructure for a container that has an MCID.
ZOLF_API PDSMCRef PDSMCRefCreate(void* container, CosDoc doc, int32_t mcid);
// Drops the caller's reference.
ZOLF_API void PDSMCRefDestroy(PDSMCRef ref);
// Makes the record's marked content a kid of the element, after `insert_after`, and the element
// its parent in the page's or stream's array. Returns 1. Raises kErrStructWrongParameter when
// the record has neither page nor stream yet.
ZOLF_API KSBool PDSElementInsertMCRefAsKid(PDSElement element, PDSMCRef ref, int32_t insert_after);
// Where the container's marked content lies, as its element's kid says; nothing for a null
// `info`. Raises as PDSMCGetParent does, and kErrBadStructure when no kid names the container.
ZOLF_API void PDSMCGetInfo(CosObj owner, void* container, PDSMCInfo* info);

// --- Attributes and classes ---

// A new attribute object of that owner, such as Layout or Table.
ZOLF_API void PDSAttrObjCreate(PDDoc doc, KSAtom owner, KSBool indirect, PDSAttrObj* attributes);
// Makes a stream an attribute object of that owner.
ZOLF_API void PDSAttrObjCreateFromStream(KSAtom owner, CosObj stream, PDSAttrObj* attributes);
// The attribute object itself.
ZOLF_API CosObj PDSAttrObjGetCosObj(PDSAttrObj attributes);
// The owner of the attributes.
ZOLF_API KSAtom PDSAttrObjGetOwner(PDSAttrObj attributes);

// The number of the element's attribute objects.
ZOLF_API int32_t PDSElementGetNumAttrObjs(PDSElement element);
// Returns the element's revision as of the addition, or -1 if nothing is written.
ZOLF_API int32_t PDSElementGetAttrObj(PDSElement element, int32_t index, PDSAttrObj* attributes);
// Does nothing if the element has it already.
ZOLF_API void PDSElementAddAttrObj(PDSElement element, PDSAttrObj attributes);
// Removes an attribute object from the element.
ZOLF_API void PDSElementRemoveAttrObj(PDSElement element, PDSAttrObj attributes);
// Removes every attribute object from the element.
ZOLF_API void PDSElementRemoveAllAttrObjs(PDSElement element);
// The number of the element's classes.
ZOLF_API int32_t PDSElementGetNumClasses(PDSElement element);
// The class at `index`; returns the element's revision as of its addition, or -1.
ZOLF_API int32_t PDSElementGetClass(PDSElement element, int32_t index, KSAtom* name);
// Adds a class; does nothing if the element has it already.
ZOLF_API void PDSElementAddClass(PDSElement element, KSAtom name);
// Removes a class from the element.
ZOLF_API void PDSElementRemoveClass(PDSElement element, KSAtom name);
// Removes every class from the element.
ZOLF_API void PDSElementRemoveAllClasses(PDSElement element);

// Makes the map from classes to their attribute objects. A new one replaces the old.
ZOLF_API void PDSTreeRootCreateClassMap(PDSTreeRoot root, PDSClassMap* map);
// Whether the root has a class map.
ZOLF_API KSBool PDSTreeRootGetClassMap(PDSTreeRoot root, PDSClassMap* map);
// Removes the class map.
ZOLF_API void PDSTreeRootRemoveClassMap(PDSTreeRoot root);
// The number of attribute objects of a class.
ZOLF_API int32_t PDSClassMapGetNumAttrObjs(PDSClassMap map, KSAtom name);
// The attribute object of a class at `index`.
ZOLF_API void PDSClassMapGetAttrObj(PDSClassMap map, KSAtom name, int32_t index,
                                    PDSAttrObj* attributes);
// Adds an attribute object to a class.
ZOLF_API void PDSClassMapAddAttrObj(PDSClassMap map, KSAtom name, PDSAttrObj attributes);
// Removes an attribute object from a class; KSAtomNull stands for every class.
ZOLF_API void PDSClassMapRemoveAttrObj(PDSClassMap map, KSAtom name, PDSAttrObj attributes);
// Removes a class and its attribute objects.
ZOLF_API void PDSClassMapRemoveClass(PDSClassMap map, KSAtom name);

// --- Roles ---

// Makes the map from a document's own element types to others. A new one replaces the old.
ZOLF_API void PDSTreeRootCreateRoleMap(PDSTreeRoot root, PDSRoleMap* map);
// Whether the root has a role map.
ZOLF_API KSBool PDSTreeRootGetRoleMap(PDSTreeRoot root, PDSRoleMap* map);
// Removes the role map.
ZOLF_API void PDSTreeRootRemoveRoleMap(PDSTreeRoot root);
// Raises kErrStructDuplicateName if `from` maps to another type.
ZOLF_API void PDSRoleMapMap(PDSRoleMap map, KSAtom from, KSAtom to);
// KSAtomNull for a type that is not mapped.
ZOLF_API KSAtom PDSRoleMapGetDirectMap(PDSRoleMap map, KSAtom from);
// In any number of steps.
ZOLF_API KSBool PDSRoleMapDoesMap(PDSRoleMap map, KSAtom from, KSAtom to);
// Removes the mapping of `from`. With `reroute`, what mapped to `from` maps to its target instead.
ZOLF_API void PDSRoleMapUnMapSrc(PDSRoleMap map, KSAtom from, KSBool reroute);
// Removes every mapping to `to`.
ZOLF_API void PDSRoleMapUnMapDst(PDSRoleMap map, KSAtom to);
// The copy replaces the map of `root`, which may be of another document.
ZOLF_API void PDSRoleMapCopy(PDSRoleMap map, PDSTreeRoot root, PDSRoleMap* copy);

ZOLF_END_DECLS

#endif  // ZOLF_STRUCTURE_H_
