/*
 * Turns paths into file specifications and specifications back into paths. Both ways first settle
 * the document's home file system, then ask a registered handler, and build the result from the
 * file's name if there is none; on the way back, also if the handler finds no path. Handlers are
 * kept in a list for each thread, under a name and a file system. A specification without an FS
 * entry counts as being on the home file system, and reading and writing both depend on that.
 */
#include "document/file_spec.h"

#include <algorithm>
#include <cstddef>

#include "cos/reading/document_file.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "io/files/file.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

// One registration. The caller's record is kept by pointer and read again at each call of Procs,
// so it must live as long as the registration.
struct Handler {
  // The caller's record, with null for the members that it is too short to have.
  PDFileSpecHandlerProcs Procs() const {
    // A member is there when the size reaches past its first byte.
    PDFileSpecHandlerProcs procs = {};
    procs.size = record->size;
    // For a member at offset 8, a size of 9 is enough and a size of 8 is not. Nothing past the
    // stated size is read, so callers with a shorter record still work.
    const auto covers = [&](size_t offset) { return record->size > offset; };
    if (covers(offsetof(PDFileSpecHandlerProcs, newFromPathProc))) {
      procs.newFromPathProc = record->newFromPathProc;
    }
    if (covers(offsetof(PDFileSpecHandlerProcs, acquirePathProc))) {
      procs.acquirePathProc = record->acquirePathProc;
    }
    if (covers(offsetof(PDFileSpecHandlerProcs, fileSys))) procs.fileSys = record->fileSys;
    return procs;
  }

  KSAtom name;
  KSFileSys file_sys;
  const PDFileSpecHandlerProcs* record;
  void* client_data;
};

struct Handlers {
  static constexpr Layer kLayer = Layer::kDocument;

  Vector<Handler> list;
};

// Returns a copy, so the handler stays usable if its own procedure registers another and the list
// moves. Registration keeps the pair of file system and name unique, so the first match is the
// only one.
std::optional<Handler> FindHandler(KSFileSys file_sys, KSAtom name) {
  for (const Handler& handler : ThreadSlot<Handlers>().list) {
    if (handler.file_sys == file_sys && handler.name == name) return handler;
  }
  return std::nullopt;
}

// The one that documents of `home` have for `name`, or else the target file system's own.
std::optional<Handler> ChooseHandler(KSFileSys home, KSAtom name, KSFileSys target) {
  // The name is looked up under the home file system first. The fallback ignores that name and
  // takes what the target registered under its own, as PDRegisterFileSpecHandler does.
  const std::optional<Handler> handler = FindHandler(home, name);
  return handler ? handler : FindHandler(target, KSFileSysGetFileSysName(target));
}

// A document opened from an embedded file resolves against the file that holds it.
KSFileSys HomeFileSys(PDDoc doc) {
  const KSFile file = doc ? PDDocGetFile(doc) : nullptr;
  // No document, or one without a file, counts as being on the default file system.
  if (!file) return KSGetDefaultFileSys();
  const KSFileSys own = KSFileGetFileSys(file);
  // The hook may be unset, and it may answer null; in both cases the file system of embedded files
  // itself is the home.
  if (document_hooks::attachment_container_file_sys &&
      own == KSFileGetFileSysByName(atoms::FileAttachment)) {
    const PathName path = PathName::Of(file);
    if (const KSFileSys holder =
            document_hooks::attachment_container_file_sys(own, path.GetKSPathName())) {
      return holder;
    }
  }
  return own;
}

// A name as it stands in the specification. The bytes are a view of the string object there and
// must not be used after it changes.
struct FileName {
  std::string_view bytes;
  bool is_pdf_text = false;  // and not in the host's encoding
};

// Picks one name in a fixed order: a plain string is the name itself; then, without FS, the key
// called after the home file system; then UF, if allowed; then F. With F and UF but no FS, a
// caller that does not prefer Unicode gets F; add an FS name and the same caller gets UF. A
// missing name, or one that is not a string, comes out empty.
FileName FindFileName(CosValue spec, bool may_be_unicode, bool prefer_unicode) {
  const CosDict dict = spec.AsDict();
  const auto name_in = [](CosValue value, bool is_pdf_text = false) {
    return FileName{value.AsString().value_or(""), is_pdf_text};
  };
  if (!dict) return name_in(spec);
  const bool names_file_sys = dict.Get(atoms::FS).IsName();
  if (!names_file_sys) {
    if (const auto own = dict.Find(PDFileSpecGetFileSysName(spec))) return name_in(*own);
  }
  if (may_be_unicode && (names_file_sys || prefer_unicode) && dict.Has(atoms::UF)) {
    return name_in(dict.Get(atoms::UF), true);
  }
  return name_in(dict.Get(atoms::F));
}

