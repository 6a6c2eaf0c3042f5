// zolf-inspect describe: objects as the description layer's text and back, font descriptions, and
// an XObject drawn alone on a scratch page.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cos/objects/views.h"
#include "description/annots/annotation.h"
#include "description/cos_text.h"
#include "description/document_wrapper.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "description/files/file_attachment.h"
#include "description/font_description.h"
#include "description/forms/form_field.h"
#include "description/object_kind.h"
#include "description/structure/structure_nodes.h"
#include "description/xobject.h"
#include "inspect/command.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"
#include "zolf/save.h"
#include "zolf/trees.h"

namespace zolf::inspect {

const char kDescribeUsage[] =
    "       zolf-inspect describe objects FILE [--round-trip] [--password P]\n"
    "       zolf-inspect describe fonts FILE [--password P]\n"
    "       zolf-inspect describe xobject FILE N OUT.pdf [--password P]\n"
    "       zolf-inspect describe content FILE [--pages A-B] [--password P]\n"
    "       zolf-inspect describe group FILE PAGE OUT.pdf [--outline] [--password P]\n"
    "       zolf-inspect describe annots FILE [--password P]\n"
    "       zolf-inspect describe attachments FILE [--password P]\n"
    "       zolf-inspect describe fields FILE [--password P]\n"
    "       zolf-inspect describe structure FILE [--password P]\n"
    "Each record is a header line whose last field is a byte count (or a raised code, 0x%08x, and\n"
    "then no bytes), those bytes and a line feed. objects gives every indirect object, in number\n"
    "order, as \"N G KIND KIND-NAME LENGTH\" and its text; --round-trip follows each dictionary "
    "and\n"
    "array with \"back KIND KIND-NAME LENGTH\": the text read back and written in full. fonts "
    "gives\n"
    "\"N G KIND LENGTH\" and the description of each font dictionary. xobject saves XObject N "
    "alone\n"
    "on a page. content gives \"PAGE LENGTH\" and the description of each element of each page's\n"
    "content, pages counted from 1. group saves the elements of a page alone on a page of what\n"
    "they cover, with --outline each in a red rectangle. annots gives \"PAGE LENGTH\" and the\n"
    "description of each annotation dictionary of each page's Annots, in order. attachments\n"
    "gives \"LENGTH\" and the description of each file specification of EmbeddedFiles, in order,\n"
    "then of each file attachment annotation, by page and in Annots order. fields gives\n"
    "\"LENGTH\" and the description of each entry of the form's Fields, in order, its kids\n"
    "inside. structure gives \"DEPTH KIND T D L\", depth first from the root at depth 0, with\n"
    "the node's type text, display text and description.\n";

namespace {

using description::CosObjFromText;
using description::CosObjKind;
using description::CosObjToText;
using description::KindName;

// Output goes out in large pieces.
constexpr size_t kFlushBytes = size_t{1} << 20;
// A body this long goes out as it is rather than through the buffer, which would copy it.
constexpr size_t kDirectBytes = size_t{1} << 14;
// The scratch document of --round-trip starts anew after this many objects, to bound its size.
constexpr int kScratchObjects = 4096;

struct CommandError {
  std::string text;
};

std::string Code(KSErrorCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", code);
  return text;
}

// Appends the decimal digits of `value` and a space. Headers are written once for each record, so
// their numbers go in without a string of their own.
void AppendField(std::string& header, int64_t value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, value).ptr;
  *end++ = ' ';
  header.append(digits, static_cast<size_t>(end - digits));
}

// The exit status of a command whose work raised `code` or was refused for `refusal`, each
// reported on standard error.
int ExitFor(KSErrorCode code, const std::string& refusal = {}) {
  if (!refusal.empty()) {
    ReportFailure(refusal);
    return kExitFailed;
  }
  if (code == kNoError) return kExitDone;
  char message[512];
  KSGetErrorString(code, message, sizeof message);
  ReportFailure(std::string(message) + " (" + Code(code) + ")");
  return kExitFailed;
}

class StartedLibrary {
 public:
  StartedLibrary() {
    ZolfInitData data{.size = sizeof(ZolfInitData)};
    if (ZolfInit(&data) != kNoError) throw CommandError{"the library does not start"};
  }
  ~StartedLibrary() { ZolfTerm(); }
  StartedLibrary(const StartedLibrary&) = delete;
  StartedLibrary& operator=(const StartedLibrary&) = delete;
};

KSBool OfferPassword(PDDoc doc, void* password) {
  return password &&
         PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, password) == kPDPermGranted;
}

