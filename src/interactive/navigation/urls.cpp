// Enumerating and rewriting the addresses in a document's actions.
#include <algorithm>

#include "document/document.h"
#include "document/pages/page.h"
#include "interactive/navigation/outline.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "zolf/annot.h"
#include "zolf/url.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int32_t kBufferSize = 2048;

using Ask = FunctionRef<int32_t(const char* url, char* buffer, KSBool* changed)>;

bool NamesPdfFile(std::string_view address) {
  constexpr std::string_view kExtension = ".pdf";
  return address.size() > kExtension.size() && address.ends_with(kExtension);
}

CosArray NewRemoteDestination(CosDoc doc, const PDURLRichInfo& info) {
  if (info.namedDest != KSAtomNull) return CosArray::New(doc, {CosValue::Name(info.namedDest)});
  const auto view = [&](KSAtom fit, std::initializer_list<KSFixed> parameters) {
    const CosArray dest = CosArray::New(doc, {CosValue::Int(info.pageNum), CosValue::Name(fit)});
    for (const KSFixed value : parameters) dest.Append(CosValue::Real(KSFixedToDouble(value)));
    return dest;
  };
  switch (info.fitType) {
    case atoms::FitH:
    case atoms::FitBH:
      return view(info.fitType, {info.top});
    case atoms::FitV:
    case atoms::FitBV:
      return view(info.fitType, {info.left});
    case atoms::FitR:
      return view(atoms::FitR, {info.left, info.bottom, info.right, info.top});
    case atoms::XYZ:
      return view(atoms::XYZ, {info.left, info.top, info.zoom});
    case atoms::FitB:
      return view(atoms::FitB, {});
    default:
      return view(atoms::Fit, {});
  }
}

void ResetDestination(PDURLRichInfo& info) {
  info.pageNum = 0;
  info.fitType = info.namedDest = KSAtomNull;
  info.zoom = kKSFixedOne;
}

class UrlEnumerator {
 public:
  UrlEnumerator(PDDoc doc, PDURLRichInfo& info, bool extended, Ask ask)
      : doc_(&Checked(doc)), info_(info), extended_(extended), ask_(ask) {}

  void Run() {
    info_.doc = doc_;
    info_.page = nullptr;
    info_.annot = info_.action = kCosNullObj;
    for (OutlineWalker walker(FindBookmarkRoot(doc_)); walker.Next();) {
      if (!walker.is_leaving()) continue;
      info_.bookmark = walker.item();
      VisitChain(PDBookmarkGetAction(walker.item()));
    }
    info_.bookmark = kCosNullObj;
    for (int32_t number = 0; number < PDDocGetNumPages(doc_); ++number) {
      const SmartPDPage page(doc_, number);
      const ScopedValue current(info_.page, page.get());
      for (const CosDict annot : page->dict.FindArray(atoms::Annots)) {
        if (PDAnnotIsValid(annot)) VisitAnnot(annot);
      }
    }
  }

 private:
  void VisitAnnot(CosDict annot) {
    info_.annot = annot;
    info_.action = kCosNullObj;
    for (const char* event : {"E", "X", "D", "U", "Fo", "Bl"}) {
      VisitChain(annot.FindDict(atoms::AA).Get(event));
    }
    const CosDict action = annot.FindDict(atoms::A);
    switch (annot.FindName(atoms::Subtype).value_or(KSAtomNull)) {
      case atoms::Link:
        VisitChain(action);
        return VisitChain(annot.Get(atoms::PA));
      case atoms::Movie:
      case atoms::Widget:
        return VisitFileSpec(action.Get(atoms::F));
      case atoms::Screen: {
        // The data of the rendition's clip is a file specification (ISO 32000-1, 13.2.4.2), but
        // some files have it one level further down.
        const CosDict data = action.FindDict(atoms::R).FindDict(atoms::C).FindDict(atoms::D);
        VisitFileSpec(data);
        return VisitFileSpec(data.Get(atoms::F));
      }
      case atoms::FileAttachment:
        return VisitFileSpec(annot.Get(atoms::FS));
      default:
        return;
    }
  }

