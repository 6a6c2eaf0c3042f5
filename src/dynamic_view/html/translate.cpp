#include "dynamic_view/html/translate.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "content/bridge/page_content_cache.h"
#include "content/model/text.h"
#include "content/model/text_item.h"
#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "description/annots/annotation.h"
#include "description/cos_wrappers.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "description/files/file_attachment.h"
#include "description/forms/form_field.h"
#include "description/structure/standard_types.h"
#include "dynamic_view/html/associated_files.h"
#include "dynamic_view/html/attribute_objects.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/cos_reading.h"
#include "dynamic_view/html/figures.h"
#include "dynamic_view/html/locators.h"
#include "dynamic_view/html/run_text.h"
#include "dynamic_view/html/sanitizers.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/encoding/unicode.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/font.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/text.h"

namespace zolf::dynamic_view {
namespace {

using description::CPDFStructure;
using description::CPDFStructureContent;
using description::CPDFStructureElement;
using StructurePtr = std::shared_ptr<CPDFStructure>;

bool IsHeadingSetTag(std::string_view tag) {
  return tag == "h1" || tag == "h2" || tag == "h3" || tag == "h4" || tag == "h5" || tag == "h6" ||
         tag == "p";
}

bool IsMathToken(std::string_view tag) {
  return tag == "mn" || tag == "mo" || tag == "mi" || tag == "mtext" || tag == "mspace";
}

void AppendClass(dom::Node& element, const std::string& name) {
  std::string* classes = element.FindAttribute("class");
  if (classes && !classes->empty()) {
    element.SetAttribute("class", *classes + " " + name);
  } else {
    element.SetAttribute("class", name);
  }
}

// Reads a node's type into `type`; gives the refusal of a node whose type cannot be read (an
// element without S). A stop requested by the page's reader passes on.
KSErrorCode TryType(const CPDFStructure& node, KSAtom& type) {
  const KSErrorCode refused = Try([&] { type = node.GetType(); });
  if (refused == kErrUserStop) Raise(refused);
  return refused;
}

// Runs a handler; a stop requested by the page's reader passes on, any other failure is logged.
template <class Body>
void Handled(Structure2HTML& converter, Body&& body, int line = __builtin_LINE()) {
  const KSErrorCode code = Try(body);
  if (code == kNoError) return;
  if (code == kErrUserStop) Raise(code);
  LogHandler(converter.doc(), code, line);
}

// One kid of a link or a form: a failure is logged and recorded for the document, and the next
// kid goes on; the user's stop ends the walk.
template <class Body>
void ForKid(Structure2HTML& converter, CosObj dict, int32_t index, Body&& body,
            int line = __builtin_LINE()) {
  const KSErrorCode code = Try(body);
  if (code == kNoError) return;
  if (code == kErrUserStop) Raise(code);
  LogHandler(converter.doc(), code, line);
  char message[64];
  std::snprintf(message, sizeof message, "Error outputting kid #%d: '%%s'", index);
  Try([&] {
    description::ReportError(CosObjGetDoc(dict),
                             description::CPDFError(code, message, "", -1, -1, 1));
  });
}

// The URI that a link annotation's action names; empty for none.
std::string LinkURI(CosObj annotation) {
  if (NameText(Entry(annotation, "Subtype")) != "Link") return {};
  const CosObj action = Entry(annotation, "A");
  if (NameText(Entry(action, "S")) != "URI") return {};
  return StringBytes(Entry(action, "URI"));
}

void SetHref(dom::Node& element, const std::string& uri) {
  if (!uri.empty() && IsSafeHref(uri)) element.SetAttribute("href", uri);
}

// A link annotation's target on the page: its URI, else the element that its GoTo action leads
// to in the structure; empty for none.
std::string LinkTarget(CosObj annotation) {
  std::string uri = LinkURI(annotation);
  if (!uri.empty() || NameText(Entry(annotation, "Subtype")) != "Link") return uri;
  const CosObj destination =
      description::CPDFAnnotLink(annotation).GetStructDestination().GetCosObj();
  if (CosObjGetType(destination) != kCosDict) return {};
  return "#VRNL_Obj_" + std::to_string(CosObjGetID(destination));
}

int HeadingLevel(const CPDFStructure& node) {
  int level = 0;
  StructurePtr at = node.GetParent();
  for (int depth = 0; at && depth < limits::kHtmlTranslationDepth; ++depth) {
    const std::string type = AtomText(at->GetType());
    if (type == "Sect" || type == "Part") ++level;
    at = at->GetParent();
  }
  return std::max(level, 1);
}

void ApplyClasses(Structure2HTML& converter, const CPDFStructureElement& element, dom::Node& out) {
  for (int32_t i = 0; i < element.GetNumClasses(); ++i) {
    const std::string name = AtomText(element.GetClass(i));
    if (!IsIdentifier(name)) continue;
    AppendClass(out, converter.head_resources() ? "VRNL_CM_" + name : name);
  }
}

// Whether the node's structure parent is a MathML row; a parent that cannot be read (a P that is
// no dictionary, an element without S) is warned of and counts as none.
bool InMathRow(Structure2HTML& converter, const CPDFStructure& node) {
  KSAtom type = KSAtomNull;
  Handled(converter, [&] {
    const StructurePtr parent = node.GetParent();
    if (parent) type = parent->GetType();
  });
  return AtomText(type) == "mrow";
}

// Structure elements (their attributes, links, forms, spans with replacement text, headings);
// gives whether the walk goes on with the kids.
bool TranslateElement(Structure2HTML& converter, const CPDFStructureElement& element,
                      const dom::NodePtr& node) {
  dom::Node& out = *node;
  const CosObj dict = element.GetDictionary();
  // An empty Lang says that the language is unknown (ISO 32000-1, 14.9.2.1): it still overrides
  // the language of the elements around.
  if (const CosObj lang = Entry(dict, "Lang"); CosObjGetType(lang) != kCosNull) {
    out.SetAttribute("lang", TextOf(lang));
  }
  out.SetAttribute("id", "VRNL_Obj_" + std::to_string(CosObjGetID(dict)));
  if (converter.head_resources()) {
    const std::string refs = element.GetRefObjIDs();
    if (!refs.empty()) out.SetAttribute("data-ref", refs);
    if (element.HasRef()) {
      const std::string names = element.GetRefIDs();
      for (size_t at = 0; at < names.size();) {
        const size_t end = std::min(names.find(' ', at), names.size());
        const std::string name = names.substr(at, end - at);
        if (IsIdentifier(name)) AppendClass(out, name);
        at = end + 1;
      }
    }
    const std::string fallback = element.GetFallbackHint();
    if (!fallback.empty()) out.SetAttribute("data-vrnl-fallback", fallback);
    const float size = element.GetBaseFontSizeHint();
    if (size > 0 && size <= 1000) out.SetNumberAttribute("data-vrnl-baseline-font-size", size, "");
  }
  const std::string tag = out.name();
  bool go_on = true;
  // Only the object references among a link's or a form's kids count here: the marked content
  // is not looked up.
  const CosObj kids = Entry(dict, "K");
  const int32_t count = CosObjGetType(kids) == kCosArray ? CosArrayLength(kids) : 1;
  const auto each_reference = [&](auto&& use) {
    for (int32_t i = 0; i < count; ++i) {
      const CosObj kid = CosObjGetType(kids) == kCosArray ? CosArrayGet(kids, i) : kids;
      if (NameText(Entry(kid, "Type")) != "OBJR") continue;
      const CosObj object = Entry(kid, "Obj");
      // The walk reads the object again as the element's kid, and lets it go then.
      ForKid(converter, dict, i, [&] { use(object); });
    }
  };
  if (tag == "Link" || tag == "link" || tag == "Reference") {
    out.SetName("a");
    each_reference([&](CosObj annotation) {
      PDAnnotFromCosObj(annotation);
      SetHref(out, LinkTarget(annotation));
    });
  } else if (tag == "Dict" || tag == "Form" || tag == "form") {
    // A form of several kids holds an empty fieldset that is never written; it makes the form's
    // start tag one written with content, so that the first kid follows on the same line.
    if (element.GetNumKids() < 2) {
      out.SetName("div");
    } else {
      dom::Node::AppendChild(node, "fieldset", "");
    }
    // Each field's widget learns its page, which the document keeps without counting as changed.
    each_reference([](CosObj field) { description::CPDFKestFormField(field).GetPageNumber(); });
    // A form whose one kid is a field has nothing else to carry its attributes: they stay on
    // the form's own element.
  } else if (tag == "Span" || tag == "span") {
    // An empty ActualText still stands for the span's content: it says the content reads as
    // nothing (ISO 32000-1, 14.9.4).
    if (const CosObj actual = Entry(dict, "ActualText"); CosObjGetType(actual) != kCosNull) {
      out.SetText(TextOf(actual), false);
      go_on = false;
    }
  } else if (tag == "h") {
    const int level = HeadingLevel(element);
    out.SetName(level <= 6 ? "h" + std::to_string(level) : "p");
  }
  // Counting an element's attribute objects reads its whole list: it is counted once.
  const int32_t attribute_objects = element.GetNumAttrObjs();
  for (int32_t i = 0; i < attribute_objects; ++i) {
    ApplyAttributes(converter, element.GetAttrObj(i), out);
  }
  ApplyClasses(converter, element, out);
  return go_on;
}

void AddText(Structure2HTML& converter, const CPDFStructureContent& content, dom::NodePtr& element,
             const std::string& text) {
  const dom::NodePtr run = dom::Node::AppendChild(element, "TEXT", "");
  if (content.HasLanguage()) {
    std::string lang;
    run->SetAttribute("lang", content.GetLanguage().GetUTF8(lang));
  }
  run->SetText(text, false);
  converter.writer().WriteText(run);
  element->ForgetChild(run);
}

// The page elements of a content, in order: text runs, and what containers and forms hold.
void TranslatePageElements(Structure2HTML& converter, PDEContent content, PDPage page,
                           const CPDFStructureContent& node, dom::NodePtr& element, int depth) {
  if (!content || depth > limits::kContentNesting) return;
  const bool reverse = converter.right_to_left() && node.IsRightToLeft();
  const int32_t count = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < count; ++i) {
    const PDEElement member = PDEContentGetElem(content, i);
    if (!member) continue;
    switch (PDEObjectGetType(reinterpret_cast<PDEObject>(member))) {
      case kPDEText:
        Handled(converter, [&] {
          AddText(converter, node, element,
                  converter.run_text().TextUTF8(reinterpret_cast<PDEText>(member), reverse));
        });
        break;
      case kPDEImage:
        if (page)
          TranslateImage(converter, description::CPDFElement(member, page, true), &node, element);
        break;
      case kPDEContainer:
        TranslatePageElements(converter,
                              PDEContainerGetContent(reinterpret_cast<PDEContainer>(member)), page,
                              node, element, depth + 1);
        break;
      case kPDEForm: {
        const PDEContent inner = PDEFormGetContent(reinterpret_cast<PDEForm>(member));
        const ScopeExit release([&] {
          if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
        });
        TranslatePageElements(converter, inner, page, node, element, depth + 1);
        break;
      }
      default:
        break;
    }
  }
}

void TranslateContent(Structure2HTML& converter, const CPDFStructureContent& content,
                      dom::NodePtr& element) {
  const auto container = content.GetContentElement();
  if (!container) return;
  if (container->HasActualText()) {
    std::string text;
    AddText(converter, content, element, container->GetActualText().GetUTF8(text));
    return;
  }
  TranslatePageElements(converter, container->GetContent(), container->GetPage(), content, element,
                        0);
}

// A container that is all of a figure: its text as text, else its paths as SVG, else a picture.
void TranslateFigureContainer(Structure2HTML& converter,
                              const description::CPDFContainerElement& container,
                              const CPDFStructureContent& node, dom::NodePtr& element) {
  Handled(converter, [&] {
    const description::CPDFElementGroup group(container.GetContainer(), container.GetPage());
    if (group.IsOnlyText()) {
      TranslatePageElements(converter, container.GetContent(), container.GetPage(), node, element,
                            0);
    } else if (!VectorizeContainer(converter, container, &node, element)) {
      RasterizeGroup(converter, group, LangOf(node), AltOfParent(node), element);
    }
  });
}

// A figure adds nothing when each kid is marked content without page elements of its own.
bool FigureAddsNothing(const CPDFStructure& node, const KidAccess& kid_at) {
  for (int32_t i = 0; i < node.GetNumKids(); ++i) {
    const StructurePtr kid = kid_at(node, i);
    if (!kid) continue;
    if (kid->GetNodeKind() != CPDFStructure::kContent) return false;
    const auto container = kid->GetContentElement();
    if (!container || container->HasActualText()) continue;
    const auto group = container->GetElements();
    if (group && !group->Elements().empty()) return false;
  }
  return true;
}

// Keeps the content of the pages that the walk is on, so that each marked-content kid finds it
// parsed already instead of parsing its page anew.
class HeldPages {
 public:
  explicit HeldPages(PDDoc doc) : doc_(doc) {}
  ~HeldPages() {
    while (!held_.empty()) Drop();
  }
  HeldPages(const HeldPages&) = delete;
  HeldPages& operator=(const HeldPages&) = delete;

