// Whether a document suits the reflowed view: who made it, what kind of document it is, its size,
// security, writing direction and language, page sizes, annotations and layers. With a cabinet
// the run also reports what it found, and may run every check to collect every reason.

#include <cstring>
#include <string>
#include <string_view>

#include "attachments/file_system/containing.h"
#include "cos/objects/views.h"
#include "document/pages/geometry.h"
#include "dynamic_view/reflow/classify.h"
#include "fonts/font.h"
#include "fonts/translation.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/geometry/fixed_geometry.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/cabinet.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/file.h"
#include "zolf/file_spec.h"
#include "zolf/font.h"
#include "zolf/layer_context.h"
#include "zolf/layers.h"
#include "zolf/memory.h"
#include "zolf/metadata.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/security.h"

namespace zolf::dynamic_view::reflow {
namespace {

using namespace format_names;

// Judges a document by a run of tests that collect their reasons in a bit mask. DVQualifyDocument
// builds a Qualifier, whose Run deals with the opt-out flag and the override entry, reads the page
// count and file size, and then lets RunChecks call the tests in a fixed order. A failing test
// goes through Fail, which records its bit and says whether the run goes on. Findings go to the
// cabinet along the way, so the order also decides what a run that stops early has reported.
// DVIsScannedDocument and DVClassifyProducer reach two of the same helpers directly.
enum Reason : uint32_t {
  kProducer = 1,
  kSecurity = 2,
  kDocumentType = 4,
  kFileSize = 8,
  kPageCount = 16,
  kPageSize = 32,
  kContent = 64,
  kLanguage = 128,
};

// Exactly 15 pages still pass. The same number bounds the pages that AnnotationsPass opens.
constexpr int32_t kMaxPages = 15;
// The size test uses >=, so 2000000 bytes fail and 1999999 pass.
constexpr uint64_t kMaxFileSize = 2000000;
constexpr int32_t kSizedPages = 5;
constexpr int32_t kScannedPages = 10;
constexpr size_t kMaxLanguage = 1999;

std::string Utf8(KSText text) {
  const auto bytes = Utf8Of(text);
  return std::string(bytes.begin(), bytes.end());
}

// Takes a text that the caller owns.
std::string Adopt(KSText text) {
  if (!text) return {};
  // Runs on leaving the scope, so the text is released even when the conversion throws.
  const ScopeExit free([&] { KSTextDestroy(text); });
  return Utf8(text);
}

// A string_view need not end in a zero byte, so the copy gets its own. It comes from KSmalloc and
// is not freed here, as the cabinet is left holding it.
void PutString(KSCab cab, const char* key, std::string_view value) {
  char* copy = static_cast<char*>(KSmalloc(value.size() + 1));
  std::memcpy(copy, value.data(), value.size());
  copy[value.size()] = '\0';
  KSCabPutString(cab, key, copy);
}

std::string InfoEntry(PDDoc doc, const char* key) {
  const TextPtr name = TextFromUtf8(key);
  const TextPtr value = TextFromUtf8("");
  PDDocGetInfoKSText(doc, name.get(), value.get());
  return Utf8(value.get());
}

std::string XmpProperty(PDDoc doc, const char* name_space, const char* path) {
  const TextPtr space = TextFromUtf8(name_space);
  const TextPtr where = TextFromUtf8(path);
  return Adopt(PDDocGetXAPMetadataProperty(doc, space.get(), where.get()));
}

// The last item of the XMP creator array; empty without one.
std::string LastXmpCreator(PDDoc doc) {
  const TextPtr space = TextFromUtf8(kDublinCoreNamespace);
  const TextPtr array = TextFromUtf8("dc:creator");
  const int32_t count = PDDocCountXAPMetadataArrayItems(doc, space.get(), array.get());
  if (count < 1) return {};
  // Items are numbered from 1, so the count itself names the last one.
  return Adopt(PDDocGetXAPMetadataArrayItem(doc, space.get(), array.get(), count));
}

CosObj Catalog(PDDoc doc) { return CosDocGetRoot(PDDocGetCosDoc(doc)); }

// Gives the null object for anything that is not a dictionary, so lookups can be nested without
// testing every level: a missing outer entry makes the inner ones null too.
CosObj DictEntry(CosObj dict, const char* key) {
  if (CosObjGetType(dict) != kCosDict) return CosNewNull();
  return CosDictGetKeyString(dict, key);
}

// The length comes from the string object, so zero bytes inside the value, as in UTF-16 text, are
// kept.
std::string StringEntry(CosObj dict, const char* key) {
  const CosObj value = DictEntry(dict, key);
  if (CosObjGetType(value) != kCosString) return {};
  int32_t length = 0;
  const char* bytes = CosStringValue(value, &length);
  return std::string(bytes, static_cast<size_t>(length));
}

bool RefusesProcessing(PDDoc doc) {
  const CosObj flag = DictEntry(DictEntry(Catalog(doc), "VRNL_FT"), "DoNotProcess");
  return CosObjGetType(flag) == kCosBoolean && CosBooleanValue(flag);
}

// A form dictionary alone is not enough. It needs at least one entry in "Fields", or an "XFA"
// entry that is an array or a stream.
bool HasForm(PDDoc doc) {
  const CosObj form = DictEntry(Catalog(doc), kFormKey);
  const CosObj fields = DictEntry(form, "Fields");
  if (CosObjGetType(fields) == kCosArray && CosArrayLength(fields) > 0) return true;
  const CosType xfa = CosObjGetType(DictEntry(form, "XFA"));
  return xfa == kCosArray || xfa == kCosStream;
}

// A page, released when the holder goes.
class HeldPage {
 public:
  // Null when the page cannot be acquired.
  HeldPage(PDDoc doc, int32_t number) {
    if (Try([&] { page_ = PDDocAcquirePage(doc, number); }) != kNoError) page_ = nullptr;
  }
  ~HeldPage() {
    // Try keeps a failing release from leaving the destructor, where an exception would end the
    // program.
    if (page_) Try([&] { PDPageRelease(page_); });
  }
  // A copy would release the same page a second time.
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
  PDPage get() const { return page_; }

