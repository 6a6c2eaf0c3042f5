// The TrueType fonts that a thread has made for printing, with their temporary files.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "fonts/printing/font_handle_cache.h"
#include "glyphs/font.h"
#include "runtime/slots.h"

namespace zolf {

// A thread slot. Its files lie in a folder of its own, which only the user can enter and which goes
// when the thread shuts down; so no other thread or process ever loses a file to it.
class PrintFonts {
 public:
  static constexpr Layer kLayer = Layer::kGlyphs;  // It outlasts the bindings that release into it.

  struct Entry {
    Ref<GXFontDict> font;
    uint8_t space_code = ' ';
    bool remap = true;  // a converted font, with its own codes; else the document's own program
    LogicalFont description;
    String path;
  };

  ~PrintFonts();

  // What has been made from a font with an encoding; null when nothing has.
  const Entry* Find(const GXFontDict& font, const GXEncoding& encoding) const;

  // A name that no other font of the process has.
  String NewFontName();
  // Writes the file, installs it and opens it as the system then has it. Raises kErrFileOpenFailed
  // or kErrFileIO when it cannot be written, and kErrBadFont when it cannot be used.
  const Entry& Install(const GXFontDict& font, const GXEncoding& encoding, const String& name,
                       ByteSpan file, uint8_t space_code, bool remap = true);

  // Removes the font that was made for the pair, with its file.
  void Release(const GXFontDict& font, const GXEncoding& encoding);

 private:
  using Key = std::pair<uint64_t, const GXEncoding*>;

  const String& Folder();
  void Uninstall(const Entry& entry);

  Map<Key, Entry> entries_;
  FontHandleCache handles_;
  String folder_;
};

}  // namespace zolf
