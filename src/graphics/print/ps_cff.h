// CFF programs as the font sets of PostScript LanguageLevel 3, which FontSetInit's StartData
// reads: the program's one font renamed, so that it neither takes nor replaces a name that the
// printer or another program of the document has.
#pragma once

#include <optional>

#include "runtime/bytes.h"
#include "runtime/containers.h"

namespace zolf::vexel {

struct CffProgram {
  String name;  // the font's name inside the renamed program
  Bytes data;
  // A CID-keyed program's CID of each glyph, which its CIDFont shows it by.
  Vector<uint16_t> cids;
};

// From a bare CFF program or the CFF table of an OpenType one, CID-keyed when `cid_keyed` says
// so and else with glyphs that have names; nothing for a program of more or fewer than one font,
// one of the other kind, or one whose name is too short to hold `serial`.
std::optional<CffProgram> MakeCffProgram(ByteSpan program, uint32_t serial, bool cid_keyed = false);

}  // namespace zolf::vexel