// A document opened with repair allowed, and the collector that hears of its errors.
class OpenDocument {
 public:
  OpenDocument(const std::string& path, const std::string* password) {
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName name =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    Require(name != nullptr, kErrFileNotFound);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, name); });
    doc_ = PDDocOpenEx(name, nullptr, OfferPassword,
                       password ? const_cast<char*>(password->c_str()) : nullptr, true);
    description::CosDocAttachErrorCollector(Cos(), &collector_);
  }
  ~OpenDocument() {
    for (const description::CPDFError& error : collector_.errors) {
      std::fprintf(stderr, "zolf-inspect: warning: %s (0x%08x)\n", error.Message().c_str(),
                   error.Code());
    }
    Try([&] { PDDocClose(doc_); });
  }
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  PDDoc Doc() const { return doc_; }
  CosDoc Cos() const { return PDDocGetCosDoc(doc_); }

 private:
  PDDoc doc_ = nullptr;
  description::CPDFErrorCollector collector_;
};

// A description made for one record, destroyed with the holder.
struct CCosObjHolder {
  description::CCosObj object;
  CCosObjHolder() = default;
  CCosObjHolder(const CCosObjHolder&) = delete;
  CCosObjHolder& operator=(const CCosObjHolder&) = delete;
  ~CCosObjHolder() {
    if (object.GetCosObj() != kCosNullObj) Try([&] { CosObjDestroy(object.GetCosObj()); });
  }
};

// Records on standard output.
class Records {
 public:
  // Room for what goes out at once: a record that ends under the limit may hold a body just short
  // of the direct length.
  Records() { out_.reserve(kFlushBytes + 2 * kDirectBytes); }
  ~Records() { Flush(); }
  std::string& Header() { return out_; }
  // Ends the header with the body's length and appends the body, or the code and no body.
  void Body(KSErrorCode code, const std::string& body) {
    if (code != kNoError) {
      out_ += Code(code);
      out_ += "\n\n";
    } else {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, body.size()).ptr;
      out_.append(digits, static_cast<size_t>(end - digits));
      out_ += '\n';
      if (body.size() >= kDirectBytes) {
        Flush();
        std::fwrite(body.data(), 1, body.size(), stdout);
      } else {
        out_ += body;
      }
      out_ += '\n';
    }
    if (out_.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    std::fwrite(out_.data(), 1, out_.size(), stdout);
    out_.clear();
  }
  // Room for a body's text that outlives each record, so that large bodies do not grow a new
  // string each time.
  std::string& Scratch() { return scratch_; }

 private:
  std::string out_;
  std::string scratch_;
};

// An indirect object with the number that it was found with; a failed look-up leaves none.
struct NumberedObject {
  CosObj obj = kCosNullObj;
  uint32_t number = 0;
  bool numbered = false;
};

// In number order: the store's own order need not be the file's.
std::vector<NumberedObject> IndirectObjects(CosDoc doc) {
  std::vector<NumberedObject> found;
  CosDocEnumIndirect(
      doc,
      [](CosObj obj, CosObj, void* into) -> KSBool {
        NumberedObject object{.obj = obj};
        object.numbered = Try([&] { object.number = CosObjGetID(obj); }) == kNoError;
        static_cast<std::vector<NumberedObject>*>(into)->push_back(object);
        return true;
      },
      &found);
  // The document hands them out in number order but for those that have none.
  auto by_number = [](const NumberedObject& a, const NumberedObject& b) {
    return a.number < b.number;
  };
  if (!std::is_sorted(found.begin(), found.end(), by_number)) {
    std::stable_sort(found.begin(), found.end(), by_number);
  }
  return found;
}