 private:
  PDPage page_ = nullptr;
};

bool ContentLooksScanned(PDEContent content, int depth);

bool ElementLooksScanned(PDEElement element, int depth) {
  const auto object = reinterpret_cast<PDEObject>(element);
  switch (PDEObjectGetType(object)) {
    case kPDEText: {
      const auto text = reinterpret_cast<PDEText>(element);
      const int32_t runs = PDETextGetNumRuns(text);
      if (runs < 1) return false;
      for (int32_t i = 0; i < runs; ++i) {
        PDETextState state{};
        PDETextGetTextState(text, kPDETextByRun, i, &state, sizeof state);
        // Render mode 3 paints nothing, which is how recognised text is laid over a page image. A
        // single run in another mode makes this ordinary text.
        if (state.render_mode != 3) return false;
      }
      return true;
    }
    case kPDEPath:
    case kPDEImage:
      return true;
    case kPDEContainer:
      // The limit ends the recursion on deep nesting: a container met at depth 64 counts as not
      // scanned. An empty container fails too, because ContentLooksScanned wants at least one
      // element.
      return depth < 64 &&
             ContentLooksScanned(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)),
                                 depth + 1);
    default:
      return false;
  }
}

// Only invisible text, paths, images and containers of them, and at least one element.
bool ContentLooksScanned(PDEContent content, int depth) {
  if (!content) return false;
  bool seen = false;
  const int32_t count = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < count; ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (!element) continue;
    if (!ElementLooksScanned(element, depth)) return false;
    seen = true;
  }
  return seen;
}

// Its address identifies the holder of the page content, so acquire and release must pass the same
// one. The value is not used.
int kContentClient;

bool PageLooksScanned(PDDoc doc, int32_t number) {
  const HeldPage page(doc, number);
  if (!page.get()) return false;
  // Content that cannot be read is no scan.
  bool scanned = false;
  Try([&] {
    const PDEContent content = PDPageAcquirePDEContent(page.get(), &kContentClient);
    // Set up after the acquire, so a failed acquire is not followed by a release. It runs before
    // `page` goes out of scope, so the content is given back while the page is still held.
    const ScopeExit release([&] { PDPageReleasePDEContent(page.get(), &kContentClient); });
    scanned = ContentLooksScanned(content, 0);
  });
  return scanned;
}

// A negative limit checks every page.
bool IsScanned(PDDoc doc, bool form_test, int32_t limit) {
  if (form_test && HasForm(doc)) return false;
  if (InfoEntry(doc, "Producer").ends_with("with Brindle")) return true;
  const int32_t pages = PDDocGetNumPages(doc);
  // A limit of 10 gives 4 for a document of 4 pages and 10 for one of 30; a limit of -1 gives 30
  // for the latter. Without pages the answer must be no here, since the loop below would end in
  // yes.
  const int32_t checked = limit < 0 || limit >= pages ? pages : limit;
  if (checked < 1) return false;
  for (int32_t i = 0; i < checked; ++i) {
    if (!PageLooksScanned(doc, i)) return false;
  }
  return true;
}

