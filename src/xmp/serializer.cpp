// The data model as RDF/XML (ISO 16684-1, 7), in the canonical or the compact form, with or
// without the packet wrapper (ISO 16684-1, 7.3).
#include <algorithm>

#include "runtime/format_names.h"
#include "xmp/error.h"
#include "xmp/meta.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"

namespace zolf::xmp {
namespace {

namespace names = format_names;

// Characters that XML 1.0 cannot carry are dropped; a CR survives as a reference.
void AppendEscaped(String& out, std::string_view text, bool attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        // In text, ]]> must not appear, so '>' is always escaped there; in attributes it is
        // allowed.
        out += attribute ? ">" : "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\r':
        // A parser would turn a bare CR into a line feed.
        out += "&#xD;";
        break;
      case '\n':
        // As a reference, so that a value's line ends never mix with the packet's.
        out += "&#xA;";
        break;
      case '\t':
        // Attribute normalisation would turn a bare tab into a space.
        out += attribute ? "&#x9;" : "\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) break;
        // U+FFFE and U+FFFF are no XML characters either.
        if (static_cast<unsigned char>(c) == 0xEF && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
          // With the loop's own step this passes all three bytes, EF BF BE or EF BF BF.
          i += 2;
          break;
        }
        out += c;
    }
  }
}

// Builds the RDF/XML text in one buffer. Prefixes are settled in the constructor, before anything
// is written, and looked up from then on. The views of newline and indent are not copied, so their
// text must outlive the writer.
class Writer {
 public:
  Writer(const XmpMeta& meta, uint32_t options, std::string_view newline, std::string_view indent,
         int32_t base_indent)
      : meta_(meta),
        compact_(options & kSerializeCompact),
        newline_(newline),
        indent_(indent),
        base_(std::max(base_indent, 0)) {
    ChoosePrefixes();
  }

  String Body() {
    Line(0, String("<x:xmpmeta xmlns:x=\"") + names::kXmpMetaNamespace + "\">");
    Line(1, String("<rdf:RDF xmlns:rdf=\"") + names::kRdfNamespace + "\">");
    for (const Node& schema : meta_.schemas()) WriteSchema(schema);
    Line(1, "</rdf:RDF>");
    Line(0, "</x:xmpmeta>");
    // Gives the buffer away, so a writer serves for one call.
    return std::move(out_);
  }

 private:
  void Indent(int32_t level) {
    for (int32_t i = 0; i < base_ + level; ++i) out_ += indent_;
  }
  void Line(int32_t level, std::string_view text) {
    Indent(level);
    out_ += text;
    out_ += newline_;
  }

  // Each namespace gets the prefix its packet declared when that is free in this output, else
  // the registered one, else a made one; so output never depends on what was parsed before.
  void ChoosePrefixes() {
    Set<String> uris;
    for (const Node& schema : meta_.schemas()) Gather(schema, uris);
    // Prefixes the output declares itself or XML reserves; no other namespace may get them.
    Set<String> taken = {"x", "rdf", "xml"};
    prefix_[names::kXmlNamespace] = "xml";
    prefix_[names::kRdfNamespace] = "rdf";
    for (const String& uri : uris) {
      if (prefix_.contains(uri)) continue;
      const auto own = meta_.own_prefixes().find(uri);
      std::optional<String> chosen;
      if (own != meta_.own_prefixes().end() && !taken.contains(own->second)) chosen = own->second;
      if (!chosen) {
        if (auto registered = RegisteredPrefix(uri); registered && !taken.contains(*registered))
          chosen = registered;
      }
      // Counts up from ns1 until a name is free: with ns1 taken, the next namespace gets ns2.
      for (int32_t n = 1; !chosen; ++n) {
        String made = "ns" + String(std::to_string(n));
        if (!taken.contains(made)) chosen = made;
      }
      taken.insert(*chosen);
      prefix_[uri] = *chosen;
    }
  }
  // Walks qualifiers as well as children, since Name looks up each URI and prefix_ must hold it.
  // Array items have no URI and are written as rdf:li.
  static void Gather(const Node& node, Set<String>& uris) {
    if (!node.uri.empty()) uris.insert(node.uri);
    for (const Node& child : node.children) Gather(child, uris);
    for (const Node& qualifier : node.qualifiers) Gather(qualifier, uris);
  }
  String Name(const Node& node) const { return prefix_.at(node.uri) + ":" + node.name; }

