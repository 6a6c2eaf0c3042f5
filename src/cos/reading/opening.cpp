// Opening a file as a Cos document, and what can be asked about that file.
#include <algorithm>
#include <cstddef>

#include "cos/objects/body_access.h"
#include "cos/reading/damage.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"
#include "cos/reading/file_header.h"
#include "cos/reading/repair.h"
#include "cos/reading/trailer.h"
#include "cos/reading/warnings.h"
#include "cos/streams/stream_access.h"
#include "io/files/file.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

void ReadHeader(CosFileContext& context, std::string_view prefix) {
  const FileHeader header = ReadFileHeader(context.Input(), prefix);
  FileLayout& layout = context.layout;
  if (header.flaw == FileHeader::Flaw::kNone) {
    layout.header_version = PdfVersion::Make(header.major, header.minor);
  } else {
    if (prefix == kPdfHeaderPrefix) layout.header_version = kUnknownPdfVersion;
    Warn(context.doc(), header.flaw == FileHeader::Flaw::kMajorNumber
                            ? HeaderWarning::kBadMajorVersion
                            : HeaderWarning::kBadMinorVersion);
  }
  if (header.offset != 0) {
    layout.base_offset += header.offset;
    context.DropBuffers();
  }
  context.doc()->version = context.doc()->file_version = layout.header_version;
}

void DeriveVersionUnlessEncrypted(CosFileContext& context) {
  if (context.crypt.encrypt_dict == kCosNullObj) CosDocDeriveVersion(context.doc());
}

void TakeTrailer(CosFileContext& context, Obj trailer) {
  TakeEncryption(context, trailer);
  TakeRoots(context, trailer);
  TakeIdentifiers(context, trailer);

  // Offsets that are wrong should show now, while a repair is still possible.
  if (context.crypt.encrypt_dict != kCosNullObj) {
    FindLoaded(context.crypt.encrypt_dict);
    context.PlaceOf(context.doc()->root, /*with_length=*/true);
  }
  DeriveVersionUnlessEncrypted(context);
}

// A table with no subsection lists nothing: when the catalog is among what it left out, the file's
// objects can only be found by the repair scan.
void RequireListedRoot(CosFileContext& context) {
  const XrefChain& chain = context.Sections();
  const bool has_empty_table = std::ranges::any_of(
      chain, [](const XrefSection& section) { return section.subsections.empty(); });
  if (!has_empty_table) return;
  // A reference to a number that no section lists reads as null.
  const CosObj root = context.doc()->root;
  const bool listed = cos_handle::IsIndirect(root) && context.PlaceOf(root, false).has_value();
  Require(listed || cos_handle::IsDirectStored(root), kErrBadRoot);
}

void ReadStructure(CosFileContext& context) {
  if (const std::optional<uint64_t> offset = context.first_page_section) {
    const auto read = [&] {
      TakeTrailer(context, context.ReadFirstPageSection(*offset).Trailer());
    };
    if (TryDamaged(read) == 0) return;
    context.Reset();
  }
  const std::optional<EOFSectionRec> marker = FindLastEndMarker(context.Input());
  Require(marker.has_value(), kErrNoStartXref);
  context.ReadCrossReferences(*marker);
  TakeTrailer(context, context.Sections().front().Trailer());
  RequireListedRoot(context);
}

void CosFileContextOpen(CosFileContext& context, std::string_view prefix) {
  ReadHeader(context, prefix);
  if (prefix != kPdfHeaderPrefix) return CosRepairScanFile(context, RepairOption::kNone);
  // A progressive file is read again when more of it has arrived. A failure of memory or of the
  // file says nothing about the file's structure and reaches the caller as it is; any other
  // failure leaves the file to the repair scan, which tells the caller when the file cannot be
  // read at all.
  const KSErrorCode code = Try([&] { ReadStructure(context); });
  if (code == kErrBytesNotReady) Raise(code);
  if (code != kNoError) {
    context.Reset();
    Raise(IsMemoryOrFileError(code) ? code : kErrNeedsRepair);
  }
}