// Holds the state of one run. Run fills pages_ and size_ before RunChecks reads them, and reasons_
// is not reset, so an instance serves a single call to Run.
class Qualifier {
 public:
  Qualifier(PDDoc doc, KSCab cab) : doc_(doc), cab_(cab) {}

  bool Run() {
    // Tested before the override below, so a document that opts out is refused even when it also
    // has a "Pass_DV_Qualifier" entry.
    if (RefusesProcessing(doc_)) {
      if (cab_) {
        KSCabPutUns(cab_, "Reason", kProducer);
        PutString(cab_, "Creator", "NA");
        PutString(cab_, "Producer", "NA");
        PutString(cab_, "CreatorSubDetail", "DoNotProcess");
      }
      return false;
    }
    // Any non-empty value forces the result. The checks still run and report their findings, but
    // "Reason" is then 0 and the result true.
    forced_ = !InfoEntry(doc_, "Pass_DV_Qualifier").empty();
    if (forced_ && cab_) KSCabPutBool(cab_, "force_qualify", true);
    pages_ = PDDocGetNumPages(doc_);
    const KSFile file = PDDocGetFile(doc_);
    // Without a file the size stays 0, which passes the size test.
    size_ = file ? static_cast<uint64_t>(KSFileGetEOF64(file)) : 0;
    // Going on after a failure takes a cabinet with "CollectAnalytics" set; otherwise the first
    // failure ends the run.
    stop_at_first_ = !(cab_ && KSCabGetBool(cab_, "CollectAnalytics", false));
    RunChecks();
    if (cab_) KSCabPutUns(cab_, "Reason", forced_ ? 0 : reasons_);
    return forced_ || reasons_ == 0;
  }

 private:
  // False when the run ends here.
  bool Fail(uint32_t reason) {
    reasons_ |= reason;
    return !stop_at_first_;
  }

  // Each line reads: if the test fails and Fail says to stop, leave. Take 20 pages of an
  // unsuitable size and no other failure: a run that stops early ends with kPageCount, 16, while a
  // collecting one goes on to 16 | 32 = 48.
  void RunChecks() {
    if (!ProducerPasses() && !Fail(kProducer)) return;
    if (!DocumentTypePasses() && !Fail(kDocumentType)) return;
    // Written before its test, so the number is in the cabinet even when that test ends the run.
    // The same holds for "DocumentSize".
    if (cab_) KSCabPutInt(cab_, "PageCount", pages_);
    if (pages_ > kMaxPages && !Fail(kPageCount)) return;
    if (cab_) KSCabPutUns64(cab_, "DocumentSize", size_);
    if (size_ >= kMaxFileSize && !Fail(kFileSize)) return;
    if (PDDocGetSecurityData(doc_) && !Fail(kSecurity)) return;
    if (PDDocIsSigned(doc_) && !Fail(kSecurity)) return;
    if (!DirectionPasses() && !Fail(kLanguage)) return;
    if (!PageSizePasses() && !Fail(kPageSize)) return;
    if (!AnnotationsPass() && !Fail(kContent)) return;
    // Annotations and layers share the kContent bit and the cabinet key "Content". Testing layers
    // after an annotation failure could replace the finding already stored there.
    if (!(reasons_ & kContent) && !LayersPass()) Fail(kContent);
  }

  // Passes when no category is found. The Info entries are tried first, then the XMP tool and
  // producer, then the last XMP creator by itself. The pair reported goes with the lookup that
  // matched, or is the Info pair when none did.
  bool ProducerPasses() {
    std::string creator = InfoEntry(doc_, "Creator");
    std::string producer = InfoEntry(doc_, "Producer");
    const char* category = ClassifyProducer(creator, producer);
    if (!category) {
      const std::string tool = XmpProperty(doc_, kXmpBasicNamespace, "xmp:CreatorTool");
      const std::string xmp_producer = XmpProperty(doc_, kPdfSchemaNamespace, "pdf:Producer");
      if ((category = ClassifyProducer(tool, xmp_producer))) {
        creator = tool, producer = xmp_producer;
      } else {
        const std::string last = LastXmpCreator(doc_);
        if ((category = ClassifyProducer(last, ""))) creator = last, producer = xmp_producer;
      }
    }
    if (cab_) {
      PutString(cab_, "Creator", creator);
      PutString(cab_, "Producer", producer);
      if (category) PutString(cab_, "CreatorSubDetail", category);
    }
    return category == nullptr;
  }

