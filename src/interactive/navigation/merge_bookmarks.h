// The bookmarks that come along with inserted pages.
#pragma once

namespace zolf {

class MergeRecord;

// The copy becomes the outline of a destination that was empty. In any other it goes under one new
// bookmark, whose title is the source's path.
void PDMergeCopyBookmarks(MergeRecord& merge);
void PDMergeDiscardBookmarks(MergeRecord& merge);

}  // namespace zolf
