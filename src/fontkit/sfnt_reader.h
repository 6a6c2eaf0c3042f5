// Reading an sfnt table directory: TrueType, OpenType with CFF outlines, "typ1" and collections
// (OpenType, "The Table Directory" and "Font Collections").
#pragma once

#include <cstdint>

#include "fontkit/frame.h"
#include "fontkit/input.h"

namespace zolf {

struct FkSfntTable {
  uint32_t tag;  // four characters in file order, the first in the high byte
  uint32_t checksum;
  uint32_t offset;  // from the start of the stream
  uint32_t length;
};

constexpr uint32_t FkTag(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 |
         uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | static_cast<uint8_t>(text[3]);
}

// Codes of both sfnt components.
enum : int {
  kFkSfntOk = 0,
  kFkSfntNoMemory = 1,
  kFkSfntStreamError = 2,
  kFkSfntNotSfnt = 3,  // the reader's; the writer's 3 is a client procedure's failure
  kFkSfntDuplicateTag = 4,
  kFkSfntWrongState = 5,
};

struct FkSfntRead;

// Null when the version or a figure is not the kit's, or memory runs out.
FkSfntRead* FkSfntReadNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                          FkFigures figures);
// Reads the directory, or collection header, at origin of stream (or of stream 7, opened when
// stream is null). *version gets the first four bytes. 0, or 1, 2, 3 as above.
int FkSfntReadStartFont(FkSfntRead* reader, FkStream* stream, int64_t origin, uint32_t* version);
// The entry of a tag, or null; the entries stay the reader's until the next start or free.
const FkSfntTable* FkSfntReadGetTable(FkSfntRead* reader, uint32_t tag);
// The next entry in directory order; null after the last, and then the first again.
const FkSfntTable* FkSfntReadNextTable(FkSfntRead* reader);
// A collection's member count and the stream offset of member i (after a "ttcf" header).
int32_t FkSfntReadCollectionCount(const FkSfntRead* reader);
int64_t FkSfntReadCollectionOffset(const FkSfntRead* reader, int32_t index);
int FkSfntReadEndFont(FkSfntRead* reader);
void FkSfntReadFree(FkSfntRead* reader);

}  // namespace zolf
