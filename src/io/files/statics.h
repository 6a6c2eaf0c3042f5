// What each thread keeps about file systems and its open files.
#pragma once

#include <mutex>

#include "io/files/file_sys_interface.h"
#include "runtime/containers.h"
#include "runtime/slots.h"

namespace zolf {

class FileNumDesc;

// A file may be closed on another thread than opened it, so this list is shared and locked.
struct OpenFileList : RefCounted {
  std::mutex lock;
  Vector<FileNumDesc*> files;
};

// Made on first use, with the disk as its default file system.
struct KSFileStatics {
  static constexpr Layer kLayer = Layer::kIo;

  struct LoadableFileSys {
    void (*load)(void* client_data);
    void* client_data;
  };

  KSFileStatics();
  // Closes the files that are still open.
  ~KSFileStatics();

  Ref<KSFileSysInterface> InterfaceOf(KSFileSys fs);
  // The first open file that passes the test.
  Ref<FileNumDesc> FindOpenFile(FunctionRef<bool(FileNumDesc&)> test);
  void SetTempFolder(KSFileSys fs, KSPathName folder);

  KSFileSys default_fs;
  KSFileSys secondary_fs;
  KSFileSys temp_fs = nullptr;
  KSPathName temp_folder = nullptr;
  KSFileSys temp_folder_fs = nullptr;

  Map<KSAtom, KSFileSys> registered;
  Map<KSAtom, LoadableFileSys> loadable;
  Set<KSAtom> marked_names;
  Map<KSFileSys, Ref<KSFileSysInterface>> interfaces;
  Ref<OpenFileList> open_files = MakeRef<OpenFileList>();
  // Reads an integer setting of a section, or gives the default. The library sets none; a host
  // build that keeps settings may.
  int32_t (*get_pref_int)(const char* section, const char* key, int32_t default_value) = nullptr;
};

// Raises kErrFileNone on a thread that has not started the library.
KSFileStatics& FileStatics();

}  // namespace zolf
