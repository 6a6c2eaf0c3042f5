#include "print/flattener_document.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "color_conversion/conversion_entries.h"
#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "document/claims.h"
#include "document/output_intent.h"
#include "document/pages/page_tree.h"
#include "graphics/flatten/flattening_port.h"
#include "graphics/flatten/process_conversion.h"
#include "graphics/flatten/tag_untag.h"
#include "graphics/flatten/unroll_segments.h"
#include "print/flattener.h"
#include "print/flattener_module.h"
#include "print/flattener_port_interface.h"
#include "print/records.h"
#include "render/interpreter/run_context.h"
#include "render/page/page_content.h"
#include "render/page/page_drawing.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "runtime/limits.h"
#include "runtime/setup.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/cos_doc.h"
#include "zolf/display_tree.h"
#include "zolf/draw.h"
#include "zolf/hft.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/preferences.h"

namespace zolf::print {
namespace {

// The start count is the process's, as the port library is loaded once for it.
std::mutex start_lock;
std::atomic<int> starts = 0;

// The tables that the port library is handed, in the order of its record, at the versions asked.
// The port edits the pages it makes itself, so it takes the content and font tables from their
// servers' second providers, whose twins skip the checks made for the host's callers.
constexpr struct {
  const char* name;
  uint32_t version;
  bool twin;
} kPortTables[] = {{"KestSupport", 0x60000, false},   {"Cos", 0x60000, false},
                   {"Core", 0x50000, false},          {"PDSysFont", 0x40000, true},
                   {"PDModel", 0x60000, false},       {"KSExtra", 0x60000, false},
                   {"ZEZOvodWrite", 0x60000, true},   {"ZEZOvodRead", 0x60000, true},
                   {"ZEZOvodPrivate", 0x50000, true}, {"ZolfPriv", 0x60000, false}};
struct PortTableRecord {
  HFT tables[std::size(kPortTables)];
  uint32_t versions[std::size(kPortTables)];
};
static_assert(sizeof(PortTableRecord) == 120);

// The PDF port's resources record: the document, and the caller's nine values where the port
// library reads them.
struct PortResourcesRecord {
  uint8_t bytes[160] = {};
  template <typename T>
  void Put(size_t at, T value) {
    std::memcpy(bytes + at, &value, sizeof value);
  }
};
struct PortResourcesExtra {
  PDDoc doc;
  uint32_t first = 1, second = 1;
};

// The port library's interfaces, once it has registered them.
struct PortLibrary {
  const VexelPlexanResourcesProcs* resources;
  const VexelPDFNewPortProcs* ports;
};
PortLibrary FindPortLibrary() {
  const auto* resources = static_cast<const VexelPlexanResourcesProcs*>(
      vexel::FindRegisteredInterface("VexelPlexanResourcesInterface"));
  const auto* ports = static_cast<const VexelPDFNewPortProcs*>(
      vexel::FindRegisteredInterface("VexelPDFNewPortInterface"));
  Require(resources && ports, kErrRasterizerInit);
  return {resources, ports};
}

// What the run's pages share, released at the end of the run.
class PortResources {
 public:
  PortResources(const PortLibrary& library, PDDoc doc, const uint32_t* values,
                bool preserve_overprint)
      : procs_(*library.resources) {
    PortResourcesRecord record;
    record.Put(8, PDDocGetCosDoc(doc));
    record.Put(16, doc);
    const uint32_t none[9] = {};
    if (!values) values = none;
    record.Put(24, values[0]);
    record.Put(28, values[1]);
    record.Put<uint32_t>(40, preserve_overprint ? 1 : 3);
    for (int i = 2; i < 9; ++i) record.Put(44 + 4 * (i - 2), values[i]);
    record.Put<uint32_t>(72, 1);
    record.Put<uint32_t>(112, 1);
    const PortResourcesExtra extra{doc};
    handle_ = procs_.NewPlexanResourcesV3(record.bytes, &extra);
    Require(handle_ != nullptr, kErrRasterizerInit);
  }
  ~PortResources() { procs_.Release(handle_); }
  PortResources(const PortResources&) = delete;
  PortResources& operator=(const PortResources&) = delete;

