// The marks by which a document says that it was prepared for the reflowed view, and the tagging
// history that its XMP keeps.

#include <cstdio>
#include <string>

#include "cos/objects/document_access.h"
#include "cos/reading/document_file.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "values/text/text_ptr.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/metadata.h"
#include "zolf/structure.h"

namespace zolf::dynamic_view::reflow {
namespace {

using namespace format_names;

// Gives the null object when the catalog or its entry is missing or is not a dictionary, so
// callers need just one type test before they read or write keys.
CosObj OwnDict(PDDoc doc) {
  const CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc));
  if (CosObjGetType(catalog) != kCosDict) return CosNewNull();
  const CosObj own = CosDictGetKeyString(catalog, "VRNL_FT");
  return CosObjGetType(own) == kCosDict ? own : CosNewNull();
}

// Takes over the text and destroys it on leaving, even if the copy throws; the caller must not use
// it afterwards. The returned string is built before the scope exit runs. A null text, as for a
// missing property, gives an empty string.
std::string Adopt(KSText text) {
  if (!text) return {};
  const ScopeExit free([&] { KSTextDestroy(text); });
  const auto bytes = Utf8Of(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;
using namespace zolf::format_names;

CosObj DVGetCompatibilityVersion(PDDoc doc) {
  return Guard([&]() -> CosObj {
    if (!doc) return CosNewNull();
    const CosObj own = OwnDict(doc);
    if (CosObjGetType(own) != kCosDict) return CosNewNull();
    const CosObj version = CosDictGetKeyString(own, "CompatibilityVersion");
    // A value of another type is treated like a missing one, so callers get either a name or the
    // null object.
    return CosObjGetType(version) == kCosName ? version : CosNewNull();
  });
}

KSBool DVIsDynamicViewCompatible(PDDoc doc) {
  return Guard([&]() -> KSBool {
    if (!doc) return false;
    const CosObj own = OwnDict(doc);
    if (CosObjGetType(own) != kCosDict) return false;
    const CosObj refuse = CosDictGetKeyString(own, "DoNotProcess");
    // A true DoNotProcess overrides whatever version is present. A value that is not a boolean is
    // ignored.
    if (CosObjGetType(refuse) == kCosBoolean && CosBooleanValue(refuse)) return false;
    const CosObj version = CosDictGetKeyString(own, "CompatibilityVersion");
    if (CosObjGetType(version) != kCosName) return false;
    const char* name = KSAtomGetString(CosNameValue(version));
    if (std::string_view(name) == "1.0") {
      const CosDoc cos = PDDocGetCosDoc(doc);
      // Version 1.0, which DVSetDynamicViewCompatible writes, counts only together with the
      // trailer checksum. The check runs only if the first call answers false. Version 0.3 below
      // needs no checksum, and other versions are not compatible.
      return CosDocGetTrailerChecksum(cos) || CosDocCheckTrailerChecksum(cos);
    }
    return std::string_view(name) == "0.3";
  });
}

void DVGetTaggingHistory(PDDoc doc, KSText agent, int32_t* major, int32_t* minor, int32_t* patch) {
  Guard([&] {
    auto clear = [&] {
      if (agent) KSTextSetUnicode(agent, "", kKSUTF8);
      for (int32_t* n : {major, minor, patch}) {
        if (n) *n = 0;
      }
    };
    // Clearing first gives defined results for a null document and for a history without a
    // matching entry. Null output pointers are skipped throughout.
    clear();
    if (!doc) return;
    const KSErrorCode code = Try([&] {
      const TextPtr space = TextFromUtf8(kXmpMediaNamespace);
      const TextPtr history = TextFromUtf8("xmpMM:History");
      const int32_t count = PDDocCountXAPMetadataArrayItems(doc, space.get(), history.get());
      auto read = [&](int32_t i, const char* field) {
        // The fixed text takes 24 characters, the longest field 13 and the index at most 10, so
        // the path fits with room to spare. A longer field name must keep within this size.
        char path[96];
        std::snprintf(path, sizeof path, "xmpMM:History/*[%d]/stEvt:%s", i, field);
        const TextPtr where = TextFromUtf8(path);
        return Adopt(PDDocGetXAPMetadataProperty(doc, space.get(), where.get()));
      };
      // XMP array items count from 1, hence the bounds. Going backwards lets the last matching
      // entry win.
      for (int32_t i = count; i >= 1; --i) {
        if (read(i, "action") != "fullyTagged") continue;
        const std::string parameters = read(i, "parameters");
        const size_t at = parameters.find("version=");
        if (at == std::string::npos) continue;
        // 8 is the length of "version=". From "version=1.2.3,x" this leaves "1.2.3,x", and the
        // next line cuts it to "1.2.3". Without a comma find gives npos and the whole rest is
        // kept.
        std::string version = parameters.substr(at + 8);
        version = version.substr(0, version.find(','));
        int numbers[3] = {0, 0, 0};
        // Parts that are absent keep their zero, so "2.1" reads as 2, 1, 0.
        std::sscanf(version.c_str(), "%d.%d.%d", &numbers[0], &numbers[1], &numbers[2]);
        if (major) *major = numbers[0];
        if (minor) *minor = numbers[1];
        if (patch) *patch = numbers[2];
        const std::string software = read(i, "softwareAgent");
        // The search ends only at an entry that also names its software. Otherwise it goes on, and
        // an earlier entry with a version overwrites these numbers.
        if (!software.empty()) {
          if (agent) KSTextSetUnicode(agent, software.c_str(), kKSUTF8);
          return;
        }
      }
    });
    // An error may strike after some outputs were written, so they are cleared again rather than
    // left half filled.
    if (code != kNoError) clear();
  });
}

void DVSetDynamicViewCompatible(PDDoc doc, KSBool compatible) {
  Guard([&] {
    Require(doc);
    const CosDoc cos = PDDocGetCosDoc(doc);
    const CosObj catalog = CosDocGetRoot(cos);
    CosObj own = OwnDict(doc);
    // The dictionary is created only when marking. Unmarking a document that has none adds nothing
    // to the catalog.
    if (compatible && CosObjGetType(own) != kCosDict && CosObjGetType(catalog) == kCosDict) {
      own = CosNewDict(cos, false, 2);
      CosDictPutKeyString(catalog, "VRNL_FT", own);
    }
    if (CosObjGetType(own) == kCosDict) {
      if (compatible) {
        CosDictPutKeyString(own, "CompatibilityVersion", CosNewNameFromString(cos, false, "1.0"));
      } else {
        // Only the version goes; the dictionary and its other keys stay.
        CosDictRemoveKeyString(own, "CompatibilityVersion");
      }
    }
    // Runs in both directions and even without a dictionary, because DVIsDynamicViewCompatible
    // accepts version 1.0 only along with the checksum.
    CosDocSetTrailerChecksum(cos, compatible != 0);
  });
}

// Returns 0 when a size was found, 1 when there is none, 2 when reading failed and 3 when the
// element is not a dictionary. With 3 the output is left untouched; with 1 and 2 it is set to 0.
uint8_t DVGetBaseFontSize(CosObj element, float* size) {
  return Guard([&]() -> uint8_t {
    if (CosObjGetType(element) != kCosDict) return 3;
    float found = 0;
    uint8_t status = 1;
    const KSErrorCode code = Try([&] {
      PDSElement at = element;
      // Climbs to the topmost element below the root, whose hints are the ones read; hints on
      // lower elements are ignored. The depth limit also ends the climb if the parents form a
      // loop.
      for (int depth = 0; depth < limits::kHtmlTranslationDepth; ++depth) {
        PDSElement parent = CosNewNull();
        KSBool parent_is_root = false;
        PDSElementGetParent(at, &parent, &parent_is_root);
        if (parent_is_root || CosObjGetType(parent) != kCosDict) break;
        at = parent;
      }
      const CosObj hints = CosDictGetKeyString(at, "VRNL_FT");
      if (CosObjGetType(hints) != kCosDict) return;
      const CosObj base = CosDictGetKeyString(hints, "BaseFontSize");
      if (CosObjGetType(base) == kCosInteger || CosObjGetType(base) == kCosReal) {
        found = CosFloatValue(base);
        status = 0;
      }
    });
    if (code != kNoError) {
      found = 0;
      status = 2;
    }
    if (size) *size = found;
    return status;
  });
}

float DVScaleFontSize(float size, float base, KSBool curve) {
  // Written as a negation so that a NaN base is caught along with zero and negative ones.
  if (!(base > 0)) return 0;
  const float ratio = size / base;
  if (!curve || ratio < 1) return ratio;
  // The curve equals 1 at ratio 1, so it joins the straight part without a jump, and it stays
  // below 3 however large the ratio. With base 12, size 24 gives 12 / 6 = 2 and size 48 gives 48 /
  // 18, about 2.67 instead of 4.
  return 3 * ratio * ratio / (ratio * ratio + 2);
}
