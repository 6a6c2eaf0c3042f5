// Embedded files encoded again when the document's embedded-file filter changes at a save, so that
// each file's data is encrypted as the new encryption dictionary says.
#include "attachments/crypt_reencoding.h"

#include "attachments/embedded_file.h"
#include "cos/encryption/encryption.h"
#include "cos/objects/cipher.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "document/pages/geometry.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "document/security/handlers.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/annot.h"
#include "zolf/trees.h"

namespace zolf::attachments {
namespace {

KSBool Collect(CosObj, CosObj value, void* data) {
  static_cast<Vector<CosObj>*>(data)->push_back(value);
  return true;
}

// The file specifications of EmbeddedFiles, then the FS of every FileAttachment annotation of
// every page, in page and annotation order. The pages are read as dictionaries, with no records.
Vector<CosObj> FileSpecsOf(PDDoc doc) {
  Vector<CosObj> specs;
  const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
  if (PDNameTreeIsValid(tree)) PDNameTreeEnum(tree, Collect, &specs);
  const int32_t pages = PDDocGetNumPages(doc);
  const KSAtom file_attachment = Intern("FileAttachment");
  const KSAtom file_spec = Intern("FS");
  for (int32_t number = 0; number < pages; ++number) {
    CosDict page;
    if (!TryPageRead([&] { page = PDPageTreeGetPageObj(doc, number); }) || !page.IsDict()) continue;
    // As making a record of the page would, which gives a page without a MediaBox the default.
    ReadPageGeometry(doc, page);
    const CosArray annots = page.FindArray(atoms::Annots);
    for (int32_t i = 0; i < annots.size(); ++i) {
      const PDAnnot annot = annots[i].handle();
      if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != file_attachment) continue;
      specs.push_back(CosDictGet(annot, file_spec));
    }
  }
  return specs;
}

bool IsKnownFilter(CosDoc doc, KSAtom name) {
  return name == KSAtomNull || name == atoms::Identity ||
         CosCryptGetFilterInfo(doc, name, CryptSide::kFile) ||
         CosCryptGetFilterInfo(doc, name, CryptSide::kNextSave);
}

// The file's cipher does a crypt filter's work where the data are read from the file, and data
// held in memory are held in the clear. So a crypt filter that neither the file nor the next save
// defines, as in a document in the clear, is left out here: it must not keep the data from being
// encoded anew.
StmPtr OpenDecoded(CosStream data) {
  if (IsKnownFilter(data.Doc(), CosStreamGetCryptFilter(data)))
    return CosStreamOpenInternal(data, kCosOpenFiltered);
  const CosValue filters = data.Get(K().filter);
  const CosValue params = data.Get(K().decode_parms);
  StmPtr decoded = CosStreamOpenInternal(data, kCosOpenUnfiltered);
  const int32_t count = filters.IsName() ? 1 : CosArray(filters).size();
  for (int32_t i = 0; i < count; ++i) {
    const CosValue name = filters.IsName() ? filters : CosArray(filters)[i];
    if (name.IsName(K().crypt)) continue;
    decoded = CosBuildFilterChain(std::move(decoded), name,
                                  params.IsArray() ? CosArray(params)[i] : params,
                                  FilterDirection::kDecode, {.doc = data.Doc()});
  }
  return decoded;
}

}  // namespace

KSAtom DataCryptFilter(CosDict spec) {
  const CosStream data = DataOf(spec);
  return data ? CosStreamGetCryptFilter(data) : KSAtomNull;
}

void SetDataCryptFilter(CosDict spec, KSAtom filter) {
  const CosStream old = DataOf(spec);
  Require(static_cast<bool>(old), kErrBadFileSpec);
  const CosDoc doc = spec.Doc();
  const CosDict dict = CosDict::New(doc);
  for (const CosEntry& entry : old.Attributes().Entries()) {
    // The decoded length stays what it was: the data are the same.
    if (entry.key == K().length || entry.key == K().params) continue;
    // A direct value lives in one container only.
    dict.Put(entry.key, entry.value.IsIndirect() ? entry.value
                                                 : CosValue(CosObjCopy(entry.value, doc, false)));
  }
  if (filter == KSAtomNull) {
    dict.PutName(K().filter, K().flate);
    dict.Remove(K().decode_parms);
  } else {
    const CosArray filters = CosArray::New(doc);
    filters.Append(CosValue::Name(K().crypt));
    filters.Append(CosValue::Name(K().flate));
    dict.Put(K().filter, filters);
    const CosArray parms = CosArray::New(doc);
    const CosDict named = CosDict::New(doc);
    named.PutName(K().name, filter);
    parms.Append(named);
    parms.Append(CosValue());
    dict.Put(K().decode_parms, parms);
    spec.Remove(K().thumb);
  }
  const CosValue held = old.Get(K().params);
  CosObj stream = kCosNullObj;
  {
    const StmPtr decoded = OpenDecoded(old);
    stream = CosNewStream64(doc, true, decoded.get(), -1, true, dict, CosNewNull(), -1, false);
  }
  if (held.IsDict()) {
    const CosDict params(CosObjCopy(held, doc, true));
    if (const auto size = params.FindInt64(K().size)) {
      CosDict(stream).PutInt(K().dl, *size);
    }
    CosDict(stream).Put(K().params, params);
  }
  spec.FindDict(K().ef).Put(K().f, stream);
}

void UpdateEmbeddedFileFilters(PDDoc doc, CosDict encrypt) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  std::optional<KSAtom> filter;
  if (encrypt && SecurityOf(doc).next().handler) filter = encrypt.FindName(Intern("EFF"));
  bool changed = false;
  if (filter && *filter != atoms::Identity) {
    Require(CosCryptGetFilterInfo(cos, *filter, CryptSide::kNextSave) != nullptr,
            kErrNoDecodeFilter);
    changed = CosCryptFilterChanged(cos, *filter);
  }
  const KSAtom wanted = filter.value_or(KSAtomNull);
  for (const CosObj obj : FileSpecsOf(doc)) {
    // A file specification string, or anything else without data of its own, has nothing to
    // encode; refusing it would leave a sound file that cannot be saved.
    if (!IsEmbeddedFile(obj)) continue;
    const CosDict spec(obj);
    const CosStream data = DataOf(spec);
    if (!data || !CosObjIsIndirect(CosDictGet(spec.FindDict(K().ef), K().f))) continue;
    const KSAtom own = CosStreamGetCryptFilter(data);
    if (own == atoms::Identity) continue;
    if ((!filter || (*filter != atoms::Identity && !changed)) && own == wanted) continue;
    SetDataCryptFilter(spec, wanted);
  }
}

}  // namespace zolf::attachments
