#include "cos/reading/object_builder.h"

#include "cos/objects/document.h"
#include "cos/objects/document_access.h"
#include "cos/objects/loading.h"
#include "cos/objects/views.h"
#include "cos/reading/damage.h"
#include "cos/reading/file_context.h"
#include "runtime/atoms.h"

namespace zolf {

ObjectBuilder::ObjectBuilder(CosFileContext& context, LoadBuffers& buffers, CosCipher* cipher,
                             FileObjNumAndGen id)
    : context_(context), doc_(context.doc()), buffers_(buffers), cipher_(cipher), id_(id) {}

CosObj ObjectBuilder::Build(Obj parsed) {
  switch (parsed.GetType()) {
    case ParsedType::kNull:
      break;
    case ParsedType::kInteger:
      return CosMakeInteger(doc_, parsed.GetInt64());
    case ParsedType::kReal:
      return cos_handle::MakeReal(parsed.GetDouble(), parsed.SignificantDigits());
    case ParsedType::kBoolean:
      return cos_handle::MakeBoolean(parsed.GetBool());
    case ParsedType::kName:
      return CosValue::Name(CosName(NameWord(parsed.GetName(), false)));
    case ParsedType::kString: {
      // A string is written back in the form of its bytes, but for a signature's value, which
      // ISO 32000-1 (12.8.1) has written in hexadecimal.
      const bool hex = in_signature_ && parsed.IsHexString();
      if (!cipher_) return CosMakeString(doc_, parsed.GetString(), hex);
      return CosMakeString(doc_, cipher_->DecryptString(id_, parsed.GetString()), hex);
    }
    case ParsedType::kDict:
      return BuildDict(parsed);
    case ParsedType::kArray:
      return BuildArray(parsed);
    case ParsedType::kReference:
      return context_.ObjectFor(parsed.GetReference());
  }
  return kCosNullObj;
}

namespace {

// A new object of the items built from `first` on, or `unread` filled with them; the buffer is
// given back as it was.
template <class Item, class Make, class Fill>
CosObj MakeOrFill(Vector<Item>& items, size_t first, CosObj unread, Make make, Fill fill) {
  const std::span<const Item> built = std::span(items).subspan(first);
  CosObj made = unread;
  if (unread == kCosNullObj) {
    made = make(built);
  } else {
    fill(unread, built);
  }
  items.resize(first);
  return made;
}

}  // namespace

CosObj ObjectBuilder::BuildArray(Obj parsed, CosObj unread) {
  Vector<CosObj>& elements = buffers_.elements;
  const size_t first = elements.size();
  for (const Obj element : parsed) {
    const CosObj built = Build(element);
    elements.push_back(built);
  }
  return MakeOrFill(
      elements, first, unread, [&](auto built) { return CosMakeArray(doc_, built); },
      [](CosObj into, auto built) { CosFillIndirectArray(into, built); });
}

CosObj ObjectBuilder::BuildDict(Obj parsed, CosObj unread) {
  Vector<DictEntry>& entries = buffers_.entries;
  const size_t first = entries.size();
  for (Obj::Iterator item = parsed.begin(); item != parsed.end(); ++item) {
    const std::string_view key = (*item).GetName();
    // A signature covers the encrypted bytes, so it is not encrypted itself (ISO 32000-2, 7.6.2).
    const bool is_signature = key == "Contents" && parsed.Find("ByteRange").IsValid();
    const ScopedValue in_clear(cipher_, is_signature ? nullptr : cipher_);
    const ScopedValue signature(in_signature_, is_signature);
    const CosObj value = Build(*++item);
    if (value != kCosNullObj) entries.push_back({NameWord(key, true), value});
  }
  return MakeOrFill(
      entries, first, unread, [&](auto built) { return CosMakeDict(doc_, built); },
      [](CosObj into, auto built) { CosFillIndirectDict(into, built); });
}

uint32_t ObjectBuilder::NameWord(std::string_view text, bool as_key) {
  if (const uint32_t atom = buffers_.names.Find(text)) return atom;
  const uint32_t word = as_key ? CosMakeKey(doc_, text) : CosName::FromText(doc_, text).word();
  if (word < kFirstRunTimeAtom) buffers_.names.Add(text, word);
  return word;
}

void ObjectBuilder::Fill(CosObj unread, Obj parsed) {
  // A lone reference is no value of its own, and its number is not one either.
  Require(!parsed.Is(ParsedType::kReference), kErrIllegalReference);
  const ScopedValue pooled(doc_->pool_contents, true);
  if (parsed.Is(ParsedType::kReal)) {
    CosFillIndirectReal(unread, parsed.GetDouble(), parsed.SignificantDigits());
  } else if (parsed.Is(ParsedType::kDict)) {
    // Containers are made in the object's record, not made direct and moved there.
    BuildDict(parsed, unread);
  } else if (parsed.Is(ParsedType::kArray)) {
    BuildArray(parsed, unread);
  } else {
    CosFillIndirect(unread, Build(parsed));
  }
}

void ObjectBuilder::FillStream(CosObj unread, const IndirectObject& stream) {
  const uint64_t data_start = *stream.data_start;
  CosStreamExtent extent{context_.File(), context_.layout.base_offset + data_start};
  // The length is otherwise checked when the data is first used, at the cost of another read.
  const std::optional<uint64_t> length = DirectLength(stream.value);
  FileCursor& input = context_.Input();
  if (length && input.IsNear(data_start + *length)) {
    extent.length = *length;
    extent.verified = EndstreamFollows(input, data_start + *length);
  }

  CosObj dict = kCosNullObj;
  {
    const ScopedValue pooled(doc_->pool_contents, true);
    dict = Build(stream.value);
  }
  if (!extent.verified && (context_.layout.rebuilt || !stream.value.Find("Length").IsValid())) {
    extent.length = MendLength(dict, data_start);
    extent.verified = true;
  }
  CosFillIndirectStream(unread, dict, extent);
}

// Finds the true length of the data, and has the dictionary state it.
uint64_t ObjectBuilder::MendLength(CosObj dict, uint64_t data_start) {
  std::optional<int64_t> stated;
  TryDamaged([&] { stated = CosDict(dict).FindInt64(atoms::Length); });
  FileCursor& input = context_.Input();
  if (stated && *stated >= 0 && EndstreamFollows(input, data_start + *stated)) return *stated;

  const std::optional<uint64_t> measured = context_.layout.rebuilt
                                               ? MeasureDamagedStreamData(input, data_start)
                                               : MeasureStreamData(input, data_start);
  Require(measured.has_value(), context_.layout.rebuilt ? kErrMissingEndStream : kErrRepairFailed);
  CosDict(dict).PutInt(atoms::Length, static_cast<int64_t>(*measured));
  if (context_.layout.rebuilt) CosDocMarkDirty(doc_, true);
  return *measured;
}

}  // namespace zolf
