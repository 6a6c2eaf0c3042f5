// Giving structure elements types that PDF 1.7 and PDF 2.0 readers both understand: each type is
// classified against the standard types, the reflowed view's own types and common custom types,
// and the element gets its namespace while the document gets the role maps that explain it. Also
// the small typed hints that elements keep under "VRNL_FT".

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "dynamic_view/reflow/namespaces.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/cos.h"
#include "zolf/dynamic_view.h"
#include "zolf/structure.h"

namespace zolf::dynamic_view::reflow {
namespace {

// All hints of an element share one dictionary under this key, so the element's own dictionary
// gains a single entry however many hints it carries.
constexpr const char* kHintKey = "VRNL_FT";
// Following a role map ends here, whatever the map holds.
constexpr int kMaxRoleSteps = 64;

// Which of the two standard namespaces the tables place a type in; both flags can be set.
struct StandardType {
  bool pdf17;
  bool pdf20;
};

// Two targets for one reflow type, because each goes to a different map: pdf17 into the
// document-wide role map, pdf20 into the role map of the reflow namespace. Footnote becomes Note
// in the first and FENote in the second.
struct ReflowType {
  std::string_view pdf17;
  std::string_view pdf20;
};

// The process's type tables, made once and only read after; keyed by name, since atoms do not
// outlive a shut-down of the library.
class StructureElementManager {
 public:
  // The keys and values are views of string literals, which live as long as the process, so the
  // maps can hold them without copying.
  StructureElementManager() {
    for (const std::string_view type :
         {"Document", "Part",  "Art",   "Sect",      "Div",     "BlockQuote", "Caption",
          "TOC",      "TOCI",  "Index", "NonStruct", "Private", "P",          "H",
          "H1",       "H2",    "H3",    "H4",        "H5",      "H6",         "L",
          "LI",       "Lbl",   "LBody", "Table",     "TR",      "TH",         "TD",
          "THead",    "TFoot", "Span",  "Quote",     "Note",    "Reference",  "BibEntry",
          "Code",     "Link",  "Annot", "Ruby",      "Warichu", "RB",         "RT",
          "RP",       "WT",    "WP",    "Figure",    "Formula", "Form",       "Artifact"}) {
      // Artifact gets {false, true}, Sect gets {true, false}, and the other names get both flags.
      // Sect is therefore the one type that takes the PDF 1.7 branch in SetType.
      standard_[type] = {type != "Artifact", type != "Sect"};
    }
    reflow_ = {{"Watermark", {"NonStruct", "Artifact"}},
               {"Header", {"NonStruct", "Artifact"}},
               {"Footer", {"NonStruct", "Artifact"}},
               {"Footnote", {"Note", "FENote"}},
               {"Endnote", {"Note", "FENote"}},
               {"Title", {"H1", "H1"}},
               {"Subtitle", {"H2", "H2"}}};
    custom_ = {{"TextBox", "Art"},           {"Chart", "Figure"},     {"Diagram", "Figure"},
               {"InlineShape", "Figure"},    {"Superscript", "Span"}, {"Subscript", "Span"},
               {"Strikeout", "Span"},        {"Underline", "Span"},   {"Outline", "Span"},
               {"Bibliography", "BibEntry"}, {"Annotation", "Span"},  {"DropCap", "Figure"}};
    // A standard type without the pdf20 flag needs an entry here; without one, SetType returns
    // false for it.
    substitutes_ = {{"Sect", "Part"}};
  }

  const StandardType* Standard(std::string_view type) const { return Find(standard_, type); }
  const ReflowType* Reflow(std::string_view type) const { return Find(reflow_, type); }
  const std::string_view* Custom(std::string_view type) const { return Find(custom_, type); }
  const std::string_view* Substitute(std::string_view type) const {
    return Find(substitutes_, type);
  }
  // Custom types do not count as known: DVResolveStructType reaches their standard type through
  // the document's role map, not through custom_.
  bool IsKnown(std::string_view type) const { return Standard(type) || Reflow(type); }

 private:
  // The result points into the map and stays valid because no map changes after construction. A
  // null result means the name is absent.
  template <class Map>
  static const typename Map::mapped_type* Find(const Map& map, std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
  }

  std::map<std::string_view, StandardType, std::less<>> standard_;
  std::map<std::string_view, ReflowType, std::less<>> reflow_;
  std::map<std::string_view, std::string_view, std::less<>> custom_;
  std::map<std::string_view, std::string_view, std::less<>> substitutes_;
};

const StructureElementManager& Manager() {
  static const StructureElementManager manager;
  return manager;
}

// A document's structure tree root and namespace dictionaries, each found or made when first
// needed; it goes with the document.
struct CachedObjects {
  static constexpr Layer kLayer = Layer::kDynamicView;

  explicit CachedObjects(PDDoc owner) : doc(owner) {}

