#include "marking/additions.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "cos/objects/views.h"
#include "fonts/merging/records.h"
#include "marking/addition_layers.h"
#include "marking/fixed_print.h"
#include "marking/page_form.h"
#include "marking/placement.h"
#include "marking/text_form.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_forms.h"
#include "zolf/content_layers.h"
#include "zolf/content_writer.h"
#include "zolf/layers.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"

namespace zolf {
namespace {

constexpr std::string_view kWatermark = "Watermark";
constexpr std::string_view kBackground = "Background";
// The smallest record that the text entries read.
constexpr uint64_t kMinRecordSize = 4;

// The client under which the page loop acquires page content.
char g_content_client;

PDEObject Object(auto* element) { return reinterpret_cast<PDEObject>(element); }

std::string_view KindOf(const WatermarkParams& params) {
  return params.onTop ? kWatermark : kBackground;
}

// The host's progress monitor, ended when the work ends however it ends. What the host's end report
// raises is logged and dropped: the addition, or the error that cut it short, is what the caller
// hears.
class PDCDProgWrapper {
 public:
  explicit PDCDProgWrapper(const WatermarkParams& params) {
    const KSProgressMonitor m = params.progressMonitor;
    if (m && m->beginOperation && m->endOperation && m->setDuration && m->setCurrValue) {
      monitor_ = m;
      data_ = params.progressClientData;
    }
  }
  ~PDCDProgWrapper() {
    if (!begun_) return;
    const KSErrorCode error = Try([&] { monitor_->endOperation(data_); });
    if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  }
  PDCDProgWrapper(const PDCDProgWrapper&) = delete;
  PDCDProgWrapper& operator=(const PDCDProgWrapper&) = delete;

  bool active() const { return monitor_ != nullptr; }
  void Begin(int32_t duration) {
    if (!monitor_) return;
    monitor_->beginOperation(data_);
    begun_ = true;
    monitor_->setDuration(duration, data_);
    monitor_->setCurrValue(0, data_);
  }
  void Set(int32_t value) {
    if (begun_) monitor_->setCurrValue(value, data_);
  }

