// The back ends that merge two embedded subsets of one font into one program: TrueType
// programs by glyph index, CFF programs by glyph name or CID.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/bytes.h"
#include "runtime/containers.h"
#include "zolf/base.h"

namespace zolf::merging {

// The merged program, or nothing when the two cannot be merged or anything fails; what was raised
// on the way is stored in *caught. Only subsets that keep the full font's glyph numbering and
// agree in every table that describes the font as a whole merge. Never raises.
std::optional<Bytes> PDMFMergeTrueType(ByteSpan first, ByteSpan second,
                                       KSErrorCode* caught = nullptr);

// The merged program, or nothing as above. The fonts' top DICTs and FSType must agree; one
// glyph name (or CID) keeps one charstring and one code names one glyph, else *caught is
// kErrInternal. Never raises.
std::optional<Bytes> PDMFMergeCFF(ByteSpan first, ByteSpan second, KSErrorCode* caught = nullptr);

// A CID-keyed CFF program with its glyphs under the CIDs of another collection: each glyph listed
// in `cids`, by its index, is written once under each CID listed for it; the others are left
// out. Glyph 0 must be listed with CID 0. Nothing when the program is not CID-keyed or anything
// fails; what was raised on the way is stored in *caught. Never raises.
struct CIDCollection {
  std::string_view registry, ordering;
  int32_t supplement = 0;
};
std::optional<Bytes> PDMFRekeyCFF(ByteSpan program, const Map<uint16_t, Vector<uint16_t>>& cids,
                                  const CIDCollection& collection, KSErrorCode* caught = nullptr);

// The TrueType program with a new name table for `name`, or nothing when the program has no
// usable Windows cmap or cannot be read; what was raised on the way is stored in *caught. Never
// raises.
std::optional<Bytes> PDMFRenameTrueType(ByteSpan program, std::string_view name,
                                        KSErrorCode* caught = nullptr);

}  // namespace zolf::merging