// "KIND KIND-NAME " of the object, or the raised code twice.
void AppendKind(std::string& header, CosObj obj) {
  int32_t kind = 0;
  if (const KSErrorCode code = Try([&] { kind = CosObjKind(obj); })) {
    header += Code(code) + ' ' + Code(code) + ' ';
    return;
  }
  const char* name = KindName(kind);
  AppendField(header, kind);
  header += *name ? name : "-";
  header += ' ';
}

void AppendNumber(std::string& header, const NumberedObject& object) {
  uint32_t generation = 0;
  if (object.numbered) Try([&] { generation = CosObjGetGeneration(object.obj); });
  AppendField(header, object.number);
  AppendField(header, generation);
}

// What the text reads back as, in the scratch document, written with references followed.
void WriteBack(Records& records, CosDoc scratch, const std::string& text) {
  CosObj back = kCosNullObj;
  const KSErrorCode read =
      Try([&] { back = CosObjFromText(scratch, text, text[0] == '<' ? kCosDict : kCosArray); });
  std::string& header = records.Header();
  header += "back ";
  if (read != kNoError) {
    header += Code(read) + ' ' + Code(read) + ' ';
    records.Body(read, {});
    return;
  }
  AppendKind(header, back);
  std::string body;
  const KSErrorCode written = Try([&] { CosObjToText(back, body, 6, false, false, false, true); });
  records.Body(written, body);
}

int Objects(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const bool round_trip = args.Has("--round-trip");
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    Records records;
    CosDoc scratch = nullptr;
    const ScopeExit close_scratch([&] {
      if (scratch) CosDocClose(scratch);
    });
    int scratch_objects = 0;
    std::string text;
    description::CosTextScratch writing;
    const description::CosTextOptions options{.scratch = &writing};
    for (const NumberedObject& object : IndirectObjects(doc.Cos())) {
      const CosObj obj = object.obj;
      std::string& header = records.Header();
      AppendNumber(header, object);
      AppendKind(header, obj);
      text.clear();
      const KSErrorCode written = Try([&] { CosObjToText(obj, text, options); });
      records.Body(written, text);
      if (!round_trip || written != kNoError || text.empty() || (text[0] != '<' && text[0] != '['))
        continue;
      if (!scratch || ++scratch_objects == kScratchObjects) {
        if (scratch) CosDocClose(scratch);
        scratch = nullptr;
        scratch = CosDocCreate(0);
        scratch_objects = 0;
      }
      WriteBack(records, scratch, text);
    }
  });
  return ExitFor(code);
}

// The font dictionaries: those of Type Font and the descendants of Type 0 ones.
bool IsFontDict(CosValue obj, const CosObjSet& descendants) {
  if (obj.Type() != kCosDict) return false;
  return CosDict(obj).Get(atoms::Type).IsName(CosName(atoms::Font)) ||
         descendants.contains(obj.handle());
}

