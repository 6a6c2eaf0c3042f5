/*
 * Turns the user properties of structure elements into XML text on a stream. The export call reads
 * the caller's tag names into a full set, then hands one writer object the tree. That object walks
 * elements depth first, writing an element's own properties, then its classes, then its kids,
 * while a small tag writer keeps the indentation and decides how each tag ends. Classes that are
 * not expanded are noted during the walk and defined after it, so the definitions have to come
 * last. Stream errors are looked at once, when the text is finished.
 */
#include "structure/model_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "io/streams/stream.h"
#include "runtime/limits.h"
#include "structure/kid.h"
#include "structure/listings.h"
#include "structure/user_properties.h"

namespace zolf {
namespace {

// A names record has to reach at least through elementName; the fields from propertyName on may be
// missing.
constexpr size_t kShortestNamesRecord = offsetof(PDSUserPropsXMLNamesRec, propertyName);
// The number of kErrBadParameter, without a severity, as callers of the export have always had it.
constexpr KSErrorCode kErrShortNamesRecord = kErrBadParameter & 0xFFFF;

// Only null falls back to the usual name. An empty text stays empty, which is how a caller has an
// attribute left out.
String NameOr(KSText given, const char* usual) { return given ? Utf8Of(given) : usual; }

struct XmlNames {
  // Has to stay the first member: the initializers below run in order of declaration and read it.
  PDSUserPropsXMLNamesRec given;
  String model_tree = NameOr(given.modelTree, "ModelTree");
  String element = NameOr(given.element, "Element");
  String property = NameOr(given.property, "Property");
  String class_use = NameOr(given.class_, "Class");
  String class_definition = NameOr(given.classDefinition, "ClassDefinition");
  String element_name = NameOr(given.elementName, "Name");
  String property_name = NameOr(given.propertyName, "Name");
  String value = NameOr(given.value, "Value");
  String type = NameOr(given.type, "Type");
  String formatted = NameOr(given.formatted, "Formatted");
  String hidden = NameOr(given.hidden, "Hidden");
  String class_name = NameOr(given.className, "Name");
  String class_definition_name = NameOr(given.classDefinitionName, "Name");
};

XmlNames ReadNames(const PDSUserPropsXMLNamesRec* record) {
  PDSUserPropsXMLNamesRec whole = {};
  if (record) {
    Require(record->size >= kShortestNamesRecord, kErrShortNamesRecord);
    // Cut down to whole fields, so that no field is filled with part of a pointer. With 8-byte
    // fields, a size of 60 copies 56 bytes, and propertyName stays null and becomes "Name". A size
    // beyond this struct is cut to what is known here.
    const size_t size = std::min<uint64_t>(record->size, sizeof whole);
    std::memcpy(&whole, record, size - size % sizeof(KSText));
  }
  return {whole};
}

// The integer test has to precede the number test, or whole numbers could be reported as "Float".
std::string_view TypeName(CosValue value) {
  if (value.IsNull()) return "Null";
  if (value.IsInteger()) return "Integer";
  if (value.IsNumber()) return "Float";
  if (value.AsBool()) return "Boolean";
  if (value.IsName()) return "Name";
  if (value.IsString()) return "String";
  if (value.IsDict()) return "Dict";
  if (value.IsArray()) return "Array";
  return value.IsStream() ? "Stream" : "Other";
}

String Utf8OfValue(CosValue value) { return Utf8Of(ValueAsText(value).get()); }

// Its title, which some writers store in little-endian UTF-16, or else its type.
std::optional<String> ElementName(CosDict element) {
  if (const std::optional<std::string_view> title = element.FindString(atoms::T)) {
    String bytes(*title);
    if (bytes.starts_with("\xFF\xFE")) {
      // Swapping each pair turns the mark into FE FF along with the text: FF FE 41 00 becomes FE
      // FF 00 41. An odd last byte stays where it is.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    }
    return Utf8Of(TextFromPdfString(bytes).get());
  }
  const CosValue type = element.Get(atoms::S);
  return type.IsName() ? std::optional(Utf8OfValue(type)) : std::nullopt;
}

// Indents by tabs, and writes an element without content as one tag.
class XmlWriter {
 public:
  explicit XmlWriter(Stream& out) : out_(out) {}

  void Write(std::string_view text) { out_.Write(AsBytes(text)); }

  // Leaves the start tag without its ">", so that attributes can follow. The next Open supplies it
  // for the parent, which means that a tag's attributes must be written before its first child.
  void Open(std::string_view name) {
    if (std::exchange(in_start_tag_, true)) Write(">\n");
    Write(String(++level_, '\t') + "<");
    Write(name);
  }

  // A level without a tag of its own, for an element that has no name.
  void Descend() { ++level_; }
  void Ascend() { --level_; }

  void Attribute(const String& name, std::string_view value) {
    if (!name.empty()) Write(" " + name + "=\"" + Escaped(value) + "\"");
  }

  // If nothing was opened since the matching Open, the start tag is still pending and ends as
  // "/>". Otherwise a child has already finished it, and an end tag is written at the same indent.
  void Close(const String& name) {
    Write(std::exchange(in_start_tag_, false) ? "/>\n"
                                              : String(level_, '\t') + "</" + name + ">\n");
    --level_;
  }

 private:
  static String Escaped(std::string_view text) {
    static constexpr std::string_view kSpecial = "\"&'<>";
    // In the order of kSpecial, whose index picks the entity: "<" is at 3 and gives "&lt;".
    static constexpr const char* kEntities[] = {"&quot;", "&amp;", "&apos;", "&lt;", "&gt;"};
    String escaped;
    for (const char byte : text) {
      // XML has no way to write the other control characters.
      const bool is_allowed =
          static_cast<uint8_t>(byte) >= ' ' || byte == '\t' || byte == '\n' || byte == '\r';
      if (const size_t special = kSpecial.find(byte); special != std::string_view::npos) {
        escaped += kEntities[special];
      } else if (is_allowed) {
        escaped += byte;
      }
    }
    return escaped;
  }

  Stream& out_;
  // The number of levels now open below the document's tag. Each Open or Descend needs its Close
  // or Ascend, as the count is unsigned and would wrap below 0.
  size_t level_ = 0;
  bool in_start_tag_ = false;
};

// Members without a default are filled by position from a braced list. The two flags have the same
// type, so exchanging them would still compile.
struct ModelTreeWriter {
  void WriteDocument(CosDict element, bool whole_tree) {
    xml.Write("<" + names.model_tree + " Version = \"1.0\">\n");
    if (const CosDict root = element ? FindRoot(element.Doc()) : CosDict()) {
      if (whole_tree || element == root) {
        listings.Enter(root);
        WriteKids(root, 0);
      } else {
        // An element that names itself as its parent is not entered.
        if (const CosDict parent = element.FindDict(atoms::P)) listings.Enter(parent);
        WriteElement(element, 0);
      }
      WriteClassDefinitions(root.Doc());
    }
    xml.Write("</" + names.model_tree + ">");
  }

  // An element without user properties gets neither a tag nor a level; its kids appear directly
  // under the nearest ancestor that was written.
  void WriteElement(CosDict element, size_t depth) {
    Require(depth < limits::kStructureDepth, kErrTooComplex);
    // Each listing of an element is written.
    listings.Meet(element);
    // A title names an element that has no type too; one with neither still takes a level, which
    // its kids are written below.
    const bool has_properties = HasUserProperties(element);
    const std::optional<String> name = has_properties ? ElementName(element) : std::nullopt;
    if (name) {
      xml.Open(names.element);
      xml.Attribute(names.element_name, *name);
      WriteProperties(OwnUserAttributes(element));
      for (const CosName class_name : ClassesOf(element)) WriteClass(element.Doc(), class_name);
    } else if (has_properties) {
      xml.Descend();
    }
    // An element that is its own ancestor is written, but not entered again.
    if (listings.Enter(element)) {
      // Depth counts every nested element, also those without a tag, so the limit bounds the
      // recursion and not just the indentation.
      WriteKids(element, depth + 1);
      listings.Leave(element);
    }
    if (name) {
      xml.Close(names.element);
    } else if (has_properties) {
      xml.Ascend();
    }
  }

  void WriteKids(CosDict parent, size_t depth) {
    for (const CosValue entry : KidsOf(parent).Values()) {
      const Kid kid(parent, entry);
      // A kid is written only below the parent that its own P entry names. One that is also listed
      // elsewhere is skipped there, as is content that is not an element.
      if (kid.kind == Kid::kElement && kid.dict.Get(atoms::P) == parent) WriteElement(entry, depth);
    }
  }

  void WriteProperties(const Vector<CosDict>& attributes) {
    for (const CosDict property : PropertiesIn(attributes, include_hidden)) {
      xml.Open(names.property);
      xml.Attribute(names.property_name, Utf8OfValue(property.Get(atoms::N)));
      xml.Attribute(names.value, Utf8OfValue(property.Get(atoms::V)));
      xml.Attribute(names.type, TypeName(property.Get(atoms::V)));
      if (const auto text = property.Find(atoms::F)) {
        xml.Attribute(names.formatted, Utf8OfValue(*text));
      }
      if (const auto flag = property.Find(atoms::H))
        xml.Attribute(names.hidden, Utf8OfValue(*flag));
      xml.Close(names.property);
    }
  }

  void WriteClass(CosDoc doc, CosName name) {
    const Vector<CosDict> attributes = ClassUserAttributes(doc, name);
    // A class without user attributes ends here too: it writes nothing and is not noted, so no use
    // refers to an empty definition.
    if (expand_classes || attributes.empty()) return WriteProperties(attributes);
    // Repeated uses keep the first entry, so a class used by three elements is defined once.
    used_classes.emplace(name.Atom(), name);
    xml.Open(names.class_use);
    xml.Attribute(names.class_name, Utf8OfValue(CosValue::Name(name)));
    xml.Close(names.class_use);
  }

  // Writes nothing when classes were expanded in place, since none were noted then.
  void WriteClassDefinitions(CosDoc doc) {
    for (const auto& [atom, name] : used_classes) {
      xml.Open(names.class_definition);
      xml.Attribute(names.class_definition_name, Utf8OfValue(CosValue::Name(name)));
      WriteProperties(ClassUserAttributes(doc, name));
      xml.Close(names.class_definition);
    }
  }

  XmlWriter xml;
  const XmlNames names;
  const bool include_hidden;
  const bool expand_classes;
  // The elements being written, each inside the one before, and those written already.
  Listings listings = {};
  // Defined in the order of their atoms.
  Map<KSAtom, CosName> used_classes = {};
};

}  // namespace

KSErrorCode PDSElementExportUserPropertiesXML(CosObj element, KSBool whole_tree,
                                              KSBool include_hidden, KSBool expand_classes,
                                              const PDSUserPropsXMLNamesRec* names, KSStm stm) {
  // Without a stream the call succeeds at once, and the names record is not even checked.
  if (!stm) return kNoError;
  // The names are read before any output, so a record that is too short raises with the stream
  // untouched.
  ModelTreeWriter writer = {XmlWriter(*stm), ReadNames(names), include_hidden != 0,
                            expand_classes != 0};
  writer.WriteDocument(element, whole_tree);
  RaiseIfError(stm->error());
  return kNoError;
}

}  // namespace zolf
