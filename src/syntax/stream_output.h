// Formatted writing of PDF text to a byte stream. Each raises kErrCosWrite when the stream fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/streams/stream.h"
#include "zolf/geometry.h"

namespace zolf {

// Writes each line feed of the format as CR LF, and these directives:
//   %%  a percent sign         %F  a double, to 6 significant digits
//   %d  int32_t    %B  int64_t   %f  a KSFixed
//   %u  uint32_t   %U  uint64_t  %s  a C string, or null    %a  the text of an atom
void StmPrintf(KSStm stream, const char* format, ...);

void StmWriteText(KSStm stream, std::string_view text);
// Followed by CR LF.
void StmWriteLine(KSStm stream, std::string_view text = {});
void StmWriteInt(KSStm stream, int64_t value);
void StmWriteUns(KSStm stream, uint64_t value);
void StmWriteReal(KSStm stream, double value, int significant_digits = 6);
void StmWriteFixed(KSStm stream, KSFixed value);

// Copies up to `maximum` bytes, or with no destination skips them, and returns how many it read.
uint64_t StmCopy(uint64_t maximum, KSStm source, KSStm destination);
// The length of the file that a stream reads, or else of the stream, which must be able to seek.
uint64_t CosStmGetFileEOF(KSStm stream);

}  // namespace zolf
