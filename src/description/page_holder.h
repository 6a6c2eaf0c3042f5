// The description layer's page holder, and the resources it gives a stream a name in.
#pragma once

#include "zolf/cos.h"
#include "zolf/page.h"

namespace zolf::description {

class CPDFPage {
 public:
  CPDFPage(PDPage page, bool owned) : page_(page), owned_(owned) {}
  virtual ~CPDFPage();
  CPDFPage(const CPDFPage&) = delete;
  CPDFPage& operator=(const CPDFPage&) = delete;

  PDPage Page() const { return page_; }
  bool Owned() const { return owned_; }
  // The indirect stream `obj` becomes the page's resource `name` of `type`. A refused permission
  // raises kErrNotPermitted and changes nothing; another failure edits the page dictionary
  // itself. Raises kErrExpectedStream for anything but an indirect stream.
  void AddResource(const char* type, const char* name, CosObj obj) const;
  // Whether the resources, inherited ones included, hold a non-null entry. Never raises.
  bool HasResource(const char* type, const char* name) const;

 private:
  PDPage page_;
  bool owned_;
};

}  // namespace zolf::description
