// How optional content is described to ports that write documents.

#include "render/interpreter/portable_layers.h"

#include "graphics/ports/recording_port.h"
#include "render/interpreter/content_fixture.h"

namespace zolf::test {
namespace {

using vexel::Value;
using vexel::ValueArray;
using vexel::ValueDict;

// The helpers reduce a converted Value to something a test can compare: a reference for a
// container, whose address also shows identity, and a short string for a leaf.
class PortableLayers : public ContentTest {
 protected:
  CosValue Object(uint32_t number) const { return CosDocGetObjByIDInTable(doc->cos, number); }

  // The expectation only records a failure, so on another alternative std::get still throws. The
  // reference is borrowed: the converted Value must outlive it.
  static const ValueDict& AsDict(const Value* value) {
    EXPECT_TRUE(value && std::holds_alternative<Ref<const ValueDict>>(*value));
    return *std::get<Ref<const ValueDict>>(*value);
  }
  static const ValueArray& AsArray(const Value* value) {
    EXPECT_TRUE(value && std::holds_alternative<Ref<const ValueArray>>(*value));
    return *std::get<Ref<const ValueArray>>(*value);
  }
  // "type:bytes" for typed data, the text for a string, the number, or "none".
  static std::string Show(const Value& value) {
    // The cast drops the fraction, so 2.5 shows as "2".
    if (const auto* number = std::get_if<double>(&value)) return std::to_string(int(*number));
    if (const auto* text = std::get_if<String>(&value)) return std::string(*text);
    // Typed data is held as a plain RefCounted, so only the dynamic cast tells it from other
    // objects.
    if (const auto* other = std::get_if<Ref<const RefCounted>>(&value)) {
      const auto* data = dynamic_cast<const TypedData*>(other->get());
      if (!data) return "other";
      std::string bytes;
      // Each byte is written as a number with a comma after it, so the string (s) shows as
      // "CosString:115,".
      for (const char c : data->bytes) bytes += std::to_string(int(c)) + ",";
      return std::string(data->type_name) + ":" + bytes;
    }
    return std::holds_alternative<std::monostate>(value) ? "none" : "container";
  }
};

TEST_F(PortableLayers, ConvertsEachKindOfObject) {
  Open({"[1 2.5 /Name (s) null true false 2 0 R <</Null null/Stream 2 0 R/Flag true>>]",
        Stream("", "x")});
  const Value converted = LayerValueConverter().Convert(Object(1));
  std::string shown;
  const ValueArray& array = AsArray(&converted);
  // The last item is the dictionary, which is checked apart. Writing i + 1 < size, not i < size -
  // 1, keeps an empty array from wrapping round.
  for (size_t i = 0; i + 1 < array.items.size(); ++i) shown += Show(array.items[i]) + " ";
  EXPECT_EQ(shown, "1 2 Name CosString:115, none CosBoolean:1, CosBoolean:0, none ");
  const ValueDict& dict = AsDict(&array.items.back());
  // In the array, null and the stream keep their places as "none", so later items don't shift. In
  // a dictionary such entries are left out, and only Flag remains.
  ASSERT_EQ(dict.entries().size(), 1u);
  EXPECT_EQ(Show(*dict.Find("Flag")), "CosBoolean:1,");
  EXPECT_EQ(Show(LayerValueConverter().Convert(Object(2))), "none");
}

TEST_F(PortableLayers, SharesWhatIsSharedAndBreaksCycles) {
  Open({"<</Self 1 0 R/A 2 0 R/B 2 0 R/N 1>>", "<</Up 1 0 R/X 2>>"});
  const Value converted = LayerValueConverter().Convert(Object(1));
  const ValueDict& dict = AsDict(&converted);
  // Self leads back to the object still being converted, so the entry is dropped instead of
  // recursing.
  EXPECT_EQ(dict.Find("Self"), nullptr);
  // Equal addresses show that two references to object 2 give one shared dictionary, not two equal
  // copies.
  EXPECT_EQ(&AsDict(dict.Find("A")), &AsDict(dict.Find("B")));
  EXPECT_EQ(AsDict(dict.Find("A")).Find("Up"), nullptr);
  EXPECT_EQ(Show(*AsDict(dict.Find("A")).Find("X")), "2");
}

TEST_F(PortableLayers, NumbersTheGroupsThatTheConfigurationsShare) {
  // Objects are numbered from 1 in the order listed: two groups, then the membership that names
  // both.
  Open({"<</Type/OCG/Name(on)>>", "<</Type/OCG/Name(off)>>", "<</Type/OCMD/OCGs[1 0 R 2 0 R]>>"},
       {""}, "/OCProperties<</OCGs[1 0 R 2 0 R]/D<</OFF[2 0 R]/BaseState/ON>>>>");
  const Ref<const ValueDict> layers = DescribeLayers(doc);
  ASSERT_TRUE(layers);
  const ValueArray& groups = AsArray(layers->Find("OCGs"));
  ASSERT_EQ(groups.items.size(), 2u);
  const ValueDict& off = AsDict(&groups.items[1]);
  // The identifier matches the group's place in OCGs counted from 0, so the second group has 1.
  EXPECT_EQ(Show(*off.Find("OCGID")), "1");
  EXPECT_EQ(Show(*off.Find("Name")), "CosString:111,102,102,");
  const ValueDict& config = AsDict(layers->Find("D"));
  // OFF must hold the very dictionary listed in OCGs; an equal copy would fail this comparison.
  EXPECT_EQ(&AsDict(&AsArray(config.Find("OFF")).items[0]), &off);
  EXPECT_EQ(Show(*config.Find("BaseState")), "ON");
  EXPECT_EQ(layers->Find("Configs"), nullptr);

  const Ref<const ValueDict> group = DescribeMembership(PDOCMDGetFromCosObj(Object(2)));
  ASSERT_TRUE(group);
  // A lone group given as a membership is described as that group, with the identifier it has in
  // the document's list.
  EXPECT_EQ(Show(*group->Find("Type")) + Show(*group->Find("OCGID")), "OCG1");
  const Ref<const ValueDict> both = DescribeMembership(PDOCMDGetFromCosObj(Object(3)));
  ASSERT_TRUE(both);
  // Object 3 has no P entry, so AnyOn here is the default.
  EXPECT_EQ(Show(*both->Find("Type")) + Show(*both->Find("P")), "OCMDAnyOn");
  EXPECT_EQ(AsArray(both->Find("OCGs")).items.size(), 2u);
  EXPECT_FALSE(DescribeMembership(nullptr));
}

TEST_F(PortableLayers, ADocumentWithoutLayersHasNoDescription) {
  Open({"<</Type/OCG/Name(a)>>"});
  EXPECT_FALSE(DescribeLayers(doc));
  // The group object exists, but without OCProperties in the document it has no description
  // either.
  EXPECT_FALSE(DescribeMembership(PDOCMDGetFromCosObj(Object(1))));
}

TEST_F(PortableLayers, OnlyFormXObjectsHaveAMembership) {
  // Type may be absent, but if present it must be XObject; Subtype Form and an OC entry are both
  // needed.
  const std::pair<const char*, bool> cases[] = {
      {"/Type/XObject/Subtype/Form/OC 1 0 R", true},
      {"/Subtype/Form/OC 1 0 R", true},
      {"/Type/Pattern/Subtype/Form/OC 1 0 R", false},
      {"/Type/XObject/Subtype/Image/OC 1 0 R", false},
      {"/Type/XObject/Subtype/Form", false},
  };
  for (const auto& [entries, has_membership] : cases) {
    // Each case opens a new document, in which object 1 is the group and object 2 the stream under
    // test.
    Open({"<</Type/OCG/Name(a)>>", Stream(entries, "")}, {""}, "/OCProperties<</OCGs[1 0 R]>>");
    EXPECT_EQ(FormXObjectMembership(Object(2)) != nullptr, has_membership) << entries;
  }
}

// The layer markers of a drawing describe the membership of a form, and of nothing else; the page
// is marked too.
TEST_F(PortableLayers, LayerMarkersDescribeFormsOnly) {
  MakePage("/F Do /I Do", "/XObject<</F 2 0 R/I 3 0 R>>",
           {"<</Type/OCG/Name(a)>>", Form("/OC 1 0 R", "0 0 5 5 re f"),
            Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray"
                   "/OC 1 0 R",
                   "x")},
           "/OCProperties<</OCGs[1 0 R]>>");
  params.markers = {.layers = true};
  vexel::RecordingPort port;
  DrawContent(params, port);

  std::string described;
  vexel::GraphicIterator walk(port.Finish());
  for (vexel::GraphicIterator::Step step;
       (step = walk.Next()) != vexel::GraphicIterator::Step::kDone;) {
    // Markers without info are passed over, since the lookup below needs it.
    if (step != vexel::GraphicIterator::Step::kMarker || !walk.marker().info) continue;
    const ValueDict& info = AsDict(walk.marker().info->Find("Zolf_MCMETA"));
    const Value* type = info.Find("GroupType");
    // The document's own marker is left out of the result.
    if (type && Show(*type) != "PDFDoc")
      described += Show(*type) + (info.Find("OC") ? "+OC " : " ");
  }
  // The image has an OC entry too, yet its marker carries none; only the form's does.
  EXPECT_EQ(described, "PDFPage Form+OC Image ");
}

}  // namespace
}  // namespace zolf::test
