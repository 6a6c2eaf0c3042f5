// The data of stream objects, beyond zolf/cos.h and CosStream: reading it in pieces, and what the
// savers and copiers need.
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/predictor_params.h"
#include "cos/objects/loading.h"
#include "cos/objects/views.h"
#include "io/streams/stream.h"
#include "runtime/function_ref.h"
#include "zolf/cos.h"

namespace zolf {

// As CosStreamOpenStm.
StmPtr CosStreamOpenInternal(CosObj stream, CosStreamOpenMode mode = kCosOpenFiltered);
// Opens a page's /Contents, a stream or an array of them, as one decoded stream with a space
// between its parts (ISO 32000-1, 7.7.3.3).
StmPtr CosOpenMultiStreamReader(CosObj contents);

// A stream with an empty dictionary and no data yet.
CosObj CosNewEmptyStream(CosDoc doc);
// Replaces the data by bytes that are already encoded, and the dictionary by `dict`, which may be
// the present one.
void CosStreamSetEncoded(CosObj stream, CosObj dict, ByteSpan data);
// The rest of `source`, read whole, where the stream's own dictionary has its data compressed in
// one piece (Flate alone, with default parameters, and a known size within bounds). Otherwise
// nothing, and nothing is read.
std::optional<Bytes> CosStreamReadForDeflate(CosObj stream, Stream& source);
// Gives the stream the compressed form of `data`, which CosStreamReadForDeflate returned, under
// its own dictionary. In the background, a worker compresses them while the caller goes on: the
// stream waits for its bytes, and sets its /Length, when it is next looked at. Only a stream whose
// dictionary nobody else holds may be given its data so, since the wait is on the stream.
void CosStreamSetDeflated(CosObj stream, Bytes data, bool in_background);
// Gives `target` the data of `source`, decrypted but still encoded, under the dictionary `dict`.
// The streams may belong to different documents.
void CosStreamCopy(CosObj source, CosObj target, CosObj dict);

// With `allow` false, a save leaves the data uncompressed.
void CosStreamSetNoCompress(CosObj stream, KSBool allow);
bool CosStreamMayCompress(CosObj stream);
// Whether the data lies in a byte stream of the caller's.
bool CosStreamIsReference(CosObj stream);

// Where the stored bytes are, verified, if they are in the document's file. They are encrypted if
// the file is.
std::optional<CosStreamExtent> CosStreamFileExtent(CosObj stream);
// Where the stored bytes are, as the dictionary's /Length gives them, if they are in a file: for
// asking a file that arrives in pieces for them, since nothing of the data is read.
std::optional<CosStreamExtent> CosStreamDeclaredExtent(CosObj stream);
// After a save: the stored bytes are now these. The caller sees to it that the dictionary fits.
void CosStreamMoveToFile(CosObj stream, const CosStreamExtent& extent);
// Points every stream whose data is in `from` at the same place in `to`.
void CosDocReplaceStreamFile(CosDoc doc, KSFile from, KSFile to);
// Copies the data out of the document's file, decrypted but still encoded.
void CosStreamRefilterData(CosObj stream);
// The same, if the data is in `file`.
void CosStreamPrivatise(CosObj stream, KSFile file);
// Moves data that the document holds, larger than a small stream's, to a temporary file of the
// disk, for a stream that waits for a save without being read: it then takes no memory. Returns
// whether the data moved; where the disk cannot take it, it stays.
bool CosStreamKeepOnDisk(CosObj stream);

// A stream's data as stored, decrypted, where Flate alone encodes them.
struct PlainFlateData {
  Bytes encoded;
  PredictorParams prediction;
};

// For a stream that CosStream::ReadAll would inflate in one piece, what it inflates; otherwise
// nothing. So the decoding can be done on another thread.
std::optional<PlainFlateData> CosStreamReadPlainFlate(CosStream stream);
// What CosStream::ReadAll gives for those data; nothing where they decode to more than `most`
// bytes, which is fewer than ReadAll takes. Where only their check fails, `wrong_check` is set, for
// the caller to report as ReadAll does. Any thread may call it.
std::optional<Bytes> DecodePlainFlate(const PlainFlateData& data, bool& wrong_check, size_t most);

}  // namespace zolf
