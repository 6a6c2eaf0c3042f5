/*
 * Picks a new attachment's filters from its name alone: the extension is lower-cased and looked up
 * in a sorted table, and a miss gives Flate.
 */
#include "attachments/filters_for_path.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "attachments/embedded_file.h"
#include "io/files/path_name.h"
#include "values/text/text_ptr.h"

namespace zolf::attachments {
namespace {

// Pictures, sound, video, fonts and archives whose data is compressed.
constexpr std::array<std::string_view, 27> kCompressed = {
    "7z",   "avif", "bz2",  "docx", "flac", "gif",   "gz",   "heic", "jp2",
    "jpeg", "jpg",  "jpx",  "m4a",  "m4v",  "mov",   "mp3",  "mp4",  "odt",
    "ogg",  "png",  "webm", "webp", "woff", "woff2", "xlsx", "xz",   "zip"};

}  // namespace

Vector<KSAtom> PDFileAttachmentFiltersForPath(KSFileSys fs, KSPathName path) {
  const TextPtr extension(KSTextNew());
  PathName::Copy(fs, path).GetBaseNameAndExtension(nullptr, extension.get());
  KSTextFilter(extension.get(), kKSTextFilterLowerCase);
  const String text = Utf8Of(extension.get());
  // The binary search relies on kCompressed being in ascending byte order, so a new extension must
  // go in its sorted place. "PNG" arrives here as "png" and is found.
  if (std::binary_search(kCompressed.begin(), kCompressed.end(), std::string_view(text))) return {};
  return {K().flate};
}

}  // namespace zolf::attachments
