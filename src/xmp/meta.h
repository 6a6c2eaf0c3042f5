// One XMP metadata object: its properties by schema, read from and written to RDF/XML.
// Operations throw XmpError; none of them raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "xmp/date.h"
#include "xmp/node.h"

namespace zolf::xmp {

struct Property {
  String value;
  uint32_t options = 0;
};

struct LocalizedText {
  String language;
  String value;
  uint32_t options = 0;
};

struct IteratedNode {
  String uri;
  String path;
  String value;
  uint32_t options = 0;
};

// A path names a top-level property, with or without its prefix, followed by steps: "[i]" or
// "/*[i]" (items counted from 1, or "last()"), "[?xml:lang='x-default']" and "/prefix:field".
// The pdf-schema aliases of the standard (pdf:Author, Title, Subject, Creator, BaseURL,
// CreationDate and ModDate) name their base properties in dc and xmp.
class XmpMeta {
 public:
  // Parse options are 0. Throws kXmpErrBadXml, kXmpErrBadRdf or kXmpErrBadXmp for text that is
  // not XML, not RDF or not XMP.
  static XmpMeta Parse(std::string_view bytes);

  // Options of kSerialize*; the padding counts bytes of spaces inside a packet wrapper.
  String Serialize(uint32_t options, uint32_t padding, std::string_view newline,
                   std::string_view indent = " ", int32_t base_indent = 0) const;

  std::optional<Property> GetProperty(std::string_view uri, std::string_view path) const;
  std::optional<Property> GetArrayItem(std::string_view uri, std::string_view array,
                                       int32_t index) const;
  void SetProperty(std::string_view uri, std::string_view path, std::string_view value,
                   uint32_t options = 0);
  // Index 0 or one past the last appends.
  void SetArrayItem(std::string_view uri, std::string_view array, int32_t index,
                    std::string_view value, uint32_t options = 0);
  // Creates the array in the form given (kPropValueIsArray, with kPropArrayIsOrdered...).
  void AppendArrayItem(std::string_view uri, std::string_view array, uint32_t array_form,
                       std::string_view value, uint32_t options = 0);
  // Nothing when absent.
  void DeleteProperty(std::string_view uri, std::string_view path);
  // Throws kXmpErrBadSchema when the namespace is not registered here or in the process.
  int32_t CountArrayItems(std::string_view uri, std::string_view array) const;

  std::optional<LocalizedText> GetLocalizedText(std::string_view uri, std::string_view name,
                                                std::string_view generic_language,
                                                std::string_view specific_language) const;
  void SetLocalizedText(std::string_view uri, std::string_view name,
                        std::string_view generic_language, std::string_view specific_language,
                        std::string_view value, uint32_t options = 0);

  std::optional<XmpDate> GetDate(std::string_view uri, std::string_view path) const;
  void SetDate(std::string_view uri, std::string_view path, const XmpDate& date);

  // The nodes under the property (all of the schema for an empty name, everything for an empty
  // URI), in document order; with kIterateLeavesOnly only those with no children.
  Vector<IteratedNode> Iterate(std::string_view uri, std::string_view name, uint32_t options) const;

  // The leaf items, separated and quoted where they hold a separator or a quote.
  String JoinArrayItems(std::string_view uri, std::string_view array, std::string_view separator,
                        std::string_view quotes) const;
  // Splits at ";" and "," outside quotes, trimming blanks, into an unordered array (keeping
  // the array's form when it exists), replacing its items.
  void SplitArrayItems(std::string_view uri, std::string_view array, uint32_t options,
                       std::string_view text);

  // The namespaces that the parsed packet declared, by URI (without ":").
  const Map<String, String>& own_prefixes() const { return own_prefixes_; }
  const Vector<Node>& schemas() const { return schemas_; }
  bool empty() const { return schemas_.empty(); }
  // The rdf:about of the packet's descriptions: what they describe, usually "".
  const String& about() const { return about_; }
  void set_about(std::string_view about) { about_ = about; }

  // Used by the parser.
  Node& SchemaFor(std::string_view uri);
  void AdoptPrefix(std::string_view uri, std::string_view prefix);
  // Folds the alias forms into their bases; the bases win.
  void FoldAliases();

  // The prefix (without ":") that paths and output use for the URI here.
  std::optional<String> PrefixOf(std::string_view uri) const;
  bool Knows(std::string_view uri) const;

 private:
  friend class PathResolver;
  Node* FindSchema(std::string_view uri);
  const Node* FindSchema(std::string_view uri) const;
  void RemoveEmptySchemas();

  Vector<Node> schemas_;
  Map<String, String> own_prefixes_;
  String about_;
};

}  // namespace zolf::xmp
