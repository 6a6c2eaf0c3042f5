#include "color_conversion/swatch_book.h"

#include <algorithm>

#include "runtime/error.h"
#include "values/text/text_ptr.h"

namespace zolf::swatches {
namespace {

constexpr uint32_t kSignature = 0x38424342;  // "8BCB"
constexpr uint32_t kSpotFlag = 0x7370666C;   // "spfl"
constexpr uint32_t kProcess = 0x70726F63;    // "proc"
constexpr int64_t kMaxTextUnits = 1024;
constexpr size_t kBufferSize = 4096;
constexpr std::u16string_view kKeyMark = u"$$$";

// Big-endian numbers from a file through a buffer. At the end of the file it gives zeros.
class Reader {
 public:
  explicit Reader(const PathName& path) {
    RaiseIfError(KSFileSysOpenFile(path.GetFileSys(), path.GetKSPathName(), kKSFileRead, &file_));
  }
  ~Reader() { KSFileClose(file_); }
  Reader(const Reader&) = delete;

  uint8_t Byte() {
    if (next_ == end_) Fill();
    if (next_ == end_) {
      ended_ = true;
      return 0;
    }
    return buffer_[next_++];
  }
  // Whether a read went past the end.
  bool ended() const { return ended_; }
  // Numbers are big-endian; each read is its own statement, so the high part comes first.
  uint16_t U16() {
    const uint16_t high = Byte();
    return static_cast<uint16_t>(high << 8 | Byte());
  }
  uint32_t U32() {
    const uint32_t high = U16();
    return high << 16 | U16();
  }
  void Skip(int count) {
    for (int i = 0; i < count; ++i) Byte();
  }

  // A count of units and the units. A count out of bounds gives an empty text, and reading goes
  // on right after it.
  U16String Text() {
    const auto count = static_cast<int32_t>(U32());
    U16String text;
    if (count < 0 || count > kMaxTextUnits) return text;
    for (int32_t i = 0; i < count; ++i) text += static_cast<char16_t>(U16());
    // A key of the maker's own translations stands before the text to show.
    if (text.starts_with(kKeyMark)) {
      if (const size_t equals = text.find(u'='); equals != U16String::npos)
        text.erase(0, equals + 1);
    }
    return text;
  }

 private:
  void Fill() {
    const int32_t got = KSFileRead(file_, buffer_.data(), static_cast<int32_t>(buffer_.size()));
    next_ = 0;
    end_ = static_cast<size_t>(std::max(got, 0));
  }

  KSFile file_ = nullptr;
  std::array<uint8_t, kBufferSize> buffer_;
  size_t next_ = 0, end_ = 0;
  bool ended_ = false;
};

bool HasBookExtension(const PathName& path) {
  const TextPtr extension = TextFromUtf8("");
  if (path.GetBaseNameAndExtension(nullptr, extension.get()) != kNoError) return false;
  const std::u16string_view units = Utf16Of(extension.get());
  return units.size() == 3 &&
         std::equal(units.begin(), units.end(), u"KCB", [](char16_t a, char16_t b) {
           return (a >= u'a' && a <= u'z' ? a - 32 : a) == b;
         });
}

void AddBooksOf(Database& database, KSPathName folder) {
  KSFileSysItemPropsRec props{};
  props.size = sizeof props;
  KSPathName item = nullptr;
  KSFolderIterator iterator = KSFileSysFirstFolderItem(database.fs, folder, &props, &item);
  if (!iterator) return;
  const ScopeExit end([&] { KSFileSysDestroyFolderIterator(database.fs, iterator); });
  do {
    PathName path = PathName::Adopt(database.fs, std::exchange(item, nullptr));
    if (props.type == kKSFileSysFile && HasBookExtension(path))
      database.files.push_back(std::move(path));
    props = {};
    props.size = sizeof props;
  } while (KSFileSysNextFolderItem(database.fs, iterator, &props, &item));
}

bool HasSignature(Reader& reader) { return reader.U32() == kSignature; }

}  // namespace

Ref<Database> FindBooks(KSFileSys fs, std::span<const KSPathName> folders) {
  auto database = MakeRef<Database>();
  database->fs = fs;
  for (const KSPathName folder : folders) AddBooksOf(*database, folder);
  return database;
}

std::optional<U16String> ReadTitle(const PathName& file) {
  Reader reader(file);
  if (!HasSignature(reader)) return std::nullopt;
  reader.Skip(4);
  return reader.Text();
}

std::optional<U16String> ReadDescription(const PathName& file) {
  Reader reader(file);
  if (!HasSignature(reader)) return std::nullopt;
  reader.Skip(4);
  for (int i = 0; i < 3; ++i) reader.Text();
  return reader.Text();
}

Ref<Book> ReadBook(const PathName& file) {
  Reader reader(file);
  if (!HasSignature(reader)) return nullptr;
  auto book = MakeRef<Book>();
  book->version = static_cast<int16_t>(reader.U16());
  book->identifier = static_cast<int16_t>(reader.U16());
  book->title = reader.Text();
  book->prefix = reader.Text();
  book->suffix = reader.Text();
  book->description = reader.Text();
  const auto count = static_cast<int16_t>(reader.U16());
  reader.Skip(4);
  switch (static_cast<int16_t>(reader.U16())) {
    case 0:
      book->space = 0x52474220;  // 'RGB '
      break;
    case 2:
      book->space = 0x434D594B;  // 'CMYK'
      book->components = 4;
      break;
    case 7:
      book->space = 0x4C616220;  // 'Lab '
      break;
    default:
      return nullptr;
  }
  const bool lab = book->space == 0x4C616220;
  for (int i = 0; i < count; ++i) {
    Swatch swatch{.name = reader.Text()};
    reader.Skip(6);
    for (uint32_t c = 0; c < book->components; ++c) {
      const uint8_t byte = reader.Byte();
      // Computed in double and rounded once, so that each byte reads as the float nearest to it.
      const double value = !lab ? byte / 255.0 : c == 0 ? byte / 255.0 * 100.0 : byte - 128.0;
      swatch.color[c] = static_cast<float>(value);
    }
    book->swatches.push_back(std::move(swatch));
  }
  // A file cut short in its swatches is refused rather than read as black swatches.
  if (reader.ended()) return nullptr;
  book->is_process = reader.U32() == kSpotFlag && reader.U32() == kProcess;
  return book;
}

}  // namespace zolf::swatches
