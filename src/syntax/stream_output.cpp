/*
 * Writes text, numbers and printf-like formats to a stream. The number writers spell a value into
 * a temporary buffer and pass it to StmWriteText, the one place where a failed write is turned
 * into an error. StmPrintf splits its format at percent signs and line feeds and sends each
 * directive to the matching writer.
 */
#include "syntax/stream_output.h"

#include <cstdarg>

#include "runtime/error.h"
#include "syntax/spelling.h"
#include "zolf/atom.h"
#include "zolf/file.h"

namespace zolf {
namespace {

// The argument list is passed by reference, so that each directive moves the caller's list on to
// the next argument. An argument's type must match its directive exactly, as nothing here can
// check it.
void WriteDirective(KSStm stream, char directive, va_list& arguments) {
  switch (directive) {
    case '%':
      return StmWriteText(stream, "%");
    case 'd':
      return StmWriteInt(stream, va_arg(arguments, int32_t));
    case 'u':
      return StmWriteUns(stream, va_arg(arguments, uint32_t));
    case 'B':
      return StmWriteInt(stream, va_arg(arguments, int64_t));
    case 'U':
      return StmWriteUns(stream, va_arg(arguments, uint64_t));
    case 'F':
      return StmWriteReal(stream, va_arg(arguments, double));
    case 'f':
      return StmWriteFixed(stream, va_arg(arguments, KSFixed));
    case 's':
      // A null string still uses up its argument but writes nothing.
      if (const char* text = va_arg(arguments, const char*)) StmWriteText(stream, text);
      return;
    case 'a':
      return StmWriteText(stream, KSAtomGetString(va_arg(arguments, KSAtom)));
    default:
      Raise(kErrCosWrite);
  }
}

}  // namespace

void StmPrintf(KSStm stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Ends the argument list on every way out, including when a write raises.
  ScopeExit finish([&] { va_end(arguments); });
  // Each round writes the plain text up to the next special character, then handles that
  // character. "%d 0 obj\n" with 12 writes "12", then " 0 obj", then CR LF. A lone "%" at the end
  // of the format writes nothing.
  for (std::string_view rest = format;;) {
    const size_t special = rest.find_first_of("%\n");
    StmWriteText(stream, rest.substr(0, special));
    if (special == std::string_view::npos) return;
    const bool is_line_end = rest[special] == '\n';
    rest.remove_prefix(special + 1);
    if (is_line_end) {
      StmWriteLine(stream);
    } else if (!rest.empty()) {
      WriteDirective(stream, rest.front(), arguments);
      rest.remove_prefix(1);
    }
  }
}

void StmWriteText(KSStm stream, std::string_view text) {
  Require(stream->Write(text), kErrCosWrite);
}

void StmWriteLine(KSStm stream, std::string_view text) {
  StmWriteText(stream, text);
  StmWriteText(stream, kLineEnd);
}

void StmWriteInt(KSStm stream, int64_t value) {
  String text;
  AppendInteger(text, value);
  StmWriteText(stream, text);
}

void StmWriteUns(KSStm stream, uint64_t value) {
  String text;
  AppendUnsigned(text, value);
  StmWriteText(stream, text);
}

void StmWriteReal(KSStm stream, double value, int significant_digits) {
  String text;
  AppendReal(text, value, significant_digits);
  StmWriteText(stream, text);
}

void StmWriteFixed(KSStm stream, KSFixed value) {
  constexpr int16_t kDecimals = 5;
  char text[40];
  KSFixedToCString(value, text, sizeof text, kDecimals);
  StmWriteText(stream, text);
}

uint64_t StmCopy(uint64_t maximum, KSStm source, KSStm destination) {
  // The source must not be null; only the destination may be.
  return destination ? CopyStream(*source, *destination, maximum) : source->Skip(maximum);
}

uint64_t CosStmGetFileEOF(KSStm stream) {
  if (KSFile file = stream->File()) return KSFileGetEOF64(file);
  // Measuring moves the stream to its end, so its place is noted first and sought again
  // afterwards.
  const int64_t position = stream->Tell();
  Require(stream->Seek(0, SeekOrigin::kEnd), kErrFileIO);
  const int64_t end = stream->Tell();
  stream->Seek(position);
  return static_cast<uint64_t>(end);
}

}  // namespace zolf
