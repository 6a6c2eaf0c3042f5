/*
 * Turns images, page containers and structure elements into image data, either as an open stream
 * or as a file embedded in the document. The extension of the format name picks the route: a
 * raster picture, an SVG file or nothing. Drawing code here writes to a file, so each result goes
 * through a short-lived scratch file and is read back as bytes. The two embedding routes catch
 * errors, log them and return the null object, while DVOpenImageData lets them pass to its caller.
 */
#include "dynamic_view/html/image_files.h"

#include <atomic>
#include <optional>

#include "content/svg/svg_content.h"
#include "description/document_wrapper.h"
#include "description/elements.h"
#include "description/image.h"
#include "description/structure/structure_nodes.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/figures.h"
#include "dynamic_view/html/locators.h"
#include "dynamic_view/html/page_rasterizer.h"
#include "runtime/error.h"
#include "runtime/function_ref.h"
#include "zolf/atom.h"
#include "zolf/attachments.h"
#include "zolf/content_elements.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/page_content.h"

namespace zolf::dynamic_view {
namespace {

// Gives each scratch file its own name, also when several threads make one at the same time.
std::atomic<uint32_t> scratch_serial{0};

// The text library hands out a copy that must be freed with KSfree, so it is moved into a string
// first. A null text gives an empty string.
std::string Utf8(KSText text) {
  if (!text) return {};
  char* bytes = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string out = bytes ? bytes : "";
  KSfree(bytes);
  return out;
}

// A null target is allowed, which lets callers pass on an optional output unchecked.
void SetUtf8(KSText text, const std::string& utf8) {
  if (text) KSTextSetSizedUnicode(text, utf8.data(), kKSUTF8, static_cast<int32_t>(utf8.size()));
}

std::string NameOf(CosObj value) {
  if (CosObjGetType(value) != kCosName) return {};
  const char* text = KSAtomGetString(CosNameValue(value));
  return text ? text : "";
}

// What `write` puts into a scratch file of the RAM file system; nothing when the file cannot be
// made. The file is gone afterwards, also when `write` raises.
std::optional<std::string> WrittenBytes(FunctionRef<void(KSFile)> write) {
  KSFileSys file_sys = TempFileSys();
  if (!file_sys) file_sys = KSGetRamFileSys();
  const std::string name = "DVscratch-" + std::to_string(scratch_serial.fetch_add(1));
  KSPathName path =
      KSFileSysCreatePathName(file_sys, KSAtomFromString("Cstring"), name.c_str(), nullptr);
  if (!path) return std::nullopt;
  // Scope exits run in reverse order, so the file opened below is closed before it is removed and
  // its path released.
  const ScopeExit release([&] {
    KSFileSysRemove(file_sys, path);
    KSFileSysReleasePathName(file_sys, path);
  });
  KSFile file = nullptr;
  if (KSFileSysOpenFile(file_sys, path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file) !=
          kNoError ||
      !file) {
    return std::nullopt;
  }
  const ScopeExit close([&] { KSFileClose(file); });
  write(file);
  // An empty file gives an empty string, not nullopt, and skips the read; a short read counts as
  // failure.
  std::string bytes(static_cast<size_t>(KSFileGetEOF64(file)), '\0');
  if (!bytes.empty() &&
      KSFileReadAtOffset(file, 0, bytes.data(), static_cast<int32_t>(bytes.size()), 0) !=
          static_cast<int32_t>(bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// A new embedded file in `doc` named after the format name.
CosObj EmbeddedFile(CosDoc doc, const std::string& bytes, const std::string& name,
                    const std::string& mime) {
  KSStm stream = OpenBytesStream(bytes);
  const ScopeExit close([&] { KSStmClose(stream); });
  // An empty type is passed as null, so that no empty MIME type is handed over.
  return PDFileAttachmentNewFromStream(doc, stream, name.c_str(),
                                       mime.empty() ? nullptr : mime.c_str(), nullptr, nullptr,
                                       nullptr, 0, kCosNullObj, nullptr, nullptr, nullptr);
}

bool IsRaster(const std::string& extension) {
  return extension == "jpeg" || extension == "jpg" || extension == "png" || extension == "gif";
}

// Callers check IsRaster first, so the fallback is reached only for "png".
uint32_t RasterFormatOf(const std::string& extension) {
  if (extension == "jpeg" || extension == "jpg") return kRasterJPEG;
  if (extension == "gif") return kRasterGIF;
  return kRasterPNG;
}

// The default argument is evaluated at the call, so the log carries the caller's line and not this
// one.
void LogFailure(PDDoc doc, KSErrorCode code, int line = __builtin_LINE()) {
  if (code != kNoError) LogHandler(doc, code, line);
}

// Whether the stream's filters are DCTDecode alone.
bool OnlyDCT(CosObj image) {
  const CosObj dict = CosStreamDict(image);
  if (NameOf(CosDictGet(dict, KSAtomFromString("Subtype"))) != "Image") return false;
  const CosObj filter = CosDictGet(dict, KSAtomFromString("Filter"));
  if (CosObjGetType(filter) == kCosName) return NameOf(filter) == "DCTDecode";
  // Without a filter, or with an empty array, the stored bytes are not JPEG data and the image has
  // to be encoded.
  if (CosObjGetType(filter) != kCosArray || CosArrayLength(filter) == 0) return false;
  for (int32_t i = 0; i < CosArrayLength(filter); ++i) {
    if (NameOf(CosArrayGet(filter, i)) != "DCTDecode") return false;
  }
  return true;
}

}  // namespace

// The last dot counts: "fig.1.png" gives "png" and image/png. A name without a dot gives an empty
// extension, and the type is set only for the raster formats, so otherwise it keeps the caller's
// value. The comparison is case-sensitive; a caller that must accept "PNG" lowers the name first.
std::string DVImageFormatInfo(std::string_view format, std::string& mime) {
  const size_t dot = format.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string extension(format.substr(dot + 1));
  if (extension == "jpeg" || extension == "jpg") mime = "image/jpeg";
  if (extension == "png") mime = "image/png";
  if (extension == "gif") mime = "image/gif";
  return extension;
}

// Returns null for anything but a stream object and when no bytes come out. The type is set only
// once there is data to go with it, or the stored JPEG is about to be opened. The caller owns the
// returned stream.
KSStm DVOpenImageData(KSText format, CosObj image, KSText mime) {
  if (CosObjGetType(image) != kCosStream) return nullptr;
  KSText lowered = KSTextNew();
  const ScopeExit destroy([&] { KSTextDestroy(lowered); });
  // A null format leaves the text empty, and so the extension too.
  if (format) KSTextCopy(lowered, format);
  KSTextFilter(lowered, kKSTextFilterLowerCase);
  std::string type;
  const std::string extension = DVImageFormatInfo(Utf8(lowered), type);
  if ((extension == "jpeg" || extension == "jpg") && OnlyDCT(image)) {
    SetUtf8(mime, type);
    // The stored bytes are a JPEG file already.
    return CosStreamOpenStm(image, kCosOpenUnfiltered);
  }
  description::CPDFImage read(image);
  const std::optional<std::string> bytes =
      WrittenBytes([&](KSFile file) { CPDFPageRasterizer::WriteImage(read, file, extension); });
  if (!bytes || bytes->empty()) return nullptr;
  SetUtf8(mime, type);
  return OpenBytesStream(*bytes);
}

CosObj PDAlternatesContentToImageFile(PDEObject element, PDPage page, KSText format) {
  return PDAlternatesContentToImageFileEx(element, page, format, kCosNullObj);
}

// Only containers are taken, and the last argument is ignored. As an example, "fig.jpg" is drawn
// as a raster picture, "fig.svg" or plain "fig" becomes SVG, and "fig.bmp" gives the null object.
// The result is assigned last, so an error on the way leaves it null.
CosObj PDAlternatesContentToImageFileEx(PDEObject element, PDPage page, KSText format, CosObj) {
  CosObj result = kCosNullObj;
  if (!element || !page || PDEObjectGetType(element) != kPDEContainer) return result;
  const PDDoc doc = PDPageGetDoc(page);
  LogFailure(doc, Try([&] {
               const std::string name = Utf8(format);
               std::string mime;
               const std::string extension = DVImageFormatInfo(name, mime);
               const auto container = reinterpret_cast<PDEContainer>(element);
               std::optional<std::string> bytes;
               if (IsRaster(extension)) {
                 const description::CPDFContainerElement held(container, page);
                 // The rasterizer takes a group, so the container is wrapped as the sole element
                 // of a new one.
                 description::CPDFElementGroup group(static_cast<PDEContent>(nullptr), page);
                 group.AddElement(held);
                 // The options keep a pointer to the record, so it is declared first and outlives
                 // them.
                 GraphicsContextRecord record;
                 CPDFPageRenderOptions options(&record);
                 options.format = RasterFormatOf(extension);
                 bytes = WrittenBytes([&](KSFile file) {
                   CPDFPageRasterizer::RasterizeElementGroup(group, file, options);
                 });
               } else if (extension == "svg" || extension.empty()) {
                 const Ref<_t_PDESVGContent> svg = PDEContainerToSVGContent(*container);
                 if (!svg) return;
                 bytes =
                     WrittenBytes([&](KSFile file) { PDESVGContentWriteToFile(*svg, file, 0); });
                 // DVImageFormatInfo knows no SVG type, so it is set here, which also covers a
                 // name without an extension.
                 mime = "image/svg+xml";
               } else {
                 return;
               }
               if (bytes && !bytes->empty()) {
                 result = EmbeddedFile(PDDocGetCosDoc(doc), *bytes, name, mime);
               }
             }));
  return result;
}

// Draws the page content below a structure element as one picture. The element must be a
// dictionary in a document that has a PDDoc; otherwise the result is null.
CosObj RavloStructElemToImageFile(CosObj element, KSText format) {
  CosObj result = kCosNullObj;
  if (CosObjGetType(element) != kCosDict) return result;
  const CosDoc cos_doc = CosObjGetDoc(element);
  const PDDoc doc = PDDocFromCosDoc(cos_doc);
  if (!doc) return result;
  LogFailure(
      doc, Try([&] {
        const description::CPDFStructureElement node(doc, element);
        const std::string name = Utf8(format);
        std::string mime;
        const std::string extension = DVImageFormatInfo(name, mime);
        std::vector<uint32_t> pages;
        ElementGroups groups;
        // Keeps the marked content, and with it the page content, alive while the group is drawn
        // below.
        std::vector<StructurePtr> held;
        const auto kid_at = [](const description::CPDFStructure& parent, int32_t index) {
          return description::KidOrNone(parent, index);
        };
        CollectPageGroups(node, 0, node.GetNumKids(), kid_at, pages, groups, held);
        // One picture can cover one page only: an element whose content runs over two pages yields
        // two groups and no file. Nor does a group that covers no area.
        if (groups.size() != 1 ||
            description::CPDFFixedRect::IsEmpty(groups.front()->GetBounds())) {
          return;
        }
        description::CPDFElementGroup& group = *groups.front();
        std::optional<std::string> bytes;
        if (extension == "svg" || extension.empty()) {
          // The SVG conversion needs a container, which a group is not. The group is therefore
          // drawn onto a page of a temporary document, and that page's content is put into a new
          // Figure container. The scope exits then release the figure, the content and the page in
          // that order, before the temporary document goes.
          description::CPDFDoc scratch;
          group.DrawToNewPage(scratch, false);
          PDPage page = CPDFPageRasterizer::AcquirePageQuietly(scratch.Doc(), 0);
          if (!page) return;
          const ScopeExit release_page([&] { PDPageRelease(page); });
          const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
          const ScopeExit release_content([&] { PDPageReleasePDEContent(page, nullptr); });
          const PDEContainer figure = PDEContainerCreate(KSAtomFromString("Figure"), nullptr, true);
          const ScopeExit release_figure([&] { PDERelease(reinterpret_cast<PDEObject>(figure)); });
          PDEContainerSetContent(figure, content);
          const Ref<_t_PDESVGContent> svg = PDEContainerToSVGContent(*figure);
          // Nothing to convert is a failure, with the bare code 13 that hosts of this entry know:
          // the result stays null.
          constexpr KSErrorCode kNothingToConvert = 13;
          // Raised rather than returned, so the failure is logged; the container route above
          // returns quietly in the same case.
          if (!svg) Raise(kNothingToConvert);
          bytes = WrittenBytes([&](KSFile file) { PDESVGContentWriteToFile(*svg, file, 0); });
          mime = "image/svg+xml";
        } else if (IsRaster(extension)) {
          GraphicsContextRecord record;
          CPDFPageRenderOptions options(&record);
          options.format = RasterFormatOf(extension);
          bytes = WrittenBytes([&](KSFile file) {
            CPDFPageRasterizer::RasterizeElementGroup(group, file, options);
          });
        } else {
          // No picture is made in another format, so nothing is embedded.
          return;
        }
        if (bytes) result = EmbeddedFile(cos_doc, *bytes, name, mime);
      }));
  return result;
}

}  // namespace zolf::dynamic_view
