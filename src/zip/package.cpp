#include "zip/package.h"

#include <vector>

#include "zip/package_error.h"

namespace zolf::pkg {

std::string NormalizePath(std::string_view path, bool keep_leading_separator) {
  if (path.empty()) Raise(22);
  std::vector<std::string_view> kept;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = path.find('/', at);
    const std::string_view segment =
        path.substr(at, end == std::string_view::npos ? path.npos : end - at);
    if (segment.find('#') != std::string_view::npos) {
      kept.push_back(path.substr(at));
      break;
    }
    const size_t next = end == std::string_view::npos ? path.size() : end + 1;
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(path.substr(at, next - at));  // with its trailing "/"
    }
    at = next;
  }
  if (kept.empty()) return "/";
  std::string result = keep_leading_separator && path[0] == '/' ? "/" : "";
  for (const std::string_view segment : kept) result += segment;
  return result;
}

std::shared_ptr<Package> Package::Open(std::shared_ptr<PkgFile> file, bool strict_mimetype) {
  if (!zip::IsPackage(*file)) Raise(20);
  zip::Directory directory = zip::ReadDirectory(*file);
  std::shared_ptr<Package> package(new Package(std::move(file), std::move(directory)));
  if (strict_mimetype) {
    const zip::CentralHeader* mimetype = package->Find("mimetype");
    if (!mimetype) Raise(47);
    if (mimetype->method != 0 || mimetype->offset != 0 ||
        zip::LocalHeaderMethod(*package->file_, *mimetype) != 0) {
      Raise(46);
    }
  }
  return package;
}

const zip::CentralHeader* Package::Find(const std::string& name) const {
  for (const zip::CentralHeader& entry : directory_.entries) {
    if (entry.path == name) return &entry;
  }
  return nullptr;
}

EntryKind Package::GetEntryType(std::string_view path) const {
  std::string name = NormalizePath(path, false);
  if (const zip::CentralHeader* entry = Find(name)) {
    return entry->path.back() == '/' ? EntryKind::kDirectory : EntryKind::kFile;
  }
  return Find(name + "/") ? EntryKind::kDirectory : EntryKind::kNone;
}

std::unique_ptr<zip::EntryReader> Package::OpenReader(std::string_view path) const {
  const std::string name = NormalizePath(path, false);
  if (name == "/") Raise(22);
  const zip::CentralHeader* entry = Find(name);
  if (!entry) Raise(Find(name + "/") ? 23 : 21);
  if (entry->path.back() == '/') Raise(23);
  return std::make_unique<zip::EntryReader>(file_, *entry, true);
}

}  // namespace zolf::pkg
