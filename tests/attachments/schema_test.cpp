/*
 * Checks that a collection's schema can be read from a document, edited through a handle and
 * written back to the dictionary it came from. Documents are built from short PDF text, and
 * PDCollectionGetSchema gives a handle whose list is compared as a string by Fields while the
 * dictionary is looked at beside it. An add or a removal through the handle must show in both. The
 * direct calls take dictionaries instead of a handle and leave the order as given. A handle is
 * destroyed at the end of the test that got it.
 */
#include <string>

#include "attachments/embedded_file.h"
#include "attachments/schema.h"
#include "cos/objects/version.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using attachments::K;

class SchemaTest : public DocumentTest {
 protected:
  // The keys of the schema's fields in list order, each with its order: "B1 A0 C2".
  static std::string Fields(PDCollectionSchema schema) {
    // A space follows each entry, the last one too, so an expected string must end in one.
    std::string text;
    for (const auto& field : schema->fields)
      text += std::string(AtomName(field.key)) + std::to_string(field.order) + " ";
    return text;
  }
  // The size member has to equal sizeof(PDCollectionFieldRec), or an add is refused.
  static PDCollectionFieldRec Record(const char* key, int32_t order, const char* subtype) {
    return {sizeof(PDCollectionFieldRec), Intern(key), order, Intern(subtype), nullptr, 1, 0};
  }
};

