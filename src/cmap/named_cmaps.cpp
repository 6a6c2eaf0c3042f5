#include "cmap/named_cmaps.h"

#include <algorithm>

#include "cmap/cmap_files.h"
#include "cmap/collections.h"
#include "cmap/parser.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/setup.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

constexpr std::string_view kListedNames[] = {"GB-EUC",    "ETen-B5",  "CNS-EUC",
                                             "90ms-RKSJ", "Add-RKSJ", "Ext-RKSJ",
                                             "RKSJ",      "KSC-EUC",  "KSC-Johab"};

struct ThreadCMaps {
  static constexpr Layer kLayer = Layer::kCMap;

  // Null for a missing name. A CMap that only this map holds is read again when next asked for.
  Map<String, Ref<PDCMap>> by_name;
  int loading = 0;  // The files being parsed, each for the "usecmap" of the last.
  // How often a chain of "usecmap" was cut short. A file whose chain was cut short from further up
  // is not missing: asked for itself, it may load.
  int cut_short = 0;
};

bool IsIdentityName(std::string_view name) {
  constexpr std::string_view kPrefix = "identity-";
  const auto same = [](char wanted, char c) {
    return c == wanted || (c >= 'A' && c + ('a' - 'A') == wanted);
  };
  return name.size() >= kPrefix.size() &&
         std::equal(kPrefix.begin(), kPrefix.end(), name.begin(), same);
}

Ref<PDCMap> LoadFile(std::string_view name, ThreadCMaps& thread) {
  const auto path = KSCMapFindFile(name);
  if (!path) return nullptr;
  if (thread.loading >= limits::kCMapUseDepth) {
    ++thread.cut_short;
    return nullptr;
  }
  const auto text = KSCMapReadByName(name);
  if (!text) return nullptr;

  const ScopedValue loading(thread.loading, thread.loading + 1);
  Ref<PDCMap> cmap;
  const KSErrorCode error = Try([&] { cmap = PDCMapParse(*text); });
  Require(error != kErrNoMemory, kErrNoMemory);
  // The name goes on the missing list, so this is the only word of what was wrong with the file.
  if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  return cmap;
}

}  // namespace

Ref<PDCMap> PDCMapFindByName(std::string_view name) {
  auto& thread = ThreadSlot<ThreadCMaps>();
  const auto known = thread.by_name.find(name);
  if (known != thread.by_name.end() && (!known->second || known->second->ref_count() > 1)) {
    return known->second;
  }
  const int cut_short = thread.cut_short;
  Ref<PDCMap> cmap = IsIdentityName(name) ? PDCMapNewIdentity() : LoadFile(name, thread);
  if (!cmap && thread.loading > 0 && thread.cut_short != cut_short) return nullptr;
  return thread.by_name[String(name)] = std::move(cmap);
}

Ref<PDCMap> PDCMapByName(std::string_view name) {
  Ref<PDCMap> cmap = PDCMapFindByName(name);
  Require(cmap, kErrMissingCMap);
  return cmap;
}

Ref<PDCMap> PDCMapNewForOrdering(std::string_view collection, bool to_unicode) {
  const std::string_view suffix = to_unicode ? "UCS2" : EncOrderingHostCMapBase(collection);
  if (suffix.empty()) return nullptr;
  const String name =
      String(collection.substr(0, limits::kCMapCollectionName)).append("-").append(suffix);
  return PDCMapFindByName(name);
}

bool PDCMapIsUnlistedName(std::string_view name) {
  if (!name.ends_with("-H") && !name.ends_with("-V")) return true;
  name.remove_suffix(2);
  return std::count(std::begin(kListedNames), std::end(kListedNames), name) == 0;
}

void PDCMapCacheFree(bool keep) {
  std::erase_if(ThreadSlot<ThreadCMaps>().by_name,
                [&](const auto& entry) { return !keep || !entry.second; });
}

}  // namespace zolf
