// The colour table's swatch-book functions, over the reader of swatch-book files.

#include "color_conversion/kc_swatch_books.h"

#include <algorithm>

#include "color_conversion/handles.h"
#include "color_conversion/swatch_book.h"
#include "values/text/text_ptr.h"

namespace zolf::color_interface {
namespace {

using swatches::Book;
using swatches::Database;

// A foreign or null handle raises kErrBadParameter.
template <class T, class Handle>
const T& Checked(Handle handle) {
  const T* object = Object<const T>(handle);
  Require(object != nullptr, kErrBadParameter);
  return *object;
}

// release() gives up the reference, so the text belongs to the caller. Null means that there is no
// text at all, as opposed to an empty one.
KSText NewText(const std::optional<U16String>& text) {
  return text ? TextFromUtf16(*text).release() : nullptr;
}

// A bad handle raises in Checked, while an index past the end quietly gives null.
const PathName* FileAt(KCSwatchBookDB database, uint32_t index) {
  const Database& books = Checked<Database>(database);
  return index < books.files.size() ? &books.files[index] : nullptr;
}

}  // namespace

KCSwatchBookDB MakeSwatchBookDB(uint32_t count, KSFileSys fs, const KSPathName* folders) {
  // A null folder list is accepted as long as the count is 0.
  Require(count == 0 || folders, kErrBadParameter);
  return GiveOut<KCSwatchBookDB>(swatches::FindBooks(fs, std::span(folders, folders ? count : 0)));
}

uint32_t SwatchBookDBCount(KCSwatchBookDB database) {
  return static_cast<uint32_t>(Checked<Database>(database).files.size());
}

KSText SwatchBookDBItemTitle(KCSwatchBookDB database, uint32_t index) {
  const PathName* file = FileAt(database, index);
  // The title is read from the file at each call; the database itself supplies only the path.
  return file ? NewText(swatches::ReadTitle(*file)) : nullptr;
}

KSText SwatchBookDBItemDescription(KCSwatchBookDB database, uint32_t index) {
  const PathName* file = FileAt(database, index);
  return file ? NewText(swatches::ReadDescription(*file)) : nullptr;
}

void DisposeSwatchBookDB(KCSwatchBookDB database) {
  // Null is ignored here, although the reading functions raise an error on it.
  if (database) UnReference<Database>(database);
}

KCSwatchBook SwatchBookDBOpenItem(KCSwatchBookDB database, uint32_t index) {
  const PathName* file = FileAt(database, index);
  if (!file) return nullptr;
  Ref<Book> book = swatches::ReadBook(*file);
  // Null stands for an unreadable book as well as for a bad index. An opened book is an object of
  // its own, given back with DisposeSwatchBook.
  return book ? GiveOut<KCSwatchBook>(std::move(book)) : nullptr;
}

KCSwatchBook OpenSwatchBook(KCSwatchBookDB database, KSPathName path) {
  const Database& books = Checked<Database>(database);
  // The database lends only its file system, so the path need not be one of its listed files.
  Ref<Book> book = swatches::ReadBook(PathName::Copy(books.fs, path));
  return book ? GiveOut<KCSwatchBook>(std::move(book)) : nullptr;
}

void DisposeSwatchBook(KCSwatchBook book) {
  if (book) UnReference<Book>(book);
}

uint32_t SwatchBookCount(KCSwatchBook book) {
  return static_cast<uint32_t>(Checked<Book>(book).swatches.size());
}

uint32_t SwatchBookColorSpace(KCSwatchBook book) { return Checked<Book>(book).space; }

uint8_t SwatchBookIsProcess(KCSwatchBook book) { return Checked<Book>(book).is_process; }

KSText SwatchBookItemName(KCSwatchBook book, uint32_t index) {
  const Book& swatch_book = Checked<Book>(book);
  if (index >= swatch_book.swatches.size()) return nullptr;
  // Prefix and suffix belong to the whole book: "Ink ", "12" and " matte" give "Ink 12 matte".
  U16String name = swatch_book.prefix;
  name += swatch_book.swatches[index].name;
  name += swatch_book.suffix;
  return NewText(name);
}

void SwatchBookItemColor(KCSwatchBook book, uint32_t index, float* color) {
  const Book& swatch_book = Checked<Book>(book);
  // An index past the end returns before `color` is looked at and leaves it unwritten.
  if (index >= swatch_book.swatches.size()) return;
  Require(color != nullptr, kErrBadParameter);
  // `color` needs room for as many floats as the book has components.
  std::copy_n(swatch_book.swatches[index].color.begin(), swatch_book.components, color);
}

}  // namespace zolf::color_interface
