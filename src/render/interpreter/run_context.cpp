#include "render/interpreter/run_context.h"

#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "fonts/font_table.h"
#include "layers/visibility.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/layers.h"

namespace zolf {
namespace {

// The parts of a page's contents are read as one stream, with one space after each part but the
// last (ISO 32000-1, 7.8.2). A part that is no stream is left out, as common viewers leave it out,
// and the document's log says so. The stream ends where a part's data is damaged.
void ReadParts(CosArray parts, PDDoc doc, ContentBytes& bytes) {
  Bytes& data = bytes.data;
  const int32_t count = parts.size();
  for (int32_t i = 0; i < count && !bytes.damaged; ++i) {
    const CosValue part = parts[i];
    if (part.IsNull()) continue;
    if (!part.IsStream()) {
      if (doc)
        PDDocErrLogAdd(doc, kErrBadContents,
                       "a part of the contents that is no stream is left out");
      continue;
    }
    const Bytes piece = CosStream(part).ReadAll(kCosOpenFiltered, &bytes.damaged);
    Require(data.size() + piece.size() < limits::kWholeStreamBytes, kErrTooComplex);
    data.Append(piece);
    if (i + 1 < count && !bytes.damaged) data.push_back(' ');
  }
}

void ReadContent(CosValue content, PDDoc doc, ContentBytes& bytes) {
  if (content.IsDict()) content = CosDict(content).Get(atoms::Contents);
  if (content.IsNull()) return;
  if (content.IsArray()) return ReadParts(content, doc, bytes);
  Require(content.IsStream(), kErrBadContents);
  bytes.data = CosStream(content).ReadAll(kCosOpenFiltered, &bytes.damaged);
}

// A drawing does not sort the optional content of a page whose resources name too many
// memberships: all of it shows, and the document logs that once. Each entry that names a group
// or a membership dictionary counts, however many name the same one.
bool HasTooManyMemberships(const ContentParams& params) {
  if (!params.layers || !PDDocHasOC(params.doc)) return false;
  CosDict resources = FindResources(params.content);
  if (!resources) resources = params.resources;
  int32_t memberships = 0;
  for (const CosEntry entry : resources.FindDict(atoms::Properties)) {
    const CosDict value = entry.value.IsDict() ? CosDict(entry.value) : CosDict();
    if (value.HasName(atoms::Type, atoms::OCG) || value.HasName(atoms::Type, atoms::OCMD)) {
      if (++memberships >= limits::kPageLayerMemberships) break;
    }
  }
  if (memberships < limits::kPageLayerMemberships) return false;
  if (params.doc->errors.ShouldReport(ErrorLog::kTooManyLayers)) {
    PDDocErrLogAddText(params.doc, kErrBadLayerClass2, nullptr);
  }
  return true;
}

}  // namespace

RunContext::RunContext(ContentParams content_params, TextSink* text_sink)
    : params(std::move(content_params)),
      sink(text_sink),
      images(MakeRef<LiveImages>([this] {
        const auto& ask = params.should_cancel_between_bands ? params.should_cancel_between_bands
                                                             : params.should_cancel;
        return ask && ask();
      })),
      shows_all_layers_(!text_sink && HasTooManyMemberships(params)) {}

// Readings that a display tree keeps beyond the run no longer reach the host.
RunContext::~RunContext() { images->Detach(); }

ContentFont& RunContext::Font(CosValue dict) {
  ContentFont& entry = fonts_[dict];
  if (!entry.font) {
    entry.font = PDDocGetFontByIndex(params.doc, PDFontCreateFromCosObj(params.doc, dict));
  }
  return entry;
}

ContentFont* RunContext::UsableFont(CosValue dict) {
  ContentFont& entry = fonts_[dict];
  if (!entry.font && !entry.unusable) {
    try {
      entry.font = PDDocGetFontByIndex(params.doc, PDFontCreateFromCosObj(params.doc, dict));
    } catch (const _KSExceptionInfo& raise) {
      if (raise.code != kErrBadFont && raise.code != kErrNumberOutOfRange) throw;
      entry.unusable = true;
    }
  }
  return entry.unusable ? nullptr : &entry;
}

Ref<const ContentBytes> RunContext::Decode(CosDict content) {
  if (const auto kept = contents_.find(content); kept != contents_.end()) return kept->second;
  const auto bytes = MakeRef<ContentBytes>();
  ReadContent(content, params.doc, *bytes);
  const size_t total = kept_content_bytes_ + bytes->data.capacity();
  if (content.IsStream() && total <= limits::kKeptContentBytes) {
    contents_.emplace(content, bytes);
    kept_content_bytes_ = total;
  }
  return bytes;
}

bool RunContext::IsVisible(CosDict membership) {
  return shows_all_layers_ || DrawsLayer(params.layers, membership);
}

void RunContext::PollCancel() {
  if (stopped()) return;
  if (images->TakeCancelled() || (params.should_cancel && params.should_cancel())) {
    summary.cancelled = true;
    images->CancelAll();
  }
}

void RunContext::NoteCancelledImages() {
  if (!stopped() && images->TakeCancelled()) {
    summary.cancelled = true;
    images->CancelAll();
  }
}

bool RunContext::IsFatal(KSErrorCode error) const {
  return sink_is_running_ || IsPassingError(error);
}

CosDict FindResources(CosDict content) {
  for (int depth = 0; content && depth < limits::kResourceAncestors; ++depth) {
    if (const CosDict resources = content.FindDict(atoms::Resources)) return resources;
    content = content.FindDict(atoms::Parent);
  }
  return {};
}

}  // namespace zolf
