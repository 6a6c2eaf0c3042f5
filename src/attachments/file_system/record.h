// The "FileAttachment" file system: embedded files, and the folders of portfolios, reached by path
// as files and folders of a disk.
#pragma once

#include <utility>

#include "runtime/containers.h"
#include "runtime/function_ref.h"
#include "runtime/slots.h"
#include "zolf/attachments.h"
#include "zolf/file_sys_record.h"

namespace zolf::attachments::fs {

// Which file system made each platform path handed out, per thread; those still held when the
// thread shuts down are released.
struct PlatformPaths {
  static constexpr Layer kLayer = Layer::kWords;
  PlatformPaths() = default;
  PlatformPaths(const PlatformPaths&) = delete;
  PlatformPaths& operator=(const PlatformPaths&) = delete;
  ~PlatformPaths();
  Vector<std::pair<KSPlatformPath, KSFileSys>> made;
};

// Registers the record with this thread's file layer.
void RegisterFileSys();
// The file system of the file that holds the item at `path`, or null for another file system.
KSFileSys ContainerFileSys(KSFileSys fs, KSPathName path);
// Opens a document on an embedded file's path with its refused crypt filters asked for afresh.
void OpenEmbeddedDocument(KSFileSys fs, KSPathName path, FunctionRef<void()> open);

}  // namespace zolf::attachments::fs

KSFileSys KSGetFileAttachmentFileSys();
KSBool PDDocAcquireEmbeddedFilePath(PDDoc doc, const PDFileAttachmentOpenParamsRec* params,
                                    KSFileSys* fs, KSPathName* path);
KSBool PDDocAcquireFileAttachmentRootFolder(PDDoc doc, KSFileSys* fs, KSPathName* path);
// The folder with an empty text at the top of the chain that `file` leads to: a file of another
// file system is the root with no levels, a path of this one gives its chain. The caller releases
// the path through `*fs`. Raises 0x40000003 when an argument is missing.
KSBool KSFileAttachmentAcquireRootFolderOfFile(KSFileSys file_fs, KSPathName file, KSFileSys* fs,
                                               KSPathName* path);
KSBool PDDocAcquireFileAttachmentPath(PDDoc doc, KSText relative, KSFileSys* fs, KSPathName* path);
int32_t PDFileAttachmentPathGetNumLevels(KSFileSys fs, KSPathName path);
KSBool PDFileAttachmentPathGetOpenParams(KSFileSys fs, KSPathName path, int32_t level,
                                         PDFileAttachmentOpenParamsRec* record);
KSBool PDFileAttachmentPathGetContainer(KSFileSys fs, KSPathName path, KSFileSys* container_fs,
                                        KSPathName* container);
// Whether `fs` is this file system; gives the root file of the path's chain.
KSBool KSFileAttachmentGetRootFile(KSFileSys fs, KSPathName path, KSFileSys* root_fs,
                                   KSPathName* root);
// The document that holds the embedded file open on `file`, or null.
PDDoc KSFileAttachmentGetContainerDoc(KSFile file);
