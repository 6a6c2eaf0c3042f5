/*
 * Turns images and drawn content of a tagged document into img elements of the index page, each
 * backed by a package file. The three writers follow one pattern: take the next image number, make
 * a path from the name, hand a locator to the converter, then set the attributes and write the
 * tags. They differ in the source of the file: a stored image, an SVG written here, or a group to
 * be rendered. CollectPageGroups and FindSoleImage prepare their input, by gathering content page
 * by page and by spotting content that is just one image.
 */
#include "dynamic_view/html/figures.h"

#include <set>

#include "content/svg/svg_content.h"
#include "description/formatting.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/locators.h"
#include "dynamic_view/html/page_rasterizer.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/atom.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/file.h"
#include "zolf/text.h"

namespace zolf::dynamic_view {

// The length comes from the Cos call, so zero bytes inside the string are kept. The copy belongs
// to this function and is freed once `out` holds the bytes.
std::string StringBytes(CosObj value) {
  if (CosObjGetType(value) != kCosString) return {};
  int32_t length = 0;
  char* bytes = CosCopyStringValue(value, &length);
  std::string out = bytes && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : "";
  KSfree(bytes);
  return out;
}

// Converts PDF text to UTF-8. The result is read as a zero-terminated string, so a text with a
// zero character inside ends there.
std::string TextOf(CosObj value) {
  const std::string bytes = StringBytes(value);
  if (bytes.empty()) return {};
  KSText text = KSTextFromSizedPDText(bytes.data(), static_cast<int32_t>(bytes.size()));
  char* utf8 = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string out = utf8 ? utf8 : "";
  KSfree(utf8);
  KSTextDestroy(text);
  return out;
}

namespace {

using description::CPDFContainerElement;
using description::CPDFElement;
using description::CPDFElementGroup;
using description::CPDFFixedRect;
using description::CPDFStructureContent;

// 110/72: the page's points become the image's CSS pixels at 110 pixels per inch.
constexpr double kImageSizeFactor = 1.5277778;

constexpr const char* kRasterizedClass = "VRNL_CM_rasterizedContent";
constexpr const char* kVectorizedClass = "VRNL_CM_vectorizedContent";

// Runs an image handler: a stop requested by the page's reader passes on, any other failure is
// logged and leaves no image in the page.
template <class Body>
bool Handled(Structure2HTML& converter, Body&& body, int line = __builtin_LINE()) {
  // `line` defaults to the line of the caller, so the log points at the image routine and not at
  // this helper.
  const KSErrorCode code = Try(body);
  if (code == kNoError) return true;
  if (code == kErrUserStop) Raise(code);
  LogHandler(converter.doc(), code, line);
  return false;
}

// A 16.16 number to the nearest whole one, halves upwards.
int32_t Rounded(int64_t fixed) { return static_cast<int32_t>((fixed + 0x8000) >> 16); }

// Writes the element at once, so every attribute has to be set before the call. An img without
// text or children closes itself in the start tag, and the other two parts then add nothing.
void WriteImageTags(Structure2HTML& converter, const dom::NodePtr& image) {
  HTMLWriter& writer = converter.writer();
  writer.WriteStartTag(image);
  writer.WriteText(image);
  writer.WriteEndTag(image);
}

dom::NodePtr AppendImage(const dom::NodePtr& element, const std::string& lang) {
  const dom::NodePtr image = dom::Node::AppendChild(element, "img", "");
  if (!lang.empty()) image->SetAttribute("lang", lang);
  return image;
}

// As an image XObject suits JPEG: three components of a known depth outside Lab, placed without
// rotation, skew or flip. An inline image carries no mask of its own.
bool InlineSuitsJPEG(const CPDFElement& image) {
  const description::CPDFImageElement element(image);
  const PDEImageAttrs attrs = element.GetAttrs();
  const PDEColorSpace space = element.GetColorSpace();
  // The null test comes first because the other calls need a colour space. A depth of 0 counts as
  // unknown and rules JPEG out.
  if (!space || PDEColorSpaceGetNumComps(space) != 3 || attrs.bits_per_component == 0 ||
      PDEColorSpaceGetName(space) == KSAtomFromString("Lab")) {
    return false;
  }
  KSFixedMatrix matrix;
  PDEElementGetMatrix(reinterpret_cast<PDEElement>(image.GetPDEElement()), &matrix);
  KSFixed scale_x = 0, scale_y = 0, rotation = 0, skew = 0;
  // A flip shows up as a negative scale, so the signs are tested along with rotation and skew.
  description::DecomposeMatrix(matrix, scale_x, scale_y, rotation, skew, description::kXAxisFirst);
  return rotation == 0 && skew == 0 && scale_x >= 0 && scale_y >= 0;
}

}  // namespace

// Looks only at the direct parent, not at elements further up. The result is empty when that
// parent is the root or has no Alt string.
std::string AltOfParent(const CPDFStructureContent& node) {
  const std::shared_ptr<description::CPDFStructure> parent = node.GetParent();
  if (!parent || parent->GetNodeKind() != description::CPDFStructure::kElement) return {};
  const CosObj dict = parent->GetDictionary();
  if (CosObjGetType(dict) != kCosDict) return {};
  return TextOf(CosDictGet(dict, KSAtomFromString("Alt")));
}

std::string LangOf(const CPDFStructureContent& node) {
  if (!node.HasLanguage()) return {};
  std::string lang;
  return node.GetLanguage().GetUTF8(lang);
}

// `pages` and `groups` run in parallel: `groups[i]` holds the content of page `pages[i]`, in order
// of first appearance. Content on pages 4, 5 and 4 gives pages 4 and 5, with two elements in the
// first group. Both vectors must be passed on unchanged between calls.
void AddToPageGroups(const CPDFContainerElement& container, std::vector<uint32_t>& pages,
                     ElementGroups& groups) {
  const PDPage page = container.GetPage();
  if (!page) return;
  // Measured here: the walk's marked content leaves its bounds unmeasured.
  const CPDFContainerElement measured(container.GetContainer(), page);
  const uint32_t number = static_cast<uint32_t>(PDPageGetNumber(page));
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] == number) {
      groups[i]->AddElement(measured);
      return;
    }
  }
  // Starts as an empty group tied to the page. Both pushes below belong together, since the search
  // above uses one index for the two vectors.
  auto group = std::make_shared<CPDFElementGroup>(static_cast<PDEContent>(nullptr), page);
  group->AddElement(measured);
  pages.push_back(number);
  groups.push_back(std::move(group));
}

