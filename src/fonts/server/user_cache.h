// The per-user font cache: which installed font answers to which name, and eight slots of data.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "glyphs/face.h"
#include "runtime/containers.h"

namespace zolf {

class PDUserCache {
 public:
  static constexpr size_t kBlobSlots = 8;

  struct Entry {
    uint32_t identity = 0;     // An index into identities().
    bool replaceable = false;  // The name was made from a family and a style. Not stored.
  };

  // Null when there is none. kAny finds the entry of the name with the lowest kind.
  const Entry* FindFont(std::string_view name, FontTechnology kind) const;
  const String* GetFontID(std::string_view name, FontTechnology kind) const;
  // Replaces an entry of the same name and kind.
  void AddFont(std::string_view name, FontTechnology kind, const String& identity,
               bool replaceable);
  void RemoveFont(std::string_view name, FontTechnology kind);

  const Vector<String>& identities() const { return identities_; }
  void AddIdentity(String identity) { identities_.push_back(std::move(identity)); }
  // Forgets all names and identities, and keeps the data slots.
  void Clear();

  const Bytes& GetBlob(size_t slot) const { return blobs_.at(slot); }
  void SetBlob(size_t slot, ByteSpan data) { blobs_.at(slot).assign(data.begin(), data.end()); }

  // The cache file; false when it is not whole. One of another version, or without its count of
  // identities, changes nothing; one whose names are damaged or missing leaves none; one that ends
  // among the data slots keeps what came before.
  bool Read(std::string_view file);
  String Write() const;

 private:
  Vector<String> identities_;
  Map<std::pair<String, FontTechnology>, Entry> fonts_;
  std::array<Bytes, kBlobSlots> blobs_;
};

}  // namespace zolf
