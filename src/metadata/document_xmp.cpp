/*
 * Keeps one parsed XMP object per document in the document's slots, makes it from the catalog's
 * Metadata stream or from Info, and writes it back as a stream for a save. PDDocGetXMPMetaEx is
 * the way in: it starts the toolkit, checks the entry's type and calls MakeObject when there is no
 * object yet. The Info sync reaches the object through the same way in, so an object must be
 * installed before any sync or date comparison runs. WithToolkit turns toolkit exceptions into
 * library error codes.
 */
#include "metadata/document_xmp.h"

#include <mutex>

#include "cos/encryption/encryption.h"
#include "document/document.h"
#include "io/streams/memory_streams.h"
#include "metadata/info_sync.h"
#include "runtime/format_names.h"
#include "runtime/immortal.h"
#include "runtime/setup.h"
#include "runtime/slots.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"
#include "zolf/uuid.h"

namespace zolf {
namespace {

namespace names = format_names;
using xmp::XmpMeta;

constexpr int32_t kDefaultPadding = 2048;
// A bit of the document's creation_flags; PDDocStoreXMPMeta writes nothing for a document that has
// it.
constexpr uint32_t kCreateWithoutInfo = 1;

// The slot can outlive its object: releasing empties the optional and leaves the slot, so lookups
// must test both.
struct DocumentXmp {
  static constexpr Layer kLayer = Layer::kMetadata;
  std::optional<XmpMeta> meta;
};

struct ToolkitState {
  std::mutex lock;
  bool running = false;
};

ToolkitState& Toolkit() {
  static Immortal<ToolkitState> state;
  return *state;
}

// Gives nothing when no UUID can be generated; callers then leave the property as it was.
std::optional<String> NewUuid() {
  KSUUID uuid;
  if (!KSUUIDGenUnique(&uuid)) return std::nullopt;
  char text[kKSUUIDStringSize];
  KSUUIDToCString(text, &uuid);
  return String("uuid:") + text;
}

void NewInstanceId(XmpMeta& meta) {
  if (auto id = NewUuid())
    WithToolkit(kErrXmpInternal,
                [&] { meta.SetProperty(names::kXmpMediaNamespace, "InstanceID", *id); });
}

// Leaves an object installed or raises. With no Metadata entry, an error from the build out of
// Info goes straight to the caller.
void MakeObject(PDDoc doc) {
  const CosValue entry = PDDocGetMetadataStream(doc);
  if (!entry) return PDDocBuildXMPFromInfo(doc);
  const KSErrorCode error = Try([&] {
    XmpMeta parsed =
        WithToolkit(kErrNotXmp, [&] { return XmpMeta::Parse(CosStreamReadAll(CosStream(entry))); });
    RegisterConformanceNamespaces();
    // Must come before the date comparison and the sync: both call PDDocGetXMPMeta, which would
    // enter MakeObject again if no object were found.
    PDDocInstallXMPMeta(doc, std::move(parsed));
    if (PDDocInfoIsNewerThanXMP(doc)) PDDocSyncXMPFromInfo(doc);
  });
  // A packet that cannot be read is replaced from Info; the stream stays until the next save.
  if (error != kNoError) {
    // Also reached when the packet parsed but a later step failed, for example on a ModDate that
    // is not a string. The object installed by then may be half synced, so it is dropped first.
    PDDocReleaseXMPMeta(doc);
    PDDocBuildXMPFromInfo(doc);
  }
}

}  // namespace

// Only the first call after a stop does anything, so each start registers one shutdown call.
void XMPToolkitStart() {
  ToolkitState& state = Toolkit();
  const std::lock_guard locked(state.lock);
  if (state.running) return;
  state.running = true;
  AtLastShutdown(XMPToolkitStop);
}

void XMPToolkitStop() {
  ToolkitState& state = Toolkit();
  const std::lock_guard locked(state.lock);
  if (!state.running) return;
  state.running = false;
  xmp::ClearNamespaces();
}

void RegisterConformanceNamespaces() {
  WithToolkit(kErrXmpInternal, [] {
    xmp::RegisterNamespace(names::kPdfXSchemaNamespace, "pdfx");
    xmp::RegisterNamespace(names::kPdfXNamespace, "pdfxid");
    xmp::RegisterNamespace(names::kPdfENamespace, "pdfe");
    xmp::RegisterNamespace(names::kPdfANamespace, "pdfaid");
  });
}

CosValue PDDocGetMetadataStream(PDDoc doc) {
  const CosValue entry = Checked(doc).catalog.Get(atoms::Metadata);
  Require(entry.IsNull() || entry.IsStream(), kErrXmpSyntaxInPdf);
  return entry;
}

// Never makes an object, and so cannot recurse into MakeObject.
XmpMeta* PDDocFindXMPMeta(PDDoc doc) {
  DocumentXmp* slot = Checked(doc).slots.Find<DocumentXmp>();
  return slot && slot->meta ? &*slot->meta : nullptr;
}

XmpMeta& PDDocGetXMPMeta(PDDoc doc) { return PDDocGetXMPMetaEx(doc, false); }

XmpMeta& PDDocGetXMPMetaEx(PDDoc doc, bool refresh) {
  XMPToolkitStart();
  // The type of the entry is checked on every call, also once the object exists.
  PDDocGetMetadataStream(doc);
  // MakeObject raises if it cannot leave an object, which is what makes the unchecked dereferences
  // below valid.
  if (!PDDocFindXMPMeta(doc)) MakeObject(doc);
  if (refresh) PDDocRefreshXMPIdentity(doc);
  return *PDDocFindXMPMeta(doc);
}

void PDDocInstallXMPMeta(PDDoc doc, XmpMeta meta) {
  Checked(doc).slots.Get<DocumentXmp>().meta = std::move(meta);
}

// Destroys the object, so references and pointers handed out earlier must not be used afterwards.
void PDDocReleaseXMPMeta(PDDoc doc) {
  if (DocumentXmp* slot = Checked(doc).slots.Find<DocumentXmp>()) slot->meta.reset();
}

void PDDocBuildXMPFromInfo(PDDoc doc) {
  const KSErrorCode error = Try([&] {
    // The empty object goes in first because the sync fetches its target through PDDocGetXMPMeta.
    PDDocInstallXMPMeta(doc, XmpMeta());
    RegisterConformanceNamespaces();
    PDDocSyncXMPFromInfo(doc);
  });
  // A half-filled object is not kept, and the caller sees one error code whatever the cause was.
  if (error != kNoError) {
    PDDocReleaseXMPMeta(doc);
    Raise(kErrXmpRepresentation);
  }
}

// Needs an existing object. DocumentID and format are filled in only when missing, while
// InstanceID is replaced on each call.
void PDDocRefreshXMPIdentity(PDDoc doc) {
  XmpMeta& meta = *PDDocFindXMPMeta(doc);
  WithToolkit(kErrXmpInternal, [&] {
    if (!meta.GetProperty(names::kXmpMediaNamespace, "DocumentID")) {
      if (auto id = NewUuid()) meta.SetProperty(names::kXmpMediaNamespace, "DocumentID", *id);
    }
    NewInstanceId(meta);
    if (!meta.GetProperty(names::kDublinCoreNamespace, "format"))
      meta.SetProperty(names::kDublinCoreNamespace, "format", "application/pdf");
  });
}

void PDDocUpdateMetadataForSave(PDDoc doc, bool writable, int32_t padding, bool unencrypted) {
  XmpMeta& meta = PDDocGetXMPMetaEx(doc, true);
  NewInstanceId(meta);
  // The result is dropped on purpose of the flow: an Info dictionary that cannot be updated does
  // not stop the metadata from being stored.
  Try([&] { PDDocSyncInfoFromXMP(doc); });
  // A read-only packet gets no padding. A writable one asked for with 0 gets 2048, and with 100 it
  // keeps 100.
  padding = !writable ? 0 : padding < 1 ? kDefaultPadding : padding;
  PDDocStoreXMPMeta(doc, writable, padding, unencrypted);
}

void PDDocStoreXMPMeta(PDDoc doc, bool writable, int32_t padding, bool unencrypted) {
  if (Checked(doc).creation_flags & kCreateWithoutInfo) return;
  const String text = XMPSerializeForClient(PDDocGetXMPMeta(doc));
  // A null entry gives a null stream here, which makes the writer create a new one; only then does
  // the catalog need a new entry.
  const CosStream current(PDDocGetMetadataStream(doc));
  const CosStream written =
      PDDocWriteMetadataStream(doc, current, text, writable, padding, unencrypted);
  if (!current) doc->catalog.Put(atoms::Metadata, written);
}

// The packet is parsed and serialized again before any stream is touched, so a packet that does
// not parse raises kErrXmpInternal and leaves the old stream as it was.
CosStream PDDocWriteMetadataStream(PDDoc doc, CosStream stream, std::string_view packet,
                                   bool writable, int32_t padding, bool unencrypted) {
  const String bytes = WithToolkit(kErrXmpInternal, [&] {
    const uint32_t form = writable ? 0u : uint32_t{xmp::kSerializeReadOnlyPacket};
    return XmpMeta::Parse(packet).Serialize(form, writable ? std::max(padding, 0) : 0, "\n");
  });
  const CosDoc cos = Checked(doc).cos;
  const CosDict attributes = CosDict::New(cos);
  attributes.PutName(atoms::Type, atoms::Metadata);
  attributes.PutName(atoms::Subtype, atoms::XML);
  if (unencrypted) {
    // The encryption set for the next save decides, and the file's present one counts only if
    // there is none.
    CosDict encrypt = EncryptDictOf(cos, CryptSide::kNextSave);
    if (!encrypt) encrypt = EncryptDictOf(cos, CryptSide::kFile);
    // Crypt filters exist from V 4 on. A Crypt filter without parameters means Identity, which
    // leaves the stream's data unencrypted; a missing V counts as 0 and adds no filter.
    if (encrypt.FindInt(atoms::V).value_or(0) >= 4)
      attributes.Put(atoms::Filter, CosArray::New(cos, {CosValue::Name(atoms::Crypt)}));
  }
  if (!stream) return CosStream::NewEncoded(cos, AsBytes(bytes), attributes);
  const StmPtr source = OpenMemoryReader(AsBytes(bytes));
  // The data is replaced inside the existing stream object, so the catalog's reference to it stays
  // valid.
  CosStreamSetData(stream, source.get(), 0, false, attributes, kCosNullObj,
                   static_cast<int32_t>(bytes.size()));
  return stream;
}

// May make the object first, and errors from that pass through. A date the toolkit cannot read
// counts as absent; the output is written only when the result is true.
bool PDDocGetXMPMetadataDate(PDDoc doc, KSTimeRec* out) {
  const XmpMeta& meta = PDDocGetXMPMeta(doc);
  try {
    const auto date = meta.GetDate(names::kXmpBasicNamespace, "MetadataDate");
    if (!date) return false;
    *out = XMPDateToPDTimeRec(*date);
    return true;
  } catch (const xmp::XmpError&) {
    return false;
  }
}

// Unlike the getter, this does not make a missing object; the entry's type is checked first.
void PDDocSetXMPMetadataDate(PDDoc doc, const KSTimeRec& when) {
  PDDocGetMetadataStream(doc);
  XmpMeta* meta = PDDocFindXMPMeta(doc);
  Require(meta, kErrXmpInternal);
  WithToolkit(kErrXmpInternal, [&] {
    meta->SetDate(names::kXmpBasicNamespace, "MetadataDate", XMPDateFromPDTimeRec(when));
  });
}

String XMPSerializeForClient(const XmpMeta& meta) {
  return WithToolkit(kErrXmpRepresentation, [&] {
    return meta.Serialize(xmp::kSerializeOmitPacketWrapper | xmp::kSerializeCompact, 0, "\r\n");
  });
}

XmpMeta XMPValidatePacket(std::string_view packet) {
  return WithToolkit(kErrNotXmp, [&] { return XmpMeta::Parse(packet); });
}

String CosStreamReadAll(CosStream stream) {
  const Bytes data = stream.ReadAll(kCosOpenFiltered);
  return String(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace zolf
