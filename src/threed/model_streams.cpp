#include "threed/model_streams.h"

#include <cctype>

#include "document/host_text.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/content_paths.h"
#include "threed/dict_helpers.h"
#include "threed/image_rgba.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/pdf_text.h"
#include "zolf/host_text.h"

namespace zolf::threed {
namespace {

// kImage comes from a Subtype and kImageByExtension from a file name. They are kept apart because
// only kImage is converted to pixels.
enum class Kind { kU3D, kPRC, kImage, kImageByExtension, kOther };

constexpr size_t kBlock = 4096;

// A value that is not a name gives empty text, which matches no known subtype, so callers need no
// separate test for a missing entry.
std::string_view NameText(CosValue value) {
  const std::optional<CosName> name = value.AsCosName();
  return name ? name->Text() : std::string_view();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The loop indexes both texts by the length of a, so unequal lengths have to be turned away
  // first.
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); ++at) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[at])) !=
        std::tolower(static_cast<unsigned char>(b[at]))) {
      return false;
    }
  }
  return true;
}

Kind KindOfSubtype(std::string_view subtype) {
  if (subtype == "U3D") return Kind::kU3D;
  if (subtype == "PRC") return Kind::kPRC;
  if (subtype == "Image") return Kind::kImage;
  return Kind::kOther;
}

StmPtr OpenDecoded(CosValue stream) { return StmPtr(CosStreamOpenStm(stream, kCosOpenFiltered)); }

// What a run-time stream reads: the bytes, their length (0: let the wrapper measure) and the
// copy in memory that the wrapper is to free.
struct Source {
  // The destructor frees the buffer, so a copied Source would free the same memory twice.
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { KSfree(buffer); }

  StmPtr stream;
  uint64_t length = 0;
  void* buffer = nullptr;
};

// Reads the decoded data through once, feeding the digest, and then again into a buffer of
// exactly that size, which the stream is replaced by. Empty data stays as the opened stream.
void ReadIntoMemory(CosValue cos_stream, Source& source, PD3DModelDigest* digest) {
  // The first pass only counts and digests. With reads that fill the block, 10000 bytes arrive as
  // 4096, 4096 and 1808, and the next read returns 0 and ends the loop. That pass uses the stream
  // up, so the second pass has to open it again.
  source.stream = OpenDecoded(cos_stream);
  uint64_t total = 0;
  std::array<uint8_t, kBlock> block;
  while (source.stream) {
    const size_t got = source.stream->Read(block);
    if (got < 1) break;
    if (digest) digest->md5.Update(std::span(block.data(), got));
    total += got;
  }
  if (total == 0) return;
  // The cap is 4294967295 bytes even where size_t is wider; longer data raises the same error as a
  // failed allocation.
  if (total > SIZE_MAX || total > UINT32_MAX) Raise(kErrNoMemory);
  source.buffer = KSmalloc(static_cast<size_t>(total));
  if (!source.buffer) Raise(kErrNoMemory);
  StmPtr again = OpenDecoded(cos_stream);
  auto* bytes = static_cast<uint8_t*>(source.buffer);
  size_t filled = 0;
  while (again && filled < total) {
    // A read may return fewer bytes than asked for, so each one continues at the filled offset and
    // asks for the remainder only.
    const size_t got = again->Read({bytes + filled, static_cast<size_t>(total) - filled});
    if (got < 1) break;
    filled += got;
  }
  source.stream = OpenMemoryReader({bytes, static_cast<size_t>(total)});
  source.length = total;
}

void ToPixelImage(CosValue image, Source& source) {
  // Replaces the stream opened earlier. The length goes back to 0 because the size of the pixel
  // data is not known here, which leaves the measuring to the wrapper.
  source.stream = StmPtr(PD3DGetRGBAStmFromImage(image, 0));
  source.length = 0;
}

// The wrapper over the source, or null when the source failed; the raise of a step frees what
// was made and passes on.
PD3DStreamWrapper* Wrap(Source& source, CosValue cos_stream) {
  if (!source.stream || source.stream->failed()) return nullptr;
  auto* wrapper = new PD3DStreamWrapper;
  // The steps may raise, so they run under Try and the half-built wrapper is released before the
  // error is raised again. The buffer moves last, and the exchange leaves null in the source, so
  // that the Source destructor does not free memory the wrapper now owns.
  const KSErrorCode error = Try([&] {
    wrapper->SetCosStream(cos_stream);
    wrapper->Attach(std::move(source.stream), source.length);
    wrapper->AdoptBuffer(std::exchange(source.buffer, nullptr));
  });
  if (error != kNoError) {
    wrapper->Release();
    Raise(error);
  }
  return wrapper;
}

