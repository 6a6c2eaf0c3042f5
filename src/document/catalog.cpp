/*
 * Reads and writes the catalog entries that tell how a viewer opens and shows a document, and
 * answers questions about its version, form, tags and permissions. A choice travels between its
 * name in the file and its number in the interface through ReadChoice and WriteChoice, which work
 * on a shared table. The setters for layout, mode and open action go through EditableCatalog
 * first, so the permission check comes before any comparison or write. Page mode and full screen
 * share the entries PageMode and NonFullScreenPageMode, so their two setters call each other to
 * keep both in step.
 */
#include "document/catalog.h"

#include <algorithm>
#include <span>

#include "cos/objects/version.h"
#include "document/document.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

using namespace zolf;

namespace zolf {
namespace {

// The names of the values of PDPageMode and PDPageLayout.
constexpr KSAtom kPageModes[] = {KSAtomNull,         atoms::UseNone,       atoms::UseThumbs,
                                 atoms::UseOutlines, atoms::FullScreen,    KSAtomNull,
                                 atoms::UseOC,       atoms::UseAttachments};
// The position of a name is its number in PDPageLayout, so the order must not change:
// TwoColumnLeft is 3. Position 0 has no name and stands for a missing entry.
constexpr KSAtom kPageLayouts[] = {KSAtomNull,           atoms::SinglePage,     atoms::OneColumn,
                                   atoms::TwoColumnLeft, atoms::TwoColumnRight, atoms::TwoPageLeft,
                                   atoms::TwoPageRight};

int16_t ReadChoice(CosDict dict, KSAtom key, std::span<const KSAtom> names) {
  // A missing entry becomes KSAtomNull, which is found at position 0. A name that is not in the
  // table gives 0 as well, so callers cannot tell the two apart.
  const auto found = std::find(names.begin(), names.end(), dict.FindName(key).value_or(KSAtomNull));
  return found == names.end() ? 0 : static_cast<int16_t>(found - names.begin());
}

void WriteChoice(CosDict dict, KSAtom key, std::span<const KSAtom> names, int16_t choice) {
  // Choice 0 has no name to write, so it is stored by taking the entry out. A number outside the
  // table, or one whose place holds KSAtomNull, such as 5 among the page modes, changes nothing.
  if (choice == 0) {
    dict.Remove(key);
  } else if (choice > 0 && choice < std::ssize(names) && names[choice] != KSAtomNull) {
    dict.PutName(key, names[choice]);
  }
}

CosDict EditableCatalog(PDDoc doc) {
  // Setters call this before they look at the present value, so the permission is needed even for
  // a change that would write nothing.
  RequireEditPermission(&Checked(doc));
  return doc->catalog;
}

CosDict ViewerPreferences(PDDoc doc) {
  return Checked(doc).catalog.FindDict(atoms::ViewerPreferences);
}

}  // namespace

void PDDocGetVersionEx(PDDoc doc, int16_t* major, int16_t* minor, CosObj* base_version,
                       int32_t* level) {
  CosDocGetVersionForWriting(Checked(doc).cos, major, minor, base_version, level);
}

void PDDocSetVersion(PDDoc doc, int16_t minor) { CosDocSetVersion(Checked(doc).cos, minor); }

KSBool PDDocHasExtensions(PDDoc doc) { return CosDocHasExtensions(Checked(doc).cos); }

PDPageLayout PDDocGetPageLayout(PDDoc doc) {
  return ReadChoice(Checked(doc).catalog, atoms::PageLayout, kPageLayouts);
}

void PDDocSetPageLayout(PDDoc doc, PDPageLayout layout) {
  const CosDict catalog = EditableCatalog(doc);
  // A layout that is already in force leaves the catalog untouched.
  if (PDDocGetPageLayout(doc) != layout)
    WriteChoice(catalog, atoms::PageLayout, kPageLayouts, layout);
}

CosDict FindFormDict(PDDoc doc) { return Checked(doc).catalog.FindDict(format_names::kFormKey); }

KSBool PDDocHasCollection(PDDoc doc) {
  return Checked(doc).catalog.Get(atoms::Collection).IsDict();
}

// A document without a form, without Fields or with an empty Fields array has no form fields.
KSBool PDDocHasFormFields(PDDoc doc) { return !FindFormDict(doc).FindArray(atoms::Fields).empty(); }

KSBool PDDocHasXFA(PDDoc doc) {
  const CosValue xfa = FindFormDict(doc).Get(atoms::XFA);
  // XFA data is either one stream or an array of its packets; an entry of another type does not
  // count.
  return xfa.IsStream() || xfa.IsArray();
}

KSBool PDDocIsTagged(PDDoc doc) {
  const CosDict catalog = Checked(doc).catalog;
  // Both are needed: the mark alone, without a structure tree to back it, does not make the
  // document tagged. A missing Marked counts as false.
  return catalog.FindDict(atoms::MarkInfo).FindBool(atoms::Marked) == true &&
         catalog.Get(atoms::StructTreeRoot).IsDict();
}

bool PDDocHasRestrictedPermissions(PDDoc doc) {
  // True as soon as one operation of the list is denied; any answer but kPDPermDenied counts as
  // allowed. An empty list denies nothing, so bookmarks and thumbnails, which pass {}, are judged
  // by create, delete and modify alone.
  const auto denies = [&](PDPermObject object, std::initializer_list<PDPermOperation> operations) {
    return !std::all_of(operations.begin(), operations.end(), [&](PDPermOperation operation) {
      return PDDocPermRequest(doc, object, operation, nullptr) != kPDPermDenied;
    });
  };
  const auto denies_editing = [&](PDPermObject object,
                                  std::initializer_list<PDPermOperation> more) {
    return denies(object, {kPDPermOpCreate, kPDPermOpDelete, kPDPermOpModify}) ||
           denies(object, more);
  };
  return denies_editing(kPDPermObjPage, {kPDPermOpRotate, kPDPermOpCrop, kPDPermOpInsert,
                                         kPDPermOpReplace, kPDPermOpReorder}) ||
         denies(kPDPermObjDoc, {kPDPermOpSecure, kPDPermOpModify, kPDPermOpImport}) ||
         denies_editing(kPDPermObjLink, {kPDPermOpImport}) ||
         denies_editing(kPDPermObjBookmark, {}) || denies_editing(kPDPermObjThumbnail, {}) ||
         denies_editing(kPDPermObjAnnot, {kPDPermOpImport}) ||
         denies_editing(kPDPermObjForm,
                        {kPDPermOpFillIn, kPDPermOpImport, kPDPermOpSpawnTemplate}) ||
         denies_editing(kPDPermObjSignature, {kPDPermOpFillIn}) ||
         denies_editing(kPDPermObjEmbeddedFile, {kPDPermOpImport, kPDPermOpReplace});
}

}  // namespace zolf

