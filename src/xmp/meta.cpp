/*
 * Keeps an XMP object as a list of schema nodes, each holding a tree of properties, and implements
 * the reads and edits on it. Most operations parse a path and let PathResolver walk it step by
 * step, either only looking or creating what is missing. Shape prepares a node for the step that
 * follows, Step finds or adds the child, and AssignValue stores the result. Children and schemas
 * live in vectors, so a node pointer holds only until its vector next grows or shrinks. Failures
 * are thrown as XmpError.
 */
#include "xmp/meta.h"

#include <algorithm>

#include "runtime/format_names.h"
#include "xmp/error.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"
#include "xmp/path.h"

namespace zolf::xmp {
namespace {

using Kind = PathStep::Kind;

// Compares language tags without regard to ASCII case, so "en-US" equals "en-us". The
// four-iterator std::equal also returns false when the lengths differ.
bool SameLanguage(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

String LowerLanguage(std::string_view language) {
  String lower(language);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c += 32;
  return lower;
}

// Gives the first item with this language, or null. The pointer goes into array.children, so
// inserting an item there makes it stale.
Node* FindLanguageItem(Node& array, std::string_view language) {
  for (Node& item : array.children)
    if (SameLanguage(item.Language(), language)) return &item;
  return nullptr;
}

// The complete set of flags for an array of texts by language. The flags are set together, since
// readers here test both IsArray and kPropArrayIsAltText.
constexpr uint32_t kAltTextForm =
    kPropValueIsArray | kPropArrayIsOrdered | kPropArrayIsAlternate | kPropArrayIsAltText;

// Makes a fresh node composite of the kind that the next step needs. A simple value where an
// array is wanted, as writers put dc:description, becomes the array's first or default item.
void Shape(Node& node, const PathStep& next, bool through_alias) {
  // Only an item with a language can stay in an alt-text array. Of the items "A" and "B", both
  // without one, "A" becomes "x-default" and "B" is removed below.
  if (node.IsArray() && next.kind == Kind::kLanguage && !(node.options & kPropArrayIsAltText)) {
    // An array of other kind where text in languages is wanted: its first item is the default.
    if (!node.children.empty() && node.children.front().Language().empty())
      node.children.front().SetLanguage("x-default");
    std::erase_if(node.children, [](const Node& item) { return item.Language().empty(); });
    node.options = (node.options & ~kPropArrayForms) | kAltTextForm;
    return;
  }
  // A node that is composite already keeps its form; if that form does not suit the step, Step
  // decides whether to throw.
  if (!node.IsSimple()) return;
  if (next.kind == Kind::kField) {
    if (node.value.empty()) node.options |= kPropValueIsStruct;
    return;
  }
  Node item;
  const bool had_value = !node.value.empty();
  // The old value is kept as the first item. Setting "[2]" on a simple "A" thus gives an array
  // with "A" as item 1, to which Step appends item 2.
  if (had_value) item.value = std::move(node.value);
  node.value.clear();
  // Only the flags that describe qualifiers survive, because the qualifiers stay on this node
  // while its value moves into the item.
  node.options &= kPropHasQualifiers | kPropHasLang | kPropHasType;
  if (next.kind == Kind::kLanguage) {
    node.options |= kAltTextForm;
    item.SetLanguage("x-default");
  } else {
    // dc:creator, which pdf:Author stands for, is ordered.
    node.options |= kPropValueIsArray | (through_alias ? uint32_t{kPropArrayIsOrdered} : 0u);
  }
  if (had_value) node.children.push_back(std::move(item));
}

// Takes one path step from parent. Without create it returns null for a missing child and changes
// nothing; with create it adds the child or throws when the parent's form does not allow it. An
// added child may move its siblings, so pointers to them must be fetched again.
Node* Step(Node& parent, const PathStep& step, bool create) {
  switch (step.kind) {
    case Kind::kField: {
      if (Node* found = parent.FindChild(step.uri, step.name)) return found;
      if (!create) return nullptr;
      if (parent.IsArray()) ThrowXmp(kXmpErrBadXPath, "A field step into an array");
      Node& field = parent.children.emplace_back();
      field.uri = step.uri;
      field.name = step.name;
      return &field;
    }
    case Kind::kIndex:
    case Kind::kLast: {
      if (!parent.IsArray()) {
        // A simple value read as the only item.
        if (!create && parent.IsSimple() && step.index == 1) return &parent;
        if (!create) return nullptr;
        ThrowXmp(kXmpErrBadXPath, "An index step into a non-array");
      }
      const size_t count = parent.children.size();
      // Path indexes count from 1, and "last()" equals the item count. For an empty array that is
      // 0, which the range check below rejects.
      const size_t index = step.kind == Kind::kLast ? count : static_cast<size_t>(step.index);
      if (index >= 1 && index <= count) return &parent.children[index - 1];
      if (!create) return nullptr;
      // Creation may extend the array by one item at most, so it never leaves gaps: with three
      // items "[4]" appends, while "[5]" throws.
      if (index != count + 1) ThrowXmp(kXmpErrBadIndex, "Array index out of bounds");
      return &parent.children.emplace_back();
    }
    case Kind::kLanguage: {
      if (!parent.IsArray()) {
        // A simple value read as the default text.
        if (!create && parent.IsSimple() && step.name == "x-default") return &parent;
        if (!create) return nullptr;
        ThrowXmp(kXmpErrBadXPath, "A language step into a non-array");
      }
      if (Node* found = FindLanguageItem(parent, step.name)) return found;
      if (!create) return nullptr;
      Node item;
      item.SetLanguage(LowerLanguage(step.name));
      const bool is_default = step.name == "x-default";
      // The default text goes to the front and other languages to the end, so the first item of
      // the array is the default once one has been inserted here.
      auto where = is_default ? parent.children.begin() : parent.children.end();
      return &*parent.children.insert(where, std::move(item));
    }
  }
  return nullptr;
}

// Where the value of a simple node goes: a node with qualifiers keeps them.
void AssignValue(Node& node, std::string_view value, uint32_t options) {
  // Old fields or items are dropped before the flags change, since IsSimple must still see the
  // node's former kind.
  if (!node.IsSimple() || !node.children.empty()) node.children.clear();
  node.options &= kPropHasQualifiers | kPropHasLang | kPropHasType;
  node.options |= options & ~kPropCompositeMask;
  node.options |= options & (kPropValueIsStruct | kPropArrayForms);
  // A caller may pass just an array subtype such as kPropArrayIsOrdered. The general array flag is
  // added so that the node does not count as simple.
  if (options & kPropArrayIsAlternate || options & kPropArrayIsOrdered ||
      options & kPropArrayIsAltText)
    node.options |= kPropValueIsArray;
  // A composite node carries no text of its own, so a value passed along with struct or array
  // options is discarded.
  node.value = node.IsSimple() ? String(value) : String();
}

// Looks only at direct children: an item that is itself a struct or an array is skipped, not
// descended into.
void CollectLeaves(const Node& node, Vector<String>& out) {
  for (const Node& item : node.children)
    if (item.IsSimple()) out.push_back(item.value);
}

}  // namespace

// Walks a parsed path over an object.
class PathResolver {
 public:
  static Node* Find(XmpMeta& meta, std::string_view uri, std::string_view path) {
    return Walk(meta, ParsePath(meta, uri, path), false);
  }
  static Node* Make(XmpMeta& meta, std::string_view uri, std::string_view path) {
    return Walk(meta, ParsePath(meta, uri, path), true);
  }
  // The first step names the top-level property and is looked up inside its schema node, so
  // parsed.steps must not be empty. Without create, a missing schema or step ends the walk with
  // null.
  static Node* Walk(XmpMeta& meta, const XmpPath& parsed, bool create) {
    const PathStep& top = parsed.steps.front();
    Node* schema = create ? &meta.SchemaFor(top.uri) : meta.FindSchema(top.uri);
    if (!schema) return nullptr;
    Node* node = Step(*schema, top, create);
    for (size_t i = 1; node && i < parsed.steps.size(); ++i) {
      // Shape has to run before Step: it turns a fresh or simple node into the struct or array
      // that the step can enter. Without it, Step would throw for an index into a newly made
      // property.
      if (create) Shape(*node, parsed.steps[i], parsed.through_alias);
      node = Step(*node, parsed.steps[i], create);
    }
    return node;
  }
  // Removes the node that the path names, or, through an alias, the whole base property.
  static void Remove(XmpMeta& meta, const XmpPath& parsed) {
    Vector<PathStep> steps = parsed.steps;
    // An alias may stand for one item inside its base property. Cutting the path to its first step
    // removes the base as a whole rather than leaving an empty array behind.
    if (parsed.through_alias) steps.resize(1);
    Node* parent = meta.FindSchema(steps.front().uri);
    for (size_t i = 0; parent && i + 1 < steps.size(); ++i) parent = Step(*parent, steps[i], false);
    if (!parent) return;
    Node* node = Step(*parent, steps.back(), false);
    if (!node) return;
    parent->children.erase(parent->children.begin() + (node - parent->children.data()));
    // A schema without properties is dropped at once, so that empty() turns true after the last
    // property is gone.
    meta.RemoveEmptySchemas();
  }
};

// Returns a pointer into schemas_. It is stale once SchemaFor adds a schema or RemoveEmptySchemas
// erases one.
Node* XmpMeta::FindSchema(std::string_view uri) {
  for (Node& schema : schemas_)
    if (schema.uri == uri) return &schema;
  return nullptr;
}

const Node* XmpMeta::FindSchema(std::string_view uri) const {
  return const_cast<XmpMeta*>(this)->FindSchema(uri);
}

// Adding a schema can move all the others, so references obtained earlier must be looked up again
// after this call.
Node& XmpMeta::SchemaFor(std::string_view uri) {
  if (Node* found = FindSchema(uri)) return *found;
  Node& schema = schemas_.emplace_back();
  schema.uri = uri;
  schema.options = kPropSchemaNode;
  return schema;
}

void XmpMeta::AdoptPrefix(std::string_view uri, std::string_view prefix) {
  // The first prefix adopted for a URI stays; later declarations of the same URI are ignored.
  if (!own_prefixes_.contains(uri)) own_prefixes_.emplace(String(uri), String(prefix));
}

void XmpMeta::RemoveEmptySchemas() {
  std::erase_if(schemas_, [](const Node& schema) { return schema.children.empty(); });
}

std::optional<String> XmpMeta::PrefixOf(std::string_view uri) const {
  // The process-wide registry takes precedence over the packet's own declarations, which only fill
  // in for URIs that are not registered.
  if (auto registered = RegisteredPrefix(uri)) return registered;
  if (auto own = own_prefixes_.find(uri); own != own_prefixes_.end()) return own->second;
  return std::nullopt;
}

bool XmpMeta::Knows(std::string_view uri) const {
  return PrefixOf(uri).has_value() || FindSchema(uri);
}

void XmpMeta::FoldAliases() {
  Node* pdf = FindSchema(format_names::kPdfSchemaNamespace);
  if (!pdf) return;
  // Aliases are moved out before a base is made, because SchemaFor may grow schemas_ and leave pdf
  // dangling. From the loop over aliases on, pdf is not used.
  Vector<Node> aliases;
  std::erase_if(pdf->children, [&](Node& node) {
    if (!FindAlias(node.uri, node.name)) return false;
    aliases.push_back(std::move(node));
    return true;
  });
  for (Node& alias : aliases) {
    const AliasTarget& target = *FindAlias(alias.uri, alias.name);
    Node& schema = SchemaFor(target.uri);
    // The alias has already left the pdf schema, so its value is dropped here. The same check lets
    // the first of two aliases for one base win.
    if (schema.FindChild(target.uri, target.name)) continue;  // the base wins
    Node base;
    base.uri = target.uri;
    base.name = target.name;
    // A simple target takes the alias over as it is, and so does an alias that is already
    // composite. Otherwise the simple value must be wrapped: with kDefaultText, "Report" becomes
    // an alt-text array whose single "x-default" item holds "Report".
    if (target.form == AliasTarget::Form::kSimple || !alias.IsSimple()) {
      base.value = std::move(alias.value);
      base.options = alias.options;
      base.children = std::move(alias.children);
      base.qualifiers = std::move(alias.qualifiers);
    } else {
      Node item = std::move(alias);
      // Array items are found by position or language and have no name, like those that Step
      // creates.
      item.uri.clear();
      item.name.clear();
      if (target.form == AliasTarget::Form::kDefaultText) {
        item.SetLanguage("x-default");
        base.options = kAltTextForm;
      } else {
        base.options = kPropValueIsArray | kPropArrayIsOrdered;
      }
      base.children.push_back(std::move(item));
    }
    // The base schema may have been made just now, moving the pdf schema.
    FindSchema(target.uri)->children.push_back(std::move(base));
  }
  // The pdf schema may have held nothing but aliases and be empty now.
  RemoveEmptySchemas();
}

std::optional<Property> XmpMeta::GetProperty(std::string_view uri, std::string_view path) const {
  // The cast only lets reading and writing share one walk: Find passes create as false, so no node
  // is made or reshaped.
  const Node* node = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, path);
  if (!node) return std::nullopt;
  return Property{node->value, node->options};
}

std::optional<Property> XmpMeta::GetArrayItem(std::string_view uri, std::string_view array,
                                              int32_t index) const {
  // An index below 1 is a caller's error and throws, while one past the end is simply absent and
  // gives nullopt.
  if (index < 1) ThrowXmp(kXmpErrBadIndex, "Array index below 1");
  const Node* node = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, array);
  if (!node) return std::nullopt;
  // Stricter than a path ending in "[1]", which reads a simple value as its only item.
  if (!node->IsArray()) ThrowXmp(kXmpErrBadXPath, "Not an array");
  if (static_cast<size_t>(index) > node->children.size()) return std::nullopt;
  const Node& item = node->children[index - 1];
  return Property{item.value, item.options};
}

