// What every component of the font-program kit shares: the client's memory and stream callback
// records, the numbered streams, the version handshake and the exit by error code.
//
// The kit is plain functions over contexts that the client makes and frees. It has no globals,
// touches no file itself and takes every byte of memory and input through the two records below.
// Public operations answer small integer codes (0 is success); deep inside, a fatal condition
// leaves through FkExit, which each public entry catches. Nothing is thrown through a callback.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf {

struct FkMemCallbacks {
  void* client;
  // manage(record, old block, size): size 0 frees the old block and answers null; no old block
  // allocates; otherwise resizes. Null on failure.
  void* (*manage)(FkMemCallbacks* record, void* old_block, size_t size);
};

struct FkStream;  // the client's stream handle

struct FkStreamCallbacks {
  void* direct;
  void* indirect;
  FkStream* (*open)(FkStreamCallbacks* record, int id, size_t size_hint);
  int (*seek)(FkStreamCallbacks* record, FkStream* stream, int64_t offset);  // 0 on success
  int64_t (*tell)(FkStreamCallbacks* record, FkStream* stream);              // -1 on error
  // The bytes made available at *out (0 at the end or on an error); they are consumed before
  // the next read.
  size_t (*read)(FkStreamCallbacks* record, FkStream* stream, const char** out);
  size_t (*write)(FkStreamCallbacks* record, FkStream* stream, size_t count, const char* bytes);
  int (*status)(FkStreamCallbacks* record, FkStream* stream);  // 0 good, 1 error, 2 at the end
  int (*close)(FkStreamCallbacks* record, FkStream* stream);   // 0, or -1 on error
};

// The streams the kit opens by number; what each means is the client's choice.
inline constexpr int kFkStreamCffSource = 5;
inline constexpr int kFkStreamCffMessages = 6;
inline constexpr int kFkStreamSfntSource = 7;
inline constexpr int kFkStreamCffDestination = 11;
inline constexpr int kFkStreamCffTemporary = 12;
inline constexpr int kFkStreamCffWriteMessages = 13;
inline constexpr int kFkStreamSfntDestination = 15;

// Interface versions of the components' "new" operations.
inline constexpr int32_t kFkSfntReadVersion = 0x10005;
inline constexpr int32_t kFkSfntWriteVersion = 0x10006;
inline constexpr int32_t kFkCffReadVersion = 0x2001f;
inline constexpr int32_t kFkArrayVersion = 0x20002;
inline constexpr int32_t kFkCffWriteVersion = 0x1001c;

// The six size figures a client passes with the version: the sizes it was built with of the
// short, int and long integers, of float and double, and of its jump buffer record's header.
struct FkFigures {
  int32_t s1, s2, s3, s4, s5, s6;
};
inline constexpr FkFigures kFkFigures{2, 4, 8, 4, 8, 32};

inline bool FkHandshakeOk(int32_t version, int32_t expected, const FkFigures& figures) {
  return version == expected && figures.s1 == kFkFigures.s1 && figures.s2 == kFkFigures.s2 &&
         figures.s3 == kFkFigures.s3 && figures.s4 == kFkFigures.s4 &&
         figures.s5 == kFkFigures.s5 && figures.s6 == kFkFigures.s6;
}

// Leaves a public operation with a code. Thrown only by the kit's own code, and caught at the
// entry of each public operation, so that it never crosses a client's callback.
struct FkExit {
  int code;
};
[[noreturn]] inline void FkFail(int code) { throw FkExit{code}; }

}  // namespace zolf
