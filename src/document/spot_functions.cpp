#include "document/spot_functions.h"

#include <algorithm>
#include <array>

#include "runtime/atoms.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

struct SpotFunction {
  KSAtom name;
  const char* program;
};

constexpr SpotFunction kSpotFunctions[] = {
    {atoms::CosineDot, "{180 mul cos exch 180 mul cos add 2 div}"},
    {atoms::Cross, "{abs exch abs 2 copy gt { exch } if pop neg }"},
    {atoms::Diamond,
     "{abs exch abs 2 copy add .75 le { dup mul exch dup mul add 1 exch sub } "
     "{2 copy add 1.23 le {.85 mul add 1 exch sub } "
     "{1 sub dup mul exch 1 sub dup mul add 1 sub} ifelse}ifelse }"},
    {atoms::DoubleDot, "{360 mul sin 2 div exch 360 mul sin 2 div add }"},
    {atoms::Double, "{360 mul sin 2 div exch 2 div 360 mul sin 2 div add }"},
    {atoms::EllipseA, "{dup mul .9 mul exch dup mul add 1 exch sub }"},
    {atoms::EllipseB, "{dup 5 mul 8 div mul exch dup mul exch add sqrt 1 exch sub }"},
    {atoms::EllipseC, "{dup mul exch dup mul .9 mul add 1 exch sub }"},
    {atoms::Ellipse,
     "{abs exch abs 2 copy 3 mul exch 4 mul add 3 sub dup 0 lt "
     "{pop dup mul exch .75 div dup mul add 4 div 1 exch sub}{dup 1 gt "
     "{pop 1 exch sub dup mul exch 1 exch sub .75 div dup mul add 4 div 1 sub }"
     "{.5 exch sub exch pop exch pop}ifelse}ifelse }"},
    {atoms::InvertedDoubleDot, "{360 mul sin 2 div exch 360 mul sin 2 div add neg }"},
    {atoms::InvertedDouble, "{360 mul sin 2 div exch 2 div 360 mul sin 2 div add neg}"},
    {atoms::InvertedEllipseA, "{dup mul .9 mul exch dup mul add 1 sub }"},
    {atoms::InvertedEllipseC, "{dup mul exch dup mul .9 mul add 1 sub }"},
    {atoms::InvertedSimpleDot, "{dup mul exch dup mul add 1 sub }"},
    {atoms::LineX, "{pop }"},
    {atoms::LineY, "{exch pop }"},
    {atoms::Line, "{exch pop abs neg }"},
    {atoms::Rhomboid, "{abs exch abs 0.9 mul add 2 div }"},
    {atoms::Round,
     "{abs exch abs 2 copy add 1 le {dup mul exch dup mul add 1 exch sub} "
     "{1 sub dup mul exch 1 sub dup mul add 1 sub } ifelse}"},
    {atoms::SimpleDot, "{dup mul exch dup mul add 1 exch sub }"},
    {atoms::Square, "{abs exch abs 2 copy lt { exch } if pop neg }"},
};

struct CompiledSpotFunctions {
  static constexpr Layer kLayer = Layer::kDocument;

  std::array<Ref<const vexel::Function>, std::size(kSpotFunctions)> functions;
};

}  // namespace

Ref<const vexel::Function> FindSpotFunction(KSAtom name) {
  const auto* found = std::find_if(std::begin(kSpotFunctions), std::end(kSpotFunctions),
                                   [&](const SpotFunction& spot) { return spot.name == name; });
  if (found == std::end(kSpotFunctions)) return nullptr;
  auto& function = ThreadSlot<CompiledSpotFunctions>().functions[found - kSpotFunctions];
  if (!function) {
    function = vexel::Function::Make({{-1, 1}, {-1, 1}}, {{-1, 1}},
                                     vexel::CalculatorProgram::Parse(found->program).value());
  }
  return function;
}

KSAtom SpotFunctionName(const vexel::Function* function) {
  const auto& functions = ThreadSlot<CompiledSpotFunctions>().functions;
  for (size_t i = 0; function && i < functions.size(); ++i) {
    if (functions[i].get() == function) return kSpotFunctions[i].name;
  }
  return KSAtomNull;
}

}  // namespace zolf