  void* handle() const { return handle_; }
  void Commit() { procs_.Commit(handle_); }

 private:
  const VexelPlexanResourcesProcs& procs_;
  void* handle_;
};

// A PDF port over a new page, released when it goes.
class PagePort {
 public:
  PagePort(const PortLibrary& library, const PortResources& resources, CosObj page)
      : procs_(*library.ports) {
    const VexelPortProcs* port_procs = nullptr;
    handle_ = procs_.NewPort(resources.handle(), page, &port_procs);
    try {
      Require(handle_ != nullptr && port_procs != nullptr, kErrRasterizerInit);
      port_ = MakeRef<vexel::ForeignPort>(handle_, *port_procs);
    } catch (...) {
      if (handle_) procs_.ReleasePort(handle_);
      throw;
    }
  }
  ~PagePort() { procs_.ReleasePort(handle_); }
  PagePort(const PagePort&) = delete;
  PagePort& operator=(const PagePort&) = delete;

  vexel::ForeignPort& port() { return *port_; }
  void WritePage() { procs_.WritePage(handle_); }

 private:
  const VexelPDFNewPortProcs& procs_;
  void* handle_;
  Ref<vexel::ForeignPort> port_;
};

// The page entries that the flattened page keeps, in this order.
constexpr std::string_view kCarriedKeys[] = {"Dur",
                                             "Rotate",
                                             "Trans",
                                             "PresSteps",
                                             "Thumb",
                                             "B",
                                             "AA",
                                             "Metadata",
                                             "PieceInfo",
                                             "StructParents",
                                             "ID",
                                             "PZ",
                                             "SeparationInfo",
                                             "Tabs",
                                             "BoxColorInfo",
                                             "TemplateInstantiated"};
constexpr KSAtom kBoxes[] = {atoms::ArtBox, atoms::BleedBox, atoms::CropBox, atoms::TrimBox};

// Where a page's resources name transparency, used or not: a flattened document keeps none. A
// transparency group of opaque content changes nothing that shows, so a page whose only mentions
// are groups loses them and keeps its content; any other mention has the page flattened.
class TransparencyMention {
 public:
  enum class Look { kGroups, kOthers, kStripGroups };
  explicit TransparencyMention(Look look) : look_(look) {}

  // False when stripping.
  bool InPage(CosDict page) {
    if (Group(page)) return true;
    return InResources(FindResources(page), 0);
  }

 private:
  // Whether `dict` counts, having lost its group when stripping.
  bool Group(CosDict dict) {
    if (look_ == Look::kOthers ||
        !dict.FindDict(atoms::Group).HasName(atoms::S, atoms::Transparency)) {
      return false;
    }
    if (look_ == Look::kGroups) return true;
    dict.Remove(atoms::Group);
    return false;
  }

  static bool Below1(CosDict dict, KSAtom key) {
    const std::optional<double> value = dict.FindNumber(key);
    return value && *value < 1;
  }

  bool State(CosDict state) {
    if (!state || look_ != Look::kOthers) return false;
    const CosValue mask = state.Get(atoms::SMask);
    if (!mask.IsNull() && !mask.IsName(atoms::None)) return true;
    if (Below1(state, atoms::ca) || Below1(state, atoms::CA)) return true;
    CosValue mode = state.Get(atoms::BM);
    if (const CosArray modes = mode.AsArray(); modes && modes.size() > 0) mode = modes.Get(0);
    return !mode.IsNull() && !mode.IsName(atoms::Normal) && !mode.IsName(atoms::Compatible);
  }

  bool Item(CosValue value, int depth) {
    if (value.IsIndirect()) {
      const uint32_t id = CosObjGetID(value.handle());
      if (!seen_.insert(id).second) return false;  // seen, or a resource that uses itself
    }
    const CosDict node = value.AsDict();
    if (!node) return false;
    if (node.HasName(atoms::Subtype, atoms::Image)) {
      if (look_ != Look::kOthers) return false;
      const std::optional<double> in_data = node.FindNumber(atoms::SMaskInData);
      return !node.Get(atoms::SMask).IsNull() || (in_data && *in_data > 0);
    }
    if (node.HasName(atoms::Subtype, atoms::Form)) {
      return Group(node) || InResources(node.FindDict(atoms::Resources), depth + 1);
    }
    const std::optional<int32_t> pattern = node.FindInt(atoms::PatternType);
    if (pattern == 2) return State(node.FindDict(atoms::ExtGState));
    if (pattern == 1 || node.HasName(atoms::Subtype, atoms::Type3)) {
      return InResources(node.FindDict(atoms::Resources), depth + 1);
    }
    return false;
  }

