// The export that writes a page's separations: each plate that the caller emits is a job of its
// own, one EPS page printed through the page loop with every other plate not emitted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "document/pages/page.h"
#include "print/page_loop.h"
#include "print/records.h"
#include "print/separations/separations.h"
#include "print/setup.h"
#include "runtime/error.h"
#include "zolf/print.h"

using namespace zolf;

namespace {

// Prints the one plate of `spec` whose EmitState is 0.
void PrintPlate(PDPage page, PDSeparationSpec& spec, KSStm output, print::HostPlates& plates) {
  const int32_t number = PDPageGetNumber(page);
  PDPrintPageRange range{number, number, kPDPrintAllPages};
  PDPrintSettings settings;
  print::SetDefaults(settings);
  settings.outputMode = kPDOutputEPS;
  settings.ranges = &range;
  settings.numRanges = 1;
  settings.negative = spec.negative;
  const size_t name = strnlen(spec.colorManagementName, sizeof spec.colorManagementName);
  if (name > 0) {
    settings.colorManagementNameGiven = 1;
    std::memset(settings.colorManagementName, 0, sizeof settings.colorManagementName);
    std::memcpy(settings.colorManagementName, spec.colorManagementName,
                std::min(name, sizeof settings.colorManagementName - 1));
  }
  PDPrintParams params{};
  params.size = sizeof params;
  params.doc = page->doc;
  params.settings = &settings;
  params.outputStream = output;
  params.separation = &spec;
  std::unique_ptr<print::PrintInterface> iface = print::MakePostScriptInterface(settings, params);
  if (!iface->HasPrinterDescriptionFile()) {
    String ppd;
    print::PDPrintChooseSeparationPPD(iface.get(), ppd);
    if (!ppd.empty()) iface->SetPrinterDescriptionFile(ppd);
  }
  settings.printInterface = iface.get();
  print::PrintPages(params, nullptr, &plates);
}

}  // namespace

void PDPageMakeSeparations(PDPage page, const PDSeparationSpec* spec) {
  Guard([&] {
    Checked(page);
    Require(spec, kErrBadParameter);
    PDSeparationSpec own{};
    std::memcpy(&own, spec, std::min<uint64_t>(spec->size, sizeof own));
    own.size = sizeof own;
    Require(own.plateCount == 0 || own.plates, kErrBadParameter);
    // Copies of the plates, none emitted but the one being printed.
    Vector<PDSeparationPlate> copies(own.plateCount);
    Vector<PDSeparationPlate*> pointers(own.plateCount);
    Vector<uint8_t> emit(own.plateCount);
    const Vector<String> to_process = print::InksToProcess(&own);
    for (uint32_t i = 0; i < own.plateCount; ++i) {
      const PDSeparationPlate* given = own.plates[i];
      Require(given, kErrBadParameter);
      std::memcpy(&copies[i], given, std::min<uint64_t>(given->size, sizeof copies[i]));
      copies[i].size = sizeof copies[i];
      Require(copies[i].EmitState != 0 || copies[i].outputStream, kErrBadParameter);
      emit[i] = std::exchange(copies[i].EmitState, uint8_t{1});
      pointers[i] = &copies[i];
    }
    own.plates = pointers.data();
    // The plates show the layers that decided which inks the page takes.
    print::HostPlates plates(page, to_process, false, own.ocContext);
    for (uint32_t i = 0; i < own.plateCount; ++i) {
      if (emit[i] != 0) continue;
      copies[i].EmitState = 0;
      // The first plate that fails ends the operation; those written stay written.
      const KSErrorCode error = Try([&] { PrintPlate(page, own, copies[i].outputStream, plates); });
      copies[i].EmitState = 1;
      if (error) {
        LogHandledError(error, __FILE_NAME__, __LINE__);
      }
      RaiseIfError(error);
    }
  });
}