TEST_F(SchemaTest, ReadsInOrderAndWritesPositions) {
  const PDDoc doc = Open(
      FlatPdf(1, "p",
              "/Collection<</Schema<</Type/CollectionSchema/A<</Subtype/S/O 5/N(Alpha)/V false>>"
              "/B<</Subtype/D/O 2/E true>>/C<</Subtype/N>>/X<</Subtype/X/O 0>>>>>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const PDCollectionSchema schema = PDCollectionGetSchema(collection);
  EXPECT_EQ(PDCollectionSchemaGetLength(schema), 3);
  // Sorting by O puts B (2) before A (5), and C, which has no O, goes last. X is dropped for its
  // subtype and takes no position.
  EXPECT_EQ(Fields(schema), "B0 A1 C2 ");

  const TextPtr name(KSTextNew());
  // This lookup goes by key: the order of 0 passed in is ignored and comes back as A's position,
  // 1. The field's name arrives in the text object that the record points to.
  PDCollectionFieldRec record = Record("A", 0, "S");
  record.name = name.get();
  ASSERT_TRUE(PDCollectionSchemaGetField(schema, &record));
  EXPECT_EQ(record.order, 1);
  EXPECT_EQ(Utf16Of(name.get()), u"Alpha");
  EXPECT_FALSE(record.visible);
  // A key of 0xFFFFFFFF makes the lookup go by order instead, and position 2 holds C.
  record = {sizeof(record), 0xFFFFFFFF, 2, 0, nullptr, 0, 0};
  ASSERT_TRUE(PDCollectionSchemaGetField(schema, &record));
  EXPECT_EQ(AtomName(record.key), "C");
  record = Record("Q", 0, "S");
  EXPECT_FALSE(PDCollectionSchemaGetField(schema, &record));

  // Adding at 1 shifts those at and after it; moving the first to the end makes it the last.
  // A bound schema is kept sorted as it is written back.
  record = Record("New", 1, "S");
  PDCollectionSchemaAddField(schema, &record);
  EXPECT_EQ(Fields(schema), "B0 New1 A2 C3 ");
  // B is already in the list, so this add moves it. Once it leaves position 0 the other three
  // close up, and the order asked for, 4, becomes 3.
  record = Record("B", 4, "D");
  PDCollectionSchemaAddField(schema, &record);
  EXPECT_EQ(Fields(schema), "New0 A1 C2 B3 ");

  // Each change is written back at once, with the orders as positions.
  const CosDict written = collection.FindDict(K().schema);
  EXPECT_EQ(written.FindDict(Intern("New")).FindInt(Intern("O")), 0);
  EXPECT_EQ(written.FindDict(Intern("B")).FindInt(Intern("O")), 3);
  EXPECT_EQ(written.FindDict(Intern("A")).FindBool(Intern("V")), false);
  // An entry that the source lacked is not made up on writing.
  EXPECT_FALSE(written.FindDict(Intern("A")).Has(Intern("E")));
  EXPECT_FALSE(written.Has(Intern("X")));

  // Removal closes the gap: A, C and B go from 1, 2 and 3 to 0, 1 and 2.
  PDCollectionSchemaRemoveField(schema, Intern("New"));
  EXPECT_EQ(Fields(schema), "A0 C1 B2 ");
  EXPECT_FALSE(collection.FindDict(K().schema).Has(Intern("New")));
  PDCollectionSchemaDestroy(schema);
}

TEST_F(SchemaTest, WritingRaisesTheVersionAsTheFieldsNeed) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const PDCollectionSchema schema = PDCollectionGetSchema(collection);
  PDCollectionFieldRec record = Record("T", 0, "S");
  PDCollectionSchemaAddField(schema, &record);
  EXPECT_EQ(CosDocGetVersionPacked(PDDocGetCosDoc(doc)), PdfVersion::Make(1, 7, 0).Pack());
  // Subtype S needed no more than 1, 7, 0; CompressedSize raises the version further.
  record = Record("Z", 1, "CompressedSize");
  PDCollectionSchemaAddField(schema, &record);
  EXPECT_EQ(CosDocGetVersionPacked(PDDocGetCosDoc(doc)), PdfVersion::Make(1, 7, 3).Pack());

  // A subtype no schema may hold is refused when written, and the refusal is raised.
  record = Record("Bad", 0, "X");
  EXPECT_RAISES(kErrBadParameter, PDCollectionSchemaAddField(schema, &record));
  // The refused call leaves the schema as it was, so that later edits still reach the file.
  EXPECT_EQ(PDCollectionSchemaGetLength(schema), 2);
  // Were Bad still in the list, writing it again would make these two edits fail as well.
  record = Record("Y", 2, "N");
  PDCollectionSchemaAddField(schema, &record);
  PDCollectionSchemaRemoveField(schema, Intern("T"));
  const CosDict written = collection.FindDict(Intern("Schema"));
  EXPECT_TRUE(written.Has(Intern("Y")));
  EXPECT_FALSE(written.Has(Intern("T")));
  EXPECT_FALSE(written.Has(Intern("Bad")));
  record = Record("K", 0, "S");
  // The key that asks for a lookup by order cannot name a field to add.
  record.key = 0xFFFFFFFF;
  EXPECT_RAISES(kErrBadParameter, PDCollectionSchemaAddField(schema, &record));
  record = Record("K", 0, "S");
  record.size = sizeof(record) + 1;
  EXPECT_RAISES(kErrBadParameter, PDCollectionSchemaAddField(schema, &record));
  PDCollectionSchemaDestroy(schema);
  EXPECT_RAISES(kErrBadParameter, PDCollectionSchemaGetLength(nullptr));
}

TEST_F(SchemaTest, DirectEditsGoStraightToTheDictionary) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const TextPtr name = TextFromUtf8("Size of it");
  PDCollectionAddSchemaField(collection, Intern("Sz"), 4, Intern("Size"), name.get());
  const CosDict schema = collection.FindDict(K().schema);
  ASSERT_TRUE(schema);
  // The order stays 4 although this is the only field, since the direct call does not turn orders
  // into positions.
  EXPECT_EQ(schema.FindDict(Intern("Sz")).FindInt(Intern("O")), 4);
  EXPECT_TRUE(schema.FindDict(Intern("Sz")).Has(Intern("N")));
  // Type is refused as a field's key because the schema dictionary uses that name for its own type
  // entry.
  EXPECT_RAISES(kErrBadParameter,
                PDCollectionAddSchemaField(collection, Intern("Type"), 0, Intern("S"), name.get()));
  // Adding takes the collection and makes its schema if there is none, while removing takes the
  // schema dictionary itself.
  PDCollectionRemoveSchemaField(schema, Intern("Sz"));
  EXPECT_FALSE(schema.Has(Intern("Sz")));
}

}  // namespace
}  // namespace zolf::test