void XmpMeta::SetProperty(std::string_view uri, std::string_view path, std::string_view value,
                          uint32_t options) {
  AssignValue(*PathResolver::Make(*this, uri, path), value, options);
}

void XmpMeta::SetArrayItem(std::string_view uri, std::string_view array, int32_t index,
                           std::string_view value, uint32_t options) {
  Node* node = PathResolver::Find(*this, uri, array);
  // The array must exist already, since no form is given here to create it with; AppendArrayItem
  // can do that.
  if (!node || !node->IsArray()) ThrowXmp(kXmpErrBadXPath, "No such array");
  const size_t count = node->children.size();
  // The sign is tested before the cast, which would turn a negative index into a huge one. With
  // three items, 1 to 3 overwrite, 0 and 4 append, and 5 throws.
  if (index < 0 || static_cast<size_t>(index) > count + 1)
    ThrowXmp(kXmpErrBadIndex, "Array index out of bounds");
  Node& item = index == 0 || static_cast<size_t>(index) == count + 1 ? node->children.emplace_back()
                                                                     : node->children[index - 1];
  AssignValue(item, value, options);
}

void XmpMeta::AppendArrayItem(std::string_view uri, std::string_view array, uint32_t array_form,
                              std::string_view value, uint32_t options) {
  Node* node = PathResolver::Find(*this, uri, array);
  if (!node) {
    // The form matters only for an array that is missing. An existing array keeps its own, and
    // array_form is then ignored.
    if (!(array_form & kPropArrayForms)) ThrowXmp(kXmpErrBadOptions, "No array form given");
    node = PathResolver::Make(*this, uri, array);
    node->options = (array_form & kPropArrayForms) | kPropValueIsArray;
    node->value.clear();
  } else if (!node->IsArray()) {
    ThrowXmp(kXmpErrBadXPath, "Not an array");
  }
  AssignValue(node->children.emplace_back(), value, options);
}