  // A null root means not fetched yet. The document's existing tree root is preferred, and one is
  // created only when the lookup fails.
  CosObj Root() {
    if (CosObjGetType(root) == kCosNull && !PDDocGetStructTreeRoot(doc, &root)) {
      PDDocCreateStructTreeRoot(doc, &root);
    }
    return root;
  }
  // Takes the cache field by reference so that one function can fill any of the three. Asking for
  // a namespace goes through Root(), so it can also create the structure tree root.
  CosObj Space(CosObj& cached, NamespaceKind kind) {
    if (CosObjGetType(cached) == kCosNull) cached = DVGetNamespace(Root(), kind);
    return cached;
  }
  CosObj Pdf17() { return Space(pdf17, kPdf17Namespace); }
  CosObj Pdf20() { return Space(pdf20, kPdf20Namespace); }
  CosObj Reflow() { return Space(reflow, kReflowNamespace); }
  CosObj Pdf17RoleMap() {
    if (CosObjGetType(pdf17_role_map) == kCosNull) {
      pdf17_role_map = DVGetOrCreateRoleMapNS(Pdf17());
    }
    return pdf17_role_map;
  }
  CosObj ReflowRoleMap() {
    if (CosObjGetType(reflow_role_map) == kCosNull) {
      reflow_role_map = DVGetOrCreateRoleMapNS(Reflow());
    }
    return reflow_role_map;
  }
  // Looked up on each call instead of cached, and created when the tree root has none.
  PDSRoleMap RoleMap() {
    PDSRoleMap map = CosNewNull();
    if (!PDSTreeRootGetRoleMap(Root(), &map)) PDSTreeRootCreateRoleMap(Root(), &map);
    return map;
  }

