// The run time's streams made from PDF objects: a scene's 3D stream, a model stream, the file of
// a file specification and the resources that a "pdf://" reference names; the checksum stored
// with an embedded model, and the kind of a piece of rich-media content.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"
#include "threed/runtime_stream.h"
#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

// A stream of the decoded data, read into memory first with `load` or a digest (which sees
// every byte in order); a stream of Subtype Image becomes its pixel image. Named `name`, else
// after a U3D, PRC or Image Subtype. Null for a stream that cannot be read.
PD3DStreamWrapper* PD3DStreamToRuntimeStream(CosValue stream, bool load, const char16_t* name,
                                             PD3DModelDigest* digest);
// A model of the subtype given, read into memory when a digest is given.
PD3DStreamWrapper* PD3DModelStreamToRuntimeStream(CosValue stream, std::string_view subtype,
                                                  PD3DModelDigest* digest);
// The file of a file specification, named for its kind (its Subtype, else the extension of its
// name) or after the file itself.
PD3DStreamWrapper* PD3DEmbeddedFileToRuntimeStream(CosValue file_spec);
// The run time asks for a resource of the scene by "pdf://NAME".
XyvoRuntimeStream* PD3DRuntimeResolveURLProc(const char16_t* reference, void* scene);

// The 16 bytes of the CheckSum stored in the embedded file's Params, into `digest`.
bool PD3DEmbeddedFileGetCheckSum(CosValue file_spec, PD3DModelDigest& digest);

// 0 none, 1 3D, 2 Strobix, 3 Sound, 4 Video.
int32_t PD3DRichMediaContentKind(CosValue dict);
// The kind of the annotation's active RichMedia configuration; 0 for an invalid annotation.
int32_t PD3DAnnotGetContentKind(PDAnnot annot);

struct PD3DSplitName {
  U16String base;
  String extension;  // in the host encoding; empty without a "."
  bool has_extension = false;
};
// Splits at the last "."; nothing for an empty name.
std::optional<PD3DSplitName> PD3DSplitFileName(std::u16string_view name);

}  // namespace zolf::threed
