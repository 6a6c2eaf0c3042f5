// Each open document's parsed XMP object, the toolkit's life, and the writer of Metadata streams.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "zolf/date.h"
#include "zolf/document.h"

namespace zolf {

// Runs a toolkit step; a toolkit failure raises `code`.
template <class Step>
auto WithToolkit(KSErrorCode code, Step&& step) {
  try {
    return step();
  } catch (const xmp::XmpError&) {
    Raise(code);
  }
}

void XMPToolkitStart();
void XMPToolkitStop();

// The document's object, made on first use from the catalog's Metadata stream or else from the
// Info dictionary; it stays the document's. Raises kErrXmpSyntaxInPdf when Metadata is neither
// null nor a stream, kErrXmpRepresentation when the object cannot be built.
xmp::XmpMeta& PDDocGetXMPMeta(PDDoc doc);
xmp::XmpMeta& PDDocGetXMPMetaEx(PDDoc doc, bool refresh);
// Null if it has not been made.
xmp::XmpMeta* PDDocFindXMPMeta(PDDoc doc);
void PDDocInstallXMPMeta(PDDoc doc, xmp::XmpMeta meta);
void PDDocReleaseXMPMeta(PDDoc doc);
void PDDocRefreshXMPIdentity(PDDoc doc);
// A new empty object from Info, the conformance namespaces registered.
void PDDocBuildXMPFromInfo(PDDoc doc);
void RegisterConformanceNamespaces();

void PDDocUpdateMetadataForSave(PDDoc doc, bool writable, int32_t padding, bool unencrypted);
void PDDocStoreXMPMeta(PDDoc doc, bool writable, int32_t padding, bool unencrypted);
CosStream PDDocWriteMetadataStream(PDDoc doc, CosStream stream, std::string_view packet,
                                   bool writable, int32_t padding, bool unencrypted);
CosValue PDDocGetMetadataStream(PDDoc doc);

bool PDDocGetXMPMetadataDate(PDDoc doc, KSTimeRec* out);
// Raises kErrXmpInternal when the document has no object yet.
void PDDocSetXMPMetadataDate(PDDoc doc, const KSTimeRec& when);

// The text form for callers: no wrapper, compact, CR LF.
String XMPSerializeForClient(const xmp::XmpMeta& meta);
// Raises kErrNotXmp for a packet that does not parse.
xmp::XmpMeta XMPValidatePacket(std::string_view packet);
String CosStreamReadAll(CosStream stream);

}  // namespace zolf