// kOther matches no branch and leaves the wrapper without a name from here.
void Name(PD3DStreamWrapper& wrapper, Kind kind) {
  if (kind == Kind::kU3D) wrapper.SetName(u"model.u3d");
  if (kind == Kind::kPRC) wrapper.SetName(u"model.prc");
  if (kind == Kind::kImage || kind == Kind::kImageByExtension) wrapper.SetName(u"image.rgba");
}

String Lowered(std::string_view text) {
  String lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// UF, else F, of a file specification, as a text.
std::optional<U16String> FileNameOf(CosDict file_spec) {
  // F is consulted only when UF is absent as a string; a UF that is present but empty is still the
  // one used.
  std::optional<std::string_view> name = file_spec.FindString("UF");
  if (!name) name = file_spec.FindString("F");
  if (!name) return std::nullopt;
  return DecodePdfText(*name);
}

}  // namespace

PD3DStreamWrapper* PD3DStreamToRuntimeStream(CosValue stream, bool load, const char16_t* name,
                                             PD3DModelDigest* digest) {
  if (!stream.IsStream()) KSAssertFailed(__FILE__, __LINE__, "CosObjGetType(cosStm) == CosStream");
  Source source;
  source.stream = OpenDecoded(stream);
  const Kind kind = KindOfSubtype(NameText(stream.AsDict().Get(atoms::Subtype)));
  // An empty name counts as no name, so the stream is then named after its kind.
  const bool named = name && *name;
  // Without load or digest the decoded stream is passed on unread. Otherwise U3D, PRC and any
  // named stream are read into memory, so an Image that comes with a name keeps its decoded bytes.
  // An unnamed Image becomes pixels, and any other unnamed stream stays as opened.
  if (!load && !digest) {
    // handed over as opened
  } else if (kind != Kind::kU3D && kind != Kind::kPRC && !named) {
    if (kind == Kind::kImage) ToPixelImage(stream, source);
  } else {
    ReadIntoMemory(stream, source, digest);
  }
  PD3DStreamWrapper* wrapper = Wrap(source, stream);
  if (!wrapper) return nullptr;
  if (named) {
    wrapper->SetName(name);
  } else {
    Name(*wrapper, kind);
  }
  return wrapper;
}

PD3DStreamWrapper* PD3DModelStreamToRuntimeStream(CosValue stream, std::string_view subtype,
                                                  PD3DModelDigest* digest) {
  if (!stream.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType( cosStm ) == CosStream");
  }
  Source source;
  if (digest) {
    ReadIntoMemory(stream, source, digest);
  } else {
    source.stream = OpenDecoded(stream);
  }
  PD3DStreamWrapper* wrapper = Wrap(source, stream);
  // Any subtype other than exactly "PRC" gets the U3D name.
  if (wrapper) wrapper->SetName(subtype == "PRC" ? u"model.prc" : u"model.u3d");
  return wrapper;
}

PD3DStreamWrapper* PD3DEmbeddedFileToRuntimeStream(CosValue file_spec) {
  const CosDict files = file_spec.IsDict() ? file_spec.AsDict().FindDict("EF") : CosDict();
  const CosValue embedded = files.IsDict() ? files.Get("F") : CosValue();
  if (!embedded.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return nullptr;
  }
  const std::optional<U16String> file_name = FileNameOf(file_spec.AsDict());
  if (!file_name || file_name->empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return nullptr;
  }
  String extension;
  if (const std::optional<PD3DSplitName> parts = PD3DSplitFileName(*file_name)) {
    extension = Lowered(parts->extension);
  }
  Kind kind = Kind::kOther;
  // A Subtype that is a name settles the kind even if it is unknown: with Subtype "Data", a file
  // "part.u3d" is kOther and the extension is not looked at. The extension decides only when there
  // is no such name, and it was lowered above so that "PART.U3D" matches too.
  if (const std::optional<CosName> subtype = embedded.AsDict().Get(atoms::Subtype).AsCosName()) {
    kind = KindOfSubtype(subtype->Text());
  } else if (extension == "u3d") {
    kind = Kind::kU3D;
  } else if (extension == "prc") {
    kind = Kind::kPRC;
  } else if (extension == "png" || extension == "gif" || extension == "jpe" || extension == "jpg" ||
             extension == "jpeg") {
    kind = Kind::kImageByExtension;
  }
  Source source;
  source.stream = OpenDecoded(embedded);
  // Models are read into memory and a kImage stream becomes pixels; the remaining kinds keep the
  // decoded stream opened above.
  if (kind == Kind::kU3D || kind == Kind::kPRC) {
    ReadIntoMemory(embedded, source, nullptr);
  } else if (kind == Kind::kImage) {
    ToPixelImage(embedded, source);
  }
  PD3DStreamWrapper* wrapper = Wrap(source, embedded);
  if (!wrapper) return nullptr;
  if (kind == Kind::kImage || kind == Kind::kOther) {
    wrapper->SetName(file_name->c_str());
  } else {
    Name(*wrapper, kind);
  }
  return wrapper;
}