int Fonts(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    Records records;
    const std::vector<NumberedObject> objects = IndirectObjects(doc.Cos());
    CosObjSet descendants;
    for (const NumberedObject& object : objects) {
      Try([&] {
        const CosDict font(object.obj);
        if (font.Type() != kCosDict || !font.Get(atoms::Subtype).IsName(CosName(atoms::Type0)))
          return;
        for (const CosValue kid : font.FindArray(atoms::DescendantFonts)) {
          if (kid.IsIndirect()) descendants.insert(kid.handle());
        }
      });
    }
    std::string text;
    for (const NumberedObject& object : objects) {
      const CosObj obj = object.obj;
      bool font = false;
      Try([&] { font = IsFontDict(obj, descendants); });
      if (!font) continue;
      std::string& header = records.Header();
      AppendNumber(header, object);
      int32_t kind = 0;
      const KSErrorCode classified = Try([&] { kind = CosObjKind(obj); });
      header += (classified ? Code(classified) : std::to_string(kind)) + ' ';
      text.clear();
      const KSErrorCode described = Try([&] {
        description::CCosObj out;
        description::CPDFFont(obj).Describe(out);
        CosObjToText(out.GetCosObj(), text, 6, false, false, false, false);
      });
      records.Body(described, text);
    }
  });
  return ExitFor(code);
}

int XObject(const Arguments& args) {
  if (args.Operands().size() != 4) return kExitUsage;
  char* end = nullptr;
  const unsigned long number = std::strtoul(args.Operands()[2].c_str(), &end, 10);
  if (!end || *end || args.Operands()[2].empty() || number > UINT32_MAX) return kExitUsage;
  const StartedLibrary library;
  std::string refusal;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    const CosValue xobject = CosDocGetObjByID(doc.Cos(), static_cast<uint32_t>(number));
    const CosValue subtype = CosDict(xobject).Get(atoms::Subtype);
    if (!xobject.IsStream() ||
        !(subtype.IsName(CosName(atoms::Image)) || subtype.IsName(CosName(atoms::Form)))) {
      refusal = "object " + args.Operands()[2] + " is no image or form XObject";
      return;
    }
    description::CPDFDoc scratch;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    description::CPDFXObject* placed = nullptr;
    description::CPDFImageXObject drawn(xobject);
    placed = &drawn;
    placed->DrawOnNewPage(scratch, identity);
    if (PDDocGetNumPages(scratch.Doc()) != 1) {
      refusal = "object " + args.Operands()[2] + " has no box to draw it in";
      return;
    }
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName out = KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"),
                                             args.Operands()[3].c_str(), nullptr);
    Require(out != nullptr, kErrFileNotFound);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, out); });
    PDDocSave(scratch.Doc(), kPDSaveFull, out, disk, nullptr, nullptr);
  });
  return ExitFor(code, refusal);
}

// "A-B", both counted from 1, into zero-based first and last pages; false for a malformed range.
bool ParsePages(const std::string* text, int32_t count, int32_t& first, int32_t& last) {
  first = 0;
  last = count - 1;
  if (!text) return true;
  unsigned long a = 0, b = 0;
  char dash = 0, extra = 0;
  if (std::sscanf(text->c_str(), "%lu%c%lu%c", &a, &dash, &b, &extra) != 3 || dash != '-' ||
      a < 1 || b < a) {
    return false;
  }
  first = static_cast<int32_t>(std::min<unsigned long>(a - 1, INT32_MAX));
  last =
      static_cast<int32_t>(std::min<unsigned long>(b - 1, static_cast<unsigned long>(count - 1)));
  return true;
}

// One page's elements as one group bound to the page, each written as it is described.
void DescribePage(Records& records, PDDoc doc, int32_t number) {
  PDPage page = PDDocAcquirePage(doc, number);
  const ScopeExit release_page([&] { PDPageRelease(page); });
  PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  const ScopeExit release_content([&] { PDPageReleasePDEContent(page, nullptr); });
  const description::CPDFElementGroup group(content, page);
  // Each font's description is written once per depth, not copied into every run.
  description::CosTextStandIns stand_ins;
  const description::DescriptionRun run(&stand_ins);
  const description::CosTextOptions options{.fraction_digits = 6, .stand_ins = &stand_ins};
  std::string& text = records.Scratch();
  const std::string header = std::to_string(number + 1) + ' ';
  for (const description::CPDFElement& element : group.Elements()) {
    records.Header() += header;
    text.clear();
    const KSErrorCode code = Try([&] { element.DescribeToText(text, options); });
    stand_ins.ForgetStandIns();
    records.Body(code, text);
  }
}

