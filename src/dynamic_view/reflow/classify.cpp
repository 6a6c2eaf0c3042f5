// The rules name the programs by what they write as Creator and Producer. Case-insensitive tests
// fold both sides to upper case byte by byte.

#include "dynamic_view/reflow/classify.h"

#include <initializer_list>
#include <string>

namespace zolf::dynamic_view::reflow {
namespace {

using Names = std::initializer_list<std::string_view>;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool EqualsCi(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }
bool Begins(std::string_view text, std::string_view head) { return text.starts_with(head); }
bool BeginsCi(std::string_view text, std::string_view head) {
  return Upper(text).starts_with(Upper(head));
}
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
bool ContainsCi(std::string_view text, std::string_view part) {
  return Upper(text).find(Upper(part)) != std::string::npos;
}
bool ContainsAny(std::string_view text, Names parts) {
  for (const std::string_view part : parts) {
    if (Contains(text, part)) return true;
  }
  return false;
}
bool ContainsAnyCi(std::string_view text, Names parts) {
  for (const std::string_view part : parts) {
    if (ContainsCi(text, part)) return true;
  }
  return false;
}
bool BeginsAny(std::string_view text, Names heads) {
  for (const std::string_view head : heads) {
    if (Begins(text, head)) return true;
  }
  return false;
}
bool BeginsAnyCi(std::string_view text, Names heads) {
  for (const std::string_view head : heads) {
    if (BeginsCi(text, head)) return true;
  }
  return false;
}
bool IsScannerPrinter(std::string_view text) {
  return Begins(text, "HP") && ContainsAnyCi(text, {"Scan", "Jet"});
}

}  // namespace

const char* ClassifyProducer(std::string_view c, std::string_view p) {
  // Slides.
  if (c == "Microsoft PowerPoint") return "slides";
  if (ContainsAny(c,
                  {"Microsoft® PowerPoint®", "Microsoft® Office PowerPoint", "PowerPoint for Mac"}))
    return "slides";
  if (ContainsCi(c, "Keynote")) return "slides";
  if (c == "Prezi" || Begins(c, "Prezi Next")) return "slides";
  // Spreadsheets.
  if (EqualsCi(c, "Microsoft Excel")) return "spreadsheet";
  if (ContainsAny(c, {"Microsoft® Excel®", "Microsoft® Office Excel"}) ||
      Begins(c, "Microsoft Excel for Mac"))
    return "spreadsheet";
  if (ContainsCi(c, "Microsoft Office Excel")) return "spreadsheet";
  if (c == "Numbers" || Begins(c, "Apple Numbers") || c == "Google Sheets") return "spreadsheet";
  // Drawings.
  if (Contains(p, "CorelDRAW")) return "drawing";
  if (ContainsAny(c, {"Microsoft® Visio®", "Microsoft® Office Visio", "Microsoft Visio", "Visio®"}))
    return "drawing";
  // Databases.
  if (ContainsAnyCi(
          c, {"Microsoft® Access", "Microsoft Access", "Microsoft® Office Access", "FileMaker"}))
    return "spreadsheet";
  if (ContainsAnyCi(c, {"AutoCAD", "MicroStation", "SolidWorks", "CATIA", "Revit", "ArchiCAD",
                        "Vectorworks", "DraftSight", "BricsCAD", "Autodesk Inventor"}))
    return "drawing";
  // Office suites' modules.
  if (EqualsCi(c, "Calc") &&
      ContainsAnyCi(p, {"OpenOffice", "LibreOffice", "StarOffice", "NeoOffice", "Collabora"}))
    return "spreadsheet";
  if (EqualsCi(c, "Impress") &&
      ContainsAnyCi(p, {"OpenOffice", "LibreOffice", "StarOffice", "NeoOffice"}))
    return "slides";
  // Illustrations.
  if (c == "Canva" || Begins(c, "Affinity Designer")) return "illustrations";
  // Scans.
  if (BeginsAnyCi(p, {"Canon", "Fujitsu"}) ||
      BeginsAny(p, {"ABBYY FineReader", "OmniPage", "Readiris"}))
    return "scanned";
  if (BeginsCi(c, "KONICA MINOLTA") && ContainsAnyCi(c, {"bizhub", "MFP"})) return "scanned";
  if (ContainsAny(c, {"ScanSnap Manager", "PaperPort"})) return "scanned";
  if (BeginsAnyCi(c, {"Epson", "Brother", "Kodak", "Xerox"}) ||
      BeginsAny(c, {"ABBYY", "OmniPage", "Readiris", "NAPS2", "VueScan", "ScanSoft"}))
    return "scanned";
  if (ContainsAny(p, {"LEADTOOLS", "LeadTools"})) return "scanned";
  const Names kModelLines = {"ScanSnap", "imageRUNNER", "imageCLASS", "WorkCentre", "bizhub",
                             "TASKalfa", "ECOSYS",      "OfficeJet",  "DocuCentre", "ApeosPort"};
  if (BeginsAny(c, kModelLines) || BeginsAny(p, kModelLines)) return "scanned";
  if (IsScannerPrinter(c) || IsScannerPrinter(p)) return "scanned";
  // Page layouts.
  if (ContainsAny(c, {"QuarkXPress", "Affinity Publisher"}) || p == "Lucid Software Inc.")
    return "layout-design";
  if (ContainsAny(c, {"Microsoft® Publisher", "Microsoft Publisher", "Scribus"}))
    return "layout-design";
  // Combined files.
  if (c == "Combine PDFs" || Begins(c, "PDFsam")) return "combined";
  return nullptr;
}

}  // namespace zolf::dynamic_view::reflow
