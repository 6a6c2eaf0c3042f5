#include "zip/properties.h"

#include <expat.h>

#include <array>
#include <cstring>
#include <vector>

#include "values/text/xml_entities.h"
#include "zip/package_error.h"

namespace zolf::pkg {
namespace {

constexpr std::array<const char*, 3> kKeyNames = {"datetime", "mac_type", "mac_creator"};
constexpr char kHex[] = "0123456789ABCDEF";

std::string Escape(std::string_view text) {
  std::string out;
  // The properties part keeps apostrophes as they are.
  for (const char c : text) {
    const std::string_view entity = XmlEntityOf(c);
    if (entity.empty() || c == '\'') {
      out += c;
    } else {
      out += entity;
    }
  }
  return out;
}

const char* Attribute(const char** attributes, const char* name) {
  for (; attributes && *attributes; attributes += 2) {
    if (std::strcmp(*attributes, name) == 0) return attributes[1];
  }
  return nullptr;
}

// Checks the part's structure as it is parsed and records the entry keys it sets.
class Handler : public IXMLParserEventHandler {
 public:
  explicit Handler(PkgPropertyMgr& properties) : properties_(properties) {}

  int StartElement(const char* name, const char** attributes) override {
    ++depth_;
    const std::string_view n = name;
    const char* path = Attribute(attributes, "path");
    const char* key = Attribute(attributes, "key");
    if (n == "pkgProperties") {
      if (depth_ != 1 || seen_root_) return Fail();
      seen_root_ = true;
    } else if (n == "package" || n == "entries") {
      bool& seen = n == "package" ? seen_package_ : seen_entries_;
      if (depth_ != 2 || seen || !Inside("pkgProperties")) return Fail();
      seen = true;
    } else if (n == "entry") {
      if (depth_ != 3 || !Inside("entries") || !path || !*path) return Fail();
      entry_ = path;
    } else if (n == "prop") {
      const bool in_package = depth_ == 3 && Inside("package");
      const bool in_entry = depth_ == 4 && Inside("entry");
      if ((!in_package && !in_entry) || !key || !*key) return Fail();
      key_ = -1;
      text_.clear();
      has_text_ = false;
      for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (in_entry && std::strcmp(key, kKeyNames[i]) == 0) key_ = kPropDateTime + int32_t(i);
      }
    }
    open_.emplace_back(n);
    return 0;
  }

  int EndElement(const char* name) override {
    if (open_.empty() || open_.back() != name) return Fail();
    if (open_.back() == "prop") {
      if (key_ >= 0 && has_text_) properties_.Set(entry_, key_, std::move(text_));
      key_ = -1;
    }
    open_.pop_back();
    --depth_;
    return 0;
  }

  int CharacterData(const char* text, int length) override {
    if (key_ >= 0 && !open_.empty() && open_.back() == "prop") {
      // A text split around entity references arrives in pieces; the value is all of them, and
      // is stored once the element ends (an unended one leaves the part invalid anyway).
      text_.append(text, static_cast<size_t>(length));
      has_text_ = true;
    }
    return 0;
  }

  bool Valid() const { return valid_ && seen_root_ && open_.empty(); }

 private:
  bool Inside(std::string_view name) const { return !open_.empty() && open_.back() == name; }
  int Fail() {
    valid_ = false;
    return -1;
  }

  PkgPropertyMgr& properties_;
  int depth_ = 0;
  bool valid_ = true, seen_root_ = false, seen_package_ = false, seen_entries_ = false;
  std::vector<std::string> open_;
  std::string entry_;
  std::string text_;
  bool has_text_ = false;
  int32_t key_ = -1;
};

}  // namespace