void PDDocGetVersion(PDDoc doc, int16_t* major, int16_t* minor) {
  Guard([&] { CosDocGetVersion(Checked(doc).cos, major, minor); });
}

int32_t PDDocGetID(PDDoc doc, int32_t index, uint8_t* buffer, int32_t buffer_size) {
  return Guard([&] {
    // A negative index, or a buffer with no room, is an error, while an index above 1 just gives 0
    // below. A null buffer is allowed, to ask for the length.
    Require(index >= 0 && (!buffer || buffer_size > 0));
    const char* ids[2];
    int32_t lengths[2];
    // The outputs are crossed on purpose: the first ID that CosDocGetID hands out lands in slot 1
    // and the second in slot 0, so index 0 picks the second.
    if (index > 1 || !CosDocGetID(Checked(doc).cos, &ids[1], &ids[0], &lengths[1], &lengths[0]))
      return 0;
    if (buffer) std::copy_n(ids[index], std::min(lengths[index], buffer_size), buffer);
    // The full length is returned even if less was copied: a 16-byte ID with a buffer of 10 copies
    // 10 bytes and returns 16. No terminator is added.
    return lengths[index];
  });
}

KSBool PDDocGetFullScreen(PDDoc doc) {
  return Guard([&] { return Checked(doc).catalog.HasName(atoms::PageMode, atoms::FullScreen); });
}

