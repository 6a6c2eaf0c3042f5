// Reads the body of object 1 of a file as a function, and evaluates it over its domain.

#include <cmath>
#include <limits>

#include "cos/objects/document_access.h"
#include "graphics/model/function.h"
#include "render/resources/functions.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/cos_doc.h"

namespace zolf::fuzz {
namespace {

using vexel::Function;

constexpr int kSteps = 4;  // points along each input; inputs past the first take fewer
constexpr float kOffDomain[] = {-1e30f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()};

void EvaluateOver(const Function& function) {
  float in[Function::kMaxValues] = {};
  float out[Function::kMaxValues] = {};
  const int inputs = function.inputs();
  // Each point moves one input along its domain, with the others at their middles, and then all
  // of them together.
  for (int i = 0; i < inputs; ++i) in[i] = function.domain()[i].At(0.5f);
  for (int i = 0; i < inputs; ++i) {
    const float middle = in[i];
    for (int step = 0; step <= kSteps; ++step) {
      in[i] = function.domain()[i].At(static_cast<float>(step) / kSteps);
      function.Evaluate(in, out);
    }
    for (const float value : kOffDomain) {
      in[i] = value;
      function.Evaluate(in, out);
    }
    in[i] = middle;
  }
  for (int step = 0; step <= kSteps; ++step) {
    for (int i = 0; i < inputs; ++i) in[i] = function.domain()[i].At(float(step) / kSteps);
    function.Evaluate(in, out);
  }
  for (int k = 0; k < function.outputs(); ++k) {
    if (function.range().empty()) continue;
    const vexel::Interval& range = function.range()[k];
    if (!(out[k] >= range.min && out[k] <= range.max)) std::abort();
  }
  if (inputs == 1) function.Evaluate(0.25f);
}

}  // namespace

void Run(ByteSpan input) {
  const OpenDocument doc(FileAroundObject(input));
  const CosObj object = CosDocGetObjByIDInTable(PDDocGetCosDoc(doc), 1);
  const Ref<const Function> function = AcquireFunction(doc, object);
  if (function->inputs() > Function::kMaxValues || function->outputs() > Function::kMaxValues) {
    std::abort();
  }
  EvaluateOver(*function);
  Try([&] { AcquireTransferFunction(doc, object); });
}

}  // namespace zolf::fuzz
