// RDF/XML into the data model (ISO 16684-1, 7.4 to 7.9), on expat in namespace mode. The XML is
// read into a small element tree first, so that no exception ever passes through expat.
// The system's expat is built with DTD support, which its amplification limits belong to.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <memory>

#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "xmp/options.h"

namespace zolf::xmp {
namespace {

namespace names = format_names;
// Expat puts this between URI and local name. XML 1.0 forbids the character, so it cannot occur
// inside either part.
constexpr char kSeparator = '\x01';

// An element with its own character data, that of its children left out. Children are held by
// pointer, so an element's address stays put while vectors grow; the open stack and the attribute
// map rely on that.
struct Element {
  String uri;
  String name;
  String text;
  Vector<std::unique_ptr<Element>> children;

  bool Is(std::string_view want_uri, std::string_view want_name) const {
    return name == want_name && uri == want_uri;
  }
  bool IsRdf(std::string_view want) const { return Is(names::kRdfNamespace, want); }
};

struct Attribute {
  String uri;
  String name;
  String value;
};

// U, the separator and title give the URI U and the name title; a name without separator has an
// empty URI.
void SplitName(std::string_view full, String& uri, String& name) {
  const size_t at = full.find(kSeparator);
  if (at == std::string_view::npos) {
    uri.clear();
    name = full;
  } else {
    uri = full.substr(0, at);
    name = full.substr(at + 1);
  }
}

// The builder's attributes live beside the tree, by element.
struct Tree {
  std::unique_ptr<Element> root;
  HashMap<const Element*, Vector<Attribute>> attributes;
};

// State shared by the expat callbacks. The open vector is the path from the root to the current
// element, whose text and children are being collected. The first two members are set by position
// in ReadXml, so their order counts.
struct Builder {
  XML_Parser parser = nullptr;
  XmpMeta& meta;
  Tree tree;
  Vector<Element*> open;
  size_t elements = 0;
  bool failed = false;
  int32_t failure_id = kXmpErrBadXml;
  const char* failure = "";

