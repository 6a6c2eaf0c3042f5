// Device-independent strings of "FileAttachment" paths: "|root|" and then one component a level
// ("U:name", "u:name", "X:hex", "A:page,annot"), with "F:/folder/" last for a folder.
#include "attachments/file_system/di_paths.h"

#include <charconv>

#include "attachments/collection.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "zolf/file_sys.h"

namespace zolf::attachments::fs {
namespace {

constexpr size_t kFirstRoom = 1024;
constexpr size_t kMostDigits = 9;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t more = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + more >= bytes.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// FE FF and then big-endian units with their surrogates in pairs.
std::optional<std::u16string> Utf16BigEndian(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 || bytes.substr(0, 2) != "\xFE\xFF") return {};
  std::u16string units;
  for (size_t i = 2; i < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) << 8 |
                                          static_cast<uint8_t>(bytes[i + 1])));
  }
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return {};
      ++i;
    } else if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
      return {};
    }
  }
  return units;
}

String Utf8From(std::u16string_view units) {
  const TextPtr text = TextFromUtf16(units);
  return Utf8Of(text.get());
}

void AppendEscaped(String& out, std::string_view bytes) {
  for (const char byte : bytes) {
    if (byte == '\\' || byte == '|') out.push_back('\\');
    out.push_back(byte);
  }
}

// The device-independent text of a root path, as UTF-8.
std::optional<String> RootText(const PathName& root, const PathName* base) {
  const TextPtr text = TextFromUtf16(u"");
  const KSErrorCode code = Try([&] {
    RaiseIfError(KSFileSysDIPathFromPathEx(root.GetFileSys(), root.GetKSPathName(),
                                           base ? base->GetKSPathName() : nullptr, text.get()));
  });
  if (code != kNoError) return std::nullopt;
  return Utf8Of(text.get());
}

void WriteLevel(String& out, const Level& level) {
  // The string ends at its first zero byte, so a name that would put one into it goes in hex.
  const bool has_zero = level.name && level.name->find('\0') != std::string_view::npos;
  if (!level.name || level.name->empty()) {
    out += "A:" + std::to_string(level.page) + "," + std::to_string(level.annot);
  } else if (const auto units = Utf16BigEndian(*level.name);
             units && units->find(u'\0') == std::u16string::npos) {
    out += "U:";
    AppendEscaped(out, Utf8From(*units));
  } else if (!has_zero && IsUtf8(*level.name)) {
    out += "u:";
    AppendEscaped(out, *level.name);
  } else {
    out += "X:";
    for (const char byte : *level.name) {
      out.push_back(kHexDigits[static_cast<uint8_t>(byte) >> 4]);
      out.push_back(kHexDigits[static_cast<uint8_t>(byte) & 0xF]);
    }
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  char Take() { return text_[at_++]; }
  std::string_view Rest() {
    const std::string_view rest = text_.substr(at_);
    at_ = text_.size();
    return rest;
  }

  // Up to an unescaped "|" or the end, escapes removed; the "|" is consumed.
  String Escaped() {
    String value;
    while (!done()) {
      const char byte = Take();
      if (byte == '|') break;
      if (byte == '\\') {
        Require(!done(), kErrBadParameter);
        value.push_back(Take());
      } else {
        value.push_back(byte);
      }
    }
    Require(IsUtf8(value), kErrBadParameter);
    return value;
  }

  // Up to "|" or the end; the "|" is consumed.
  std::string_view Plain() {
    const size_t end = std::min(text_.find('|', at_), text_.size());
    const std::string_view value = text_.substr(at_, end - at_);
    at_ = end < text_.size() ? end + 1 : end;
    return value;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

int32_t Number(std::string_view digits) {
  Require(!digits.empty() && digits.size() <= kMostDigits, kErrBadParameter);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  Require(error == std::errc() && end == digits.data() + digits.size() && digits[0] != '-' &&
              digits[0] != '+',
          kErrBadParameter);
  return value;
}

Level ReadLevel(char tag, Reader& reader) {
  Level level;
  switch (tag) {
    case 'u':
      level.name = reader.Escaped();
      break;
    case 'U': {
      const String utf8 = reader.Escaped();
      const TextPtr text = TextFromUtf8(utf8);
      String bytes("\xFE\xFF", 2);
      for (const char16_t unit : zolf::Utf16Of(text.get())) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
      }
      level.name = std::move(bytes);
      break;
    }
    case 'X': {
      const std::string_view digits = reader.Plain();
      Require(!digits.empty() && digits.size() % 2 == 0, kErrBadParameter);
      String bytes;
      for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexValue(digits[i]), low = HexValue(digits[i + 1]);
        Require(high >= 0 && low >= 0, kErrBadParameter);
        bytes.push_back(static_cast<char>(high << 4 | low));
      }
      level.name = std::move(bytes);
      break;
    }
    case 'A': {
      const std::string_view value = reader.Plain();
      const size_t comma = value.find(',');
      Require(comma != std::string_view::npos, kErrBadParameter);
      level.page = Number(value.substr(0, comma));
      level.annot = Number(value.substr(comma + 1));
      break;
    }
    default:
      Raise(kErrBadParameter);
  }
  return level;
}

}  // namespace