  bool InResources(CosDict resources, int depth) {
    if (!resources || depth >= limits::kObjectNesting) return false;
    for (const auto& [name, state] : resources.FindDict(atoms::ExtGState)) {
      if (State(state.AsDict())) return true;
    }
    for (const KSAtom category : {atoms::XObject, atoms::Pattern, atoms::Font}) {
      for (const auto& [name, value] : resources.FindDict(category)) {
        if (Item(value, depth)) return true;
      }
    }
    return false;
  }

  std::set<uint32_t> seen_;
  Look look_;
};

// What flattening does to a page: nothing, take its groups away, or make it anew.
enum class PageWork { kNone, kStripGroups, kFlatten };

PageWork WorkOn(PDPage page) {
  const CosDict dict(PDPageGetCosObj(page));
  if (PDPageHasTransparency(page, true) || PDPageHasOverprintExt(page) ||
      TransparencyMention(TransparencyMention::Look::kOthers).InPage(dict)) {
    return PageWork::kFlatten;
  }
  return TransparencyMention(TransparencyMention::Look::kGroups).InPage(dict)
             ? PageWork::kStripGroups
             : PageWork::kNone;
}

// Blending in the page's gray, RGB or CMYK space, with its profile if it has one, so that what the
// flattener composites the PDF port can write; in RGB when the page names none of them.
Ref<const vexel::ColorSpace> BlendingSpace(PDPage page) {
  const auto* stated =
      reinterpret_cast<const vexel::ColorSpace*>(PDPageGetBlendingColorSpace(page));
  if (!stated || !stated->IsProcess() || stated->family() == vexel::ColorFamily::kLab) {
    return vexel::ColorSpace::DeviceRgb();
  }
  return Ref<const vexel::ColorSpace>(stated);
}

// Colours of the working spaces, which stand for device colours in drawing, go to the new page as
// the device colours they were; with `tag`, so do colours of the blending space's profile. Those
// of other profiles keep theirs.
Ref<const vexel::ColorPipeline> UntagPipeline(const vexel::ColorSpace& blending, bool tag) {
  vexel::TagUntagSegment::Profiles untagged;
  for (const vexel::ColorFamily family :
       {vexel::ColorFamily::kGray, vexel::ColorFamily::kRgb, vexel::ColorFamily::kCmyk}) {
    if (const auto& working = WorkingSpace(family)->profile()) {
      untagged[static_cast<size_t>(family)].push_back(working);
    }
  }
  if (tag && blending.profile()) {
    untagged[static_cast<size_t>(blending.family())].push_back(blending.profile());
  }
  const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
  pipeline->AppendSegment(MakeRef<vexel::TagUntagSegment>(std::move(untagged)));
  return pipeline;
}

// "Output Intent is missing, which is required for PDF/X-4 Compliance."
constexpr KSErrorCode kErrPdfX4WithoutOutputIntent = 0x400f0005;

// The PDF/X versions whose flattened pages have the calibrated colours of their output intent's
// family made device colours of it.
constexpr std::string_view kPdfXVersionsConverted[] = {
    "PDF/X-4", "PDF/X-4p", "PDF/X-5g", "PDF/X-4:2008", "PDF/X-4p:2008", "PDF/X-5g:2008"};

// The version the document claims, when it is one of those; else empty.
String ConvertedPdfXVersion(PDDoc doc) {
  if (!PDDocClaimsPDFX(doc)) return {};
  const TextPtr text = TextFromUtf8("");
  if (!PDDocGetPDFXVersion(doc, text.get())) return {};
  String version = Utf8Of(text.get());
  const auto& known = kPdfXVersionsConverted;
  return std::find(std::begin(known), std::end(known), version) != std::end(known) ? version
                                                                                   : String{};
}

// The colours of the new page at `index` that are calibrated in the family of the output intent's
// profile become that family's device colours. Gives the page conversion's result.
uint16_t ConvertForPdfX(PDDoc doc, int32_t index, std::string_view version) {
  const Ref<const kce::Profile> profile = DocumentOutputProfile(doc);
  if (!profile && version == "PDF/X-4") Raise(kErrPdfX4WithoutOutputIntent);
  uint32_t family = kCCCsCMYK;
  if (!profile) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "err == KCE_Error_None");
  } else if (profile->space() == kce::ProfileSpace::kGray) {
    family = kCCCsGray;
  } else if (profile->space() == kce::ProfileSpace::kRgb) {
    family = kCCCsRGB;
  }
  CCActionRecV1 action{};
  action.objAttrsAll = 0;
  action.objAttrsAny = 0xE1;
  action.csAttrsAll = kCCCsCalibrated | family;
  action.csAttrsAny = 0;
  action.matchIntent = -1;
  action.action = kCCActionDecalibrate;
  action.convertIntent = -1;
  // The handle of a profile is its counted object's address; `profile` holds it for the call.
  action.destProfile =
      profile ? reinterpret_cast<KCEProfile>(static_cast<const RefCounted*>(profile.get()))
              : nullptr;
  action.embedProfile = 0;
  action.preserveBlack = 1;
  action.useBlackPointCompensation = PDPrefGetBlackPointCompensation();
  const CCParamsRecV1 params{1, &action, 0, nullptr};
  uint16_t changed = 0;
  return color_conversion::ConvertPageV1(doc, &params, index, nullptr, nullptr, nullptr, nullptr,
                                         &changed);
}

