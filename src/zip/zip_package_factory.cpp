// The process-wide factory that opens and makes packages with a default XML parser.
#include "zip/zip_package.h"

#include "zip/package_error.h"

namespace zolf::pkg::zip {

// ---- The factory

std::shared_ptr<ZipPackage> ZipPackageFactory::CreatePackage(std::shared_ptr<IPkgFSFile> file,
                                                             std::string name, int mode,
                                                             const IPkgPolicies* policies,
                                                             IXMLParser* parser) const {
  // The caller's parser wins over the default, and both may be null. The package keeps the parser
  // and the policies as bare pointers, so they must outlive it.
  return ZipPackage::Create(std::move(file), std::move(name), mode, policies,
                            parser ? parser : parser_);
}

std::shared_ptr<ZipPackage> ZipPackageFactory::OpenPackage(const std::string& path, int mode,
                                                           const IPkgPolicies* policies,
                                                           IXMLParser* parser) const {
  // The default is picked at the time of the call; changing it later does not affect packages
  // already open.
  return ZipPackage::Open(path, mode, policies, parser ? parser : parser_);
}

std::shared_ptr<ZipPackage> ZipPackageFactory::OpenPackage(
    const std::shared_ptr<IPkgFSFileName>& name, int mode, const IPkgPolicies* policies,
    IXMLParser* parser) const {
  // Must come before the next line, which uses the name to reach its file system.
  if (!name) Raise(22);
  return ZipPackage::Create(name->GetFileSystem().OpenFile(name, mode), name->GetText(), mode,
                            policies, parser ? parser : parser_);
}

std::shared_ptr<ZipPackage> ZipPackageFactory::NewPackage(const std::string& path,
                                                          const std::string& mimetype,
                                                          bool begin_update,
                                                          const IPkgPolicies* policies,
                                                          IXMLParser* parser) const {
  return ZipPackage::NewPackage(path, mimetype, begin_update, policies, parser ? parser : parser_);
}

// The zip:: prefix selects the free function; without it the name would find this member and call
// itself without end.
bool ZipPackageFactory::IsPackage(IPkgFSFile& file) const { return zip::IsPackage(file); }

bool ZipPackageFactory::IsPackage(const std::string& path) const {
  auto file = OpenDiskFile(path, kModeRead);
  // Passing the file itself selects the overload above, not this one.
  const bool answer = IsPackage(*file);
  file->Close();
  return answer;
}

// All callers share this object, so a default parser set on it applies to each of them. Only its
// construction is synchronized, so set the parser before other threads use the factory.
ZipPackageFactory& GetZipPackageFactory() {
  static ZipPackageFactory factory;  // made once, thread-safely
  return factory;
}

}  // namespace zolf::pkg::zip
