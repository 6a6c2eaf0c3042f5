// Functions from PDF objects to the graphics library and back, and calculator programs.

#include <functional>

#include "content/graphics/calculator_items.h"
#include "content/graphics/color_space_bridge.h"
#include "content/graphics/function_bridge.h"
#include "content/graphics_fixture.h"

namespace zolf::test {
namespace {

using namespace gro;
using GraphicsFunctions = GraphicsObjectTest;

// Two outputs, with the input squared: at .5 the weight is .25, giving 0 + .25 * 1 = .25 and .25 +
// .25 * .25 = .3125. The tests use it both alone and as a part of stitching functions.
const std::string kExponential =
    "<</FunctionType 2/Domain[0 1]/Range[0 1 0 1]/C0[0 .25]/C1[1 .5]"
    "/N 2>>";

std::string Text(const PDFBuffer& buffer) { return std::string(AsChars(buffer.Span())); }

// Prints the program of a text, as a function's stream would hold it.
std::string Reprinted(const std::string& text) {
  // The parser reads items up to the end of the text, and the writer puts braces around the whole
  // list. A text that has braces of its own is therefore one item, a list, and prints with two
  // pairs.
  ByteCursor input{std::string_view(text)};
  PDFBuffer out;
  WriteCalculatorProgram(ParseProgram(input), out, 0);
  return Text(out);
}

TEST_F(GraphicsFunctions, EachTypeSurvivesTheGraphicsLibrary) {
  // Size 2 by 3 with one output of 8 bits needs the six bytes given. Decode[1 0] turns the scale
  // round, so that byte ff stands for 0.
  const std::string sampled = StreamObject(
      "/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 3]/BitsPerSample 8/Order 3"
      "/Decode[1 0]/Encode[0 1 0 2]",
      "\x01\x40\x80\xc0\xff\x10");
  // Encode[0 1 1 0] runs the second part backwards: an input of .75 is halfway through .5 to 1 and
  // gives .5, while 1 gives 0. Both parts are object 4, the exponential function, so the order in
  // Load matters.
  const std::string stitching =
      "<</FunctionType 3/Domain[0 1]/Functions[4 0 R 4 0 R]"
      "/Bounds[0.5]/Encode[0 1 1 0]>>";
  // Keeps the smaller input and halves it. For .8 and .2 the test is true, the two are swapped, .8
  // is popped, and the result is .1.
  const std::string calculator = StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1]",
                                              "{ 2 copy gt { exch } if pop 0.5 mul }");
  Load({sampled, kExponential, stitching, calculator});
  for (uint32_t number : {3, 4, 5, 6}) {
    const PDFFunction original(PDFDoc(PDDocGetCosDoc(source)), Object(number));
    const Ref<const vexel::Function> function = MakeVexelFunction(original);
    ASSERT_TRUE(function) << number;
    const CosValue written = CosFunctionFromVexel(target, function.get());
    EXPECT_TRUE(CosValue(written).IsIndirect());
    EXPECT_EQ(CosObjGetDoc(written), target);
    const Ref<const vexel::Function> again =
        MakeVexelFunction(PDFFunction(PDFDoc(target), written));
    ASSERT_TRUE(again) << number;
    for (float x : {0.f, .2f, .5f, .8f, 1.f}) {
      // Functions of one input read only the first value. The results must be equal to the last
      // bit, so the written numbers have to read back as the same floats.
      const float in[2] = {x, 1 - x};
      float a[4] = {}, b[4] = {};
      function->Evaluate(in, a);
      again->Evaluate(in, b);
      for (int i = 0; i < function->outputs(); ++i) EXPECT_EQ(a[i], b[i]) << number << " " << x;
    }
    // The program's text is laid out anew, so its stream cannot equal the original byte for byte;
    // its results were compared above.
    if (number != 6) ExpectSameObject(Object(number), written, std::to_string(number));
  }
  // The program is printed anew, and compressed.
  const CosStream program = CosFunctionFromVexel(
      target, MakeVexelFunction(PDFFunction(PDFDoc(PDDocGetCosDoc(source)), Object(6))).get());
  EXPECT_EQ(std::string(AsChars(program.ReadAll())), "{2 copy gt {exch }if pop 0.500000 mul }");
  EXPECT_TRUE(program.Get(atoms::Filter).IsName(atoms::FlateDecode));
}