// The problems that the library has logged, as warnings on standard error that begin with `where`;
// a message's place for a detail takes the entry's text.
void WarnLogged(PDDoc doc, const std::string& where) {
  for (int32_t i = 0; i < PDDocErrLogCount(doc); ++i) {
    KSErrorCode code = kNoError;
    char detail[256] = "";
    PDDocErrLogGet(doc, i, &code, detail, sizeof detail);
    char text[512] = "";
    KSGetErrorString(code, text, sizeof text);
    std::string message = text;
    if (const size_t place = message.find("%s"); place != std::string::npos) {
      message.replace(place, 2, detail);
    } else if (detail[0]) {
      message = message + " " + detail;
    }
    std::fprintf(stderr, "zolf-inspect: warning: %s%s (0x%08x)\n", where.c_str(), message.c_str(),
                 code);
  }
  PDDocErrLogClear(doc);
}

int Content(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  bool malformed = false;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    int32_t first = 0, last = 0;
    if (!ParsePages(args.Value("--pages"), PDDocGetNumPages(doc.Doc()), first, last)) {
      malformed = true;
      return;
    }
    Records records;
    WarnLogged(doc.Doc(), {});  // what opening the document met
    for (int32_t number = first; number <= last; ++number) {
      const KSErrorCode failed = Try([&] { DescribePage(records, doc.Doc(), number); });
      WarnLogged(doc.Doc(), "page " + std::to_string(number + 1) + ": ");
      if (failed) {
        std::fprintf(stderr, "zolf-inspect: warning: page %d: 0x%08x\n", number + 1, failed);
      }
    }
  });
  if (malformed) return kExitUsage;
  return ExitFor(code);
}

int Group(const Arguments& args) {
  if (args.Operands().size() != 4) return kExitUsage;
  char* end = nullptr;
  const unsigned long number = std::strtoul(args.Operands()[2].c_str(), &end, 10);
  if (!end || *end || args.Operands()[2].empty() || number < 1 || number > INT32_MAX) {
    return kExitUsage;
  }
  const StartedLibrary library;
  std::string refusal;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    if (static_cast<int64_t>(number) > PDDocGetNumPages(doc.Doc())) {
      refusal = "the document has no page " + args.Operands()[2];
      return;
    }
    PDPage page = PDDocAcquirePage(doc.Doc(), static_cast<int32_t>(number - 1));
    const ScopeExit release_page([&] { PDPageRelease(page); });
    PDEContent content = PDPageAcquirePDEContent(page, nullptr);
    const ScopeExit release_content([&] { PDPageReleasePDEContent(page, nullptr); });
    description::CPDFElementGroup group(content, page);
    description::CPDFDoc scratch;
    group.DrawToNewPage(scratch, args.Has("--outline"));
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName out = KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"),
                                             args.Operands()[3].c_str(), nullptr);
    Require(out != nullptr, kErrFileNotFound);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, out); });
    PDDocSave(scratch.Doc(), kPDSaveFull, out, disk, nullptr, nullptr);
  });
  return ExitFor(code, refusal);
}

// The annotation dictionaries of a page's Annots, in order; a page that cannot be read is warned
// of and has none.
std::vector<CosObj> PageAnnots(PDDoc doc, int32_t number) {
  std::vector<CosObj> annots;
  const KSErrorCode failed = Try([&] {
    PDPage page = PDDocAcquirePage(doc, number);
    const ScopeExit release_page([&] { PDPageRelease(page); });
    for (const CosValue annot : CosDict(PDPageGetCosObj(page)).FindArray(atoms::Annots)) {
      if (annot.IsDict()) annots.push_back(annot.handle());
    }
  });
  if (failed) std::fprintf(stderr, "zolf-inspect: warning: page %d: 0x%08x\n", number + 1, failed);
  return annots;
}

