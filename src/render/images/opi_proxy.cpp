/*
 * Gathers the file name, size, crop and tags of an OPI dictionary into a dictionary of plain
 * values. The version's entries are either the given dictionary itself, when its type says OPI, or
 * a subdictionary under a version key. Without a file name there is no proxy; other absent entries
 * cost only themselves.
 */
#include "render/images/opi_proxy.h"

#include "render/resources/portable_value.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/cos.h"

namespace zolf {
namespace {

// The result has `count` numbers whatever the array holds, with 0 for an entry that is no number.
vexel::Value Numbers(CosArray array, int count) {
  const auto numbers = MakeRef<vexel::ValueArray>();
  for (int i = 0; i < count; ++i) numbers->items.push_back(array[i].AsNumber().value_or(0));
  return Ref<const vexel::ValueArray>(numbers);
}

// Pairs of a number and a text, where an array stands for its first element: [1 (a) 2 [(b) (c)]]
// gives 1, a, 2, b. An array that does not begin with a string is skipped, while any other kind of
// value ends the list.
vexel::Value Tags(CosArray pairs) {
  const auto tags = MakeRef<vexel::ValueArray>();
  for (int32_t i = 0; pairs[i].IsNumber(); i += 2) {
    const CosArray value = pairs[i + 1];
    if (!value.IsString() && !value.IsArray()) break;
    const std::optional<std::string_view> text = value ? value[0].AsString() : value.AsString();
    if (!text) continue;
    tags->items.push_back(*pairs[i].AsNumber());
    tags->items.push_back(String(*text));
  }
  return Ref<const vexel::ValueArray>(tags);
}

}  // namespace

Ref<const vexel::ValueDict> IPMakeOPIProxy(CosDict opi) {
  if (!opi) return nullptr;
  CosDict entries = opi;
  bool is_first_version = opi.Has("1.3");
  if (opi.HasName(atoms::Type, atoms::OPI)) {
    const CosValue version = opi.Get(atoms::Version);
    if (version.IsNull()) return nullptr;
    // A version that is there but no number is a damaged dictionary, not a missing proxy.
    is_first_version = CosFloatValue(version) < 2;
  } else {
    // When both versions are present, 1.3 is taken.
    entries = opi.FindDict(is_first_version ? "1.3" : "2.0");
  }
  const CosDict file = entries.Get(atoms::F);
  // A file specification is either a dictionary with its own F entry or a plain string.
  const std::optional<std::string_view> name = file ? file.FindString(atoms::F) : file.AsString();
  if (!name) return nullptr;

  const auto proxy = MakeRef<vexel::ValueDict>();
  proxy->Set("FileName", String(*name));
  proxy->Set("Size", Numbers(entries.FindArray(atoms::Size), 2));
  proxy->Set("CropRect", Numbers(entries.FindArray(atoms::CropRect), 4));
  if (const auto id = entries.FindString(is_first_version ? "ID" : "MainImage")) {
    proxy->Set("ID", String(*id));
  }
  if (const CosArray tags = entries.FindArray(atoms::Tags)) proxy->Set("Tags", Tags(tags));
  // The whole of the version's entries, for the OPI procedures of print jobs.
  Try([&] { proxy->Set(is_first_version ? "OPI_13" : "OPI_20", ToPortableValue(entries)); });
  return proxy;
}

}  // namespace zolf
