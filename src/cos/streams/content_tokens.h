// Reading single tokens, and the dictionaries of inline images, from content streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cos/objects/views.h"
#include "syntax/lexer.h"

namespace zolf {

// Both return the bytes skipped before the token. The atom is that of a name, else KSAtomNull.
size_t CosReadTokenAtom(KSStm stream, Comments comments, CosToken& token, KSAtom* atom);
// Raises for a number that does not fit.
size_t CosReadOneToken(KSStm stream, TokenKind* kind, int32_t* integer, KSAtom* atom, float* real);

// Reads the entries that follow "BI" into a new direct dictionary, which the caller destroys. The
// input is left at the image's data, past "ID" and one white-space byte (ISO 32000-1, 8.9.7).
CosDict CosReadInlineImage(CosDoc doc, ByteCursor& input);
CosDict CosReadInlineImage(CosDoc doc, KSStm stream);

}  // namespace zolf
