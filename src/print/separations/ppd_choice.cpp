// The printer description that a page's separations are written for.
#include <cstdio>

#include "graphics/print/print_values.h"
#include "print/print_interface.h"
#include "print/separations/separations.h"
#include "print/windows/printers.h"
#include "runtime/error.h"

namespace zolf::print {
namespace {

// The model names of this library's own PDF printer, either spelling.
constexpr std::string_view kOwnPrinterModels[] = {"VarnelPDF", "Varnel PDF"};

// The name may stand anywhere in the model and case counts, so "Varnel PDF 2" is taken as the
// library's own printer and "varnelpdf" is not.
bool IsOwnPrinterModel(std::string_view model) {
  for (const std::string_view name : kOwnPrinterModels) {
    if (model.find(name) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

void PDPrintChooseSeparationPPD(PrintInterface* iface, String& text) {
  const KSErrorCode error = Try([&] {
    if (!iface) return;
    const Vector<String> folders = PrinterFolders();
    const Ref<vexel::ValueDict> files = iface->session().GetAvailablePPDFiles2(folders);
    // Points at a key inside the dictionary that `files` holds until the lambda ends, so the
    // fallback name is copied only if the loop finds no better one.
    const String* first = nullptr;
    for (const vexel::ValueDict::Entry& entry : files->entries()) {
      if (!first) first = &entry.key;
      // An entry that holds no dictionary, or a null one, has no model to match, yet it can still
      // be the first and so the fallback.
      const auto* description = std::get_if<Ref<const vexel::ValueDict>>(&entry.value);
      const std::optional<std::string_view> model =
          description && *description ? vexel::PrintGetString(**description, "ModelName", true)
                                      : std::nullopt;
      if (model && IsOwnPrinterModel(*model)) {
        text = entry.key;
        return;
      }
    }
    if (first) text = *first;
  });
  if (error) {
    LogHandledError(error, __FILE_NAME__, __LINE__);
  }
}

}  // namespace zolf::print