  // The page's marked-content containers by MCID, the first in content order of each, and the
  // page's number in `number`; null when the page's content cannot be read.
  const std::map<int32_t, PDEElement>* Hold(CosObj page, int32_t& number) {
    if (CosObjGetType(page) != kCosDict) return nullptr;
    const uint32_t id = CosObjGetID(page);
    for (const Held& held : held_) {
      if (held.id != id) continue;
      number = held.number;
      return &held.containers;
    }
    const std::map<int32_t, PDEElement>* index = nullptr;
    Try([&] {
      number = PDPageNumFromCosObj(page);
      if (number < 0) return;
      PDPage acquired = PDDocAcquirePage(doc_, number);
      PDEContent content = nullptr;
      const KSErrorCode code = Try([&] { content = PDPageAcquirePDEContent(acquired, nullptr); });
      if (code != kNoError) {
        PDPageRelease(acquired);
        return;
      }
      if (held_.size() == kPages) Drop();
      held_.push_back({id, number, acquired, {}});
      Try([&] { IndexContainers(content, held_.back().containers, 0); });
      index = &held_.back().containers;
    });
    return index;
  }

 private:
  static constexpr size_t kPages = 1;
  struct Held {
    uint32_t id;
    int32_t number;
    PDPage page;
    std::map<int32_t, PDEElement> containers;
  };

