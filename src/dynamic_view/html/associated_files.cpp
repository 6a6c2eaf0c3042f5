/*
 * Chooses by MIME type how one associated file enters the page: as markup copied in, as an element
 * that refers to it, or not at all. Embedded files that are referred to are also registered with
 * the converter as resources. The result tells the caller whether the file replaces the node's
 * content, so a style sheet or script can be written and still give false. The order of the type
 * tests matters, because the head resources test stops only the types handled after it.
 */
#include "dynamic_view/html/associated_files.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "document/preferences.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/html_writer.h"

namespace zolf::dynamic_view {

using description::CPDFStructure;

namespace {

// The first four numbers of a box's text, as a text stream extracts them: blanks are skipped,
// and a text that is no number ends the reading with 0 for the rest.
std::array<double, 4> BoxNumbers(std::string_view text) {
  std::array<double, 4> numbers{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (double& number : numbers) {
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) ++at;
    // from_chars takes no leading plus sign, so it is skipped here.
    if (at < end && *at == '+') ++at;
    const auto done = std::from_chars(at, end, number);
    // On failure from_chars leaves the number untouched, so it keeps its 0: "10 x" gives 10, 0, 0,
    // 0.
    if (done.ec != std::errc()) break;
    at = done.ptr;
  }
  return numbers;
}

// Rounded down, within 32 bits.
int32_t WholePart(double value) {
  // The negated comparisons also catch a value that is not a number, which gives INT32_MIN;
  // converting it to an integer would be undefined. Otherwise -1.5 gives -2.
  if (!(value > INT32_MIN)) return INT32_MIN;
  if (!(value < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(std::floor(value));
}

}  // namespace

bool TranslateAssociatedFile(Structure2HTML& converter, const CPDFStructure& node,
                             const description::CPDFFileAttachment& file,
                             const dom::NodePtr& element) {
  HTMLWriter& writer = converter.writer();
  const std::string name = file.GetFileName();
  std::string mime;
  // A file given by URL has its type worked out from the extension of its name; an embedded one
  // states its own.
  const bool by_url = file.IsURLReference();
  if (by_url) {
    std::string lowered;
    // The lowered and trimmed copy serves the tests only; the page gets the name as it was
    // written.
    for (const char c : name) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const size_t first = lowered.find_first_not_of(' ');
    // A name of blanks alone finds no first character, and substr would throw on that position.
    lowered = first == std::string::npos ? "" : lowered.substr(first);
    while (!lowered.empty() && lowered.back() == ' ') lowered.pop_back();
    if (lowered.starts_with("file:")) return false;
    // A name without an extension has no known type.
    mime = converter.MimeType(FileExtension(lowered));
    if (mime.empty()) return false;
  } else {
    mime = file.GetMIMEType();
  }
  auto announce = [&](const std::string& resource) {
    // Only an embedded file is registered; one given by URL stays where its address points.
    if (by_url) return;
    converter.AddObjectResource(resource, file.GetCosObj());
  };
  auto verbatim = [&](const dom::NodePtr& parent, std::string markup) {
    const dom::NodePtr node = dom::Node::AppendChild(parent, "BOGUS", "");
    // The markup is handed over as finished text, so whoever builds it from a name has to escape
    // the name first, as the picture branch does.
    node->SetVerbatim(std::move(markup));
    writer.WriteElement(node);
  };
  if (mime == "application/mathml+xml") {
    // Browsers show MathML themselves: the formula script comes only from a host that named it
    // with its integrity hash.
    if (const auto [address, integrity] = FormulaScript();
        !converter.math_written() && !address.empty()) {
      // Written ahead of the first formula only, since set_math_written below turns the test off
      // for later ones. Without an address the formula is still written, just with no script.
      const dom::NodePtr script = dom::Node::AppendChild(element, "script", "\t");
      script->SetAttribute("type", "application/javascript");
      script->SetAttribute("src", address);
      script->SetAttribute("integrity", integrity);
      script->SetAttribute("crossorigin", "anonymous");
      writer.WriteElement(script);
    }
    std::string contents;
    file.GetContents(contents);
    verbatim(element, std::move(contents));
    converter.set_math_written();
    return true;
  }
  if (mime == "image/svg+xml") {
    const std::string resource = "images/" + name;
    announce(resource);
    const dom::NodePtr image = dom::Node::AppendChild(element, "img", "");
    image->SetAttribute("src", resource);
    if (const std::string* box = element->FindAttribute("BBox"); box && !box->empty()) {
      // "[x1 y1 x2 y2]" in points, shown at the raster resolution.
      const std::array<double, 4> corners = BoxNumbers(std::string_view(*box).substr(1));
      // At a raster resolution of 144 the scale is 2, so "[0 0 72 36]" gives a width of 144 and a
      // height of 72. The first bracket is cut off above, and the closing one ends the fourth
      // number.
      const double scale = Prefs().raster_dpi / 72.0;
      image->SetNumberAttribute("width", WholePart((corners[2] - corners[0]) * scale), "");
      image->SetNumberAttribute("height", WholePart((corners[3] - corners[1]) * scale), "");
    }
    writer.WriteElement(image);
    return true;
  }
  // With head resources these types are left out of the body and the node keeps its own content.
  // MathML and SVG were dealt with above and pictures come below, so they are not affected.
  if (converter.head_resources() &&
      (mime == "text/css" || mime == "application/javascript" ||
       mime == "application/x-javascript" || mime == "text/javascript" || mime == "text/html" ||
       mime == "application/xhtml+xml")) {
    return false;
  }
  if (mime == "text/css") {
    announce(name);
    const dom::NodePtr link = dom::Node::AppendChild(element, "link", "");
    link->SetAttribute("rel", "stylesheet");
    link->SetAttribute("type", "text/css");
    link->SetAttribute("href", name);
    writer.WriteElement(link);
    // The link adds to the page but does not stand for the node, whose content is still to be
    // translated.
    return false;
  }
  if (mime == "application/javascript" || mime == "application/x-javascript" ||
      mime == "text/javascript") {
    announce(name);
    const dom::NodePtr script = dom::Node::AppendChild(element, "script", "");
    script->SetAttribute("src", name);
    writer.WriteElement(script);
    return false;
  }
  if (mime == "image/jpeg" || mime == "image/png" || mime == "image/x-png" || mime == "image/gif") {
    const std::string resource = "images/" + name;
    announce(resource);
    // The picture is registered in either case, but only the relationship "Alternative" lets it
    // take the node's place.
    if (file.GetRelationship() != "Alternative") return false;
    verbatim(element, "<img src = \"" + dom::EscapeMarkup(resource) + "\">");
    return true;
  }
  if (mime == "text/html" || mime == "application/xhtml+xml") {
    // Reached only without head resources; the file's whole contents then stand for the node.
    std::string contents;
    file.GetContents(contents);
    verbatim(element, std::move(contents));
    (void)node;
    return true;
  }
  // A type that none of the branches knows writes nothing and leaves the node's content in use.
  return false;
}

}  // namespace zolf::dynamic_view
