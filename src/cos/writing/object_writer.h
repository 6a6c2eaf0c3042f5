// Writing objects in PDF syntax (ISO 32000-1, 7.3).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/body_access.h"
#include "cos/objects/loading.h"
#include "cos/writing/save_context.h"

namespace zolf {

// Puts a space only between tokens that would otherwise run together. Strings are encrypted, and
// marked objects reported, only inside a definition.
class ObjectWriter {
 public:
  ObjectWriter(SaveContext& context, SaveOutput& output) : context_(context), output_(output) {}

  // From "n g obj" to "endobj", for an indirect object.
  void WriteDefinition(CosObj obj);
  // An indirect object's value alone, as an object stream holds it.
  void WriteBareValue(CosObj obj);
  // A direct object, or a reference to an indirect one.
  void WriteValue(CosObj obj);

  // The pieces of an object that exists only in the file.
  void BeginDefinition(FileObjNumAndGen id);
  void EndDefinition();
  void Delimiter(std::string_view text);
  void Name(std::string_view text);
  void Integer(int64_t value);
  void Reference(FileObjNumAndGen id);
  void HexString(std::string_view bytes);
  void IntegerEntry(std::string_view key, int64_t value);
  void NameEntry(std::string_view key, std::string_view value);
  // From "stream" to "endstream".
  void StreamData(ByteSpan data);
  // Writes the space that a number or a keyword would need.
  void Separate();

 private:
  void Keyword(std::string_view text);
  void AppendNumberAndGeneration(FileObjNumAndGen id, std::string_view ending);
  void WriteScalar(const CosScalar& scalar);
  void WriteContents(Stored stored);
  void WriteString(const CosBody& body);
  void WriteArray(const Stored& array);
  // A stream's dictionary is given the length of the data that follows it.
  void WriteDict(const CosBody& body, std::optional<uint64_t> length = std::nullopt);
  void WriteStream(CosStream stream);
  std::optional<CosStreamExtent> ExtentInSource(CosStream stream);
  template <typename Take>
  void ReadFromSource(const CosStreamExtent& extent, Take take);
  void CopyStreamFromFile(CosStream stream, const CosStreamExtent& extent);
  bool CopyStreamAsKept(CosStream stream);
  Bytes ReadEncoded(CosStream stream, const std::optional<CosStreamExtent>& extent);
  bool IsWrittenAnyway(CosObj weak_target) const;
  void ReportIfMarked(const Stored& stored, uint64_t start);

  String& text() { return output_.text(); }

  SaveContext& context_;
  SaveOutput& output_;
  bool needs_separator_ = false;
  int depth_ = 0;
  // Of the definition being written, if there is one.
  FileObjNumAndGen id_;
  CosCipher* cipher_ = nullptr;
};

}  // namespace zolf