  // As a marked-content kid's container is searched for: depth first, a container before what
  // it holds, forms with structure parents of their own left out (ISO 32000-1, 14.7.4.4).
  static void IndexContainers(PDEContent content, std::map<int32_t, PDEElement>& index, int forms) {
    if (!content) return;
    const int32_t count = PDEContentGetNumElems(content);
    for (int32_t i = 0; i < count; ++i) {
      const PDEElement element = PDEContentGetElem(content, i);
      if (!element) continue;
      const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
      if (type == kPDEContainer || type == kPDEBeginContainer) {
        CosObj dict = kCosNullObj;
        KSBool is_inline = false;
        PDEContainerGetDict(reinterpret_cast<PDEContainer>(element), &dict, &is_inline);
        const CosObj mcid = Entry(dict, "MCID");
        if (CosObjGetType(mcid) == kCosInteger) index.emplace(CosIntegerValue(mcid), element);
      }
      if (type == kPDEForm) {
        CosObj form = kCosNullObj;
        PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &form);
        if (CosObjGetType(Entry(form, "StructParents")) != kCosNull) continue;
        if (forms + 1 > limits::kNestedContents) continue;
        const PDEContent inner = PDEFormGetContent(reinterpret_cast<PDEForm>(element));
        const ScopeExit release([&] {
          if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
        });
        IndexContainers(inner, index, forms + 1);
      } else if (type == kPDEContainer) {
        IndexContainers(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)), index,
                        forms);
      } else if (type == kPDEGroup) {
        IndexContainers(PDEGroupGetContent(reinterpret_cast<PDEGroup>(element)), index, forms);
      }
    }
  }

  void Drop() {
    const Held oldest = held_.front();
    held_.erase(held_.begin());
    Try([&] { PDPageReleasePDEContent(oldest.page, nullptr); });
    // The walk is past the page: its content leaves the cache, and its dictionary goes back to
    // the file.
    Try([&] {
      const int32_t number = PDPageGetNumber(oldest.page);
      PDPageContentCacheDropPages(doc_, number, number);
    });
    const CosObj dict = PDPageGetCosObj(oldest.page);
    Try([&] { PDPageRelease(oldest.page); });
    Try([&] {
      const CosObj contents = Entry(dict, "Contents");
      if (CosObjIsIndirect(contents) && CosObjGetType(contents) == kCosStream) {
        CosObjReleaseUnchanged(contents);
      } else if (CosObjGetType(contents) == kCosArray) {
        for (int32_t i = 0; i < CosArrayLength(contents); ++i) {
          CosObjReleaseUnchanged(CosArrayGet(contents, i));
        }
      }
    });
    Try([&] { CosObjReleaseUnchanged(dict); });
  }

  PDDoc doc_;
  std::vector<Held> held_;
};

