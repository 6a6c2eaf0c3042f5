// The parser of PDF objects (ISO 32000-1, 7.3). It knows nothing of documents or cross-references.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/parsed_object.h"
#include "syntax/token_source.h"

namespace zolf {

// What becomes of a dictionary entry whose value is a keyword that begins no object, such as a
// number written with an exponent: it raises, or in a damaged file it is dropped with that keyword.
enum class StrayWords { kRaise, kDrop };

// Parses one direct object into `tree`, replacing what it held, and returns its root. References
// are recognised inside containers only, so no token after the object is read. A dictionary entry
// whose value is null is dropped.
Obj CosParseObject(CosTokenSource& source, ParsedTree& tree,
                   StrayWords stray_words = StrayWords::kRaise);

// The same, but for the body of a member of an object stream, where a reference may stand alone:
// a reader refuses that, rather than take its number for the object.
Obj CosParseObjectOrReference(CosTokenSource& source, ParsedTree& tree);

// The same, but appended to what `tree` holds, so that one tree keeps many objects. Returns where
// the root is, for ParsedTree::At. A failure leaves the tree as it was.
size_t CosAppendObjectOrReference(CosTokenSource& source, ParsedTree& tree);

// Steps over one direct object that holds no references, such as an operand in a content stream.
void CosSkipObject(CosTokenSource& source);

struct IndirectObject {
  FileObjNumAndGen id;
  Obj value;           // for a stream, its dictionary
  uint64_t start = 0;  // of the object number
  uint64_t end = 0;    // past "endobj"; 0 for a stream, whose data has not been read
  std::optional<uint64_t> data_start;  // only a stream has one
};

// Parses "n g obj", the object, and "endobj" or the keyword "stream" with its line end. A
// dictionary may lack "endobj". A body that is a lone reference raises kErrBadObjectLabel, as the
// tokens after its first integer are no "endobj".
IndirectObject CosParseIndirectObject(CosTokenSource& source, ParsedTree& tree,
                                      StrayWords stray_words = StrayWords::kRaise);

// A stream dictionary's /Length, if that is a direct integer and not negative.
std::optional<uint64_t> DirectLength(Obj dict);

// Whether a stream's data can end at `offset`: "endstream" is next, and the input is left just
// after it; or the producer left that out, and "endobj" is next.
bool EndstreamFollows(ByteCursor& input, uint64_t offset);

// The length of a stream whose /Length is missing or wrong: everything up to its "endstream", the
// line end before the keyword included. The input is left just after the keyword.
std::optional<uint64_t> MeasureStreamData(ByteCursor& input, uint64_t data_start);

// Where an "endobj" keyword starts a line of its own, from `from` up to `limit`. A stream that
// lacks its "endstream" ends there in a damaged file, rather than taking in the objects after it.
std::optional<uint64_t> FindEndobjLine(ByteCursor& input, uint64_t from, uint64_t limit);

// Whether a "stream" keyword that starts data (not the end of an "endstream") lies from `from` up
// to `to`.
bool OpensStreamBetween(ByteCursor& input, uint64_t from, uint64_t to);

// Where an "endobj" line ends the data of a stream in a damaged file, given where its "endstream"
// is, if anywhere: at the first such line when the data has no "endstream", or when another
// stream's data starts between the line and that "endstream", which then is the other stream's.
// Data that merely holds such a line, as an embedded file may, runs on to its "endstream".
std::optional<uint64_t> StreamEndInDamagedFile(ByteCursor& input, uint64_t data_start,
                                               std::optional<uint64_t> measured);

// The length of a stream in a damaged file: up to its "endstream", or up to the "endobj" line that
// StreamEndInDamagedFile gives. The line end before the keyword is included.
std::optional<uint64_t> MeasureDamagedStreamData(ByteCursor& input, uint64_t data_start);

// A stream's direct /Length if "endstream" follows that many bytes, or else its measured length.
// The input is left just after the keyword.
std::optional<uint64_t> FindStreamLength(ByteCursor& input, const IndirectObject& stream);

// Moves past a stream's data, "endstream" and, if it is there, "endobj". Returns that position.
std::optional<uint64_t> SkipStreamObject(ByteCursor& input, const IndirectObject& stream);

}  // namespace zolf
