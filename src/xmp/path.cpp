/*
 * Turns a textual property path into steps, and maps the pdf-schema aliases to the properties they
 * stand for. ParsePath reads the top-level name, swaps in an alias's target with the extra step
 * its form needs, then loops over brackets and slash-separated fields, passing its position along
 * by reference. Prefixes are resolved through the process-wide registry and the object's own
 * prefixes. Nothing is looked up in the object's properties, so a parsed path may lead nowhere.
 */
#include "xmp/path.h"

#include "runtime/format_names.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "xmp/namespaces.h"

namespace zolf::xmp {
namespace {

namespace names = format_names;
using Form = AliasTarget::Form;

[[noreturn]] void BadPath() { ThrowXmp(kXmpErrBadXPath, "Malformed property path"); }

// The URI for a prefix as the object or the process knows it.
String UriOfPrefix(const XmpMeta& meta, std::string_view prefix) {
  if (auto uri = RegisteredUri(prefix)) return *uri;
  // The map runs from URI to prefix, so the reverse needs a scan.
  for (const auto& [uri, own] : meta.own_prefixes())
    if (own == prefix) return uri;
  ThrowXmp(kXmpErrBadSchema, "Unregistered namespace prefix");
}

bool IsPrefixOf(const XmpMeta& meta, std::string_view prefix, std::string_view uri) {
  // Either source suffices, even if they disagree on the prefix.
  if (auto registered = RegisteredUri(prefix); registered && *registered == uri) return true;
  const auto own = meta.own_prefixes().find(uri);
  return own != meta.own_prefixes().end() && own->second == prefix;
}

size_t NameEnd(std::string_view path, size_t at) {
  while (at < path.size() && path[at] != '/' && path[at] != '[') ++at;
  return at;
}

// Expects path[at] to be '[' and leaves at just past the ']'.
void ReadBracket(std::string_view path, size_t& at, XmpPath& parsed) {
  const size_t close = path.find(']', at);
  if (close == std::string_view::npos) BadPath();
  std::string_view inside = path.substr(at + 1, close - at - 1);
  at = close + 1;
  PathStep step;
  if (inside == "last()") {
    step.kind = PathStep::Kind::kLast;
  } else if (inside.starts_with("?xml:lang=")) {
    inside.remove_prefix(sizeof "?xml:lang=" - 1);
    // The length check keeps a lone quote from serving as both the opening and the closing one.
    if (inside.size() < 2 || (inside.front() != '\'' && inside.front() != '"') ||
        inside.back() != inside.front())
      BadPath();
    step.kind = PathStep::Kind::kLanguage;
    step.name = inside.substr(1, inside.size() - 2);
  } else {
    // Nine digits give at most 999999999, which fits int32_t, so the sum below cannot overflow.
    if (inside.empty() || inside.size() > 9) BadPath();
    int32_t index = 0;
    for (const char c : inside) {
      if (c < '0' || c > '9') BadPath();
      index = index * 10 + (c - '0');
    }
    if (index < 1) ThrowXmp(kXmpErrBadIndex, "Array index below 1");
    step.kind = PathStep::Kind::kIndex;
    step.index = index;
  }
  parsed.steps.push_back(std::move(step));
}

}  // namespace

const Alias kAliases[7] = {
    {"Author", {names::kDublinCoreNamespace, "creator", Form::kFirstItem}},
    {"Title", {names::kDublinCoreNamespace, "title", Form::kDefaultText}},
    {"Subject", {names::kDublinCoreNamespace, "description", Form::kDefaultText}},
    {"Creator", {names::kXmpBasicNamespace, "CreatorTool", Form::kSimple}},
    {"BaseURL", {names::kXmpBasicNamespace, "BaseURL", Form::kSimple}},
    {"CreationDate", {names::kXmpBasicNamespace, "CreateDate", Form::kSimple}},
    {"ModDate", {names::kXmpBasicNamespace, "ModifyDate", Form::kSimple}},
};

const AliasTarget* FindAlias(std::string_view uri, std::string_view name) {
  if (uri != names::kPdfSchemaNamespace) return nullptr;
  for (const Alias& alias : kAliases)
    if (name == alias.name) return &alias.target;
  return nullptr;
}

XmpPath ParsePath(const XmpMeta& meta, std::string_view uri, std::string_view path) {
  if (uri.empty() || path.empty()) ThrowXmp(kXmpErrBadParam, "Empty namespace or path");
  XmpPath parsed;
  size_t at = NameEnd(path, 0);
  std::string_view name = path.substr(0, at);
  if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
    // The prefix is optional here because the caller names the URI, but one that is given must
    // belong to it.
    if (!IsPrefixOf(meta, name.substr(0, colon), uri)) BadPath();
    name.remove_prefix(colon + 1);
  }
  if (name.empty()) BadPath();
  PathStep top;
  top.uri = uri;
  top.name = name;
  // Title becomes two steps, the Dublin Core title and its x-default item; further steps of the
  // path then apply to that item.
  if (const AliasTarget* alias = FindAlias(uri, name)) {
    parsed.through_alias = true;
    top.uri = alias->uri;
    top.name = alias->name;
    parsed.steps.push_back(std::move(top));
    PathStep item;
    if (alias->form == Form::kFirstItem) {
      item.kind = PathStep::Kind::kIndex;
      item.index = 1;
      parsed.steps.push_back(std::move(item));
    } else if (alias->form == Form::kDefaultText) {
      item.kind = PathStep::Kind::kLanguage;
      item.name = "x-default";
      parsed.steps.push_back(std::move(item));
    }
  } else {
    parsed.steps.push_back(std::move(top));
  }
  while (at < path.size()) {
    if (path[at] == '[') {
      ReadBracket(path, at, parsed);
      continue;
    }
    ++at;  // the '/'
    if (at < path.size() && path[at] == '*') {
      if (++at >= path.size() || path[at] != '[') BadPath();
      ReadBracket(path, at, parsed);
      continue;
    }
    const size_t end = NameEnd(path, at);
    const std::string_view field = path.substr(at, end - at);
    const size_t colon = field.find(':');
    // Fields need prefix and name, as no argument gives their URI. A trailing '/' leaves an empty
    // field and fails here too.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == field.size()) BadPath();
    PathStep step;
    step.uri = UriOfPrefix(meta, field.substr(0, colon));
    step.name = field.substr(colon + 1);
    parsed.steps.push_back(std::move(step));
    at = end;
  }
  return parsed;
}

}  // namespace zolf::xmp