struct PageHolder {
  PDPage page;
  ~PageHolder() {
    if (page) PDPageRelease(page);
  }
};

// The page's spot inks keep plates of their own where the flattener makes pixels; the port keeps
// the first of each name, up to its limit. The library's own stand-in for gray is no ink.
// True when the page has spot inks.
bool DefineSpotPlates(PDPage page, const DrawOptions& options, vexel::FlatteningPort& port) {
  bool any = false;
  for (const auto& space : PageContent::Of(page)->Spots(options.DetectorOptions()).spaces()) {
    if (space->colorants()[0] == "KestFakeGray") continue;
    port.DefineSpotColorPlate(space);
    any = true;
  }
  return any;
}

// A flattened page and the page it replaces, by their dictionaries.
struct Replacement {
  CosObj old_page;
  CosObj new_page;
};

// Where the document leads to a page that a flattened page replaces (a bookmark, a link, a named
// destination, the open action), it is to lead to the new page. The places are found once, and
// each replacement takes its own when its old page goes. The page tree's links are its own, and
// the structure that marked the old page's content goes with it.
class PageRetargeting {
 public:
  PageRetargeting(CosDoc cos, const Vector<Replacement>& replacements)
      : replacements_(replacements), places_(replacements.size()) {
    for (size_t k = 0; k < replacements.size(); ++k) {
      by_id_.emplace(CosObjGetID(replacements[k].old_page), k);
    }
    Vector<CosObj> objects;
    CosDocEnumIndirect(
        cos,
        [](CosObj object, CosObj, void* data) -> KSBool {
          static_cast<Vector<CosObj>*>(data)->push_back(object);
          return true;
        },
        &objects);
    // An object that cannot be read leads nowhere.
    for (const CosObj object : objects) {
      if (!Replaced(object)) Try([&] { Walk(CosValue(object), 0); });
    }
  }

  // Points the places of replacement `k` at its new page.
  void Apply(size_t k) const {
    const CosValue page(replacements_[k].new_page);
    for (const Place& place : places_[k]) {
      if (place.in_array) {
        CosArray(place.container).Put(place.index, page);
      } else {
        CosDict(place.container).Put(place.key, page);
      }
    }
  }

 private:
  struct Place {
    CosObj container;
    bool in_array;
    int32_t index;
    CosName key;
  };

