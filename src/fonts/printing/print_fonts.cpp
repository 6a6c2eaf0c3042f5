/*
 * Keeps one installed font for each pair of a font's id and its encoding's address. Install writes
 * the bytes to a file in the thread's folder, has the system describe it, then opens the font from
 * what a cached handle reads back, and enters it in the map last. Release and the destructor both
 * go through Uninstall, which also clears up after an Install that fails halfway.
 */
#include "fonts/printing/print_fonts.h"

#include <atomic>
#include <cstdio>

#include "glyphs/program_font.h"
#include "io/plain_files.h"
#include "platform/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr char kFilePrefix[] = "ZTR";

std::atomic<uint32_t> g_last_font_number{0};

}  // namespace

PrintFonts::~PrintFonts() {
  for (const auto& made : entries_) Try([&] { Uninstall(made.second); });
  if (!folder_.empty()) platform::RemoveFolder(folder_.c_str());
}

const PrintFonts::Entry* PrintFonts::Find(const GXFontDict& font,
                                          const GXEncoding& encoding) const {
  const auto found = entries_.find(Key(font.id(), &encoding));
  return found == entries_.end() ? nullptr : &found->second;
}

// The counter is atomic and shared by all threads, so two calls never get the same number. The
// first name is ZTR1.tmp.
String PrintFonts::NewFontName() {
  return String(kFilePrefix).append(std::to_string(++g_last_font_number)).append(".tmp");
}

const String& PrintFonts::Folder() {
  if (folder_.empty()) folder_ = platform::MakePrivateFolder();
  Require(!folder_.empty(), kErrFileOpenFailed);
  return folder_;
}

const PrintFonts::Entry& PrintFonts::Install(const GXFontDict& font, const GXEncoding& encoding,
                                             const String& name, ByteSpan file, uint8_t space_code,
                                             bool remap) {
  Entry entry{.space_code = space_code, .remap = remap, .path = Folder() + '/' + name};
  // Holds `entry` by reference, so a later failure also purges by the description that has been
  // filled in by then.
  ScopeExit undo([&] { Uninstall(entry); });
  Require(WritePlainFile(entry.path, file), kErrFileIO);
  const auto description = WinInstallTempFont(entry.path);
  Require(description, kErrBadFont);
  entry.description = *description;

  size_t slot = FontHandleCache::kNoSlot;
  handles_.Get(entry.description, slot, true);
  const Bytes* data = handles_.FontData(entry.description, slot);
  Ref<Face> face = data ? Face::FromBytes(*data) : nullptr;
  Require(face, kErrBadFont);
  entry.font = NewFont(std::move(face), entry.description.face_name);

  const Entry& installed = entries_[Key(font.id(), &encoding)] = entry;
  // Dismissed only once the map has its copy: a failure while inserting still removes the file.
  undo.Dismiss();
  return installed;
}

void PrintFonts::Release(const GXFontDict& font, const GXEncoding& encoding) {
  // A pair that has no entry is passed over.
  if (const auto node = entries_.extract(Key(font.id(), &encoding))) Uninstall(node.mapped());
}

void PrintFonts::Uninstall(const Entry& entry) {
  handles_.PurgeFace(entry.description);
  WinRemoveTempFont(entry.path);
  std::remove(entry.path.c_str());
}

}  // namespace zolf
