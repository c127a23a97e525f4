// The T–Q diagram of an exchanger as a plain SVG file: hot and cold temperature against the duty
// transferred from the exchanger's cold end, the zone boundaries as vertical lines, the pinch
// (smallest approach) marked, axes with units and round tick values, and a legend. It is drawn
// from plain data, so it knows nothing of how the zones were found.
#ifndef JQPROC_HOST_TQ_DIAGRAM_H_
#define JQPROC_HOST_TQ_DIAGRAM_H_

#include <optional>
#include <string>
#include <vector>

namespace jq::host {

// A point of a stream's curve: duty coordinate (MJ/h) and temperature (degC).
struct DiagramPoint {
  double duty;
  double temperature;
};

struct TqDiagram {
  std::string title;
  std::string caption;                 // a line under the title: area, coefficient, shells
  std::vector<DiagramPoint> hot;       // in duty order, cold end first
  std::vector<DiagramPoint> cold;      // likewise
  std::vector<double> zoneBoundaries;  // duty coordinates between zones
  // The smallest approach: where it is and the two temperatures there.
  struct Pinch {
    double duty;
    double hotTemperature;
    double coldTemperature;
  };
  std::optional<Pinch> pinch;
};

// Colours of the drawing, as "#rrggbb".
inline constexpr const char* kHotColour = "#c0392b";
inline constexpr const char* kColdColour = "#2471a3";
inline constexpr const char* kBackgroundColour = "#ffffff";

// Where the plot area lies in the picture and what it shows. The axes run over round values that
// hold every finite point: duty from `dutyMin` to `dutyMax` left to right, temperature from
// `temperatureMin` to `temperatureMax` bottom to top.
struct DiagramFrame {
  double width = 760;
  double height = 500;
  double left = 80;  // plot area, in pixels from the picture's top left corner
  double top = 50;
  double right = 560;
  double bottom = 430;
  double dutyMin = 0;
  double dutyMax = 1;
  double dutyStep = 1;  // between ticks
  double temperatureMin = 0;
  double temperatureMax = 1;
  double temperatureStep = 1;
};

DiagramFrame FrameFor(const TqDiagram& diagram);

// The picture position (x right, y down, in pixels) of a duty and a temperature.
struct Pixel {
  double x;
  double y;
};
Pixel PixelOf(const DiagramFrame& frame, double duty, double temperature);

// Round ticks over [low, high]: the step of 1, 2 or 5 times a power of ten nearest to a `count`th
// of the range, and the range widened to multiples of it. low == high is widened by 1 either way;
// non-finite ends give [0, 1].
struct AxisTicks {
  double low;
  double high;
  double step;
};
AxisTicks RoundTicks(double low, double high, int count);

// A number for a label: `digits` significant digits, never in exponent form ("11118.5",
// "0.000123", "300"), so that axis and legend texts read alike at every scale.
std::string PlainNumber(double value, int digits = 4);

// The SVG document of the diagram. Points that are not finite are left out. Every text lies
// inside the picture: a title or caption too long for it is cut short with an ellipsis, the
// legend's lines fit its width, and the pinch's label takes the place beside the pinch that lies
// farthest from the two curves.
std::string DiagramSvg(const TqDiagram& diagram);

}  // namespace jq::host

#endif  // JQPROC_HOST_TQ_DIAGRAM_H_