TEST_F(GraphicsFunctions, EntriesHaveTheirDefaults) {
  // The sampled function has no Encode, Order or Domain, and the exponential one no C0, C1 or
  // Range.
  Load({"<</FunctionType 0/Size[2 3]/Range[0 1 0 1 0 1]>>", "<</FunctionType 2/N 1>>",
        "<</FunctionType 1>>"});
  const PDFDoc doc(PDDocGetCosDoc(source));
  const PDFFunction sampled(doc, Object(3)), exponential(doc, Object(4)), other(doc, Object(5));
  // The default Encode spans the sample indices, 0 to Size - 1, so Size[2 3] gives 0 to 1 and 0 to
  // 2. The sample count is 2 * 3 = 6, not multiplied by the three outputs that Range gives.
  const PDFBoundList encode = sampled.GetEncode();
  ASSERT_EQ(encode.GetCount(), 2);
  EXPECT_EQ(encode.GetItem(1)->max, 2.f);
  EXPECT_EQ(sampled.GetSampleCount(), 6u);
  EXPECT_EQ(sampled.GetOutputCount(), 3);
  EXPECT_EQ(sampled.GetOrder(), 1);
  // Starts at 7 so that the 0 below shows that the default C0 was written into it.
  float c[1] = {7};
  EXPECT_EQ(exponential.GetC0(c, 1), 1);
  EXPECT_EQ(c[0], 0.f);
  // Although GetC0 supplies one default value, the output count does not use it: nothing in the
  // dictionary states a count, so it is -1.
  EXPECT_EQ(exponential.GetOutputCount(), -1);
  EXPECT_EQ(other.GetSubtype(), KSAtomNull);
  EXPECT_EQ(exponential.GetType(), atoms::Function);

  const PDFFunction made(PDFDoc(target), 2);
  EXPECT_EQ(made.GetSubtype(), KSAtomFromString("Exponent"));
  EXPECT_TRUE(made.SetDomain(BoundListFromPairs(std::array{0.f, 1.f}.data(), 1)));
  // An empty domain is refused and the one set before stays, as the count of 1 on the next line
  // shows.
  EXPECT_FALSE(made.SetDomain({}));
  EXPECT_EQ(made.GetDomain().GetCount(), 1);
  // Order belongs to sampled functions, so setting it on an exponential one leaves no entry.
  made.SetOrder(2);
  EXPECT_FALSE(CosDict(made.GetCosObj()).Has(atoms::Order));
}

// Reals are read as 16.16 numbers where that range holds them, and keep their values past it: a
// tint transform whose C1 is out of it used to make every use of its colour space fail.
TEST_F(GraphicsFunctions, RealsBeyondTheFixedRangeKeepTheirValues) {
  // 16.16 numbers reach from -32768 to just under 32768, so 40000 and -50000 are outside on either
  // side. They appear in Domain, C0 and C1, which are each read below.
  Load({"<</FunctionType 2/Domain[0 40000]/C0[-50000 0]/C1[1 40000]/N 1>>",
        "[/Separation/Gold/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0 40000]/N 1>>]"});
  const PDFFunction exponential(PDFDoc(PDDocGetCosDoc(source)), Object(3));
  float c[2] = {};
  EXPECT_EQ(exponential.GetC1(c, 2), 2);
  EXPECT_EQ(c[1], 40000.f);
  EXPECT_EQ(exponential.GetC0(c, 2), 2);
  EXPECT_EQ(c[0], -50000.f);
  EXPECT_EQ(exponential.GetDomain().GetItem(0)->max, 40000.f);
  EXPECT_TRUE(MakeVexelFunction(exponential));
  EXPECT_TRUE(MakeVexelColorSpaceFromCos(Object(4)));
}

