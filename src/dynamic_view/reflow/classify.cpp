// The rules name the programs by what they write as Creator and Producer. Case-insensitive tests
// fold both sides to upper case byte by byte.

#include "dynamic_view/reflow/classify.h"

#include <charconv>
#include <initializer_list>
#include <string>
#include <system_error>

namespace zolf::dynamic_view::reflow {
namespace {

using Names = std::initializer_list<std::string_view>;

// Folds the 26 ASCII letters and copies other bytes unchanged, so the bytes of a multi-byte
// character such as ® must still match exactly, and the result has the same length as the input
// whatever the locale.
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
// Case-sensitive like Begins. The Ci variants below loosen that, so picking one helper or the
// other decides which spellings a rule accepts.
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
// The two-letter head must open the text in upper case, while the second part may stand anywhere
// in either case. A name with that head but neither part is not taken for a scan.
bool IsScannerPrinter(std::string_view text) {
  return Begins(text, "HP") && ContainsAnyCi(text, {"Scan", "Jet"});
}
// The first occurrence of `first` lies before the last occurrence of `last`.
bool OrderedContains(std::string_view text, std::string_view first, std::string_view last) {
  // Taking the earliest `first` and the latest `last` means that one pair in the right order is
  // enough, even when either part occurs several times. If `first` is found at 0 and `last` at 29,
  // the test holds; the same two parts in reverse order fail.
  const size_t a = text.find(first);
  const size_t b = text.rfind(last);
  return a != std::string_view::npos && b != std::string_view::npos && a < b;
}
bool OrderedContainsCi(std::string_view text, std::string_view first, std::string_view last) {
  // The upper-cased strings are temporaries that live until the call returns, so the views made
  // from them stay valid while OrderedContains searches.
  return OrderedContains(Upper(text), Upper(first), Upper(last));
}
// Two parts between dots, of one or two characters each, that read whole as integers: 9.0, 10.11.
bool IsVersion(std::string_view text) {
  const size_t dot = text.find('.');
  // A second dot rejects the text, so 9.0.1 is no version, and neither is a text without a dot.
  if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  for (const std::string_view part : {text.substr(0, dot), text.substr(dot + 1)}) {
    // This also rejects a dot at either end, which leaves an empty part, and a part such as 123
    // for its length.
    if (part.empty() || part.size() > 2) return false;
    int value = 0;
    const auto [end, failure] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character that is not part of a number, so the end must be
    // checked as well: 9a yields 9 without a failure but stops after one character.
    if (failure != std::errc() || end != part.data() + part.size()) return false;
  }
  return true;
}
// "<program> N.N Combine Files", as the program names a file that it put together.
bool IsCombinedByProgram(std::string_view c) {
  constexpr std::string_view kProgram = "Kestova ";
  constexpr std::string_view kCombined = " Combine Files";
  if (!Begins(c, kProgram)) return false;
  // The search starts behind the program name, which is 8 characters long with its space. In a
  // name that goes on with 9.0 and the phrase, the phrase is found at 11, and the 3 characters
  // from 8 are the version. The phrase begins with a space so that none is left on the version.
  // What follows the phrase is not looked at.
  const size_t at = c.find(kCombined, kProgram.size());
  return at != std::string_view::npos && IsVersion(c.substr(kProgram.size(), at - kProgram.size()));
}

// An office program's export plug-in, which names itself and the program it runs in.
constexpr std::string_view kExportPlugIn = "PDF-XChange Office Addin";
// What scanning software adds to the name of the program that made a file.
constexpr std::string_view kScanningPhrase = " with Brindle";

}  // namespace

// The rules run from top to bottom and the first match decides, so moving one can change the
// answer for a pair that fits several. The results are string literals, which the caller must not
// free. Two empty strings match no rule, since each pattern has at least one character.
const char* ClassifyProducer(std::string_view c, std::string_view p) {
  // Slides.
  if (c == "Microsoft PowerPoint") return "slides";
  // The plug-in writes the same words in each program it runs in, so the program's name after it
  // has to settle the category.
  if (OrderedContains(c, kExportPlugIn, "PowerPoint")) return "slides";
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
  // Either name may come first here, but one of them must open the text.
  if ((Begins(c, kExportPlugIn) && Contains(c, "Excel")) ||
      (Begins(c, "Excel") && Contains(c, kExportPlugIn)))
    return "spreadsheet";
  if (c == "Numbers" || Begins(c, "Apple Numbers") || c == "Google Sheets") return "spreadsheet";
  // Drawings.
  if (Contains(p, "CorelDRAW")) return "drawing";
  if (OrderedContains(c, kExportPlugIn, "Visio")) return "drawing";
  if (ContainsAny(c, {"Microsoft® Visio®", "Microsoft® Office Visio", "Microsoft Visio", "Visio®"}))
    return "drawing";
  // Databases.
  if (OrderedContainsCi(c, kExportPlugIn, "Access")) return "spreadsheet";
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
  if (c == "Canva" || BeginsCi(c, "Inkscape") || Begins(c, "Affinity Designer"))
    return "illustrations";
  // Scans.
  if (ContainsCi(p, kScanningPhrase) || BeginsAnyCi(p, {"Canon", "Fujitsu"}) ||
      BeginsAny(p, {"ABBYY FineReader", "OmniPage", "Readiris"}))
    return "scanned";
  if (BeginsCi(c, "KONICA MINOLTA") && ContainsAnyCi(c, {"bizhub", "MFP"})) return "scanned";
  if (ContainsCi(c, kScanningPhrase) || ContainsAny(c, {"ScanSnap Manager", "PaperPort"}))
    return "scanned";
  // These names must open the creator; one in the middle of a longer text does not make the
  // document a scan.
  if (BeginsAnyCi(c, {"Epson", "Brother", "Kodak", "Xerox"}) ||
      BeginsAny(c, {"ABBYY", "OmniPage", "Readiris", "NAPS2", "VueScan", "ScanSoft"}))
    return "scanned";
  if (ContainsAny(p, {"LEADTOOLS", "LeadTools"})) return "scanned";
  // The array behind an initializer_list lives as long as this local variable, so both tests can
  // read it. Returning such a list from a function would leave it dangling.
  const Names kModelLines = {"ScanSnap", "imageRUNNER", "imageCLASS", "WorkCentre", "bizhub",
                             "TASKalfa", "ECOSYS",      "OfficeJet",  "DocuCentre", "ApeosPort"};
  if (BeginsAny(c, kModelLines) || BeginsAny(p, kModelLines)) return "scanned";
  if (IsScannerPrinter(c) || IsScannerPrinter(p)) return "scanned";
  // Page layouts.
  if (Begins(c, "QuarkXPress") || ContainsAny(c, {"Affinity Publisher", "Serif PagePlus"}) ||
      p == "Lucid Software Inc.")
    return "layout-design";
  if (ContainsAny(c, {"Microsoft® Publisher", "Microsoft Publisher", "Microsoft® Office Publisher",
                      "Scribus"}))
    return "layout-design";
  // Combined files.
  if (IsCombinedByProgram(c)) return "combined";
  if (c == "Combine PDFs" || Begins(c, "PDFsam")) return "combined";
  // Callers must test for null before they treat the result as a string.
  return nullptr;
}

}  // namespace zolf::dynamic_view::reflow
