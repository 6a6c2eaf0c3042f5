// Resource locators: each file of an HTML package other than its page knows its package name and
// where its bytes are, and opens a read stream over them on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/elements.h"
#include "dynamic_view/html/page_rasterizer.h"
#include "zolf/page.h"

#include "zolf/cos.h"
#include "zolf/file_sys.h"
#include "zolf/stream.h"
#include "zolf/text.h"

namespace zolf::dynamic_view {

class DVResourceLocator {
 public:
  DVResourceLocator(std::string name, const char* kind, KSPathName path, KSFileSys file_sys);
  virtual ~DVResourceLocator();
  DVResourceLocator(const DVResourceLocator&) = delete;
  DVResourceLocator& operator=(const DVResourceLocator&) = delete;

  virtual bool IsValid() const { return true; }
  // A new stream, the caller's to close; null when the bytes cannot be read.
  virtual KSStm OpenStream() const;
  virtual bool IsManifest() const { return false; }

  const std::string& name() const { return name_; }
  const char* kind() const { return kind_; }
  uint32_t serial() const { return serial_; }
  // A new text of the name, read as UTF-8.
  KSText NameText() const;

 protected:
  KSPathName path() const { return path_; }
  KSFileSys file_sys() const { return file_sys_; }

 private:
  std::string name_;
  const char* kind_;
  uint32_t serial_;
  KSPathName path_;
  KSFileSys file_sys_;
};

// A file written already into the temporary file system, removed with the locator.
class DVResourceLocatorTempFile final : public DVResourceLocator {
 public:
  DVResourceLocatorTempFile(std::string name, KSPathName path);
  ~DVResourceLocatorTempFile() override;
};

// A file that a manifest names; it stays when the locator goes.
// A file that a host's manifest names. The file system of the first one made in the process is
// the one that every later one is expected to use.
class DVResourceLocatorManifest final : public DVResourceLocator {
 public:
  DVResourceLocatorManifest(std::string name, KSPathName path, KSFileSys file_sys);
  ~DVResourceLocatorManifest() override;
  bool IsValid() const override;
  KSStm OpenStream() const override;
  bool IsManifest() const override { return true; }

 private:
  // Reports an assertion when this locator's file system is another one.
  bool OnDefaultFileSys() const;
};

// An object of the document: a file specification's embedded file. Opening it reads the
// document.
class DVResourceLocatorObj final : public DVResourceLocator {
 public:
  DVResourceLocatorObj(std::string name, KSPathName path, CosObj object);
  // A failure is logged in the document's log, and raised again.
  KSStm OpenStream() const override;

 private:
  KSStm OpenObject() const;

  CosObj object_;
};

// Holds the page and each element that a picture is made of, so that they outlive the
// translation that found them.
class HeldElements {
 public:
  HeldElements(PDPage page, const std::vector<PDEElement>& elements);
  ~HeldElements();
  HeldElements(const HeldElements&) = delete;
  HeldElements& operator=(const HeldElements&) = delete;

 private:
  PDPage page_ = nullptr;
  std::vector<PDEElement> elements_;
};

// An image element of page content, written as a file of its name's format each time it is
// opened.
class DVResourceLocatorImage final : public DVResourceLocator {
 public:
  DVResourceLocatorImage(std::string name, KSPathName path,
                         const description::CPDFImageElement& image);
  ~DVResourceLocatorImage() override;
  KSStm OpenStream() const override;

 private:
  description::CPDFImageElementAcquired image_;
  HeldElements held_;
};

// A group of page content, drawn with its render options each time it is opened.
class DVResourceLocatorImageGroup final : public DVResourceLocator {
 public:
  DVResourceLocatorImageGroup(std::string name, KSPathName path,
                              const description::CPDFElementGroup& group,
                              const CPDFPageRenderOptions& options);
  ~DVResourceLocatorImageGroup() override;
  KSStm OpenStream() const override;

 private:
  mutable description::CPDFElementGroup group_;
  CPDFPageRenderOptions options_;
  HeldElements held_;
};

// A stream over bytes that it owns.
KSStm OpenBytesStream(std::string bytes);

// The file system where converters keep their files: the RAM file system once one was made.
KSFileSys TempFileSys();
void SetTempFileSys(KSFileSys file_sys);

}  // namespace zolf::dynamic_view
