// The annotation handler that copies and pastes links.
#pragma once

namespace zolf {

// Registers it for the calling thread.
void PDLinkAnnotHandlerRegister();

}  // namespace zolf