namespace {

// Walks the kids from `first` up to but not including `end`; the range applies to the top level,
// and each element below is walked whole. `held` keeps the content nodes alive for as long as the
// caller keeps the vector.
void Collect(const description::CPDFStructure& node, int32_t first, int32_t end, KidAccess kid_at,
             std::vector<uint32_t>& pages, ElementGroups& groups, std::vector<StructurePtr>& held,
             std::set<uint32_t>& seen, int depth) {
  // Content nested deeper than the limit is left out without an error.
  if (depth >= limits::kHtmlTranslationDepth) return;
  for (int32_t i = first; i < end; ++i) {
    const StructurePtr kid = kid_at(node, i);
    if (!kid) continue;
    if (kid->GetNodeKind() == description::CPDFStructure::kElement) {
      // A damaged tree can hold an element twice, or loop.
      const uint32_t id = CosObjGetID(kid->GetDictionary());
      // `seen` covers the whole walk, not just the current branch, so a repeated element counts
      // where it is met first. An element with id 0 cannot be told apart this way, and for it only
      // the depth limit ends a loop.
      if (id != 0 && !seen.insert(id).second) continue;
      Collect(*kid, 0, kid->GetNumKids(), kid_at, pages, groups, held, seen, depth + 1);
    } else if (kid->GetNodeKind() == description::CPDFStructure::kContent) {
      const auto container = kid->GetContentElement();
      if (!container) continue;
      held.push_back(kid);
      AddToPageGroups(*container, pages, groups);
    }
  }
}

}  // namespace