  // The first failure holds, since later ones may follow from it. The message is kept as a
  // pointer, so it must be a literal or live as long.
  void Stop(int32_t id, const char* message) {
    if (failed) return;
    failed = true;
    failure_id = id;
    failure = message;
    XML_StopParser(parser, XML_FALSE);
  }
};

template <class Step>
void Run(void* data, Step step) {
  Builder& builder = *static_cast<Builder*>(data);
  // Expat may still deliver events after a stop, such as the end of an empty element whose start
  // was refused; popping for that one would unbalance the open stack.
  if (builder.failed) return;
  try {
    step(builder);
  } catch (...) {
    // Any exception ends up here, whatever its type, and ReadXml throws in its place once expat
    // has returned.
    builder.Stop(kXmpErrInternal, "Out of memory while parsing");
  }
}

void OnStart(void* data, const char* name, const char** attributes) {
  Run(data, [&](Builder& builder) {
    if (builder.open.size() >= static_cast<size_t>(limits::kXmpDepth))
      return builder.Stop(kXmpErrBadXml, "Elements nested too deeply");
    if (++builder.elements > limits::kXmpNodes)
      return builder.Stop(kXmpErrBadXml, "Too many elements");
    auto element = std::make_unique<Element>();
    SplitName(name, element->uri, element->name);
    // The entry is made first and dropped again below when no attribute came, so the map holds
    // only elements that have some.
    Vector<Attribute>& list = builder.tree.attributes[element.get()];
    for (const char** at = attributes; *at; at += 2) {
      Attribute& attribute = list.emplace_back();
      SplitName(at[0], attribute.uri, attribute.name);
      attribute.value = at[1];
    }
    if (list.empty()) builder.tree.attributes.erase(element.get());
    Element* raw = element.get();
    if (builder.open.empty()) {
      builder.tree.root = std::move(element);
    } else {
      builder.open.back()->children.push_back(std::move(element));
    }
    builder.open.push_back(raw);
  });
}

void OnEnd(void* data, const char* /*name*/) {
  Run(data, [](Builder& builder) { builder.open.pop_back(); });
}

void OnText(void* data, const char* text, int length) {
  Run(data, [&](Builder& builder) {
    // Expat may hand over one run of text in several calls, hence the append.
    if (!builder.open.empty()) builder.open.back()->text.append(text, length);
  });
}

void OnNamespace(void* data, const char* prefix, const char* uri) {
  Run(data, [&](Builder& builder) {
    // Default namespaces have a null prefix and undeclared ones a null URI; neither gives a prefix
    // to keep.
    if (prefix && uri && *prefix && *uri) builder.meta.AdoptPrefix(uri, prefix);
  });
}

// Entities could grow a small packet without bound; XMP has no use for them.
void OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
              const XML_Char*, const XML_Char*, const XML_Char*) {
  Run(data, [](Builder& builder) { builder.Stop(kXmpErrBadXml, "Entity declarations"); });
}

// Packets in UTF-8 may carry bytes of another code page, C0 controls, leading garbage and a
// tail of zeros; these are mended, the bytes read as Latin-1, the controls dropped.
String Mended(std::string_view bytes) {
  // Cutting to the first '<' and the last '>' removes a byte order mark, garbage and trailing
  // zeros in one go.
  const size_t first = bytes.find('<');
  const size_t last = bytes.rfind('>');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first)
    ThrowXmp(kXmpErrBadXml, "No XML element");
  bytes = bytes.substr(first, last + 1 - first);
  String text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') text += static_cast<char>(c);
      ++i;
      continue;
    }
    // Length by lead byte. 0 marks a byte that cannot start a sequence: 0x80 to 0xBF are
    // continuations, 0xC0 and 0xC1 would be overlong.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool valid = length && length <= bytes.size() - i && !(c > 0xF4);
    for (size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (valid && length == 3) {
      const auto d = static_cast<unsigned char>(bytes[i + 1]);
      // Refuses overlong forms after 0xE0 and the surrogates U+D800 to U+DFFF after 0xED.
      valid = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
    }
    if (valid && length == 4) {
      const auto d = static_cast<unsigned char>(bytes[i + 1]);
      // Refuses overlong forms after 0xF0 and code points above U+10FFFF after 0xF4.
      valid = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (valid) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      // Latin-1 0xE9 becomes 0xC3 0xA9. Only this byte is consumed, so the next one is judged
      // afresh.
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return text;
}

// True for a byte order mark or a '<' in either byte order. Such packets must skip Mended, which
// would drop their zero bytes as controls.
bool IsUtf16(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
  return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || (a == 0 && b == '<') ||
         (a == '<' && b == 0);
}

Tree ReadXml(std::string_view bytes, XmpMeta& meta) {
  if (bytes.size() > limits::kXmpPacketBytes) ThrowXmp(kXmpErrBadXml, "Packet too large");
  String mended;
  if (!IsUtf16(bytes)) {
    mended = Mended(bytes);
    // The view now points into mended, which is declared outside the block to outlive the parsing.
    bytes = mended;
  }
  struct Freer {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
  };
  std::unique_ptr<XML_ParserStruct, Freer> parser(XML_ParserCreateNS(nullptr, kSeparator));
  if (!parser) ThrowXmp(kXmpErrInternal, "No XML parser");
  Builder builder{parser.get(), meta};
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartNamespaceDeclHandler(parser.get(), OnNamespace);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), limits::kXmpAmplification);
  for (size_t at = 0;;) {
    // expat takes int lengths.
    const size_t chunk = std::min<size_t>(bytes.size() - at, size_t{1} << 30);
    const bool last = at + chunk == bytes.size();
    const XML_Status status =
        XML_Parse(parser.get(), bytes.data() + at, static_cast<int>(chunk), last);
    // Checked before the status: a stop makes XML_Parse fail too, and its generic error would hide
    // the stored one.
    if (builder.failed) ThrowXmp(builder.failure_id, builder.failure);
    if (status != XML_STATUS_OK)
      ThrowXmp(kXmpErrBadXml, XML_ErrorString(XML_GetErrorCode(parser.get())));
    at += chunk;
    if (last) break;
  }
  if (!builder.tree.root) ThrowXmp(kXmpErrBadXml, "No XML element");
  // Moving the root pointer leaves the elements where they are, so the map's keys stay valid.
  return std::move(builder.tree);
}

// ---- RDF

class RdfReader {
 public:
  RdfReader(XmpMeta& meta, const Tree& tree) : meta_(meta), tree_(tree) {}

