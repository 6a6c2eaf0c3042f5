// Data that travels with graphics without being drawn: metadata, layer dictionaries, filter
// parameters. It is a copy that owes nothing to a document.
#pragma once

#include <string_view>
#include <variant>

#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf::vexel {

class ValueArray;
class ValueDict;

struct Name {
  String text;
};

// Null, Boolean, number, name, string or data, array, dictionary, or any counted object.
using Value = std::variant<std::monostate, bool, double, Name, String, Ref<const ValueArray>,
                           Ref<const ValueDict>, Ref<const RefCounted>>;

class ValueArray final : public RefCounted {
 public:
  Vector<Value> items;
};

// Keeps its entries in the order in which they were first set.
class ValueDict final : public RefCounted {
 public:
  struct Entry {
    String key;
    Value value;
  };

  void Set(std::string_view key, Value value);
  // Null when there is no such key.
  const Value* Find(std::string_view key) const;
  // Nothing when there is no such key.
  void Remove(std::string_view key);
  const Vector<Entry>& entries() const { return entries_; }

 private:
  Vector<Entry> entries_;
};

}  // namespace zolf::vexel
