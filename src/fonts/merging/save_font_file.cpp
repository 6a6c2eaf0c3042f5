/*
 * Gives a font's embedded TrueType program a new name: the stream is read before the renaming's
 * Try, so its errors reach the caller, while errors caught during renaming are logged here.
 */
#include "fonts/merging/save_font_file.h"

#include "fonts/font.h"
#include "fonts/merging/program_merge.h"
#include "fonts/merging/records.h"
#include "runtime/atoms.h"

namespace zolf {

std::optional<Bytes> PDMFSaveFontFileAs(PDFont font, std::string_view name) {
  const CosStream program = PDFontGetDescriptor(font).FindStream(atoms::FontFile2);
  if (!program) return std::nullopt;
  KSErrorCode caught = kNoError;
  std::optional<Bytes> renamed = merging::PDMFRenameTrueType(program.ReadAll(), name, &caught);
  if (caught != kNoError) merging::LogHandled(program, caught, __FILE__, __LINE__);
  return renamed;
}

}  // namespace zolf