void XmpMeta::DeleteProperty(std::string_view uri, std::string_view path) {
  PathResolver::Remove(*this, ParsePath(*this, uri, path));
}

int32_t XmpMeta::CountArrayItems(std::string_view uri, std::string_view array) const {
  // An unknown namespace is an error, whereas a missing array in a known one counts as 0.
  if (!Knows(uri)) ThrowXmp(kXmpErrBadSchema, "Unregistered schema namespace URI");
  const Node* node = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, array);
  if (!node) return 0;
  if (!node->IsArray()) ThrowXmp(kXmpErrBadXPath, "Not an array");
  return static_cast<int32_t>(node->children.size());
}

std::optional<LocalizedText> XmpMeta::GetLocalizedText(std::string_view uri, std::string_view name,
                                                       std::string_view generic_language,
                                                       std::string_view specific_language) const {
  if (specific_language.empty()) ThrowXmp(kXmpErrBadParam, "Empty specific language");
  // The choice goes from the exact language to the first item of the generic language, then
  // "x-default", then the first item of all. Only an empty array leaves nothing to return.
  Node* array = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, name);
  if (!array) return std::nullopt;
  if (array->IsSimple()) return LocalizedText{String("x-default"), array->value, array->options};
  if (!(array->options & kPropArrayIsAltText)) {
    if (array->IsArray() && array->children.empty()) return std::nullopt;
    ThrowXmp(kXmpErrBadXPath, "Localized text array is not alt-text");
  }
  const Node* chosen = FindLanguageItem(*array, specific_language);
  if (!chosen && !generic_language.empty()) {
    for (const Node& item : array->children) {
      const std::string_view language = item.Language();
      // The size test guards the index, and the hyphen marks the end of the primary tag: "en"
      // matches "en-us" but not "eng".
      if (language.size() > generic_language.size() && language[generic_language.size()] == '-' &&
          SameLanguage(language.substr(0, generic_language.size()), generic_language)) {
        chosen = &item;
        break;
      }
    }
  }
  if (!chosen) chosen = FindLanguageItem(*array, "x-default");
  if (!chosen && !array->children.empty()) chosen = &array->children.front();
  if (!chosen) return std::nullopt;
  return LocalizedText{String(chosen->Language()), chosen->value, chosen->options};
}

