// Marks for code that only starting and stopping the library runs. The linker gathers each kind in
// one stretch of the library, so that a start-up maps a few pages of code rather than one or two in
// every subsystem that registers something, and a process that only decodes an image holds less.
#pragma once

#define ZOLF_STARTUP_CODE [[gnu::section(".text.startup")]]
#define ZOLF_SHUTDOWN_CODE [[gnu::section(".text.exit")]]
