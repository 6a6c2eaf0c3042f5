// Small PDF files written from text, and ways to look at the documents opened from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "runtime/notifications.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/page_edit.h"

namespace zolf::test {

using Strings = std::vector<std::string>;

// The objects get the numbers from 1; the first is the catalog.
std::string MakePdf(const Strings& objects, const std::string& trailer = "");
std::string StreamObject(const std::string& entries, const std::string& data);
// A file of one page whose dictionary adds `page_entries` and whose content is `content`.
// `more` are objects 5 on.
std::string OnePagePdf(const std::string& page_entries, const std::string& content,
                       const Strings& more = {});
// Pages under one node, which is object 2. Page i is object 3 + i, with /Tag (`tag` and i).
// `more` are the objects behind them.
std::string FlatPdf(int count, const std::string& tag = "p", const std::string& catalog = "",
                    const Strings& more = {});

constexpr KSFixedRect Rect(int left, int bottom, int right, int top) {
  return {left * kKSFixedOne, top * kKSFixedOne, right * kKSFixedOne, bottom * kKSFixedOne};
}

// The /Tag of each page; "?" for a page that has none.
Strings Tags(PDDoc doc);
// The number of indirect objects that `doc` holds.
int32_t IndirectObjectCount(CosDoc doc);
// Expects every /Count and /Parent to be right, and every page to know its number.
void ExpectSoundTree(PDDoc doc);
void InsertPages(PDDoc doc, int32_t after, PDDoc source, int32_t first = kPDAllPages,
                 int32_t count = kPDAllPages, uint16_t flags = 0);

// An entry of a document's error log: its code and its text.
struct LoggedError {
  KSErrorCode code = kNoError;
  std::string text;
};
LoggedError LoggedAt(PDDoc doc, int32_t index);

// Listens to a notification while it lives. The procedure's last argument is `data`.
class Listener {
 public:
  template <typename Proc>
  Listener(KVNotification what, Proc proc, void* data)
      : what_(what), proc_(reinterpret_cast<KVNotificationProc>(+proc)), data_(data) {
    AddClient(what_, nullptr, proc_, data_, 0);
  }
  ~Listener() { RemoveClient(what_, nullptr, proc_, data_); }

 private:
  const KVNotification what_;
  const KVNotificationProc proc_;
  void* const data_;
};

// Documents that a test leaves open are closed before their folder goes.
class DocumentTest : public testing::Test {
 protected:
  ~DocumentTest() override;

  std::string Write(const std::string& bytes);
  static PDDoc OpenPath(const std::string& path, bool repair = true);
  PDDoc Open(const std::string& bytes) { return OpenPath(Write(bytes)); }
  // Saves a copy and returns its path.
  std::string SaveCopy(PDDoc doc);

  TempFolder folder_;
  int files_ = 0;
};

}  // namespace zolf::test

bool operator==(const KSFixedRect& a, const KSFixedRect& b);