  bool DocumentTypePasses() {
    const char* type = DocumentType();
    if (type && cab_) PutString(cab_, "Type", type);
    return type == nullptr;
  }

  // The first match names the type, so the order counts: a portfolio that also has form fields is
  // a "Portfolio". The scan test, which may have to open pages, comes last.
  const char* DocumentType() {
    const PDDoc outermost = PDDocGetOutermostPortfolio(doc_);
    if (outermost && PDCollectionIsHiddenSingleFile(outermost)) return "PageZero";
    const CosObj catalog = Catalog(doc_);
    if (CosObjGetType(DictEntry(catalog, "Collection")) == kCosDict) return "Portfolio";
    if (IsComparison(catalog)) return "CompareDoc";
    if (HasForm(doc_)) return "FormWithFields";
    // HasForm has just answered no, so the form test inside IsScanned is switched off.
    if (IsScanned(doc_, false, kScannedPages)) return "Scanned";
    return nullptr;
  }

  // Once the owner matches and "Master" is present, a "Master" that gives no valid file
  // specification raises kErrBadFileSpec out of the whole run instead of answering no.
  static bool IsComparison(CosObj catalog) {
    const CosObj info =
        DictEntry(DictEntry(DictEntry(catalog, "PieceInfo"), "ComparePDF"), "Private");
    if (StringEntry(info, "Owner") != "Varnel") return false;
    const CosObj master = DictEntry(info, "Master");
    if (CosObjGetType(master) == kCosNull) return false;
    PDFileSpec spec = 0;
    if (Try([&] { spec = PDFileSpecFromCosObj(master); }) != kNoError || !spec ||
        !PDFileSpecIsValid(spec))
      KSRaise(kErrBadFileSpec);
    return true;
  }

  // The first finding wins: the document's own direction, then the fonts of the first page, then
  // the language. A later source is not asked once an earlier one has answered.
  bool DirectionPasses() {
    const char* finding = nullptr;
    if (!PDDocIsLeftToRight(doc_)) {
      finding = "R2L";
    } else if (pages_ > 0) {
      finding = FirstPageFontDirection();
    }
    if (!finding) finding = LanguageFinding();
    if (finding && cab_) PutString(cab_, "Language", finding);
    return finding == nullptr;
  }

  // Returning false from the callback ends the enumeration, so the first font that is Arabic,
  // Hebrew or vertical decides. Writing mode 1 is vertical in PDF fonts.
  const char* FirstPageFontDirection() {
    struct Found {
      const char* word = nullptr;
    } found;
    auto proc = [](PDFont font, PDFontEnumInfo*, void* data) -> KSBool {
      auto* out = static_cast<Found*>(data);
      const KSScript script = PDFontGetScript(font);
      if (script == kKSScriptArabic || script == kKSScriptHebrew) {
        out->word = "R2L";
      } else if (PDFontGetWMode(font) == 1) {
        out->word = "Vertical";
      }
      return out->word == nullptr;
    };
    PDDocEnumFonts(doc_, 0, 0, proc, &found, nullptr, nullptr);
    return found.word;
  }

  // A missing or unknown language passes. Others are matched by prefix once ASCII letters are
  // lowered: "en-US" becomes "en-us" and passes by "en", while "pl-PL" matches no entry and gives
  // "NonTier1Or2".
  const char* LanguageFinding() {
    std::string language = StringEntry(Catalog(doc_), "Lang");
    if (language.size() > kMaxLanguage) language.resize(kMaxLanguage);
    if (!language.empty()) {
      const TextPtr text = TextFromPdfString(language);
      language = Utf8(text.get());
    }
    for (char& c : language) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (language.empty() || language.find("unknown") != std::string::npos) return nullptr;
    for (const char* tier :
         {"fr", "de", "ja", "en", "es", "it", "pt", "nl", "da", "sv", "nb", "nn", "fi", "zh"}) {
      if (language.starts_with(tier)) return nullptr;
    }
    return "NonTier1Or2";
  }

