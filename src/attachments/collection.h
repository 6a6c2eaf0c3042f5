// Portfolios: the catalog's /Collection and its tree of folders.
#pragma once

#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/function_ref.h"
#include "zolf/attachments.h"

namespace zolf::attachments {

// A new collection with an empty root folder, in place of the document's; raises the version.
CosDict CreateCollection(PDDoc doc);
// The folder at `path`, made below its existing parent when it is not there.
CosDict CreateFolder(CosDict collection, std::u16string_view path);
// The catalog's /Collection, or a null view.
CosDict CollectionOf(PDDoc doc);
// Raises kErrBadParameter unless `path` is "/" or "/name/.../" with names that are not empty, do
// not end in "." and hold none of the characters that file names refuse, "?" and "/" aside.
void CheckFolderPath(std::u16string_view path);
// Raises kErrBadParameter unless `name` passes the file system's name check.
void CheckFolderName(std::u16string_view name);
// The folder at `path`, the root for "/", or a null view; nothing when the path is ill formed.
std::optional<CosDict> FindFolderIfWellFormed(CosDict collection, std::u16string_view path);
// The folder that holds the files whose keys begin with "<id>", or a null view.
CosDict FindFolderById(CosDict collection, int32_t id);
bool IsFolder(CosValue obj);
// Takes the folder out of its parent's children, between the collection's notifications.
void UnlinkFolder(CosDict collection, CosDict folder);
// Makes the folder the first child of `parent`, sorts the children and tells the collection's
// clients. Raises kErrBadParameter unless both are folders.
void AddFolder(CosDict collection, CosDict parent, CosDict folder);
std::u16string NameOfFolder(CosDict folder);
// The child with `name`, compared as siblings are ordered, or a null view.
CosDict FindChild(CosDict folder, std::u16string_view name);
void SortChildren(CosDict folder);
// The folder's path from the root, "/A/B/", or "/" for the root. A looped chain reads as cut.
std::u16string FolderPath(CosDict folder);

// Visits the folders below `folder`, children before their parent and siblings in order, each
// once, and no more than limits::kPortfolioFolders of them.
void ForEachFolder(CosDict folder, FunctionRef<void(CosDict folder)> visit);

// The children of `folder` in order, with a visited set: a loop in a file reads as if cut.
Vector<CosDict> ChildrenOf(CosDict folder, CosObjSet& seen);

// Appends the navigator in use to /Navigators, a weak entry, unless it is there.
void RetireNavigator(CosDict collection);

}  // namespace zolf::attachments

// The view name: D, T, H or C, or KSAtomNull to remove it; without a navigator's view the
// navigator goes to /Navigators. Reading gives D when there is none.
void PDCollectionSetView(PDCollection collection, KSAtom view);
KSAtom PDCollectionGetView(PDCollection collection);
// Writes the view, its split and its navigator (the one in use, or none), normalised first.
void PDCollectionSetViewData(PDCollection collection, const PDCollectionViewData* view);
// The key of the file shown first; null removes it.
void PDCollectionSetInitialDocument(PDCollection collection, const char* key, int32_t length);
// A copy of the key from KSmalloc when both outputs are given.
KSBool PDCollectionGetInitialDocument(PDCollection collection, char** key, int32_t* length);
