/*
 * Gives the run time a model's bytes through a reference-counted stream wrapper, and carries an
 * instance's state as strings keyed by number. Attach comes first: it sets the stream and its
 * length, which reading, seeking and length queries then use. A state object is filled or played
 * back by handing itself to the instance with a mode that tells the direction.
 */
#include "threed/runtime_stream.h"

#include <array>

#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::threed {
namespace {

constexpr char16_t kUnnamedModel[] = u"model.rh";
constexpr char kNoStream[] = "mRealStream.IsValid()";

}  // namespace

// ---- PD3DStreamWrapper

PD3DStreamWrapper::~PD3DStreamWrapper() {
  KSfree(mWideName);
  KSfree(mBuffer);
}

int32_t PD3DStreamWrapper::Release() {
  // The count is kept in a local because the object may be gone by the return. The value returned
  // is the count before the drop, so the last release returns 1.
  const int32_t before = mRefCount--;
  if (mRefCount == 0) delete this;
  return before;
}

void PD3DStreamWrapper::SetName(const char16_t* name) {
  // The pointer is cleared as it is freed, so an empty name or a failed allocation leaves null and
  // GetName falls back to mName.
  KSfree(std::exchange(mWideName, nullptr));
  if (!name || !*name) return;
  size_t length = 0;
  while (name[length]) ++length;
  // The extra unit is already zero from KScalloc and ends the string.
  mWideName = static_cast<char16_t*>(KScalloc(length + 1, sizeof(char16_t)));
  if (mWideName) std::copy_n(name, length, mWideName);
}

const char16_t* PD3DStreamWrapper::GetName() {
  // The wide form is built once and kept; the wrapper owns it, and a later SetName frees it, so
  // callers must not hold the pointer past that.
  if (mWideName) return mWideName;
  if (mName.empty()) return kUnnamedModel;
  mWideName = static_cast<char16_t*>(KScalloc(mName.size() + 1, sizeof(char16_t)));
  if (!mWideName) return nullptr;
  for (size_t at = 0; at < mName.size(); ++at) {
    // Each byte becomes one unit of the same value. The cast keeps bytes from 0x80 up from being
    // sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    mWideName[at] = static_cast<unsigned char>(mName[at]);
  }
  return mWideName;
}

uint64_t PD3DStreamWrapper::Read(void* buffer, uint64_t size) {
  if (!mRealStream || !buffer) {
    KSAssertFailed(__FILE__, __LINE__, "mRealStream.IsValid() && (buffer != NULL)");
    return 0;
  }
  return mRealStream->Read({static_cast<uint8_t*>(buffer), static_cast<size_t>(size)});
}

int64_t PD3DStreamWrapper::Seek(int64_t offset, int32_t origin) {
  if (!mRealStream) {
    KSAssertFailed(__FILE__, __LINE__, kNoStream);
    return 0;
  }
  if (!mRealStream->failed()) {
    // Any origin other than 1 or 2 counts from the start.
    const SeekOrigin from = origin == 1   ? SeekOrigin::kCurrent
                            : origin == 2 ? SeekOrigin::kEnd
                                          : SeekOrigin::kStart;
    mRealStream->Seek(offset, from);
  }
  return mRealStream->Tell();
}

int64_t PD3DStreamWrapper::Tell() {
  if (!mRealStream) {
    KSAssertFailed(__FILE__, __LINE__, kNoStream);
    return 0;
  }
  return mRealStream->Tell();
}

uint64_t PD3DStreamWrapper::GetLength() {
  if (!mRealStream) KSAssertFailed(__FILE__, __LINE__, kNoStream);
  return mLength;
}

void PD3DStreamWrapper::Attach(StmPtr stream, uint64_t length) {
  mRealStream = std::move(stream);
  // A length that is not zero is taken as given, without measuring or holding the stream; zero
  // means unknown.
  if (length != 0) {
    mLength = length;
    return;
  }
  mLength = 0;
  if (!mRealStream) return;
  if (!mRealStream->Has(kStreamSeeks)) {
    HoldOneWayStream();
    return;
  }
  // Measured from the start, leaving the stream where it was.
  const int64_t saved = mRealStream->Tell();
  if (saved != 0) mRealStream->Seek(0);
  std::array<uint8_t, 4096> chunk;
  while (const uint64_t got = Read(chunk.data(), chunk.size())) mLength += got;
  mRealStream->Seek(saved);
}

void PD3DStreamWrapper::HoldOneWayStream() {
  // Measuring a stream that cannot go back would leave the run time nothing to read, so what it
  // reads is held here and served from memory, from the start.
  Bytes held;
  // Asking for one byte over the limit tells a stream of exactly the limit, which is kept, from a
  // longer one.
  if (mRealStream->ReadAll(held, limits::kRuntimeHeldStreamBytes + 1) >
      limits::kRuntimeHeldStreamBytes) {
    // Too big to hold: the run time gets no bytes rather than some of them.
    mRealStream = StmPtr();
    return;
  }
  // Taken before the bytes are moved into the reader.
  mLength = held.size();
  mRealStream = OpenOwningMemoryReader(std::move(held));
}

// ---- PD3DStateInfo

void PD3DStateInfo::SetString(int32_t key, const XyvoString& value) {
  // An empty value is ignored, so it neither adds an entry nor clears an older one under that key.
  if (value.Length() == 0) return;
  mEntries.insert_or_assign(key, value);
}

const XyvoString* PD3DStateInfo::GetString(int32_t key) const {
  const auto found = mEntries.find(key);
  return found == mEntries.end() ? nullptr : &found->second;
}

std::vector<XyvoStateInfo::Entry>& PD3DStateInfo::GetEntries(std::vector<Entry>& out) const {
  // Appends to `out` without clearing it, so callers here pass an empty vector.
  out.reserve(mEntries.size());
  for (const auto& [key, value] : mEntries) out.emplace_back(key, value);
  return out;
}

bool PD3DStateInfo::Exchange(XyvoInstance* object, int32_t mode) {
  if (!object) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  // Set before the call, since the object receives nothing but this state and has to learn the
  // direction from it.
  mMode = mode;
  object->ExchangeState(*this);
  return true;
}

bool PD3DStateInfo::Capture(XyvoInstance* object) { return Exchange(object, 0); }
bool PD3DStateInfo::Apply(XyvoInstance* object) { return Exchange(object, 1); }

bool PD3DStateInfo::Equals(const XyvoStateInfo& other) const {
  // The mode counts as well: a captured state, mode 0, differs from an applied one, mode 1, even
  // with the same strings.
  if (mMode != other.GetMode() || mEntries.size() != other.GetCount()) return false;
  std::vector<Entry> theirs;
  if (other.GetEntries(theirs).size() != mEntries.size()) return false;
  size_t at = 0;
  for (const auto& [key, value] : mEntries) {
    // Compared position by position, so both sides must list their entries in the same order.
    if (theirs[at].first != key || !(theirs[at].second == value)) return false;
    ++at;
  }
  return true;
}

XyvoStateInfo& PD3DStateInfo::Assign(const XyvoStateInfo& other) {
  if (&other == this) return *this;
  // Built aside and moved in at the end, so the old entries stay until the new ones are complete.
  Map<int32_t, XyvoString> entries;
  std::vector<Entry> theirs;
  for (auto& [key, value] : other.GetEntries(theirs)) entries.emplace(key, value);
  mEntries = std::move(entries);
  mMode = other.GetMode();
  return *this;
}

}  // namespace zolf::threed
