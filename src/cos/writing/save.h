// The save of a Cos document, as the document layer drives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "cos/writing/save_crypt.h"
#include "zolf/cos_file.h"

namespace zolf {

class KSProgressMonitorC;
class SaveContext;
class SaverRec;

// Hears where each object that has the save mark was written, counted from the header.
using ObjOffsetFunction = std::function<void(CosObj obj, uint64_t offset, uint64_t length)>;
// Writes an object now, unless it is written already or goes into an object stream.
using ObjWriteFunction = std::function<void(CosObj obj)>;
// Chooses the objects that a full save writes first.
using ObjSaveFunction = std::function<void(const ObjWriteFunction& write)>;

using CosObjOffsetProc = void (*)(CosObj obj, uint32_t offset, uint32_t length, void* client_data);
using CosObjOffsetProc64 = void (*)(CosObj obj, uint64_t offset, uint64_t length,
                                    void* client_data);
using CosObjWriteProc = void (*)(void* writer, CosObj obj);
using CosObjSaveProc = void (*)(void* client_data, CosObjWriteProc write, void* writer);

// These wrap a host's procedures, which may be null. The 64-bit one is preferred.
ObjOffsetFunction ObjOffsetFnFromProc(CosObjOffsetProc proc, CosObjOffsetProc64 proc64,
                                      void* client_data);
ObjSaveFunction ObjSaveFnFromProc(CosObjSaveProc proc, void* client_data);

// Everything but the flags is optional.
struct CosSaveRequest {
  CosDocSaveFlags flags = 0;
  std::string_view header = {};
  CosSaveCrypt crypt = {};
  KSProgressMonitorC* monitor = nullptr;
  ObjOffsetFunction report_offset = {};
  ObjSaveFunction write_order = {};
  // An update first cuts off this many of the file's newest revisions.
  uint32_t revisions_to_discard = 0;
  // An update ends with a cross-reference stream, and puts into object streams what may go there,
  // even where the file's newest section is a table.
  bool update_with_streams = false;
  // Makes the saver of a full save that has a layout of its own, such as a linearized one. All
  // objects are then numbered afresh.
  std::function<std::unique_ptr<SaverRec>(SaveContext&)> make_saver = {};
  // Called when the file is complete and on the disk, and the document no longer needs its old
  // file, but has not let go of it: the moment to rename the new file into place. Returns the open
  // file that the document is to read. If it raises, the save fails and the document is as before.
  std::function<KSFile()> commit = {};
};

// Writes the document into `file`, which is open for writing and stays the caller's. An update is
// appended to a file that has the bytes of the document's own; an empty one is given them first.
// When the save fails, the document is still on its old file and still modified, and a file that
// was being appended to or overwritten in place has its old bytes again.
void CosDocSaveWorker(CosDoc doc, KSFile file, const CosSaveRequest& request);

// Whether an update would be refused.
bool CosSaveNeedsFullSave(CosDoc doc, const CosSaveCrypt& crypt, bool allow_version_change);

// Hears of every save on the thread: phase 0 before it, and phase 1 after one that succeeded.
using CosDocSaveProc = void (*)(CosDoc doc, int32_t phase, void* client_data,
                                CosDocSaveFlags flags);
// Fills the thread's slot 1, 2 or 3; any other kind is ignored.
void CosDocSetSaveProc(CosDocSaveProc proc, int32_t kind, void* client_data);

}  // namespace zolf