KSPathName AcquirePath(PDFileSpec spec, KSPathName base, bool from_di_path, bool prefer_unicode) {
  const KSFileSys file_sys = PDFileSpecGetFileSys(spec);
  // The home file system is that of the document, while file_sys is where the file itself lies;
  // they differ when FS names another.
  const auto handler =
      ChooseHandler(HomeFileSys(FindDocument(spec)), PDFileSpecGetFileSysName(spec), file_sys);
  // A null path from any other handler is not final: the path is then built from the name as if
  // there were no handler.
  if (const auto acquire = handler ? handler->Procs().acquirePathProc : nullptr) {
    const KSPathName path = acquire(handler->client_data, spec, base);
    // The file system of embedded files has the last word, null included.
    if (path || handler->file_sys == KSFileGetFileSysByName(atoms::FileAttachment)) return path;
  }
  const TextPtr name(KSTextNew());
  PDFileSpecGetFileNameText(spec, name.get(), prefer_unicode);
  return from_di_path
             ? KSFileSysPathFromDIPathEx(file_sys, name.get(), base)
             : KSFileSysCreatePathName(file_sys, atoms::DIPathWithKSText, name.get(), base);
}

// The names of a specification on another file system are indirect strings.
CosDict NewSpec(PDDoc doc, KSText name, bool with_unicode, bool indirect_names = false) {
  // Raises for a document that is not open, before any object is made.
  const CosDoc cos = Checked(doc).cos;
  const CosDict spec = CosDict::New(cos, CosKind::kIndirect);
  spec.PutName(atoms::Type, atoms::Filespec);
  const auto put = [&](KSAtom key, std::string_view bytes) {
    if (indirect_names) {
      spec.Put(key, CosNewString(cos, true, bytes.data(), static_cast<uint32_t>(bytes.size())));
    } else {
      spec.PutString(key, bytes);
    }
  };
  // F is in the host's encoding and UF is a PDF text string. FindFileName relies on this when it
  // marks only UF as PDF text.
  put(atoms::F, ToHostText(name));
  if (with_unicode) put(atoms::UF, PdfStringOf(name));
  return spec;
}

PDFileSpec NewSpecOfPath(PDDoc doc, KSFileSys file_sys, KSPathName path, KSPathName base,
                         bool with_unicode) {
  // Null stands for the default file system, and must be replaced before the name is asked for and
  // the home compared.
  if (!file_sys) file_sys = KSGetDefaultFileSys();
  const KSAtom file_sys_name = KSFileSysGetFileSysName(file_sys);
  const auto handler = ChooseHandler(HomeFileSys(doc), file_sys_name, file_sys);
  // A handler's answer is final, null included, and the choice of with_unicode does not reach it.
  if (const auto make = handler ? handler->Procs().newFromPathProc : nullptr) {
    return make(handler->client_data, doc, path, base);
  }
  const TextPtr name(KSTextNew());
  // A nonzero result is an error. Like an empty name, it gives the null object and does not raise,
  // so callers must check what they get.
  if (KSFileSysDIPathFromPathEx(file_sys, path, base, name.get()) || KSTextIsEmpty(name.get())) {
    return kCosNullObj;
  }
  // FS is written only for a file system other than the home, because PDFileSpecGetFileSys takes a
  // specification without it to be at home.
  const bool other = file_sys != HomeFileSys(doc);
  const CosDict spec = NewSpec(doc, name.get(), with_unicode, other);
  if (other) spec.PutName(atoms::FS, file_sys_name);
  return spec;
}

// A path means nothing to another file system.
KSPathName BaseFor(KSFileSys file_sys, KSFileSys base_file_sys, KSPathName base) {
  // Null and the default file system are the same here, so a base given with null is kept for a
  // path on the default one.
  const auto or_default = [](KSFileSys given) { return given ? given : KSGetDefaultFileSys(); };
  return or_default(file_sys) == or_default(base_file_sys) ? base : nullptr;
}

}  // namespace

// No handler is asked and no FS entry is made, so the result counts as being on the document's
// home file system. No permission is checked.
PDFileSpec PDFileSpecNewFromText(PDDoc doc, KSFileSys, KSText name) {
  return NewSpec(doc, name, /*with_unicode=*/true);
}

PDFileSpec PDFileSpecCreateFromKSPath(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                      KSPathName relative_to) {
  PDDocRequirePermission(&Checked(doc), kPDPermObjDoc, kPDPermOpPrintHigh);
  return NewSpecOfPath(doc, file_sys, path, relative_to, /*with_unicode=*/false);
}

void PDFileSpecGetFileNameText(PDFileSpec spec, KSText text, bool prefer_unicode) {
  const FileName name = FindFileName(spec, /*may_be_unicode=*/true, prefer_unicode);
  KSTextCopy(text,
             (name.is_pdf_text ? TextFromPdfString(name.bytes) : FromHostText(name.bytes)).get());
}

void ResolveFileSpec(PDFileSpec spec, KSFileSys* file_sys, KSPathName* path) {
  // Relative to the document's own file, whether or not it was opened as a PDDoc.
  const PDDoc doc = FindDocument(spec);
  const CosDoc cos = CosValue(spec).Doc();
  // A substitute file takes the place of the document's own here, since PDDocGetFile answers it.
  const KSFile file = doc ? PDDocGetFile(doc) : cos ? CosDocGetFile(cos) : nullptr;
  const PathName base = file ? PathName::Of(file) : PathName();
  *path = PDFileSpecAcquireKSPathEx(spec, base.GetFileSys(), base.GetKSPathName(), file_sys, true);
}

}  // namespace zolf

