/*
 * Keeps the table that leads from a font's name and technology to the identity of an installed
 * font, along with some blobs of data, and turns it all into a file and back. Entries refer to
 * identities by index, so names of one font share one string. The file holds a version, the
 * identities, the entries and then the blobs, and reading must follow the order of writing. Names
 * are taken over from a file only when all of them are sound.
 */
#include "fonts/server/user_cache.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace zolf {
namespace {

constexpr uint32_t kFileVersion = 4;
// Write leaves out names that are empty or longer than this, while Read rejects a file that has
// one.
constexpr size_t kLongestName = 511;

// Once a read has failed, all later ones give nothing.
class CacheFileReader {
 public:
  explicit CacheFileReader(std::string_view text) : rest_(text) {}

  bool ok() const { return ok_; }
  void Check(bool condition) { ok_ = ok_ && condition; }

  uint32_t Number() {
    // When nothing but white space is left, the search gives npos; the minimum turns that into the
    // whole rest, and the parse then fails on empty text.
    rest_.remove_prefix(std::min(rest_.find_first_not_of(" \t\r\n"), rest_.size()));
    uint32_t value = 0;
    const auto result = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    // Also fails for a number that does not fit 32 bits, such as 4294967296.
    Check(result.ec == std::errc());
    rest_.remove_prefix(static_cast<size_t>(result.ptr - rest_.data()));
    return ok_ ? value : 0;
  }

  // A size, one separator and that many bytes.
  std::string_view SizedBytes() {
    const size_t size = Number();
    // Strictly less, because the separator takes one byte too: a size of 3 needs at least 4 bytes
    // after the number.
    Check(size < rest_.size());
    if (!ok_) return {};
    const std::string_view bytes = rest_.substr(1, size);
    rest_.remove_prefix(1 + size);
    return bytes;
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

void PutNumber(String& out, size_t number, char separator = '\n') {
  out.append(std::to_string(number)).push_back(separator);
}

template <typename Sequence>
void PutSizedBytes(String& out, const Sequence& bytes, char separator) {
  PutNumber(out, bytes.size(), separator);
  out.append(bytes.begin(), bytes.end());
}

bool IsStorable(std::string_view name) { return !name.empty() && name.size() <= kLongestName; }

}  // namespace

const PDUserCache::Entry* PDUserCache::FindFont(std::string_view name, FontTechnology kind) const {
  const bool any = kind == FontTechnology::kAny;
  // Keys are ordered by name and then by technology, so this lands on the first entry of the name
  // at or after the technology asked for. It may be one of a later technology, which the last line
  // turns down unless any will do.
  const auto found = fonts_.lower_bound({String(name), any ? FontTechnology::kType1 : kind});
  if (found == fonts_.end() || found->first.first != name) return nullptr;
  return any || found->first.second == kind ? &found->second : nullptr;
}

const String* PDUserCache::GetFontID(std::string_view name, FontTechnology kind) const {
  const Entry* entry = FindFont(name, kind);
  // Points into the list of identities, so it holds only until the cache is next changed.
  return entry ? &identities_[entry->identity] : nullptr;
}

void PDUserCache::AddFont(std::string_view name, FontTechnology kind, const String& identity,
                          bool replaceable) {
  // A font's names are added together, so its identity is mostly the last.
  auto known = std::find(identities_.rbegin(), identities_.rend(), identity);
  if (known == identities_.rend()) {
    identities_.push_back(identity);
    // Fetched anew, as push_back may have moved the list and made the old iterator invalid.
    known = identities_.rbegin();
  }
  // Turns the reverse position into a forward index: of three identities, the last gives 3 - 0 - 1
  // = 2.
  const auto index = static_cast<uint32_t>(identities_.rend() - known - 1);
  fonts_[{String(name), kind}] = {index, replaceable};
}

void PDUserCache::RemoveFont(std::string_view name, FontTechnology kind) {
  // The identity stays in the list even if no name uses it now, since removing it would shift the
  // indexes of other entries.
  fonts_.erase({String(name), kind});
}

void PDUserCache::Clear() {
  fonts_.clear();
  identities_.clear();
}

bool PDUserCache::Read(std::string_view file) {
  CacheFileReader reader(file);
  reader.Check(reader.Number() == kFileVersion);
  const uint32_t identity_count = reader.Number();
  // A file of another version leaves the cache as it was, unlike one with faulty names, which
  // empties the table.
  if (!reader.ok()) return false;

  Vector<String> identities;
  // The count comes from the file, so the loop also ends at the first failed read.
  for (uint32_t left = identity_count; left > 0 && reader.ok(); --left) {
    identities.emplace_back(reader.SizedBytes());
  }
  Map<std::pair<String, FontTechnology>, Entry> fonts;
  for (uint32_t left = reader.Number(); left > 0 && reader.ok(); --left) {
    const std::string_view name = reader.SizedBytes();
    const auto kind = static_cast<FontTechnology>(reader.Number());
    const uint32_t identity = reader.Number();
    reader.Check(IsStorable(name) && identity < identities.size());
    // Of two entries with the same name and technology the first is kept. The file does not record
    // `replaceable`, so it is false for each entry read.
    fonts.try_emplace({String(name), kind}, Entry{identity, false});
  }
  // Names that the file gives wrongly are not used, and those filed before are no better.
  if (!reader.ok()) {
    Clear();
    return false;
  }
  identities_ = std::move(identities);
  fonts_ = std::move(fonts);

  // Of a file that ends early the slots keep what was read.
  for (Bytes& blob : blobs_) {
    const std::string_view data = reader.SizedBytes();
    blob.assign(data.begin(), data.end());
  }
  return reader.ok();
}

String PDUserCache::Write() const {
  String out;
  PutNumber(out, kFileVersion);
  PutNumber(out, identities_.size());
  for (const String& identity : identities_) PutSizedBytes(out, identity, '\0');

  // Built apart because the count goes before the entries and is known only after unstorable names
  // have been left out.
  String entries;
  size_t count = 0;
  for (const auto& [key, entry] : fonts_) {
    if (!IsStorable(key.first)) continue;
    PutSizedBytes(entries, key.first, ' ');
    entries += '\n';
    PutNumber(entries, static_cast<uint32_t>(key.second));
    PutNumber(entries, entry.identity);
    ++count;
  }
  PutNumber(out, count);
  out += entries;

  for (const Bytes& blob : blobs_) PutSizedBytes(out, blob, '\0');
  return out;
}

}  // namespace zolf