PDPageMode PDDocGetPageMode(PDDoc doc) {
  return Guard([&] {
    // In full screen, PageMode only says FullScreen, so the result is the mode to show after
    // leaving it, which the viewer preferences hold.
    return PDDocGetFullScreen(doc)
               ? ReadChoice(ViewerPreferences(doc), atoms::NonFullScreenPageMode, kPageModes)
               : ReadChoice(doc->catalog, atoms::PageMode, kPageModes);
  });
}

void PDDocSetFullScreen(PDDoc doc, KSBool full_screen) {
  Guard([&] {
    const CosDict catalog = EditableCatalog(doc);
    // The negations make any nonzero KSBool equal to true before the comparison.
    if (!PDDocGetFullScreen(doc) == !full_screen) return;
    // Must be read before PageMode is overwritten, since the old mode would be lost. With
    // UseOutlines, turning full screen on moves that name to NonFullScreenPageMode, and turning it
    // off brings it back to PageMode.
    const PDPageMode mode = PDDocGetPageMode(doc);
    WriteChoice(catalog, atoms::PageMode, kPageModes,
                full_screen ? kPDModeFullScreen : kPDModeUnspecified);
    // The preferences may themselves name FullScreen. Handing that on would switch full screen on
    // again just after it was turned off.
    if (mode != kPDModeFullScreen) PDDocSetPageMode(doc, mode);
  });
}

void PDDocSetPageMode(PDDoc doc, PDPageMode mode) {
  Guard([&] {
    const CosDict catalog = EditableCatalog(doc);
    if (PDDocGetPageMode(doc) == mode) return;
    if (mode == kPDModeFullScreen) {
      PDDocSetFullScreen(doc, true);
    } else if (PDDocGetFullScreen(doc)) {
      // Full screen stays on; only the mode that follows it changes. The preferences dictionary is
      // made if there is none.
      WriteChoice(catalog.EnsureDict(atoms::ViewerPreferences), atoms::NonFullScreenPageMode,
                  kPageModes, mode);
    } else {
      // Outside full screen PageMode alone holds the mode, so the entry for leaving full screen
      // goes. The dictionary is not created just to remove something from it.
      if (const CosDict preferences = ViewerPreferences(doc))
        preferences.Remove(atoms::NonFullScreenPageMode);
      WriteChoice(catalog, atoms::PageMode, kPageModes, mode);
    }
  });
}

CosObj PDDocGetOpenAction(PDDoc doc) {
  return Guard([&] { return Checked(doc).catalog.Get(atoms::OpenAction).handle(); });
}

void PDDocSetOpenAction(PDDoc doc, CosObj action) {
  Guard([&] { EditableCatalog(doc).Put(atoms::OpenAction, action); });
}

// In PDF a dictionary entry whose value is null counts as absent, so storing the null object
// removes the action.
void PDDocRemoveOpenAction(PDDoc doc) { PDDocSetOpenAction(doc, kCosNullObj); }

KSBool PDDocIsLeftToRight(PDDoc doc) {
  return Guard([&] {
    // A preference that is set overrides whatever the document says.
    if (Prefs().left_to_right) return *Prefs().left_to_right;
    const CosDict preferences = ViewerPreferences(doc);
    // Direction wins whenever it is present, whatever its value; PageDirection is asked only
    // without it. With neither, the document reads left to right.
    const KSAtom key = preferences.Has(atoms::Direction) ? atoms::Direction : atoms::PageDirection;
    return !preferences.HasName(key, atoms::R2L);
  });
}

int32_t PDDocGetLang(PDDoc doc, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    // A null document gives 0 here instead of reaching Checked, and a missing Lang is treated as
    // an empty string.
    return doc ? CopyOut(Checked(doc).catalog.FindString(atoms::Lang).value_or(""), buffer,
                         buffer_size)
               : 0;
  });
}
