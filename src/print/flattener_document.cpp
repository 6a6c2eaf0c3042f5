#include "print/flattener_document.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "color_conversion/conversion_entries.h"
#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "document/claims.h"
#include "document/error_log.h"
#include "document/output_intent.h"
#include "document/pages/page.h"
#include "document/pages/page_edit.h"
#include "document/pages/page_tree.h"
#include "graphics/flatten/flattening_port.h"
#include "graphics/flatten/process_conversion.h"
#include "graphics/flatten/tag_untag.h"
#include "graphics/flatten/unroll_segments.h"
#include "print/flattener.h"
#include "print/flattener_module.h"
#include "print/flattener_port_interface.h"
#include "print/page_replacement.h"
#include "print/page_transparency.h"
#include "print/records.h"
#include "render/page/page_content.h"
#include "render/page/page_drawing.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "runtime/setup.h"
#include "values/text/text_ptr.h"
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

// The versions a table is asked for, newest first, when it is missing at the one asked.
constexpr uint32_t kOlderTableVersions[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                            0x20003, 0x20002, 0x20001};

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
// library reads them. It goes with a small record of its own (PortResourcesExtra).
class PortResourcesRecord {
 public:
  PortResourcesRecord(PDDoc doc, const uint32_t (&values)[9], bool preserve_overprint) {
    Put(kCosDocAt, PDDocGetCosDoc(doc));
    Put(kDocAt, doc);
    Put(kFirstValuesAt, values[0]);
    Put(kFirstValuesAt + 4, values[1]);
    Put<uint32_t>(kOverprintAt, preserve_overprint ? 1 : 3);
    for (size_t i = 2; i < 9; ++i) Put(kOtherValuesAt + 4 * (i - 2), values[i]);
    for (const size_t at : kOnesAt) Put<uint32_t>(at, 1);
  }
  const uint8_t* bytes() const { return bytes_; }

 private:
  static constexpr size_t kCosDocAt = 8, kDocAt = 16;
  static constexpr size_t kFirstValuesAt = 24;  // values 0 and 1
  static constexpr size_t kOverprintAt = 40;
  static constexpr size_t kOtherValuesAt = 44;  // values 2 to 8
  static constexpr size_t kOnesAt[] = {72, 112};

  // T may be a handle, whose own bytes the record holds.
  template <typename T>
  void Put(size_t at, T value) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    std::memcpy(bytes_ + at, &value, sizeof value);
  }
  uint8_t bytes_[160] = {};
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
    uint32_t given[9] = {};
    if (values) std::copy_n(values, 9, given);
    const PortResourcesRecord record(doc, given, preserve_overprint);
    const PortResourcesExtra extra{doc};
    handle_ = procs_.NewPlexanResourcesV3(record.bytes(), &extra);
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

// The family whose calibrated colours become device colours of the output intent's profile.
// Without an output intent there is no family to take: the host's assert hook hears of it, and
// CMYK is taken.
uint32_t DecalibratedFamily(const kce::Profile* profile) {
  if (!profile) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "err == KCE_Error_None");
    return kCCCsCMYK;
  }
  if (profile->space() == kce::ProfileSpace::kGray) return kCCCsGray;
  if (profile->space() == kce::ProfileSpace::kRgb) return kCCCsRGB;
  return kCCCsCMYK;
}

