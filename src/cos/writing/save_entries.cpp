// The ways into a save that take a host's records and procedures.
#include <algorithm>
#include <cstring>
#include <limits>

#include "cos/reading/document_file.h"
#include "cos/writing/save.h"
#include "io/files/file.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/progress.h"

namespace zolf {
namespace {

void CosDocSaveFromParams(CosDoc doc, KSFile file, CosDocSaveFlags flags,
                          const CosDocSaveParams* given) {
  // The caller states the size of its record. A shorter one leaves the remaining fields zero, and
  // of a longer one the known part is copied.
  Require(given && given->size >= 1 && given->size <= limits::kParamsRecordBytes);
  CosDocSaveParams params = {};
  std::memcpy(&params, given, std::min(given->size, sizeof params));

  // Zero, which is also what a field beyond the end of a short record holds, stands for version 1.
  CosSaveCrypt crypt{.version = params.cryptVersion == 0 ? 1 : params.cryptVersion};
  if (params.cryptData && params.cryptDataLen > 0) {
    // A view of the caller's bytes, which must stay in place until the save returns.
    crypt.key = AsBytes(std::string_view(params.cryptData, params.cryptDataLen));
  }
  KSProgressMonitorC monitor(params.mon, params.monClientData, nullptr, nullptr, kErrUserCanceled);
  CosDocSaveWorker(doc, file,
                   {.flags = flags,
                    .header = params.header ? params.header : "",
                    .crypt = crypt,
                    .monitor = &monitor,
                    // Having one keeps the objects in the order of their numbers.
                    .write_order = ObjSaveFnFromProc(nullptr, nullptr)});
}

void SaveIntoOwnFile(CosDoc doc, CosDocSaveFlags flags, const CosDocSaveParams* params) {
  KSFile file = CosDocGetFile(doc);
  Require(file != nullptr);
  // The file is normally open for reading, so it must be made writable first; if that fails,
  // nothing has been saved yet.
  const KSErrorCode open_code = KSFileReopen(file, kReadWrite);
  RaiseIfError(open_code);
  // The error is held back rather than raised, so that the file is reopened for reading after a
  // failed save too. The save's own error is then raised ahead of one from the reopening.
  const KSErrorCode save_code =
      Try([&] { CosDocSaveFromParams(doc, file, flags | kCosSaveCopy, params); });
  const KSErrorCode reopen_code = KSFileReopen(file, kKSFileRead);
  RaiseIfError(save_code);
  RaiseIfError(reopen_code);
}

}  // namespace

ObjOffsetFunction ObjOffsetFnFromProc(CosObjOffsetProc proc, CosObjOffsetProc64 proc64,
                                      void* client_data) {
  return [=](CosObj obj, uint64_t offset, uint64_t length) {
    if (proc64) return proc64(obj, offset, length, client_data);
    if (!proc) return;
    // A 32-bit procedure cannot be told of an offset of 4294967296 or more, so the save fails
    // rather than report a truncated one.
    Require(offset <= std::numeric_limits<uint32_t>::max(), kErrFileTooBig);
    proc(obj, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), client_data);
  };
}

// With a null procedure the result is still a callable function, which writes nothing early; a
// test for whether an order was given finds one.
ObjSaveFunction ObjSaveFnFromProc(CosObjSaveProc proc, void* client_data) {
  return [=](ObjWriteFunction write) {
    // It captures nothing, so that it converts to a plain function pointer. The function to call
    // travels through `writer`, which points to the parameter above and is valid until `proc`
    // returns.
    const CosObjWriteProc write_proc = [](void* writer, CosObj obj) {
      return Guard([&] { (*static_cast<ObjWriteFunction*>(writer))(obj); });
    };
    if (proc) proc(client_data, write_proc, &write);
  };
}

}  // namespace zolf

using namespace zolf;

void CosDocSaveWithParams(CosDoc doc, KSFile file, CosDocSaveFlags flags,
                          const CosDocSaveParams* params) {
  return Guard([&] {
    // A null file means the document's own.
    file ? CosDocSaveFromParams(doc, file, flags, params) : SaveIntoOwnFile(doc, flags, params);
  });
}

void CosDocSaveToFile(CosDoc doc, KSFile file, CosDocSaveFlags flags,
                      const CosDocSaveParams* params) {
  return Guard([&] {
    // Here the cross-reference data has to be asked for; without that flag it is turned off.
    if (!(flags & kCosSaveWriteXref)) flags |= kCosSaveNoXref;
    CosDocSaveFromParams(doc, file, flags, params);
  });
}
