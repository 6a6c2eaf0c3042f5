/*
 * Answers questions about a node and looks up its children and qualifiers by linear search, where
 * the first match wins and null means none. The const and non-const lookups share one template.
 * The language is kept as an ordinary qualifier, so reading and setting it go through the same
 * search.
 */
#include "xmp/node.h"

#include "runtime/format_names.h"
#include "xmp/options.h"

namespace zolf::xmp {
namespace {

template <class Nodes>
auto* FindIn(Nodes& nodes, std::string_view uri, std::string_view name) {
  for (auto& node : nodes) {
    if (node.name == name && node.uri == uri) return &node;
  }
  // An unevaluated index, so an empty vector is fine; it gives null the type of &node, const or
  // not, as auto* needs a single type.
  return static_cast<decltype(&nodes[0])>(nullptr);
}

}  // namespace

bool Node::IsSimple() const { return (options & kPropCompositeMask) == 0; }
bool Node::IsArray() const { return options & kPropValueIsArray; }

Node* Node::FindChild(std::string_view child_uri, std::string_view child_name) {
  return FindIn(children, child_uri, child_name);
}
const Node* Node::FindChild(std::string_view child_uri, std::string_view child_name) const {
  return FindIn(children, child_uri, child_name);
}
Node* Node::FindQualifier(std::string_view qualifier_uri, std::string_view qualifier_name) {
  return FindIn(qualifiers, qualifier_uri, qualifier_name);
}
const Node* Node::FindQualifier(std::string_view qualifier_uri,
                                std::string_view qualifier_name) const {
  return FindIn(qualifiers, qualifier_uri, qualifier_name);
}

std::string_view Node::Language() const {
  const Node* language = FindQualifier(format_names::kXmlNamespace, "lang");
  return language ? std::string_view(language->value) : std::string_view();
}

void Node::SetLanguage(std::string_view language) {
  if (Node* existing = FindQualifier(format_names::kXmlNamespace, "lang")) {
    existing->value = language;
    return;
  }
  Node qualifier;
  qualifier.uri = format_names::kXmlNamespace;
  qualifier.name = "lang";
  qualifier.value = language;
  qualifier.options = kPropIsQualifier;
  // Goes in front to keep the language first, and the option bits follow it.
  qualifiers.insert(qualifiers.begin(), std::move(qualifier));
  options |= kPropHasQualifiers | kPropHasLang;
}

}  // namespace zolf::xmp
