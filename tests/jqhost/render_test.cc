// The T–Q diagram rendered as a browser would draw it: xmllint accepts the SVG document,
// rsvg-convert turns it into a PNG, and the pixels show each curve's colour at its points, the
// background elsewhere. Native builds only (the two programs are Debian's).
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/tq_diagram.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using jq::host::DiagramPoint;
using jq::host::TqDiagram;

// Channels are plain ints, not bytes, so that Near can subtract two of them and get a negative
// difference without wrapping.
struct Colour {
  int r, g, b;
};

// Skips the leading '#' and reads the rest as one base-16 number, then cuts it into bytes:
// "#7d3c98" becomes 125, 60, 152. Red is shifted but not masked, so the text must hold exactly six
// digits; two more would end up in the red channel.
Colour Parse(const char* hex) {
  const unsigned long value = std::strtoul(hex + 1, nullptr, 16);
  return {static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xff),
          static_cast<int>(value & 0xff)};
}

// Compares channel by channel, limits included: with the default of 3, a red of 100 matches 97 to
// 103. The small default allows for rounding in the renderer. The tests pass 40 where they ask
// whether there is visible ink at all, or whether a curve's colour shows even when blended a
// little.
bool Near(Colour a, Colour b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Lets the failure messages below print the colour that was really found at a sampled point.
std::ostream& operator<<(std::ostream& os, Colour c) {
  return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A PNG decoded once, in the constructor, into tightly packed RGB bytes. An empty pixel buffer is
// the mark of failure, so a test has to assert Read() before it calls At; nothing is thrown when
// the file is missing or broken.
class Image {
 public:
  explicit Image(const std::string& path) {
    png_image image{};
    // libpng's simplified reader checks this field first and refuses the image if it is not set.
    image.version = PNG_IMAGE_VERSION;
    // Returning here leaves the buffer empty and both sizes 0, which Read() reports as a failure.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return;
    // Must follow the begin call, which fills in the format of the file itself. Overwriting it
    // asks libpng to convert whatever the file holds to three bytes a pixel, the layout At counts
    // on.
    image.format = PNG_FORMAT_RGB;
    // The size is worked out from the format as well as the width and height, so this has to come
    // after the format is chosen.
    pixels_.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows follow one another without padding; the index in At would be
    // wrong with any padding.
    if (png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr) == 0) {
      // The resize has already made the buffer non-empty, so without this a failed decode would
      // look like a picture that was read.
      pixels_.clear();
      return;
    }
    width_ = image.width;
    height_ = image.height;
  }

  bool Read() const { return !pixels_.empty(); }
  std::size_t Width() const { return width_; }
  std::size_t Height() const { return height_; }

  // The pixel holding the picture position (x, y).
  Colour At(double x, double y) const {
    // The cast drops the fraction, so x = 10.7 lies in column 10. There is no range check: the
    // position must be non-negative and inside the picture.
    const auto column = static_cast<std::size_t>(x);
    const auto row = static_cast<std::size_t>(y);
    // Rows come top to bottom, three bytes a pixel: in a picture 800 wide, (10.7, 2.3) is row 2,
    // column 10 and starts at byte (2 * 800 + 10) * 3 = 4830.
    const std::uint8_t* p = &pixels_[(row * width_ + column) * 3];
    return {p[0], p[1], p[2]};
  }

 private:
  std::vector<std::uint8_t> pixels_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

// Hands back the raw result of std::system, which is not the plain exit code on Linux. Callers
// therefore compare it with 0 and nothing else.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// The diagram of the worked exchanger: four zones, the cold end's approach of 30 K the smallest.
TqDiagram WorkedExchanger() {
  TqDiagram diagram;
  // The angle brackets and the ampersand are there on purpose: left unescaped they would make the
  // SVG malformed, and the text test looks for their escaped form.
  diagram.title = "worked exchanger <four zones> & a pinch";
  // Duty is counted from the cold end, and the three arrays share an index. Values between
  // breakpoints are interpolated: the hot curve climbs from 60 at duty 40 to 120 at 260, so at 225
  // it is 60 + 60 * 185 / 220 = 110.45; the cold one climbs from 20 at 0 to 60 at 225, so at 40 it
  // is 20 + 40 * 40 / 225 = 27.11. The gaps are 30, 32.9, 50.5, 32 and 30 K.
  const double duty[] = {0, 40, 225, 260, 300};
  const double hot[] = {50, 60, 110.45454545454545, 120, 150};
  const double cold[] = {20, 27.111111111111111, 60, 88, 120};
  for (int i = 0; i < 5; ++i) {
    diagram.hot.push_back({duty[i], hot[i]});
    diagram.cold.push_back({duty[i], cold[i]});
  }
  // Inner boundaries alone, without the ends 0 and 300: three of them make the four zones.
  diagram.zoneBoundaries = {40, 225, 260};
  // Duty, hot and cold temperature of the pinch. The label's "30 K" is 50 - 20 and its "at 0 MJ/h"
  // is the duty. The hot end has a gap of 30 K too; the pinch is put at the cold one.
  diagram.pinch = TqDiagram::Pinch{0, 50, 20};
  return diagram;
}

// Shares the path from SVG text to pixels among the tests. Render reuses the same two file names
// in the test's scratch folder, so a second call within a test overwrites the files of the first.
class RenderedDiagram : public testing::Test {
 protected:
  // Writes the SVG text, checks it with xmllint and renders it.
  Image Render(const std::string& svg) {
    const std::string svgPath = ScratchFolder() + "diagram.svg";
    const std::string pngPath = ScratchFolder() + "diagram.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file.
    std::ofstream(svgPath, std::ios::binary) << svg;
    // EXPECT rather than ASSERT, because googletest's fatal checks cannot be used in a function
    // that returns a value. The single quotes keep a path with spaces in one argument.
    EXPECT_EQ(Shell(std::string(JQ_XMLLINT) + " --noout '" + svgPath + "'"), 0)
        << "xmllint rejects\n"
        << svg;
    EXPECT_EQ(Shell(std::string(JQ_RSVG_CONVERT) + " -o '" + pngPath + "' '" + svgPath + "'"), 0);
    // Decoding failures are not reported here; the caller finds them through Read().
    return Image(pngPath);
  }
};

TEST_F(RenderedDiagram, CurvesInTheirColoursAtTheirPointsOnTheBackground) {
  const TqDiagram diagram = WorkedExchanger();
  const jq::host::DiagramFrame frame = jq::host::FrameFor(diagram);
  // Round axes holding every point: duty 0 to 300 in steps of 50, temperature 20 to 160 in 20s.
  EXPECT_EQ(frame.dutyMin, 0);
  EXPECT_EQ(frame.dutyMax, 300);
  EXPECT_EQ(frame.dutyStep, 50);
  EXPECT_EQ(frame.temperatureMin, 20);
  EXPECT_EQ(frame.temperatureMax, 160);
  EXPECT_EQ(frame.temperatureStep, 20);

  const Image image = Render(jq::host::DiagramSvg(diagram));
  ASSERT_TRUE(image.Read());
  // One unit of the frame must be one pixel of the PNG, since the checks below hand positions from
  // PixelOf straight to Image::At.
  EXPECT_EQ(image.Width(), static_cast<std::size_t>(frame.width));
  EXPECT_EQ(image.Height(), static_cast<std::size_t>(frame.height));
  // The axes' ends are the plot area's corners.
  EXPECT_EQ(jq::host::PixelOf(frame, 0, 20).x, frame.left);
  EXPECT_EQ(jq::host::PixelOf(frame, 0, 20).y, frame.bottom);
  EXPECT_EQ(jq::host::PixelOf(frame, 300, 160).x, frame.right);
  EXPECT_EQ(jq::host::PixelOf(frame, 300, 160).y, frame.top);

  const Colour hot = Parse(jq::host::kHotColour);
  const Colour cold = Parse(jq::host::kColdColour);
  const Colour background = Parse(jq::host::kBackgroundColour);
  for (const DiagramPoint& point : diagram.hot) {
    const jq::host::Pixel p = jq::host::PixelOf(frame, point.duty, point.temperature);
    EXPECT_TRUE(Near(image.At(p.x, p.y), hot))
        << "hot point (" << point.duty << ", " << point.temperature << "): " << image.At(p.x, p.y);
  }
  for (const DiagramPoint& point : diagram.cold) {
    const jq::host::Pixel p = jq::host::PixelOf(frame, point.duty, point.temperature);
    EXPECT_TRUE(Near(image.At(p.x, p.y), cold))
        << "cold point (" << point.duty << ", " << point.temperature << "): " << image.At(p.x, p.y);
  }
  // Half-way along a segment the curve is drawn too, away from its markers.
  const jq::host::Pixel hotMiddle = jq::host::PixelOf(frame, 132.5, (60 + 110.45454545454545) / 2);
  // The segment runs from duty 40 to 225, so its middle is at 132.5 and 85.2 degrees. The check
  // asks for clear ink and not for the exact colour, as a smoothed thin line may blend with the
  // background.
  EXPECT_FALSE(Near(image.At(hotMiddle.x, hotMiddle.y), background, 40));
  // Inside the plot area, away from the curves, the zone lines and the ticks: the background.
  for (const DiagramPoint& empty : {DiagramPoint{280, 30}, DiagramPoint{20, 140},
                                    DiagramPoint{130, 150}, DiagramPoint{150, 45}}) {
    // The points were chosen from the curves' values: at duty 280 the curves are at 104 and 135
    // degrees, far above 30. The closest call is duty 150, where the cold curve is at 46.7 and the
    // sample at 45, so a much thicker line could reach it.
    const jq::host::Pixel p = jq::host::PixelOf(frame, empty.duty, empty.temperature);
    EXPECT_TRUE(Near(image.At(p.x, p.y), background))
        << "(" << empty.duty << ", " << empty.temperature << "): " << image.At(p.x, p.y);
  }
  // A zone boundary is drawn from the bottom to the top of the plot area.
  const jq::host::Pixel boundary = jq::host::PixelOf(frame, 225, 140);
  // At duty 225 the hot curve is at 110.5, well below 140, so ink found here comes from the
  // boundary line. The line is dashed, hence two samples: the check fails when both of them are
  // background.
  EXPECT_FALSE(Near(image.At(boundary.x, boundary.y), background, 40) &&
               Near(image.At(boundary.x, boundary.y + 2), background, 40))
      << "one of two pixels 2 apart lies on a dash";
}

TEST_F(RenderedDiagram, PlotOfAnAreaCaseFromItsZoneAnalysis) {
  const std::string svgPath = ScratchFolder() + "plot.svg";
  const HostRun run = RunHost({"--plot", svgPath, ExamplePath("area_band_tables.json")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::ifstream file(svgPath, std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Image image = Render(svg);
  ASSERT_TRUE(image.Read());

  // The worked exchanger's curves: its end temperatures, the hot breakpoints 60 and 120 at duties
  // 40 and 260, the cold breakpoint 60 at 225, each placed on the other curve.
  const TqDiagram expected = WorkedExchanger();
  // The frame comes from the hand-built exchanger and not from the SVG that jqhost wrote. The
  // samples therefore hit the curves only if jqhost also arrives at the same axes and layout.
  const jq::host::DiagramFrame frame = jq::host::FrameFor(expected);
  for (const auto& [points, colour] : {std::pair{&expected.hot, jq::host::kHotColour},
                                       std::pair{&expected.cold, jq::host::kColdColour}}) {
    // Sampling the breakpoints of both curves shows that the zone analysis placed each stream's
    // own breakpoints and those interpolated from the other stream where the hand calculation has
    // them.
    for (const DiagramPoint& point : *points) {
      const jq::host::Pixel p = jq::host::PixelOf(frame, point.duty, point.temperature);
      EXPECT_TRUE(Near(image.At(p.x, p.y), Parse(colour)))
          << colour << " at (" << point.duty << ", " << point.temperature
          << "): " << image.At(p.x, p.y);
    }
  }
  const jq::host::Pixel empty = jq::host::PixelOf(frame, 280, 30);
  EXPECT_TRUE(Near(image.At(empty.x, empty.y), Parse(jq::host::kBackgroundColour)));
  EXPECT_NE(svg.find(">at 0 MJ/h<"), std::string::npos) << "the pinch at the cold end";
}

TEST_F(RenderedDiagram, EveryAreaExampleGetsItsZonesAndItsDiagram) {
  std::size_t plotted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JQ_EXAMPLES_DIR)) {
    // The folder holds cases for other procedures as well; they have no zones to plot and are
    // passed over.
    if (ExampleCase(entry.path().filename().string())["procedure"] != "SU55IF_SPHXAREA") continue;
    const std::string svgPath = ScratchFolder() + entry.path().stem().string() + ".svg";
    const HostRun run = RunHost({"--zones", "--plot", svgPath, entry.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << entry.path() << run.err;
    EXPECT_NE(run.out.find("  zone analysis, "), std::string::npos) << run.out;
    EXPECT_EQ(Shell(std::string(JQ_XMLLINT) + " --noout '" + svgPath + "'"), 0) << svgPath;
    std::ifstream file(svgPath, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t curves = 0;
    // Counts the occurrences by searching on from one character past the last hit. Markers or
    // boundaries drawn as polylines would upset the count of two.
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1)) {
      ++curves;
    }
    EXPECT_EQ(curves, 2u) << "the hot and the cold curve";
    ++plotted;
  }
  // Without a lower limit the test would pass with nothing checked if the folder were empty or the
  // procedure name no longer matched.
  EXPECT_GE(plotted, 3u);
}

TEST_F(RenderedDiagram, PlotOfTheBuiltInExchanger) {
  const std::string svgPath = ScratchFolder() + "builtin.svg";
  // No case is named, so jqhost plots its built-in example, whose exchanger must match the
  // hand-built one for the sample at its hot inlet to hit.
  const HostRun run = RunHost({"--plot", svgPath});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::ifstream file(svgPath, std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Image image = Render(svg);
  ASSERT_TRUE(image.Read());
  const jq::host::DiagramFrame frame = jq::host::FrameFor(WorkedExchanger());
  const jq::host::Pixel hotInlet = jq::host::PixelOf(frame, 300, 150);
  EXPECT_TRUE(Near(image.At(hotInlet.x, hotInlet.y), Parse(jq::host::kHotColour)));
}

TEST_F(RenderedDiagram, PointsThatAreNotFiniteAreLeftOut) {
  TqDiagram diagram = WorkedExchanger();
  // Spoils one value in each of the three places a number can come from: a temperature, a duty and
  // the pinch. Either coordinate being non-finite should drop the whole point.
  diagram.hot[2].temperature = std::nan("");
  diagram.cold[3].duty = INFINITY;
  diagram.pinch->duty = std::nan("");
  const std::string svg = jq::host::DiagramSvg(diagram);
  // Searches the whole document, words included, so a title containing these letters would fail
  // the test too.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  const Image image = Render(svg);
  ASSERT_TRUE(image.Read());
  // The frame is taken from the spoiled diagram, so the axis ranges must also come out finite. The
  // hot point at (260, 120) sits next to the dropped one and must still be drawn.
  const jq::host::DiagramFrame frame = jq::host::FrameFor(diagram);
  const jq::host::Pixel p = jq::host::PixelOf(frame, 260, 120);
  EXPECT_TRUE(Near(image.At(p.x, p.y), Parse(jq::host::kHotColour)));
}

// The attribute `name` of the SVG element that starts at `at`.
std::string Attribute(const std::string& svg, std::size_t at, const std::string& name) {
  // The end of the tag bounds the search, so an attribute of a later element is not taken for this
  // one's. The space before the name keeps "x" from matching inside "rx". The value starts 3
  // characters past the name's length, for the space, the equals sign and the quote: 4 for "x". A
  // missing attribute gives an empty string, on which std::stod in the caller throws.
  const std::size_t end = svg.find('>', at);
  const std::size_t start = svg.find(" " + name + "=\"", at);
  if (start == std::string::npos || start > end) return "";
  const std::size_t value = start + name.size() + 3;
  return svg.substr(value, svg.find('"', value) - value);
}

// Exchangers whose diagrams used to break: a cross (the pinch label between crossed curves), a
// condenser of a large duty (legend numbers in exponent form, cut at the right edge), a curve of
// 200 points (markers and boundaries hiding the curves), and the built-in example.
TEST_F(RenderedDiagram, TextsInsideThePictureAndThePinchLabelClearOfTheCurves) {
  struct Exchanger {
    // Names the exchanger in the failure messages; `change` edits the inputs of a fresh copy of
    // the base case, so a row states just what differs from it.
    const char* name;
    std::function<void(nlohmann::json&)> change;
  };
  const Exchanger exchangers[] = {
      {"worked", [](nlohmann::json&) {}},
      {"cross",
       [](nlohmann::json& in) {
         // The cold stream leaves at 170, above the hot inlet at 150, and enters at 40, below the
         // hot outlet at 50, so the curves must cross. The cold side balances the duty: 1000 * 200
         // / 1000 = 200.
         in["hotTemperature"] = {150, 50};
         in["hotEnthalpy"] = {300, 100};
         in["coldTemperature"] = {40, 170};
         in["coldEnthalpy"] = {0, 200};
         in["coldInletTemperature"] = 40;
         in["coldOutletTemperature"] = 170;
         in["heatDuty"] = 200;
         in["coldFlow"] = 1000;
       }},
      {"condenser",
       [](nlohmann::json& in) {
         // Two points at 120.2 with different enthalpies make the flat condensing stretch,
         // followed by cooling to 115. Flows and duty agree: 5000 * (2706.2 - 482.5) / 1000 =
         // 11118.5, and 177328.5 * 62.7 / 1000 gives the same. Change one and the others must
         // follow.
         in["hotTemperature"] = {120.2, 120.2, 115};
         in["hotEnthalpy"] = {2706.2, 504.7, 482.5};
         in["hotInletTemperature"] = 120.2;
         in["hotOutletTemperature"] = 115;
         in["hotFlow"] = 5000;
         in["coldTemperature"] = {25, 40};
         in["coldEnthalpy"] = {104.83, 167.53};
         in["coldInletTemperature"] = 25;
         in["coldOutletTemperature"] = 40;
         in["coldFlow"] = 177328.5;
         in["heatDuty"] = 11118.5;
         in["overallCoefficient"] = 1500;
         in["maxShellArea"] = 500;
       }},
      {"200 points",
       [](nlohmann::json& in) {
         std::vector<double> temperature, enthalpy;
         for (int i = 0; i < 200; ++i) {
           // Dividing by 199 makes the 200 points end exactly at 150 and 50, so the base of the
           // power below never goes negative. The exponent 1.5 bends the curve: enthalpy is 400 at
           // 150 degrees, about 206 at 100, and 100 at 50.
           temperature.push_back(150 - 100.0 * i / 199);
           enthalpy.push_back(100 + 300 * std::pow((temperature.back() - 50) / 100, 1.5));
         }
         in["hotTemperature"] = temperature;
         in["hotEnthalpy"] = enthalpy;
       }},
  };
  for (const Exchanger& exchanger : exchangers) {
    // Loaded anew for each exchanger, so that one row's changes do not carry over into the next.
    nlohmann::json c = ExampleCase("area_given_coefficient.json");
    exchanger.change(c["inputs"]);
    const std::string svgPath = ScratchFolder() + "exchanger.svg";
    const HostRun run = RunHost({"--plot", svgPath, WriteTempFile("exchanger.json", c.dump())});
    ASSERT_EQ(run.exitStatus, 0) << exchanger.name << run.err;
    std::ifstream file(svgPath, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Image image = Render(svg);
    ASSERT_TRUE(image.Read()) << exchanger.name;
    const Colour background = Parse(jq::host::kBackgroundColour);

    // Nothing reaches the picture's edges: a text cut there would leave ink in them.
    for (std::size_t x = 0; x < image.Width(); ++x) {
      // The two outermost rows at the top and bottom; the loop after this does the same for the
      // columns. ASSERT stops at the first bad pixel instead of reporting a whole line of them.
      for (std::size_t y :
           {std::size_t{0}, std::size_t{1}, image.Height() - 2, image.Height() - 1}) {
        ASSERT_TRUE(Near(image.At(x, y), background, 40))
            << exchanger.name << " at " << x << ", " << y;
      }
    }
    for (std::size_t y = 0; y < image.Height(); ++y) {
      for (std::size_t x : {std::size_t{0}, std::size_t{1}, image.Width() - 2, image.Width() - 1}) {
        ASSERT_TRUE(Near(image.At(x, y), background, 40))
            << exchanger.name << " at " << x << ", " << y;
      }
    }
    // Every number written is a plain one, and the caption gives area, U and shells.
    for (std::size_t at = svg.find("<text"); at != std::string::npos;
         at = svg.find("<text", at + 1)) {
      // The text runs from just past the opening tag to the next '<'. Only written text is
      // searched for exponents, not the coordinates in the attributes.
      const std::size_t open = svg.find('>', at) + 1;
      const std::string text = svg.substr(open, svg.find('<', open) - open);
      EXPECT_EQ(text.find("e+"), std::string::npos) << exchanger.name << ": " << text;
      EXPECT_EQ(text.find("e-"), std::string::npos) << exchanger.name << ": " << text;
    }
    EXPECT_NE(svg.find(">area "), std::string::npos) << exchanger.name;
    EXPECT_NE(svg.find(" W/(m\u00b2 K), "), std::string::npos) << exchanger.name;
    EXPECT_NE(svg.find(" shells ("), std::string::npos) << exchanger.name;

    // The pinch label: no pixel of either curve in the box its text covers.
    // (the one text in the pinch's colour)
    const std::size_t coloured = svg.find("fill=\"#7d3c98\"");
    ASSERT_NE(coloured, std::string::npos) << exchanger.name;
    // The fill attribute lies inside the tag, so the search goes backwards to the tag's start,
    // which Attribute needs. This relies on the first use of this fill belonging to the label
    // itself.
    const std::size_t label = svg.rfind("<text", coloured);
    const double x = std::stod(Attribute(svg, label, "x"));
    const double y = std::stod(Attribute(svg, label, "y"));
    // SVG places text by its baseline with y growing downwards, so the box reaches 10 up and just
    // 2 down. Going 12 to either side takes x as the middle of the label.
    for (double dx = -12; dx <= 12; dx += 1) {
      for (double dy = -10; dy <= 2; dy += 1) {
        const Colour c = image.At(x + dx, y + dy);
        EXPECT_FALSE(Near(c, Parse(jq::host::kHotColour), 40) ||
                     Near(c, Parse(jq::host::kColdColour), 40))
            << exchanger.name << ": a curve under the pinch label at " << x + dx << ", " << y + dy;
      }
    }
  }
}

// Looks at the SVG text alone, so neither external program is needed. The '>' and '<' around most
// strings pin a whole text: ">20<" does not match the 120 on the axis.
TEST(DiagramText, AxesWithUnitsRoundTicksAndALegend) {
  const std::string svg = jq::host::DiagramSvg(WorkedExchanger());
  for (const char* text :
       {">duty transferred from the cold end (MJ/h)<", ">temperature (\u00b0C)<", ">0<", ">50<",
        ">300<", ">20<", ">160<", ">hot stream<", ">cold stream<", ">zone boundary<", ">pinch<",
        ">30 K<", ">at 0 MJ/h<", "&lt;four zones&gt; &amp; a pinch"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The range handed in, then the axis ends and step expected for it.
struct TicksRow {
  double low, high;
  double expectedLow, expectedHigh, expectedStep;
};

// Each range is asked for about 6 steps. For 20 to 150 the raw step is 130 / 6 = 21.7, giving 20,
// and the ends move out to multiples of it, 20 and 160. For 0.0012 to 0.0049 it is 0.00062, giving
// 0.0005. A range with a NaN end falls back to 0 to 1.
TEST(RoundTicks, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
  const TicksRow rows[] = {
      {0, 300, 0, 300, 50},
      {20, 150, 20, 160, 20},
      {-3.7, 41, -10, 50, 10},  // raw 7.45: 10 is the nearest round step
      {0.0012, 0.0049, 0.001, 0.005, 0.0005},
      {100, 100, 99, 101, 0.5},  // one value: widened by 1 either way
      {150, 20, 20, 160, 20},    // ends in either order
      {std::nan(""), 1, 0, 1, 0.2},
  };
  for (const TicksRow& row : rows) {
    const jq::host::AxisTicks ticks = jq::host::RoundTicks(row.low, row.high, 6);
    // The tolerances are absolute and must stay far below the smallest step in the table, 0.0005.
    EXPECT_NEAR(ticks.low, row.expectedLow, 1e-12) << row.low << " " << row.high;
    EXPECT_NEAR(ticks.high, row.expectedHigh, 1e-12) << row.low << " " << row.high;
    EXPECT_NEAR(ticks.step, row.expectedStep, 1e-15) << row.low << " " << row.high;
  }
}

}  // namespace
}  // namespace jqtest
