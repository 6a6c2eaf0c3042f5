// The factory defaults of job and page dictionaries.

#include "graphics/model/color_space.h"
#include "graphics/print/print_session.h"

namespace zolf::vexel {
namespace {

// Fills in the sections that PostScript and device jobs share. PrintEnsureDict returns a reference
// to the section inside its parent, so the puts that follow change the job itself and nothing has
// to be stored back.
void PutDefaultJobParts(ValueDict& job) {
  ValueDict& info = PrintEnsureDict(job, "DocInfo");
  PrintPutUnicode(info, "Name", u"");
  PrintPutString(info, "Creator", "");
  PrintPutUnicode(info, "ForUser", u"");

  ValueDict& marks = PrintEnsureDict(job, "PageMarks");
  // Each mark gets a dictionary of its own with an "Enabled" switch, so turning one on later
  // leaves the others as they are.
  for (const char* mark : {"Crop", "Bleed", "PageInfo", "Registration", "ColorBars"}) {
    PrintPutSwitch(PrintEnsureDict(marks, mark), "Enabled", false);
  }
  PrintPutNumber(marks, "PrinterMarkLineWidth", 0.25);

  ValueDict& content = PrintEnsureDict(job, "ContentInfo");
  PrintPutNumber(content, "UsesImagePaint", 0);
  PrintPutNumber(content, "UsesGradientMesh", 0);
  PrintPutNumber(content, "UsesGradientPaint", 0);

  ValueDict& coords = PrintEnsureDict(job, "Coords");
  ValueDict& centering = PrintEnsureDict(coords, "Centering");
  PrintPutSwitch(centering, "UseImageArea", false);
  PrintPutString(centering, "Position", "Center");
  ValueDict& scaling = PrintEnsureDict(coords, "Scaling");
  Ref<ValueArray> factors = NewPrintArray();
  factors->items = {100.0, 100.0};  // percent
  PrintPutArray(scaling, "ScaleFactors", factors);
  PrintPutNumber(coords, "DeviceResolution", 72);
  // Called only for its effect: the section exists but is empty.
  PrintEnsureDict(coords, "Tiling");

  ValueDict& color = PrintEnsureDict(job, "Color");
  PrintPutString(color, "SeparationMode", "Composite");
  // The process inks head the list, so that the screens, densities and trapping that a job gives
  // them have entries to go to; spot inks are appended after them.
  Ref<ValueArray> inks = NewPrintArray();
  for (const std::string_view process : kProcessInks) {
    Ref<ValueDict> ink = NewPrintDict();
    PrintPutString(*ink, "Type", process);
    // An entry starts with nothing but its "Type", and the list follows the order of kProcessInks.
    inks->items.emplace_back(Ref<const ValueDict>(std::move(ink)));
  }
  PrintPutArray(color, "InkList", std::move(inks));

  ValueDict& font = PrintEnsureDict(job, "Font");
  ValueDict& download = PrintEnsureDict(font, "DownloadMode");
  PrintPutSwitch(download, "TrueTypeAsType42", true);
  PrintPutSwitch(download, "CIDTrueTypeAsCIDType2", true);

  ValueDict& media = PrintEnsureDict(job, "MediaControl");
  PrintPutNumber(media, "CopyCount", 1);
  PrintPutSwitch(media, "Collate", false);
  PrintPutSwitch(media, "ReverseOrder", false);

  ValueDict& pages = PrintEnsureDict(job, "LogicalPages");
  PrintPutNumber(pages, "PageCount", 0);
  PrintPutSwitch(job, "PrintAsBitmap", false);
}

}  // namespace

// Builds the job in two steps, first the shared sections and then the PostScript one with its
// level, switches, empty procedure list and shading resolution. Each call makes a new tree, so a
// caller can change its copy freely.
Ref<ValueDict> CreateDefaultPrintJobParams() {
  Ref<ValueDict> job = NewPrintDict();
  PutDefaultJobParts(*job);
  ValueDict& postscript = PrintEnsureDict(*job, "PostScript");
  PrintPutNumber(postscript, "PSLevel", 3);
  PrintPutSwitch(postscript, "BinaryOutput", false);
  PrintPutSwitch(postscript, "EmitCRDs", false);
  PrintPutSwitch(postscript, "UseDIC", false);
  PrintPutArray(postscript, "InsertProcs", NewPrintArray());
  // The inner call creates the "SmoothShade" section and the outer one writes into it.
  PrintPutNumber(PrintEnsureDict(postscript, "SmoothShade"), "Resolution", 150);
  return job;
}

Ref<ValueDict> CreateDefaultPrintJobParamsNonPS() {
  Ref<ValueDict> job = NewPrintDict();
  PutDefaultJobParts(*job);
  // Writers fetch "PostScript" strictly on every road; a device job keeps it empty.
  PrintEnsureDict(*job, "PostScript");
  return job;
}

// Creates the page's "Color" section empty, and sets all four bleed offsets to 0, so that a reader
// finds each side present.
Ref<ValueDict> CreateDefaultPrintPageParams() {
  Ref<ValueDict> page = NewPrintDict();
  PrintEnsureDict(*page, "Color");
  ValueDict& bleed = PrintEnsureDict(*page, "BleedOffsetRect");
  for (const char* side : {"Left", "Right", "Top", "Bottom"}) PrintPutNumber(bleed, side, 0);
  return page;
}

// Records under "PostScript" which kind of output is wanted and the stream it goes to. The job
// must already have that section, as it is dereferenced without a test; both functions that create
// default jobs put it there.
void SetPrintExport(ValueDict& job, bool encapsulated, bool device_independent,
                    Ref<PrintStream> stream) {
  ValueDict& postscript = *PrintGetDict(job, "PostScript");
  Ref<ValueDict> export_dict = NewPrintDict();
  // Device dependence is decided first: without device_independent the format is "PPDDependentPS"
  // even when encapsulated is set. Only a device-independent job chooses between "EPS" and "PS".
  PrintPutString(*export_dict, "ExportFormat",
                 !device_independent ? "PPDDependentPS"
                 : encapsulated      ? "EPS"
                                     : "PS");
  // The reference moves from the Ref to the dictionary entry, which keeps the stream alive as a
  // plain pointer.
  PrintStream* held = stream.Leak();
  PrintPutPointer(*export_dict, "ExportStream", held, [](void* pointer) {
    // The adopted Ref is a temporary, so it gives up the entry's reference at the end of this
    // statement.
    Ref<PrintStream>::Adopt(static_cast<PrintStream*>(pointer));
  });
  PrintPutDict(postscript, "Export", std::move(export_dict));
}

}  // namespace zolf::vexel
