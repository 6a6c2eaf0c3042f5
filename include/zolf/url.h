// Finding and rewriting the web addresses and linked files of a document's bookmarks and
// annotations. A web link that is given an address ending in ".pdf" becomes a link to that file,
// and a link to a file that is given any other address becomes a web link.
#ifndef ZOLF_URL_H_
#define ZOLF_URL_H_

#include "zolf/action.h"
#include "zolf/page.h"

ZOLF_BEGIN_DECLS

// Where an address was found. What does not apply is null.
typedef struct PDURLRichInfo {
  PDDoc doc;
  PDPage page;
  CosObj annot;
  PDAction action;
  CosObj bookmark;

  // In the extended form the procedure may set these: where a web link leads once it has become a
  // link to a file.
  int32_t pageNum;
  KSAtom fitType;
  KSFixed left, top, right, bottom;
  KSFixed zoom;
  KSAtom namedDest;
} PDURLRichInfo;

// To replace `url`, write the new address to `buffer`, set `*changed` and return its length.
typedef int32_t (*PDURLProc)(const char* url, char* buffer, int32_t buffer_size, KSBool* changed,
                             void* client_data);
typedef int32_t (*PDURLRichProc)(const char* url, char* buffer, int32_t buffer_size,
                                 KSBool* changed, PDURLRichInfo* info, void* client_data);

// Calls `proc` with each address, cut to 2047 bytes: first those of the bookmarks, then by page.
ZOLF_API void PDDocEnumURL(PDDoc doc, PDURLProc proc, void* client_data);
// The same, filling the caller's `info` before each call.
ZOLF_API void PDDocEnumURLRich(PDDoc doc, PDURLRichProc proc, PDURLRichInfo* info,
                               void* client_data);
// The same, in the extended form if `extended` is set.
ZOLF_API void PDDocEnumURLRichEx(PDDoc doc, PDURLRichProc proc, PDURLRichInfo* info,
                                 void* client_data, KSBool extended);

ZOLF_END_DECLS

#endif  // ZOLF_URL_H_
