// The print interface's list of resources that a PostScript job downloads once: each one under
// its category with the scope (pages) for which the session keeps it, for the page loop to hand
// to the print session.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/memory.h"

namespace zolf::print {

class PrintInterface;

// Scope codes of a registration, and the session's names for them: any other code is
// "OncePerDoc".
enum ResourceScope : int16_t {
  kScopeOncePerDoc = 0,
  kScopeOnEveryPage = 1,
  kScopeNever = 2,
  kScopeByRange = 4,
};
std::string_view ResourceScopeName(int16_t scope);

// Each puts one entry, holding a reference to `object`, into the interface's gathered
// "Resources" under "ResourceList" and the category; `first` and `last` (pages from 1) only
// count for kScopeByRange. Colour resources also bring the defaults of a new graphics state.
// A gathered list whose category is no array raises the dictionaries' kNotArray.
void RegisterColorSpace(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                        int32_t first, int32_t last);
// A font that the printer is to show by its own font (kScopeNever) names it as `printer_name`; the
// program's own name stands when that is empty.
void RegisterFont(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope, int32_t first,
                  int32_t last, std::string_view printer_name = {});
void RegisterForm(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope, int32_t first,
                  int32_t last);
void RegisterFunction(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                      int32_t first, int32_t last);
void RegisterHalftone(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                      int32_t first, int32_t last);
void RegisterShade(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                   int32_t first, int32_t last);

}  // namespace zolf::print
