/*
 * Builds the SVG text of a T–Q diagram in a single pass. DiagramSvg first asks FrameFor for the
 * axis ranges, which come from the finite curve points and are rounded outwards by RoundTicks.
 * PixelOf then maps duties and temperatures to pixels through that one frame, so axes, curves,
 * boundaries and pinch line up. SvgWriter appends elements to one string in call order, and since
 * SVG paints in document order, later calls cover earlier ones.
 */
#include "host/tq_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/number_text.h"

namespace jq::host {
namespace {

constexpr const char* kZoneColour = "#8c8c8c";
constexpr const char* kPinchColour = "#7d3c98";
constexpr const char* kInkColour = "#222222";

// FrameFor and SvgWriter::Curve both filter with this, so a point left out of the axis ranges is
// also left out of the drawing.
bool Finite(const DiagramPoint& point) {
  return std::isfinite(point.duty) && std::isfinite(point.temperature);
}

// A coordinate or length for the SVG text: two decimals are a hundredth of a pixel.
std::string Coordinate(double value) {
  // snprintf cuts the text at 31 characters rather than overrun the array; positions within the
  // picture need far fewer.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A tick value: as many decimals as the step needs, no more (so 0.1 × 3 reads 0.3).
std::string TickLabel(double value, double step) {
  // The power of ten of the step gives the decimals: 0.2 has floor(log10) = -1, hence one; 0.05
  // has -2, hence two; 50 has 1, which max turns into none. The 1e-9 keeps a step such as 0.001,
  // whose logarithm may come out just below -3, from getting a digit too many.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string label = text;
  if (label.find_first_not_of("-0.") == std::string::npos) label = "0";  // "-0" and "-0.0"
  return label;
}

// The cast to unsigned char matters where char is signed: without it the bytes of a UTF-8
// character such as the degree sign would be negative, compare below 0x20 and be dropped.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') escaped += c;
    }
  }
  return escaped;
}

// Holds the frame by reference, so the frame must outlive the writer; DiagramSvg declares it first
// for that reason.
class SvgWriter {
 public:
  explicit SvgWriter(const DiagramFrame& frame) : frame_(frame) {}

  // Colour and dash go into the attributes unescaped, so they must already be valid attribute
  // text. A null dash gives a solid line.
  void Line(double x1, double y1, double x2, double y2, const char* colour, double width,
            const char* dash = nullptr) {
    text_ += "  <line x1=\"" + Coordinate(x1) + "\" y1=\"" + Coordinate(y1) + "\" x2=\"" +
             Coordinate(x2) + "\" y2=\"" + Coordinate(y2) + "\" stroke=\"" + colour +
             "\" stroke-width=\"" + Coordinate(width) + "\"";
    if (dash != nullptr) text_ += std::string(" stroke-dasharray=\"") + dash + "\"";
    text_ += "/>\n";
  }

  // The text is escaped here, so callers pass it plain. `extra` is not escaped and must begin with
  // a space, because it directly follows the closing quote of the fill attribute.
  void Text(double x, double y, const std::string& text, const char* anchor, double size = 13,
            const char* colour = kInkColour, const std::string& extra = "") {
    text_ += "  <text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" font-size=\"" +
             Coordinate(size) + "\" text-anchor=\"" + anchor + "\" fill=\"" + colour + "\"" +
             extra + ">" + Escaped(text) + "</text>\n";
  }

  // A curve: the polyline through its points and a marker on each.
  void Curve(const std::vector<DiagramPoint>& points, const char* colour) {
    // A point that is not finite leaves no gap: the polyline joins its neighbours directly.
    std::string path;
    for (const DiagramPoint& point : points) {
      if (!Finite(point)) continue;
      const Pixel p = PixelOf(frame_, point.duty, point.temperature);
      path += (path.empty() ? "" : " ") + Coordinate(p.x) + "," + Coordinate(p.y);
    }
    if (path.empty()) return;
    text_ += std::string("  <polyline fill=\"none\" stroke=\"") + colour +
             "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"" + path + "\"/>\n";
    // A second pass, so that the markers are painted over the line.
    for (const DiagramPoint& point : points) {
      if (!Finite(point)) continue;
      const Pixel p = PixelOf(frame_, point.duty, point.temperature);
      text_ += "  <circle cx=\"" + Coordinate(p.x) + "\" cy=\"" + Coordinate(p.y) +
               "\" r=\"4\" fill=\"" + colour + "\"/>\n";
    }
  }