void XmpMeta::SetLocalizedText(std::string_view uri, std::string_view name,
                               std::string_view /*generic_language*/,
                               std::string_view specific_language, std::string_view value,
                               uint32_t options) {
  if (specific_language.empty()) ThrowXmp(kXmpErrBadParam, "Empty specific language");
  Node* array = PathResolver::Find(*this, uri, name);
  if (!array) {
    array = PathResolver::Make(*this, uri, name);
    array->options = kAltTextForm;
    array->value.clear();
  } else if (array->IsSimple()) {
    PathStep step;
    step.kind = Kind::kLanguage;
    // The present value becomes the "x-default" item, so it is not lost when a text in another
    // language is added.
    Shape(*array, step, false);
  } else if (!(array->options & kPropArrayIsAltText)) {
    // An empty array of another kind can be retagged without harm to its items. One with items, or
    // a struct, is refused.
    if (!array->IsArray() || !array->children.empty())
      ThrowXmp(kXmpErrBadXPath, "Localized text array is not alt-text");
    array->options |= kAltTextForm;
  }
  const String language = LowerLanguage(specific_language);
  Node* defaults = FindLanguageItem(*array, "x-default");
  Node* item = FindLanguageItem(*array, language);
  // The default follows the item it was a copy of, or the only other item.
  const bool follow = defaults && item && defaults != item &&
                      (defaults->value == item->value || array->children.size() == 2);
  if (!item) {
    PathStep step;
    step.kind = Kind::kLanguage;
    step.name = language;
    item = Step(*array, step, true);
    // The insertion in Step may have moved the items, so the default is looked up again. If the
    // new item is itself "x-default", this finds it and no copy is made below.
    defaults = FindLanguageItem(*array, "x-default");
  }
  // Whether the default follows was settled above from the old texts. With "Hi" in both "en" and
  // "x-default", setting "en" to "Hello" changes both.
  AssignValue(*item, value, options);
  if (follow) {
    defaults->value = value;
  } else if (!defaults) {
    // An array without a default gets one from the text just set: storing "Hi" for "en-US" in a
    // new array gives "x-default" and then "en-us", both "Hi". The copy is taken first, because
    // the insertion moves the item.
    Node copy = *item;
    copy.SetLanguage("x-default");
    array->children.insert(array->children.begin(), std::move(copy));
  }
}

