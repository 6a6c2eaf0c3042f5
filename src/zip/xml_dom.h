// A small read-only document model built with expat: elements with namespace-qualified names and
// attributes, and text. Comments, processing instructions and the document type are not kept.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolf::pkg {

struct XmlNode {
  bool is_element = false;
  std::string local;                              // elements
  std::string uri;                                // elements: the namespace, empty for none
  std::map<std::string, std::string> attributes;  // by expanded name: URI "^" local, or local
  std::string text;                               // text nodes
  std::vector<std::unique_ptr<XmlNode>> children;

  // The value of an attribute, empty when there is none.
  const std::string& Attribute(std::string_view local_name, std::string_view uri = {}) const;
  // The first child's text when that child is text, else empty: text delivered in several pieces
  // gives its first piece only.
  const std::string& Text() const;
  // The child elements in order, those named `local_name` only when it is given.
  std::vector<const XmlNode*> Elements(std::string_view local_name = {}) const;
};

// Parses a document; null when it is malformed or nests deeper than the library allows.
std::unique_ptr<XmlNode> ParseXml(std::string_view bytes);

}  // namespace zolf::pkg
