// The document's class styles as rules of the package's style sheet.

#include <algorithm>
#include <map>
#include <optional>

#include "description/cos_wrappers.h"
#include "description/font_description.h"
#include "description/structure/standard_types.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/sanitizers.h"
#include "dynamic_view/html/translate.h"
#include "fonts/font_program.h"
#include "fonts/web_font.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/structure.h"

namespace zolf::dynamic_view {
namespace {

struct Declarations {
  std::vector<std::pair<std::string, CosObj>> entries;
};

KSBool Collect(CosObj key, CosObj value, void* data) {
  static_cast<Declarations*>(data)->entries.emplace_back(KSAtomGetString(CosNameValue(key)), value);
  return true;
}

// Family names and font-family values beyond a plain list of names become CSS strings; an empty
// value stays empty.
std::string FontFamilyValue(const std::string& text, bool always_quoted) {
  bool plain = !always_quoted;
  for (const char c : text) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == ',' ||
                         c == '.';
    plain = plain && allowed;
  }
  if (plain) return text;
  std::string quoted = "\"";
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 32 || byte == 127) {
      quoted += '\\';
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
      quoted += ' ';
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The value's text, as the description layer reads it; nullopt when it cannot be read.
std::optional<std::string> ValueText(PDDoc doc, CosObj value) {
  std::string text;
  const KSErrorCode error = Try([&] { description::CCosObj(value).GetValueText(text); });
  if (error == kNoError) return text;
  LogHandler(doc, error, __LINE__);
  return std::nullopt;
}

// The family that the description layer reads from a font dictionary's name; empty for a font
// that cannot be read.
std::string FamilyName(CosObj font) {
  std::string family;
  Try([&] { family = description::CPDFFont(font).FamilyName(); });
  return family;
}

// The text of a face's style or weight, whether the file gives a name, a string or a number, when
// it is one of the keywords that the property takes: nothing else of the file enters the rule.
std::optional<std::string> FaceKeyword(CosDoc doc, const char* key, CosObj value) {
  if (CosObjGetType(value) == kCosNull) return std::nullopt;
  std::string text;
  description::CCosObj(value).GetValueText(text);
  const bool keyword = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!keyword) return std::nullopt;
  std::string property, declaration;
  const CosObj name = CosNewNameFromString(doc, false, text.c_str());
  if (SanitizeStyleProperty(key, name, property, declaration) != 0) return std::nullopt;
  return declaration;
}

KSBool CollectClassName(CosObj key, CosObj, void* data) {
  static_cast<std::vector<KSAtom>*>(data)->push_back(CosNameValue(key));
  return true;
}

// Embeds the font once per translation as "fonts/VRNL_Font_N.woff" with its face rule; the id,
// or empty when the font has no program that can be read. The record keeps, for each font met,
// whether it gave a web font, so that a damaged program is read only once.
std::string EmbedFont(Structure2HTML& converter, CosObj dict, const CosObj& style,
                      std::map<std::string, bool>& fonts) {
  std::string id;
  const KSErrorCode error = Try([&] {
    PDFont font = PDFontFromCosObj(dict);
    if (!font || !PDFontCanMakeEmbeddedInstance(font)) return;
    const std::string font_id = "VRNL_Font_" + std::to_string(CosObjGetID(dict));
    const auto [met, first] = fonts.emplace(font_id, false);
    if (!first) {
      if (met->second) id = font_id;
      return;
    }
    // The program is made before the face rule: a program that cannot be read leaves the class
    // its family name alone, rather than a face whose file never comes.
    const std::optional<Bytes> program = PDFontMakeWebFont(font);
    if (!program) return;
    met->second = true;
    const std::string file = "fonts/" + font_id + ".woff";
    dom::Node face("@font-face_" + font_id, "");
    face.SetAttribute("src", "url(../" + file + ")");
    face.SetAttribute("font-family", font_id);
    for (const char* key : {"font-style", "font-weight"}) {
      const std::optional<std::string> text =
          FaceKeyword(CosObjGetDoc(style), key, CosDictGet(style, Intern(key)));
      if (text) face.SetAttribute(key, *text);
    }
    converter.writer().AddStyleRule(face);
    id = font_id;
    // A file that cannot be written is not announced; its face still names it.
    converter.AddFileResource(
        file, std::string_view(reinterpret_cast<const char*>(program->data()), program->size()));
  });
  if (error != kNoError) LogHandler(converter.doc(), error, __LINE__);
  return id;
}

}  // namespace

void AddDocumentStyles(Structure2HTML& converter) {
  const description::CPDFStructureRoot root(converter.doc());
  if (!root.IsValid()) return;
  PDSClassMap map = kCosNullObj;
  if (!PDSTreeRootGetClassMap(root.GetCosObj(), &map) || CosObjGetType(map) != kCosDict) return;
  std::vector<KSAtom> names;
  CosObjEnum(map, CollectClassName, &names);
  std::sort(names.begin(), names.end(), [](KSAtom a, KSAtom b) {
    return std::string_view(KSAtomGetString(a)) < std::string_view(KSAtomGetString(b));
  });
  const description::CPDFStructureClassMap classes(map);
  std::map<std::string, bool> fonts;
  for (const KSAtom name : names) {
    const std::string text = KSAtomGetString(name);
    // A name that is no identifier could write rules of its own; no element gets it either.
    if (!IsIdentifier(text)) continue;
    const std::string selector = converter.head_resources() ? ".VRNL_CM_" + text : "." + text;
    for (int32_t i = 0; i < classes.GetNumAttrObjs(name); ++i) {
      const description::CPDFStructureElementAttribute attributes(classes.GetAttrObj(name, i));
      const CosObj dict = attributes.GetCosObj();
      if (CosObjGetType(dict) != kCosDict) continue;
      if (!attributes.IsStyleOwner() && converter.head_resources()) continue;
      Declarations declarations;
      CosObjEnum(dict, Collect, &declarations);
      dom::Node rule(selector, "");
      for (const auto& [key, value] : declarations.entries) {
        if (key == "O") continue;
        if (key == "font-family") {
          const bool font = CosObjGetType(value) == kCosDict;
          const std::string family = font ? FamilyName(value) : std::string();
          const std::string id = font && converter.head_resources()
                                     ? EmbedFont(converter, value, dict, fonts)
                                     : std::string();
          if (!id.empty()) {
            rule.SetAttribute(key, id + ", " + FontFamilyValue(family, true));
            rule.SetAttribute("font-variant-ligatures", "none");
          } else if (!family.empty()) {
            rule.SetAttribute(key, FontFamilyValue(family, true));
          } else {
            // An empty text is still written, as an empty declaration.
            const std::optional<std::string> text = ValueText(converter.doc(), value);
            if (text) rule.SetAttribute(key, FontFamilyValue(*text, false));
          }
          continue;
        }
        std::string property, declaration;
        if (SanitizeStyleProperty(key, value, property, declaration) == 0) {
          rule.SetAttribute(property, declaration);
        }
      }
      converter.writer().AddStyleRule(rule);
    }
  }
}

}  // namespace zolf::dynamic_view
