// The main window's place and size on the monitor it opens on.
#include <gtest/gtest.h>

#include "webview/win32/window_placement.hpp"

namespace {

using namespace mireval::webview::win32;

// The main window on a 1920 by 1080 screen whose task bar takes the bottom 48 pixels, at the
// common scales: its outer size at 1366 by 768 logical pixels, and 800 by 600 at least (frames
// of 16 by 39 pixels at 100 %, 24 by 59 at 150 %, 28 by 69 at 175 %).
TEST(WindowPlacement, TheWindowFitsTheWorkAreaAndIsCentredInIt) {
  const PixelBox area{0, 0, 1920, 1032};
  struct Case {
    const char* scale;
    PixelSize wanted;
    PixelSize least;
    PixelBox placed;
  };
  const Case cases[] = {
      {"100 %: as set, centred", {1382, 807}, {816, 639}, {269, 112, 1382, 807}},
      {"150 %: wider and taller than the screen", {2073, 1211}, {1224, 959}, {0, 0, 1920, 1032}},
      {"175 %: the minimum height is more than the work area", {2419, 1413}, {1428, 1119}, {0, 0, 1920, 1119}},
      {"only the height is shrunk", {1728, 1100}, {1020, 799}, {96, 0, 1728, 1032}},
      {"exactly the work area", {1920, 1032}, {816, 639}, {0, 0, 1920, 1032}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_in_work_area(c.wanted, c.least, area, true, 40, 40), c.placed) << c.scale;
  }
}

// A second monitor right of the first, with its own work area.
TEST(WindowPlacement, AWindowNotCentredStaysWhereItWasAsFarAsItFits) {
  const PixelBox area{1920, 0, 1280, 984};
  struct Case {
    const char* what;
    long left, top;
    PixelBox placed;
  };
  const Case cases[] = {
      {"inside", 2000, 50, {2000, 50, 1000, 700}},
      {"past the right and bottom edges", 2900, 600, {2200, 284, 1000, 700}},
      {"above and left of the area", 100, -40, {1920, 0, 1000, 700}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_in_work_area({1000, 700}, {400, 300}, area, false, c.left, c.top), c.placed) << c.what;
  }
  EXPECT_EQ(place_in_work_area({1000, 700}, {400, 300}, area, true, 0, 0), (PixelBox{2060, 142, 1000, 700}));
}

}  // namespace
