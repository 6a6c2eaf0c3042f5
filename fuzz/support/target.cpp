#include "support/target.h"

#include <algorithm>
#include <cstdlib>

#include "codecs/jbig2/segment_list.h"
#include "io/files/file_entries.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"

namespace zolf::fuzz {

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

uint64_t Jbig2PagePixels(ByteSpan data) {
  uint64_t width = 0, height = 0, striped_height = 0;
  const auto read = [&] {
    jbig2::SegmentList globals = jbig2::SegmentList::ParseGlobals({});
    jbig2::SegmentList page = jbig2::SegmentList::ParsePage(data, globals);
    for (const jbig2::Segment& segment : page.segments()) {
      jbig2::ByteReader reader(segment.data);
      if (segment.header.type == jbig2::SegmentType::kPageInformation) {
        width = reader.Read32();
        height = reader.Read32();
      } else if (segment.header.type == jbig2::SegmentType::kEndOfStripe) {
        striped_height = std::max<uint64_t>(striped_height, uint64_t{reader.Read32()} + 1);
      }
    }
  };
  try {
    if (Try(read) != 0) return 0;
  } catch (const jbig2::Failure&) {
    return 0;
  }
  return width * (height == UINT32_MAX ? striped_height : height);
}

OpenDocument::OpenDocument(ByteSpan bytes) : path_(PathName::Temporary(KSGetRamFileSys())) {
  {
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(path_.GetFileSys(), path_.GetKSPathName(),
                                   kKSFileWrite | kKSFileCreate, &file));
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