 private:
  KSProgressMonitor monitor_ = nullptr;
  void* data_ = nullptr;
  bool begun_ = false;
};

bool Cancelled(const WatermarkParams& params) {
  return params.cancelProc && params.cancelProc(params.cancelClientData);
}

int32_t MapPage(int32_t number, int32_t count) {
  if (number == kWatermarkAllPages || number == kWatermarkFirstPage) return 0;
  if (number == kWatermarkLastPage) return count - 1;
  return number;
}

// The addition's layer, made on first use; a failure leaves the addition without a layer.
void AttachLayer(PDDoc doc, PDEForm form, const WatermarkParams& params) {
  const KSErrorCode error = Try([&] {
    const TextPtr name = TextFromUtf8(KindOf(params));
    const AdditionLayer layer = {name.get(), params.showOnScreen != 0, params.showOnPrint != 0,
                                 params.showOnPrint != 0, params.onTop ? "FG" : "BG"};
    const PDOCG group = PDCDFindOrCreateOCG(doc, layer);
    if (!group) return;
    const PDOCG groups[] = {group, nullptr};
    const PDOCMD membership = PDOCMDFindOrCreate(doc, groups, kOCMDAnyOn);
    if (membership) PDEElementSetOCMD(reinterpret_cast<PDEElement>(form), membership);
  });
  if (error) merging::LogHandled(doc, error, __FILE__, __LINE__);
}

Placement PlacementOf(const WatermarkParams& params, const KSFixedRect& box, int32_t rotation) {
  Placement p;
  p.box = &box;
  p.page_rotation = rotation;
  p.on_top = params.onTop != 0;
  p.fractional_offsets = params.offsetsAreFractions != 0;
  p.offset_v = params.verticalOffset;
  p.align_v = params.verticalAlign;
  p.offset_h = params.horizontalOffset;
  p.align_h = params.horizontalAlign;
  p.scale = params.scale;
  p.rotation = static_cast<int32_t>(std::trunc(params.rotation));
  p.opacity = params.opacity;
  p.compound_type = kWatermark;
  return p;
}

// For a page whose content the element model cannot read: the addition goes into a content stream
// of its own, before the page's streams or, behind a save and restore of the state they leave,
// after them, so that the page's own content is kept byte for byte.
void AddAsOwnStream(PDPage page, PDEForm form, const Placement& placement) {
  const CosDoc cos = PDDocGetCosDoc(PDPageGetDoc(page));
  const CosDict page_dict = PDPageGetCosObj(page);
  CosDict resources = page_dict.FindDict(atoms::Resources);
  if (!resources) {
    const CosValue inherited = PDPageGetCosResources(page);
    resources = inherited.IsDict() ? CosDict(CosObjCopy(inherited.handle(), cos, false))
                                   : CosDict::New(cos);
    page_dict.Put(atoms::Resources, resources);
    // The writer extends the dictionary that the page holds, not the one put.
    resources = page_dict.FindDict(atoms::Resources);
  }
  PDEContent list = PDEContentCreate();
  CosObj stream = kCosNullObj;
  CosObj given = resources.handle();
  const KSErrorCode error = Try([&] {
    PDCDPlaceForm(reinterpret_cast<PDEElement>(form), list, placement);
    PDEContentToCosObj(list, kPDEContentWriteIntoResources, nullptr, 0, cos, nullptr, &stream,
                       &given);
  });
  PDERelease(Object(list));
  RaiseIfError(error);

  const CosValue old = page_dict.Get(atoms::Contents);
  const CosArray contents = CosArray::New(cos);
  const auto append_old = [&] {
    if (const CosArray list = old.AsArray()) {
      for (const CosValue each : list) contents.Append(each);
    } else if (old.IsStream()) {
      contents.Append(old);
    }
  };
  if (placement.on_top) {
    contents.Append(CosStream::New(cos, std::string_view("q\n")));
    append_old();
    contents.Append(CosStream::New(cos, std::string_view("\nQ\n")));
    contents.Append(CosValue(stream));
  } else {
    contents.Append(CosValue(stream));
    append_old();
  }
  page_dict.Put(atoms::Contents, contents);
  PDPageNotifyContentsDidChange(page);
}

void AddToPage(PDPage page, PDEForm form, const WatermarkParams& params,
               const WorkerOptions& options) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  const int32_t rotation = PDPageGetRotate(page);
  if (params.fixedPrint || options.annot) {
    FixedPrintRequest r;
    r.subtype = kWatermark;
    r.box = &box;
    r.page_rotation = rotation;
    r.fractional_offsets = params.offsetsAreFractions != 0;
    r.offset_v = params.verticalOffset;
    r.align_v = params.verticalAlign;
    r.offset_h = params.horizontalOffset;
    r.align_h = params.horizontalAlign;
    r.scale = params.scale;
    r.rotation = static_cast<int32_t>(std::trunc(params.rotation));
    r.opacity = params.opacity;
    r.fixed_print = params.fixedPrint || options.annot;
    PDCDAddFixedPrintAnnot(form, page, r, options.annot);
    return;
  }
  const Placement placement = PlacementOf(params, box, rotation);
  PDEContent content = nullptr;
  if (Try([&] { content = PDPageAcquirePDEContent(page, &g_content_client); }) || !content) {
    AddAsOwnStream(page, form, placement);
    return;
  }
  // A placement refused (a scale at which the form's size is out of range, say) is the caller's to
  // hear: another road would only place the same refusal, or nothing.
  const KSErrorCode refused =
      Try([&] { PDCDPlaceForm(reinterpret_cast<PDEElement>(form), content, placement); });
  if (refused) {
    PDPageReleasePDEContent(page, &g_content_client);
    Raise(refused);
  }
  const KSErrorCode error = Try([&] { PDPageSetPDEContentCanRaise(page, &g_content_client); });
  PDPageReleasePDEContent(page, &g_content_client);
  // Content that reads but does not write back (a form whose own content is damaged) is kept as
  // it is, and the addition goes beside it.
  if (error && error != kErrNoMemory) {
    merging::LogHandled(PDPageGetDoc(page), error, __FILE__, __LINE__);
    PDPageNotifyContentsDidChange(page);
    AddAsOwnStream(page, form, placement);
    return;
  }
  RaiseIfError(error);
}

// The page loop. Gives after each page whether to go on.
void AddToPages(PDDoc doc, PDEForm form, const WatermarkParams* params,
                const WorkerOptions& options, PDCDProgWrapper& progress, int32_t first) {
  if (!doc || !form || !params) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(pdDoc != NULL) && (watermark != NULL) && (params != NULL)");
    return;
  }
  const PageSteps steps = PDCDResolvePageNumbers(params->firstPage, params->lastPage,
                                                 params->pageSelector, PDDocGetNumPages(doc));
  if (steps.empty()) return;
  if (!IsVirtualWatermarkScratch(doc)) AttachLayer(doc, form, *params);
  for (int32_t index = steps.first; index <= steps.last; index += steps.step) {
    PDPage page = nullptr;
    if (Try([&] { page = PDDocAcquirePage(doc, index); }) || !page) continue;
    const KSErrorCode error = Try([&] { AddToPage(page, form, *params, options); });
    PDPageRelease(page);
    RaiseIfError(error);
    if (Cancelled(*params)) break;
    progress.Set(index - first + 2);
  }
}

