// Name trees and number trees (ISO 32000-1, 7.9.6 and 7.9.7). A tree is its root dictionary.
//
// Names are ordered by their bytes. A malformed tree raises kErrInternal or kErrBadParameter.
#ifndef ZOLF_TREES_H_
#define ZOLF_TREES_H_

#include "zolf/document.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDNameTree;
typedef CosObj PDNumTree;

// A new, empty tree that nothing refers to yet.
ZOLF_API PDNameTree PDNameTreeNew(PDDoc doc);
// Returns its argument.
ZOLF_API PDNameTree PDNameTreeFromCosObj(CosObj obj);
// Returns its argument.
ZOLF_API CosObj PDNameTreeGetCosObj(PDNameTree tree);
// Whether it is a dictionary.
ZOLF_API KSBool PDNameTreeIsValid(PDNameTree tree);
// Whether the two are the same tree.
ZOLF_API KSBool PDNameTreeEqual(PDNameTree a, PDNameTree b);
// Returns whether the key is there. `value` may be null.
ZOLF_API KSBool PDNameTreeGet(PDNameTree tree, const char* key, int32_t length, CosObj* value);
// The value, or null. Unlike PDNameTreeGet it copes with unsorted leaves and with keys in UTF-16.
ZOLF_API CosObj PDNameTreeLookup(PDNameTree tree, const char* key, int32_t length);
// Adds or replaces an entry. The key is a string, which becomes part of the tree.
ZOLF_API void PDNameTreePut(PDNameTree tree, CosObj key, CosObj value);
// Removes an entry, if it is there.
ZOLF_API void PDNameTreeRemove(PDNameTree tree, const char* key, int32_t length);
// Calls `proc` with each key and value, in order, until it returns false.
ZOLF_API void PDNameTreeEnum(PDNameTree tree, CosObjEnumProc proc, void* client_data);
// Tells listeners of an entry that the caller added directly.
ZOLF_API void PDNameTreeNotifyNameAdded(PDNameTree tree, CosObj key, CosObj value);
// Tells listeners of an entry that the caller removed directly.
ZOLF_API void PDNameTreeNotifyNameRemoved(PDNameTree tree, CosObj key);

// A tree of the catalog's name dictionary, such as Dests, or null.
ZOLF_API PDNameTree PDDocGetNameTree(PDDoc doc, KSAtom name);
// The same, made if it is missing.
ZOLF_API PDNameTree PDDocCreateNameTree(PDDoc doc, KSAtom name);
// Takes the tree out of the name dictionary.
ZOLF_API void PDDocRemoveNameTree(PDDoc doc, KSAtom name);

// Number trees work as name trees do, with integers for keys. A new, empty tree that nothing
// refers to yet.
ZOLF_API PDNumTree PDNumTreeNew(PDDoc doc);
// Returns its argument.
ZOLF_API PDNumTree PDNumTreeFromCosObj(CosObj obj);
// Returns its argument.
ZOLF_API CosObj PDNumTreeGetCosObj(PDNumTree tree);
// Whether it is a dictionary.
ZOLF_API KSBool PDNumTreeIsValid(PDNumTree tree);
// Whether the two are the same tree.
ZOLF_API KSBool PDNumTreeEqual(PDNumTree a, PDNumTree b);
// Returns whether the key is there. `value` may be null.
ZOLF_API KSBool PDNumTreeGet(PDNumTree tree, int32_t key, CosObj* value);
// Adds or replaces an entry.
ZOLF_API void PDNumTreePut(PDNumTree tree, int32_t key, CosObj value);
// Removes an entry, if it is there.
ZOLF_API void PDNumTreeRemove(PDNumTree tree, int32_t key);
// Calls `proc` with each key and value, in order, until it returns false.
ZOLF_API void PDNumTreeEnum(PDNumTree tree, CosObjEnumProc proc, void* client_data);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_TREES_H_