  // An attribute has room for a plain value only: no language, no other qualifier, no rdf:resource
  // marking.
  static bool AsAttribute(const Node& node) {
    return node.IsSimple() && node.qualifiers.empty() && !(node.options & kPropValueIsUri);
  }

  // Writes one rdf:Description per schema. Namespaces are declared on it for its whole subtree;
  // xml is built in and rdf is declared on rdf:RDF.
  void WriteSchema(const Node& schema) {
    Set<String> uris;
    Gather(schema, uris);
    uris.erase(names::kXmlNamespace);
    uris.erase(names::kRdfNamespace);
    Indent(2);
    out_ += "<rdf:Description rdf:about=\"";
    AppendEscaped(out_, meta_.about(), true);
    out_ += "\"";
    for (const String& uri : uris) {
      out_ += newline_;
      Indent(4);
      out_ += "xmlns:" + prefix_.at(uri) + "=\"";
      AppendEscaped(out_, uri, true);
      out_ += "\"";
    }
    // Attributes must all be out before the tag closes, so this pass writes them and only notes
    // whether elements remain. The canonical form writes every property as an element.
    bool has_elements = false;
    for (const Node& property : schema.children) {
      if (compact_ && AsAttribute(property)) {
        out_ += newline_;
        Indent(3);
        out_ += Name(property) + "=\"";
        AppendEscaped(out_, property.value, true);
        out_ += "\"";
      } else {
        has_elements = true;
      }
    }
    if (!has_elements) {
      out_ += "/>";
      out_ += newline_;
      return;
    }
    out_ += ">";
    out_ += newline_;
    for (const Node& property : schema.children)
      if (!compact_ || !AsAttribute(property)) WriteNode(property, Name(property), 3);
    Line(2, "</rdf:Description>");
  }

  void WriteNode(const Node& node, const String& element, int32_t level) {
    const std::string_view language = node.Language();
    const bool general_qualifiers =
        std::any_of(node.qualifiers.begin(), node.qualifiers.end(), [](const Node& qualifier) {
          return qualifier.uri != names::kXmlNamespace || qualifier.name != "lang";
        });
    // Other qualifiers need the rdf:value form; xml:lang alone fits in an attribute.
    if (general_qualifiers) return WriteQualified(node, element, level);
    Indent(level);
    out_ += "<" + element;
    if (!language.empty()) {
      out_ += " xml:lang=\"";
      AppendEscaped(out_, language, true);
      out_ += "\"";
    }
    WriteContent(node, element, level);
  }

  // After the start tag's name and attributes.
  void WriteContent(const Node& node, const String& element, int32_t level) {
    // A qualifier counts as no simple node, yet holds a plain value like one.
    const bool plain = !(node.options & (kPropValueIsStruct | kPropValueIsArray));
    // A URI node is plain too, so it must be caught before the plain case, which would write the
    // URI as text.
    if (node.options & kPropValueIsUri && plain) {
      out_ += " rdf:resource=\"";
      AppendEscaped(out_, node.value, true);
      out_ += "\"/>";
      out_ += newline_;
      return;
    }
    if (plain) {
      out_ += ">";
      AppendEscaped(out_, node.value, false);
      out_ += "</" + element + ">";
      out_ += newline_;
      return;
    }
    if (node.options & kPropValueIsStruct) {
      if (node.children.empty()) {
        // Without parseType this would read back as an empty simple value.
        out_ += " rdf:parseType=\"Resource\"/>";
        out_ += newline_;
        return;
      }
      out_ += " rdf:parseType=\"Resource\">";
      out_ += newline_;
      for (const Node& field : node.children) WriteNode(field, Name(field), level + 1);
      Line(level, "</" + element + ">");
      return;
    }
    // An Alt also has the ordered bit, so it is tested first; otherwise it would come out as a
    // Seq.
    const char* kind = node.options & kPropArrayIsAlternate ? "rdf:Alt"
                       : node.options & kPropArrayIsOrdered ? "rdf:Seq"
                                                            : "rdf:Bag";
    out_ += ">";
    out_ += newline_;
    if (node.children.empty()) {
      Line(level + 1, String("<") + kind + "/>");
    } else {
      Line(level + 1, String("<") + kind + ">");
      for (const Node& item : node.children) WriteNode(item, "rdf:li", level + 2);
      Line(level + 1, String("</") + kind + ">");
    }
    Line(level, "</" + element + ">");
  }