// The structure elements that a walk has met, by object number: one bit each for the numbers that
// files use, a set for those beyond.
class Visited {
 public:
  // False when the number was met before.
  bool Insert(uint32_t id) {
    if (id >= kBitLimit) return beyond_.insert(id).second;
    if (id >= bits_.size()) bits_.resize(std::max<size_t>(id + 1, 2 * bits_.size()));
    if (bits_[id]) return false;
    bits_[id] = true;
    return true;
  }

 private:
  static constexpr uint32_t kBitLimit = 1u << 24;
  std::vector<bool> bits_;
  std::set<uint32_t> beyond_;
};

// What an element's type makes of it: its role, its tag and its name.
struct TypeTag {
  KSAtom mapped;
  std::string tag;
  std::string text;
};

struct Walk {
  Structure2HTML& converter;
  Visited visited;
  int depth = 0;
  HeldPages pages{converter.doc()};
  // The walk only reads the document, so each type is looked up in the role map once.
  std::map<KSAtom, TypeTag> types;
};

const TypeTag& TypeTagOf(Walk& walk, KSAtom type) {
  if (const auto found = walk.types.find(type); found != walk.types.end()) return found->second;
  const auto& root = walk.converter.root();
  const KSAtom mapped = root ? root->MapRole(type) : type;
  TypeTag made{mapped, TagName(type, mapped), AtomText(type)};
  return walk.types.emplace(type, std::move(made)).first->second;
}

