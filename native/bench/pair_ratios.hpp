// What the paired benchmarks print: their two sides timed in pairs, one right after the other
// (A, B, A, B ...), so that a change in the machine's load hits both sides of a pair alike; the
// figure is the median of the per-pair ratios, with their min and max.
#pragma once

#include <algorithm>
#include <vector>

namespace mireval::bench {

inline double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct RatioSummary {
  double median;
  double min;
  double max;
};

inline RatioSummary summary_of(const std::vector<double>& ratios) {
  if (ratios.empty()) return {0, 0, 0};
  return {median_of(ratios), *std::min_element(ratios.begin(), ratios.end()),
          *std::max_element(ratios.begin(), ratios.end())};
}

}  // namespace mireval::bench