// Begins the progress of a worker; the first page's index, from which the progress counts.
int32_t BeginProgress(PDCDProgWrapper& progress, PDDoc doc, const WatermarkParams& params) {
  const int32_t count = PDDocGetNumPages(doc);
  const int32_t first = MapPage(params.firstPage, count);
  if (progress.active()) progress.Begin(MapPage(params.lastPage, count) - first + 2);
  return first;
}

// Steps 4 and 5 of both workers, once the progress has begun: the form is built between them.
template <class Build>
void RunWorker(PDDoc doc, const WatermarkParams* params, const WorkerOptions& options,
               PDCDProgWrapper& progress, int32_t first, Build&& build,
               void (*after)(PDEForm, void*) = nullptr, void* after_data = nullptr) {
  PDEForm form = build();
  if (!form) {
    // The form's step is done, though it made nothing to place.
    progress.Set(1);
    return;
  }
  const KSErrorCode error = Try([&] {
    progress.Set(1);
    if (Cancelled(*params)) return;
    AddToPages(doc, form, params, options, progress, first);
    if (after) after(form, after_data);
  });
  PDERelease(Object(form));
  RaiseIfError(error);
}

// A colour specification of the record's colour; the caller releases its space.
PDEColorSpec ColorOf(const WatermarkColorValue& value) {
  const KSAtom family = value.colorSpace == 1   ? atoms::DeviceRGB
                        : value.colorSpace == 2 ? atoms::DeviceCMYK
                                                : atoms::DeviceGray;
  PDEColorSpec spec = {};
  spec.space = PDEColorSpaceCreateFromName(family);
  for (int i = 0; i < 4; ++i) spec.value.color[i] = value.value[i];
  return spec;
}

// The text's best script, or UTF-16 through Identity-H for a text that no one host encoding holds
// whole (Latin with Greek, say), which would otherwise lose characters.
KSScript ScriptOf(KSText text) {
  if (!text) return kKSScriptRoman;
  const KSScript script = KSTextGetBestScript(text, kKSScriptRoman);
  const char* bytes = KSTextGetScriptText(text, script);
  if (!bytes) return kIdentityScript;
  const TextPtr back(KSTextFromScriptText(bytes, script));
  return KSTextCaseSensitiveCmp(back.get(), text) == 0 ? script : kIdentityScript;
}

}  // namespace

PageSteps PDCDResolvePageNumbers(int32_t first, int32_t last, int32_t selector, int32_t count) {
  PageSteps steps{MapPage(first, count), MapPage(last, count), 1};
  if (selector == kWatermarkEvenIndexes) {
    if (steps.first % 2 != 0) ++steps.first;
    steps.step = 2;
  } else if (selector == kWatermarkOddIndexes) {
    if (steps.first % 2 == 0) ++steps.first;
    steps.step = 2;
  }
  if (steps.last >= count) steps.last = count - 1;
  return steps;
}

void PDCDAddWatermarkFromPage(PDDoc doc, PDPage page, const WatermarkParams* params,
                              const WorkerOptions& options) {
  if (!doc || !page || !params) {
    KSAssertFailed(__FILE__, __LINE__, "(pdDoc != NULL) && (params != NULL) && (pdPage != NULL)");
    return;
  }
  if (Cancelled(*params)) return;
  PDCDProgWrapper progress(*params);
  const int32_t first = BeginProgress(progress, doc, *params);
  RunWorker(doc, params, options, progress, first,
            [&] { return PDCDFormFromPage(page, doc, KindOf(*params)); });
}