std::optional<XmpDate> XmpMeta::GetDate(std::string_view uri, std::string_view path) const {
  const auto property = GetProperty(uri, path);
  if (!property) return std::nullopt;
  // A composite holds no date text, so it is reported as a path error rather than as a bad date.
  // Malformed text throws from ParseXmpDate.
  if (property->options & kPropCompositeMask)
    ThrowXmp(kXmpErrBadXPath, "A date property is composite");
  return ParseXmpDate(property->value);
}

void XmpMeta::SetDate(std::string_view uri, std::string_view path, const XmpDate& date) {
  SetProperty(uri, path, FormatXmpDate(date));
}

namespace {

// Appends nodes to out in document order, a parent before its qualifiers and those before its
// children. It borrows the object and the vector, so it must not outlive either.
struct Walker {
  const XmpMeta& meta;
  bool leaves_only;
  Vector<IteratedNode>& out;

  String Qualified(const Node& node) const {
    const auto prefix = meta.PrefixOf(node.uri);
    // A URI without a known prefix is shown as "ns", so that the path still has the form
    // prefix:name.
    return (prefix ? *prefix : String("ns")) + ":" + node.name;
  }
  void Visit(const Node& node, const String& path, std::string_view schema_uri) {
    // An empty array or struct is not a leaf, so it is left out when only leaves are wanted.
    // Qualifiers are left out then too.
    const bool leaf = node.children.empty() && node.IsSimple();
    if (!leaves_only || leaf) out.push_back({String(schema_uri), path, node.value, node.options});
    if (!leaves_only) {
      for (const Node& qualifier : node.qualifiers)
        out.push_back({String(schema_uri), path + "/?" + Qualified(qualifier), qualifier.value,
                       qualifier.options});
    }
    for (size_t i = 0; i < node.children.size(); ++i) {
      const Node& child = node.children[i];
      // Items are numbered from 1, as path steps count them, giving "dc:creator[2]"; fields are
      // joined by a slash and their qualified name.
      const String child_path = node.IsArray() ? path + "[" + String(std::to_string(i + 1)) + "]"
                                               : path + "/" + Qualified(child);
      Visit(child, child_path, schema_uri);
    }
  }
};

}  // namespace

