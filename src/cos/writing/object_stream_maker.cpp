/*
 * Collects objects as number-and-offset pairs beside a run of their values, then joins, deflates
 * and writes both as one stream. Everything must be added before compression, which fixes the
 * data. Finishing compresses only if that was not done earlier.
 */
#include "cos/writing/object_stream_maker.h"

#include "runtime/error.h"
#include "syntax/spelling.h"

namespace zolf {

void ObjStmMaker::Add(CosObj obj, uint32_t number) {
  // The space must precede taking the offset, or the offset would point at it: integers 5 and 7
  // give "5 7", at 0 and 2.
  if (CosValue(obj).Type() <= kCosBoolean) writer_.Separate();
  AppendUnsigned(header_, number);
  header_ += ' ';
  AppendUnsigned(header_, values_.Tell());
  header_ += ' ';
  writer_.WriteBareValue(obj);

  context_.objects.At(number) = {.handle = obj,
                                 .stamp = context_.doc->change_counter,
                                 .link = number_,
                                 .index = count_++,
                                 .state = InfoForObjInFile::State::kCompressed};
  context_.SetDisposition(obj, ObjectDisposition::kWritten);
}

void ObjStmMaker::Compress(Deflater& deflater) {
  // Each pair ends in a space, so the values can follow directly, at the header's size.
  first_ = header_.size();
  header_ += values_.text();
  deflater.Deflate(AsBytes(header_), compressed_.emplace());
}

void ObjStmMaker::Finish(SaveOutput& output, uint32_t extends) {
  if (!compressed_) Compress(context_.Compressor());
  Bytes data = std::move(*compressed_);
  // Strings were added in clear; the compressed whole is encrypted here, before its length is
  // written.
  if (context_.crypt.cipher) {
    const CosDict dict = CosDict::New(context_.doc, {{atoms::Type, CosValue::Name(atoms::ObjStm)}});
    ScopeExit discard([&] { CosObjDestroy(dict); });
    data = EncryptStreamData(*context_.crypt.cipher, {number_, 0}, dict, data);
  }

  const uint64_t start = output.Tell();
  ObjectWriter writer(context_, output);
  writer.BeginDefinition({number_, 0});
  writer.Delimiter("<<");
  writer.IntegerEntry("Length", std::ssize(data));
  writer.IntegerEntry("N", count_);
  writer.IntegerEntry("First", static_cast<int64_t>(first_));
  writer.NameEntry("Type", "ObjStm");
  writer.NameEntry("Filter", "FlateDecode");
  if (extends != 0) {
    writer.Name("Extends");
    writer.Reference({extends, 0});
  }
  writer.Delimiter(">>");
  writer.StreamData(data);
  writer.EndDefinition();
  context_.RecordWritten(number_, start, output.Tell());
}

}  // namespace zolf