  std::optional<size_t> Replaced(CosObj object) const {
    const auto found = by_id_.find(CosObjGetID(object));
    if (found == by_id_.end() || !CosObjEqual(object, replacements_[found->second].old_page)) {
      return std::nullopt;
    }
    return found->second;
  }
  std::optional<size_t> Leads(CosValue value) const {
    return value.IsIndirect() ? Replaced(value.handle()) : std::nullopt;
  }

  // Into direct values only: each indirect one has its own turn.
  void Walk(CosValue value, int depth) {
    if (depth > limits::kObjectNesting) return;
    if (const CosArray array = value.AsArray()) {
      for (int32_t i = 0; i < array.size(); ++i) {
        const CosValue item = array.Get(i);
        if (const std::optional<size_t> k = Leads(item)) {
          places_[*k].push_back({array.handle(), true, i, CosName(atoms::Kids)});
        } else if (!item.IsIndirect()) {
          Walk(item, depth + 1);
        }
      }
      return;
    }
    const CosDict dict = value.AsDict();
    if (!dict) return;
    for (const CosEntry entry : dict) {
      if (entry.key == CosName(atoms::Kids) || entry.key == CosName(atoms::Parent) ||
          entry.key == CosName(atoms::Pg)) {
        continue;
      }
      if (const std::optional<size_t> k = Leads(entry.value)) {
        places_[*k].push_back({dict.handle(), false, 0, entry.key});
      } else if (!entry.value.IsIndirect()) {
        Walk(entry.value, depth + 1);
      }
    }
  }

  const Vector<Replacement>& replacements_;
  std::map<uint32_t, size_t> by_id_;
  Vector<Vector<Place>> places_;
};

// Moves every annotation of `from` to `to`, in order; each leaves `from` first, as a direct one can
// stand in one list only. Annotations that go onto a flattened page lose their transparency.
void MoveAnnots(PDPage from, PDPage to, bool strip) {
  for (int32_t n = PDPageGetNumAnnots(from); n > 0; --n) {
    const PDAnnot annot = PDPageGetAnnot(from, 0);
    const CosDict dict(PDAnnotGetCosObj(annot));
    // An annotation that names its page names its new one.
    const bool names_page = dict.Has(atoms::P);
    PDPageRemoveAnnot(from, 0);
    if (strip) PDAnnotStripTransparency(dict.handle());
    PDPageAddAnnot(to, -2, annot);
    if (names_page) dict.Put(atoms::P, CosValue(PDPageGetCosObj(to)));
  }
}

// The index of the page whose dictionary is `page`, or -1.
int32_t FindPage(PDDoc doc, CosObj page) {
  for (int32_t i = PDDocGetNumPages(doc) - 1; i >= 0; --i) {
    const PageHolder held{PDDocAcquirePage(doc, i)};
    if (CosObjEqual(PDPageGetCosObj(held.page), page)) return i;
  }
  return -1;
}

// Takes back a replacement that did not finish. Where the old page has gone, its new page has
// taken its place and stays; otherwise the new page gives back what it took and goes. Without a
// record the new page is the one at `fallback`, which nothing has touched.
void UndoReplacement(PDDoc doc, const Replacement* record, int32_t fallback) {
  if (!record) {
    PDDocDeletePages(doc, fallback, fallback, nullptr, nullptr);
    return;
  }
  const Replacement& replacement = *record;
  const int32_t old_index = FindPage(doc, replacement.old_page);
  const int32_t new_index = FindPage(doc, replacement.new_page);
  if (old_index < 0 || new_index < 0) return;
  {
    const PageHolder made{PDDocAcquirePage(doc, new_index)};
    const PageHolder page{PDDocAcquirePage(doc, old_index)};
    MoveAnnots(made.page, page.page, false);
  }
  PDDocDeletePages(doc, new_index, new_index, nullptr, nullptr);
}

