// The "RavloCreationPrivate" table: what producers use to tag documents for the reflowed view.

#include "startup/tables/built_in_table.h"
#include "zolf/dynamic_view.h"

namespace zolf::startup {

TableEntries CreationPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(4, DVCreateStructElement),   Direct(5, DVSetStructElementType),
      Direct(27, DVSetElementHintBool),   Direct(28, DVSetElementHintFloat),
      Direct(29, DVSetElementHintString), Direct(30, DVRemoveElementHint),
  };
  return entries;
}

}  // namespace zolf::startup