// Every annotation dictionary of every page's Annots, in order; a description is destroyed once
// written.
int Annots(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    Records records;
    std::string text;
    const int32_t pages = PDDocGetNumPages(doc.Doc());
    for (int32_t number = 0; number < pages; ++number) {
      for (const CosObj annot : PageAnnots(doc.Doc(), number)) {
        records.Header() += std::to_string(number + 1) + ' ';
        text.clear();
        CCosObjHolder described;
        const KSErrorCode written = Try([&] {
          description::CPDFAnnot(annot).DescribeNew(described.object, false);
          CosObjToText(described.object.GetCosObj(), text, 6, false, false, false, false);
        });
        records.Body(written, text);
      }
    }
  });
  return ExitFor(code);
}

// The file specifications of EmbeddedFiles in tree order, then those of file attachment
// annotations by page and in Annots order.
std::vector<CosObj> FileSpecs(PDDoc doc) {
  std::vector<CosObj> specs;
  const PDNameTree tree = PDDocGetNameTree(doc, atoms::EmbeddedFiles);
  if (PDNameTreeIsValid(tree)) {
    PDNameTreeEnum(
        tree,
        [](CosObj, CosObj value, void* into) -> KSBool {
          if (CosValue(value).IsDict()) static_cast<std::vector<CosObj>*>(into)->push_back(value);
          return true;
        },
        &specs);
  }
  const int32_t pages = PDDocGetNumPages(doc);
  for (int32_t number = 0; number < pages; ++number) {
    for (const CosObj annot : PageAnnots(doc, number)) {
      if (!CosDict(annot).HasName(atoms::Subtype, atoms::FileAttachment)) continue;
      const CosValue spec = CosDict(annot).Get(atoms::FS);
      if (spec.IsDict()) specs.push_back(spec.handle());
    }
  }
  return specs;
}

int Attachments(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    Records records;
    std::string text;
    for (const CosObj spec : FileSpecs(doc.Doc())) {
      text.clear();
      CCosObjHolder described;
      const KSErrorCode written = Try([&] {
        described.object = description::CPDFFileAttachment(spec).Describe();
        CosObjToText(described.object.GetCosObj(), text, 6, false, false, false, false);
      });
      records.Body(written, text);
    }
  });
  return ExitFor(code);
}

int Fields(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    Records records;
    std::string text;
    const CosDict catalog(CosDocGetRoot(doc.Cos()));
    for (const CosValue field : catalog.FindDict(format_names::kFormKey).FindArray(atoms::Fields)) {
      text.clear();
      CCosObjHolder described;
      const KSErrorCode written = Try([&] {
        described.object = description::CPDFKestFormField(field.handle()).Describe(false);
        CosObjToText(described.object.GetCosObj(), text, 6, false, false, false, false);
      });
      records.Body(written, text);
    }
  });
  return ExitFor(code);
}

// The MCID that kid `index` of an element names when the kid is marked content: the integer, or
// a reference's MCID (-1 when it has none). None for any other kid, or an MCID that is no integer.
std::optional<int32_t> NamedMCID(const description::CPDFStructure& element, int32_t index) {
  const CosValue k = CosDict(element.GetDictionary()).Get(atoms::K);
  const CosValue kid = k.IsArray() ? k.AsArray().Get(index) : k;
  if (kid.IsInteger()) return kid.AsInt();
  const CosDict reference = kid.AsDict();
  if (!reference || !reference.Get(atoms::Type).IsName(CosName(atoms::MCR))) return std::nullopt;
  const CosValue mcid = reference.Get(atoms::MCID);
  if (mcid.IsNull()) return -1;
  return mcid.IsInteger() ? mcid.AsInt() : std::nullopt;
}