  PDDoc doc;
  CosObj root = CosNewNull();
  CosObj pdf17 = CosNewNull(), pdf17_role_map = CosNewNull();
  CosObj pdf20 = CosNewNull();
  CosObj reflow = CosNewNull(), reflow_role_map = CosNewNull();
};

CachedObjects& Cache(PDDoc doc) { return Checked(doc).slots.Get<CachedObjects>(doc); }

// The null atom and an atom without a string both give an empty view, which matches no table
// entry.
std::string_view NameOf(KSAtom atom) {
  const char* text = atom == KSAtomNull ? nullptr : KSAtomGetString(atom);
  return text ? text : "";
}

// A string_view need not end in a zero byte, so the name is copied into a string that lives until
// the call returns.
KSAtom AtomOf(std::string_view name) { return KSAtomFromString(std::string(name).c_str()); }

// Returns whether the type is explained by a standard namespace or a role map. A non-empty type is
// written to the element either way, so false does not mean that nothing changed.
bool SetType(PDDoc doc, CosObj element, KSAtom type) {
  const std::string_view name = NameOf(type);
  // An empty name counts as success and leaves the element as it was.
  if (name.empty()) return true;
  const StructureElementManager& manager = Manager();
  CachedObjects& cache = Cache(doc);
  cache.Root();
  PDSElementSetType(element, type);
  if (const StandardType* standard = manager.Standard(name)) {
    if (standard->pdf20) {
      DVSetElementNamespace(element, cache.Pdf20());
      return true;
    }
    // For Sect, the element gets the PDF 1.7 namespace, and that namespace's role map sends Sect
    // to Part in the PDF 2.0 namespace.
    DVSetElementNamespace(element, cache.Pdf17());
    const std::string_view* substitute = manager.Substitute(name);
    if (!substitute) return false;
    DVRoleMapNSPut(cache.Pdf17RoleMap(), type, AtomOf(*substitute), cache.Pdf20());
    return true;
  }
  // Fetched only after the standard types have returned, so setting one of those does not create a
  // document-wide role map.
  const PDSRoleMap role_map = cache.RoleMap();
  if (const ReflowType* reflow = manager.Reflow(name)) {
    // Header maps to NonStruct here for readers that know only the document-wide map; the
    // namespace role map below sends it to Artifact in PDF 2.0.
    PDSRoleMapMap(role_map, type, AtomOf(reflow->pdf17));
    DVSetElementNamespace(element, cache.Reflow());
    DVRoleMapNSPut(cache.ReflowRoleMap(), type, AtomOf(reflow->pdf20), cache.Pdf20());
    return true;
  }
  // A custom type such as Chart gets a mapping to Figure but no namespace from this branch. The
  // check avoids writing a mapping that the role map already provides.
  if (const std::string_view* standard = manager.Custom(name)) {
    const KSAtom target = AtomOf(*standard);
    if (!PDSRoleMapDoesMap(role_map, type, target)) PDSRoleMapMap(role_map, type, target);
    return true;
  }
  // Any other type is accepted only if the document already maps it to something; whether that
  // target is itself known is not checked.
  return PDSRoleMapGetDirectMap(role_map, type) != KSAtomNull;
}

// A value under the key that is not a dictionary counts as no hints, so MakeHints replaces it.
CosObj HintsOf(CosObj element) {
  if (CosObjGetType(element) != kCosDict) return CosNewNull();
  const CosObj hints = CosDictGetKeyString(element, kHintKey);
  return CosObjGetType(hints) == kCosDict ? hints : CosNewNull();
}

// The element's hint dictionary, made when it has none.
CosObj MakeHints(CosObj element) {
  const CosObj hints = HintsOf(element);
  if (CosObjGetType(hints) == kCosDict) return hints;
  const CosObj made = CosNewDict(CosObjGetDoc(element), true, 2);
  CosDictPutKeyString(element, kHintKey, made);
  return made;
}

// The value is built by the callback from the element's own document, since a Cos object belongs
// to one document. Elements that are not dictionaries are ignored.
template <class Make>
void SetHint(CosObj element, KSAtom key, Make&& make) {
  if (CosObjGetType(element) != kCosDict) return;
  const CosObj hints = MakeHints(element);
  CosDictPut(hints, key, make(CosObjGetDoc(element)));
}

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;

KSBool DVCreateStructElement(PDDoc doc, PDSElement* element, KSAtom type) {
  return Guard([&]() -> KSBool {
    Require(doc && element);
    PDSElement made = CosNewNull();
    PDSElementCreate(doc, &made);
    Require(CosObjGetType(made) != kCosNull);
    *element = made;
    // The caller already holds the new element here, so false reports an unexplained type, not a
    // failed creation.
    return SetType(doc, made, type);
  });
}

KSBool DVSetStructElementType(PDDoc doc, CosObj element, KSAtom type) {
  return Guard([&]() -> KSBool {
    Require(doc && CosObjGetType(element) != kCosNull);
    return SetType(doc, element, type);
  });
}

// True means the type itself is known. When the role map leads to a known type, that type is
// stored but the result is false: Chart mapped to Figure gives false with Figure in resolved. If
// nothing is found, resolved is not written.
KSBool DVResolveStructType(PDDoc doc, KSAtom type, KSAtom* resolved) {
  return Guard([&]() -> KSBool {
    Require(doc);
    const StructureElementManager& manager = Manager();
    if (manager.IsKnown(NameOf(type))) {
      if (resolved) *resolved = type;
      return true;
    }
    const PDSRoleMap role_map = Cache(doc).RoleMap();
    // Starting with the type itself catches loops: with A mapped to B and B to A, the second step
    // meets A again and ends the search.
    std::set<KSAtom> met{type};
    KSAtom at = type;
    for (int step = 0; step < kMaxRoleSteps; ++step) {
      at = PDSRoleMapGetDirectMap(role_map, at);
      if (at == KSAtomNull || !met.insert(at).second) return false;
      if (manager.IsKnown(NameOf(at))) {
        if (resolved) *resolved = at;
        return false;
      }
    }
    return false;
  });
}

void DVSetElementHintBool(CosObj element, KSAtom key, KSBool value) {
  Guard([&] {
    SetHint(element, key, [&](CosDoc doc) { return CosNewBoolean(doc, true, value != 0); });
  });
}

void DVSetElementHintFloat(CosObj element, KSAtom key, float value) {
  Guard([&] { SetHint(element, key, [&](CosDoc doc) { return CosNewFloat(doc, true, value); }); });
}

void DVSetElementHintString(CosObj element, KSAtom key, const char* bytes, int32_t length) {
  Guard([&] {
    // A negative length must stop here, because the cast below would turn -1 into 4294967295. Null
    // bytes are accepted only for an empty string.
    Require(length >= 0 && (bytes || length == 0));
    SetHint(element, key, [&](CosDoc doc) {
      return CosNewString(doc, true, bytes ? bytes : "", static_cast<uint32_t>(length));
    });
  });
}

// Reading never creates the hint dictionary, unlike the setters; a missing dictionary and a
// missing key both give a null object.
CosObj DVGetElementHint(CosObj element, KSAtom key) {
  return Guard([&]() -> CosObj {
    const CosObj hints = HintsOf(element);
    if (CosObjGetType(hints) != kCosDict || !CosDictKnown(hints, key)) return CosNewNull();
    return CosDictGet(hints, key);
  });
}

void DVRemoveElementHint(CosObj element, KSAtom key) {
  Guard([&] {
    const CosObj hints = HintsOf(element);
    if (CosObjGetType(hints) != kCosDict) return;
    CosDictRemove(hints, key);
    // The callback stops at the first entry, which makes the enumeration return false, so true
    // means that there was nothing to visit.
    const bool empty = CosObjEnum(
        hints, [](CosObj, CosObj, void*) -> KSBool { return false; }, nullptr);
    // Removing the last hint also drops the dictionary's key; a later setter makes a new
    // dictionary.
    if (empty) CosDictRemoveKeyString(element, kHintKey);
  });
}
