// Small PDF files made as text, and documents opened on them.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codecs/flate/flate.h"
#include "cos/objects/views.h"
#include "cos/reading/document_file.h"
#include "io/files/file.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {

// Builds PDF text in memory and opens it as a document, so that tests can compare what they wrote
// with what is read back. PdfText appends object bodies to one string while it notes their
// positions in a map; a call that ends a revision turns that map into a table or a cross-reference
// stream, then empties it. The objects of a revision must therefore be added before the call that
// ends it. The finished text goes to OpenPdf, which writes it to a temporary file and keeps a
// document open on that file for its own lifetime.
inline std::string StreamText(const std::string& keys, const std::string& data) {
  return "<<" + keys + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
         "\nendstream";
}

// Replaces the last occurrence, so in a file of several revisions the newest one is changed.
// EXPECT_NE does not stop the test: if `from` is absent, replace() then throws std::out_of_range.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.rfind(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Builds a file revision by revision. Object 1 is the catalog.
class PdfText {
 public:
  // A catalog, a page tree with one page, and that page's contents.
  static PdfText OnePage() {
    PdfText pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents 4 0 R>>");
    return pdf.Object(4, StreamText("", "0 0 5 5 re f"));
  }

  // The offset is taken before the text grows, so it points at the object's number. Defining a
  // number twice in one revision leaves both bodies in the text, but the entry points at the later
  // one.
  PdfText& Object(int number, const std::string& value, int generation = 0) {
    List(number, {1, text_.size(), generation});
    text_ +=
        std::to_string(number) + " " + std::to_string(generation) + " obj\n" + value + "\nendobj\n";
    return *this;
  }

  // Writes no body; the number is just listed as free in the revision's table.
  PdfText& Free(int number, int generation) {
    List(number, {0, 0, generation});
    return *this;
  }

  PdfText& ObjectStream(int number, const std::map<int, std::string>& members,
                        const std::string& keys = "") {
    // The header holds pairs of object number and offset, with offsets counted from /First.
    // Members 1 "<<>>" and 2 "(a)" give the header "1 0 2 5 ", so /First is 8 and the second value
    // starts 5 bytes after it.
    std::string header;
    std::string values;
    int index = 0;
    for (const auto& [member, value] : members) {
      List(member, {2, static_cast<size_t>(number), index++});
      header += std::to_string(member) + " " + std::to_string(values.size()) + " ";
      values += value + " ";
    }
    return Object(number, StreamText("/Type/ObjStm/N " + std::to_string(index) + "/First " +
                                         std::to_string(header.size()) + keys,
                                     header + values));
  }

