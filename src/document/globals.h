// What the document model keeps for each thread.
#pragma once

#include <array>
#include <cstdint>

#include "document/preferences.h"
#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/document.h"
#include "zolf/text.h"

namespace zolf {

// May supply the document for a file in place of the library's own reading, or return null.
using PDDocOpenHookProc = PDDoc (*)(KSPathName path, KSFileSys file_sys, KSFile file,
                                    PDAuthProc auth, PDAuthProcEx auth_ex, void* auth_data);

struct DocumentGlobals {
  static constexpr Layer kLayer = Layer::kDocument;

  Vector<PDDoc> documents;  // the oldest first
  HashSet<PDPage> pages;    // every page record, so that a stale handle is never followed
  uint32_t documents_made = 0;
  PDDocOpenHookProc open_hook = nullptr;

  KSHostEncoding host_encoding = kKSEncodingWestern;
  std::array<bool, 256> lead_bytes{};
  Preferences preferences;
};

DocumentGlobals& PDGetGlobals();

// Start and end the document model on this thread. The end closes whatever is still open.
void PDGlobalInit();
void PDGlobalTerm();
void PDCloseAllDocs();

void PDGetLibraryVersion(int16_t* major, int16_t* minor);

}  // namespace zolf
