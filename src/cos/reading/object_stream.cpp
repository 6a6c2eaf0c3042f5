#include "cos/reading/object_stream.h"

#include <algorithm>

#include "cos/objects/body_access.h"
#include "cos/reading/collections.h"
#include "cos/reading/damage.h"
#include "cos/reading/file_context.h"
#include "cos/reading/object_streams_ahead.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

// The place of the member pairs in the decoded data, from the stream's dictionary.
struct StreamHead {
  int64_t count = 0;
  uint64_t first = 0;
  bool filtered = false;
};

StreamHead ReadHead(CosStream stream) {
  const Stored body = FindLoaded(stream);
  Require(body && body->type == kCosStream && body->Has(CosBody::kObjectStream),
          kErrExpectedObjectStream);
  const int64_t count = CosInteger64Value(stream.Get(atoms::N));
  const auto first = static_cast<uint64_t>(CosInteger64Value(stream.Get(atoms::First)));
  return {count, first, stream.Has(atoms::Filter)};
}

DecodedObjectStream Locate(Bytes data, const StreamHead& head) {
  DecodedObjectStream decoded{std::move(data), {}};
  Require(head.first <= decoded.data.size(), kErrUnexpectedEndOfFile);

  ByteCursor header{ByteSpan(decoded.data)};
  CosToken number;
  CosToken offset;
  for (int64_t i = 0; i < head.count; ++i) {
    CosReadToken(header, number);
    CosReadToken(header, offset);
    Require(number.IsIntegerIn(INT32_MIN, INT32_MAX) && offset.IsInteger(), kErrUnexpectedToken);
    Require(number.integer >= 0 && offset.integer >= 0, kErrSyntaxExpectedUnsigned);
    decoded.members.push_back({static_cast<uint32_t>(number.integer), head.first + offset.integer});
  }
  // What a filter gives is read forward only, so the objects cannot begin inside the pairs that
  // locate them. The stored bytes of an unfiltered stream can be read again from anywhere.
  Require(head.first >= header.Tell() || !head.filtered, kErrBadXrefStream);
  auto by_offset = [](const ObjectStreamMember& a, const ObjectStreamMember& b) {
    return a.offset < b.offset;
  };
  if (!std::is_sorted(decoded.members.begin(), decoded.members.end(), by_offset)) {
    std::stable_sort(decoded.members.begin(), decoded.members.end(), by_offset);
  }
  // An offset holds one object: a later pair for it replaces the earlier, and the objects after
  // it move up a place.
  Vector<ObjectStreamMember>& members = decoded.members;
  const auto kept = std::unique(members.rbegin(), members.rend(),
                                [](const ObjectStreamMember& a, const ObjectStreamMember& b) {
                                  return a.offset == b.offset;
                                });
  members.erase(members.begin(), kept.base());
  return decoded;
}

DecodedObjectStream Decode(CosStream stream) {
  const StreamHead head = ReadHead(stream);
  return Locate(stream.ReadAll(kCosOpenFiltered), head);
}

bool IsUnread(CosObj obj) {
  const Stored body = FindRecord(obj);
  return body && body->type == CosBody::kUnread;
}

// Reads the members of one stream through one cursor and one token source, so that the source's
// tokens are made once for all of them.
class MemberReader : private ByteCursor {
 public:
  explicit MemberReader(const DecodedObjectStream& stream) : stream_(stream) {}

  // Members do not overlap, so however they are damaged, each byte is read once.
  Obj Parse(uint32_t index, ParsedTree& tree) {
    Place(index);
    return CosParseObjectOrReference(source_, tree);
  }
  // The same, after what the tree holds; gives the root's place in it.
  size_t Append(uint32_t index, ParsedTree& tree) {
    Place(index);
    return CosAppendObjectOrReference(source_, tree);
  }

 private:
  void Place(uint32_t index) {
    const uint64_t size = stream_.data.size();
    const bool is_last = index + 1 == stream_.members.size();
    const uint64_t end = is_last ? size : std::min(stream_.members[index + 1].offset, size);
    SetWindow(ByteSpan(stream_.data).first(end), 0);
    source_.Seek(stream_.members[index].offset);
  }

  const DecodedObjectStream& stream_;
  CosTokenSource source_{*this};
};

void LoadMembers(CosFileContext& context, CosStream stream, uint32_t stream_number) {
  std::unique_ptr<ParsedObjectStream> ahead;
  if (context.ahead) ahead = context.ahead->Take(stream_number);
  if (ahead && ahead->wrong_check) ReportWrongFlateCheck(stream.Doc(), stream)();
  if (ahead) RaiseIfError(ahead->failure);
  const DecodedObjectStream decoded = ahead ? std::move(ahead->decoded) : Decode(stream);
  const bool parsed = ahead && !ahead->members.empty();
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
      builder.Fill(obj, parsed ? ahead->Member(index) : reader.Parse(index, buffers.tree));
      collection.Add(obj);
    });
  }
  context.GiveBack(std::move(buffers));
  if (ahead && context.ahead) context.ahead->GiveBack(std::move(ahead));
}

}  // namespace

bool ReadObjectStreamAhead(const ObjectStreamAhead& ahead, ParsedObjectStream& parsed) {
  parsed.wrong_check = false;
  parsed.tree.Clear();
  parsed.members.clear();
  parsed.decoded = {};
  bool within = true;
  parsed.failure = Try([&] {
    std::optional<Bytes> data =
        DecodePlainFlate(ahead.data, parsed.wrong_check, limits::kObjectStreamAheadBytes);
    if (!data) {
      within = false;
      return;
    }
    parsed.decoded = Locate(std::move(*data), {ahead.count, ahead.first, ahead.filtered});
  });
  if (!within) return false;
  const DecodedObjectStream& decoded = parsed.decoded;
  if (parsed.failure) return true;
  MemberReader reader(decoded);
  for (uint32_t index = 0; index < decoded.members.size(); ++index) {
    size_t root = 0;
    const KSErrorCode failure = Try([&] { root = reader.Append(index, parsed.tree); });
    parsed.members.push_back({root, failure});
  }
  return true;
}

std::optional<ObjectStreamAhead> PrepareObjectStreamAhead(CosStream stream) {
  const StreamHead head = ReadHead(stream);
  std::optional<PlainFlateData> data = CosStreamReadPlainFlate(stream);
  if (!data) return std::nullopt;
  return ObjectStreamAhead{std::move(*data), head.count, head.first, head.filtered};
}

Obj ParsedObjectStream::Member(uint32_t index) const {
  RaiseIfError(members[index].failure);
  return tree.At(members[index].root);
}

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

void CosDocReadObjectStreamsAhead(CosDoc doc) {
  CosFileContext& context = CosFileContext::Of(doc);
  if (!context.File()) return;
  context.ahead.reset();
  // Without it the loads only take longer, as when the file has yet to arrive whole.
  std::unique_ptr<ObjectStreamsAhead> ahead;
  if (!Try([&] { ahead = std::make_unique<ObjectStreamsAhead>(context); }))
    context.ahead = std::move(ahead);
}

void CosDocStopReadingAhead(CosDoc doc) { CosFileContext::Of(doc).ahead.reset(); }

void IndexObjectStream(CosFileContext& context, uint32_t stream_number) {
  const DecodedObjectStream decoded = Decode(context.ObjectFor({stream_number, 0}));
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
