/*
 * Both functions return a context of the caller's own with the automatic states applied.
 */
#include "print/printed_layers.h"

#include "zolf/layers.h"

namespace zolf::print {

AutoFreeOCContext CopyPrintedLayers(PDDoc doc) {
  return MakeCopyWithAutoStateChanges(PDDocGetOCContext(doc), PDDocGetOCConfig(doc),
                                      kEveryAutoStateEvent);
}

AutoFreeOCContext InitialPrintedLayers(PDDoc doc) {
  AutoFreeOCContext layers(PDOCContextNewWithInitialState(doc));
  // A null context skips this step and goes back to the caller as null.
  if (layers) ApplyAutoStateChanges(layers.get(), PDDocGetOCConfig(doc), kEveryAutoStateEvent);
  return layers;
}

}  // namespace zolf::print
