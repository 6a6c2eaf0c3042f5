// Turning parsed objects into a document's objects.
#pragma once

#include "cos/objects/body.h"
#include "cos/objects/cipher.h"
#include "syntax/parser.h"

namespace zolf {

class CosFileContext;

// What one load works in; kept for the next, so that loading allocates only the objects.
struct LoadBuffers {
  ParsedTree tree;
  Vector<CosObj> elements;    // of the arrays being built, innermost last
  Vector<DictEntry> entries;  // likewise of the dictionaries
};

class ObjectBuilder {
 public:
  // With a cipher, strings are decrypted as those of the indirect object `id`.
  ObjectBuilder(CosFileContext& context, LoadBuffers& buffers, CosCipher* cipher = nullptr,
                FileObjNumAndGen id = {});

  // A new direct object; or, for a reference, the object that it stands for, which is not read.
  CosObj Build(Obj parsed);
  // Gives an unread object its value.
  void Fill(CosObj unread, Obj parsed);
  // The stream must have been parsed from the context's input just now.
  void FillStream(CosObj unread, const IndirectObject& stream);

 private:
  CosObj BuildArray(Obj parsed);
  CosObj BuildDict(Obj parsed);
  uint64_t MendLength(CosObj dict, uint64_t data_start);

  CosFileContext& context_;
  const CosDoc doc_;
  LoadBuffers& buffers_;
  CosCipher* cipher_;
  const FileObjNumAndGen id_;
};

}  // namespace zolf