std::optional<String> WriteDIPath(const EmbeddedPath& path, const EmbeddedPath* base) {
  String out;
  out.reserve(kFirstRoom);
  // Reading puts what follows below the base's levels (a file base: all but its last), so the
  // relative form serves only a path whose levels begin with exactly those.
  size_t skipped = 0;
  bool relative = false;
  if (base && base->root.GetFileSys() == path.root.GetFileSys()) {
    const auto ours = RootText(path.root, nullptr);
    const auto theirs = RootText(base->root, nullptr);
    const size_t kept = base->kind == Kind::kFile && !base->levels.empty() ? base->levels.size() - 1
                                                                           : base->levels.size();
    relative = ours && theirs && *ours == *theirs &&
               (base->kind == Kind::kFolder || !base->levels.empty()) &&
               path.levels.size() >= kept &&
               std::equal(base->levels.begin(), base->levels.begin() + kept, path.levels.begin());
    if (relative) skipped = kept;
  }
  if (!relative) {
    // Reading turns the root back with no base, so it is written with none.
    const auto root = RootText(path.root, nullptr);
    if (!root) return std::nullopt;
    out.push_back('|');
    AppendEscaped(out, *root);
    out.push_back('|');
  }
  bool written = false;
  for (size_t i = skipped; i < path.levels.size(); ++i) {
    if (written) out.push_back('|');
    WriteLevel(out, path.levels[i]);
    written = true;
  }
  if (path.kind == Kind::kFolder) {
    if (!out.empty() && out.back() != '|') out.push_back('|');
    out += "F:";
    AppendEscaped(out, Utf8From(path.text));
  }
  return out;
}

PathPtr ReadDIPath(std::string_view text, const EmbeddedPath* base) {
  const KSFileSys root_fs = base ? base->root.GetFileSys() : KSGetDefaultFileSys();
  Reader reader(text);
  PathName root;
  Vector<Level> levels;
  if (text.empty() || text[0] != '|') {
    if (!base) return nullptr;
    levels = base->levels;
    if (base->kind == Kind::kFile) {
      Require(!levels.empty(), kErrBadParameter);
      levels.pop_back();
    }
    if (!base->root) {
      KSAssertFailed(__FILE__, __LINE__, "relative->mRootPathName");
      return nullptr;
    }
    root = base->root;
  } else {
    reader.Take();
    const String root_text = reader.Escaped();
    const TextPtr di = TextFromUtf8(root_text);
    root = PathName::Adopt(root_fs, KSFileSysPathFromDIPathEx(root_fs, di.get(), nullptr));
    if (!root) return nullptr;
  }
  while (!reader.done()) {
    const char tag = reader.Take();
    Require(!reader.done() && reader.Take() == ':', kErrBadParameter);
    if (tag == 'F') {
      const std::string_view rest = reader.Rest();
      const TextPtr folder = TextFromUtf8(rest);
      const std::u16string units(zolf::Utf16Of(folder.get()));
      CheckFolderPath(units);
      return std::make_unique<EmbeddedPath>(Kind::kFolder, std::move(root), std::move(levels),
                                            units);
    }
    levels.push_back(ReadLevel(tag, reader));
  }
  return std::make_unique<EmbeddedPath>(Kind::kFile, std::move(root), std::move(levels));
}

}  // namespace zolf::attachments::fs