// Size used to be multiplied in 32 bits, so that [65536 65536 2] asked for no samples at all.
TEST_F(GraphicsFunctions, SamplesBeyondTheLimitAreRefused) {
  // The product of the sizes is 2^33, whose low 32 bits are all zero. The stream holds one byte,
  // far less than the function asks for.
  const CosValue huge = LoadOne(StreamObject(
      "/FunctionType 0/Domain[0 1 0 1 0 1]/Range[0 1]/Size[65536 65536 2]/BitsPerSample 8", "x"));
  EXPECT_EQ(ModelError([&] { MakeVexelFunction(PDFFunction(PDFDoc(huge.Doc()), huge)); }),
            kErrBadFunction);
}

// Entries of the wrong type fail as the model's errors, each noted in the document's log; only the
// output count lets the Cos layer's raise leave as it is.
TEST_F(GraphicsFunctions, EntriesOfTheWrongTypeAreLoggedModelErrors) {
  const CosValue bad = LoadOne(
      "<</FunctionType 3/Domain/Oops/Range 1/C0 5/N(x)/Size 3/Bounds 2/Functions 7"
      "/Order/Three>>");
  const PDFFunction function(PDFDoc(bad.Doc()), bad);
  float values[2];
  // Each reader meets one entry of the wrong type. They share `function` and `values` by
  // reference, and no reader depends on what another left there.
  const std::function<void()> readers[] = {
      [&] { function.GetDomain(); },          [&] { function.GetDecode(); },
      [&] { function.GetC0(values, 2); },     [&] { function.GetN(); },
      [&] { function.GetSize(nullptr, 0); },  [&] { function.GetSampleCount(); },
      [&] { function.GetBounds(values, 2); }, [&] { function.GetFunctions(); },
      [&] { function.GetOrder(); },
  };
  // Empties the log so that its length can be compared with the number of reads from here on.
  PDDocErrLogClear(source);
  int32_t logged = 0;
  for (const auto& read : readers) {
    const KSErrorCode thrown = ModelError(read);
    EXPECT_NE(thrown, kNoError) << logged;
    // Exactly one entry must be added for each read. The count is raised inside the assertion, so
    // the newest entry is at `logged - 1` below.
    ASSERT_EQ(PDDocErrLogCount(source), ++logged);
    KSErrorCode code = kNoError;
    char text[256] = "";
    PDDocErrLogGet(source, logged - 1, &code, text, sizeof text);
    EXPECT_EQ(code, thrown);
    EXPECT_EQ(std::string(text).rfind("HANDLER ", 0), 0u) << text;
  }
  // ModelError catches only PDFError, so the raise from the Cos layer passes through it to the
  // outer Try, and the inner expectation is not reached. The count is sought through Functions,
  // which is a number here and not an array. The log must not grow, as the next line checks.
  EXPECT_EQ(Try([&] { EXPECT_EQ(ModelError([&] { function.GetOutputCount(); }), kNoError); }),
            kErrExpectedArray);
  EXPECT_EQ(PDDocErrLogCount(source), logged);
}

// A stitching function without the parts that it requires has no output count to give, as it has
// no parts to read.
TEST_F(GraphicsFunctions, StitchingWithoutItsPartsFails) {
  const CosValue partless = LoadOne("<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]>>");
  const PDFFunction function(PDFDoc(partless.Doc()), partless);
  // GetFunctions fails with a model error and the output count with a raise of the Cos layer,
  // hence the two different helpers; the code is the same.
  EXPECT_EQ(ModelError([&] { function.GetFunctions(); }), kErrExpectedArray);
  EXPECT_EQ(Try([&] { function.GetOutputCount(); }), kErrExpectedArray);
  const CosValue empty = LoadOne("<</FunctionType 3/Domain[0 1]/Functions[]>>");
  // An empty Functions array is a valid array with no first part to ask, so the count is -1 and
  // nothing is raised.
  EXPECT_EQ(PDFFunction(PDFDoc(empty.Doc()), empty).GetOutputCount(), -1);
}

