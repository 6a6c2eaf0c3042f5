/*
 * Walks a portfolio's named files, opens those that are PDFs by their path inside the portfolio
 * and saves each in full to that same path. Files that are not PDFs or do not open are passed
 * over. A failed save leaves the loop through the outer Try, after which the iterator is still
 * destroyed, the error logged and false returned.
 */
#include "marking/bates.h"

#include <optional>

#include "attachments/file_system/items.h"
#include "document/catalog.h"
#include "fonts/merging/records.h"
#include "io/files/path_name.h"
#include "runtime/error.h"
#include "zolf/save.h"

namespace zolf {
namespace {

// A full save that leaves no unused objects behind.
constexpr PDSaveFlags kResaveFlags = kPDSaveFull | kPDSaveCollectGarbage;
// Members are looked at by name first: opening a file costs more than reading its extension.
constexpr bool kByExtension = true;
constexpr bool kByContent = true;

}  // namespace

KSBool PDBatesIsPresent() { return true; }

KSBool PDBatesResavePortfolioMembers(PDDoc portfolio) {
  if (!portfolio || !PDDocHasCollection(portfolio)) return true;
  attachments::fs::AttachmentIterator* members =
      PDFileAttachmentIteratorNew(portfolio, attachments::fs::AttachmentIterator::kNamedFiles);
  const KSErrorCode error = Try([&] {
    for (; PDFileAttachmentIteratorHasMore(members); PDFileAttachmentIteratorNext(members)) {
      KSFileSys fs = nullptr;
      KSPathName path = nullptr;
      if (!PDFileAttachmentIteratorGetPath(members, &fs, &path)) continue;
      const PathName name = PathName::Adopt(fs, path);
      if (!name.IsPDFFile(kByExtension, kByContent)) continue;
      PDDoc member = nullptr;
      if (Try([&] { member = PDDocOpen(path, fs, nullptr, true); }) || !member) continue;
      const KSErrorCode saved =
          Try([&] { PDDocSave(member, kResaveFlags, path, nullptr, nullptr, nullptr); });
      // Closed before the save's error is raised again, or a member that fails to save would stay
      // open.
      PDDocClose(member);
      RaiseIfError(saved);
    }
  });
  PDFileAttachmentIteratorDestroy(members);
  if (error) merging::LogHandled(portfolio, error, __FILE__, __LINE__);
  return !error;
}

}  // namespace zolf