void PDRegisterFileSpecHandlerByName(KSAtom name, KSFileSys file_sys,
                                     const PDFileSpecHandlerProcs* handler, void* client_data) {
  Guard([&] {
    // The record must at least hold its own size field, as Procs reads that before anything else;
    // the members after it may be missing.
    Require(handler && handler->size >= sizeof handler->size && handler->size <= UINT16_MAX);
    Vector<Handler>& list = ThreadSlot<Handlers>().list;
    // Registering the same name and file system again replaces the old handler.
    std::erase_if(list,
                  [&](const Handler& old) { return old.name == name && old.file_sys == file_sys; });
    list.push_back({name, file_sys, handler, client_data});
  });
}

void PDRegisterFileSpecHandler(KSFileSys file_sys, const PDFileSpecHandlerProcs* handler,
                               void* client_data) {
  Guard([&] {
    PDRegisterFileSpecHandlerByName(KSFileSysGetFileSysName(file_sys), file_sys, handler,
                                    client_data);
  });
}

PDFileSpec PDFileSpecNewFromKSPath(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                   KSPathName relative_to) {
  return Guard([&] {
    RequireEditPermission(&Checked(doc));
    return NewSpecOfPath(doc, file_sys, path, relative_to, /*with_unicode=*/false);
  });
}

PDFileSpec PDFileSpecNewFromKSPathEx(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                     KSFileSys base_file_sys, KSPathName base) {
  return Guard([&] {
    RequireEditPermission(&Checked(doc));
    return NewSpecOfPath(doc, file_sys, path, BaseFor(file_sys, base_file_sys, base),
                         /*with_unicode=*/true);
  });
}

KSBool PDFileSpecIsValid(PDFileSpec spec) {
  return Guard([&] { return CosValue(spec).IsString() || CosValue(spec).IsDict(); });
}

PDFileSpec PDFileSpecFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDFileSpecIsValid(obj), kErrBadFileSpec);
    return obj;
  });
}

CosObj PDFileSpecGetCosObj(PDFileSpec spec) { return spec; }

PDDoc PDFileSpecGetDoc(PDFileSpec spec) {
  // Raises kErrBadFileSpec for an object of another kind, and kErrNoPDDoc if no open document
  // holds it.
  return Guard([&] { return PDDocFromCosDoc(CosObjGetDoc(PDFileSpecFromCosObj(spec))); });
}

KSFileSys PDFileSpecGetFileSys(PDFileSpec spec) {
  return Guard([&] {
    const KSFileSys home = HomeFileSys(FindDocument(spec));
    // Only a specification that names its file system can be on another one.
    const std::optional<KSAtom> name = CosDict(spec).FindName(atoms::FS);
    // Looked up under the home and not the target, since the target is what the handler's fileSys
    // tells. If there is no handler, or its record is too short for that member, the home is the
    // answer.
    const auto handler = name ? FindHandler(home, *name) : std::nullopt;
    return handler && handler->Procs().fileSys ? handler->Procs().fileSys : home;
  });
}

KSAtom PDFileSpecGetFileSysName(PDFileSpec spec) {
  return Guard([&] {
    const std::optional<KSAtom> name = CosDict(spec).FindName(atoms::FS);
    return name ? *name : KSFileSysGetFileSysName(HomeFileSys(FindDocument(spec)));
  });
}

int32_t PDFileSpecGetDIPath(PDFileSpec spec, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    // Only host-encoded names will do for a plain buffer, so UF is left out even if FS is present.
    const std::string_view path = FindFileName(spec, /*may_be_unicode=*/false, false).bytes;
    CopyOut(path, buffer, buffer_size);
    // The length of the whole name, not of what was copied: a 20-byte name gives 20 even with a
    // buffer of 10.
    return static_cast<int32_t>(path.size());
  });
}

void PDFileSpecGetFileNameStr(PDFileSpec spec, KSText text) {
  Guard([&] { PDFileSpecGetFileNameText(spec, text, /*prefer_unicode=*/true); });
}

KSPathName PDFileSpecAcquireKSPath(PDFileSpec spec, KSPathName relative_to) {
  return Guard([&] {
    return AcquirePath(spec, relative_to, /*from_di_path=*/true, /*prefer_unicode=*/false);
  });
}

KSPathName PDFileSpecAcquireKSPathEx(PDFileSpec spec, KSFileSys base_file_sys, KSPathName base,
                                     KSFileSys* file_sys, KSBool from_di_path) {
  return Guard([&] {
    Require(file_sys);
    *file_sys = PDFileSpecGetFileSys(spec);
    // The base is compared with the file system found just above, so that must be stored first. A
    // base on another one is dropped and the path made without it.
    return AcquirePath(spec, BaseFor(*file_sys, base_file_sys, base), from_di_path,
                       /*prefer_unicode=*/true);
  });
}
