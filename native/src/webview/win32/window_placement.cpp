#include "webview/win32/window_placement.hpp"

#include <algorithm>

namespace mireval::webview::win32 {
namespace {

// One side: its length, and its start inside [area_start, area_start + area_length).
void fit_side(long wanted, long least, long area_start, long area_length, bool center, long& start, long& length) {
  length = wanted <= area_length ? wanted : std::max(area_length, least);
  if (center) start = area_start + (area_length - length) / 2;
  // Past the far edge: moved back; larger than the area: at its near edge.
  start = std::min(start, area_start + area_length - length);
  start = std::max(start, area_start);
}

}  // namespace

PixelBox place_in_work_area(PixelSize wanted, PixelSize least, PixelBox area, bool center, long left, long top) {
  PixelBox box{left, top, 0, 0};
  fit_side(wanted.width, least.width, area.left, area.width, center, box.left, box.width);
  fit_side(wanted.height, least.height, area.top, area.height, center, box.top, box.height);
  return box;
}

}  // namespace mireval::webview::win32
