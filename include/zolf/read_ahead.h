// Telling a document what will soon be needed, so that a linearized file that is still arriving can
// be asked for those bytes first. For any other file these do nothing. The file system of such a
// file sends it from its start without being asked; the document asks for bytes out of that order
// once the first page has come (for a file that is not linearized, or was updated since, at once).
#ifndef ZOLF_READ_AHEAD_H_
#define ZOLF_READ_AHEAD_H_

#include "zolf/document.h"

ZOLF_BEGIN_DECLS

enum {
  kPDReadAheadForms = 0x1,
  kPDReadAheadEndOfFile = 0x2,
  kPDReadAheadPageLabels = 0x4,
  kPDReadAheadStructure = 0x8,
  kPDReadAheadRenditions = 0x10
};

// Takes forms, structure and renditions first, and stops at one of those three that the file's
// hints do not list or that was asked for before.
ZOLF_API void PDDocReadAhead(PDDoc doc, uint32_t flags, void* unused);
// Takes `count` pages from `first` of a linearized file that is still arriving; otherwise nothing.
ZOLF_API void PDDocReadAheadPages(PDDoc doc, int32_t first, int32_t count);
// Takes the embedded file's stream; a direct object raises kErrBadParameter.
ZOLF_API void PDDocReadAheadEmbeddedFile(PDDoc doc, CosObj stream);

// Always raises kErrInternal.
ZOLF_API void PDDocRequestPages(PDDoc doc, int32_t first, int32_t count, void* proc,
                                void* client_data);
// Always raises kErrInternal.
ZOLF_API void PDDocRequestEntireFile(PDDoc doc, void* proc, void* client_data);

ZOLF_END_DECLS

#endif  // ZOLF_READ_AHEAD_H_
