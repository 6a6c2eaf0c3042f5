// Annotations (ISO 32000-1, 12.5). An annotation is its dictionary.
//
// Unless its comment says otherwise, a function raises kErrBadAnnotation for anything but a
// dictionary, and kErrBadParameter for a null pointer. Each change is announced by
// kPDAnnotWillChange and kPDAnnotDidChange. The colour, title, date and contents of a pop-up are
// those of its parent.
#ifndef ZOLF_ANNOT_H_
#define ZOLF_ANNOT_H_

#include "zolf/color_value.h"
#include "zolf/date.h"
#include "zolf/page.h"
#include "zolf/text.h"

typedef CosObj PDAnnot;

// The bits of PDAnnotGetFlags (12.5.3).
enum {
  kPDAnnotInvisible = 0x1,
  kPDAnnotHidden = 0x2,
  kPDAnnotPrint = 0x4,
  kPDAnnotNoZoom = 0x8,
  kPDAnnotNoRotate = 0x10,
  kPDAnnotNoView = 0x20,
  kPDAnnotReadOnly = 0x40,
  kPDAnnotLocked = 0x80,
  kPDAnnotToggleNoView = 0x100,
  kPDAnnotLockedContents = 0x200
};

// --- The annotations of a page ---

// For `add_after`, which is otherwise an index.
enum { kPDAnnotAtFront = -1, kPDAnnotAtEnd = -2 };

// The number of entries in the page's /Annots.
ZOLF_API int32_t PDPageGetNumAnnots(PDPage page);
// Null beyond the end. What the page lists need not be a valid annotation.
ZOLF_API PDAnnot PDPageGetAnnot(PDPage page, int32_t index);
// -1 if the page does not list it.
ZOLF_API int32_t PDPageGetAnnotIndex(PDPage page, PDAnnot annot);
// Its place, from 1, among the annotations that their handlers count; otherwise -1.
ZOLF_API int32_t PDPageGetAnnotSequence(PDPage page, PDAnnot annot);
// A new annotation in the page's document that is not yet on any page.
ZOLF_API PDAnnot PDPageCreateAnnot(PDPage page, KSAtom subtype, const KSFixedRect* rect);
// Another annotation of the page with the same name (/NM) is removed, and leaves it its replies.
ZOLF_API void PDPageAddAnnot(PDPage page, int32_t add_after, PDAnnot annot);
// Creates an annotation and adds it.
ZOLF_API PDAnnot PDPageAddNewAnnot(PDPage page, int32_t add_after, KSAtom subtype,
                                   const KSFixedRect* rect);
// The annotation stops being a reply, and having any. A bad index raises kErrBadParameter.
ZOLF_API void PDPageRemoveAnnot(PDPage page, int32_t index);

// --- Any annotation ---

// Whether it is a dictionary with a rectangle. Does not raise.
ZOLF_API KSBool PDAnnotIsValid(PDAnnot annot);
// Raises kErrBadAnnotation unless the object is a valid annotation.
ZOLF_API PDAnnot PDAnnotFromCosObj(CosObj obj);
// Null for an invalid annotation.
ZOLF_API CosObj PDAnnotGetCosObj(PDAnnot annot);
// Only the first must be a dictionary.
ZOLF_API KSBool PDAnnotEqual(PDAnnot a, PDAnnot b);
// KSAtomNull if it has none.
ZOLF_API KSAtom PDAnnotGetSubtype(PDAnnot annot);

// The annotation's flags, the bits above.
ZOLF_API uint32_t PDAnnotGetFlags(PDAnnot annot);
// Sets those flags.
ZOLF_API void PDAnnotSetFlags(PDAnnot annot, uint32_t flags);
// The rectangle, normalised. Raises kErrInvalidObject unless the entry has four elements.
ZOLF_API void PDAnnotGetRect(PDAnnot annot, KSFixedRect* rect);
// Sets the rectangle.
ZOLF_API void PDAnnotSetRect(PDAnnot annot, const KSFixedRect* rect);

// Always RGB. False if the annotation has no colour: then it is the default of its subtype.
ZOLF_API KSBool PDAnnotGetColor(PDAnnot annot, PDColorValue* color);
// Raises kErrBadAnnotationColor unless the colour is RGB.
ZOLF_API void PDAnnotSetColor(PDAnnot annot, const PDColorValue* color);