dom::NodePtr TranslateKid(Walk& walk, const StructurePtr& node, const dom::NodePtr& parent,
                          bool inline_context, bool keep_open);

// A node's kid. A marked-content kid on a page finds its container in the page's index; the
// rest are the node's own.
StructurePtr KidAt(Walk& walk, const CPDFStructure& node, int32_t index) {
  if (node.GetNodeKind() != CPDFStructure::kElement) return node.GetKid(index);
  const CosObj element = node.GetDictionary();
  const CosObj k = Entry(element, "K");
  const CosObj kid = CosObjGetType(k) == kCosArray ? CosArrayGet(k, index) : k;
  int32_t mcid;
  CosObj page = kCosNullObj;
  if (CosObjGetType(kid) == kCosInteger) {
    mcid = CosIntegerValue(kid);
  } else if (CosObjGetType(kid) == kCosDict && NameText(Entry(kid, "Type")) == "MCR" &&
             CosObjGetType(Entry(kid, "Stm")) == kCosNull &&
             CosObjGetType(Entry(kid, "MCID")) == kCosInteger) {
    mcid = CosIntegerValue(Entry(kid, "MCID"));
    page = Entry(kid, "Pg");
  } else {
    return description::KidOrNone(node, index);
  }
  // The element's page is read only for a kid that names none: a page the walk has passed and let
  // go is not read again.
  if (CosObjGetType(page) == kCosNull) {
    // Where the element names no page, the nearest ancestor that does names it.
    page = Entry(element, "Pg");
    if (CosObjGetType(page) != kCosDict) page = node.FindPageCosObj();
    // With no page named at all, a document of one page leaves no doubt.
    if (CosObjGetType(page) != kCosDict && PDDocGetNumPages(walk.converter.doc()) == 1) {
      PDPage only = PDDocAcquirePage(walk.converter.doc(), 0);
      page = PDPageGetCosObj(only);
      PDPageRelease(only);
    }
  }
  int32_t number = -1;
  const std::map<int32_t, PDEElement>* containers = walk.pages.Hold(page, number);
  const auto found = containers ? containers->find(mcid) : decltype(containers->end()){};
  if (!containers || found == containers->end()) return description::KidOrNone(node, index);
  const PDDoc doc = walk.converter.doc();
  // Text needs no bounds: the figure handlers that need them measure for themselves. The page's
  // number came with its index.
  auto made = std::make_shared<CPDFStructureContent>(
      doc, element, mcid, page,
      CPDFStructureContent::HoldContainerOnPage(doc, found->second, number, false));
  made->SetPageNumber(static_cast<uint32_t>(number));
  return made;
}

// Each page of the content as a picture or, where a page's content is one image, that image.
void WriteGroupsAsImages(Walk& walk, const CPDFStructure& node, int32_t first, int32_t end,
                         const std::string& alt, bool sole_images, const dom::NodePtr& element) {
  std::vector<uint32_t> pages;
  ElementGroups groups;
  std::vector<StructurePtr> held;
  const auto kid_at = [&walk](const CPDFStructure& parent, int32_t index) -> StructurePtr {
    StructurePtr kid = KidAt(walk, parent, index);
    // An element whose type cannot be read is warned of and left out with all it holds, as the
    // walk leaves it out.
    KSAtom type = KSAtomNull;
    if (kid && kid->GetNodeKind() == CPDFStructure::kElement) {
      if (const KSErrorCode refused = TryType(*kid, type)) {
        LogHandler(walk.converter.doc(), refused, __LINE__);
        return nullptr;
      }
    }
    return kid;
  };
  CollectPageGroups(node, first, end, kid_at, pages, groups, held);
  for (const auto& group : groups) {
    const std::unique_ptr<description::CPDFElement> sole =
        sole_images ? FindSoleImage(*group) : nullptr;
    if (sole) {
      TranslateImage(walk.converter, *sole, nullptr, element);
    } else {
      RasterizeGroup(walk.converter, *group, "", alt, element);
    }
  }
}

// A kid whose type cannot be read is no caption: it is warned of where the figure translates or
// draws its kids.
bool IsCaption(Structure2HTML& converter, const StructurePtr& kid) {
  KSAtom type = KSAtomNull;
  if (!kid || TryType(*kid, type) != kNoError) return false;
  return TagName(type, converter.root() ? converter.root()->MapRole(type) : type) == "caption";
}

