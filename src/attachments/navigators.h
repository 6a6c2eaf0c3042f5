// Navigators in a portfolio: the resources of a navigator dictionary, and installing a navigator
// read from a navigator file into a collection.
#pragma once

#include "cos/objects/views.h"
#include "zolf/attachments.h"

namespace zolf::pkg {
class NavDoc;
}

namespace zolf::attachments {

// Makes a stream of `source` by the parameters (none: all 0) and puts it under `name` in the
// navigator's /Resources. Raises kErrFileExists for a name that is there without the replace
// flag, kErrBadParameter for parameters that are too small. Unless quiet, raises the version and
// tells of the change.
void AddNavigatorResource(CosObj navigator, KSText name, KSStm source,
                          const PDNavigatorResourceParams* params, bool quiet);
// Takes `name` out of the navigator's /Resources; unless quiet, tells of it.
void RemoveNavigatorResource(CosObj navigator, KSText name, bool quiet);
// Adds or replaces the resource `name` with the bytes of a file, as they stand.
void AddNavigatorResourceFromFile(CosObj navigator, KSText name, KSFileSys fs, KSPathName path);
// Copies the navigator into a new navigator dictionary of the document's collection, which must
// exist (else kErrBadParameter), and shows the portfolio through it.
void InstallNavigator(PDDoc doc, pkg::NavDoc& nav);

// Writes the view record as the view of the collection, after normalising a copy.
void WriteView(CosDict collection, const PDCollectionViewData& view);
// Writes the split of `view` under `key` of `dict`, or removes the key when there is nothing.
void WriteSplit(CosDict dict, KSAtom key, const PDCollectionViewData& view);
// Shows the collection through the navigator, with the navigator's initial split.
void UseNavigator(CosDict collection, CosDict navigator);

}  // namespace zolf::attachments

void PDNavigatorAddResource(CosObj navigator, KSText name, KSStm source,
                            const PDNavigatorResourceParams* params);
void PDNavigatorAddResourceQuiet(CosObj navigator, KSText name, KSStm source,
                                 const PDNavigatorResourceParams* params);
void PDNavigatorRemoveResource(CosObj navigator, KSText name);
void PDNavigatorRemoveResourceQuiet(CosObj navigator, KSText name);
// `navigator` is a record that NavDocCreate made; it stays the caller's.
void PDCollectionInstallNavigator(PDDoc doc, NavDocRec navigator);