// The new page at `at`, after the old page's boxes and entries; true unless cancelled.
// A new page waits for the save, which only reads it: its content and images, rasterised regions
// mostly, go to the disk meanwhile, so that a document of many pages takes no more memory than
// one.
void KeepPageOnDisk(CosDict page) {
  const CosValue contents = page.Get(atoms::Contents);
  if (contents.IsStream()) CosStreamKeepOnDisk(contents.handle());
  for (const auto& [name, value] : page.FindDict(atoms::Resources).FindDict(atoms::XObject)) {
    if (value.IsStream()) CosStreamKeepOnDisk(value.handle());
  }
}

bool FlattenPage(PDDoc doc, PDPage source, int32_t at, const vexel::FlatSettings& settings,
                 const vexel::FlatProgress& progress, const PortLibrary& library,
                 const PortResources& resources, bool tag) {
  KSFixedRect media;
  PDPageGetMediaBox(source, &media);
  const PageHolder made{PDDocCreatePage(doc, at - 1, media)};
  PDPageSetUserUnitSize(made.page, PDPageGetUserUnitSize(source));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosDict from(PDPageGetCosObj(source)), to(PDPageGetCosObj(made.page));
  // The crop box and the rotation may come from the page's branch of the page tree, which the new
  // page, made after the range, need not share.
  const auto copy = [&](CosKey key, CosValue value) {
    if (!value.IsNull()) to.Put(key, CosValue(CosObjCopy(value.handle(), cos, true)));
  };
  // Through the page, whose geometry stands read.
  for (const KSAtom box : kBoxes) {
    KSFixedRect rect;
    if ((box == atoms::CropBox ? PDGetInheritedAttr(from, box) : from.Get(box)).IsArray() &&
        PDPageGetBox(source, box, &rect)) {
      PDPageSetBox(made.page, box, rect);
    }
  }
  for (const std::string_view key : kCarriedKeys) {
    copy(key, key == "Rotate" ? PDGetInheritedAttr(from, atoms::Rotate) : from.Get(key));
  }

  const Ref<const vexel::ColorSpace> blending = BlendingSpace(source);
  const Ref<vexel::FlatteningPort> flat =
      vexel::FlatteningPort::New(Ref<const vexel::FlatSettings>(&settings), blending);
  DrawRequest request;
  request.options =
      DrawOptions::FromFlags(kPDDrawOverprintPreview | kPDDrawForPostScript | kPDDrawEmitUnicode);
  // The new page's content takes no Type 3 fonts or patterns: they come as what they draw.
  // Without overprinting kept, spots blend as their process colours.
  const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
  pipeline->AppendSegment(vexel::CreatePatternDecoderSegment(true, false));
  pipeline->AppendSegment(vexel::CreateType3FontUnrollSegment());
  if (DefineSpotPlates(source, request.options, *flat) &&
      !settings.Has(vexel::kFlatPreserveOverprint)) {
    pipeline->AppendSegment(MakeRef<vexel::ProcessConversionSegment>(blending));
  }
  flat->InstallPipeline(pipeline);
  PDPageDrawToPort(source, *flat, request);
  PagePort out(library, resources, to.handle());
  vexel::ForeignPort& port = out.port();
  port.InstallPipeline(UntagPipeline(*blending, tag));
  const vexel::FlatResult result = flat->ShowPage(
      port, progress, [&port](const vexel::Leaf& leaf) { return port.Accepts(leaf); });
  if (result.cancelled) return false;
  out.WritePage();
  KeepPageOnDisk(to);
  return true;
}

void StripGroup(CosDict dict) {
  const CosDict group = dict.FindDict(atoms::Group);
  if (group.HasName(atoms::S, atoms::Transparency)) dict.Remove(atoms::Group);
}

}  // namespace

KSBool PDAcquireHFTWithFallback(const char* name, uint32_t version, uint32_t* got, HFT* table) {
  return AcquireHFTWithFallback(name, version, false, got, table);
}

KSBool AcquireHFTWithFallback(const char* name, uint32_t version, bool twin, uint32_t* got,
                              HFT* table) {
  const KSAtom atom = KSAtomFromString(name);
  *table = nullptr;
  *got = 0;
  const auto take = [&](uint32_t asked) {
    const HFT found =
        twin ? KSGetHFTByNameAndVersionEx(atom, asked) : KSGetHFTByNameAndVersion(atom, asked);
    if (!found || HFTGetVersion(found) == kHFTNoVersion) return false;
    *table = found;
    *got = asked;
    return true;
  };
  if (take(version)) return true;
  for (const uint32_t older :
       {0x50001u, 0x50000u, 0x40005u, 0x40000u, 0x20003u, 0x20002u, 0x20001u}) {
    if (older < version && take(older)) return true;
  }
  return false;
}