void TranslateFigure(Walk& walk, const CPDFStructure& node, dom::NodePtr& element) {
  Structure2HTML& converter = walk.converter;
  const int32_t n = node.GetNumKids();
  int32_t first = 0, last = n;
  StructurePtr content, caption_first, caption_last;
  if (n == 1) {
    content = KidAt(walk, node, 0);
  } else if (n >= 2 && element->name() == "figure") {
    if (StructurePtr kid = KidAt(walk, node, 0); IsCaption(converter, kid)) {
      caption_first = kid;
      first = 1;
    } else if (kid = KidAt(walk, node, n - 1); IsCaption(converter, kid)) {
      caption_last = kid;
      last = n - 1;
    }
    if (n == 2 && caption_first) content = KidAt(walk, node, 1);
    if (n == 2 && caption_last) content = KidAt(walk, node, 0);
  }
  // A content kid whose type cannot be read is none: drawing the figure's kids warns of it and
  // leaves it out.
  KSAtom content_type = KSAtomNull;
  if (content && content->GetNodeKind() == CPDFStructure::kElement &&
      TryType(*content, content_type) != kNoError) {
    content = nullptr;
  }
  if (caption_first) TranslateKid(walk, caption_first, element, false, false);
  bool done = false;
  if (content && content->HasAssociatedFiles()) {
    for (int32_t i = 0; i < content->GetNumAssociatedFiles() && !done; ++i) {
      const description::CPDFFileAttachment file(content->GetAssociatedFile(i));
      Handled(converter,
              [&] { done = TranslateAssociatedFile(converter, *content, file, element); });
    }
  } else if (content && content->GetNodeKind() == CPDFStructure::kContent) {
    const auto& marked = static_cast<const CPDFStructureContent&>(*content);
    const auto container = marked.GetContentElement();
    const auto group = container ? container->GetElements() : nullptr;
    if (group && group->Elements().size() != 1) {
      done = VectorizeContainer(converter, *container, &marked, element);
    } else if (group) {
      const description::CPDFElement& only = group->Elements().front();
      if (only.GetType() == kPDEImage) {
        TranslateImage(converter, only, &marked, element);
        done = true;
      } else if (only.GetType() == kPDEContainer) {
        TranslateFigureContainer(converter, description::CPDFContainerElement(only), marked,
                                 element);
        done = true;
      }
    }
  }
  if (!done) {
    WriteGroupsAsImages(walk, node, first, last, TextOf(Entry(node.GetDictionary(), "Alt")), true,
                        element);
  }
  if (caption_last) TranslateKid(walk, caption_last, element, false, false);
}

void TranslateList(Walk& walk, const CPDFStructure& node, KSAtom type, const dom::NodePtr& element,
                   bool inline_context) {
  const int32_t count = node.GetNumKids();
  // A kid whose type cannot be read is no nested list: it ends the run, and translating it warns
  // of it and leaves it out.
  const auto same_type = [type](const CPDFStructure& kid) {
    KSAtom kid_type = KSAtomNull;
    return TryType(kid, kid_type) == kNoError && kid_type == type;
  };
  auto skip_run = [&](int32_t from) {
    int32_t at = from;
    while (at < count) {
      const StructurePtr kid = KidAt(walk, node, at);
      if (!kid || !same_type(*kid)) break;
      ++at;
    }
    return at;
  };
  HTMLWriter& writer = walk.converter.writer();
  const int32_t first = skip_run(0);
  if (first > 0) {
    const dom::NodePtr item = dom::Node::AppendChild(element, "li", "");
    writer.WriteStartTag(item);
    writer.WriteText(item);
    for (int32_t i = 0; i < first; ++i)
      TranslateKid(walk, KidAt(walk, node, i), item, inline_context, false);
    writer.WriteEndTag(item);
  }
  for (int32_t i = first; i < count;) {
    const int32_t next = i + 1 < count ? skip_run(i + 1) : count;
    if (next > i + 1) {
      const dom::NodePtr opened =
          TranslateKid(walk, KidAt(walk, node, i), element, inline_context, true);
      for (int32_t k = i + 1; k < next; ++k) {
        TranslateKid(walk, KidAt(walk, node, k), opened, inline_context, false);
      }
      if (opened != element) {
        writer.WriteEndTag(opened);
        opened->ClearChildren();
      }
      i = next;
    } else {
      TranslateKid(walk, KidAt(walk, node, i), element, inline_context, false);
      ++i;
    }
  }
}

