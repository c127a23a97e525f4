// The core's partials of a test exchanger's area and total shells, as records the face tests
// compare with: by the given seeds (inputs of jq::LayoutOf), or by every input.
#ifndef JQPROC_TESTS_SIZING_PARTIALS_H_
#define JQPROC_TESTS_SIZING_PARTIALS_H_

#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

#include "math/taylor.h"
#include "tests/exchanger_case.h"
#include "thermal/sizing_derivatives.h"

namespace jqtest {

struct SizingPartials {
  jq::Sizing sizing;
  std::size_t inputs = 0;  // LayoutOf(...).count
  jq::math::Derivatives area, shells;
};

// In a fresh workspace. With `seeds` empty, by all inputs in their order. Without `hessian` the
// request is for gradients alone, which take the gradient-only pass (by many inputs its sums run
// in another order, so a face's gradient-only request is compared with this one).
inline SizingPartials CorePartials(const Exchanger& e, std::vector<std::size_t> seeds = {},
                                   bool hessian = true) {
  jq::ZoneWorkspace zones;
  jq::SizingDerivativeWorkspace pass;
  return e.WithInput([&](const jq::SizingInput& input) {
    SizingPartials p;
    p.inputs = jq::LayoutOf(input).count;
    if (seeds.empty()) {
      seeds.resize(p.inputs);
      std::iota(seeds.begin(), seeds.end(), std::size_t{0});
    }
    const std::size_t m = seeds.size();
    for (jq::math::Derivatives* d : {&p.area, &p.shells}) {
      d->gradient.assign(m, 0.0);
      d->hessian.assign(hessian ? m * m : 0, 0.0);
    }
    p.sizing = jq::ExchangerAreaDerivatives(input, zones, pass, seeds,
                                            {.areaGradient = p.area.gradient,
                                             .areaHessian = p.area.hessian,
                                             .shellsGradient = p.shells.gradient,
                                             .shellsHessian = p.shells.hessian});
    p.area.value = p.sizing.exchangerArea;
    p.shells.value = p.sizing.totalShells;
    return p;
  });
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_SIZING_PARTIALS_H_