  void VisitChain(CosDict first) {
    CosObjSet seen;
    VisitAction(first, seen, 0);
  }

  void VisitAction(CosDict action, CosObjSet& seen, size_t depth) {
    if (!action.Has(atoms::S) || depth > limits::kActionChainDepth) return;
    if (!seen.insert(action).second) return;
    info_.action = action;
    const KSAtom subtype = PDActionGetSubtype(action);
    if (subtype == atoms::GoToR) {
      VisitRemoteLink(action);
    } else {
      VisitFileSpec(action.Get(atoms::F));
    }
    for (const CosValue next : action.FindArray(atoms::Next)) VisitAction(next, seen, depth + 1);
    VisitAction(action.FindDict(atoms::Next), seen, depth + 1);
    info_.action = action;
    if (subtype == atoms::URI) VisitWebLink(action);
  }

  void VisitFileSpec(CosDict spec) {
    if (!spec.HasName(atoms::FS, atoms::URL)) return;
    if (const auto address = NewAddress(spec.Get(atoms::F))) spec.PutString(atoms::F, *address);
  }

  void VisitRemoteLink(CosDict action) {
    const CosDict spec = action.FindDict(atoms::F);
    const std::optional<String> address = NewAddress(spec.Get(atoms::F));
    if (!address) return;
    if (NamesPdfFile(*address)) {
      spec.PutString(atoms::F, *address);
      // Readers would prefer the old name in its Unicode form.
      return spec.Remove(atoms::UF);
    }
    action.PutString(atoms::URI, *address);
    action.PutName(atoms::S, atoms::URI);
    for (const KSAtom key : {atoms::F, atoms::D, atoms::NewWindow}) action.Remove(key);
  }

  void VisitWebLink(CosDict action) {
    if (extended_) ResetDestination(info_);
    const std::optional<String> address = NewAddress(action.Get(atoms::URI));
    if (!address) return;
    if (!NamesPdfFile(*address)) return action.PutString(atoms::URI, *address);

    PDURLRichInfo target = info_;
    if (!extended_) ResetDestination(target);
    const CosDict spec = CosDict::New(doc_->cos, CosKind::kIndirect);
    spec.PutString(atoms::F, *address);
    action.Put(atoms::F, spec);
    action.Put(atoms::D, NewRemoteDestination(doc_->cos, target));
    action.PutName(atoms::S, atoms::GoToR);
    for (const KSAtom key : {atoms::URI, atoms::IsMap}) action.Remove(key);
  }

  // Nothing if `current` is no string, or the caller keeps it.
  std::optional<String> NewAddress(CosValue current) const {
    if (!current.IsString()) return std::nullopt;
    const String url(current.AsString()->substr(0, kBufferSize - 1));
    char buffer[kBufferSize] = {};
    KSBool changed = false;
    const int32_t length = ask_(url.c_str(), buffer, &changed);
    if (!changed) return std::nullopt;
    Require(length >= 0 && length <= kBufferSize);
    return String(buffer, length);
  }

  const PDDoc doc_;
  PDURLRichInfo& info_;
  const bool extended_;
  const Ask ask_;
};

}  // namespace
}  // namespace zolf

void PDDocEnumURL(PDDoc doc, PDURLProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    const auto ask = [&](const char* url, char* buffer, KSBool* changed) {
      return proc(url, buffer, kBufferSize, changed, client_data);
    };
    PDURLRichInfo info = {};
    UrlEnumerator(doc, info, /*extended=*/false, ask).Run();
  });
}

void PDDocEnumURLRich(PDDoc doc, PDURLRichProc proc, PDURLRichInfo* info, void* client_data) {
  PDDocEnumURLRichEx(doc, proc, info, client_data, /*extended=*/false);
}

void PDDocEnumURLRichEx(PDDoc doc, PDURLRichProc proc, PDURLRichInfo* info, void* client_data,
                        KSBool extended) {
  Guard([&] {
    Require(proc && info);
    const auto ask = [&](const char* url, char* buffer, KSBool* changed) {
      return proc(url, buffer, kBufferSize, changed, info, client_data);
    };
    UrlEnumerator(doc, *info, extended, ask).Run();
  });
}