Vector<IteratedNode> XmpMeta::Iterate(std::string_view uri, std::string_view name,
                                      uint32_t options) const {
  Vector<IteratedNode> out;
  Walker walker{*this, (options & kIterateLeavesOnly) != 0, out};
  if (!name.empty()) {
    const Node* node = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, name);
    if (node) {
      const auto prefix = PrefixOf(uri);
      // An array item has no name of its own, so the path is then reported as the caller wrote it.
      const String path = node->name.empty() || !prefix ? String(name) : *prefix + ":" + node->name;
      walker.Visit(*node, path, uri);
    }
    return out;
  }
  for (const Node& schema : schemas_) {
    if (!uri.empty() && schema.uri != uri) continue;
    // The schema itself is reported with an empty path and value, ahead of its properties.
    if (!walker.leaves_only) out.push_back({schema.uri, String(), String(), schema.options});
    for (const Node& property : schema.children)
      walker.Visit(property, walker.Qualified(property), schema.uri);
  }
  return out;
}

String XmpMeta::JoinArrayItems(std::string_view uri, std::string_view array,
                               std::string_view separator, std::string_view quotes) const {
  // Empty arguments select the defaults, "; " and the double quote. Of a longer quotes string only
  // the first character is used, to open as well as to close.
  if (separator.empty()) separator = "; ";
  const char quote = quotes.empty() ? '"' : quotes.front();
  const Node* node = PathResolver::Find(const_cast<XmpMeta&>(*this), uri, array);
  String joined;
  if (!node) return joined;
  if (!node->IsArray()) ThrowXmp(kXmpErrBadXPath, "Not an array");
  Vector<String> items;
  CollectLeaves(*node, items);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) joined += separator;
    const String& item = items[i];
    // An item is quoted when it would otherwise split or lose its outer spaces: "Smith, J" needs
    // quotes, "Smith" does not.
    const bool needs_quotes = item.find_first_of(";,") != String::npos ||
                              item.find(quote) != String::npos ||
                              (!item.empty() && (item.front() == ' ' || item.back() == ' '));
    if (!needs_quotes) {
      joined += item;
      continue;
    }
    joined += quote;
    for (const char c : item) {
      // A quote inside an item is doubled, so 5" disk becomes "5"" disk". SplitArrayItems reads a
      // doubled double quote as one.
      if (c == quote) joined += quote;
      joined += c;
    }
    joined += quote;
  }
  return joined;
}

// Collects all items as separate strings before it touches the tree, then replaces the whole
// array. For a; "b, c";; d the items are a, then b, c as one item, then d.
void XmpMeta::SplitArrayItems(std::string_view uri, std::string_view array, uint32_t options,
                              std::string_view text) {
  Vector<String> items;
  size_t at = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    if (at == text.size()) break;
    String item;
    if (text[at] == '"') {
      for (++at; at < text.size(); ++at) {
        if (text[at] == '"') {
          // Two quotes in a row stand for one literal quote and do not end the quoted part.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            item += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        item += text[at];
      }
      while (at < text.size() && text[at] != ';' && text[at] != ',') item += text[at++];
    } else {
      while (at < text.size() && text[at] != ';' && text[at] != ',') item += text[at++];
    }
    while (!item.empty() && blank(item.back())) item.pop_back();
    // Items that are empty after trimming are skipped, so doubled or trailing separators add
    // nothing.
    if (!item.empty()) items.push_back(std::move(item));
    if (at < text.size()) ++at;  // the separator
  }
  Node* node = PathResolver::Find(*this, uri, array);
  uint32_t form = kPropValueIsArray | (options & kPropArrayForms);
  // The form must be read before the deletion below, which destroys the node. An existing array's
  // form overrides the one in options.
  if (node && node->IsArray()) form = node->options & kPropArrayForms;
  if (node) DeleteProperty(uri, array);
  // Text without items just deletes the property; no empty array is made in its place.
  if (items.empty()) return;
  node = PathResolver::Make(*this, uri, array);
  node->options = form;
  node->value.clear();
  for (String& item : items) node->children.emplace_back().value = std::move(item);
}

}  // namespace zolf::xmp
