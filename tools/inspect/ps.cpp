// zolf-inspect ps: pages drawn through the graphics library's print session into PostScript, with
// a plain loop of its own in place of the print layer's.
#include <cstdio>
#include <string>

#include "graphics/print/print_session.h"
#include "inspect/command.h"
#include "render/page/page_drawing.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/document.h"
#include "zolf/draw.h"
#include "zolf/errors.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"
#include "zolf/page.h"

namespace zolf::inspect {

// Prints a range of pages by answering the print session's events in a loop: BeginPage acquires
// the page and sets the sheet's size, DrawPage draws that same page to the port the session
// supplies. The PostScript gathers in a memory stream and goes to the output file after the
// session has no more events. RunPs checks the options before it starts the library, and stops the
// library after Print has let go of the document. Errors raised inside Print come back from Try as
// a code and are reported there.
const char kPsUsage[] =
    "       zolf-inspect ps FILE OUT [--pages A-B] [--level 2|3] [--binary] [--eps] [--no-fonts]\n"
    "Writes the pages (from 1; all by default) as PostScript through the print session, each page\n"
    "on a sheet of its crop box. --no-fonts leaves the fonts to the printer.\n";

namespace {

struct Geometry {
  vexel::Matrix to_sheet;
  double width = 0, height = 0;
};

// Maps the crop box to a sheet with its origin at the lower left. The box is first moved to the
// origin and then turned, so the turn matrices need to know just its width and height. For a 612
// by 792 page turned by 90, the sheet is 792 by 612 and the page's lower left corner lands at (0,
// 612), the sheet's upper left.
Geometry PageGeometry(PDPage page) {
  KSFloatRect box{};
  PDPageGetCropBoxInUserUnits(page, &box);
  // The corners of a box may come in either order, so they are sorted before a width is taken.
  const double x0 = std::min(box.left, box.right), x1 = std::max(box.left, box.right);
  const double y0 = std::min(box.bottom, box.top), y1 = std::max(box.bottom, box.top);
  const double w = x1 - x0, h = y1 - y0;
  // Brings negative angles into 0 to 359: -90 % 360 is -90, and adding 360 gives 270.
  const int rotate = ((PDPageGetRotate(page) % 360) + 360) % 360;
  vexel::Matrix turn;
  Geometry geometry{{}, w, h};
  switch (rotate) {
    case 90:
      turn = {0, -1, 1, 0, 0, w};
      geometry.width = h;
      geometry.height = w;
      break;
    case 180:
      turn = {-1, 0, 0, -1, w, h};
      break;
    case 270:
      turn = {0, 1, -1, 0, h, 0};
      geometry.width = h;
      geometry.height = w;
      break;
    default:
      break;
  }
  geometry.to_sheet = vexel::Matrix::Translation(-x0, -y0) * turn;
  return geometry;
}

// Returns a path name that the caller must release, or raises when none can be made, so it has to
// be called inside Try.
KSPathName PathName(const std::string& path) {
  KSPathName name =
      KSFileSysCreatePathName(nullptr, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  Require(name != nullptr, kErrFileNotFound);
  return name;
}

int Print(const std::string& in, const std::string& out, int first, int last, int level,
          bool binary, bool eps, bool fonts) {
  // A return inside the lambda leaves just the lambda, so the status stays failed unless the last
  // step is reached.
  int status = kExitFailed;
  const KSErrorCode error = Try([&] {
    KSPathName in_name = PathName(in);
    const ScopeExit release_in([&] { KSFileSysReleasePathName(nullptr, in_name); });
    PDDoc doc = PDDocOpenEx(in_name, nullptr, nullptr, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    const int count = PDDocGetNumPages(doc);
    // A negative last means up to the end. With 5 pages, a range of 3 to 9 becomes 3 to 5, and the
    // page count given to the session is 3. A first past the last gives a count of 0.
    last = std::min(last < 0 ? count : last, count);
    first = std::max(first, 1);
    // EPS describes a single page, so the range shrinks to its first page.
    if (eps) last = first;
    const auto output = MakeRef<vexel::MemoryPrintStream>();
    Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
    vexel::ValueDict& postscript = *vexel::PrintGetDict(*job, "PostScript");
    vexel::PrintPutNumber(postscript, "PSLevel", level);
    vexel::PrintPutSwitch(postscript, "BinaryOutput", binary);
    vexel::PrintPutNumber(*vexel::PrintGetDict(*job, "LogicalPages"), "PageCount",
                          std::max(0, last - first + 1));
    if (!fonts) vexel::PrintPutString(*vexel::PrintGetDict(*job, "Font"), "DownloadMode", "None");
    vexel::SetPrintExport(*job, eps, true, output);
    Ref<vexel::PrintSession> session = vexel::PrintSession::New();
    session->BeginPrint(job, std::nullopt);
    Geometry geometry;
    PDPage page = nullptr;
    // Declared after the guard that closes the document, so the page is released before the
    // document closes. The page is held across loop turns because DrawPage arrives as a separate
    // event after BeginPage.
    const ScopeExit release_page([&] {
      if (page) PDPageRelease(page);
    });
    while (Ref<const vexel::ValueDict> event = session->GetNextPrintEvent()) {
      const std::string_view id = *vexel::PrintGetString(*event, "eventID");
      const int sheet =
          static_cast<int>(vexel::PrintGetNumber(*event, "pageNumber", true).value_or(0));
      if (id == "BeginPage") {
        if (page) PDPageRelease(page);
        // The sheet number counts from 0 within the range: with first at 3, sheet 0 is page index
        // 2, labelled "3".
        page = PDDocAcquirePage(doc, first - 1 + sheet);
        geometry = PageGeometry(page);
        Ref<vexel::ValueDict> params = vexel::CreateDefaultPrintPageParams();
        vexel::ValueDict& media = vexel::PrintEnsureDict(*params, "Media");
        vexel::PrintPutNumber(media, "Width", geometry.width);
        vexel::PrintPutNumber(media, "Height", geometry.height);
        vexel::PrintPutSwitch(media, "EmitSetPageDevice", false);
        vexel::PrintPutString(*params, "PageLabel", std::to_string(first + sheet));
        session->SetPrintPageParams(params);
      } else if (id == "DrawPage") {
        auto* port = static_cast<vexel::PrintPort*>(vexel::PrintGetPointer(*event, "targetPort"));
        // Uses the geometry that the BeginPage event worked out for this sheet.
        port->SetMatrix(geometry.to_sheet);
        const DrawRequest request{
            .options = DrawOptions::FromFlags(kPDDrawForPrinting | kPDDrawForPostScript |
                                              kPDDrawEmitUnicode | kPDDrawNoRetainedTree)};
        Try([&] { PDPageDrawToPort(page, *port, request); });
      } else if (id == "Error") {
        ReportFailure("the print session reported an error");
        return;
      }
    }
    // Opened after the event loop, so an error reported by the session leaves an existing output
    // file as it was.
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) {
      ReportFailure("cannot write " + out);
      return;
    }
    const Bytes& bytes = output->bytes();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so that it also runs after a short write, and it is
    // checked because buffered bytes may fail to reach the disk only then.
    if (std::fclose(file) != 0 || !written) {
      ReportFailure("cannot write " + out);
      return;
    }
    status = kExitDone;
  });
  if (error != kNoError) {
    char message[256] = {};
    KSGetErrorString(error, message, sizeof message);
    ReportFailure(std::string(message) + " (0x" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", error);
      return std::string(hex);
    }() + ")");
    return kExitFailed;
  }
  return status;
}

}  // namespace

int RunPs(const std::vector<std::string>& words) {
  const Arguments arguments(words, {"--binary", "--eps", "--no-fonts"}, {"--pages", "--level"});
  if (!arguments.Valid() || arguments.Operands().size() != 2) return kExitUsage;
  int first = 1, last = -1, level = 3;
  if (const std::string* pages = arguments.Value("--pages")) {
    // Both numbers are required: "2-5" gives 2 and 5, while "3" alone is a usage error.
    if (std::sscanf(pages->c_str(), "%d-%d", &first, &last) != 2) return kExitUsage;
  }
  // Text that is no number becomes 0 here and is turned down by the check that follows.
  if (const std::string* given = arguments.Value("--level")) level = std::atoi(given->c_str());
  if (level != 2 && level != 3) return kExitUsage;
  ZolfInitData data{.size = sizeof(ZolfInitData)};
  if (ZolfInit(&data) != kNoError) {
    ReportFailure("the library does not start");
    return kExitFailed;
  }
  const int status =
      Print(arguments.Operands()[0], arguments.Operands()[1], first, last, level,
            arguments.Has("--binary"), arguments.Has("--eps"), !arguments.Has("--no-fonts"));
  ZolfTerm();
  return status;
}

}  // namespace zolf::inspect