// Copies the bytes that fit before a terminator and returns their number; without a buffer, the
// whole length.
ZOLF_API int32_t PDAnnotGetTitle(PDAnnot annot, char* buffer, int32_t buffer_size);
// Sets `title` to the title.
ZOLF_API void PDAnnotGetTitleKSText(PDAnnot annot, KSText title);
// Sets the title from a PDF text string; a null or empty one removes it.
ZOLF_API void PDAnnotSetTitle(PDAnnot annot, const char* bytes, int32_t length);
// The same from a text.
ZOLF_API void PDAnnotSetTitleKSText(PDAnnot annot, KSText title);

// When it was last modified. False if that is absent or no date.
ZOLF_API KSBool PDAnnotGetDate(PDAnnot annot, KSTimeRec* time);
// Null removes the date.
ZOLF_API void PDAnnotSetDate(PDAnnot annot, const KSTimeRec* time);
// When it was made. False if that is absent or no date.
ZOLF_API KSBool PDAnnotGetCreationDate(PDAnnot annot, KSTimeRec* time);
// Sets the date under `key`, M or CreationDate; null removes it.
ZOLF_API void PDAnnotSetDateKey(PDAnnot annot, const KSTimeRec* time, KSAtom key);

// How a click is shown (/H): N, I, O, P or T; I when it has none.
ZOLF_API KSAtom PDAnnotGetHighlightMode(PDAnnot annot);
// Sets that, and drops the older key that stood for it.
ZOLF_API void PDAnnotSetHighlightMode(PDAnnot annot, KSAtom mode);

// For callers that change the dictionary themselves: announces a change. Neither this nor the
// next raises.
ZOLF_API void PDAnnotNotifyWillChange(PDAnnot annot, KSAtom key);
// Announces that the change was made, or failed with `error`.
ZOLF_API void PDAnnotNotifyDidChange(PDAnnot annot, KSAtom key, KSErrorCode error);

// --- Annotations with text ---

// As PDAnnotGetTitle, but the rest of the buffer is zeroed.
ZOLF_API int32_t PDTextAnnotGetContents(PDAnnot annot, char* buffer, int32_t buffer_size);
// Sets `contents` to the contents.
ZOLF_API void PDTextAnnotGetContentsKSText(PDAnnot annot, KSText contents);
// Sets the contents from a PDF text string; null gives empty contents. Sets the date to now.
ZOLF_API void PDTextAnnotSetContents(PDAnnot annot, const char* bytes, int32_t length);
// The same from a text, and also sets the date to now.
ZOLF_API void PDTextAnnotSetContentsKSText(PDAnnot annot, KSText contents);
// Whether the note is shown open.
ZOLF_API KSBool PDTextAnnotIsOpen(PDAnnot annot);
// This does not make the document count as changed.
ZOLF_API void PDTextAnnotSetOpen(PDAnnot annot, KSBool open);

// --- Links ---

enum { kPDAnnotMaxDashes = 10 };

typedef struct PDLinkAnnotBorder {
  int32_t hCornerRadius, vCornerRadius;  // read as 0, and not stored
  int32_t width;
  int32_t dashCount;  // 0 for a solid line
  KSFixed dashes[kPDAnnotMaxDashes];
} PDLinkAnnotBorder;

// The link's border.
ZOLF_API void PDLinkAnnotGetBorder(PDAnnot annot, PDLinkAnnotBorder* border);
// Sets the link's border.
ZOLF_API void PDLinkAnnotSetBorder(PDAnnot annot, const PDLinkAnnotBorder* border);
// A PDAction: the link's destination if it has one, else its action dictionary, else null.
ZOLF_API CosObj PDLinkAnnotGetAction(PDAnnot annot);
// Sets the link's action. Takes an action dictionary, a destination or null; anything else
// raises kErrBadAction.
ZOLF_API void PDLinkAnnotSetAction(PDAnnot annot, CosObj action);
// Removes the action, as setting null does.
ZOLF_API void PDLinkAnnotRemoveAction(PDAnnot annot);

#endif  // ZOLF_ANNOT_H_