void AcquirePortTables(HFT (&tables)[kPortTableCount], uint32_t (&versions)[kPortTableCount]) {
  static_assert(std::size(kPortTables) == kPortTableCount);
  for (size_t i = 0; i < kPortTableCount; ++i) {
    AcquireHFTWithFallback(kPortTables[i].name, kPortTables[i].version, kPortTables[i].twin,
                           &versions[i], &tables[i]);
  }
}

namespace {

// The tables that the port library holds go with the library's last stop, and the port library
// with them.
void StopWithTheLibrary() {
  const std::lock_guard hold(start_lock);
  if (starts.exchange(0) > 0) ZolfUnloadPlexan();
}

}  // namespace

void FlattenerStartup() {
  const std::lock_guard hold(start_lock);
  if (starts++ > 0) return;
  AtLastShutdown(StopWithTheLibrary);
  PortTableRecord record{};
  AcquirePortTables(record.tables, record.versions);
  auto* client = const_cast<VexelClientRec*>(&vexel::PortLibraryClient());
  if (ZolfLoadPlexan(client, &record) == 0) {
    --starts;
    Raise(kErrRasterizerInit);
  }
}

void FlattenerShutdown() {
  const std::lock_guard hold(start_lock);
  if (starts == 0 || --starts > 0) return;
  ZolfUnloadPlexan();
}

void PDFormStripTransparency(CosObj object) {
  const CosDict form(object);
  if (!form.IsDict()) return;
  StripGroup(form);
  const CosDict resources = form.FindDict(atoms::Resources);
  for (const auto& [name, value] : resources.FindDict(atoms::ExtGState)) {
    const CosDict state = value.AsDict();
    for (const KSAtom key : {atoms::SMask, atoms::CA, atoms::ca, atoms::BM, atoms::AIS}) {
      if (state.Has(key)) state.Remove(key);
    }
  }
  for (const auto& [name, value] : resources.FindDict(atoms::XObject)) {
    const CosDict xobject = value.AsDict();
    if (xobject.HasName(atoms::Subtype, atoms::Image)) {
      if (xobject.Has(atoms::SMask)) xobject.Remove(atoms::SMask);
      if (xobject.Has(atoms::SMaskInData)) xobject.Remove(atoms::SMaskInData);
    } else if (xobject.HasName(atoms::Subtype, atoms::Form)) {
      StripGroup(xobject);  // its own forms stay as they are
    }
  }
}

void PDAnnotStripTransparency(CosObj object) {
  const CosDict annot(object);
  if (!annot.IsDict()) return;
  if (annot.Has(atoms::CA)) annot.Remove(atoms::CA);
  const CosDict appearances = annot.FindDict(atoms::AP);
  for (const KSAtom kind : {atoms::N, atoms::R, atoms::D}) {
    const CosValue face = appearances.Get(kind);
    if (face.IsStream()) {
      PDFormStripTransparency(face.handle());
    } else if (face.IsDict()) {
      for (const auto& [state, stream] : face.AsDict()) PDFormStripTransparency(stream.handle());
    }
  }
}

