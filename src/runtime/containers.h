// The standard containers, allocating through the host's memory procedures.
#pragma once

#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/bytes.h"
#include "runtime/function_ref.h"
#include "runtime/memory.h"

namespace zolf {

template <class Char>
using BasicString = std::basic_string<Char, std::char_traits<Char>, KSAllocator<Char>>;
using String = BasicString<char>;
using U16String = BasicString<char16_t>;
using U32String = BasicString<char32_t>;

// Strings hash as their views, so that a look-up by view makes no string.
template <class Key>
struct Hash : std::hash<Key> {};
// A string converts to its view on the way into the call, so a stored key and a view of the same
// text get the same hash, which look-up by view depends on.
template <class Char>
struct Hash<BasicString<Char>> {
  using is_transparent = void;
  size_t operator()(std::basic_string_view<Char> text) const {
    return std::hash<std::basic_string_view<Char>>()(text);
  }
};

template <class T>
using Vector = std::vector<T, KSAllocator<T>>;
template <class T>
using Deque = std::deque<T, KSAllocator<T>>;
template <class T>
using List = std::list<T, KSAllocator<T>>;
// std::less<> compares unlike types directly, so a Set of String can be searched with a view.
template <class Key, class Less = std::less<>>
using Set = std::set<Key, Less, KSAllocator<Key>>;
// The allocator's type must be the map's own element, whose key is const; the standard containers
// reject any other.
template <class Key, class Value, class Less = std::less<>>
using Map = std::map<Key, Value, Less, KSAllocator<std::pair<const Key, Value>>>;
// Look-up by another type needs both the hasher and the equality to be transparent:
// std::equal_to<> is, and Hash is for strings. For other keys, the argument is converted to Key
// first.
template <class Key, class Hasher = Hash<Key>, class Equal = std::equal_to<>>
using HashSet = std::unordered_set<Key, Hasher, Equal, KSAllocator<Key>>;
template <class Key, class Value, class Hasher = Hash<Key>, class Equal = std::equal_to<>>
using HashMap =
    std::unordered_map<Key, Value, Hasher, Equal, KSAllocator<std::pair<const Key, Value>>>;

}  // namespace zolf
