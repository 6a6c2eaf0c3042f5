// What comes along with inserted pages from the source's catalog and information dictionary.
#pragma once

#include "document/merging/merge_record.h"
#include "runtime/containers.h"

namespace zolf {

// Appends copies of the source's article threads (ISO 32000-1, 12.4.3).
void PDMergeCopyThreads(MergeRecord& merge);
// Gives the destination the source's title, author and the like, and dates it.
void PDMergeInfo(const MergeRecord& merge);
// Keeps the destination's /MarkInfo true of all its pages.
void PDMergeMarkInfo(const MergeRecord& merge);

// The named destinations that had to get another name, by their old one.
struct PDMergeRenames {
  HashMap<String, String> names;    // of the catalog's /Dests
  HashMap<String, String> strings;  // of the name tree
};

PDMergeRenames PDMergeNamedDests(MergeRecord& merge);
// Makes the copied bookmarks and links use the new names.
void PDMergeApplyRenames(const MergeRecord& merge, const PDMergeRenames& renames);

}  // namespace zolf