  // One suitable page among the first five is enough. Sides are in inches of 72 units: 612 by 792
  // is 8.5 by 11 with a ratio of 0.77 and passes, while 4 by 13 inches has a ratio of 0.31 and
  // fails. When none passes, the cabinet gets the size of the last page measured, or zeros if no
  // page could be acquired.
  bool PageSizePasses() {
    float width = 0, height = 0;
    const int32_t count = pages_ < kSizedPages ? pages_ : kSizedPages;
    for (int32_t i = 0; i < count; ++i) {
      const HeldPage page(doc_, i);
      if (!page.get()) continue;
      // The page's own box: the page's geometry replaces it with the crop box when that is
      // out of range, which says nothing of the paper's size.
      KSFixedRect box{};
      const auto own = PDGetInheritedRect(CosDict(PDPageGetCosObj(page.get())), atoms::MediaBox);
      if (own) {
        // A PDF rectangle may give its corners in either order; normalizing keeps the sides from
        // coming out negative.
        box = KSFixedRectNormalizedCopy(*own);
      } else {
        PDPageGetMediaBox(page.get(), &box);
      }
      // Each side apart: a difference of two 16.16 values can overflow them.
      width = static_cast<float>((box.right / 65536.0 - box.left / 65536.0) / 72.0);
      height = static_cast<float>((box.top / 65536.0 - box.bottom / 65536.0) / 72.0);
      const float longer = width > height ? width : height;
      const float shorter = width > height ? height : width;
      if (longer > 0 && longer <= 17 && shorter >= 4 && longer >= 6 && shorter / longer >= 1.0 / 3)
        return true;
    }
    if (cab_) {
      KSCabPutDouble(cab_, "PageWidth", width);
      KSCabPutDouble(cab_, "PageHeight", height);
    }
    return false;
  }

  // The first annotation of a listed subtype fails the document. Pages that cannot be acquired and
  // annotations that are not valid are passed over.
  bool AnnotationsPass() {
    // By name: an atom's number holds only for one start of the library.
    static constexpr std::string_view kMoving[] = {"Movie",  "Sound", "Widget",    "TrapNet",
                                                   "Screen", "3D",    "RichMedia", "Redact"};
    const int32_t count = pages_ < kMaxPages ? pages_ : kMaxPages;
    for (int32_t i = 0; i < count; ++i) {
      const HeldPage page(doc_, i);
      if (!page.get()) continue;
      const int32_t annots = PDPageGetNumAnnots(page.get());
      for (int32_t a = 0; a < annots; ++a) {
        const PDAnnot annot = PDPageGetAnnot(page.get(), a);
        if (!PDAnnotIsValid(annot)) continue;
        const KSAtom subtype = PDAnnotGetSubtype(annot);
        const char* name = subtype == KSAtomNull ? nullptr : KSAtomGetString(subtype);
        if (!name) continue;
        for (const std::string_view moving : kMoving) {
          if (name != moving) continue;
          if (cab_) {
            const KSCab content = KSCabNew();
            KSCabPutUns64(content, "Annot", subtype);
            KSCabPutCab(cab_, "Content", content);
          }
          return false;
        }
      }
    }
    return true;
  }

  // One optional content group that is off in the document's context fails the test, and the
  // callback then returns false to end the enumeration. A document without a context passes.
  bool LayersPass() {
    const PDOCContext context = PDDocGetOCContext(doc_);
    if (!context) return true;
    struct Search {
      PDOCContext context;
      bool off = false;
    } search{context};
    PDDocEnumOCGs(
        doc_,
        [](PDOCG group, void* data) -> KSBool {
          auto* s = static_cast<Search*>(data);
          s->off = !PDOCGGetCurrentState(group, s->context);
          return !s->off;
        },
        &search);
    if (search.off && cab_) PutString(cab_, "Content", "OCGs");
    return !search.off;
  }

  PDDoc doc_;
  // May be null, so a write to it needs a test first.
  KSCab cab_;
  bool forced_ = false;
  bool stop_at_first_ = true;
  int32_t pages_ = 0;
  uint64_t size_ = 0;
  uint32_t reasons_ = 0;
};

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;
using namespace zolf::format_names;

KSBool DVQualifyDocument(PDDoc doc, KSCab cab) {
  return Guard([&]() -> KSBool {
    if (!doc) return false;
    return Qualifier(doc, cab).Run();
  });
}

// Unlike the scan check in the qualifier, this one rules out forms first and goes through every
// page.
KSBool DVIsScannedDocument(PDDoc doc) {
  return Guard([&]() -> KSBool { return doc && IsScanned(doc, true, -1); });
}

// A null creator or producer counts as empty. The result says whether a category was found;
// `category` is written only then, and may be null when just the answer is wanted.
KSBool DVClassifyProducer(KSText creator, KSText producer, KSText category) {
  return Guard([&]() -> KSBool {
    const char* word = ClassifyProducer(creator ? Utf8(creator) : std::string(),
                                        producer ? Utf8(producer) : std::string());
    if (!word) return false;
    if (category) KSTextSetUnicode(category, word, kKSUTF8);
    return true;
  });
}