// Without Encode, each part takes its whole subdomain as (0, 1), as the way back writes it; the
// function was refused, and with it the colour space it was the tint transform of.
TEST_F(GraphicsFunctions, StitchingWithoutEncodeMapsEachSubdomainOntoTheUnitInterval) {
  // With Bounds[0.5] an input of .75 is halfway through the second part, so both functions must
  // pass .5 on to the exponential one. An input of .5 already belongs to the second part and
  // becomes 0.
  Load({kExponential, "<</FunctionType 3/Domain[0 1]/Functions[3 0 R 3 0 R]/Bounds[0.5]>>",
        "<</FunctionType 3/Domain[0 1]/Functions[3 0 R 3 0 R]/Bounds[0.5]/Encode[0 1 0 1]>>"});
  const PDFDoc doc(PDDocGetCosDoc(source));
  const Ref<const vexel::Function> bare = MakeVexelFunction(PDFFunction(doc, Object(4)));
  const Ref<const vexel::Function> encoded = MakeVexelFunction(PDFFunction(doc, Object(5)));
  ASSERT_TRUE(bare);
  ASSERT_TRUE(encoded);
  for (float x : {0.f, .25f, .5f, .75f, 1.f}) {
    float a[2] = {}, b[2] = {};
    bare->Evaluate(&x, a);
    encoded->Evaluate(&x, b);
    EXPECT_EQ(a[0], b[0]) << x;
    EXPECT_EQ(a[1], b[1]) << x;
  }
  // LoadOne closes the document that `doc` stands for, so `doc` must not be used from here on.
  // With one part Bounds is empty, and the whole domain is the single subdomain.
  const CosValue spot = LoadOne(
      "[/Separation/Spot/DeviceGray <</FunctionType 3/Domain[0 1]/Bounds[]"
      "/Functions[<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]>>]");
  Ref<const vexel::ColorSpace> space;
  EXPECT_EQ(Try([&] { space = MakeVexelColorSpaceFromCos(spot); }), kNoError);
  EXPECT_TRUE(space);
}

TEST_F(GraphicsFunctions, StitchingThatHoldsItselfStops) {
  // LoadOne makes this object 3, so its only part is itself.
  const CosValue loop = LoadOne(
      "<</FunctionType 3/Domain[0 1]/Functions[3 0 R]/Bounds[]"
      "/Encode[0 1]>>");
  EXPECT_EQ(ModelError([&] { MakeVexelFunction(PDFFunction(PDFDoc(loop.Doc()), loop)); }),
            kErrBadFunction);
  // Its output count, found through its first part, is none.
  EXPECT_EQ(PDFFunction(PDFDoc(loop.Doc()), loop).GetOutputCount(), -1);
}

// A function that several stitching entries share was made and written once for each path to
// it, so that a few levels of [f f] asked for millions of functions.
TEST_F(GraphicsFunctions, SharedFunctionsStayShared) {
  // Objects 3 to 6 each name the next one twice, and 7 is the exponential function. That makes 2^4
  // = 16 paths to object 7 but only five functions.
  Strings objects;
  for (uint32_t number = 3; number < 3 + 4; ++number) {
    const std::string next = std::to_string(number + 1) + " 0 R";
    objects.push_back("<</FunctionType 3/Domain[0 1]/Functions[" + next + " " + next +
                      "]/Bounds[.5]/Encode[0 1 0 1]>>");
  }
  objects.push_back(kExponential);
  Load(objects);
  const Ref<const vexel::Function> function =
      MakeVexelFunction(PDFFunction(PDFDoc(PDDocGetCosDoc(source)), Object(3)));
  ASSERT_TRUE(function);
  const auto& parts = std::get<vexel::StitchingDefinition>(function->definition()).functions;
  ASSERT_EQ(parts.size(), 2u);
  // Equal values would not be enough: both parts must be the same function object.
  EXPECT_EQ(parts[0].get(), parts[1].get());

  CosDict written = CosFunctionFromVexel(target, function.get());
  // Goes down one level at a time through the first part. Equal handles mean that both entries
  // refer to one written object, and after four levels the exponential function is reached.
  for (int level = 0; level < 4; ++level) {
    const CosArray functions = written.FindArray(atoms::Functions);
    ASSERT_EQ(functions.size(), 2) << level;
    EXPECT_TRUE(functions[0].IsIndirect());
    EXPECT_EQ(CosValue(functions[0]).handle(), CosValue(functions[1]).handle()) << level;
    written = CosDict(functions[0]);
  }
  EXPECT_EQ(written.FindInt(atoms::FunctionType), 2);
}

