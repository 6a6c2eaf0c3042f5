#include "fonts/server/platform_names.h"

#include <string>
#include <utility>

#include "document/globals.h"
#include "fonts/printing/system_fonts.h"
#include "runtime/slots.h"
#include "runtime/startup_code.h"
#include "values/text/text_ptr.h"
#include "zolf/host_text.h"
#include "zolf/text.h"

namespace zolf {
namespace {

struct PlatformProcsSlot {
  static constexpr Layer kLayer = Layer::kFonts;
  // The font server stops: the record it has goes, and so does the thread's own, which its
  // procedure no longer finds the thread's slot to free.
  ~PlatformProcsSlot() {
    PlatformFontProcs* const own = std::exchange(current, nullptr);
    if (installed && installed != own && installed->destroy) installed->destroy(installed);
    delete own;
  }
  PlatformFontProcs* current = nullptr;    // the thread's, made by WinFontProcsNew
  PlatformFontProcs* installed = nullptr;  // the font server's
  PlatformFontProcs none{};
};

// The system has only the fonts that the process installed (see WinInstallTempFont).
size_t FaceNameOf(const GXFontDict& font, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  const String face_name = InstalledFaceNameOf(font);
  if (face_name.empty()) return 0;
  const TextPtr text = TextFromUtf8(face_name);
  KSTextGetHostEncodedInto(text.get(), PDGetHostEncoding(), buffer, size);
  buffer[size - 1] = 0;
  return std::char_traits<char>::length(buffer);
}

void Destroy(PlatformFontProcs* procs) {
  PlatformProcsSlot* slot = FindThreadSlot<PlatformProcsSlot>();
  if (!slot || slot->current != procs) return;
  delete procs;
  slot->current = nullptr;
}

}  // namespace

ZOLF_STARTUP_CODE PlatformFontProcs* WinFontProcsNew() {
  // The slot first: making it may fail, and the record would then be lost.
  PlatformProcsSlot& slot = ThreadSlot<PlatformProcsSlot>();
  return slot.current = new PlatformFontProcs{FaceNameOf, Destroy};
}

void GXFntSvrSetPlatformFontProcs(PlatformFontProcs* procs) {
  PlatformProcsSlot& slot = ThreadSlot<PlatformProcsSlot>();
  if (slot.installed == procs) return;
  PlatformFontProcs* previous = std::exchange(slot.installed, procs);
  if (previous && previous->destroy) previous->destroy(previous);
}

const PlatformFontProcs& GXFntSvrGetPlatformFontProcs() {
  const PlatformProcsSlot& slot = ThreadSlot<PlatformProcsSlot>();
  return slot.installed ? *slot.installed : slot.none;
}

}  // namespace zolf
