// Every call that low code makes to high code, in one place.

#include "cmap/converter.h"
#include "document/hooks.h"
#include "fonts/font_table.h"
#include "startup/steps.h"
#include "values/encoding/code_pages.h"

namespace zolf::startup {

void ConnectHooks() {
  // Lowest caller first.
  convert_through_cmap_hook.Connect(ConvertThroughCMap);
  document_hooks::purge_font_cache.Connect(
      [](PDDoc doc, size_t) { return PDDocPurgeFontStoreCache(doc); });
  document_hooks::local_fonts_did_change.Connect(PDDocUpdateLocalFonts);
}

}  // namespace zolf::startup
