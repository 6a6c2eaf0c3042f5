// Keeping a document's form whole when pages with widgets are inserted.
#pragma once

namespace zolf {

// Once for the process. It does nothing if a "Forms" function table says that a plug-in does this.
void FormsFriendInit();

}  // namespace zolf
