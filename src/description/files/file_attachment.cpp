/*
 * Answers questions about one file specification by reading its dictionary, or the stream embedded
 * under EF and F, anew at each call; nothing is cached. Questions that run inside Logged note a
 * raise in the document's log and pass it on. Those that need the embedded stream get it from
 * GetEmbeddedStream and check that it really is one. Describe puts the answers into a new
 * dictionary, so one raising question stops the whole description.
 */
#include "description/files/file_attachment.h"

#include <optional>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/attachments.h"
#include "zolf/text.h"

namespace zolf::description {

namespace {

// Answers a question about the attachment. A raise leaves a line in the log of the document that
// holds the attachment, and passes on with its code.
template <class Question>
auto Logged(CosObj attachment, int line, Question&& question) {
  // The line comes from the caller's __LINE__, so the log names the question, not this helper.
  // Where one question calls another, as GetMIMEType calls GetEmbeddedStream, a raise in the inner
  // one leaves a line for each.
  return LoggedStep(FindDocument(attachment), __FILE_NAME__, line, question);
}

// The date as text, empty when the attachment has none.
std::string DateText(bool found, const KSTimeRec& record) {
  std::string text;
  if (!found) return text;
  const CKSDate date(record);
  return date.ToText(text);
}

}  // namespace

CosObj CPDFFileAttachment::GetCosObj() const { return PDFileAttachmentGetCosObj(attachment_); }

CCosStream CPDFFileAttachment::GetEmbeddedStream() const {
  return Logged(attachment_, __LINE__, [&] {
    const CosValue files = CosDict(attachment_).Get(atoms::EF);
    if (!files.IsDict() || !CosDict(files).Has(atoms::F)) return CCosStream();
    // F is wrapped whatever its type, so callers compare GetType with kCosStream before they use
    // it.
    return CCosStream(CosDict(files).Get(atoms::F).handle());
  });
}

void CPDFFileAttachment::GetContents(std::string& contents) const {
  contents.clear();
  CCosStream stream = GetEmbeddedStream();
  if (!stream.IsValid() || stream.GetType() != kCosStream) return;
  stream.OpenReader(true);
  const ScopeExit close([&] { stream.CloseReader(); });
  stream.GetReader().ReadAll(contents);
}

CKSText CPDFFileAttachment::GetSafeFileName() const {
  return Logged(attachment_, __LINE__, [&] {
    const KSText name = PDFileAttachmentGetSafeFileName(attachment_);
    // Checked before the scope guard is set up, so a null name is never passed to KSTextDestroy.
    // The raise also ends Describe.
    Require(name != nullptr, kErrBadParameter);
    const ScopeExit destroy([&] { KSTextDestroy(name); });
    CKSText text;
    KSTextCopy(text.GetWritableKSText(), name);
    return text;
  });
}

CKSText CPDFFileAttachment::GetDescription() const {
  return Logged(attachment_, __LINE__, [&] {
    CKSText text;
    const CosValue description = CosDict(attachment_).Get(atoms::Desc);
    // An empty string is treated like a missing one: `text` stays as constructed.
    if (description.Type() == kCosString && !description.AsString().value_or("").empty()) {
      text.SetFromCosString(description.handle());
    }
    return text;
  });
}

int32_t CPDFFileAttachment::GetSize() const {
  return Logged(attachment_, __LINE__,
                [&] { return static_cast<int32_t>(PDFileAttachmentGetSize(attachment_)); });
}

int32_t CPDFFileAttachment::GetCompressedSize() const {
  return Logged(attachment_, __LINE__, [&] {
    const CCosStream stream = GetEmbeddedStream();
    return stream.GetType() == kCosStream ? CosStreamLength(stream.GetCosObj()) : 0;
  });
}

bool CPDFFileAttachment::GetCreationDate(KSTimeRec& date) const {
  return Logged(attachment_, __LINE__, [&] {
    // Cleared first because GetCreationDateText passes a record with no initial values.
    date = {};
    return PDFileAttachmentGetCreationDate(attachment_, &date);
  });
}

bool CPDFFileAttachment::GetModDate(KSTimeRec& date) const {
  return Logged(attachment_, __LINE__, [&] {
    date = {};
    return PDFileAttachmentGetModDate(attachment_, &date);
  });
}

std::string CPDFFileAttachment::GetCreationDateText() const {
  KSTimeRec record;
  const bool found = GetCreationDate(record);
  return DateText(found, record);
}

std::string CPDFFileAttachment::GetModDateText() const {
  KSTimeRec record;
  const bool found = GetModDate(record);
  return DateText(found, record);
}

std::string CPDFFileAttachment::GetMIMEType() const {
  // The return type is spelled out because `return {}` gives the compiler nothing to deduce it
  // from.
  return Logged(attachment_, __LINE__, [&]() -> std::string {
    const CosValue own = CosDict(attachment_).Get(atoms::Subtype);
    // A Subtype of the specification wins over the stream's; one that is not a name is passed over
    // and the stream is asked.
    if (own.IsName()) return KSAtomGetString(CosNameValue(own.handle()));
    const CCosStream stream = GetEmbeddedStream();
    if (stream.GetType() != kCosStream) return {};
    const CosValue subtype = CosDict(stream.GetCosObj()).Get(atoms::Subtype);
    return subtype.IsName() ? KSAtomGetString(CosNameValue(subtype.handle())) : "";
  });
}

std::string CPDFFileAttachment::GetChecksum() const {
  return Logged(attachment_, __LINE__, [&]() -> std::string {
    const CCosStream stream = GetEmbeddedStream();
    if (stream.GetType() != kCosStream) return {};
    const CosValue sum = CosDict(stream.GetCosObj()).FindDict(atoms::Params).Get(atoms::CheckSum);
    if (sum.Type() != kCosString) return {};
    // The bytes are handed on as they are stored; no hexadecimal text is made of them.
    return std::string(sum.AsString().value_or(""));
  });
}

KSAtom CPDFFileAttachment::GetRelationshipAtom() const {
  const CosValue relationship = CosDict(attachment_).Get(atoms::AFRelationship);
  return relationship.IsName() ? CosNameValue(relationship.handle()) : KSAtomNull;
}

std::string CPDFFileAttachment::GetRelationship() const {
  const KSAtom atom = GetRelationshipAtom();
  // The null atom stands for a missing entry and for one that is not a name; it is kept from
  // KSAtomGetString.
  return atom == KSAtomNull ? std::string() : KSAtomGetString(atom);
}

std::string CPDFFileAttachment::GetFileName() const {
  // The name as the specification has it, without the mending that GetSafeFileName does.
  const CCosObj name = CCosDict(attachment_).Get("F");
  std::string text;
  if (name.GetType() == kCosString) name.GetValueText(text);
  return text;
}

bool CPDFFileAttachment::IsURLReference() const {
  const CosDict spec(attachment_);
  return !spec.Has(atoms::EF) && spec.Get(atoms::FS).IsName(CosName(atoms::URL));
}

CCosObj CPDFFileAttachment::Describe() const {
  const CCosDict description(CosNewDict(CosObjGetDoc(GetCosObj()), false, 10));
  try {
    description.PutText("name", GetSafeFileName());
    description.PutText("description", GetDescription());
    description.PutInteger("size", GetSize());
    description.PutInteger("compressed_size", GetCompressedSize());
    description.PutString("creation_date", GetCreationDateText());
    description.PutString("mod_date", GetModDateText());
    description.PutString("mimetype", GetMIMEType());
    description.PutString("checksum", GetChecksum());
    description.PutString("relationship", GetRelationship());
  } catch (...) {
    // The half-filled dictionary belongs to nobody yet, so it is destroyed here. Try keeps a
    // failure to destroy it from replacing the exception that `throw` passes on.
    Try([&] { CosObjDestroy(description.GetCosObj()); });
    throw;
  }
  return description;
}

}  // namespace zolf::description
