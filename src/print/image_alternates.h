// The choice of an image's alternate for printing.
#pragma once

#include "zolf/cos.h"

namespace zolf::print {

// The built-in procedure behind PDImageSelectAlternate, which a plug-in may replace.
CosObj SelectImageAlternate(CosObj image, KSBool printing, int32_t reserved, KSBool* unchanged,
                            void* client_data);

}  // namespace zolf::print
