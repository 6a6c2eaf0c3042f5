// One conversion of a page's or an element's colours: the actions of the caller, each with its
// destination made once, the spaces that stand for device colours, and what the walk over the
// content remembers so that one source becomes one result.
#pragma once

#include <span>

#include "color_conversion/cos_reading.h"
#include "color_conversion/ink_list.h"
#include "color_conversion/ink_manager.h"
#include "graphics/model/conversion_options.h"
#include "runtime/atoms.h"
#include "zolf/color_convert.h"
#include "zolf/content_objects.h"
#include "zolf/progress.h"

namespace zolf::color_conversion {

// The mark of a pattern stream that a run has rebuilt; it does not outlive the run.
inline constexpr std::string_view kConvertedKey = "Converted";

// Reports one matched colour, image or shading, before it changes.
using ReportProc = void (*)(uint32_t object_attributes, uint32_t space_attributes, uint32_t action,
                            uint32_t skipped, uint32_t skipped2, void* report_data);
// Non-zero for an image XObject or a shading to convert.
using ImageFilterProc = KSBool (*)(CosObj object, void* filter_data);

struct RunClient {
  KSProgressMonitor progress = nullptr;
  void* progress_data = nullptr;
  ReportProc report = nullptr;
  void* report_data = nullptr;
  uint16_t* changed = nullptr;
  // Only images, shadings and pattern content that the filter takes, when it is set.
  ImageFilterProc filter = nullptr;
  void* filter_data = nullptr;
};

// A counted page-content object, released with PDERelease.
class PDERef {
 public:
  PDERef() = default;
  // Adopts a reference to any page-content object.
  template <class T>
  explicit PDERef(T* object) : object_(reinterpret_cast<PDEObject>(object)) {}
  PDERef(const PDERef& other);
  PDERef& operator=(PDERef other) noexcept;
  ~PDERef();
  PDEObject get() const { return object_; }
  template <class T>
  T as() const {
    return reinterpret_cast<T>(object_);
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PDEObject object_ = nullptr;
};

class ConversionRun {
 public:
  // The destinations are checked when a page or an element is converted.
  ConversionRun(PDDoc doc, const CCParamsRec& params, const RunClient& client);
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // Converts the content of page `number` (from 0) and stores it back. Raises what fails; the
  // page is then left as it was, but for forms and patterns already rebuilt.
  void ConvertPage(int32_t number);
  // A converted copy of the element, which the caller releases.
  PDEElement ConvertElement(PDEElement element);

  struct Destination {
    Ref<const vexel::ColorSpace> space;  // null when the action's profile gives none
    PDERef element_space;
    KSAtom device_name = atoms::kEmpty;
  };

 private:
  friend class ContentWalk;

  void SetUpOptions();
  // Raises kErrBadColorSpace for a destination of no process family, and for a Lab one that is
  // not embedded, since no device space holds Lab values.
  void CheckDestinations() const;
  void CheckInkActions() const;
  // The ink lists of the ink actions and their managers: one over each CMYK destination, shared
  // by equal ones, which the actions of other destinations share with the first; over the
  // working CMYK space when there is none. `with_inks` false gives one empty list over the CMYK
  // source space.
  void SetUpInks(bool with_inks);
  // The first of the run's ink actions of that name, or null.
  const CCActionRec* InkActionNamed(KSAtom name) const;
  // The space of the ink on whose plate ink `name` prints, following the aliases of the ink
  // actions unless told not to: a spot colour's Separation, or a process ink's over the device
  // space of its family. Null for an unknown ink, or an alias chain of more than 32 steps.
  Ref<const vexel::ColorSpace> InkColorSpace(KSAtom name, bool follow_aliases) const;
  void RemoveMarks();
  void ReleaseReplacements();

  PDDoc doc_;
  CosDoc cos_doc_;
  RunClient client_;
  // An element's conversion is a copy: the forms and images that it shares with its document are
  // copied before they change, so the document stays as it was.
  bool copies_ = false;
  std::span<const CCActionRec> colors_;
  std::span<const CCActionRec> inks_;
  Vector<Destination> destinations_;
  vexel::ConversionOptionsDict options_;
  Ref<const vexel::ColorSpace> default_spaces_[3];  // gray, RGB, CMYK
  ColorSpaceCache cache_;
  // Old page-content space to the one that replaced it, each with a reference of the run's.
  Vector<std::pair<PDERef, PDERef>> replaced_;
  Vector<CosObj> marked_;  // dictionaries that carry "Converted"
  // Patterns and their rebuilt objects; the null object while a tiling pattern is being rebuilt.
  Vector<std::pair<CosObj, CosObj>> converted_patterns_;
  Vector<int32_t> converted_forms_;
  // An image XObject converted by one colour action at one intent, and its conversion.
  struct ConvertedImage {
    CosObj from;
    int action;
    int32_t intent;
    CosObj to;
  };
  Vector<ConvertedImage> converted_images_;
  Vector<std::pair<int32_t, PDERef>> cloned_forms_;
  // An ink list and its manager over one process space.
  struct InkSet {
    Ref<const vexel::ColorSpace> process;
    std::unique_ptr<PDInkListWrapper> list;
    std::unique_ptr<InkMgrUtils> manager;
  };
  // The ink manager that colour action `action`, one of colors_, maps colours with.
  const InkMgrUtils& InkManagerFor(const CCActionRec& action) const;

  Vector<InkSet> ink_sets_;    // the first is the run's
  Vector<size_t> ink_set_of_;  // for each colour action
};

}  // namespace zolf::color_conversion