  // Nothing is escaped here; text from outside must go through Escaped first, as the title does.
  void Raw(const std::string& text) { text_ += text; }
  const std::string& Document() const { return text_; }

 private:
  const DiagramFrame& frame_;
  std::string text_;
};

}  // namespace

// Example: 0 to 130 with count 6 gives a raw step of 21.67, power 10 and fraction 2.17, so the
// step is 20 and the range 0 to 140. The count must be positive.
AxisTicks RoundTicks(double low, double high, int count) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {0, 1, 0.2};
  if (low > high) std::swap(low, high);
  // Equal ends would give a raw step of 0, whose logarithm is minus infinity.
  if (low == high) {
    low -= 1;
    high += 1;
  }
  const double raw = (high - low) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  // The round step nearest to the raw one.
  const double step = (fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10) * power;
  // Rounding outwards to multiples of the step makes the range a whole number of steps, which the
  // tick loops in DiagramSvg rely on.
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

DiagramFrame FrameFor(const TqDiagram& diagram) {
  // The extremes start inverted, so the first finite point replaces them all. Without such a point
  // they stay infinite and RoundTicks returns its fallback range.
  double dutyLow = std::numeric_limits<double>::infinity(), dutyHigh = -dutyLow;
  double temperatureLow = dutyLow, temperatureHigh = -dutyLow;
  for (const auto* curve : {&diagram.hot, &diagram.cold}) {
    for (const DiagramPoint& point : *curve) {
      if (!Finite(point)) continue;
      dutyLow = std::min(dutyLow, point.duty);
      dutyHigh = std::max(dutyHigh, point.duty);
      temperatureLow = std::min(temperatureLow, point.temperature);
      temperatureHigh = std::max(temperatureHigh, point.temperature);
    }
  }
  DiagramFrame frame;
  // The duty axis includes 0, the cold end, even when the points start later; the temperature axis
  // is not forced to.
  const AxisTicks duty = RoundTicks(std::min(dutyLow, 0.0), dutyHigh, 6);
  const AxisTicks temperature = RoundTicks(temperatureLow, temperatureHigh, 6);
  frame.dutyMin = duty.low;
  frame.dutyMax = duty.high;
  frame.dutyStep = duty.step;
  frame.temperatureMin = temperature.low;
  frame.temperatureMax = temperature.high;
  frame.temperatureStep = temperature.step;
  return frame;
}

// Linear in both directions, with y measured up from the bottom because SVG's y grows downwards.
// Neither range may be empty, since both are divisors. Nothing is clamped: a value beyond the axes
// lands outside the plot area.
Pixel PixelOf(const DiagramFrame& frame, double duty, double temperature) {
  const double x = frame.left + (duty - frame.dutyMin) / (frame.dutyMax - frame.dutyMin) *
                                    (frame.right - frame.left);
  const double y = frame.bottom - (temperature - frame.temperatureMin) /
                                      (frame.temperatureMax - frame.temperatureMin) *
                                      (frame.bottom - frame.top);
  return {x, y};
}

