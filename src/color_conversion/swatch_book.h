// Swatch books: named colours in the files whose extension is "KCB", read only.
#pragma once

#include <array>
#include <optional>

#include "io/files/path_name.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "zolf/file.h"

namespace zolf::swatches {

struct Swatch {
  U16String name;
  std::array<float, 4> color{};  // the first `components` count
};

struct Book final : RefCounted {
  uint32_t space = 0;  // 'RGB ', 'CMYK' or 'Lab '
  uint8_t is_process = 0;
  int32_t version = 0;
  int32_t identifier = 0;
  U16String title, prefix, suffix, description;
  uint32_t components = 3;
  Vector<Swatch> swatches;
};

struct Database final : RefCounted {
  KSFileSys fs = nullptr;
  Vector<PathName> files;
};

// The files of the folders (not of their sub-folders) whose extension is "KCB" in any case.
Ref<Database> FindBooks(KSFileSys fs, std::span<const KSPathName> folders);

// The title, or the description, from a file's header; none when it is no swatch book.
std::optional<U16String> ReadTitle(const PathName& file);
std::optional<U16String> ReadDescription(const PathName& file);
// Null when the file is no swatch book or has a colour model of no meaning here.
Ref<Book> ReadBook(const PathName& file);

}  // namespace zolf::swatches
