// Turning runs into XHTML.
#include "document/globals.h"
#include "interactive/rich_text/run_style.h"
#include "interactive/rich_text/runs.h"
#include "runtime/format_names.h"
#include "values/encoding/unicode.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

constexpr char32_t kFirstNonAscii = 128;

// All but printable ASCII becomes a reference, so that the result reads the same in any encoding.
// What XML cannot hold is dropped.
String Escaped(std::string_view utf8) {
  String out;
  while (!utf8.empty()) {
    // A character that cannot be decoded counts as 0, which no branch below takes, so it is
    // dropped like the other control characters.
    const char32_t c = TakeCharacter(utf8).value_or(0);
    if (c == '"') {
      out += "&quot;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\t' || c == '\n' || c == '\r' || c >= kFirstNonAscii) {
      // A raw tab or line break in an attribute value would be read back as a blank, and a raw
      // carriage return in text as a line feed; references keep them.
      if (c != U'\uFFFE' && c != U'\uFFFF') out += PrintToString("&#%d;", static_cast<int32_t>(c));
    } else if (c >= ' ') {
      out += static_cast<char>(c);
    }
  }
  return out;
}

String Attribute(const char* name, std::string_view value) {
  return name + ("=\"" + Escaped(value) + '"');
}

// The leading blank is part of the result, so callers can append it straight to a tag name; an
// unknown direction adds nothing.
String DirectionAttribute(std::string_view direction) {
  return IsDirection(direction) ? ' ' + Attribute("dir", direction) : String();
}

// Empty for a style that says nothing. The body's start tag already ends in a blank, which a
// direction without declarations takes as its own.
String StyleAttributes(const RunStyle& style, bool on_body = false) {
  String direction = DirectionAttribute(style.direction);
  const String declarations = style.Declarations();
  if (direction.empty() && declarations.empty()) return {};
  // The return above leaves the direction non-empty here, so the erased character is its leading
  // blank.
  if (on_body && declarations.empty()) direction.erase(0, 1);
  return direction + ' ' + Attribute("style", declarations);
}

String BodyStart(const RunStyle& style) {
  int16_t major, minor;
  PDGetLibraryVersion(&major, &minor);
  // The minor number packs two: 0x0203 prints as 2.3.
  return PrintToString(R"(<?xml version="1.0"?><body xmlns="%s" xmlns:xfa="%s" )"
                       R"(xfa:APIVersion="%s%d.%d.%d" xfa:spec="2.0.2" )",
                       format_names::kXhtmlNamespace, format_names::kXfaDataNamespace,
                       kOwnApiVersion, major, minor >> 8, minor & 0xFF) +
         StyleAttributes(style, true) + '>';
}

String RunElement(KSCab run, const RunStyle& style) {
  const KSText text = KSCabGetText(run, run_keys::kText);
  String element = text ? Escaped(Utf8Of(text)) : String();
  if (const char* link = KSCabGetString(run, run_keys::kLink))
    element = "<a " + Attribute("href", link) + '>' + element + "</a>";
  const String attributes = StyleAttributes(style);
  return attributes.empty() ? element : "<span" + attributes + '>' + element + "</span>";
}

}  // namespace

// Each run states only how it differs from default_style, whether or not write_default puts that
// style on the body. The caller owns the returned text.
KSText PDRichTextGetXHTML(KSCab runs, KSCab default_style, KSBool write_default) {
  const RunStyle base(default_style);
  String xhtml = BodyStart(write_default ? base : RunStyle());
  bool in_paragraph = false, paragraph_ended = true;
  ForEachRun(runs, [&](KSCab run) {
    RunStyle style(run);
    style.RemoveDefaults(base);
    // A paragraph opens only when a run arrives, so an end mark on the last run leaves no empty
    // paragraph behind it. Its direction comes from its first run.
    if (paragraph_ended) {
      if (std::exchange(in_paragraph, true)) xhtml += "</p>";
      xhtml += "<p" + DirectionAttribute(style.paragraph_direction) + '>';
    }
    xhtml += RunElement(run, style);
    paragraph_ended = KSCabGetBool(run, run_keys::kEndParagraph, false);
  });
  // No runs at all still give one empty paragraph.
  xhtml += in_paragraph ? "</p></body>" : "<p></p></body>";
  return TextFromUtf8(xhtml).release();
}

}  // namespace zolf