std::string DiagramSvg(const TqDiagram& diagram) {
  const DiagramFrame frame = FrameFor(diagram);
  SvgWriter svg(frame);
  svg.Raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Coordinate(frame.width) + "\" height=\"" + Coordinate(frame.height) + "\" viewBox=\"0 0 " +
      Coordinate(frame.width) + " " + Coordinate(frame.height) +
      "\" font-family=\"sans-serif\">\n");
  svg.Raw("  <title>" + Escaped(diagram.title) + "</title>\n");
  svg.Raw(std::string("  <rect x=\"0\" y=\"0\" width=\"") + Coordinate(frame.width) +
          "\" height=\"" + Coordinate(frame.height) + "\" fill=\"" + kBackgroundColour + "\"/>\n");
  svg.Text(frame.left, frame.top - 20, diagram.title, "start", 15);

  // Axes with their ticks and labels.
  svg.Line(frame.left, frame.bottom, frame.right, frame.bottom, kInkColour, 1);
  svg.Line(frame.left, frame.bottom, frame.left, frame.top, kInkColour, 1);
  // Rounded, not truncated: a quotient such as 2.9999999 would otherwise lose the last tick. Each
  // tick is computed from its index, so rounding errors do not add up along the axis.
  const long dutyTicks = std::lround((frame.dutyMax - frame.dutyMin) / frame.dutyStep);
  for (long i = 0; i <= dutyTicks; ++i) {
    const double duty = frame.dutyMin + static_cast<double>(i) * frame.dutyStep;
    const double x = PixelOf(frame, duty, frame.temperatureMin).x;
    svg.Line(x, frame.bottom, x, frame.bottom + 6, kInkColour, 1);
    svg.Text(x, frame.bottom + 21, TickLabel(duty, frame.dutyStep), "middle");
  }
  const long temperatureTicks =
      std::lround((frame.temperatureMax - frame.temperatureMin) / frame.temperatureStep);
  for (long i = 0; i <= temperatureTicks; ++i) {
    const double temperature =
        frame.temperatureMin + static_cast<double>(i) * frame.temperatureStep;
    const double y = PixelOf(frame, frame.dutyMin, temperature).y;
    svg.Line(frame.left - 6, y, frame.left, y, kInkColour, 1);
    svg.Text(frame.left - 10, y + 4.5, TickLabel(temperature, frame.temperatureStep), "end");
  }
  svg.Text((frame.left + frame.right) / 2, frame.bottom + 48,
           "duty transferred from the cold end (MJ/h)", "middle");
  const double middle = (frame.top + frame.bottom) / 2;
  // The rotation is about the text's own anchor point, so the label turns in place instead of
  // swinging round the picture's corner.
  svg.Text(
      frame.left - 58, middle, "temperature (\u00b0C)", "middle", 13, kInkColour,
      " transform=\"rotate(-90 " + Coordinate(frame.left - 58) + " " + Coordinate(middle) + ")\"");

  // Only x is used from the mapped position, so the temperature of 0 passed here has no effect.
  for (double duty : diagram.zoneBoundaries) {
    if (!std::isfinite(duty)) continue;
    const double x = PixelOf(frame, duty, 0).x;
    svg.Line(x, frame.top, x, frame.bottom, kZoneColour, 1, "5 4");
  }
  // Decided once for both the mark and its legend entry, so neither appears without the other.
  const bool pinch = diagram.pinch && std::isfinite(diagram.pinch->duty) &&
                     std::isfinite(diagram.pinch->hotTemperature) &&
                     std::isfinite(diagram.pinch->coldTemperature);
  if (pinch) {
    const Pixel hot = PixelOf(frame, diagram.pinch->duty, diagram.pinch->hotTemperature);
    const Pixel cold = PixelOf(frame, diagram.pinch->duty, diagram.pinch->coldTemperature);
    svg.Line(hot.x, hot.y, cold.x, cold.y, kPinchColour, 3);
    // Its approach beside it, inside the plot area.
    const bool right = hot.x < (frame.left + frame.right) / 2;
    // The label extends towards the middle of the plot: a pinch at x = 200 lies left of the centre
    // at 320, so its text starts at 208.
    svg.Text(hot.x + (right ? 8 : -8), (hot.y + cold.y) / 2 + 4,
             ShortNumber(diagram.pinch->hotTemperature - diagram.pinch->coldTemperature, 4) + " K",
             right ? "start" : "end", 12, kPinchColour);
  }
  // Drawn after the boundaries and the pinch line, so the curves and their markers stay on top.
  svg.Curve(diagram.hot, kHotColour);
  svg.Curve(diagram.cold, kColdColour);

  // The legend, right of the plot area.
  const double x = frame.right + 25;
  double y = frame.top + 10;
  // Captures y by reference and moves it 24 pixels down after each entry.
  auto entry = [&](const char* colour, double width, const char* dash, const std::string& label) {
    svg.Line(x, y, x + 28, y, colour, width, dash);
    svg.Text(x + 36, y + 4.5, label, "start");
    y += 24;
  };
  entry(kHotColour, 2, nullptr, "hot stream");
  entry(kColdColour, 2, nullptr, "cold stream");
  entry(kZoneColour, 1, "5 4", "zone boundary");
  if (pinch) {
    entry(kPinchColour, 3, nullptr, "pinch");
    // y has already moved past the pinch entry, so these two lines sit 18 and 34 pixels below its
    // sample line.
    svg.Text(x + 36, y - 6, "smallest approach", "start", 12);
    svg.Text(x + 36, y + 10,
             ShortNumber(diagram.pinch->hotTemperature - diagram.pinch->coldTemperature, 4) +
                 " K at " + ShortNumber(diagram.pinch->duty, 4) + " MJ/h",
             "start", 12);
  }
  svg.Raw("</svg>\n");
  return svg.Document();
}

}  // namespace jq::host