  // A value with qualifiers other than xml:lang (ISO 16684-1, 7.9.2.5).
  void WriteQualified(const Node& node, const String& element, int32_t level) {
    Line(level, "<" + element + " rdf:parseType=\"Resource\">");
    // The copy keeps the value and its language but sheds the other qualifiers; with them
    // WriteNode would come straight back here without end. The parser's LiftValue undoes this
    // form.
    Node value = node;
    value.qualifiers.clear();
    value.options &= ~uint32_t{kPropHasQualifiers | kPropHasLang};
    // Language gives a view into node, which the clearing of the copy has not touched.
    if (!node.Language().empty()) value.SetLanguage(node.Language());
    WriteNode(value, "rdf:value", level + 1);
    for (const Node& qualifier : node.qualifiers) {
      if (qualifier.uri == names::kXmlNamespace && qualifier.name == "lang") continue;
      WriteNode(qualifier, Name(qualifier), level + 1);
    }
    Line(level, "</" + element + ">");
  }

  const XmpMeta& meta_;
  bool compact_;
  std::string_view newline_;
  std::string_view indent_;
  int32_t base_;
  Map<String, String> prefix_;
  String out_;
};

// Expects well-formed UTF-8; a sequence cut off by the end throws. The bytes F0 9F 98 80 give
// U+1F600; less 0x10000 that is 0xF600, whose upper ten bits make 0xD83D and lower ten 0xDE00.
U16String ToUtf16(std::string_view text) {
  U16String wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    size_t length = 1;
    if (c >= 0xF0) {
      code = c & 0x07;
      length = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      length = 2;
    }
    if (i + length > text.size()) ThrowXmp(kXmpErrBadSerialize, "Malformed UTF-8");
    for (size_t k = 1; k < length; ++k) code = code << 6 | (text[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (code >> 10));
      wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      wide += static_cast<char16_t>(code);
    }
  }
  return wide;
}

}  // namespace

String XmpMeta::Serialize(uint32_t options, uint32_t padding, std::string_view newline,
                          std::string_view indent, int32_t base_indent) const {
  if (newline.empty()) newline = "\n";
  if (indent.empty()) indent = " ";
  const bool wrapper = !(options & kSerializeOmitPacketWrapper);
  const bool read_only = options & kSerializeReadOnlyPacket;
  // Padding sits between the packet's content and its trailer, so without a wrapper there is no
  // place for it.
  if (!wrapper && padding > 0) ThrowXmp(kXmpErrBadOptions, "Padding without a packet wrapper");
  String text;
  if (wrapper) {
    // The escaped bytes are U+FEFF in UTF-8; ToUtf16 turns them into the UTF-16 mark, so begin
    // fits either encoding.
    text += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"";
    text += names::kXmpPacketId;
    text += "\"?>";
    text += newline;
  }
  text += Writer(*this, options, newline, indent, base_indent).Body();
  if (wrapper) {
    // Room to edit the packet in place (ISO 16684-1, 7.3.3): lines of 100 spaces at most.
    const uint32_t kept = read_only ? 0 : padding;
    // Newlines count towards the padding, the last one does not: 250 with a one-byte newline gives
    // 100, 100 and 48 spaces, two newlines between them and one after, 251 bytes in all.
    for (uint32_t left = kept; left > 0;) {
      const uint32_t spaces = std::min<uint32_t>(left, 100);
      text.append(spaces, ' ');
      left -= spaces;
      if (left >= newline.size()) {
        text += newline;
        left -= static_cast<uint32_t>(newline.size());
      } else {
        // A rest too short for a newline is dropped: 101 with a two-byte newline gives 100 spaces
        // and the closing newline.
        left = 0;
      }
    }
    if (kept) text += newline;
    text += read_only ? "<?xpacket end=\"r\"?>" : "<?xpacket end=\"w\"?>";
  }
  if (!(options & kSerializeUtf16)) return text;
  // Padding was counted on the UTF-8 text, so each of its spaces takes two bytes here.
  const U16String wide = ToUtf16(text);
  const bool little = options & kSerializeLittleEndian;
  String bytes;
  bytes.reserve(wide.size() * 2);
  for (const char16_t unit : wide) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // For '<', unit 0x003C, big-endian gives 00 3C and little-endian 3C 00.
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

}  // namespace zolf::xmp
