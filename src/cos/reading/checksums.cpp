// The /CheckSum of a cross-reference section: the MD5 digest of its entries.
#include <algorithm>

#include "cos/objects/document.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"
#include "cos/reading/xref_stream_reader.h"
#include "crypto/md5.h"
#include "runtime/error.h"

namespace zolf {
namespace {

CosChecksumState CompareChecksum(FileCursor& input, const XrefSection& section) {
  const Obj expected = section.Trailer().Find("CheckSum");
  if (!expected.IsValid()) return kCosChecksumAbsent;
  const Md5::Digest digest =
      Md5::Of(section.is_stream
                  ? DecodeXrefStream(input, section)
                  : input.ReadRange(section.data_start, section.data_end - section.data_start));
  return AsChars(digest) == expected.GetString() ? kCosChecksumMatches : kCosChecksumDiffers;
}

CosChecksumState GetChecksumStatus(CosFileContext& context, const XrefSection& section) {
  CosChecksumState state = kCosChecksumUnknown;
  const KSErrorCode code = Try([&] { state = CompareChecksum(context.Input(), section); });
  if (code) LogHandledError(code, __FILE_NAME__, __LINE__);
  return code == kErrBytesNotReady ? kCosChecksumNotReady : state;
}

}  // namespace

int32_t CosDocGetChecksumState(CosDoc doc) {
  CosFileContext& context = CosFileContext::Of(doc);
  const XrefChain& sections = context.Sections();
  return sections.empty() ? kCosChecksumUnknown : GetChecksumStatus(context, sections.front());
}

KSBool CosDocGetChecksumStates(CosDoc doc, uint32_t capacity, int32_t* states, uint32_t* count) {
  CosFileContext& context = CosFileContext::Of(doc);
  uint32_t stored = 0;
  bool all_match = !context.Sections().empty();
  for (const XrefSection& section : context.Sections()) {
    const CosChecksumState state = GetChecksumStatus(context, section);
    if (states && stored < capacity) states[stored++] = state;
    all_match &= state == kCosChecksumMatches;
  }
  if (count) *count = stored;
  return all_match;
}

bool CosDocCheckTrailerChecksum(CosDoc doc) {
  if (!Checked(doc).trailer_checksum && doc->version >= PdfVersion{2, 0, 0}) {
    Require(CosDocHasFile(doc), kErrInternal);
    doc->trailer_checksum =
        CosDocGetHeaderOffset(doc) == 0 && CosDocGetChecksumState(doc) == kCosChecksumMatches;
  }
  return doc->trailer_checksum;
}

}  // namespace zolf
