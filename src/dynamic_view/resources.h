// The data behind an alternate rendition's resources: their MIME types, streams over them, and
// finding one by name in a resource tree.
#pragma once

#include "cos/objects/views.h"
#include "runtime/hook.h"
#include "zolf/alternates.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {

// The MIME type of a resource: its embedded file's /Subtype, else its own, else
// "application/octet-stream".
String ResourceMimeType(CosValue resource);
// The /Subtype that JavaScript and PNG go by in a package.
std::string_view CanonicalMimeType(std::string_view type);
// A stream over a file specification's embedded file, an image XObject or a font; null for
// anything else. It may set `mime_type`. Raises kErrBadFileSpec for a /Filespec that is none.
KSStm OpenResourceData(CosValue resource, KSText name, KSText mime_type);
// Whether `obj` is a dictionary with a /Subtype name.
bool HasSubtype(CosValue obj);
// The value whose key reads as `name` after both are lower-cased and lose up to four leading
// slashes; the null object when none does.
CosValue LookupResourceInTree(CosValue tree, KSText name);
// The form of a name that keys are compared in.
String NormalizedResourceName(KSText name);

// The procedures that a package generator gets to add resources that live only while the
// document is open.
using AddTransientFileProc = void (*)(PDAlt alt, KSText name, KSFile file);
using AddTransientObjectProc = void (*)(PDAlt alt, KSText name, CosObj resource);

namespace hooks {

// Makes the main file of an HTML rendition that has none, and may add transient resources: an
// open file, which the caller closes, or null. While it is not connected there is none.
inline Hook<KSFile(PDDoc doc, AddTransientFileProc add_file, PDAlt alt,
                   AddTransientObjectProc add_object, KSText name, KSText mime_type)>
    generate_package;
// The picture of an image XObject as a file of a package, setting `mime_type`. While it is not
// connected, opening one raises kErrUnfilledSelector.
inline Hook<KSStm(CosValue xobject, KSText name, KSText mime_type)> open_image_data;
// The program of a font dictionary as a web font. While it is not connected, opening one raises
// kErrUnfilledSelector.
inline Hook<KSStm(CosValue font)> open_font_data;

}  // namespace hooks
}  // namespace zolf::dynamic_view
