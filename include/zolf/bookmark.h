// Bookmarks: the document's outline (ISO 32000-1, 12.3.3). A bookmark is its dictionary.
//
// Changes are announced by the kPDBookmark... notifications. A title that is given without a length
// is a PDF text string that ends with a zero byte, or with two in UTF-16; null is empty.
#ifndef ZOLF_BOOKMARK_H_
#define ZOLF_BOOKMARK_H_

#include "zolf/action.h"
#include "zolf/color_value.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

typedef CosObj PDBookmark;

enum { kPDBookmarkItalic = 0x1, kPDBookmarkBold = 0x2 };
enum { kPDBookmarkAnyDepth = -1 };

// The parent of the top-level bookmarks. It is made if it is missing, which does not make the
// document count as changed.
ZOLF_API PDBookmark PDDocGetBookmarkRoot(PDDoc doc);
// Whether it is other than null.
ZOLF_API KSBool PDBookmarkIsValid(PDBookmark bookmark);
// Whether the two are the same bookmark.
ZOLF_API KSBool PDBookmarkEqual(PDBookmark a, PDBookmark b);
// Returns its argument.
ZOLF_API CosObj PDBookmarkGetCosObj(PDBookmark bookmark);
// Raises kErrBadBookmark for null.
ZOLF_API PDBookmark PDBookmarkFromCosObj(CosObj obj);

// --- The tree ---

// The parent, or null at the root. This and the next four give null if there is none; in a
// damaged file the links may loop.
ZOLF_API PDBookmark PDBookmarkGetParent(PDBookmark bookmark);
// The first child.
ZOLF_API PDBookmark PDBookmarkGetFirstChild(PDBookmark bookmark);
// The last child.
ZOLF_API PDBookmark PDBookmarkGetLastChild(PDBookmark bookmark);
// The next sibling.
ZOLF_API PDBookmark PDBookmarkGetNext(PDBookmark bookmark);
// The sibling before it.
ZOLF_API PDBookmark PDBookmarkGetPrev(PDBookmark bookmark);
// Whether it has a child.
ZOLF_API KSBool PDBookmarkHasChildren(PDBookmark bookmark);
// How many of its descendants are shown; 0 while it is closed.
ZOLF_API int32_t PDBookmarkGetCount(PDBookmark bookmark);
// Its depth, which is 0 at the top level.
ZOLF_API int32_t PDBookmarkGetIndent(PDBookmark bookmark);
// The first with that title of the bookmark itself and `max_depth` levels below it, or null.
ZOLF_API PDBookmark PDBookmarkGetByTitle(PDBookmark bookmark, const char* title, int32_t length,
                                         int32_t max_depth);
// The same, with the title as a text.
ZOLF_API PDBookmark PDBookmarkGetByTitleKSText(PDBookmark bookmark, KSText title,
                                               int32_t max_depth);

// A new bookmark behind this one.
ZOLF_API PDBookmark PDBookmarkAddNewSibling(PDBookmark bookmark, const char* title);
// The same, with the title as a text.
ZOLF_API PDBookmark PDBookmarkAddNewSiblingKSText(PDBookmark bookmark, KSText title);
// A new bookmark as this one's last child.
ZOLF_API PDBookmark PDBookmarkAddNewChild(PDBookmark bookmark, const char* title);
// The same, with the title as a text.
ZOLF_API PDBookmark PDBookmarkAddNewChildKSText(PDBookmark bookmark, KSText title);
// Links `item`, which is in no tree, before this bookmark.
ZOLF_API void PDBookmarkAddPrev(PDBookmark bookmark, PDBookmark item);
// Links `item`, which is in no tree, behind this bookmark.
ZOLF_API void PDBookmarkAddNext(PDBookmark bookmark, PDBookmark item);
// Links `child`, which is in no tree, as the last child of `parent`.
ZOLF_API void PDBookmarkAddChild(PDBookmark parent, PDBookmark child);
// Makes the root of another outline in the same document the last child, under a title. Raises
// kErrBookmarks if that outline is empty.
ZOLF_API void PDBookmarkAddSubtree(PDBookmark bookmark, PDBookmark source, const char* title);
// The same, with the title as a text.
ZOLF_API void PDBookmarkAddSubtreeKSText(PDBookmark bookmark, PDBookmark source, KSText title);
// Takes the bookmark out of the tree, with its descendants. It may be linked again.
ZOLF_API void PDBookmarkUnlink(PDBookmark bookmark);
// Destroys the bookmark and its descendants. After an error it goes on, and raises at the end.
ZOLF_API void PDBookmarkDestroy(PDBookmark bookmark);

// --- Properties ---

// Copies the bytes that fit before a terminator and returns their number; without a buffer, the
// whole length. UTF-16 is given big-endian, and its terminator takes two bytes.
ZOLF_API int32_t PDBookmarkGetTitle(PDBookmark bookmark, char* buffer, int32_t buffer_size);
// Sets `title` to the title.
ZOLF_API void PDBookmarkGetTitleKSText(PDBookmark bookmark, KSText title);
// Sets the title from `length` bytes of a PDF text string.
ZOLF_API void PDBookmarkSetTitle(PDBookmark bookmark, const char* title, int32_t length);
// Sets the title from a text.
ZOLF_API void PDBookmarkSetTitleKSText(PDBookmark bookmark, KSText title);

// A bookmark without children is open.
ZOLF_API KSBool PDBookmarkIsOpen(PDBookmark bookmark);
// This does not make the document count as changed.
ZOLF_API void PDBookmarkSetOpen(PDBookmark bookmark, KSBool open);

// Its destination if it has one, else its action dictionary, else null.
ZOLF_API PDAction PDBookmarkGetAction(PDBookmark bookmark);
// Takes an action dictionary, a destination or null; anything else raises kErrBadAction.
ZOLF_API void PDBookmarkSetAction(PDBookmark bookmark, PDAction action);
// Removes the action, as setting null does.
ZOLF_API void PDBookmarkRemoveAction(PDBookmark bookmark);

// Always RGB. False, and black, if it has no colour.
ZOLF_API KSBool PDBookmarkGetColor(PDBookmark bookmark, PDColorValue* color);
// Raises unless the colour is RGB.
ZOLF_API void PDBookmarkSetColor(PDBookmark bookmark, const PDColorValue* color);
// The style of its title: kPDBookmarkItalic and kPDBookmarkBold.
ZOLF_API int32_t PDBookmarkGetFlags(PDBookmark bookmark);
// Sets that style.
ZOLF_API void PDBookmarkSetFlags(PDBookmark bookmark, int32_t flags);

ZOLF_END_DECLS

#endif  // ZOLF_BOOKMARK_H_
