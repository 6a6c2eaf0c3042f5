/*
 * Maps namespace URIs to prefixes and back for the whole process, starting from a built-in table.
 * Two maps mirror each other and change together under one shared_mutex, with shared locks for
 * lookups and exclusive ones for changes. Prefixes are stored without a colon, and only
 * RegisterNamespace returns one with it.
 */
#include "xmp/namespaces.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "runtime/format_names.h"
#include "runtime/immortal.h"
#include "xmp/error.h"

namespace zolf::xmp {
namespace {

namespace names = format_names;

// Each URI and each prefix should appear once here: Fill uses emplace, which keeps the first entry
// for a key.
constexpr std::pair<const char*, const char*> kStandard[] = {
    {names::kXmpMetaNamespace, "x"},
    {names::kRdfNamespace, "rdf"},
    {names::kXmlNamespace, "xml"},
    {names::kDublinCoreNamespace, "dc"},
    {names::kXmpBasicNamespace, "xmp"},
    {names::kXmpMediaNamespace, "xmpMM"},
    {names::kXmpRightsNamespace, "xmpRights"},
    {names::kXmpResourceEventNamespace, "stEvt"},
    {names::kXmpResourceRefNamespace, "stRef"},
    {names::kPdfSchemaNamespace, "pdf"},
    {names::kPdfXSchemaNamespace, "pdfx"},
    {names::kPdfXNamespace, "pdfxid"},
    {names::kPdfENamespace, "pdfe"},
    {names::kPdfANamespace, "pdfaid"},
    {names::kPdfUaNamespace, "pdfuaid"},
    {names::kPdfVtNamespace, "pdfvtid"},
};

struct Registry {
  std::shared_mutex lock;
  std::atomic<bool> filled = false;
  Map<String, String> prefix_of;  // by URI, without ":"
  Map<String, String> uri_of;     // by prefix

  // The caller must hold the lock exclusively. filled is set last, so a thread that sees it true
  // does not find the first fill half done.
  void Fill() {
    prefix_of.clear();
    uri_of.clear();
    for (const auto& [uri, prefix] : kStandard) {
      prefix_of.emplace(uri, prefix);
      uri_of.emplace(prefix, uri);
    }
    filled = true;
  }
};

// Filled on first use, and again after the toolkit was stopped.
Registry& TheRegistry() {
  static Immortal<Registry> registry;
  if (!registry->filled) [[unlikely]] {
    const std::unique_lock writing(registry->lock);
    if (!registry->filled) registry->Fill();
  }
  return *registry;
}

std::string_view Bare(std::string_view prefix) {
  if (prefix.ends_with(':')) prefix.remove_suffix(1);
  return prefix;
}

}  // namespace

String RegisterNamespace(std::string_view uri, std::string_view suggested_prefix) {
  const std::string_view wanted = Bare(suggested_prefix);
  if (uri.empty() || wanted.empty()) ThrowXmp(kXmpErrBadParam, "Empty namespace URI or prefix");
  // Bare strips a single colon, so "dc:" passes while "dc::" and "a:b" are refused.
  if (wanted.find(':') != std::string_view::npos)
    ThrowXmp(kXmpErrBadParam, "A prefix holds a colon");
  Registry& registry = TheRegistry();
  {
    const std::shared_lock reading(registry.lock);
    if (auto found = registry.prefix_of.find(uri); found != registry.prefix_of.end())
      return found->second + ":";
  }
  const std::unique_lock writing(registry.lock);
  // Another thread may have registered the URI between the two locks, so the lookup is repeated. A
  // known URI keeps its prefix whatever is suggested.
  if (auto found = registry.prefix_of.find(uri); found != registry.prefix_of.end())
    return found->second + ":";
  String prefix(wanted);
  // A prefix taken by another URI gets a number: "dc" becomes "dc_1_", then "dc_2_", until one is
  // free.
  for (int32_t n = 1; registry.uri_of.contains(prefix); ++n)
    prefix = String(wanted) + "_" + String(std::to_string(n)) + "_";
  registry.prefix_of.emplace(uri, prefix);
  registry.uri_of.emplace(prefix, uri);
  return prefix + ":";
}

std::optional<String> RegisteredPrefix(std::string_view uri) {
  Registry& registry = TheRegistry();
  const std::shared_lock reading(registry.lock);
  const auto found = registry.prefix_of.find(uri);
  if (found == registry.prefix_of.end()) return std::nullopt;
  return found->second;
}

std::optional<String> RegisteredUri(std::string_view prefix) {
  Registry& registry = TheRegistry();
  const std::shared_lock reading(registry.lock);
  const auto found = registry.uri_of.find(Bare(prefix));
  if (found == registry.uri_of.end()) return std::nullopt;
  return found->second;
}

// Drops the prefixes added at run time and restores the built-in ones under one exclusive lock, so
// readers do not see the maps in between.
void ResetNamespaces() {
  Registry& registry = TheRegistry();
  const std::unique_lock writing(registry.lock);
  registry.Fill();
}

void ClearNamespaces() {
  Registry& registry = TheRegistry();
  const std::unique_lock writing(registry.lock);
  registry.prefix_of = {};
  registry.uri_of = {};
  // Makes the next TheRegistry call fill the maps again.
  registry.filled = false;
}

}  // namespace zolf::xmp
