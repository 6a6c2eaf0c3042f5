// A light element tree for the index page: nodes that write themselves in parts (start tag,
// text, end tag) so that a page can be streamed while it grows, and that also stand for CSS rules.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolf::dynamic_view::dom {

// "&", "<", ">", '"' and "'" as entities; control bytes other than tab, line feed and carriage
// return dropped; everything else, bytes from 128 up too, copied.
std::string EscapeMarkup(std::string_view text);
// The thirteen elements written as "<x/>" when they have no content.
bool IsVoidElement(std::string_view name);

class Node;
using NodePtr = std::shared_ptr<Node>;

class Node {
 public:
  Node(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}
  virtual ~Node() { children_.clear(); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The new child, last of the parent's. Its first child starts a new line unless the parent's
  // start tag is written already on a line that a "span" keeps.
  static NodePtr AppendChild(const NodePtr& parent, std::string name, std::string text);

  void SetAttribute(const std::string& key, const std::string& value) { attributes_[key] = value; }
  void SetNumberAttribute(const std::string& key, int32_t number, const char* unit);
  void SetNumberAttribute(const std::string& key, float number, const char* unit);
  void SetText(std::string text, bool raw) {
    text_ = std::move(text);
    raw_text_ = raw;
  }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetVerbatim(std::string markup) {
    verbatim_ = true;
    markup_ = std::move(markup);
  }
  // Empty for an index past the end.
  NodePtr GetChild(int64_t index) const;
  // Written whole: nothing reads them again, but later children break lines as if they stayed.
  void ClearChildren() {
    had_children_ = had_children_ || !children_.empty();
    children_.clear();
  }
  // Lets a written child go; later children break lines as if it stayed.
  void ForgetChild(const NodePtr& child);
  void RemoveChild(const NodePtr& child);

  const std::string& name() const { return name_; }
  const std::string& text() const { return text_; }
  const std::vector<NodePtr>& children() const { return children_; }
  const std::map<std::string, std::string>& attributes() const { return attributes_; }
  std::map<std::string, std::string>& attributes() { return attributes_; }
  std::string* FindAttribute(const std::string& key);

  virtual std::string StartTagString();
  virtual std::string TextString();
  virtual std::string EndTagString() const;
  virtual std::string ElementString();
  virtual std::string CSSRuleString(const std::string& prefix, bool with_prefix) const;

 private:
  void WriteStartTag(std::string& out);
  void WriteText(std::string& out);
  void WriteEndTag(std::string& out) const;
  void WriteElement(std::string& out);
  bool WritesNoTags() const { return verbatim_ || name_ == "TEXT" || name_ == "Dict"; }

  std::string name_;
  std::string text_;
  bool raw_text_ = false;
  std::vector<NodePtr> children_;
  std::map<std::string, std::string> attributes_;
  bool verbatim_ = false;
  std::string markup_;
  bool open_empty_ = false;
  bool had_children_ = false;
  bool break_before_ = false;
};

}  // namespace zolf::dynamic_view::dom
