// The "RavloCreationPrivate" table: what reflow tagging makes of a document. The other slots
// belong to the creation hints.

#include "dynamic_view/html/image_files.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries RavloCreationPrivateEntries() {
  static const TableEntry entries[] = {
      Internal<dynamic_view::RavloStructElemToImageFile>(26),
  };
  return entries;
}

}  // namespace zolf::startup
