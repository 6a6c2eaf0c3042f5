// Turning XHTML into runs.
#include <expat.h>

#include <algorithm>

#include "interactive/rich_text/css.h"
#include "interactive/rich_text/runs.h"
#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "values/cabinet/cab_ptr.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

using namespace run_keys;

// A body whose APIVersion starts with this switches on the correction of script sizes in
// RestoreScriptSize.
constexpr std::string_view kFormsApiVersion = "Kestform:";
// Form fields give raised and lowered text 0.66 of the size around it, which this brings back.
constexpr double kFormsScriptUndoScale = 1.5151515151515151;
// Feeding the parser in chunks keeps each length within the int that XML_Parse takes, whatever the
// size of the document.
constexpr size_t kChunkBytes = 65536;

// The parser puts a name's namespace straight in front of it.
std::string_view LocalName(std::string_view name, std::string_view uri) {
  return name.starts_with(uri) ? name.substr(uri.size()) : name;
}

// In no namespace, or in one whose URI path ends as the XFA data namespace's does, whatever its
// host.
bool IsApiVersion(std::string_view name) {
  static constexpr std::string_view kLocal = "APIVersion";
  static constexpr std::string_view kDataPath = "/schema/xfa-data/1.0/";
  if (name == kLocal) return true;
  if (!name.ends_with(kLocal)) return false;
  name.remove_suffix(kLocal.size());
  return name.ends_with(kDataPath);
}

// The result is a separate cabinet, so an element can change its style without touching its
// parent's or the caller's base style.
CabPtr CopyOrNew(KSCab style) { return CabPtr(style ? KSCabDup(style) : KSCabNew()); }

// Takes over the run and copies the text into it. The number of entries serves as the next key:
// with "0" and "1" present, the new run becomes "2".
void AppendRun(KSCab runs, CabPtr run, KSText text) {
  CabPutTextCopy(run.get(), kText, text);
  CabPutCab(runs, PrintToString("%d", KSCabNumEntries(runs)).c_str(), std::move(run));
}

