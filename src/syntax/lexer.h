// The library's one tokenizer of PDF syntax (ISO 32000-1, 7.2 and 7.3). It keeps no state.
#pragma once

#include <cstddef>

#include "syntax/byte_cursor.h"
#include "syntax/token.h"

namespace zolf {

enum class Comments { kKeep, kSkip };
// What a hex string does with a byte that is neither a digit nor white space: raise, or leave it
// out and set the token's `skipped_bytes` (as page content is read by viewers).
enum class OtherHexBytes { kRefuse, kSkip };
// What a name does with the escape "#00": raise, or hold a NUL byte there. Objects read from a
// file keep it, so that one such name does not cost the whole object (and a catalog the file).
enum class NulInNames { kRefuse, kKeep };

// Reads the next token and returns the number of bytes skipped before it. One white-space byte
// that ends the token is consumed with it, except after "stream". A kept comment runs only to the
// next byte that ends a token. Raises a syntax error for a malformed number, string or name.
//
// syntax/stream_cursor.h has the same over a KSStm.
size_t CosReadToken(ByteCursor& input, CosToken& token, Comments comments = Comments::kSkip,
                    OtherHexBytes other_hex_bytes = OtherHexBytes::kRefuse,
                    NulInNames nul_in_names = NulInNames::kRefuse);

// Moves to the first byte of the next token.
void SkipWhiteSpaceAndComments(ByteCursor& input);

}  // namespace zolf
