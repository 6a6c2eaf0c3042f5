/*
 * Shrinks a window of the target grid by averaging the source area under each sample. BoxFilter
 * plans the columns once, adds up the weighted source rows of each target row, and lets ReduceRow
 * combine those sums across. Source rows are pulled through a callback in rising order, and a
 * missing row ends the work early. When neither axis shrinks, the rows are copied as they are.
 */
#include "graphics/raster/box_filter.h"

#include <cstring>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

// The source samples of one target column. Those between the first and the last count in full.
struct Column {
  int first, last;
  float first_weight, last_weight;
};

// Column numbers are relative to the window's first source sample, since that is where the rows
// from the callback begin. A column that lies within one sample gets a last weight of 0, so the
// sample isn't counted twice.
Vector<Column> PlanColumns(Reduction across, int x0, int x1) {
  const int origin = across.SourceBegin(x0);
  Vector<Column> columns;
  columns.reserve(x1 - x0);
  for (int x = x0; x < x1; ++x) {
    const int first = across.SourceBegin(x), last = across.SourceEnd(x + 1) - 1;
    columns.push_back({first - origin, last - origin, across.Weight(first, x),
                       last > first ? across.Weight(last, x) : 0});
  }
  return columns;
}

void AddRow(const uint8_t* __restrict row, float weight, std::span<float> sums) {
  for (size_t i = 0; i < sums.size(); ++i) sums[i] += row[i] * weight;
}

template <typename Channels>
void ReduceRow(const float* sums, std::span<const Column> columns, float full_weight, Channels n,
               uint8_t* __restrict out) {
  for (const Column& column : columns) {
    const float* first = sums + ptrdiff_t{column.first} * n;
    const float* last = sums + ptrdiff_t{column.last} * n;
    for (int c = 0; c < n; ++c) {
      float inner = 0;
      for (const float* sum = first + n; sum < last; sum += n) inner += sum[c];
      // When first and last are the same sample, the inner loop doesn't run and the last term is
      // 0. The cap below catches float sums that round to more than full.
      const float mean =
          first[c] * column.first_weight + inner * full_weight + last[c] * column.last_weight;
      *out++ = std::min(static_cast<int>(mean + 0.5f), kOpaque);
    }
  }
}

int CopyRows(SampleRows rows, const Plane& window) {
  for (int y = window.bounds().y0; y < window.bounds().y1; ++y) {
    const uint8_t* row = rows(y);
    if (!row) return y;
    std::memcpy(window.Row(y), row, window.row_size());
  }
  return window.bounds().y1;
}

}  // namespace

// Measures both samples on a common scale of source x target units. For 5 samples to 2, source
// sample 2 spans 4..6 and target sample 0 spans 0..5, which share 1, so the weight is 1/5; with
// 2/5 each for samples 0 and 1 the total is 1.
float Reduction::Weight(int from, int to) const {
  const int64_t begin = std::max(int64_t{from} * target, int64_t{to} * source);
  const int64_t end = std::min(int64_t{from + 1} * target, int64_t{to + 1} * source);
  return static_cast<float>(end - begin) / source;
}

int BoxFilter(Reduction across, Reduction down, SampleRows rows, const Plane& window) {
  if (across.source == across.target && down.source == down.target) return CopyRows(rows, window);
  const IntRect& bounds = window.bounds();
  const Vector<Column> columns = PlanColumns(across, bounds.x0, bounds.x1);
  const float full_weight = static_cast<float>(across.target) / across.source;
  // Rows are summed first, which vectorises, so that the work across is done once a target row.
  Vector<float> sums(static_cast<size_t>(columns.back().last + 1) * window.channels());
  const uint8_t* row = nullptr;
  int row_number = -1;
  for (int y = bounds.y0; y < bounds.y1; ++y) {
    std::fill(sums.begin(), sums.end(), 0.f);
    for (int from = down.SourceBegin(y), end = down.SourceEnd(y + 1); from < end; ++from) {
      // Neighbouring target rows can share a source row, as row 2 is shared when 5 rows become 2.
      // It is asked for once and its pointer used again, so it must stay valid until the next
      // request.
      if (std::exchange(row_number, from) != from) row = rows(from);
      if (!row) return y;
      AddRow(row, down.Weight(from, y), sums);
    }
    WithChannels(window.channels(),
                 [&](auto n) { ReduceRow(sums.data(), columns, full_weight, n, window.Row(y)); });
  }
  return bounds.y1;
}

}  // namespace zolf::vexel
