// Embedded files: the file specification dictionaries whose /EF carries a file's bytes.
#pragma once

#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/slots.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"
#include "zolf/file_sys_record.h"

namespace zolf::attachments {

// The atoms of the entries that embedded files and portfolios use, made once a thread: atoms
// that are not predefined may differ from one start of the library to the next.
struct Keys {
  static constexpr Layer kLayer = Layer::kWords;
  Keys();

  KSAtom type, filespec, file_spec, f, uf, ef, desc, rich_desc, af_relationship, thumb, ci;
  KSAtom subtype, params, size, checksum, creation_date, mod_date, length, dl, filter;
  KSAtom decode_parms, crypt, flate, embedded_files, collection, folders, folder, id, name;
  KSAtom parent, child, next, free, schema, view, split, sort;
};
const Keys& K();

bool IsEmbeddedFile(CosValue obj);
// Raises kErrBadFileSpec unless it is one.
CosDict CheckEmbeddedFile(CosValue obj);
// The data stream (/EF /F), or a null view.
CosStream DataOf(CosDict spec);
// The name from /UF, or else from /F in the host encoding; `from_unicode` tells which.
TextPtr NameOf(CosDict spec, bool* from_unicode = nullptr);
// The part after the last "/", ":" or "\" that has something after it.
std::u16string_view BaseName(std::u16string_view name);
// The base name with the characters that no file name may hold made "_", and a name that
// would step out of a folder ("", ".", "..") made "_".
std::u16string SafeName(std::u16string_view name);
// Sets /F, /UF and /Type to the base name of `name`, or to the whole name unless `base_only`.
void SetName(CosDict spec, KSText name, bool base_only = true);
// The name-tree key of `text` in `doc`: FE FF and UTF-16BE, with a folder's "<ID>" in a
// portfolio.
String KeyFromPath(PDDoc doc, std::u16string_view text);

// Runs `body` between the notifications that an embedded file's `key` will and did change; a
// failure is raised again after the second.
template <class Body>
void BracketChange(CosObj spec, KSAtom key, Body&& body) {
  Broadcast(Notification(kPDFileAttachmentWillChange), spec, key);
  const KSErrorCode code = Try(body);
  Broadcast(Notification(kPDFileAttachmentDidChange), spec, key, static_cast<int32_t>(code));
  if (code != kNoError) Raise(code);
}

// Reads the collection's view into `view` and normalises it.
void ReadView(CosDict collection, PDCollectionViewData& view);
// Sets the two counts to 0 and the flag to 1, each when given, and gives 1.
int32_t FileAttachmentFixedOutputs(CosObj attachment, int32_t* first, int32_t* second,
                                   int16_t* flag);
// A new embedded file whose empty stream has the encode filters, named after `name` (its base
// name unless `base_only` is false).
CosDict NewFileSpec(CosDoc doc, const KSAtom* filters, int32_t count, CosValue params, KSText name,
                    bool base_only = true);
// A new embedded file with the bytes, dates and MIME type of an open file.
CosDict NewFromFile(CosDoc doc, KSFile file, const KSAtom* filters, int32_t count, CosValue params,
                    KSProgressMonitor monitor, KSText text, void* data);
// Puts the file in EmbeddedFiles under the key of `key_text` (or of its name) and returns the key.
String AddToEmbeddedFiles(PDDoc doc, CosDict spec, KSText key_text);

// The open parameters of one embedded file, owning their name bytes, with two more ways to find
// a file held by an annotation: the annotation's name, and a named destination that gives its
// page. Made from a public record it counts as the public form (its size field says so), and
// finding the file then reads neither string; made or copied as itself it is the full form.
class OpenParams : public PDFileAttachmentOpenParamsRec {
 public:
  OpenParams();
  explicit OpenParams(const PDFileAttachmentOpenParamsRec& record) { Assign(record); }
  OpenParams(const OpenParams& other);
  OpenParams& operator=(const OpenParams& other);
  ~OpenParams() = default;

  // Takes the public record's fields and becomes the public form.
  void Assign(const PDFileAttachmentOpenParamsRec& record);
  bool IsExtended() const { return size == sizeof(OpenParams); }

  String annot_name;
  String named_dest;

 private:
  void SetName(const char* bytes, uint32_t length);
  String name_bytes_;
};

// Whether two records name the same file: the same name bytes, or with no name on either the same
// page and annotation index.
bool SameFile(const PDFileAttachmentOpenParamsRec& a, const PDFileAttachmentOpenParamsRec& b);

}  // namespace zolf::attachments
