/*
 * Builds an XHTML page as a small node tree and sends it piece by piece to a file. The html
 * element, head and title are made at construction, and the page's first bytes leave then too;
 * later elements pass through the Write helpers, and Finish adds the closing tag. How bytes reach
 * the file is left to the virtual Write: one writer gathers them into large blocks, the other
 * hands each piece to a streaming writer. Style rules are merged on the side and must be read as
 * text before Finish, which drops them.
 */
#include "dynamic_view/html/html_writer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/bytes.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

namespace zolf::dynamic_view {
namespace {

// The names must stay sorted and lower case, because the lookup is a binary search. A name added
// here also needs the array size raised.
constexpr std::array<std::string_view, 121> kTags{
    "a",      "abbr",     "acronym",  "address",  "applet",   "area",     "article",  "aside",
    "audio",  "b",        "base",     "basefont", "bdi",      "bdo",      "big",      "blockquote",
    "body",   "br",       "button",   "canvas",   "caption",  "center",   "cite",     "code",
    "col",    "colgroup", "datalist", "dd",       "del",      "details",  "dfn",      "dialog",
    "dir",    "div",      "dl",       "dt",       "em",       "embed",    "fieldset", "figcaption",
    "figure", "font",     "footer",   "form",     "frame",    "frameset", "h1",       "h2",
    "h3",     "h4",       "h5",       "h6",       "head",     "header",   "hr",       "html",
    "i",      "iframe",   "img",      "input",    "ins",      "kbd",      "keygen",   "label",
    "legend", "li",       "link",     "main",     "map",      "mark",     "menu",     "menuitem",
    "meta",   "meter",    "nav",      "noframes", "noscript", "object",   "ol",       "optgroup",
    "option", "output",   "p",        "param",    "pre",      "progress", "q",        "rp",
    "rt",     "ruby",     "s",        "samp",     "script",   "section",  "select",   "small",
    "source", "span",     "strike",   "strong",   "style",    "sub",      "summary",  "sup",
    "table",  "tbody",    "td",       "textarea", "tfoot",    "th",       "thead",    "time",
    "title",  "tr",       "track",    "tt",       "u",        "ul",       "var",      "video",
    "wbr"};

}  // namespace

bool HTMLTagManager::Has(std::string_view name) const {
  return std::binary_search(kTags.begin(), kTags.end(), name);
}

size_t HTMLTagManager::Count() { return kTags.size(); }

// Nothing is written here: Write is pure virtual and the derived part does not exist yet, so each
// derived constructor calls WriteHead itself.
HTMLWriter::HTMLWriter(std::string title, KSFile file)
    : title_(std::move(title)), html_(std::make_shared<dom::Node>("html", "")), file_(file) {}

void HTMLWriter::Finish(bool aborted) {
  styles_.clear();
  // The test for a file matters to the streaming writer, whose Write raises without one.
  if (!aborted && file_) WriteEndTag(html_);
}

// The html attributes must be set before its start tag is written. The head's children only join
// the tree here, so a style sheet link can still be added to them afterwards.
void HTMLWriter::WriteHead(const std::string& language) {
  html_->SetAttribute("xmlns", format_names::kXhtmlNamespace);
  html_->SetAttribute("lang", language);
  head_ = dom::Node::AppendChild(html_, "head", "");
  dom::Node::AppendChild(head_, "title", title_);
  const dom::NodePtr type = dom::Node::AppendChild(head_, "meta", "");
  type->SetAttribute("http-equiv", "Content-Type");
  type->SetAttribute("content", "text/html; charset=utf-8");
  const dom::NodePtr viewport = dom::Node::AppendChild(head_, "meta", "");
  viewport->SetAttribute("name", "viewport");
  viewport->SetAttribute("content", "width=device-width, initial-scale=1");
  Write("<!DOCTYPE html>\n");
  WriteStartTag(html_);
  WriteText(html_);
  Write("\n");
}

dom::NodePtr HTMLWriter::AddBody() { return dom::Node::AppendChild(html_, "body", ""); }

void HTMLWriter::AddStyleSheetLink() {
  const dom::NodePtr link = dom::Node::AppendChild(head_, "link", "");
  link->SetAttribute("rel", "stylesheet");
  link->SetAttribute("type", "text/css");
  link->SetAttribute("href", "css/style.css");
}

// Only ASCII letters are lowered, and the name changes only on a match: "DIV" becomes "div", while
// "Foo" keeps its capital because "foo" is not in the table.
void HTMLWriter::NormalizeTagName(const dom::NodePtr& node) const {
  std::string lowered = node->name();
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (HTMLTagManager().Has(lowered)) node->SetName(std::move(lowered));
}

void HTMLWriter::WriteStartTag(const dom::NodePtr& node) {
  NormalizeTagName(node);
  WriteIfAny(node->StartTagString());
}

void HTMLWriter::AddStyleRule(const dom::Node& rule) {
  std::shared_ptr<StyleProperties>& properties = styles_[rule.name()];
  if (!properties) properties = std::make_shared<StyleProperties>();
  // A later value replaces an earlier one of the same name: "color" red and then blue for one
  // selector leaves blue, and its other properties stay.
  for (const auto& [key, value] : rule.attributes()) (*properties)[key] = value;
}

std::string HTMLWriter::StyleSheetText(std::string* path) const {
  if (path) *path = "css/style.css";
  std::string text;
  // Rules come out in the map's selector order, not in the order they were added. Font faces told
  // apart by a suffix stay separate entries here, though each is written under the same bare
  // selector.
  for (const auto& [selector, properties] : styles_) {
    if (properties->empty()) continue;
    text += selector.starts_with("@font-face") ? std::string("@font-face") : selector;
    text += " { \n";
    for (const auto& [key, value] : *properties) text += "\t" + key + " : " + value + ";\n";
    text += "}\n";
  }
  return text;
}

HTMLWriterSync::HTMLWriterSync(std::string title, const std::string& language, KSFile file)
    : HTMLWriter(std::move(title), file) {
  WriteHead(language);
}

HTMLWriterSync::~HTMLWriterSync() {
  // An error must not leave a destructor, so a failed last write is dropped here; Finish is the
  // call that reports it.
  Try([&] { Flush(); });
}

void HTMLWriterSync::Finish(bool aborted) {
  // What was gathered reaches the page also when the end tag cannot be added.
  const KSErrorCode ended = Try([&] { HTMLWriter::Finish(aborted); });
  Flush();
  if (ended != kNoError) Raise(ended);
}

void HTMLWriterSync::Write(std::string_view bytes) {
  if (!file()) return;
  gathered_.append(bytes);
  // With 65,000 bytes gathered, a piece of 600 makes 65,600, past the limit of 65,536, and all of
  // it goes out in one write. The position counts flushed bytes only.
  if (gathered_.size() >= kGathered) Flush();
}

void HTMLWriterSync::Flush() {
  if (gathered_.empty() || !file()) return;
  const int32_t written = KSFileWriteAtOffset(file(), position_, gathered_.data(),
                                              static_cast<int32_t>(gathered_.size()), 0);
  const bool whole = written == static_cast<int32_t>(gathered_.size());
  // Cleared before the check, so that a failed block is not written again by the destructor.
  gathered_.clear();
  Require(whole, kErrFileWrite);
  position_ += static_cast<uint64_t>(written);
}

HTMLWriterAsync::HTMLWriterAsync(std::string title, const std::string& language, KSFile file)
    : HTMLWriter(std::move(title), file) {
  // Streaming must begin before WriteHead, whose first Write already needs it; without a file that
  // Write raises out of the constructor.
  if (file) {
    streaming_.emplace(file);
    streaming_->Begin();
  }
  WriteHead(language);
}

HTMLWriterAsync::~HTMLWriterAsync() {
  if (streaming_ && !ended_) streaming_->End();
}

void HTMLWriterAsync::Finish(bool aborted) {
  // The reader is let go also when the page's last bytes cannot reach it.
  const ScopeExit end([&] {
    // The flag is set before End is called, so neither a second Finish nor the destructor ends the
    // stream again.
    if (streaming_ && !std::exchange(ended_, true)) streaming_->End();
  });
  HTMLWriter::Finish(aborted);
}

void HTMLWriterAsync::Write(std::string_view bytes) {
  Require(streaming_.has_value() && !ended_, kErrFileIO);
  streaming_->WriteAt(position_, AsBytes(bytes));
  position_ += bytes.size();
}

}  // namespace zolf::dynamic_view