void CosFileContextRepair(CosFileContext& context, RepairOption option) {
  CosDoc doc = context.doc();
  doc->change_counter = 1;
  doc->dirty_stamp = 0;
  doc->version = doc->file_version = context.layout.header_version;
  const KSErrorCode code = Try([&] {
    CosRepairScanFile(context, option);
    DeriveVersionUnlessEncrypted(context);
  });
  if (code == kErrBytesNotReady || code == kErrUserStop) Raise(code);
  if (code != kNoError) {
    context.Reset();
    Raise(IsMemoryOrFileError(code) ? code : kErrRepairFailed);
  }
}

}  // namespace

CosDoc CosDocNewInThreadTable() { return CosGlobalsNewDoc().release(); }

void CosDocSetFile(CosDoc doc, KSFile file) { CosFileContext::Of(doc).SetFile(file); }

void CosDocOpenAtFirstPage(CosDoc doc, uint64_t section_offset) {
  CosFileContext::Of(doc).first_page_section = section_offset;
}

void CosDocOpenFile(CosDoc doc, const char* header_prefix, bool allow_repair, RepairOption option) {
  CosFileContext& context = CosFileContext::Of(doc);
  context.may_repair = allow_repair;
  if (doc->last_open_error == 0) {
    doc->last_open_error =
        Try([&] { CosFileContextOpen(context, header_prefix ? header_prefix : kPdfHeaderPrefix); });
    if (doc->last_open_error == 0) return;
    LogHandledError(doc->last_open_error, __FILE_NAME__, __LINE__);
  }
  Require(doc->last_open_error == kErrNeedsRepair && allow_repair, doc->last_open_error);
  CosFileContextRepair(context, option);
}

void CosDocReplaceFile(CosDoc doc, KSFile file) {
  CosFileContext& context = CosFileContext::Of(doc);
  CosDocReplaceStreamFile(doc, context.File(), file);
  context.SetFile(file);
}

KSFile CosDocGetFile(CosDoc doc) { return CosFileContext::Of(doc).File(); }
KSBool CosDocHasFile(CosDoc doc) { return CosDocGetFile(doc) != nullptr; }
uint64_t CosDocGetHeaderOffset(CosDoc doc) { return CosFileContext::Of(doc).layout.base_offset; }
bool CosDocWasRebuilt(CosDoc doc) { return CosFileContext::Of(doc).layout.rebuilt; }
bool CosDocIsRepaired(CosDoc doc) { return CosFileContext::Of(doc).layout.repaired; }

}  // namespace zolf

using namespace zolf;

CosDoc CosDocOpenWithParams(const CosDocOpenParams* params) {
  return Guard([&] {
    Require(params && params->size >= offsetof(CosDocOpenParams, file) &&
                params->size <= limits::kParamsRecordBytes,
            kErrBadParameter);
    const bool by_path = params->size < sizeof(CosDocOpenParams);
    Require(by_path ? params->pathName != nullptr : params->file != nullptr);

    // A file that cannot be opened is told before any document exists.
    KSFile file = params->file;
    if (by_path) {
      file = nullptr;
      RaiseIfError(KSFileSysOpenFile(params->fileSys, params->pathName, kKSFileRead, &file));
    }
    ScopeExit close([&] { KSFileClose(file); });
    if (!by_path) close.Dismiss();

    CosDocPtr doc = CosGlobalsNewDoc();
    CosFileContext& context = CosFileContext::Of(doc.get());
    context.SetFile(file);
    if (by_path) {
      context.OwnFile();
      close.Dismiss();
    }
    const KSErrorCode code = Try([&] {
      CosDocOpenFile(doc.get(), params->headerString, (params->flags & kCosDocOpenDoRepair) != 0,
                     RepairOption::kNone);
    });
    if (code != kNoError) {
      LogHandledError(code, __FILE_NAME__, __LINE__);
      Raise(code);
    }
    return doc.release();
  });
}

KSBool CosDocHasFullCompression(CosDoc doc) {
  return Guard([&] { return CosFileContext::Of(doc).layout.newest_is_stream; });
}

KSBool CosDocHasPartialCompression(CosDoc doc) {
  return Guard([&] { return CosFileContext::Of(doc).layout.hybrid; });
}