// What the graphics library's functions become: reals, integers and direct arrays, as written.
TEST_F(GraphicsFunctions, WrittenEntriesHaveTheirKinds) {
  // The exponent is whole on purpose: N must still be written as a real, while FunctionType is an
  // integer. The function has no range, so no Range entry may appear either.
  const Ref<const vexel::Function> exponential = vexel::Function::Make(
      {{0, 1}}, {}, vexel::ExponentialDefinition{.c0 = {0}, .c1 = {1}, .exponent = 2});
  const Ref<const vexel::Function> stitching = vexel::Function::Make(
      {{0, 1}}, {},
      vexel::StitchingDefinition{
          .functions = {exponential, exponential}, .bounds = {.5f}, .encode = {{0, 1}, {1, 0}}});
  const Ref<const vexel::Function> sampled = vexel::Function::Make(
      {{0, 1}}, {{0, 1}}, vexel::SampledDefinition{.sizes = {2}, .samples = Bytes({0, 255})});
  ASSERT_TRUE(exponential && stitching && sampled);
  const CosDict exp = CosFunctionFromVexel(target, exponential.get());
  const CosDict stitch = CosFunctionFromVexel(target, stitching.get());
  const CosDict samples = CosFunctionFromVexel(target, sampled.get());
  // A length of 0 skips the size check. Arrays of pairs are written flat, so the two Encode pairs
  // make four numbers.
  const struct {
    CosDict dict;
    KSAtom key;
    CosType type;
    int32_t length;  // of an array; 0 for a scalar
  } entries[] = {
      {exp, atoms::FunctionType, kCosInteger, 0},
      {exp, atoms::N, kCosReal, 0},
      {exp, atoms::Domain, kCosArray, 2},
      {exp, atoms::C0, kCosArray, 1},
      {exp, atoms::C1, kCosArray, 1},
      {stitch, atoms::Bounds, kCosArray, 1},
      {stitch, atoms::Encode, kCosArray, 4},
      {stitch, atoms::Functions, kCosArray, 2},
      {samples, atoms::Size, kCosArray, 1},
      {samples, atoms::BitsPerSample, kCosInteger, 0},
      {samples, atoms::Filter, kCosName, 0},
  };
  for (const auto& entry : entries) {
    const CosValue value = entry.dict.Get(entry.key);
    SCOPED_TRACE(KSAtomGetString(entry.key));
    EXPECT_EQ(value.Type(), entry.type);
    EXPECT_FALSE(value.IsIndirect());
    if (entry.length) {
      EXPECT_EQ(value.AsArray().size(), entry.length);
    }
  }
  EXPECT_EQ(CosArray(exp.Get(atoms::Domain))[1].Type(), kCosReal);
  EXPECT_FALSE(exp.Has(atoms::Range));
  EXPECT_TRUE(samples.Get(atoms::Filter).IsName(atoms::FlateDecode));
  // No function is written as null, without an error.
  EXPECT_TRUE(CosValue(CosFunctionFromVexel(target, nullptr)).IsNull());
}

TEST_F(GraphicsFunctions, ProgramsPrintAsTheyDid) {
  EXPECT_EQ(Reprinted("{ 1 2 add }"), "{{1 2 add }}");
  EXPECT_EQ(Reprinted("dup { pop } if"), "{dup {pop }if }");
  // A real has six decimals, and more only where six would read back as another value.
  EXPECT_EQ(Reprinted("0.5 true false"), "{0.500000 true false }");
  // Six decimals would turn 0.0000001 into 0.000000, so it gets as many as it needs, while 0.5
  // keeps its six.
  EXPECT_EQ(Reprinted("1 2 add pop 0.5 0.0000001 pop pop"),
            "{1 2 add pop 0.500000 0.0000001 pop pop }");
  // Values are printed as the floats they were read into: the float nearest 123456.7 is
  // 123456.703125, and 0.12345679 is enough digits to read back as the same float as 0.123456789.
  EXPECT_EQ(Reprinted("2.0 -.25 123456.7 0.123456789"),
            "{2.000000 -0.250000 123456.703125 0.12345679 }");
  // The sign of a negative zero is kept.
  EXPECT_EQ(Reprinted("-0.0 0.0000004"), "{-0.000000 0.0000004 }");
  EXPECT_EQ(Reprinted("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"),
            "{1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \n16 }");
  EXPECT_EQ(Reprinted(""), "{}");
}