  void Read() {
    const Element* rdf = FindRdf(*tree_.root, 0);
    if (!rdf) ThrowXmp(kXmpErrBadXmp, "No rdf:RDF element");
    for (const auto& description : rdf->children) ReadDescription(*description);
    // Last, when all descriptions are in, whatever their order.
    meta_.FoldAliases();
  }

 private:
  // Looks at the root and three levels below, the root being depth 0, so wrappers such as
  // x:xmpmeta are passed over.
  static const Element* FindRdf(const Element& element, int depth) {
    if (element.IsRdf("RDF")) return &element;
    if (depth > 2) return nullptr;
    for (const auto& child : element.children)
      if (const Element* found = FindRdf(*child, depth + 1)) return found;
    return nullptr;
  }

  const Vector<Attribute>& AttributesOf(const Element& element) const {
    static const Vector<Attribute> none;
    const auto found = tree_.attributes.find(&element);
    return found == tree_.attributes.end() ? none : found->second;
  }

  // Attributes that are RDF or XML syntax rather than data. rdf:value and rdf:type are not among
  // them, so they are read as fields.
  static bool IsSyntaxAttribute(const Attribute& attribute) {
    if (attribute.uri == names::kXmlNamespace) return true;
    if (attribute.uri.empty()) return true;  // rdf:about written without its prefix, and the like
    return attribute.uri == names::kRdfNamespace &&
           (attribute.name == "about" || attribute.name == "ID" || attribute.name == "nodeID" ||
            attribute.name == "parseType" || attribute.name == "resource" ||
            attribute.name == "datatype" || attribute.name == "bagID");
  }

  void Count() {
    if (++nodes_ > limits::kXmpNodes) ThrowXmp(kXmpErrBadXmp, "Too many nodes");
  }

  // The key joins URI and name by a character neither can hold, so no two names collide. The set
  // spans all descriptions, and a description's attributes come before its elements.
  void AddTopLevel(Node&& property) {
    String key = property.uri + kSeparator + property.name;
    if (!seen_.insert(std::move(key)).second) return;  // the first of duplicates holds
    meta_.SchemaFor(property.uri).children.push_back(std::move(property));
  }

  void ReadDescription(const Element& description) {
    if (description.uri.empty()) ThrowXmp(kXmpErrBadRdf, "A node element without a namespace");
    for (const Attribute& attribute : AttributesOf(description)) {
      // Descriptions may leave rdf:about empty; the first value that is not empty holds.
      if (attribute.name == "about" &&
          (attribute.uri == names::kRdfNamespace || attribute.uri.empty()) && meta_.about().empty())
        meta_.set_about(attribute.value);
      if (IsSyntaxAttribute(attribute)) continue;
      Count();
      Node property;
      property.uri = attribute.uri;
      property.name = attribute.name;
      property.value = attribute.value;
      AddTopLevel(std::move(property));
    }
    for (const auto& child : description.children) {
      if (child->uri.empty()) ThrowXmp(kXmpErrBadRdf, "A property without a namespace");
      Node property;
      property.uri = child->uri;
      property.name = child->name;
      ReadProperty(*child, property, 0);
      AddTopLevel(std::move(property));
    }
  }

  void ReadFields(const Element& element, Node& node, int depth) {
    node.options |= kPropValueIsStruct;
    for (const Attribute& attribute : AttributesOf(element)) {
      if (IsSyntaxAttribute(attribute)) continue;
      Count();
      Node& field = node.children.emplace_back();
      field.uri = attribute.uri;
      field.name = attribute.name;
      field.value = attribute.value;
    }
    for (const auto& child : element.children) {
      if (child->uri.empty()) ThrowXmp(kXmpErrBadRdf, "A field without a namespace");
      // Stays valid through the recursion, which adds to the field's own vectors and not to this
      // one.
      Node& field = node.children.emplace_back();
      field.uri = child->uri;
      field.name = child->name;
      ReadProperty(*child, field, depth + 1);
    }
  }

