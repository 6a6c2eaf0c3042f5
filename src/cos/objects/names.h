// Between texts and the 32-bit words that stand for names and dictionary keys.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"

namespace zolf {

// The word under which dictionaries keep a key; nothing if none can have it.
std::optional<uint32_t> FindKeyWord(CosKey key);
// The same, making the word if need be, and counting `doc` as its user.
uint32_t InternKeyWord(CosDoc doc, CosKey key);
// The same, given what FindKeyWord answered for the key, so that its text is not looked up again.
uint32_t KeepKeyWord(CosDoc doc, CosKey key, std::optional<uint32_t> found);
// A key as callers are given it: with its atom, if it has one.
CosObj NameObjectOfKey(CosName key);

// Counts `doc` as a user of an inline object's value, if that is in the thread's tables.
void UseInlineValue(CosDoc doc, CosObj value);

// Raises unless the object is a name.
CosName ExpectName(CosObj obj);

}  // namespace zolf
