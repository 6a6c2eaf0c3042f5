#include "zip/package_error.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace zolf::pkg {
namespace {

#define M(text) "PKGLIB SAMPLE ERROR MESSAGE: " text
constexpr std::array<const char*, 50> kMessages = {
    M("NONE"),
    M("Out of Memory"),
    M("Couldn't read all bytes of CDH"),
    M("Bad CDH signature"),
    M("Could not read file name"),
    M("Could not read extra field"),
    M("Could not read file comment"),
    M("file size too big"),
    M("Bad LFH signature"),
    M("Too many CD entries"),
    M("Could not read ECD"),
    M("Could not find ECD"),
    M("Could not read Zip64 ECDL"),
    M("Bad Zip64 ECDL signature"),
    M("Could not read Zip64 ECD"),
    M("Bad Zip64 ECD signature"),
    M("Detected a Split Zip file"),
    M("Package already open"),
    M("Bad LFH size value"),
    M("NOT Implemented"),
    M("Not a Valid Package file"),
    M("Package Entry not found"),
    M("Client Error Bad Argument"),
    M("Client Error Unsupported Operation"),
    M("Package in Illegal State"),
    M("Directory Already Exists"),
    M("Package Open Write-Only"),
    M("Write DEFLATE Operation FAILED"),
    M("Package not in update"),
    M("Error Writing File"),
    M("Error Closing Package File"),
    M("Error Decompressing File"),
    M("Error Compressing File"),
    M("Open mode is input only"),
    M("Open mode is invalid"),
    M("Update already in progress"),
    M("Update requires write"),
    M("Update not in progress"),
    M("Error Opening File"),
    M("Error Opening Temp File"),
    M("Error Reading File"),
    M("Error Seeking"),
    M("Error Telling"),
    M("Error Flushing"),
    M("Error Truncating"),
    M("Conformance Violation"),
    M("Invalid mimetype file"),
    M("Missing mimetype file"),
    M("Error Creating Temp File"),
    M("Error Deleting Temp File"),
};
constexpr const char* kUnknown = M("UNKNOWN Error Code");
#undef M

}  // namespace

const char* PackageMessage(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(kMessages.size()) ? kMessages[code] : kUnknown;
}

PackageIOException PackageIOException::FromErrno() {
  return PackageIOException(std::string(std::strerror(errno)));
}

void Raise(int32_t code) { throw PackageException(code); }
void RaiseIO(int32_t code) { throw PackageIOException(code); }
void RaiseErrno() { throw PackageIOException::FromErrno(); }

}  // namespace zolf::pkg