// Keeps a stack of styles, one for each open element, and collects text until an element starts or
// ends. At that point the text becomes a run with the style on top of the stack. The runs and the
// base style are borrowed and must outlive the parser. Expat holds a pointer to this object, so it
// cannot be copied.
class RichTextParser {
 public:
  RichTextParser(KSCab runs, KSCab base_style) : runs_(runs), base_style_(base_style) {
    static constexpr XML_Memory_Handling_Suite kMemory = {KSmalloc, KSrealloc, KSfree};
    // Giving a separator switches on namespace processing, so names reach the handlers with their
    // URI.
    parser_ = XML_ParserCreate_MM(nullptr, &kMemory, "");
    Require(parser_, kErrNoMemory);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, Handler<&RichTextParser::StartElement>,
                          Handler<&RichTextParser::EndElement>);
    XML_SetCharacterDataHandler(parser_, Handler<&RichTextParser::AddText>);
  }
  RichTextParser(const RichTextParser&) = delete;
  RichTextParser& operator=(const RichTextParser&) = delete;
  ~RichTextParser() { XML_ParserFree(parser_); }

  // False if the document is malformed or ends too soon; text after its body is left unread.
  bool Parse(std::string_view xhtml) {
    // The body runs at least once, so an empty document also reaches expat, which reports that it
    // has no element. Of 100000 bytes, the first pass takes 65536 and the second 34464, marked as
    // final because nothing remains.
    do {
      const std::string_view chunk = xhtml.substr(0, kChunkBytes);
      xhtml.remove_prefix(chunk.size());
      const int size = static_cast<int>(chunk.size());
      if (XML_Parse(parser_, chunk.data(), size, xhtml.empty()) != XML_STATUS_OK) {
        // What follows the body once it has closed loses nothing of it.
        return !stopped_ && XML_GetErrorCode(parser_) == XML_ERROR_JUNK_AFTER_DOC_ELEMENT;
      }
    } while (!xhtml.empty());
    return true;
  }

 private:
  // No raise may pass through expat, so one stops the parser instead.
  template <auto Method, class... Args>
  static void Handler(void* data, Args... args) {
    RichTextParser& self = *static_cast<RichTextParser*>(data);
    // Expat may still make some calls after it is stopped, such as the end of an empty element.
    // They must find nothing to do, since the start may have raised before it pushed its style.
    if (self.stopped_) return;
    self.stopped_ = Try([&] { (self.*Method)(args...); }) != kNoError;
    if (self.stopped_) XML_StopParser(self.parser_, XML_FALSE);
  }

  KSCab style() const { return styles_.empty() ? base_style_ : styles_.back().get(); }

  // With three entries this looks up "2". With none it looks up "-1", a key that AppendRun does
  // not write.
  KSCab LastRun() const {
    return KSCabGetCab(runs_, PrintToString("%d", KSCabNumEntries(runs_) - 1).c_str());
  }

  void StartElement(const char* name, const char** attributes) {
    Require(styles_.size() < limits::kRichTextDepth);
    // Text read so far belongs to the enclosing element, so it must become a run before the new
    // style is pushed. It also has to be the last run when a paragraph is marked as ended below.
    FinishRun();
    styles_.push_back(CopyOrNew(style()));

    const std::string_view element = LocalName(name, format_names::kXhtmlNamespace);
    // A paragraph is ended by the start of the next, so of two paragraphs "A" and "B" the run "A"
    // gets the mark and "B" does not.
    if (element == "p" && LastRun()) KSCabPutBool(LastRun(), kEndParagraph, true);
    if (element == "body" || element == "p" || element == "span") {
      for (; *attributes; attributes += 2) ReadAttribute(element, attributes[0], attributes[1]);
    } else if (element == "b") {
      KSCabPutBool(style(), kBold, true);
      KSCabPutInt(style(), kFontWeight, kBoldWeight);
    } else if (element == "i") {
      KSCabPutBool(style(), kItalic, true);
      KSCabPutAtom(style(), kFontStyle, atoms::italic);
    } else if (element == "br") {
      AddLineBreak();
    }
  }

  void EndElement(const char*) {
    // Must come before the pop, as the text takes the style of the element that closes.
    FinishRun();
    styles_.pop_back();
  }

  // Expat may deliver one stretch of text in several calls, so it is gathered here.
  void AddText(const char* utf8, int length) { text_.append(utf8, length); }

  void AddLineBreak() {
    // The break joins the text of the run before it, so "A", a break and "B" give "A\r" and "B".
    // With no such text it is kept as pending text and becomes a run when the element ends.
    if (const KSText last = KSCabGetText(LastRun(), kText)) {
      KSTextCat(last, TextFromUtf8("\r").get());
    } else {
      text_ = "\r";
    }
  }

  void FinishRun() {
    if (text_.empty()) return;
    std::ranges::replace(text_, '\n', '\r');
    AppendRun(runs_, CopyOrNew(style()), TextFromUtf8(text_).get());
    text_.clear();
  }

  void ReadAttribute(std::string_view element, std::string_view name, std::string_view value) {
    const bool is_body = element == "body";
    if (name == "style") {
      // Read before the declarations are applied: until then the style is still a copy of the
      // parent's and holds the size of the surroundings, or -1 if there is none.
      const double outer_size = KSCabGetDouble(style(), kTextSize, -1);
      ApplyDeclarations(value, style());
      if (from_form_ && !is_body) RestoreScriptSize(outer_size);
    } else if (name == "dir" && IsDirection(value)) {
      KSCabPutAtom(style(), element == "span" ? kDirection : kParagraphDirection, Intern(value));
    } else if (is_body && IsApiVersion(name)) {
      // The styles of nested elements are copied from this one, so the mark reaches the runs
      // inside the body, where PDRichTextGetPlainText looks for it.
      if (value.find(kOwnApiVersion) == value.npos) KSCabPutBool(style(), kOwnMarkup, false);
      from_form_ |= value.starts_with(kFormsApiVersion);
    }
  }

  // In a run, raised and lowered text has the size of its surroundings.
  void RestoreScriptSize(double size) {
    if (!KSCabKnown(style(), kSuperscript) && !KSCabKnown(style(), kSubscript)) return;
    // With a size of 10 around it, text declared at 6.6 goes back to 10. With none known, its own
    // size is scaled up instead: 6.6 * 1.51515 is 10 again. A surrounding size of 0 changes
    // nothing.
    if (size < 0) {
      size = KSCabGetDouble(style(), kTextSize, -1);
      if (size > 0) size *= kFormsScriptUndoScale;
    }
    if (size > 0) KSCabPutDouble(style(), kTextSize, size);
  }

  const KSCab runs_;
  const KSCab base_style_;
  XML_Parser parser_ = nullptr;
  Vector<CabPtr> styles_;  // one for each open element
  String text_;            // of the run that is being read
  bool from_form_ = false;
  bool stopped_ = false;
};

}  // namespace

bool ParseRichText(std::string_view xhtml, KSCab runs, KSCab base_style) {
  bool parsed = false;
  // A raise, even from creating the parser, ends here and leaves the result at false, so it is
  // reported as a malformed document.
  Try([&] { parsed = RichTextParser(runs, base_style).Parse(xhtml); });
  return !parsed;
}

KSBool PDRichTextParseStream(KSStm xhtml, KSCab runs, KSCab base_style) {
  Require(xhtml);
  Bytes bytes;
  const bool unreadable = Try([&] { xhtml->ReadAll(bytes, limits::kWholeStreamBytes); });
  // The parse stands on the left so that it runs even after a failed read; the other way round, ||
  // would skip it.
  return ParseRichText(AsChars(bytes), runs, base_style) || unreadable;
}

KSBool PDRichTextParseText(KSText xhtml, KSCab runs, KSCab base_style) {
  const bool malformed = ParseRichText(Utf8Of(xhtml), runs, base_style);
  // This run comes after those that were read before the fault, and it holds the markup as plain
  // text.
  if (malformed) AppendRun(runs, CopyOrNew(base_style), xhtml);
  return malformed;
}

}  // namespace zolf
