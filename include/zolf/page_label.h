// Page labels, such as "iii" or "A-7" (ISO 32000-1, 12.4.2). A label is its dictionary, and
// describes a range of pages. The styles are the atoms D, R, r, A, a and None.
#ifndef ZOLF_PAGE_LABEL_H_
#define ZOLF_PAGE_LABEL_H_

#include "zolf/document.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDPageLabel;

// A label whose first page has the value `start`. The prefix is a PDF text string, or null.
ZOLF_API PDPageLabel PDPageLabelNew(PDDoc doc, KSAtom style, const char* prefix,
                                    int32_t prefix_length, int32_t start);
// The same with a text, or null, for the prefix.
ZOLF_API PDPageLabel PDPageLabelNewKSText(PDDoc doc, KSAtom style, KSText prefix, int32_t start);
// Whether it is a well-formed label dictionary.
ZOLF_API KSBool PDPageLabelIsValid(PDPageLabel label);
// Raises kErrBadPagesRoot unless the object is a valid label.
ZOLF_API PDPageLabel PDPageLabelFromCosObj(CosObj obj);
// Null for an invalid label.
ZOLF_API CosObj PDPageLabelGetCosObj(PDPageLabel label);
// Whether both are valid and agree in style, prefix and start.
ZOLF_API KSBool PDPageLabelEqual(PDPageLabel a, PDPageLabel b);
// The numbering style. An invalid label reads as one of style None that starts at 1 and has no
// prefix.
ZOLF_API KSAtom PDPageLabelGetStyle(PDPageLabel label);
// The number of the label's first page, counted from 1.
ZOLF_API int32_t PDPageLabelGetStart(PDPageLabel label);
// The label's own bytes, or null. `length` may be null.
ZOLF_API const char* PDPageLabelGetPrefix(PDPageLabel label, int32_t* length);
// Sets `prefix` to the same as a text.
ZOLF_API void PDPageLabelGetPrefixKSText(PDPageLabel label, KSText prefix);

// The label of the range that holds a page, with the range; or null, -1 and -1. The outputs may
// be null.
ZOLF_API PDPageLabel PDDocGetPageLabel(PDDoc doc, int32_t page, int32_t* first, int32_t* last);
// Starts a range at a page. Ranges that merely continue each other are joined.
ZOLF_API void PDDocSetPageLabel(PDDoc doc, int32_t page, PDPageLabel label);
// Makes the range that starts at a page continue the one before it.
ZOLF_API void PDDocRemovePageLabel(PDDoc doc, int32_t page);

// Sets `text` to what a page is called; without a label, that is its number from 1.
ZOLF_API void PDDocGetLabelForPageNumEx(PDDoc doc, int32_t page, KSText text);
// The same in the host encoding, cut and terminated. Returns the length in the buffer.
ZOLF_API int32_t PDDocGetLabelForPageNum(PDDoc doc, int32_t page, char* buffer,
                                         int32_t buffer_size);
// The first page of that name, or else of that number from 1; -1 if there is none.
ZOLF_API int32_t PDDocFindPageNumForLabelEx(PDDoc doc, KSText text);
// The same for bytes in the host encoding.
ZOLF_API int32_t PDDocFindPageNumForLabel(PDDoc doc, const char* text, int32_t length);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_PAGE_LABEL_H_
