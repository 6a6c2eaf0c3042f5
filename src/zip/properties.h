// Small text properties of a package's entries: those that mirror archive fields, and those kept in
// the package's properties part.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zolf::pkg {

inline constexpr char kPropertiesNamespace[] = "urn:zolf:package-properties";
inline constexpr char kPropertiesPart[] = "META-INF/pkgproperties.xml";

inline constexpr int32_t kPropDate = 0;
inline constexpr int32_t kPropTime = 1;
inline constexpr int32_t kPropValue = 2;
inline constexpr int32_t kPropComment = 1000;
inline constexpr int32_t kPropDateTime = 2000;
inline constexpr int32_t kPropMacType = 2001;
inline constexpr int32_t kPropMacCreator = 2002;

// The events a parser delivers; each answers 0 to go on or -1 to stop.
class IXMLParserEventHandler {
 public:
  virtual ~IXMLParserEventHandler() = default;
  // `attributes` alternates names and values and ends with a null name.
  virtual int StartElement(const char* name, const char** attributes) = 0;
  virtual int EndElement(const char* name) = 0;
  virtual int CharacterData(const char* text, int length) = 0;
};

class IXMLParser {
 public:
  virtual ~IXMLParser() = default;
  virtual void SetEventHandler(IXMLParserEventHandler* handler) = 0;
  // False when the bytes are no well-formed document or the handler stopped the parse.
  virtual bool Parse(std::string_view bytes) = 0;
  virtual void Finish() = 0;
};

// A parser over expat that names elements and attributes as written.
class ExpatXMLParser : public IXMLParser {
 public:
  void SetEventHandler(IXMLParserEventHandler* handler) override { handler_ = handler; }
  bool Parse(std::string_view bytes) override;
  void Finish() override { handler_ = nullptr; }

 private:
  IXMLParserEventHandler* handler_ = nullptr;
};

// The entry properties by path (the package itself is "/") and key.
class PkgPropertyMgr {
 public:
  struct Value {
    bool changed = false;
    std::string text;
  };
  using Map = std::map<std::string, std::map<int32_t, Value>>;

  // The entry keys from 2000 to 2002; others raise 22, as does the path "/".
  static void CheckEntryKey(std::string_view path, int32_t key);
  void Set(const std::string& path, int32_t key, std::string text);
  // Null when the entry has no such key.
  const Value* Get(const std::string& path, int32_t key) const;
  void Erase(const std::string& path) { map_.erase(path); }
  bool HasEntryKeys() const;

  // Reads a properties part: false, and nothing changed, when it is invalid.
  bool Load(IXMLParser& parser, std::string_view bytes);
  // The properties part for the entry keys held.
  std::string Document() const;

  bool Loaded() const { return loaded_; }
  void SetLoaded() { loaded_ = true; }
  bool InUpdate() const { return in_update_; }
  void Begin();
  void EndCommit();
  void Cancel();

 private:
  bool loaded_ = false;
  bool in_update_ = false;
  bool loaded_before_update_ = false;
  Map map_;
  Map snapshot_;
};

// The 4-digit text of a date or time word, low byte first (0x5A21 gives "215A"), and back; a text
// that is no such form raises 22.
std::string WordText(uint16_t word);
uint16_t TextWord(std::string_view text);
// The 8 bytes of an entry-property value as 16 upper-case hexadecimal digits, in file order, and
// back; a text of another length or with other characters raises 22.
std::string ValueText(std::string_view bytes);
std::string ValueFromText(std::string_view text);

}  // namespace zolf::pkg
