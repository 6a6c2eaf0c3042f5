/*
 * Turns a document held in memory into a tree of XmlNode by way of expat. ParseXml feeds the bytes
 * to the parser in blocks, and the callbacks of Builder hang every new node on the innermost open
 * element, which a stack of raw pointers tracks. Expat joins namespace and local name with '^',
 * the same character Attribute uses to form its lookup key, so both sides depend on it. On failure
 * the whole tree is dropped.
 */
#include "zip/xml_dom.h"

#include <expat.h>

#include "runtime/limits.h"

namespace zolf::pkg {
namespace {

constexpr char kSeparator = '^';
// Attribute and Text return references to this string, so it must outlive every call.
const std::string kEmpty;

// "urn:a^item" gives uri "urn:a" and local "item"; a name without the separator has no namespace,
// and uri is cleared.
void Split(std::string_view name, std::string& uri, std::string& local) {
  const size_t at = name.find(kSeparator);
  if (at == std::string_view::npos) {
    uri.clear();
    local = name;
  } else {
    uri = name.substr(0, at);
    local = name.substr(at + 1);
  }
}

struct Builder {
  XML_Parser parser = nullptr;
  std::unique_ptr<XmlNode> root;
  std::vector<XmlNode*> open;  // the current element last

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& b = *static_cast<Builder*>(data);
    // The tree is freed recursively: its depth is bounded.
    if (b.open.size() >= limits::kXmlDomDepth) {
      XML_StopParser(b.parser, XML_FALSE);
      return;
    }
    auto element = std::make_unique<XmlNode>();
    element->is_element = true;
    Split(name, element->uri, element->local);
    for (size_t i = 0; attributes[i]; i += 2)
      element->attributes[attributes[i]] = attributes[i + 1];
    // The raw pointer stays valid after the move and when the children vector grows, because the
    // node itself is on the heap.
    XmlNode* made = element.get();
    if (b.open.empty()) {
      if (b.root) {
        XML_StopParser(b.parser, XML_FALSE);
        return;
      }
      b.root = std::move(element);
    } else {
      b.open.back()->children.push_back(std::move(element));
    }
    b.open.push_back(made);
  }

  static void End(void* data, const XML_Char*) {
    auto& b = *static_cast<Builder*>(data);
    if (!b.open.empty()) b.open.pop_back();
  }

  static void Characters(void* data, const XML_Char* text, int length) {
    auto& b = *static_cast<Builder*>(data);
    if (b.open.empty()) return;
    auto node = std::make_unique<XmlNode>();
    node->text.assign(text, static_cast<size_t>(length));
    b.open.back()->children.push_back(std::move(node));
  }
};

}  // namespace

const std::string& XmlNode::Attribute(std::string_view local_name,
                                      std::string_view namespace_uri) const {
  std::string key = namespace_uri.empty()
                        ? std::string(local_name)
                        : std::string(namespace_uri) + kSeparator + std::string(local_name);
  const auto found = attributes.find(key);
  return found == attributes.end() ? kEmpty : found->second;
}

const std::string& XmlNode::Text() const {
  return !children.empty() && !children.front()->is_element ? children.front()->text : kEmpty;
}

std::vector<const XmlNode*> XmlNode::Elements(std::string_view local_name) const {
  std::vector<const XmlNode*> found;
  for (const auto& child : children) {
    if (child->is_element && (local_name.empty() || child->local == local_name))
      found.push_back(child.get());
  }
  return found;
}

std::unique_ptr<XmlNode> ParseXml(std::string_view bytes) {
  Builder b;
  b.parser = XML_ParserCreateNS(nullptr, kSeparator);
  if (!b.parser) return nullptr;
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, Builder::Start, Builder::End);
  XML_SetCharacterDataHandler(b.parser, Builder::Characters);
  XML_SetReturnNSTriplet(b.parser, 0);
  bool ok = true;
  constexpr size_t kBlock = 16384;
  // Expat needs a last call marked final to report a document that is cut short. For 20000 bytes
  // the calls take 16384, 3616 and then 0 bytes, the last being final; empty input makes just the
  // final call.
  for (size_t at = 0; ok; at += kBlock) {
    const size_t size = at < bytes.size() ? std::min(kBlock, bytes.size() - at) : 0;
    ok = XML_Parse(b.parser, bytes.data() + std::min(at, bytes.size()), static_cast<int>(size),
                   size == 0) == XML_STATUS_OK;
    if (size == 0) break;
  }
  XML_ParserFree(b.parser);
  return ok ? std::move(b.root) : nullptr;
}

}  // namespace zolf::pkg
