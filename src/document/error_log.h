// A document's log of problems that must not stop an operation.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf {

struct ErrorLog {
  struct Entry {
    KSErrorCode code;
    std::optional<String> text;  // in UTF-8
  };

  // The bit of `reported` that stops PDPageAcquireThumb from trying again.
  static constexpr uint32_t kBadThumbnail = 0x20;
  // The bit of `reported` for too many layers, in the list of groups or in a page's resources.
  static constexpr uint32_t kTooManyLayers = 0x400;

  // True the first time that it is asked about a kind of problem since the log was cleared.
  bool ShouldReport(uint32_t kind) {
    const bool first = (reported & kind) == 0;
    reported |= kind;
    return first;
  }
  // As ShouldReport, for the font services' own word of problem flags.
  bool ShouldReportFont(uint32_t kind) {
    const bool first = (font_problems & kind) == 0;
    font_problems |= kind;
    return first;
  }
  void Clear() {
    entries.clear();
    reported = 0;
    font_problems = 0;
    unlogged_failure = kNoError;
    kept_damage.clear();
  }

  Vector<Entry> entries;
  uint32_t reported = 0;  // a bit for each kind of problem that is logged only once
  // The font services' problem flags: bit 0 a font problem was logged, 0x100 a named one, 0x200 a
  // substitution problem; other bits may be added. Apart from `reported`, so that a font problem
  // never silences a drawing error or a thumbnail.
  uint32_t font_problems = 0;
  // The first drawing error that the log left out as one of a kind already logged, other than a
  // negative dash phase. A print job that passes over a logged dash warning still fails on it.
  KSErrorCode unlogged_failure = kNoError;
  // The streams logged as decoded in full though found damaged; null stands for data of no stream.
  HashSet<CosObj> kept_damage;
};

// The text is in the host encoding; null counts as empty.
void PDDocErrLogAdd(PDDoc doc, KSErrorCode code, const char* text);
// The text is copied, and may be null.
void PDDocErrLogAddText(PDDoc doc, KSErrorCode code, KSText text);
// Notes in the document's log a failure that was caught and handled at file:line, as a
// HandlerLine. Nothing for no document; a log that cannot grow loses the note, not the operation.
void PDDocLogHandled(PDDoc doc, KSErrorCode code, const char* file, int line);
// Notes, once for each stream until the log is cleared, that reading kept the data of `stream`
// (null for data of no stream) though they were found damaged. Nothing for a Cos document that
// no document holds; a log that cannot grow loses the note.
void PDDocLogKeptDamage(CosDoc cos, CosObj stream, KSErrorCode code);

}  // namespace zolf
