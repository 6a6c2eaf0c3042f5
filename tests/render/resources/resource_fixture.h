// A fixture that reads resources straight from the objects of a small document.
#pragma once

#include "render/interpreter/content_fixture.h"
#include "render/resources/resources.h"

namespace zolf::test {

class ResourceTest : public ContentTest {
 protected:
  // An object, and what reading it must raise.
  struct Case {
    std::string object;
    KSErrorCode error = kNoError;
  };

  static std::string HexStream(const std::string& entries, const std::string& digits) {
    return Stream("/Filter/ASCIIHexDecode" + entries, digits + ">");
  }

  // Makes a document in which the object is number 1, and the others follow it.
  CosValue Load(const std::string& object, std::vector<std::string> others = {},
                const std::string& resources = "", const std::string& catalog = "") {
    others.insert(others.begin(), object);
    MakePage("", resources, std::move(others), catalog);
    SetUpColors({});
    return Object(1);
  }

  void SetUpColors(const ColorSetupFlags& flags) {
    colors = MakeRef<ColorSetupObject>(params.content, Resources(), flags);
  }

  CosValue Object(uint32_t number) const { return CosDocGetObjByIDInTable(doc->cos, number); }
  ResourceScope Scope() const { return {doc, Resources(), *colors}; }

  template <class Read>
  void ExpectErrors(Read read, const std::vector<Case>& cases,
                    const std::vector<std::string>& others = {}) {
    for (const Case& each : cases) {
      const CosValue object = Load(each.object, others);
      EXPECT_EQ(Try([&] { read(Scope(), object); }), each.error) << each.object;
    }
  }

  void TearDown() override { colors.reset(); }

  Ref<ColorSetupObject> colors;

 private:
  CosDict Resources() const { return CosDict(params.content).FindDict(atoms::Resources); }
};

}  // namespace zolf::test