// One record for the node and, depth first, for each of its kids; the descriptions go into
// `scratch`, so the file's document gets no new objects. `met` holds the elements already
// described: a damaged tree that lists an element again, below or beside itself, is walked once.
void DescribeNode(Records& records, CosDoc scratch, const description::CPDFStructure& node,
                  int depth, std::unordered_set<uint32_t>& met) {
  std::string type, display, text;
  CCosObjHolder described;
  // A node whose texts cannot be read (an element without a type) gets a record of the code, and
  // the walk goes on.
  const KSErrorCode written = Try([&] {
    node.GetTypeText().GetUTF8(type);
    node.GetDisplayText().GetUTF8(display);
    described.object = CosNewDict(scratch, false, 10);
    node.Describe(description::CCosDict(described.object.GetCosObj()));
    CosObjToText(described.object.GetCosObj(), text, 6, false, false, false, false);
  });
  std::string& out = records.Header();
  out += std::to_string(depth) + ' ' + std::to_string(node.GetNodeKind()) + ' ' +
         std::to_string(type.size()) + ' ' + std::to_string(display.size()) + ' ' +
         (written ? Code(written) : std::to_string(text.size())) + '\n';
  out += type;
  out += display;
  if (!written) out += text;
  out += '\n';
  if (out.size() >= kFlushBytes) records.Flush();
  if (depth >= limits::kStructureClimbDepth) return;
  int32_t kids = 0;
  if (const KSErrorCode failed = Try([&] { kids = node.GetNumKids(); })) {
    std::fprintf(stderr, "zolf-inspect: warning: kids at depth %d: 0x%08x\n", depth, failed);
  }
  for (int32_t i = 0; i < kids; ++i) {
    std::shared_ptr<description::CPDFStructure> kid;
    const KSErrorCode failed = Try([&] { kid = node.GetKid(i); });
    if (failed) {
      std::fprintf(stderr, "zolf-inspect: warning: kid %d at depth %d: 0x%08x\n", i, depth, failed);
    }
    if (!kid && node.GetNodeKind() == description::CPDFStructure::kElement) {
      // Marked content that the page's content lacks, or that names no page, is no node; the
      // record still gives the MCID that the file names.
      std::optional<int32_t> mcid;
      Try([&] { mcid = NamedMCID(node, i); });
      if (mcid) {
        const description::CPDFStructureContent named(node.GetDocument(), node.GetDictionary(),
                                                      *mcid, kCosNullObj);
        DescribeNode(records, scratch, named, depth + 1, met);
      }
    }
    if (!kid) continue;
    const CosObj dict = kid->GetDictionary();
    if (kid->GetNodeKind() == description::CPDFStructure::kElement && CosObjIsIndirect(dict) &&
        !met.insert(CosObjGetID(dict)).second) {
      continue;
    }
    DescribeNode(records, scratch, *kid, depth + 1, met);
  }
}

int Structure(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode code = Try([&] {
    const OpenDocument doc(args.Operands()[1], args.Value("--password"));
    description::CPDFDoc scratch;
    Records records;
    const description::CPDFStructureRoot root(doc.Doc());
    std::unordered_set<uint32_t> met;
    DescribeNode(records, PDDocGetCosDoc(scratch.Doc()), root, 0, met);
  });
  return ExitFor(code);
}

}  // namespace

int RunDescribe(const std::vector<std::string>& words) {
  if (words.empty()) return kExitUsage;
  const std::string& command = words[0];
  const Arguments args(words, {"--round-trip", "--outline"}, {"--password", "--pages"});
  if (!args.Valid()) return kExitUsage;
  try {
    if (command == "objects") return Objects(args);
    if (command == "fonts") return Fonts(args);
    if (command == "xobject") return XObject(args);
    if (command == "content") return Content(args);
    if (command == "group") return Group(args);

    if (command == "annots") return Annots(args);
    if (command == "attachments") return Attachments(args);
    if (command == "fields") return Fields(args);
    if (command == "structure") return Structure(args);
  } catch (const CommandError& error) {
    ReportFailure(error.text);
    return kExitFailed;
  }
  return kExitUsage;
}

}  // namespace zolf::inspect
