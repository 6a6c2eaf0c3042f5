#include "print/setup.h"

#include <cstring>

#include "document/claims.h"
#include "graphics/print/print_values.h"
#include "print/color_management.h"
#include "print/insertions.h"
#include "print/job_options.h"
#include "print/output_procs.h"
#include "print/print_geometry.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"

namespace zolf::print {

using namespace vexel;

U16String JobName(PDDoc doc) {
  TextPtr text(KSTextNew());
  PDDocGetFilePathText(doc, text.get());
  return U16String(Utf16Of(text.get()));
}

void DescribeJob(PrintInterface& iface, const PDPrintSettings& s, PDPrintParams& params,
                 std::u16string_view label, bool pass_image_compression, bool for_printer) {
  ValueDict& job = iface.job();
  char custom[256] = "";
  if (s.marksFile &&
      KSFileSysGetNameFromPath(nullptr, s.marksFile, custom, sizeof custom) != kNoError) {
    custom[0] = '\0';
  }
  SetPageMarks(job, s.marks, s.marksStyle, s.markLineWidth, custom, label);

  // "No colour management" turns the printer's management into the source's colours, a name
  // given by that; a name not given is the printer's.
  std::string_view name(s.colorManagementName,
                        strnlen(s.colorManagementName, sizeof s.colorManagementName));
  bool given = s.colorManagementNameGiven != 0;
  if (s.noColorManagement && name == kPDPrintPrinterColorManagement) {
    given = true;
    name = kPDPrintSameAsSource;
  }
  if (!given) name = kPDPrintPrinterColorManagement;
  // A printer's job separates when it carries a separation record.
  const bool separations = for_printer ? params.separation != nullptr : s.separations != 0;
  // A custom output profile, unless the document claims PDF/A, whose colours are its own.
  std::optional<std::string_view> profile;
  if (s.customProfile && !PDDocClaimsPDFA(params.doc)) {
    profile = std::string_view(s.customProfileName,
                               strnlen(s.customProfileName, sizeof s.customProfileName));
  }
  SetUpColorManagementByName(iface, name, profile, s.customProfileOption1 != 0,
                             s.customProfileOption2 != 0, separations,
                             kPDPrintPrinterColorManagement, kPDPrintSameAsSource,
                             s.psLevel == 3 ? "Level3" : "Level2", params.doc);
  SetScalingAndTiling(job, s, label);

  PostScriptOptions options = PostScriptOptionsOf(s);
  options.no_compression = pass_image_compression && s.imageCompression != 0;
  if (for_printer) {
    options.emit_crds = s.phaserDocuPrint != 0;
    options.negative = s.negative != 0;
    options.jpeg2000_max_dpi = 72;
  }
  SetPostScriptOptions(job, options);
  FontOptions fonts = FontOptionsOf(s);
  fonts.include_printer_resident = !iface.postscript();
  if (s.outputMode != kPDOutputPostScript) fonts.skip_fauxed_of = params.doc;
  SetFontOptions(job, fonts);
  iface.insertions =
      std::make_unique<Insertions>(params.doc, &params, s.psLevel, s.binaryOutput != 0);
  iface.insertions->Install(job);
  PrintPutSwitch(job, "ClipPage", s.clipPage != 0);
  // A printer's job driver has said whether its document prints as a bitmap.
  if (!for_printer) SetPrintAsBitmap(job, false, 0);
}

std::unique_ptr<PrintInterface> MakePostScriptInterface(const PDPrintSettings& s,
                                                        PDPrintParams& params) {
  const U16String name = JobName(params.doc);
  auto iface = std::make_unique<PrintInterface>(true, true, name, u"");
  const bool encapsulated = s.outputMode != kPDOutputPostScript;
  if (params.outputStream) {
    iface->BeginExport(encapsulated, params.outputStream);
  } else {
    // Without a stream the output goes through the client's procedures.
    Require(params.textOutput || params.binaryOutput, kErrBadParameter);
    SetPrintExport(iface->job(), encapsulated, true, NewOutputProcStream(params));
  }
  DescribeJob(*iface, s, params, name, false);
  return iface;
}

}  // namespace zolf::print