XyvoRuntimeStream* PD3DRuntimeResolveURLProc(const char16_t* reference, void* scene_data) {
  const auto* scene = static_cast<const _t_PD3DSceneGraph*>(scene_data);
  if (!scene) return nullptr;
  const std::u16string_view text = reference ? std::u16string_view(reference) : u"";
  constexpr std::u16string_view kPrefix = u"pdf://";
  if (!text.starts_with(kPrefix)) return nullptr;
  const std::u16string_view name = text.substr(kPrefix.size());
  if (name.empty()) return nullptr;
  const CosValue found = PD3DSceneGraphFindAsset(*scene, name);
  if (found.IsDict()) return PD3DEmbeddedFileToRuntimeStream(found);
  if (found.IsStream()) return PD3DStreamToRuntimeStream(found, true, nullptr, nullptr);
  return nullptr;
}

bool PD3DEmbeddedFileGetCheckSum(CosValue file_spec, PD3DModelDigest& digest) {
  const CosDict files = file_spec.IsDict() ? file_spec.AsDict().FindDict("EF") : CosDict();
  const CosValue embedded = files.IsDict() ? files.Get("F") : CosValue();
  if (!embedded.IsStream()) return false;
  const CosDict params = embedded.AsDict().FindDict("Params");
  const CosValue checksum = params.IsDict() ? params.Get("CheckSum") : CosValue();
  const std::optional<std::string_view> bytes = checksum.AsString();
  if (!bytes) return false;
  // Marks the string in the document itself as hexadecimal, and does so before the length test, so
  // a checksum of the wrong length is marked as well. The digest changes only when the function
  // returns true.
  CosStringSetHexFlag(checksum, true);
  if (bytes->size() != digest.mResult.size()) return false;
  std::copy(bytes->begin(), bytes->end(), digest.mResult.begin());
  return true;
}

// Tries the most direct evidence first: the value's own Subtype, then that of its first instance,
// then the file name of the instance's Asset or, if that is no dictionary, its Resource. A result
// of 0 from a Subtype means undecided and falls through to the next source. Later instances are
// not examined.
int32_t PD3DRichMediaContentKind(CosValue value) {
  if (!value.IsDict()) return 0;
  const auto by_subtype = [](CosDict dict) -> int32_t {
    const std::string_view subtype = NameText(dict.Get(atoms::Subtype));
    if (subtype == "Sound") return 3;
    if (subtype == "3D") return 1;
    if (subtype == "Strobix") return 2;
    if (subtype == "Video") return 4;
    return 0;
  };
  const CosDict dict = value.AsDict();
  if (const int32_t kind = by_subtype(dict)) return kind;
  const CosArray instances = dict.FindArray("Instances");
  if (instances.size() < 1 || !instances.Get(0).IsDict()) return 0;
  const CosDict instance = instances.Get(0).AsDict();
  if (const int32_t kind = by_subtype(instance)) return kind;
  CosDict asset = instance.Get("Asset").IsDict() ? instance.FindDict("Asset") : CosDict();
  if (!asset) asset = instance.Get("Resource").IsDict() ? instance.FindDict("Resource") : CosDict();
  if (!asset) return 0;
  const std::optional<U16String> file_name = FileNameOf(asset);
  if (!file_name) return 0;
  const String host = Utf16ToHost(PDGetHostEncoding(), *file_name);
  const size_t dot = host.rfind('.');
  const std::string_view extension =
      dot == String::npos ? std::string_view() : std::string_view(host).substr(dot + 1);
  if (EqualsIgnoringCase(extension, "qvb")) return 2;
  if (EqualsIgnoringCase(extension, "prc") || EqualsIgnoringCase(extension, "u3d")) return 1;
  // The last resort splits the whole name by the movie-file rules, for names whose text after the
  // last dot is none of the three extensions above.
  return EqualsIgnoringCase(PD3DSplitMovieFileName(host).extension, "qvb") ? 2 : 0;
}

int32_t PD3DAnnotGetContentKind(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return 0;
  return PD3DRichMediaContentKind(PD3DAnnotGetRichMediaConfiguration(CosDict(annot)));
}

// "a.b.u3d" splits into "a.b" and "u3d". "model." has an empty extension but sets has_extension,
// which tells it apart from "model".
std::optional<PD3DSplitName> PD3DSplitFileName(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  PD3DSplitName parts;
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) {
    parts.base = U16String(name);
    return parts;
  }
  parts.base = U16String(name.substr(0, dot));
  parts.extension = Utf16ToHost(PDGetHostEncoding(), name.substr(dot + 1));
  parts.has_extension = true;
  return parts;
}

}  // namespace zolf::threed