bool ExpatXMLParser::Parse(std::string_view bytes) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) Raise(32);
  struct Context {
    XML_Parser parser;
    IXMLParserEventHandler* handler;
  } context{parser, handler_};
  XML_SetUserData(parser, &context);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* c = static_cast<Context*>(data);
        if (c->handler && c->handler->StartElement(name, attributes) < 0) {
          XML_StopParser(c->parser, XML_FALSE);
        }
      },
      [](void* data, const XML_Char* name) {
        auto* c = static_cast<Context*>(data);
        if (c->handler && c->handler->EndElement(name) < 0) XML_StopParser(c->parser, XML_FALSE);
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto* c = static_cast<Context*>(data);
    if (c->handler && c->handler->CharacterData(text, length) < 0) {
      XML_StopParser(c->parser, XML_FALSE);
    }
  });
  bool ok = true;
  for (size_t at = 0; ok && at <= bytes.size();) {
    const size_t piece = std::min<size_t>(bytes.size() - at, 1 << 20);
    const bool last = at + piece == bytes.size();
    ok = XML_Parse(parser, bytes.data() + at, static_cast<int>(piece), last) == XML_STATUS_OK;
    at += piece;
    if (last) break;
  }
  XML_ParserFree(parser);
  return ok;
}

void PkgPropertyMgr::CheckEntryKey(std::string_view path, int32_t key) {
  if (key < kPropDateTime || key > kPropMacCreator || path == "/") Raise(22);
}

void PkgPropertyMgr::Set(const std::string& path, int32_t key, std::string text) {
  map_[path][key] = {true, std::move(text)};
}

const PkgPropertyMgr::Value* PkgPropertyMgr::Get(const std::string& path, int32_t key) const {
  const auto entry = map_.find(path);
  if (entry == map_.end()) return nullptr;
  const auto value = entry->second.find(key);
  return value == entry->second.end() ? nullptr : &value->second;
}

bool PkgPropertyMgr::HasEntryKeys() const {
  for (const auto& [path, keys] : map_) {
    if (keys.lower_bound(kPropDateTime) != keys.upper_bound(kPropMacCreator)) return true;
  }
  return false;
}

bool PkgPropertyMgr::Load(IXMLParser& parser, std::string_view bytes) {
  const Map before = map_;
  Handler handler(*this);
  parser.SetEventHandler(&handler);
  const bool parsed = parser.Parse(bytes);
  parser.Finish();
  if (parsed && handler.Valid()) return true;
  map_ = before;
  return false;
}

std::string PkgPropertyMgr::Document() const {
  std::string entries;
  for (const auto& [path, keys] : map_) {
    std::string block;
    for (auto it = keys.lower_bound(kPropDateTime); it != keys.upper_bound(kPropMacCreator); ++it) {
      block += "<prop key=\"" + std::string(kKeyNames[it->first - kPropDateTime]) + "\">" +
               Escape(it->second.text) + "</prop>\n";
    }
    if (!block.empty()) entries += "<entry path=\"" + Escape(path) + "\">\n" + block + "</entry>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pkgProperties xmlns=\"" +
         std::string(kPropertiesNamespace) + "\">\n<package/>\n" +
         (entries.empty() ? "<entries/>\n" : "<entries>\n" + entries + "</entries>\n") +
         "</pkgProperties>\n";
}

void PkgPropertyMgr::Begin() {
  snapshot_ = map_;
  loaded_before_update_ = loaded_;
  in_update_ = true;
}

void PkgPropertyMgr::EndCommit() {
  snapshot_.clear();
  in_update_ = false;
}

void PkgPropertyMgr::Cancel() {
  map_ = std::move(snapshot_);
  snapshot_.clear();
  // The snapshot holds nothing of a part first read during the update, so it is read again.
  loaded_ = loaded_before_update_;
  in_update_ = false;
}

std::string WordText(uint16_t word) {
  const char bytes[2] = {static_cast<char>(word), static_cast<char>(word >> 8)};
  return ValueText({bytes, 2});
}

namespace {

uint8_t Digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  Raise(22);
}

// The bytes that hexadecimal digits in pairs spell, in order.
std::string BytesOf(std::string_view text, size_t count) {
  if (text.size() != 2 * count) Raise(22);
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(Digit(text[2 * i]) << 4 | Digit(text[2 * i + 1]));
  }
  return bytes;
}

}  // namespace

uint16_t TextWord(std::string_view text) {
  const std::string bytes = BytesOf(text, 2);
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1])
                                                                    << 8);
}

std::string ValueText(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string ValueFromText(std::string_view text) { return BytesOf(text, 8); }

}  // namespace zolf::pkg
