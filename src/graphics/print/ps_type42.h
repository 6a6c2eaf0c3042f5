// TrueType programs as the sfnts of Type 42 fonts (PostScript's Type 42 font format): the
// program cut into strings that each end at a table or a glyph.
#pragma once

#include <optional>

#include "graphics/print/ps_writer.h"
#include "runtime/bytes.h"

namespace zolf::vexel {

// The program as an array of strings, [<~...~> ...], with the bounding box of its head table in
// units of the em. Nothing when it is no plain TrueType program.
struct Type42Program {
  String sfnts;
  vexel::Rect bbox;
};
std::optional<Type42Program> MakeType42Program(ByteSpan program);

}  // namespace zolf::vexel