// Adds to the caller's vectors without clearing them. The set of seen elements is new for each
// call, so two calls over the same element collect it twice.
void CollectPageGroups(const description::CPDFStructure& node, int32_t first, int32_t end,
                       KidAccess kid_at, std::vector<uint32_t>& pages, ElementGroups& groups,
                       std::vector<StructurePtr>& held) {
  std::set<uint32_t> seen;
  Collect(node, first, end, kid_at, pages, groups, held, seen, 0);
}

// `node` may be null for an image met outside the structure's content; the lang attribute is then
// left off and the alt text is empty.
void TranslateImage(Structure2HTML& converter, const CPDFElement& image,
                    const CPDFStructureContent* node, const dom::NodePtr& element) {
  Handled(converter, [&] {
    const description::CPDFImageElement image_element(image);
    const std::shared_ptr<description::CPDFImage> read = image_element.GetImage();
    // An inline image has no stream to write its file from: its file is the image drawn alone.
    CPDFElementGroup drawn(static_cast<PDEContent>(nullptr), image.GetPage());
    // Tested before the element is appended and a number is taken, so an inline image without area
    // leaves nothing behind.
    if (!read) {
      drawn.AddElement(image);
      if (CPDFFixedRect::IsEmpty(drawn.GetBounds())) return;
    }
    const dom::NodePtr made = AppendImage(element, node ? LangOf(*node) : std::string());
    const bool jpeg = read ? CPDFPageRasterizer::SuitsJPEG(*read) : InlineSuitsJPEG(image);
    const std::string name = converter.NextImageName(jpeg ? "jpg" : "png");
    KSPathName path = converter.MakePath(name);
    // Gives the path back on every way out, a raised error included, so it must stay valid until
    // the locator has been made.
    const ScopeExit release([&] {
      if (path) KSFileSysReleasePathName(TempFileSys(), path);
    });
    if (read) {
      converter.AddLocator(new DVResourceLocatorImage(name, path, image_element));
    } else {
      CPDFPageRenderOptions options(converter.render_context());
      // Has to agree with the extension chosen above, since the same `jpeg` flag named the file.
      if (jpeg) options.format = kRasterJPEG;
      converter.AddLocator(new DVResourceLocatorImageGroup(name, path, drawn, options));
    }
    // The edges are scaled first and the difference is rounded last. A width of 72 points comes
    // out just under 110 in 16.16 numbers, and Rounded makes it 110 where cutting off would give
    // 109. The 64-bit values keep the subtraction from overflowing.
    const KSFixed factor = FloatToKSFixed(kImageSizeFactor);
    const KSFixedRect& bounds = image.GetBounds();
    const int64_t left = KSFixedMul(bounds.left, factor), right = KSFixedMul(bounds.right, factor);
    const int64_t top = KSFixedMul(bounds.top, factor), bottom = KSFixedMul(bounds.bottom, factor);
    made->SetAttribute("src", name);
    made->SetAttribute("width", std::to_string(Rounded(right - left)));
    made->SetAttribute("height", std::to_string(Rounded(top - bottom)));
    made->SetAttribute("alt", node ? AltOfParent(*node) : std::string());
    WriteImageTags(converter, made);
  });
}

