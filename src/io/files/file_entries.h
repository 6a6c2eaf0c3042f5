// File operations for the library itself, and for hosts only through function tables.
#pragma once

#include <span>

#include "runtime/bytes.h"
#include "zolf/file.h"

namespace zolf {

// Blocks of any size. They leave the handle's position alone, and raise on failure; a read is
// short only at the end of the file.
size_t ReadFileAt(KSFile file, uint64_t offset, MutableByteSpan out);
void WriteFileAt(KSFile file, uint64_t offset, ByteSpan bytes);

// Writes a durable copy. False, and no partial copy, if any step fails.
KSBool KSFileCopyToPath(KSFile file, KSFileSys fs, KSPathName path);

// For files that arrive in pieces; others ignore them.
void KSFileMReadRequestRange(KSFile file, int32_t offset, int32_t length);
uint64_t KSFileRequestPairs(KSFile file, std::span<const BlockPair32> pairs);
KSBool KSFileRequestWhole(KSFile file);
KSBool KSFileSetCacheLimit(KSFile file, uint32_t limit);
// The host sends the file unasked up to `offset`, and requests go out only once it has sent bytes
// beyond; UINT32_MAX leaves all of the file to the host.
void KSFileSetWantedEnd(KSFile file, uint32_t offset);
using KSFilePushProc = void (*)(uint32_t offset, int32_t length, void* client_data);
void KSFileSetPushProc(KSFile file, KSFilePushProc proc, void* client_data);
uint32_t KSFileQuerySlot0E0(KSFile file);

// Gives an open file a new path name of its own file system, as when what holds it moved; the
// file's bytes stay where they are. Asserts for a null file.
void KSFileSetPathName(KSFile file, KSPathName path);

// Whether the record is registered or the default one.
KSBool KSFileSysIsKnown(KSFileSys fs);
// Marks a file system's name; true if it is known and was not marked yet.
KSBool KSFileSysMarkName(KSAtom name);
KSBool KSFileSysIsNameMarked(KSAtom name);
int64_t KSFileSysValueClass(int32_t value);

// `load` is called, and registers the file system, when the name is first asked for.
void KSFileAddLoadableFileSys(KSAtom name, void (*load)(void* client_data), void* client_data);

// Shortens or deletes the file that RAM files spill to.
void KSRamFileSysTrimSpillFile();
// How many blocks that file holds, gaps included; 0 when there is none.
size_t KSRamFileSysSpillFileBlocks();

}  // namespace zolf
