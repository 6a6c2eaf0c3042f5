/*
 * Checks the value wrappers, name and string helpers, error records and text builder of the
 * description layer against objects made directly through the Cos calls. Each test works in its
 * own fresh document, which the fixture makes before the body and closes after it. The wrapper
 * tests put known values in and compare what each accessor answers, for the right type and for a
 * wrong one. The builder tests write one tree twice, once through CosObjToText and once piece by
 * piece through CosTextBuilder, and require the same bytes from both.
 */
#include <string>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/cos_wrappers.h"
#include "description/error_records.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "support/library.h"
#include "zolf/cos_doc.h"
#include "zolf/errors.h"

namespace zolf::test {
namespace {

using namespace description;

// The document is closed in the destructor, which runs after a test's own locals are destroyed.
// Whatever a test attaches to doc_ by address must therefore be detached before the body ends, or
// the close would meet a dead pointer.
class WrappersTest : public testing::Test {
 protected:
  ~WrappersTest() override { CosDocClose(doc_); }
  CosDoc doc_ = CosDocCreate(0);
};

TEST_F(WrappersTest, ObjectsTellTheirTypeDocumentAndNumbers) {
  const CosDict dict = CosDict::New(doc_, CosKind::kIndirect);
  CCosObj wrapper(dict);
  EXPECT_EQ(wrapper.GetCosDoc(), doc_);
  EXPECT_EQ(wrapper.GetID(), static_cast<uint32_t>(CosObjGetID(dict)));
  EXPECT_EQ(wrapper.GetGeneration(), 0);
  EXPECT_TRUE(wrapper.IsIndirect());
  EXPECT_FALSE(wrapper.IsCompressed());
  EXPECT_EQ(wrapper.GetHandleLow(), static_cast<uint32_t>(CosObj(dict)));
  // The high half is an indirect object's number, however the store placed it; a direct object
  // answers its handle's high half.
  for (const CosObj obj : {CosObj(dict), CosObj(CosArray::New(doc_, CosKind::kIndirect)),
                           CosObj(CosDict::New(doc_, CosKind::kIndirect))}) {
    EXPECT_EQ(CCosObj(obj).GetHandleHigh(), CCosObj(obj).GetID());
  }
  const CosArray direct = CosArray::New(doc_);
  // The expected value is cut from the raw handle: GetHandleLow answers its lower 32 bits and this
  // is what lies above them.
  EXPECT_EQ(CCosObj(direct).GetHandleHigh(), static_cast<uint32_t>(CosObj(direct) >> 32));
  // A handle whose document is gone is null, and keeps only its own bits.
  const CosDoc gone = CosDocCreate(0);
  // The wrapper has to be made while its document is still open; closing the document afterwards
  // is what turns it stale.
  const CCosObj stale(CosDict::New(gone, CosKind::kIndirect));
  CosDocClose(gone);
  EXPECT_TRUE(stale.IsNull());
  EXPECT_EQ(stale.GetHandleHigh(), static_cast<uint32_t>(stale.GetCosObj() >> 32));
  // The null object and one that lives in its handle keep the stored document.
  wrapper = kCosNullObj;
  // doc_ was stored when the wrapper was built from dict, and the two assignments do not replace
  // it. A wrapper built afresh from an integer, as further down, has no document to keep.
  EXPECT_EQ(wrapper.StoredDoc(), doc_);
  wrapper = CosValue::Int(3);
  EXPECT_EQ(wrapper.StoredDoc(), doc_);
  // Without a document there are no numbers.
  EXPECT_EQ(CCosObj(CosValue::Int(3)).GetID(), 0u);
  EXPECT_EQ(CCosObj(CosValue::Int(3)).GetGeneration(), 0);

  // The names are the wrapper's own: a real is called "Fixed" and a dictionary "Dict". The rows
  // mix values that need no document with ones made in doc_, and the null row is the single one
  // for which IsValid must be false.
  const std::pair<CosObj, const char*> types[] = {
      {kCosNullObj, "Null"},
      {CosValue::Int(1), "Integer"},
      {CosValue::Real(1.5), "Fixed"},
      {CosValue::Bool(true), "Boolean"},
      {CosValue::Name(atoms::A), "Name"},
      {CosValue::NewString(doc_, "s"), "String"},
      {dict, "Dict"},
      {CosArray::New(doc_), "Array"},
  };
  for (const auto& [obj, name] : types) {
    // The text starts out filled, so an answer that merely handed back the caller's old content
    // would not match the name.
    std::string text = "old";
    EXPECT_EQ(CCosObj(obj).GetTypeName(text), name);
    EXPECT_EQ(CCosObj(obj).IsValid(), obj != kCosNullObj) << name;
    EXPECT_EQ(CCosObj(obj).IsNull(), obj == kCosNullObj) << name;
    EXPECT_EQ(CCosObj(obj).GetZero(), 0);
  }
  EXPECT_TRUE(CCosObj(dict) == CCosObj(dict));
  // Both dictionaries are empty, so a comparison by content would call them equal; the wrappers
  // compare the objects themselves.
  EXPECT_TRUE(CCosObj(dict) != CosObj(CosDict::New(doc_)));
}

TEST_F(WrappersTest, DictionaryAccessorsAnswerOnlyForTheirType) {
  const CosDict dict = CosDict::New(doc_, CosKind::kIndirect);
  dict.PutName("N", atoms::A);
  dict.PutInt("I", 4);
  dict.PutNumber("R", 1.25);
  dict.PutBool("B", true);
  dict.PutString("E", "");
  dict.PutString("S", "  padded  ");
  const CCosDict wrapper(dict);

  // For a missing key the two lookups differ: Get by text answers a null that still carries the
  // dictionary's document, while GetByAtom answers one without a document.
  EXPECT_EQ(wrapper.Get("X").StoredDoc(), doc_);
  EXPECT_EQ(wrapper.GetByAtom(Intern("X")).StoredDoc(), nullptr);
  // A value that lives in its handle has no document, wherever it was read.
  EXPECT_EQ(wrapper.Get("I").StoredDoc(), nullptr);
  // A name lives in its handle, so there is no document to answer. StoredDoc shows that as a null
  // pointer, GetCosDoc raises instead.
  EXPECT_EQ(Try([&] { wrapper.Get("N").GetCosDoc(); }), kErrInvalidObject);
  EXPECT_EQ(wrapper.Get("S").StoredDoc(), doc_);
  // The getters treat the caller's variable differently on a wrong type. GetName overwrites it
  // with KSAtomNull, which is why atom starts as B, while GetFixed leaves its 7 alone.
  KSAtom atom = atoms::B;
  EXPECT_FALSE(wrapper.GetName("I", atom));
  EXPECT_EQ(atom, KSAtomNull);
  EXPECT_TRUE(wrapper.GetName("N", atom));
  EXPECT_EQ(atom, atoms::A);
  KSFixed fixed = 7;
  EXPECT_FALSE(wrapper.GetFixed(Intern("I"), fixed));  // an integer is no fixed number
  EXPECT_EQ(fixed, 7);
  EXPECT_TRUE(wrapper.GetFixed(Intern("R"), fixed));
  // 1.25 in 16.16 is 1.25 * 65536 = 81920, or 0x14000.
  EXPECT_EQ(fixed, 0x14000);
  bool flag = false;
  EXPECT_FALSE(wrapper.GetBool(Intern("I"), flag));
  EXPECT_TRUE(wrapper.GetBool(Intern("B"), flag));
  EXPECT_TRUE(flag);
  std::string text = "old";
  EXPECT_TRUE(wrapper.GetText("E", text));  // known, even with an empty text
  EXPECT_EQ(text, "");
  EXPECT_FALSE(wrapper.GetText("X", text));
  EXPECT_FALSE(wrapper.GetNameText("S", text));
  EXPECT_TRUE(wrapper.GetNameText("N", text));
  EXPECT_EQ(text, "A");
  // GetValueText drops the spaces around a string's text, and also answers for names and numbers,
  // which GetNameText and GetText are not asked to do here.
  EXPECT_EQ(wrapper.Get("S").GetValueText(text), "padded");
  EXPECT_EQ(wrapper.Get("N").GetValueText(text), "A");
  EXPECT_EQ(wrapper.Get("R").GetValueText(text), "1.25");
  CCosObj into;
  EXPECT_FALSE(wrapper.GetInto("X", into));
  EXPECT_TRUE(wrapper.GetInto("I", into));
  EXPECT_EQ(into.GetInt(), 4);
}

// Reals round half up as 16.16 numbers do; an integer beyond 32 bits is held at the nearest end
// of the range rather than wrapped round, so a rotation of 2^32 + 90 is no quarter turn.
TEST_F(WrappersTest, NumbersRoundHalfUpAndHoldTheirSign) {
  // as_int64 is 0 for the reals because GetInt64 answers integers alone. GetInt keeps the low 32
  // bits of a value that fits in 32 unsigned bits: 2147483650 - 4294967296 = -2147483646, and
  // 4294967295 becomes -1. From 2^32 + 90 on it holds at INT32_MAX, and at INT32_MIN on the
  // negative side. For halves, 2.5 goes up to 3 and -2.5 goes up to -2.
  const struct {
    CosValue value;
    int32_t as_int;
    int64_t as_int64;
  } cases[] = {
      {CosValue::Real(2.5), 3, 0},
      {CosValue::Real(-2.5), -2, 0},
      {CosValue::Int(-7), -7, -7},
      {CosValue::NewInt64(doc_, 2147483650), -2147483646, 2147483650},
      {CosValue::NewInt64(doc_, 4294967295), -1, 4294967295},
      {CosValue::NewInt64(doc_, 4294967386), INT32_MAX, 4294967386},
      {CosValue::NewInt64(doc_, -4294967386), INT32_MIN, -4294967386},
      {CosValue::Bool(true), 0, 0},
      {CosValue(), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CCosObj(c.value).GetInt(), c.as_int) << c.as_int64;
    EXPECT_EQ(CCosObj(c.value).GetInt64(), c.as_int64);
  }
  EXPECT_FLOAT_EQ(CCosObj(CosValue::Int(3)).GetFloat(), 3.0f);
  EXPECT_FLOAT_EQ(CCosObj(CosValue::Real(-1.5)).GetFloat(), -1.5f);
}

TEST_F(WrappersTest, NamesAndStringBytes) {
  EXPECT_EQ(CosNameText(CosValue::Name(CosName::FromText(doc_, "A B"))), "A B");
  EXPECT_EQ(CosNameText(CosValue::Int(1)), "");
  std::string text;
  // The escaped form gains a leading slash, and the bytes that would end or garble a name become
  // their hex codes: / is #2F, # is #23 and a space is #20. CosNameText above gives the plain text
  // with its space.
  EXPECT_EQ(CosNameEscapeText(Intern("a/b#c d"), text), "/a#2Fb#23c#20d");
  std::string bytes;
  EXPECT_EQ(CosStringBytes(CosValue::NewString(doc_, "xy"), bytes), "xy");
  // On a wrong type CosStringBytes raises, where CosNameText answers an empty text.
  EXPECT_RAISES(kErrExpectedString, CosStringBytes(CosValue::Int(1), bytes));
}

TEST_F(WrappersTest, ReportedLookupsAnswerTheNumbersOrZero) {
  CPDFErrorCollector collector;
  CosDocAttachErrorCollector(doc_, &collector);
  const CosObj indirect = CosDict::New(doc_, CosKind::kIndirect);
  EXPECT_EQ(CosObjGetIDReported(indirect), static_cast<uint32_t>(CosObjGetID(indirect)));
  EXPECT_EQ(CosObjGetGenerationReported(indirect), 0u);
  EXPECT_TRUE(collector.errors.empty());
  // An integer in its handle has neither number nor generation, and both lookups answer 0 for it
  // instead of raising.
  EXPECT_EQ(CosObjGetIDReported(CosValue::Int(1)), 0u);
  EXPECT_EQ(CosObjGetGenerationReported(CosValue::Int(1)), 0u);
  // The collector is a local and dies before the fixture closes the document, so it is detached
  // here.
  CosDocAttachErrorCollector(doc_, nullptr);
}

TEST_F(WrappersTest, ErrorRecordsGoToTheAttachedCollector) {
  CPDFError error(kErrExpectedString, "Error ('%s') here", "detail", 1, 2, 3);
  // The %s takes the text of the error code, not the "detail" argument.
  EXPECT_EQ(error.Message(), "Error ('Expected a string object.') here");
  EXPECT_EQ(error.First(), 1);
  error.Reset();
  // Reset sets the first number back to -1 but leaves the second as it was given.
  EXPECT_EQ(error.First(), -1);
  EXPECT_EQ(error.Fourth(), -1);
  EXPECT_EQ(error.Second(), 2);
  ReportError(doc_, error);  // no collector: dropped
  CPDFErrorCollector collector;
  CosDocAttachErrorCollector(doc_, &collector);
  EXPECT_EQ(CosDocGetErrorCollector(doc_), &collector);
  ReportErrorForObject(CosDict::New(doc_), error);
  // Exactly one record shows that the report made before the collector was attached was not held
  // back for it.
  ASSERT_EQ(collector.errors.size(), 1u);
  EXPECT_EQ(collector.errors[0].Code(), kErrExpectedString);
  CosDocAttachErrorCollector(doc_, nullptr);
  EXPECT_EQ(CosDocGetErrorCollector(doc_), nullptr);
}

// Writes a direct tree through the builder, value by value; other objects go in whole.
void Build(CosTextBuilder& out, CosValue value) {
  // This test comes before the switch because an indirect array or dictionary must go out as a
  // reference; going into it would write its contents in place.
  if (value.IsIndirect()) return out.Object(value.handle());
  switch (value.Type()) {
    case kCosInteger:
      // The As calls are dereferenced without a test, here and below, since the case label has
      // already settled the type.
      return out.Integer(*value.AsInt64());
    case kCosReal:
      return out.Real(*value.AsNumber());
    case kCosBoolean:
      return out.Boolean(*value.AsBool());
    case kCosName:
      return out.Name(value.AsCosName()->Text());
    case kCosString:
      return out.String(*value.AsString());
    case kCosArray:
      out.OpenArray();
      for (const CosValue element : CosArray(value)) Build(out, element);
      return out.CloseArray();
    case kCosDict:
      out.OpenDict();
      for (const CosEntry entry : CosDict(value)) {
        // The builder writes the key and then calls back for the value, so the recursion runs
        // inside the entry and an error in it reaches Entry.
        out.Entry(entry.key.Text(), [&] { Build(out, entry.value); });
      }
      return out.CloseDict();
    default:
      return out.Object(value.handle());
  }
}

// What the builder writes of a tree, value by value, is what the tree's own text is, with the
// spaces between array elements, the digits of each depth, string escapes and the references of
// nested objects.
TEST_F(WrappersTest, BuiltTextIsTheTreesText) {
  const CosDict indirect = CosDict::New(doc_, CosKind::kIndirect);
  indirect.PutInt(CosKey("N"), 1);
  const auto str = [&](std::string_view bytes) { return CosValue::NewString(doc_, bytes); };
  const auto key = [&](std::string_view text) { return CosName::FromText(doc_, text); };
  const auto name = [&](std::string_view text) {
    return CosValue::Name(CosName::FromText(doc_, text));
  };
  // A direct object goes in one place only, so each place has its own list.
  const auto make_list = [&] {
    // The order puts numbers, strings, names and containers next to each other in varied pairs,
    // since the space between two elements depends on them. The tiny real, the empty containers
    // and 2^40 try the limits of the number and bracket writing.
    return CosArray::New(
        doc_, {CosValue::Int(1), CosValue::Int(-3), CosValue::Real(0.1234567), str("s"), name("n"),
               CosArray::New(doc_, {CosValue::Int(4), CosValue::Real(5.5)}),
               CosDict::New(doc_, {{key("E"), CosValue::Int(6)}}), CosValue::Int(7),
               CosValue::Bool(true), indirect, CosValue::Real(-1e-6), CosArray::New(doc_),
               CosDict::New(doc_), CosValue::NewInt64(doc_, 1LL << 40)});
  };
  const CosArray list = make_list();
  // The same list also stands as a top object and directly under D, so its reals are written at
  // several depths.
  const CosDict deepest = CosDict::New(doc_, {{key("L"), CosArray::New(doc_, {make_list()})}});
  // The strings hold what literal syntax makes special: balanced parentheses, a text that looks
  // like a hex string, a lone backslash, and a parenthesis that would close the string early if it
  // were not escaped. Names and keys contain a space and a #.
  const CosDict tree =
      CosDict::New(doc_, {{key("A"), CosValue::Int(1)},
                          {key("B"), CosValue::Real(-2.5)},
                          {key("C"), CosValue::Real(100000.125)},
                          {key("D"), make_list()},
                          {key("F"), str("a(b)c")},
                          {key("G"), str("<00ff>")},
                          {key("H"), str("\\")},
                          {key("I"), str("x) /J")},
                          {key("K"), name("a b#")},
                          {key("M y"), CosDict::New(doc_, {{key("Deeper"), deepest}})},
                          {key("R"), indirect}});
  for (const CosValue top : {CosValue(tree), CosValue(list)}) {
    for (const bool trailing : {false, true}) {
      for (const uint16_t digits : {uint16_t{6}, uint16_t{3}}) {
        const CosTextOptions options{.fraction_digits = digits, .trailing_space = trailing};
        // All three texts start with "x", so a writer that replaced the text where another
        // appended to it would show up as a difference.
        std::string wanted = "x", built = "x", whole = "x";
        CosObjToText(top, wanted, options);
        CosTextBuilder out(built, options);
        Build(out, top);
        EXPECT_EQ(out.Failure(), kNoError);
        EXPECT_EQ(built, wanted);
        // Written whole, the tree's text is the same again.
        CosTextBuilder again(whole, options);
        again.Object(top);
        EXPECT_EQ(whole, wanted);
      }
    }
  }
}

// An entry whose writing raises leaves nothing of itself; stand-ins' sources are written as the
// stand-ins would be, once a depth; a nesting past the bound is a failure, as writing the tree is.
TEST_F(WrappersTest, BuiltEntriesStandInsAndNesting) {
  std::string text;
  CosTextBuilder out(text, {});
  out.OpenDict();
  out.Entry("A", [&] { out.Integer(1); });
  // The raise comes with an array and a dictionary still open inside B. Taking the entry back must
  // also undo those two levels, or D and the closing brackets would be written at the wrong depth.
  EXPECT_ANY_THROW(out.Entry("B", [&] {
    out.OpenArray();
    out.OpenDict();
    out.Entry("C", [&] { out.Integer(2); });
    Raise(kErrBadParameter);
  }));
  out.Entry("D", [&] { out.Fixed(kKSFixedOne / 2); });
  out.CloseDict();
  EXPECT_EQ(text, "<</A 1 /D 0.5 >>");

  const CosDict source = CosDict::New(doc_);
  source.Put(CosKey("S"), CosValue::Name(CosName::FromText(doc_, "v")));
  const CosDict tree = CosDict::New(doc_);
  const CosArray list = CosArray::New(doc_);
  const CosDict stand_in = CosDict::New(doc_);
  list.Append(stand_in);
  tree.Put(CosKey("L"), list);
  const CosDict other = CosDict::New(doc_);
  tree.Put(CosKey("M"), other);
  CosTextStandIns stand_ins;
  stand_ins.Add(stand_in, source);
  stand_ins.Add(other, source);
  std::string wanted;
  CosObjToText(tree, wanted, {.stand_ins = &stand_ins});
  // The same stand_ins object serves CosObjToText and both passes, so a text it kept from an
  // earlier write has to give the same bytes again.
  for (int pass = 0; pass < 2; ++pass) {
    std::string built;
    CosTextBuilder shared(built, {.stand_ins = &stand_ins});
    shared.OpenDict();
    shared.Entry("L", [&] {
      shared.OpenArray();
      shared.Shared(source);
      shared.CloseArray();
    });
    shared.Entry("M", [&] { shared.Shared(source); });
    shared.CloseDict();
    EXPECT_EQ(built, wanted);
  }
  EXPECT_NE(stand_ins.TextOf(source, 3), nullptr);
  EXPECT_NE(stand_ins.TextOf(source, 2), nullptr);

  std::string deep;
  CosTextBuilder nested(deep, {});
  // The loop runs one step past the bound, opening kDescriptionNesting + 1 arrays, and that alone
  // is no failure yet. The next value is what makes Failure() answer the error; nothing is raised.
  for (int depth = 0; depth <= limits::kDescriptionNesting; ++depth) nested.OpenArray();
  EXPECT_EQ(nested.Failure(), kNoError);
  nested.Integer(1);
  EXPECT_EQ(nested.Failure(), kErrCosTooComplex);
}

}  // namespace
}  // namespace zolf::test
