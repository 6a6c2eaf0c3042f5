/*
 * Appends each node's markup to a string, with small flags that carry the line layout from one
 * written part to the next. WriteStartTag marks a node that goes out empty as open, and
 * AppendChild and WriteText read that mark to put later content on a new line. ForgetChild drops a
 * written child but records that there was one, which AppendChild and WriteEndTag respect. The
 * parts go out as start tag, text, children, end tag, and writing a start tag or a text can change
 * the node.
 */
#include "dynamic_view/html/dom_node.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace zolf::dynamic_view::dom {

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Stretches that need no escape go over whole.
  size_t plain = 0;
  // `plain` is the start of the stretch not copied yet. For "a<b" the loop copies "a" and the
  // entity at index 1 and sets `plain` to 2; the append after the loop adds "b". A dropped control
  // byte takes the same path with an empty escape.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string_view escape;
    switch (c) {
      case '&':
        escape = "&amp;";
        break;
      case '<':
        escape = "&lt;";
        break;
      case '>':
        escape = "&gt;";
        break;
      case '"':
        escape = "&quot;";
        break;
      case '\'':
        escape = "&apos;";
        break;
      default:
        // Control characters other than tab and line ends are left out.
        if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n' || c == '\r') continue;
    }
    out.append(text.substr(plain, i - plain));
    out.append(escape);
    plain = i + 1;
  }
  out.append(text.substr(plain));
  return out;
}

bool IsVoidElement(std::string_view name) {
  // The binary search needs these names in ascending order, so a new one goes in at its sorted
  // place.
  static constexpr std::array<std::string_view, 13> kVoid{
      "area",  "base",   "br",   "col",  "command", "hr",    "img",
      "input", "keygen", "link", "meta", "param",   "source"};
  return std::binary_search(kVoid.begin(), kVoid.end(), name);
}

NodePtr Node::AppendChild(const NodePtr& parent, std::string name, std::string text) {
  auto child = std::make_shared<Node>(std::move(name), std::move(text));
  // Has to run before the push below, which would make the list non-empty and the test false.
  if (parent->children_.empty() && !parent->had_children_ && parent->open_empty_ &&
      parent->name_ != "span") {
    child->break_before_ = true;
  }
  parent->children_.push_back(child);
  return child;
}

void Node::SetNumberAttribute(const std::string& key, int32_t number, const char* unit) {
  attributes_[key] = std::to_string(number) + unit;
}

void Node::SetNumberAttribute(const std::string& key, float number, const char* unit) {
  // As a narrow stream writes a float by default: six significant digits, shortest form.
  std::array<char, 32> buffer{};
  // Gives "0.1" for 0.1 and "1.23457e+06" for 1234567. No terminating zero is written, so the
  // string ends at `done.ptr`.
  const auto done = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                  std::chars_format::general, 6);
  attributes_[key] = std::string(buffer.data(), done.ptr) + unit;
}

NodePtr Node::GetChild(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(children_.size())) return {};
  return children_[static_cast<size_t>(index)];
}

// Does not set `had_children_`, unlike ForgetChild: a node whose only child is removed here counts
// as one that never had any.
void Node::RemoveChild(const NodePtr& child) {
  const auto found = std::find(children_.begin(), children_.end(), child);
  if (found != children_.end()) children_.erase(found);
}

void Node::ForgetChild(const NodePtr& child) {
  // The child written last is nearly always the last one.
  const auto found = std::find(children_.rbegin(), children_.rend(), child);
  if (found == children_.rend()) return;
  // A reverse iterator's base is the element after it, so stepping on by one first makes the base
  // the found child itself.
  children_.erase(std::next(found).base());
  had_children_ = true;
}

std::string* Node::FindAttribute(const std::string& key) {
  const auto found = attributes_.find(key);
  return found == attributes_.end() ? nullptr : &found->second;
}

void Node::WriteStartTag(std::string& out) {
  // Comes before the test for nodes without tags, so that a TEXT, Dict or verbatim child gets its
  // line break too.
  if (break_before_) {
    out += '\n';
    break_before_ = false;
  }
  if (WritesNoTags()) return;
  out += '<';
  out += EscapeMarkup(name_);
  for (const auto& [key, value] : attributes_) {
    out += ' ';
    out += EscapeMarkup(key);
    out += "=\"";
    out += EscapeMarkup(value);
    out += '"';
  }
  // A void element closes itself here only while it has neither text nor children. WriteEndTag
  // makes that test anew, so its content must be settled before the start tag is written.
  if (!text_.empty()) {
    out += '>';
  } else if (children_.empty() && IsVoidElement(name_)) {
    out += "/>\n";
  } else if (children_.empty()) {
    out += '>';
    open_empty_ = true;
  } else {
    out += '>';
  }
}

void Node::WriteText(std::string& out) {
  if (verbatim_) {
    out += markup_;
    return;
  }
  if (text_.empty()) return;
  // The mark still being set means that the text came after the start tag had gone out. Clearing
  // it keeps a first child added later on the text's line.
  if (open_empty_) {
    out += '\n';
    open_empty_ = false;
  }
  out += raw_text_ ? text_ : EscapeMarkup(text_);
}

void Node::WriteEndTag(std::string& out) const {
  if (text_.empty() && children_.empty() && !had_children_ && IsVoidElement(name_)) return;
  if (WritesNoTags()) return;
  out += "</";
  out += EscapeMarkup(name_);
  out += '>';
  // A line break after an inline element would show as a space in the running text.
  if (name_ != "span" && name_ != "a") out += '\n';
}

void Node::WriteElement(std::string& out) {
  // A verbatim node writes only a pending line break and its markup, which stands for the node and
  // all it holds.
  WriteStartTag(out);
  WriteText(out);
  if (verbatim_) return;
  if (!children_.empty() && children_.front()->name_ != "TEXT") out += '\n';
  for (const NodePtr& child : children_) child->WriteElement(out);
  WriteEndTag(out);
}

// Uses up a pending line break, so a second call can return a shorter string than the first.
std::string Node::StartTagString() {
  std::string out;
  WriteStartTag(out);
  return out;
}

std::string Node::TextString() {
  std::string out;
  WriteText(out);
  return out;
}

std::string Node::EndTagString() const {
  std::string out;
  WriteEndTag(out);
  return out;
}

std::string Node::ElementString() {
  std::string out;
  WriteElement(out);
  return out;
}

// The name serves as the selector and the attributes as properties, in key order and unescaped:
// "p" with color red gives "p", then the braces around "color:red;". Verbatim markup is returned
// without the prefix.
std::string Node::CSSRuleString(const std::string& prefix, bool with_prefix) const {
  if (verbatim_) return markup_;
  std::string out = with_prefix ? prefix : std::string();
  out += name_ + "\n{\n";
  for (const auto& [key, value] : attributes_) out += "\t" + key + ":" + value + ";\n";
  out += "}\n";
  return out;
}

}  // namespace zolf::dynamic_view::dom