// The colours of the new page at `index` that are calibrated in the family of the output intent's
// profile become that family's device colours. Gives the page conversion's result.
uint16_t ConvertForPdfX(PDDoc doc, int32_t index, std::string_view version) {
  const Ref<const kce::Profile> profile = DocumentOutputProfile(doc);
  if (!profile && version == "PDF/X-4") Raise(kErrPdfX4WithoutOutputIntent);
  CCActionRecV1 action{};
  action.objAttrsAll = 0;
  action.objAttrsAny = kCCObjImage | kCCObjText | kCCObjVector | kCCObjShading;
  action.csAttrsAll = kCCCsCalibrated | DecalibratedFamily(profile.get());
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

// The page's spot inks keep plates of their own where the flattener makes pixels; the port keeps
// the first of each name, up to its limit. The library's own stand-in for gray is no ink.
// True when the page has spot inks.
bool DefineSpotPlates(PDPage page, const DrawOptions& options, vexel::FlatteningPort& port) {
  bool any = false;
  for (const auto& space : PageContent::Of(page)->SpotsToDraw(options.DetectorOptions()).spaces()) {
    if (space->colorants()[0] == "KestFakeGray") continue;
    port.DefineSpotColorPlate(space);
    any = true;
  }
  return any;
}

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

// The new page takes the old page's user unit, boxes and the entries it keeps. The crop box and
// the rotation may come from the page's branch of the page tree, which the new page, made after
// the range, need not share.
void CarryPageEntries(PDDoc doc, PDPage source, PDPage made) {
  PDPageSetUserUnitSize(made, PDPageGetUserUnitSize(source));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosDict from(PDPageGetCosObj(source)), to(PDPageGetCosObj(made));
  // Each box that the page names, as the page reads it.
  for (const KSAtom box : kBoxes) {
    KSFixedRect rect;
    if ((box == atoms::CropBox ? PDGetInheritedAttr(from, box) : from.Get(box)).IsArray() &&
        PDPageGetBox(source, box, &rect)) {
      PDPageSetBox(made, box, rect);
    }
  }
  for (const std::string_view key : kCarriedKeys) {
    const CosValue value =
        key == "Rotate" ? PDGetInheritedAttr(from, atoms::Rotate) : from.Get(key);
    if (!value.IsNull()) to.Put(key, CosValue(CosObjCopy(value.handle(), cos, true)));
  }
}

// The page recorded by a flattening port that blends in `blending`, to be shown later.
Ref<vexel::FlatteningPort> RecordPage(PDPage source, const vexel::FlatSettings& settings,
                                      const Ref<const vexel::ColorSpace>& blending) {
  const Ref<vexel::FlatteningPort> flat =
      vexel::FlatteningPort::New(Ref<const vexel::FlatSettings>(&settings), blending);
  DrawRequest request;
  // Layer markers carry the marked content and the layer membership of what stays vector art,
  // so that the new page shows and hides what the old one did.
  request.options = DrawOptions::FromFlags(kPDDrawOverprintPreview | kPDDrawForPostScript |
                                           kPDDrawEmitUnicode | kPDDrawPassLayers);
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
  return flat;
}

// The caller's progress procedure, if any, which may cancel.
struct Progress {
  FlattenerProgressProc proc;
  void* client_data;

  // Reports that `done` of `total` pages are done; true when the caller cancels.
  bool Pages(int32_t done, int32_t total) const {
    return proc && proc(done, total, 100.0f * done / total, nullptr, client_data);
  }
  // Reports how far the page in hand is; true when the caller cancels.
  bool WithinPage(float percent) const {
    return proc && proc(-1, -1, percent, nullptr, client_data) != 0;
  }
};

// What the pages of a range share while they are flattened.
struct RangeRun {
  PDDoc doc;
  int32_t first, last;
  const vexel::FlatSettings& settings;
  const PortLibrary& library;
  const PortResources& resources;
  bool tag;     // colours of the blending space's profile go out as device colours
  String pdfx;  // the PDF/X version whose pages are converted, or empty
  Progress progress;
};

// Makes the new page at `at` from the old page: its boxes and entries, then its content drawn
// through the flattener into the PDF port. True unless cancelled.
bool FlattenPage(const RangeRun& run, PDPage source, int32_t at) {
  KSFixedRect media;
  PDPageGetMediaBox(source, &media);
  const SmartPDPage made(PDDocCreatePage(run.doc, at - 1, media));
  CarryPageEntries(run.doc, source, made);
  const Ref<const vexel::ColorSpace> blending = BlendingSpace(source);
  const Ref<vexel::FlatteningPort> flat = RecordPage(source, run.settings, blending);
  const CosDict to(PDPageGetCosObj(made));
  PagePort out(run.library, run.resources, to.handle());
  vexel::ForeignPort& port = out.port();
  port.InstallPipeline(UntagPipeline(*blending, run.tag));
  const vexel::FlatProgress progress = [&run](float percent) {
    return run.progress.WithinPage(percent);
  };
  const vexel::FlatResult result = flat->ShowPage(
      port, progress, [&port](const vexel::Leaf& leaf) { return port.Accepts(leaf); });
  if (result.cancelled) return false;
  out.WritePage();
  KeepPageOnDisk(to);
  return true;
}

// The pages of the range and what flattening does to them.
struct RangeWork {
  Vector<int32_t> flattened;  // the pages that have a new page, in order
  Vector<CosObj> grouped;     // the pages that only lose their groups, once every page is done
};

// Makes a new page after the range for each page that is flattened, in order; false when the
// caller cancels or a page's conversion fails.
bool MakeNewPages(const RangeRun& run, RangeWork& work) {
  const int32_t total = run.last - run.first + 1;
  for (int32_t i = run.first; i <= run.last; ++i) {
    if (run.progress.Pages(i - run.first, total)) return false;
    const SmartPDPage page(run.doc, i);
    const PageWork todo = WorkOn(page);
    if (todo == PageWork::kStripGroups) work.grouped.push_back(PDPageGetCosObj(page));
    if (todo != PageWork::kFlatten) continue;
    work.flattened.push_back(i);
    const int32_t at = run.last + static_cast<int32_t>(work.flattened.size());
    if (!FlattenPage(run, page, at)) return false;
    if (!run.pdfx.empty() && ConvertForPdfX(run.doc, at, run.pdfx) != 0) return false;
    run.progress.Pages(i - run.first + 1, total);  // only the report before a page cancels
  }
  return true;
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
  for (const uint32_t older : kOlderTableVersions) {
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
    RaiseWithDetail(kErrRasterizerInit, PlexanLoadFailure());
  }
}

void FlattenerShutdown() {
  const std::lock_guard hold(start_lock);
  if (starts == 0 || --starts > 0) return;
  ZolfUnloadPlexan();
}

KSBool PDDocFlattenTransparency(PDDoc doc, const FlattenerParams* params,
                                const uint32_t* resources_values, float balance,
                                KSBool suppress_tagging, int32_t first, int32_t last,
                                uint32_t* replaced, FlattenerProgressProc progress,
                                void* client_data) {
  Require(doc && first >= 0 && first <= last && last < PDDocGetNumPages(doc));
  if (starts == 0) {
    try {
      FlattenerStartup();
    } catch (const _KSExceptionInfo& raise) {
      // The document's log says what was missing too, for a host that reads only the log.
      if (raise.code == kErrRasterizerInit && raise.data) {
        PDDocErrLogAddText(doc, raise.code,
                           TextFromUtf8(static_cast<const char*>(raise.data)).get());
      }
      throw;
    }
  }
  const PortLibrary library = FindPortLibrary();
  const FlattenerParams record = params ? CopyFlattenerParams(*params) : DefaultFlattenerParams();
  const Ref<const vexel::FlatSettings> settings = FlattenerMakeSettings(record, balance);
  PortResources resources(library, doc, resources_values, record.preserveOverprint);
  const RangeRun run{.doc = doc,
                     .first = first,
                     .last = last,
                     .settings = *settings,
                     .library = library,
                     .resources = resources,
                     .tag = !suppress_tagging,
                     .pdfx = ConvertedPdfXVersion(doc),
                     .progress = {progress, client_data}};
  // New pages go after the range, in order; none stays unless every page is done. They are
  // counted by the document's pages, since a failure can come before or after a page is made.
  const int32_t pages_before = PDDocGetNumPages(doc);
  const auto remove_created = [&] {
    const int32_t made = PDDocGetNumPages(doc) - pages_before;
    if (made > 0) DeleteOwnPages(doc, last + 1, last + made);
  };
  RangeWork work;
  bool done = false;
  try {
    done = MakeNewPages(run, work);
  } catch (...) {
    // The document stays as it was: the pages made so far go.
    Try(remove_created);
    throw;
  }
  if (!done) {
    remove_created();
    return false;
  }
  // The fonts that the new pages share are completed; without them no new page may stay.
  if (const KSErrorCode code = Try([&] { resources.Commit(); })) {
    remove_created();
    Raise(code);
  }
  if (replaced) *replaced = 0;
  ReplaceWithNewPages(doc, work.flattened, last, replaced);
  for (const CosObj page : work.grouped) StripTransparencyGroups(page);
  return true;
}

}  // namespace zolf::print