TEST_F(GraphicsFunctions, ProgramsReachTheGraphicsLibraryWithTheirReals) {
  const auto run = [](const std::string& text, float in) {
    ByteCursor input{std::string_view(text)};
    const std::optional<vexel::CalculatorProgram> program = ToVexelProgram(ParseProgram(input));
    // Starts at a value that neither run expects, so a program that wrote nothing would fail.
    float out = -1;
    using Outcome = vexel::CalculatorProgram::Outcome;
    EXPECT_TRUE(program) << text;
    if (program) {
      EXPECT_EQ(program->Run(std::span(&in, 1), std::span(&out, 1)), Outcome::kDone);
    }
    return out;
  };
  // Six decimals would make the factor 0.
  EXPECT_FLOAT_EQ(run("{ 0.0000004 mul 1000000 mul }", 1), 0.4f);
  EXPECT_FLOAT_EQ(run("{ 0.123456789 add }", 0), 0.123456789f);
  // A whole real stays a real.
  ByteCursor input{std::string_view("{ 2.0 .001 mul }")};
  const std::optional<vexel::CalculatorProgram> program = ToVexelProgram(ParseProgram(input));
  ASSERT_TRUE(program);
  EXPECT_EQ(program->text(), "{2.0 0.001 mul }");
}

TEST_F(GraphicsFunctions, ProgramsFailWithTheirCodes) {
  const auto parse = [](const std::string& text) {
    return ModelError([&] {
      ByteCursor input{std::string_view(text)};
      ParseProgram(input);
    });
  };
  EXPECT_EQ(parse("{ (abc) }"), kErrCalculatorToken);
  // This is 2^32, one more than 32 bits can hold.
  EXPECT_EQ(parse("{ 4294967296 }"), kErrNumberOutOfRange);
  EXPECT_EQ(parse(std::string(100000, '{')), kErrBadFunction);  // it used to recurse without end
  std::string many = "{";
  // Fills one list to its limit of kListItems, and the item added below is one too many. The list
  // is left open here: the end of the text closes it without an error.
  for (int i = 0; i < kListItems; ++i) many += " 1";
  EXPECT_EQ(parse(many), kNoError);
  EXPECT_EQ(parse(many + " 1"), kErrListFull);

  ByteCursor input{std::string_view("{ true { pop } if 0.5 loop }")};
  const PDFPCItemList program = ParseProgram(input);
  // The outer braces make one item, whose list holds the five inside: true, the procedure, if, 0.5
  // and loop.
  ASSERT_EQ(program.GetCount(), 1);
  const PDFPCItemList items = program.begin()->GetList();
  ASSERT_EQ(items.GetCount(), 5);
  EXPECT_EQ(items.GetItem(0)->GetKind(), PDFPCItem::kBoolean);
  EXPECT_EQ(items.GetItem(1)->GetList().GetCount(), 1);
  EXPECT_EQ(CalculatorOperatorCode(KSAtomGetString(items.GetItem(2)->GetInt())), 19);
  // An unknown word is no error to the parser: it is kept as an item under its name, and shows as
  // unknown only when its code is looked up.
  EXPECT_EQ(CalculatorOperatorCode(KSAtomGetString(items.GetItem(4)->GetInt())), kUnknownOperator);
  EXPECT_FALSE(ToVexelProgram(program));  // the graphics library runs no loops
}

}  // namespace
}  // namespace zolf::test