  // A struct with an rdf:value field is a value with qualifiers (ISO 16684-1, 7.9.2.5).
  static void LiftValue(Node& node) {
    auto value = std::find_if(node.children.begin(), node.children.end(), [](const Node& field) {
      return field.uri == names::kRdfNamespace && field.name == "value";
    });
    if (value == node.children.end()) return;
    // A struct of rdf:value 5 and a field unit cm becomes the simple value 5 with the qualifier
    // unit. Everything is moved out before the node's members are overwritten.
    Node lifted = std::move(*value);
    node.children.erase(value);
    Vector<Node> qualifiers = std::move(node.children);
    Vector<Node> kept_qualifiers = std::move(node.qualifiers);
    node.children = std::move(lifted.children);
    node.value = std::move(lifted.value);
    node.options = lifted.options;
    node.qualifiers = std::move(lifted.qualifiers);
    for (Node& qualifier : kept_qualifiers) node.qualifiers.push_back(std::move(qualifier));
    for (Node& qualifier : qualifiers) {
      qualifier.options |= kPropIsQualifier;
      node.qualifiers.push_back(std::move(qualifier));
    }
    // The options now come from the lifted value, so the bits for qualifiers are set again.
    if (!node.qualifiers.empty()) node.options |= kPropHasQualifiers;
    if (node.FindQualifier(names::kXmlNamespace, "lang")) node.options |= kPropHasLang;
  }

  // Attributes are gathered first, as their order is free, and then decide the form: parseType
  // Resource, no child elements, an array or a nested node.
  void ReadProperty(const Element& element, Node& node, int depth) {
    Count();
    if (depth > limits::kXmpDepth) ThrowXmp(kXmpErrBadXmp, "Nodes nested too deeply");
    bool resource = false;
    bool has_property_attributes = false;
    for (const Attribute& attribute : AttributesOf(element)) {
      if (attribute.uri == names::kXmlNamespace && attribute.name == "lang") {
        String language(attribute.value);
        // ASCII only: en-US becomes en-us.
        for (char& c : language)
          if (c >= 'A' && c <= 'Z') c += 32;
        node.SetLanguage(language);
      } else if (attribute.uri == names::kRdfNamespace && attribute.name == "resource") {
        node.value = attribute.value;
        node.options |= kPropValueIsUri;
      } else if (attribute.uri == names::kRdfNamespace && attribute.name == "parseType") {
        resource = attribute.value == "Resource";
      } else if (!IsSyntaxAttribute(attribute)) {
        has_property_attributes = true;
      }
    }
    // Comes before the look at children: here they are the fields themselves, with no node element
    // between.
    if (resource) {
      ReadFields(element, node, depth);
      LiftValue(node);
      return;
    }
    if (element.children.empty()) {
      if (has_property_attributes) {
        ReadFields(element, node, depth);
        LiftValue(node);
      } else if (!(node.options & kPropValueIsUri)) {
        // Skipped for rdf:resource, whose URI is already in the value and would be overwritten.
        node.value = element.text;
      }
      return;
    }
    const Element& inner = *element.children.front();
    if (inner.IsRdf("Bag") || inner.IsRdf("Seq") || inner.IsRdf("Alt")) {
      ReadArray(inner, node, depth);
    } else {
      // rdf:Description or a typed node: a struct.
      ReadFields(inner, node, depth);
      LiftValue(node);
    }
  }

  // An Alt carries the ordered bit as well. It is alt-text only if it has items and each is simple
  // with a non-empty language; one item without xml:lang is enough to rule it out.
  void ReadArray(const Element& array, Node& node, int depth) {
    node.options |= kPropValueIsArray;
    if (array.IsRdf("Seq")) node.options |= kPropArrayIsOrdered;
    if (array.IsRdf("Alt")) node.options |= kPropArrayIsOrdered | kPropArrayIsAlternate;
    bool all_languages = !array.children.empty();
    for (const auto& child : array.children) {
      if (!child->IsRdf("li")) ThrowXmp(kXmpErrBadRdf, "An array item that is not rdf:li");
      Node& item = node.children.emplace_back();
      ReadProperty(*child, item, depth + 1);
      all_languages = all_languages && !item.Language().empty() && item.IsSimple();
    }
    if (array.IsRdf("Alt") && all_languages) node.options |= kPropArrayIsAltText;
  }

  XmpMeta& meta_;
  const Tree& tree_;
  size_t nodes_ = 0;
  HashSet<String> seen_;
};

}  // namespace

// Two passes: reading the XML adopts the declared prefixes, then the RDF reader fills in the
// properties from the finished tree. Any failure throws, so no half-filled object is returned.
XmpMeta XmpMeta::Parse(std::string_view bytes) {
  XmpMeta meta;
  const Tree tree = ReadXml(bytes, meta);
  RdfReader(meta, tree).Read();
  return meta;
}

}  // namespace zolf::xmp