void PDCDAddWatermarkFromText(PDDoc doc, const WatermarkTextParams* text,
                              const WatermarkParams* params, const WorkerOptions& options) {
  if (!doc || !params || !text) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(pdDoc != NULL) && (params != NULL) && (textParams != NULL)");
    return;
  }
  if (params->size < kMinRecordSize || text->size < kMinRecordSize) return;
  // Before the font is made: a font made and finished would be written into the document.
  if (Cancelled(*params)) return;
  // The progress ends when the worker leaves, after the font that it made is finished.
  PDCDProgWrapper progress(*params);
  const int32_t first = BeginProgress(progress, doc, *params);
  const CosDoc cos = PDDocGetCosDoc(doc);
  const KSScript script = ScriptOf(text->text);
  PDEFont font = text->font;
  PDEFont made = nullptr;
  bool embeddable = true;
  KSScript font_script = script;
  if (!font) font = made = PDCDCreateTextFont(text->sysFontName, &font_script, &embeddable, cos);

  std::optional<PDEColorSpec> color, highlight;
  const KSErrorCode error = Try([&] {
    color = ColorOf(text->color);
    if (options.highlight) highlight = ColorOf(*options.highlight);
    TextFormRequest request;
    request.text = text->text;
    request.script = made ? font_script : script;
    request.font = font;
    request.size = text->fontSize;
    request.color = &*color;
    request.alignment = text->textAlign;
    request.kind = KindOf(*params);
    request.highlight = highlight ? &*highlight : nullptr;
    struct After {
      const WorkerOptions& options;
      KSText text;
    } after{options, text->text};
    RunWorker(
        doc, params, options, progress, first, [&] { return PDCDTextForm(cos, request); },
        [](PDEForm form, void* data) {
          const After& a = *static_cast<After*>(data);
          if (a.options.form) PDEFormGetCosObj(form, a.options.form);
          if (!a.options.annot || !PDAnnotIsValid(*a.options.annot)) return;
          const CosDict dict = PDAnnotGetCosObj(*a.options.annot);
          if (!dict.Has(atoms::Contents) && a.text) {
            dict.PutString(atoms::Contents, PdfStringOf(a.text));
          }
        },
        &after);
  });
  if (color && color->space) PDERelease(Object(color->space));
  if (highlight && highlight->space) PDERelease(Object(highlight->space));
  PDCDFinishTextFont(made, doc, embeddable);
  RaiseIfError(error);
}

void PDCDAddWatermarkFromTextGetForm(PDDoc doc, WatermarkTextParams* text, WatermarkParams* params,
                                     CosObj* form) {
  if (form) *form = kCosNullObj;
  if (!doc) return;
  PDCDAddWatermarkFromText(doc, text, params, {.form = form});
}

}  // namespace zolf

void PDDocAddWatermarkFromPDPage(PDDoc doc, PDPage page, WatermarkParams* params) {
  zolf::Guard([&] {
    if (!doc || !page || !params) {
      zolf::KSAssertFailed(__FILE__, __LINE__,
                           "(pdDoc != NULL) && (params != NULL) && (pdPage != NULL)");
      return;
    }
    zolf::Require(
        PDDocPermRequest(PDPageGetDoc(page), kPDPermObjDoc, kPDPermOpCopy, nullptr) ==
                kPDPermGranted &&
            PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpModify, nullptr) == kPDPermGranted,
        kErrNotPermitted);
    zolf::PDCDAddWatermarkFromPage(doc, page, params);
  });
}

void PDDocAddWatermarkFromText(PDDoc doc, WatermarkTextParams* textParams,
                               WatermarkParams* params) {
  zolf::Guard([&] {
    if (!doc) return;
    zolf::Require(PDDocPermRequest(doc, kPDPermObjPage, kPDPermOpModify, nullptr) == kPDPermGranted,
                  kErrNotPermitted);
    zolf::PDCDAddWatermarkFromText(doc, textParams, params);
  });
}