KSBool PDDocFlattenTransparency(PDDoc doc, const FlattenerParams* params,
                                const uint32_t* resources_values, float balance,
                                KSBool suppress_tagging, int32_t first, int32_t last,
                                uint32_t* replaced, FlattenerProgressProc progress,
                                void* client_data) {
  Require(doc && first >= 0 && first <= last && last < PDDocGetNumPages(doc));
  if (starts == 0) FlattenerStartup();
  const PortLibrary library = FindPortLibrary();
  const FlattenerParams record = params ? CopyFlattenerParams(*params) : DefaultFlattenerParams();
  const Ref<const vexel::FlatSettings> settings = FlattenerMakeSettings(record, balance);
  const int32_t total = last - first + 1;
  PortResources resources(library, doc, resources_values, record.preserveOverprint);
  const String pdfx = ConvertedPdfXVersion(doc);
  int32_t created = 0;
  Vector<int32_t> flattened;  // the pages that have a new page, in order
  Vector<CosObj> grouped;     // the pages that only lose their groups, once every page is done
  bool stopped = false;
  // New pages go after the range, in order; none stays unless every page is done. They are
  // counted by the document's pages, since a failure can come before or after a page is made.
  const int32_t pages_before = PDDocGetNumPages(doc);
  const auto remove_created = [&] {
    const int32_t made = PDDocGetNumPages(doc) - pages_before;
    if (made > 0) PDDocDeletePages(doc, last + 1, last + made, nullptr, nullptr);
  };
  try {
    for (int32_t i = first; i <= last && !stopped; ++i) {
      if (progress &&
          progress(i - first, total, 100.0f * (i - first) / total, nullptr, client_data)) {
        stopped = true;
        break;
      }
      const PageHolder page{PDDocAcquirePage(doc, i)};
      const PageWork work = WorkOn(page.page);
      if (work == PageWork::kStripGroups) grouped.push_back(PDPageGetCosObj(page.page));
      if (work != PageWork::kFlatten) continue;
      const vexel::FlatProgress report = [&](float percent) {
        return progress && progress(-1, -1, percent, nullptr, client_data) != 0;
      };
      ++created;
      flattened.push_back(i);
      if (!FlattenPage(doc, page.page, last + created, *settings, report, library, resources,
                       !suppress_tagging)) {
        stopped = true;
      }
      if (!stopped && !pdfx.empty() && ConvertForPdfX(doc, last + created, pdfx) != 0) {
        stopped = true;
      }
      if (!stopped && progress) {
        progress(i - first + 1, total, 100.0f * (i - first + 1) / total, nullptr, client_data);
      }
    }
  } catch (...) {
    // The document stays as it was: the pages made so far go.
    Try(remove_created);
    throw;
  }
  if (stopped) {
    remove_created();
    return false;
  }
  // The fonts that the new pages share are completed; without them no new page may stay.
  if (const KSErrorCode code = Try([&] { resources.Commit(); })) {
    remove_created();
    Raise(code);
  }
  if (replaced) *replaced = 0;
  // Each new page is known by its dictionary, so that a failure at any step can tell what stands
  // where: an old page still in the document keeps its annotations and loses its new page.
  Vector<Replacement> replacements;
  size_t placed = 0;
  try {
    replacements.reserve(flattened.size());
    for (size_t k = 0; k < flattened.size(); ++k) {
      const PageHolder page{PDDocAcquirePage(doc, flattened[k])};
      const PageHolder made{PDDocAcquirePage(doc, last + 1 + static_cast<int32_t>(k))};
      replacements.push_back({PDPageGetCosObj(page.page), PDPageGetCosObj(made.page)});
    }
    const PageRetargeting retargeting(PDDocGetCosDoc(doc), replacements);
    for (; placed < replacements.size(); ++placed) {
      const int32_t i = flattened[placed];
      PDDocMovePage(doc, i, last + 1);
      {
        const PageHolder page{PDDocAcquirePage(doc, i)};
        const PageHolder made{PDDocAcquirePage(doc, i + 1)};
        MoveAnnots(page.page, made.page, true);
      }
      retargeting.Apply(placed);
      PDDocDeletePages(doc, i, i, nullptr, nullptr);
      if (replaced) ++*replaced;
    }
  } catch (...) {
    // From the last, so that a new page found by its index has not been moved by an earlier one.
    for (size_t k = flattened.size(); k-- > placed;) {
      Try([&] {
        UndoReplacement(doc, k < replacements.size() ? &replacements[k] : nullptr,
                        last + 1 + static_cast<int32_t>(k - placed));
      });
    }
    throw;
  }
  for (const CosObj page : grouped) {
    TransparencyMention(TransparencyMention::Look::kStripGroups).InPage(CosDict(page));
  }
  return true;
}

}  // namespace zolf::print
