#include "cos/xml/xml_engine.h"

#include <expat.h>

namespace zolf {

KSBool XMLEngineAcquire() {
  // Expat needs no start of its own; what can fail is the library it is linked with, which must
  // be of the second generation and able to make a parser that reads namespaces.
  static const bool started = [] {
    if (XML_ExpatVersionInfo().major < 2) return false;
    const XML_Parser parser = XML_ParserCreateNS(nullptr, '\0');
    if (!parser) return false;
    XML_ParserFree(parser);
    return true;
  }();
  return started;
}

}  // namespace zolf
