// Font problems that must not stop work. They go to the document's error log, and only the first of
// each group does.
#pragma once

#include <string_view>

#include "fonts/font.h"
#include "runtime/error.h"

namespace zolf {

// Logs the code with the name, unless a problem has been logged this way before.
void PDFontReportProblem(PDDoc doc, KSErrorCode code, std::string_view font_name);
inline void PDFontReportProblem(PDFont font, KSErrorCode code) {
  PDFontReportProblem(font->doc, code, font->name);
}

// For a missing substitute, CMap or character: also logs which language's support would help.
void PDFontReportNamedProblem(PDFont font, KSErrorCode code);

// Logs that the font's CMap is missing, and which language's support would bring it.
void PDFontReportMissingCMap(PDFont font);

// Logs any code, every time.
void LogFontError(PDDoc doc, KSErrorCode code);

// Runs `action` and gives the code that it raised, or 0. Errors that say nothing about the font
// (bytes that have not arrived yet, lack of memory) are passed on.
template <typename Action>
KSErrorCode TryFontData(Action action) {
  const KSErrorCode error = Try(action);
  if (error == kErrBytesNotReady || error == kErrNoMemory) Raise(error);
  return error;
}

}  // namespace zolf
