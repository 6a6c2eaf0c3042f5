// Every bound that the library puts on its input: nesting, counts and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf::limits {

// ---- values

// ---- io

// ---- codecs

// ---- syntax

// ---- cmap

// ---- color

// ---- glyphs

// ---- graphics

// ---- cos

// ---- document

// ---- layers

// ---- structure

// ---- interactive

// ---- fonts

// ---- render

// ---- words

}  // namespace zolf::limits