dom::NodePtr Translate(Walk& walk, const StructurePtr& node, const dom::NodePtr& parent,
                       bool inline_context, bool no_kids, bool keep_open) {
  Structure2HTML& converter = walk.converter;
  HTMLWriter& writer = converter.writer();
  const int32_t kind = node->GetNodeKind();
  // An element that the structure interface refuses (one without S) is warned of and skipped:
  // its siblings and the rest of the document are still translated.
  KSAtom type = KSAtomNull;
  if (const KSErrorCode refused = TryType(*node, type)) {
    LogHandler(converter.doc(), refused, __LINE__);
    return parent;
  }
  const TypeTag& known = TypeTagOf(walk, type);
  const KSAtom mapped = known.mapped;
  std::string tag = known.tag;
  const std::string& type_text = known.text;
  if (type_text == "math") converter.set_math_written();
  if (tag == "caption" && parent->name() == "figure") tag = "figcaption";
  const bool figure = tag == "figure";
  dom::NodePtr made;
  if (figure && inline_context) {
    made = dom::Node::AppendChild(parent, "span", "");
  } else if (!tag.empty() &&
             !(tag.size() == 4 && (tag[0] | 0x20) == 'r' && (tag[1] | 0x20) == 'o' &&
               (tag[2] | 0x20) == 'o' && (tag[3] | 0x20) == 't') &&
             !IsMathToken(parent->name())) {
    made = dom::Node::AppendChild(parent, tag, "");
  }
  dom::NodePtr element = made ? made : parent;
  if (converter.head_resources() && made) {
    made->SetAttribute("class", "VRNL_E_" + type_text);
  } else if (!converter.head_resources() && type != mapped && IsIdentifier(type_text)) {
    AppendClass(*element, type_text);
  }
  bool go_on = true;
  bool rasterize = false;
  const std::string parent_name = made ? std::string() : parent->name();
  const KSErrorCode code = Try([&] {
    if (kind == CPDFStructure::kContent) {
      TranslateContent(converter, static_cast<const CPDFStructureContent&>(*node), element);
    } else if (kind == CPDFStructure::kObjReference) {
      SetHref(*element, LinkURI(node->GetDictionary()));
    } else if (kind == CPDFStructure::kElement) {
      const auto& structure = static_cast<const CPDFStructureElement&>(*node);
      rasterize = structure.GetRasterizeHint();
      if (rasterize && made) {
        made->SetName(tag == "a" || tag == "q" || tag == "span" ? "span" : "div");
      }
      // An element that makes none of its own still decides whether its kids are translated.
      go_on = TranslateElement(converter, structure, element);
    }
  });
  // The parent's start tag is written (or dropped) already: its name stays, so that its end tag
  // matches.
  if (!made && element->name() != parent_name) element->SetName(parent_name);
  if (code == kErrUserStop) Raise(code);
  if (code != kNoError) LogHandler(converter.doc(), code, __LINE__);
  if (made && type_text == "math" && MathDisplaysAsBlock(parent->name(), *node)) {
    made->SetAttribute("display", "block");
  }
  const bool kids_inline = IsHeadingSetTag(tag) || inline_context;
  bool dropped = false;
  if (made) {
    if (tag == "span" && !node->HasKids() && made->attributes().size() < 2) {
      dropped = made->text().empty() || InMathRow(converter, *node);
    } else if (figure && made->text().empty()) {
      dropped = FigureAddsNothing(*node, [&walk](const CPDFStructure& figure, int32_t i) {
        return KidAt(walk, figure, i);
      });
    }
    if (!dropped) {
      writer.WriteStartTag(made);
      writer.WriteText(made);
    }
  }
  bool files_handled = false;
  if (go_on && !no_kids && node->HasAssociatedFiles()) {
    const int32_t files = node->GetNumAssociatedFiles();
    for (int32_t i = 0; i < files; ++i) {
      const description::CPDFFileAttachment file(node->GetAssociatedFile(i));
      bool handled = false;
      Handled(converter,
              [&] { handled = TranslateAssociatedFile(converter, *node, file, parent); });
      files_handled = handled;
    }
  }
  if (go_on && !no_kids && !files_handled) {
    if (rasterize) {
      WriteGroupsAsImages(walk, *node, 0, node->GetNumKids(),
                          TextOf(Entry(node->GetDictionary(), "Alt")), false, element);
    } else if (figure) {
      TranslateFigure(walk, *node, element);
    } else if (type_text == "L" || type_text == "TOC") {
      TranslateList(walk, *node, type, element, kids_inline);
    } else {
      // The walk changes no kids: they are counted once.
      const int32_t kids = node->GetNumKids();
      for (int32_t i = 0; i < kids; ++i) {
        TranslateKid(walk, KidAt(walk, *node, i), element, kids_inline, false);
      }
    }
  }
  if (dropped) {
    parent->RemoveChild(made);
    return parent;
  }
  if (made && !keep_open) {
    writer.WriteEndTag(made);
    // Written whole: nothing reads it again.
    made->ClearChildren();
    parent->ForgetChild(made);
  }
  return element;
}

