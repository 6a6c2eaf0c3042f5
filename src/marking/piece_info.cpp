/*
 * Stamps dates into dictionaries and files a kind name under one fixed key of a form's piece
 * information. The writer finds or creates two nested dictionaries, fills the inner one, then
 * links the inner into the outer and the outer into the form, dating the inner one and the form.
 */
#include "marking/piece_info.h"

#include <algorithm>

#include "document/flags.h"
#include "runtime/atoms.h"
#include "values/time/pdf_date.h"

namespace zolf {
namespace {

constexpr std::string_view kCompoundTypeKey = "VRNL_CompoundType";
constexpr std::string_view kPrivateKey = "Private";
// A date string is never longer.
constexpr size_t kMaxDateBytes = 100;

}  // namespace

void PDCDSetLastModified(CosValue object) {
  const String date = CurrentPdfDate();
  if (!object.IsDict() && !object.IsStream()) return;
  const IncidentalChange incidental(object.Doc());
  const std::string_view text(date.data(), std::min(date.size(), kMaxDateBytes));
  CosDict(object).PutString(atoms::LastModified, text);
}

void PDCDWritePieceInfo(CosDict form, std::string_view kind, CosDoc doc) {
  const CosName name = CosName::FromText(doc, kind);
  CosDict pieces = form.FindDict(atoms::PieceInfo);
  if (!pieces) pieces = CosDict::New(doc);
  CosDict data = pieces.FindDict(CosKey(kCompoundTypeKey));
  if (!data) data = CosDict::New(doc);
  data.PutName(CosKey(kPrivateKey), name);
  PDCDSetLastModified(data);
  // Needed for a dictionary made just above, which nothing refers to yet; for one that was found,
  // it stores the same entry again.
  pieces.Put(CosKey(kCompoundTypeKey), data);
  form.Put(atoms::PieceInfo, pieces);
  PDCDSetLastModified(form);
}

}  // namespace zolf