  // Each of these ends a revision.
  PdfText& Table(const std::string& keys = "") {
    const size_t offset = text_.size();
    text_ += "xref\n";
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      // A subsection starts where the preceding number is not listed. Entries 0 to 4 and 6 give
      // the headings "0 5" and "6 1".
      if (!entries_.contains(entry->first - 1)) {
        int count = 0;
        while (entries_.contains(entry->first + int64_t{count})) ++count;
        text_ += std::to_string(entry->first) + " " + std::to_string(count) + "\n";
      }
      char line[40];
      // Readers find table entries by position, so each must take exactly 20 bytes: 10 digits, a
      // space, 5 digits, a space, the letter, a space and the newline.
      std::snprintf(line, sizeof line, "%010zu %05d %c \n", entry->second.second,
                    entry->second.third, entry->second.type == 1 ? 'n' : 'f');
      text_ += line;
    }
    text_ += "trailer\n<<" + TrailerKeys() + keys + ">>\n";
    return EndRevision(offset);
  }

  // `filters` in the order in which a reader decodes: ASCIIHex, Flate or their abbreviations.
  PdfText& XrefStream(int number, const std::string& keys = "",
                      const std::vector<std::string>& filters = {}) {
    const size_t offset = text_.size();
    // Listed before Object() is called, because the stream's text is built first, as its argument,
    // and must already hold the stream's own entry and a /Size that counts it.
    List(number, {1, offset, 0});
    Object(number, XrefStreamText(entries_, TrailerKeys() + keys, filters));
    return EndRevision(offset);
  }

  // An update that both old and new readers can read (ISO 32000-1, 7.5.8.4): a table whose
  // /XRefStm names a stream that lists the members of object streams.
  PdfText& HybridTable(int number, const std::vector<std::string>& filters = {}) {
    std::map<int64_t, Entry> packed;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      // A table has no form for a type 2 entry, so these move to the stream and leave the map
      // before Table() writes the rest.
      if (entry->second.type == 2) {
        packed.insert(*entry);
        entry = entries_.erase(entry);
      } else {
        ++entry;
      }
    }
    const size_t offset = text_.size();
    // Object() also lists the stream itself, so the table that follows has an entry for it.
    Object(number, XrefStreamText(packed, "/Size " + std::to_string(size_), filters));
    return Table("/XRefStm " + std::to_string(offset));
  }

  // One subsection from object 0, as most writers make it, with free entries for the gaps. Each
  // field is written big-endian in the bytes that `widths` gives it.
  PdfText& WholeXrefStream(int number, std::array<int, 3> widths = {1, 4, 2}) {
    const size_t offset = text_.size();
    // Raises size_ past the stream's own number before the loop below, which runs up to size_.
    List(number, {1, offset, 0});
    std::string data;
    const auto put = [&data](uint64_t value, int width) {
      // Puts out the lowest `width` bytes, highest first: 300 in two bytes is 1, 44. A width of 0
      // writes nothing.
      for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) data += char(value >> shift);
    };
    for (int64_t listed = 0; listed < size_; ++listed) {
      const auto found = entries_.find(listed);
      // Only this revision's entries are still in the map, so an object from an earlier revision
      // that was not listed again is written as free.
      const Entry entry = found != entries_.end() ? found->second : Entry{0, 0, 0};
      put(entry.type, widths[0]);
      put(entry.second, widths[1]);
      put(entry.third, widths[2]);
    }
    const std::string w = "/W[" + std::to_string(widths[0]) + " " + std::to_string(widths[1]) +
                          " " + std::to_string(widths[2]) + "]";
    Object(number, StreamText("/Type/XRef" + w + TrailerKeys(), data));
    return EndRevision(offset);
  }

  // Lists a member of an object stream without writing it.
  PdfText& Member(int number, int stream, int index) {
    List(number, {2, static_cast<size_t>(stream), index});
    return *this;
  }

  const std::string& text() const { return text_; }

 private:
  // The meaning of the fields follows `type`: 0 is free, with a generation in `third`; 1 is an
  // offset and a generation; 2 is the number of the object stream and the index within it.
  struct Entry {
    int type;
    size_t second;
    int third;
  };

  void List(int number, Entry entry) {
    entries_[number] = entry;
    size_ = std::max(size_, int64_t{number} + 1);
  }

  static std::string XrefStreamText(const std::map<int64_t, Entry>& entries,
                                    const std::string& keys,
                                    const std::vector<std::string>& filters) {
    std::string index;
    std::string data;
    for (const auto& [listed, entry] : entries) {
      index += std::to_string(listed) + " 1 ";
      // Matches /W[1 2 1]: offsets must stay below 65536, and `third` keeps its low byte alone, so
      // object 0's 65535 becomes 255.
      data += {char(entry.type), char(entry.second >> 8), char(entry.second), char(entry.third)};
    }
    std::string names;
    // Encoding runs backwards through the decoding order. For {"AHx", "Fl"} the data is deflated
    // first and then turned to hex, while prepending the names still yields "/AHx/Fl".
    for (auto filter = filters.rbegin(); filter != filters.rend(); ++filter) {
      names = "/" + *filter + names;
      if (filter->find("Fl") == 0) {
        Bytes packed;
        Deflate(AsBytes(data), packed);
        data.assign(AsChars(packed));
      } else {
        std::string hex;
        for (const unsigned char byte : data) {
          constexpr char kDigits[] = "0123456789ABCDEF";
          // Three characters a byte, with a newline in place of the space after every eighth.
          hex += {kDigits[byte >> 4], kDigits[byte & 15], hex.size() % 24 == 21 ? '\n' : ' '};
        }
        data = hex + ">";
      }
    }
    if (filters.size() > 1) names = "[" + names + "]";
    if (!names.empty()) names = "/Filter" + names;
    return StreamText("/Type/XRef/W[1 2 1]/Index[" + index + "]" + names + keys, data);
  }

  std::string TrailerKeys() const {
    // previous_ is 0 until a revision has ended, and then /Prev is left out.
    return "/Size " + std::to_string(size_) + "/Root 1 0 R" +
           (previous_ ? "/Prev " + std::to_string(previous_) : "");
  }

  PdfText& EndRevision(size_t offset) {
    text_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
    previous_ = offset;
    entries_.clear();
    return *this;
  }

  std::string text_ = "%PDF-1.6\n";
  // Only the first revision lists object 0, as the map is cleared after it.
  std::map<int64_t, Entry> entries_ = {{0, {0, 0, 65535}}};
  // One more than the highest number listed so far. It is kept across revisions, since /Size
  // covers the whole file.
  int64_t size_ = 1;
  size_t previous_ = 0;
};

inline File ScratchFile(std::string_view bytes = {}) {
  File file = File::Temporary(KSGetDefaultFileSys());
  WriteFileAt(file.get(), 0, AsBytes(bytes));
  return file;
}

inline std::string BytesOf(const File& file) {
  Bytes bytes(file.GetEOF64());
  ReadFileAt(file.get(), 0, bytes);
  return std::string(AsChars(bytes));
}

inline std::string DataOf(CosStream stream) { return std::string(AsChars(stream.ReadAll())); }

// A document that is open on a scratch file.
class OpenPdf {
 public:
  explicit OpenPdf(std::string_view bytes, uint32_t flags = 0, const char* header = nullptr)
      : file(ScratchFile(bytes)) {
    const CosDocOpenParams params = {sizeof params, flags, nullptr, nullptr, header, file.get()};
    doc = CosDocOpenWithParams(&params);
  }
  // A copy would close the same document twice.
  OpenPdf(const OpenPdf&) = delete;
  ~OpenPdf() { CosDocClose(doc); }

  CosDict Root() const { return CosDocGetRoot(doc); }
  CosValue operator[](uint32_t number) const { return CosDocGetObjByID(doc, number); }

  std::vector<uint64_t> RevisionEnds() const {
    std::vector<uint64_t> ends;
    // A lambda must capture nothing to serve as a plain callback, so the vector travels through
    // the void pointer.
    auto collect = [](CosDoc, uint64_t end, void* list) -> KSBool {
      static_cast<std::vector<uint64_t>*>(list)->push_back(end);
      return true;
    };
    CosDocEnumEOFs64(doc, collect, &ends);
    return ends;
  }

  // Declared before doc, as the constructor needs it to open the document; it is destroyed after
  // the destructor's body has closed doc.
  File file;
  CosDoc doc = nullptr;
};

}  // namespace zolf::test
