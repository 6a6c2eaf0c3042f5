// Review relations between the annotations of a page: names, replies and groups
// (ISO 32000-1, 12.5.6.2).
//
// They hold among the page's valid annotations other than pop-ups with a parent; any other has no
// parent and -1 replies. The first use on a page repairs it: a name that is used twice is replaced,
// and an /IRT that leaves the page or loops is removed. Names are bytes, and are not terminated.
#pragma once

#include <cstdint>

#include "zolf/annot.h"

namespace zolf {

// --- Replies, in the order of their creation dates ---

int32_t PDPageGetAnnotNumReplies(PDPage page, PDAnnot annot);
// Null for a bad index.
PDAnnot PDPageGetAnnotReply(PDPage page, PDAnnot annot, int32_t index);
PDAnnot PDPageGetAnnotInReplyTo(PDPage page, PDAnnot annot);
// Among its parent's replies, or -1.
int32_t PDPageGetAnnotReplyIndex(PDPage page, PDAnnot annot);
// A null parent ends the relation. A parent on another page changes nothing.
void PDPageSetAnnotInReplyTo(PDPage page, PDAnnot annot, PDAnnot parent);
void PDPageAddAnnotReply(PDPage page, PDAnnot parent, PDAnnot reply);
void PDPageRemoveAnnotReply(PDPage page, PDAnnot annot, int32_t index);
// If no annotation has that name, the first that gets it becomes the parent.
void PDPageSetAnnotInReplyToName(PDPage page, PDAnnot annot, const char* name, int32_t length);

// How many comments come before it in its thread, and how many the thread has. Group members and
// state changes do not count. Either output may be null.
void PDPageGetAnnotThreadPosition(PDPage page, PDAnnot annot, int32_t* position, int32_t* count);
PDAnnot PDPageGetAnnotThreadRoot(PDPage page, PDAnnot annot);

// --- Names ---

// A terminated copy for KSfree; null if the name is empty. Raises kErrExpectedString without one.
char* PDPageGetAnnotName(PDPage page, PDAnnot annot, int32_t* length);
// An empty name removes it. Another annotation of that name is removed from the page.
void PDPageSetAnnotName(PDPage page, PDAnnot annot, const char* name, int32_t length);
KSBool PDPageIsAnnotNameUsed(PDPage page, const char* name, int32_t length);
PDAnnot PDPageGetAnnotByName(PDPage page, const char* name, int32_t length);

// --- Groups: a master, and the members that reply to it with /RT /Group ---

KSBool PDAnnotIsGroupMember(PDPage page, PDAnnot annot);
KSBool PDAnnotIsGroupMaster(PDPage page, PDAnnot annot);
KSBool PDAnnotIsInGroup(PDPage page, PDAnnot annot);
// Null for an annotation in no group.
PDAnnot PDAnnotGetGroupMaster(PDPage page, PDAnnot annot);
// A master's first member, or the member after this one; null at the end.
PDAnnot PDAnnotGetNextGroupMember(PDPage page, PDAnnot annot);
// With the master; 0 for an annotation in no group.
int32_t PDAnnotGetGroupSize(PDPage page, PDAnnot annot);
// `master` may be any annotation of the group.
void PDAnnotAddToGroup(PDPage page, PDAnnot master, PDAnnot annot);
// A master leaves the group to its first member.
void PDAnnotRemoveFromGroup(PDPage page, PDAnnot annot);
void PDAnnotSetGroupMaster(PDPage page, PDAnnot annot, PDAnnot new_master);
// Whether all are in one group. `master` may be null.
KSBool PDAnnotsGetCommonGroupMaster(PDPage page, PDAnnot* master, const PDAnnot* annots,
                                    int32_t count);

}  // namespace zolf
