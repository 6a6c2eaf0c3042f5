// Writing an sfnt file from table clients: the directory sorted by tag, each table padded to
// four bytes, every table's checksum and head's checkSumAdjustment (OpenType, "Calculating
// Checksums").
#pragma once

#include <cstdint>

#include "fontkit/frame.h"
#include "fontkit/sfnt_reader.h"

namespace zolf {

// What a client registers for one table; the writer keeps a copy.
struct FkSfntTableClient {
  void* client;
  uint32_t tag;
  int (*prepare)(FkSfntTableClient* record);  // may be null; 0 on success
  // 0 on success; may set *omit to leave the table out.
  int (*fill)(FkSfntTableClient* record, int* omit);
  // Writes the table's bytes; 0 on success. A client that knows the checksum stores it in
  // *checksum and sets *checksum_supplied.
  int (*write)(FkSfntTableClient* record, FkStreamCallbacks* streams, FkStream* stream,
               int* checksum_supplied, uint32_t* checksum);
  void* unused1;
  void* unused2;
  uint32_t fill_order;
  uint32_t write_order;
};

struct FkSfntWrite;

FkSfntWrite* FkSfntWriteNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                            FkFigures figures);
int FkSfntWriteAddTable(FkSfntWrite* writer, const FkSfntTableClient* client);
int FkSfntWritePrepare(FkSfntWrite* writer);
int FkSfntWriteFillTables(FkSfntWrite* writer);
// Writes the file to stream (or to stream 15, opened when stream is null).
int FkSfntWriteTables(FkSfntWrite* writer, FkStream* stream, uint32_t sfnt_version);
void FkSfntWriteFree(FkSfntWrite* writer);

// The sum of big-endian 32-bit words that the OpenType checksum takes; a short last word is
// padded with zeros.
uint32_t FkSfntChecksum(const uint8_t* bytes, size_t length);

inline constexpr uint32_t kFkSfntChecksumMagic = 0xB1B0AFBA;

}  // namespace zolf