// Returns false when there is nothing to show as a vector image, such as empty bounds or content
// without an SVG form, and the caller then has to deal with the content itself.
bool VectorizeContainer(Structure2HTML& converter, const CPDFContainerElement& container,
                        const CPDFStructureContent* node, const dom::NodePtr& element) {
  bool handled = false;
  // A failure at any step is no image, so that the caller draws the content instead.
  const bool finished = Handled(converter, [&] {
    const CPDFElementGroup group(container.GetContainer(), container.GetPage());
    if (CPDFFixedRect::IsEmpty(group.GetBounds())) return;
    const PDEContainer handle = container.GetContainer();
    if (!handle) return;
    const Ref<_t_PDESVGContent> svg = PDEElementToSVGContent(*handle, nullptr);
    if (!svg) return;
    handled = true;
    const std::string name = converter.NextImageName("svg");
    KSPathName path = converter.MakePath(name);
    if (!path) return;
    const ScopeExit release([&] { KSFileSysReleasePathName(TempFileSys(), path); });
    KSFile file = nullptr;
    if (KSFileSysOpenFile(TempFileSys(), path, kKSFileRead | kKSFileWrite | kKSFileCreate, &file) !=
            kNoError ||
        !file) {
      return;
    }
    {
      // The inner block closes the file before the locator is announced, so a client that reads it
      // at once finds it fully written.
      const ScopeExit close([&] { KSFileClose(file); });
      PDESVGContentWriteToFile(*svg, file, 0);
    }
    converter.AddLocator(new DVResourceLocatorTempFile(name, path));
    const dom::NodePtr made = AppendImage(element, node ? LangOf(*node) : std::string());
    made->SetAttribute("class", kVectorizedClass);
    made->SetAttribute("data-dpi", std::to_string(converter.raster_dpi()));
    made->SetAttribute("alt", node ? AltOfParent(*node) : std::string());
    made->SetAttribute("src", name);
    WriteImageTags(converter, made);
  });
  // `handled` may already be set when a later step raises an error; `finished` is then false and
  // the result with it.
  return finished && handled;
}

// Takes the language and the alt text as strings because a group can gather content of many nodes,
// with no single one to ask.
void RasterizeGroup(Structure2HTML& converter, const CPDFElementGroup& group,
                    const std::string& lang, const std::string& alt, const dom::NodePtr& element) {
  Handled(converter, [&] {
    // Leaving here keeps an empty group from using up an image number.
    if (CPDFFixedRect::IsEmpty(group.GetBounds())) return;
    const dom::NodePtr made = AppendImage(element, lang);
    const std::string name = converter.NextImageName("png");
    KSPathName path = converter.MakePath(name);
    const ScopeExit release([&] {
      if (path) KSFileSysReleasePathName(TempFileSys(), path);
    });
    // The format stays as the options set it, unlike in TranslateImage, and the name is a PNG one
    // in every case.
    const CPDFPageRenderOptions options(converter.render_context());
    converter.AddLocator(new DVResourceLocatorImageGroup(name, path, group, options));
    made->SetAttribute("class", kRasterizedClass);
    made->SetAttribute("data-dpi", std::to_string(converter.raster_dpi()));
    made->SetAttribute("alt", alt);
    made->SetAttribute("src", name);
    WriteImageTags(converter, made);
  });
}

// Goes down through containers as long as each level holds exactly one element. A container in a
// container around one image yields that image; an image with a path beside it yields null, as
// does nesting beyond the limit. The caller owns the returned element.
std::unique_ptr<CPDFElement> FindSoleImage(const CPDFElementGroup& group) {
  const CPDFElementGroup* at = &group;
  std::unique_ptr<CPDFElementGroup> inner;
  for (int depth = 0; depth < limits::kContentNesting; ++depth) {
    if (at->Elements().size() != 1) return nullptr;
    const CPDFElement& only = at->Elements().front();
    if (only.GetType() == kPDEImage) return std::make_unique<CPDFElement>(only);
    if (only.GetType() != kPDEContainer) return nullptr;
    // `only` lives in the group that `inner` holds from the second level on. The new group is
    // built in full before the assignment frees the old one, and `only` must not be used after
    // that.
    inner = std::make_unique<CPDFElementGroup>(reinterpret_cast<PDEContainer>(only.GetPDEElement()),
                                               only.GetPage());
    at = inner.get();
  }
  return nullptr;
}

}  // namespace zolf::dynamic_view
