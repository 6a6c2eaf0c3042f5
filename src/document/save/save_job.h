// Writing a prepared document: which file gets the bytes, and the call of the Cos writer.
#pragma once

#include "cos/writing/save.h"
#include "document/save/save_plan.h"
#include "document/save/target_file.h"
#include "runtime/function_ref.h"
#include "values/progress.h"

namespace zolf {

class SaveJob {
 public:
  SaveJob(PDDoc doc, const SavePlan& plan, const CosSaveCrypt& crypt);

  // Writes as the plan says. Unless the save is a copy, the document is then on the written file.
  void Run();
  // Appends the changes since the last such save to the target, and nothing else.
  void WriteUpdateFile();

  // Set when the save is complete but may not survive a power cut.
  KSErrorCode durability_error() const { return durability_error_; }

 private:
  void SaveToTarget();
  void SaveInPlace();
  TargetFile::Way ChooseWay(bool is_own_file);
  void WriteFull(TargetFile& file);
  void WriteUpdate(TargetFile& file);
  void CopyAndUpdate(TargetFile& file);
  // Records a failure in the document's log before it goes on.
  void LogFailureOf(FunctionRef<void()> writing);
  void GroupObjects(CosSaveRequest& request);
  void Commit(TargetFile& file);
  void FlushVolume();
  void Adopt(TargetFile& file, bool replaced_own_file);
  CosSaveRequest MakeRequest();
  String SettleVersion(const char* header_prefix, bool is_full);

  const PDDoc doc_;
  SavePlan plan_;
  const CosSaveCrypt crypt_;
  PathName target_;  // empty for the document's own file
  KSProgressMonitorC monitor_;
  KSErrorCode durability_error_ = kNoError;
};

// Makes `to` a flushed copy of `from`.
void PDDocCopyFileContents(KSFile from, KSFile to, KSProgressMonitorC& monitor);

}  // namespace zolf
