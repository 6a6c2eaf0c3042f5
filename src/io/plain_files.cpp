/*
 * Lists, tests, reads and writes disk files through the standard library, turning file errors into
 * false, nothing or a shorter list. Both listings share ListEntries, and a FilePtr closes the file
 * on early returns.
 */
#include "io/plain_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace zolf {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Vector<String> ListEntries(const String& folder, bool folders) {
  Vector<String> paths;
  std::error_code error;
  // An error part way ends the walk but keeps the paths already found.
  for (std::filesystem::directory_iterator entry(folder.c_str(), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (folders ? entry->is_directory(ignored) : entry->is_regular_file(ignored)) {
      paths.emplace_back(entry->path().c_str());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

bool IsPlainFile(const String& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path.c_str(), error);
}

bool IsMissingPath(const String& path) {
  std::error_code error;
  return std::filesystem::status(path.c_str(), error).type() ==
         std::filesystem::file_type::not_found;
}

Vector<String> ListPlainFiles(const String& folder) { return ListEntries(folder, false); }

Vector<String> ListSubfolders(const String& folder) { return ListEntries(folder, true); }

std::optional<Bytes> ReadPlainFile(const String& path, size_t limit) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path.c_str(), error);
  if (error) return std::nullopt;
  const FilePtr file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) return std::nullopt;
  Bytes data;
  data.ResizeForOverwrite(std::min<uintmax_t>(size, limit));
  // The whole size is read as one item, so a file that has shrunk since gives nothing instead of a
  // part; an empty one is skipped because fread would return 0.
  if (!data.empty() && std::fread(data.data(), data.size(), 1, file.get()) != 1)
    return std::nullopt;
  return data;
}

bool WritePlainFile(const String& path, ByteSpan data) {
  FilePtr file(std::fopen(path.c_str(), "wbe"), std::fclose);
  if (!file) return false;
  const bool written = data.empty() || std::fwrite(data.data(), data.size(), 1, file.get()) == 1;
  // Closing writes out what stdio still buffers, so a full disk may show only here.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace zolf