// Sends a walked element back to the file with the objects it names that the walk read: its
// attribute objects and its kids' references (a kid that is not loaded stays as it is).
void ReleaseWalked(CosObj element) {
  const auto release = [](CosObj value) {
    // An indirect value is not read to learn its type.
    if (CosObjIsIndirect(value) || CosObjGetType(value) != kCosArray) {
      CosObjReleaseUnchanged(value);
      return;
    }
    for (int32_t i = 0; i < CosArrayLength(value); ++i) {
      CosObjReleaseUnchanged(CosArrayGet(value, i));
    }
  };
  release(Entry(element, "A"));
  release(Entry(element, "K"));
  CosObjReleaseUnchanged(element);
}

dom::NodePtr TranslateKid(Walk& walk, const StructurePtr& node, const dom::NodePtr& parent,
                          bool inline_context, bool keep_open) {
  if (!node) return parent;
  // A damaged tree can hold an element twice, or loop.
  if (node->GetNodeKind() == CPDFStructure::kElement) {
    const uint32_t id = CosObjGetID(node->GetDictionary());
    if (id != 0 && !walk.visited.Insert(id)) return parent;
  }
  if (walk.depth >= limits::kHtmlTranslationDepth) return parent;
  ++walk.depth;
  const ScopeExit leave([&] { --walk.depth; });
  const dom::NodePtr element = Translate(walk, node, parent, inline_context, false, keep_open);
  // The walk never comes back to an element that it has passed: what the file has of it can go
  // until something asks for it again.
  if (node->GetNodeKind() == CPDFStructure::kElement) {
    Try([&] { ReleaseWalked(node->GetDictionary()); });
  } else if (node->GetNodeKind() == CPDFStructure::kObjReference) {
    Try([&] { CosObjReleaseUnchanged(node->GetDictionary()); });
  }
  return element;
}

}  // namespace

bool MathDisplaysAsBlock(std::string_view parent_tag, const CPDFStructure& node) {
  if (parent_tag != "Formula") return false;
  const StructurePtr parent = node.GetParent();
  const StructurePtr grandparent = parent ? parent->GetParent() : nullptr;
  if (!grandparent) return false;
  const std::string type = AtomText(grandparent->GetType());
  return type != "P" && type != "p" && type != "Para" && type != "para";
}

bool IsIdentifier(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text[0])) return false;
  for (const char c : text) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

bool IsSafeHref(std::string_view target) {
  std::string scheme;
  for (const char c : target) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    if (c == ':') break;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (scheme.size() > 10) return true;
  }
  return scheme != "javascript" && scheme != "vbscript" && scheme != "data";
}

std::string TagName(KSAtom type, KSAtom mapped) {
  const auto& maps = description::ProcessStandardTypes();
  const std::string type_text = AtomText(type);
  std::string tag = description::GetHTMLTag(type_text, maps);
  if (!tag.empty()) return tag;
  std::string candidate = type_text;
  const std::string mapped_text = AtomText(mapped);
  if (mapped != KSAtomNull && mapped_text != "PDEContainer") {
    candidate = mapped_text;
    tag = description::GetHTMLTag(candidate, maps);
    if (!tag.empty()) return tag;
  }
  if (candidate == "PDEContainer") return {};
  if (candidate == "Root" || candidate == "Reference") return candidate;
  return "span";
}

dom::NodePtr TranslateNode(Structure2HTML& converter, const std::shared_ptr<CPDFStructure>& node,
                           const dom::NodePtr& parent, bool inline_context, bool no_kids,
                           bool keep_open) {
  Walk walk{converter, {}, 0};
  return Translate(walk, node, parent, inline_context, no_kids, keep_open);
}

void TranslateRange(Structure2HTML& converter, const std::shared_ptr<CPDFStructureElement>& first,
                    const std::shared_ptr<CPDFStructureElement>& last, const dom::NodePtr& parent) {
  // One walk for the whole range, as for the whole tree: what one sibling reaches is not
  // translated again under another.
  Walk walk{converter, {}, 0};
  const int32_t start = first->GetIndexInParent();
  const StructurePtr holder = start < 0 ? nullptr : first->GetParent();
  if (!holder) {
    Translate(walk, first, parent, false, false, false);
    return;
  }
  const int32_t count = holder->GetNumKids();
  for (int32_t i = start; i < count; ++i) {
    const StructurePtr kid = KidAt(walk, *holder, i);
    if (!kid) continue;
    Translate(walk, kid, parent, false, false, false);
    if (kid->IsSameNode(last)) break;
  }
}

}  // namespace zolf::dynamic_view
