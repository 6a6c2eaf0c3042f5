// How a reader puts a file's objects into a document. Nothing here marks anything changed, and
// nothing is checked: the members given must be new, inline or indirect, and of that document.
//
// Declare every object first. When the backing is asked to load one, build its value from the
// inside out with the makers below and those of handle.h, then call one of the Fill functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/body.h"
#include "zolf/cos.h"

namespace zolf {

// An unread indirect object. The store's indexes, cos_handle::Index, are dense and start at 1.
CosObj CosDeclareIndirect(CosDoc doc);

CosObj CosMakeInteger(CosDoc doc, int64_t value);
CosObj CosMakeName(CosDoc doc, std::string_view text);
// `hex` asks for the string to be saved in hexadecimal form, as the file wrote it.
CosObj CosMakeString(CosDoc doc, std::string_view bytes, bool hex = false);
CosObj CosMakeArray(CosDoc doc, std::span<const CosObj> elements);
// The word that stands for a key in a DictEntry.
uint32_t CosMakeKey(CosDoc doc, std::string_view text);
// The last of repeated keys wins.
CosObj CosMakeDict(CosDoc doc, std::span<const DictEntry> entries);

// Gives an unread object the value of a direct one, which is used up.
void CosFillIndirect(CosObj unread, CosObj value);
// The same for a new array or dictionary, made in the object's own record.
void CosFillIndirectArray(CosObj unread, std::span<const CosObj> elements);
void CosFillIndirectDict(CosObj unread, std::span<const DictEntry> entries);
// An indirect real keeps its whole double.
void CosFillIndirectReal(CosObj unread, double value, int digits);

// Where a stream's stored bytes are in the document's file.
struct CosStreamExtent {
  KSFile file = nullptr;
  uint64_t position = 0;  // from the start of the file, not from its header
  uint64_t length = 0;
  // Unless the reader has seen "endstream" there, `length` is ignored: the first use of the data
  // takes the dictionary's /Length, checks it against the file, and mends it if it is wrong.
  bool verified = false;
};
// Notes from /Type whether it is an object stream or a cross-reference stream.
void CosFillIndirectStream(CosObj unread, CosObj dict, const CosStreamExtent& extent);

// Makes a loaded indirect object unread again, and its direct contents stale. Returns false, and
// does nothing, while the object is held.
bool CosForgetContents(CosObj obj);
// Frees every direct object that is in no container and is neither acquired nor held.
void CosStoreCollectOrphans(CosDoc doc);

}  // namespace zolf
