#include "standard_names.h"

#include <utility>

#include "runtime/format_names.h"

namespace zolf::test {

std::string WithStandardNames(std::string_view text) {
  namespace names = format_names;
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"{x}", names::kXmpMetaNamespace},
      {"{rdf}", names::kRdfNamespace},
      {"{dc}", names::kDublinCoreNamespace},
      {"{pdfaid}", names::kPdfANamespace},
      {"{packet}", names::kXmpPacketId},
      {"{xmp}", names::kXmpBasicNamespace},
      {"{mm}", names::kXmpMediaNamespace},
      {"{rights}", names::kXmpRightsNamespace},
      {"{stEvt}", names::kXmpResourceEventNamespace},
      {"{stRef}", names::kXmpResourceRefNamespace},
      {"{pdf}", names::kPdfSchemaNamespace},
      {"{pdfx}", names::kPdfXSchemaNamespace},
      {"{dsc}", names::kDscHeader},
      {"{eps}", names::kDscEpsHeader},
  };
  const std::string ppd = std::string("*PPD-") + names::kRegistry;
  std::string out;
  out.reserve(text.size() + 64);
  while (!text.empty()) {
    bool replaced = false;
    if (text.starts_with("{ppd}")) {
      out += ppd;
      text.remove_prefix(5);
      continue;
    }
    if (text.front() == '{') {
      for (const auto& [placeholder, value] : kNames) {
        if (text.starts_with(placeholder)) {
          out += value;
          text.remove_prefix(placeholder.size());
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace zolf::test
