// The swatch-book functions that the colour table offers. They raise what the file and memory
// layers raise, and kErrBadParameter for a null or foreign database or book.
#pragma once

#include "zolf/color.h"

namespace zolf::color_interface {

KCSwatchBookDB MakeSwatchBookDB(uint32_t count, KSFileSys fs, const KSPathName* folders);
uint32_t SwatchBookDBCount(KCSwatchBookDB database);
KSText SwatchBookDBItemTitle(KCSwatchBookDB database, uint32_t index);
KSText SwatchBookDBItemDescription(KCSwatchBookDB database, uint32_t index);
void DisposeSwatchBookDB(KCSwatchBookDB database);
KCSwatchBook SwatchBookDBOpenItem(KCSwatchBookDB database, uint32_t index);
KCSwatchBook OpenSwatchBook(KCSwatchBookDB database, KSPathName path);
void DisposeSwatchBook(KCSwatchBook book);
uint32_t SwatchBookCount(KCSwatchBook book);
uint32_t SwatchBookColorSpace(KCSwatchBook book);
uint8_t SwatchBookIsProcess(KCSwatchBook book);
KSText SwatchBookItemName(KCSwatchBook book, uint32_t index);
void SwatchBookItemColor(KCSwatchBook book, uint32_t index, float* color);

}  // namespace zolf::color_interface
