// zolf-inspect svg: a page's content, read into elements and wrapped in one container, as an SVG
// document.
#include <cstdio>
#include <string>

#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/path.h"
#include "content/reader/parse_content.h"
#include "content/svg/svg_content.h"
#include "inspect/command.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/document.h"
#include "zolf/errors.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"
#include "zolf/page.h"

namespace zolf::inspect {

// Parses one page's content into elements, puts them in a single container and converts that
// container to SVG, framed by the crop box. With paths alone wanted, KeepPaths first builds a
// reduced content tree, and a different conversion call is used. The output file is opened after
// the conversion has succeeded, so a page that does not convert leaves it untouched. RunSvg
// validates the words before the library starts and stops it after Convert has released the page
// and document.
const char kSvgUsage[] =
    "       zolf-inspect svg FILE OUT --page N [--paths]\n"
    "Writes page N (from 1) of FILE as an SVG document framed by its crop box. --paths keeps only\n"
    "the paths, in their containers and with groups opened, and fails when they cannot convert;\n"
    "without it text, images and shadings take part, and a shading makes the exit 1.\n";

namespace {

// A new content of the paths of `content`: containers rebuilt around theirs, groups opened.
void KeepPaths(_t_PDEContent& content, _t_PDEContent& into) {
  const ContentDepth depth;
  for (int32_t i = 0; i < content.size(); ++i) {
    _t_PDEElement* element = content.Get(i);
    if (!element) continue;
    switch (element->GetType()) {
      case kPDEPath:
        into.Insert(into.size(), element);
        break;
      case kPDEGroup:
        // A group's paths go straight into the same target, which is how its level disappears.
        if (const Ref<_t_PDEContent> inner = element->GetContent()) KeepPaths(*inner, into);
        break;
      case kPDEContainer: {
        auto& source = static_cast<_t_PDEContainer&>(*element);
        const CosObj dict = source.GetCosObjValue();
        // Makes a new container with the source's tag, dictionary, inline flag and clip, and
        // leaves the parsed one unchanged. A container without paths is still kept, with empty
        // content.
        auto rebuilt = MakeRef<_t_PDEContainer>(source.tag, &dict, source.is_inline);
        auto kept = MakeRef<_t_PDEContent>();
        if (const Ref<_t_PDEContent> inner = source.GetContent()) KeepPaths(*inner, *kept);
        rebuilt->SetContent(kept.get());
        rebuilt->SetClip(source.clip());
        into.Insert(into.size(), rebuilt.get());
        break;
      }
      default:
        break;
    }
  }
}

KSPathName PathName(const std::string& path) {
  KSPathName name =
      KSFileSysCreatePathName(nullptr, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  Require(name != nullptr, kErrFileNotFound);
  return name;
}

int Convert(const std::string& in, const std::string& out, int32_t page_number, bool paths) {
  int status = kExitFailed;
  const KSErrorCode error = Try([&] {
    KSPathName in_name = PathName(in);
    const ScopeExit release_in([&] { KSFileSysReleasePathName(nullptr, in_name); });
    PDDoc doc = PDDocOpenEx(in_name, nullptr, nullptr, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    // The page count is known only once the document is open, so the upper bound is checked here
    // and not with the other words.
    if (page_number < 1 || page_number > PDDocGetNumPages(doc)) {
      ReportFailure("--page " + std::to_string(page_number) + " is no page of " + in);
      return;
    }
    PDPage page = PDDocAcquirePage(doc, page_number - 1);
    // Guards run in reverse order of declaration: the page is released, then the document closed,
    // then the path name released.
    const ScopeExit release_page([&] { PDPageRelease(page); });
    KSFixedRect crop{};
    PDPageGetCropBox(page, &crop);
    Ref<_t_PDEContent> content =
        PDEParseContent(PDPageGetCosObj(page), nullptr, nullptr, kReaderDefaultTextState);
    auto container = MakeRef<_t_PDEContainer>(KSAtomFromString("Figure"), nullptr, true);
    if (paths) {
      auto kept = MakeRef<_t_PDEContent>();
      KeepPaths(*content, *kept);
      content = kept;
    }
    container->SetContent(content.get());
    // The paths variant takes the reduced tree, the other the full one; a null result from either
    // ends the command before the output is opened.
    const Ref<_t_PDESVGContent> svg = paths ? PDEElementToSVGContent(*container, &crop)
                                            : PDEContainerToSVGContent(*container, &crop);
    if (!svg) {
      ReportFailure("the paths of page " + std::to_string(page_number) + " do not convert");
      return;
    }
    KSPathName out_name = PathName(out);
    const ScopeExit release_out([&] { KSFileSysReleasePathName(nullptr, out_name); });
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(nullptr, out_name, kKSFileWrite | kKSFileCreate, &file));
    int32_t result = 1;
    {
      // The inner block closes the file before the result is judged, so the document is complete
      // on disk even when the exit is 1.
      const ScopeExit close_file([&] { KSFileClose(file); });
      result = PDESVGContentWriteToFile(*svg, file, 0);
    }
    if (result != 0) {
      ReportFailure("page " + std::to_string(page_number) + " holds what SVG does not show");
      return;
    }
    status = kExitDone;
  });
  if (error != kNoError) {
    char message[256];
    KSGetErrorString(error, message, sizeof message);
    char code[32];
    std::snprintf(code, sizeof code, " (0x%08x)", error);
    ReportFailure(message + std::string(code));
    return kExitFailed;
  }
  return status;
}

}  // namespace

int RunSvg(const std::vector<std::string>& words) {
  const Arguments args(words, {"--paths"}, {"--page"});
  if (!args.Valid() || args.Operands().size() != 2 || !args.Has("--page")) return kExitUsage;
  const std::string& page = *args.Value("--page");
  char* end = nullptr;
  const long number = std::strtol(page.c_str(), &end, 10);
  // The end check turns down trailing text such as "12x", and the upper bound keeps the later cast
  // to int32_t from changing the value.
  if (page.empty() || *end != '\0' || number < 1 || number > 0x7FFFFFFF) return kExitUsage;
  ZolfInitData data{.size = sizeof(ZolfInitData)};
  if (ZolfInit(&data) != kNoError) {
    ReportFailure("the library does not start");
    return kExitFailed;
  }
  // Convert returns after its guards have run, so nothing it acquired is still held when the
  // library stops.
  const int status = Convert(args.Operands()[0], args.Operands()[1], static_cast<int32_t>(number),
                             args.Has("--paths"));
  ZolfTerm();
  return status;
}

}  // namespace zolf::inspect
