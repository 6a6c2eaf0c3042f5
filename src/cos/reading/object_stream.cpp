#include "cos/reading/object_stream.h"

#include <algorithm>

#include "cos/objects/body_access.h"
#include "cos/reading/collections.h"
#include "cos/reading/damage.h"
#include "cos/reading/file_context.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

struct Member {
  uint32_t number;
  uint64_t offset;  // in the decoded data
};

struct ObjectStream {
  Bytes data;
  Vector<Member> members;  // by index, which is their rank by offset
};

ObjectStream Decode(CosStream stream) {
  const Stored body = FindLoaded(stream);
  Require(body && body->type == kCosStream && body->Has(CosBody::kObjectStream),
          kErrExpectedObjectStream);
  const int64_t count = CosInteger64Value(stream.Get(atoms::N));
  const auto first = static_cast<uint64_t>(CosInteger64Value(stream.Get(atoms::First)));
  ObjectStream decoded{stream.ReadAll(kCosOpenFiltered), {}};
  Require(first <= decoded.data.size(), kErrUnexpectedEndOfFile);

  ByteCursor header{ByteSpan(decoded.data)};
  CosToken number;
  CosToken offset;
  for (int64_t i = 0; i < count; ++i) {
    CosReadToken(header, number);
    CosReadToken(header, offset);
    Require(number.IsIntegerIn(INT32_MIN, INT32_MAX) && offset.IsInteger(), kErrUnexpectedToken);
    Require(number.integer >= 0 && offset.integer >= 0, kErrSyntaxExpectedUnsigned);
    decoded.members.push_back({static_cast<uint32_t>(number.integer), first + offset.integer});
  }
  // What a filter gives is read forward only, so the objects cannot begin inside the pairs that
  // locate them. The stored bytes of an unfiltered stream can be read again from anywhere.
  Require(first >= header.Tell() || !stream.Has(atoms::Filter), kErrBadXrefStream);
  auto by_offset = [](const Member& a, const Member& b) { return a.offset < b.offset; };
  if (!std::is_sorted(decoded.members.begin(), decoded.members.end(), by_offset)) {
    std::stable_sort(decoded.members.begin(), decoded.members.end(), by_offset);
  }
  // An offset holds one object: a later pair for it replaces the earlier, and the objects after
  // it move up a place.
  Vector<Member>& members = decoded.members;
  const auto kept =
      std::unique(members.rbegin(), members.rend(),
                  [](const Member& a, const Member& b) { return a.offset == b.offset; });
  members.erase(members.begin(), kept.base());
  return decoded;
}

bool IsUnread(CosObj obj) {
  const Stored body = FindRecord(obj);
  return body && body->type == CosBody::kUnread;
}

// Reads the members of one stream through one cursor and one token source, so that the source's
// tokens are made once for all of them.
class MemberReader : private ByteCursor {
 public:
  explicit MemberReader(const ObjectStream& stream) : stream_(stream) {}

  // Members do not overlap, so however they are damaged, each byte is read once.
  Obj Parse(uint32_t index, ParsedTree& tree) {
    const uint64_t size = stream_.data.size();
    const bool is_last = index + 1 == stream_.members.size();
    const uint64_t end = is_last ? size : std::min(stream_.members[index + 1].offset, size);
    SetWindow(ByteSpan(stream_.data).first(end), 0);
    source_.Seek(stream_.members[index].offset);
    return CosParseObjectOrReference(source_, tree);
  }

 private:
  const ObjectStream& stream_;
  CosTokenSource source_{*this};
};

void LoadMembers(CosFileContext& context, CosStream stream, uint32_t stream_number) {
  const ObjectStream decoded = Decode(stream);
  CollectionRec& collection = CosObjStmGetCollection(stream);
  LoadBuffers buffers = context.TakeBuffers();
  ObjectBuilder builder(context, buffers);
  MemberReader reader(decoded);
  for (uint32_t index = 0; index < decoded.members.size(); ++index) {
    const uint32_t number = decoded.members[index].number;
    InfoForObjInFile* record = context.FindRecord(number);
    // A later revision may have replaced it.
    if (!record || record->state != State::kCompressed || record->link != stream_number) continue;
    record->visited = true;
    const CosObj obj = context.ObjectFor({number, 0});
    if (!IsUnread(obj)) continue;
    // One damaged member does not spoil the others.
    record->failure = TryDamaged([&] {
      Require(record->index == index, kErrBadXrefStream);
      builder.Fill(obj, reader.Parse(index, buffers.tree));
      collection.Add(obj);
    });
  }
  context.GiveBack(std::move(buffers));
}

}  // namespace

void CosObjStmLoadAll(CosFileContext& context, const InfoForObjInFile& wanted) {
  RaiseIfError(wanted.failure);
  Require(!IsStillLocked(context.crypt), kErrInvalidObject);
  const uint32_t stream_number = wanted.link;
  const CosStream stream = context.ObjectFor({stream_number, 0});
  if (stream.IsNull()) return;

  InfoForObjInFile& record = *context.FindRecord(stream_number);
  RaiseIfError(record.failure);
  if (record.visited && !wanted.visited) return;
  if (const KSErrorCode code = TryDamaged([&] { LoadMembers(context, stream, stream_number); })) {
    // Loads that are nested too deeply may succeed when they are not.
    if (code != kErrTooComplex) record.failure = code;
    Raise(code);
  }
  record.visited = true;
  RaiseIfError(wanted.failure);
}

void IndexObjectStream(CosFileContext& context, uint32_t stream_number) {
  const ObjectStream decoded = Decode(context.ObjectFor({stream_number, 0}));
  ObjectTable& objects = context.Objects();
  const uint64_t position = objects.At(stream_number).offset;
  for (uint32_t index = 0; index < decoded.members.size(); ++index) {
    const uint32_t number = decoded.members[index].number;
    if (number == 0 || number == stream_number) continue;
    InfoForObjInFile& record = objects.At(number);
    if (record.IsInFile() && (record.offset > position || record.generation > 0)) continue;
    // A number that was given to a new object in the meantime stays with it.
    if (record.handle != kCosNullObj && !IsUnread(record.handle)) continue;
    // The stream's offset stands for the member's, to tell which definition comes later.
    record = {.handle = record.handle,
              .offset = position,
              .link = stream_number,
              .index = index,
              .state = State::kCompressed};
  }
}

}  // namespace zolf
