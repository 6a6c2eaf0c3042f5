// Parsed objects: what the parser makes of PDF syntax, before any of it belongs to a document.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

inline constexpr uint32_t kMaxObjectNumber = 0x7FFFFFFF;
inline constexpr uint16_t kMaxGeneration = 0xFFFF;

// The name by which a file knows an indirect object.
struct FileObjNumAndGen {
  uint32_t number = 0;
  uint16_t generation = 0;

  bool operator==(const FileObjNumAndGen&) const = default;
};

// The values up to kArray equal the Cos types.
enum class ParsedType : uint8_t {
  kNull = 0,
  kInteger = 1,
  kReal = 2,
  kBoolean = 3,
  kName = 4,
  kString = 5,
  kDict = 6,
  kArray = 7,
  kReference = 15,
};

class Obj;

// One object with all that it contains, in two flat buffers. Parsing into the same tree again
// reuses them, so that the parser allocates nothing in the steady state.
class ParsedTree {
 public:
  // The null object if nothing was parsed.
  Obj Root() const;
  // The object whose root is at `root`, in a tree that holds many.
  Obj At(size_t root) const;
  // Empties the tree, keeping its room.
  void Clear() {
    nodes_.clear();
    text_.clear();
  }

 private:
  friend class Obj;
  friend class ObjectParser;

  // A container is followed by its contents; a dictionary's alternate between key and value.
  struct Node {
    ParsedType type = ParsedType::kNull;
    union {
      uint8_t digits = 0;  // of a real
      bool hex;            // a string was written in hexadecimal form
    };
    uint16_t generation = 0;
    uint32_t size = 0;  // elements, entries, or bytes of text
    union {
      int64_t integer = 0;  // also a boolean, or the number of the object referred to
      double real;
      size_t text_offset;
      size_t descendants;
    };

    const Node* NextSibling() const {
      const bool is_container = type == ParsedType::kArray || type == ParsedType::kDict;
      return this + 1 + (is_container ? descendants : 0);
    }
  };

  Vector<Node> nodes_;
  String text_;
};

// A view of one object in a tree, valid while the tree is unchanged. Each getter raises the syntax
// error that names the type it expected, and a number that does not fit is out of range.
class Obj {
 public:
  class Iterator;

  Obj() = default;

  ParsedType GetType() const { return node_->type; }
  bool Is(ParsedType type) const { return node_->type == type; }
  // A null value counts as absent.
  bool IsValid() const { return !Is(ParsedType::kNull); }
  bool IsName(std::string_view name) const { return Is(ParsedType::kName) && Text() == name; }

  // These truncate a real.
  int32_t GetInt32() const;
  uint32_t GetUns32() const;
  int64_t GetInt64() const;
  uint64_t GetUns64() const;
  double GetDouble() const;
  uint8_t SignificantDigits() const { return node_->digits; }
  bool GetBool() const;
  std::string_view GetString() const;
  // Whether a string was written in hexadecimal form, so that a save can write it so again.
  bool IsHexString() const { return Is(ParsedType::kString) && node_->hex; }
  std::string_view GetName() const;  // without the "/"
  FileObjNumAndGen GetReference() const;

  // The elements of an array or the entries of a dictionary.
  uint32_t GetCount() const;
  // Takes time in proportion to the index; iterate over long arrays.
  Obj GetElement(uint32_t index) const;
  // The value of a dictionary's key, null if absent. The last of repeated keys wins.
  Obj Find(std::string_view key) const;

  // An array's elements, or a dictionary's keys and values in turn, in file order.
  Iterator begin() const;
  Iterator end() const;

 private:
  friend class ParsedTree;
  using Node = ParsedTree::Node;
  static const Node kNullNode;

  Obj(const Node* node, const char* text) : node_(node), text_(text) {}
  std::string_view Text() const { return {text_ + node_->text_offset, node_->size}; }

  const Node* node_ = &kNullNode;
  const char* text_ = nullptr;
};

class Obj::Iterator {
 public:
  explicit Iterator(Obj current) : current_(current) {}

  Obj operator*() const { return current_; }
  Iterator& operator++() {
    current_.node_ = current_.node_->NextSibling();
    return *this;
  }
  bool operator==(const Iterator& other) const { return current_.node_ == other.current_.node_; }

 private:
  Obj current_;
};

inline Obj::Iterator Obj::begin() const { return Iterator({node_ + 1, text_}); }
inline Obj::Iterator Obj::end() const { return Iterator({node_->NextSibling(), text_}); }

inline Obj ParsedTree::Root() const {
  return nodes_.empty() ? Obj() : Obj(nodes_.data(), text_.data());
}

inline Obj ParsedTree::At(size_t root) const { return Obj(nodes_.data() + root, text_.data()); }

}  // namespace zolf
