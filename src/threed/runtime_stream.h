// The library's side of the run time's streams and state records: scene data read out of PDF
// streams, and the strings by which the run time saves and restores one of its objects.
#pragma once

#include <cstdint>
#include <optional>

#include "io/streams/stream.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "threed/runtime_interface.h"
#include "zolf/cos.h"

namespace zolf::threed {

// The run time reads scene data through this; made with one reference, which the maker holds.
class PD3DStreamWrapper final : public XyvoRuntimeStream, public KSAlloc {
 public:
  PD3DStreamWrapper() = default;
  ~PD3DStreamWrapper() override;

  int32_t AddRef() override { return ++mRefCount; }
  // The last release frees the wrapper. Gives the count as it was before.
  int32_t Release() override;
  // Null or empty leaves no name of its own.
  void SetName(const char16_t* name) override;
  // The name given, else "model.rh" without a host name, else the host name widened a byte to a
  // unit. Null when memory runs out.
  const char16_t* GetName() override;
  uint64_t Read(void* buffer, uint64_t size) override;
  uint64_t Write(const void*, uint64_t) override { return 0; }
  int64_t Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  uint64_t GetLength() override;

  // The host-encoded name, used when none was set.
  void SetHostName(std::string_view name) { mName.assign(name); }
  void SetCosStream(CosObj stream) { mCosStream = stream; }
  // Gives the wrapper its bytes, and their length; a length of 0 is measured by reading the
  // stream through from its start, which leaves it where it was. A stream that cannot seek is
  // read from where it stands into memory, up to limits::kRuntimeHeldStreamBytes; a longer one
  // leaves the wrapper without bytes.
  void Attach(StmPtr stream, uint64_t length = 0);
  // A copy of bytes read into memory beforehand, freed with the wrapper.
  void AdoptBuffer(void* buffer) { mBuffer = buffer; }

 private:
  void HoldOneWayStream();

  String mName;
  int32_t mRefCount = 1;
  StmPtr mRealStream;
  uint64_t mLength = 0;
  char16_t* mWideName = nullptr;
  CosObj mCosStream = 0;  // the null object
  void* mBuffer = nullptr;
};

// A set of strings keyed by integer; a 3D view keeps its state entries (UID, Data) in one.
class PD3DStateInfo final : public XyvoStateInfo {
 public:
  PD3DStateInfo() = default;
  PD3DStateInfo(const PD3DStateInfo& other) : mMode(other.mMode), mEntries(other.mEntries) {}
  PD3DStateInfo& operator=(const PD3DStateInfo& other) {
    Assign(other);
    return *this;
  }

  void SetString(int32_t key, const XyvoString& value) override;
  const XyvoString* GetString(int32_t key) const override;
  int32_t GetMode() const override { return mMode; }
  uint32_t GetCount() const override { return static_cast<uint32_t>(mEntries.size()); }
  std::vector<Entry>& GetEntries(std::vector<Entry>& out) const override;
  // The object fills the record (mode 0), or takes its state from it (mode 1). False, after an
  // assertion report, for a null object.
  bool Capture(XyvoInstance* object) override;
  bool Apply(XyvoInstance* object) override;
  bool Equals(const XyvoStateInfo& other) const override;
  bool NotEquals(const XyvoStateInfo& other) const override { return !Equals(other); }
  XyvoStateInfo& Assign(const XyvoStateInfo& other) override;

 private:
  bool Exchange(XyvoInstance* object, int32_t mode);

  int32_t mMode = 0;
  Map<int32_t, XyvoString> mEntries;
};

}  // namespace zolf::threed
