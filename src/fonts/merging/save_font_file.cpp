#include "fonts/merging/save_font_file.h"

#include "fonts/font.h"
#include "fonts/merging/program_merge.h"
#include "runtime/atoms.h"

namespace zolf {

std::optional<Bytes> PDMFSaveFontFileAs(PDFont font, std::string_view name) {
  const CosStream program = PDFontGetDescriptor(font).FindStream(atoms::FontFile2);
  if (!program) return std::nullopt;
  return merging::PDMFRenameTrueType(program.ReadAll(), name);
}

}  // namespace zolf
