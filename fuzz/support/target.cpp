/*
 * Gives fuzz targets their common ground: it wraps bytes in a small PDF, opens bytes as a document
 * through a file in memory, and passes each input to the target's Run. The library starts once per
 * process, and errors raised by an input end in Try and Guard.
 */
#include "support/target.h"

#include <cstdlib>

#include "io/files/file_entries.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"

namespace zolf::fuzz {

// The body becomes object 1, and the page tree uses numbers from 9000 to stay clear of it. No
// cross-reference table is written, so opening relies on repair.
Bytes FileAroundObject(ByteSpan body) {
  Bytes file(AsBytes("%PDF-1.7\n1 0 obj\n"));
  file.Append(body);
  file.Append(
      "\nendobj\n9000 0 obj<</Type/Catalog/Pages 9001 0 R>>endobj\n"
      "9001 0 obj<</Type/Pages/Kids[9002 0 R]/Count 1>>endobj\n"
      "9002 0 obj<</Type/Page/Parent 9001 0 R/MediaBox[0 0 100 100]>>endobj\n"
      "trailer<</Size 9003/Root 9000 0 R>>\n%%EOF\n");
  return file;
}

OpenDocument::OpenDocument(ByteSpan bytes) : path_(PathName::Temporary(KSGetRamFileSys())) {
  {
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(path_.GetFileSys(), path_.GetKSPathName(),
                                   kKSFileWrite | kKSFileCreate, &file));
    // Closes the file at the end of this block, before PDDocOpen reads it.
    const ScopeExit close([&] { KSFileClose(file); });
    WriteFileAt(file, 0, bytes);
  }
  doc_ = PDDocOpen(path_.GetKSPathName(), path_.GetFileSys(), nullptr, /*repair=*/true);
}

}  // namespace zolf::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first start lasts, so that the process's caches do too.
  ZolfInitData init = {.size = sizeof init, .flags = kZolfInitNoPlugIns | kZolfInitFixedTime};
  static const KSErrorCode start_failure = ZolfInit(&init);
  if (start_failure) std::abort();
  zolf::Try([&] { zolf::Guard([&] { zolf::fuzz::Run({data, size}); }); });
  return 0;
}
