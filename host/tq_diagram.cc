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
// Curves of more points than this get no point markers, and more zone boundaries than this are
// not drawn (the legend says how many zones there are): past it they would hide the curves.
constexpr std::size_t kMostMarkedPoints = 40;
constexpr std::size_t kMostDrawnBoundaries = 40;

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

// About how wide a text of `size` pixels is, for keeping it inside the picture: sans-serif
// glyphs average a little over half the font size.
double TextWidth(const std::string& text, double size) {
  std::size_t glyphs = 0;
  for (char c : text) glyphs += (static_cast<unsigned char>(c) & 0xc0) != 0x80;  // UTF-8 starts
  return 0.6 * size * static_cast<double>(glyphs);
}

// The text cut short, with an ellipsis, to at most `width` pixels.
std::string FitText(const std::string& text, double size, double width) {
  if (TextWidth(text, size) <= width) return text;
  std::string cut = text;
  while (!cut.empty() && TextWidth(cut + "\u2026", size) > width) {
    // One whole character off the end: its continuation bytes, then its first byte.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xc0) == 0x80) cut.pop_back();
    if (!cut.empty()) cut.pop_back();
  }
  return cut + "\u2026";
}

// Distance in pixels from the point p to the segment from a to b.
double SegmentDistance(Pixel p, Pixel a, Pixel b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far a label box (centre, half width and height) lies from the curves: the least distance
// of its centre and corners to any drawn segment.
double Clearance(const DiagramFrame& frame, const TqDiagram& diagram, Pixel centre,
                 double halfWidth, double halfHeight, Pixel pinchHot, Pixel pinchCold) {
  const Pixel probes[] = {centre,
                          {centre.x - halfWidth, centre.y - halfHeight},
                          {centre.x + halfWidth, centre.y - halfHeight},
                          {centre.x - halfWidth, centre.y + halfHeight},
                          {centre.x + halfWidth, centre.y + halfHeight}};
  // The pinch's own line counts as drawn.
  double nearest = std::numeric_limits<double>::infinity();
  for (const Pixel& probe : probes) {
    nearest = std::min(nearest, SegmentDistance(probe, pinchHot, pinchCold));
  }
  for (const auto* curve : {&diagram.hot, &diagram.cold}) {
    const DiagramPoint* previous = nullptr;
    for (const DiagramPoint& point : *curve) {
      if (!Finite(point)) continue;
      if (previous != nullptr) {
        const Pixel a = PixelOf(frame, previous->duty, previous->temperature);
        const Pixel b = PixelOf(frame, point.duty, point.temperature);
        for (const Pixel& probe : probes) nearest = std::min(nearest, SegmentDistance(probe, a, b));
      }
      previous = &point;
    }
  }
  return nearest;
}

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
    std::string path;
    for (const DiagramPoint& point : points) {
      if (!Finite(point)) continue;
      const Pixel p = PixelOf(frame_, point.duty, point.temperature);
      path += (path.empty() ? "" : " ") + Coordinate(p.x) + "," + Coordinate(p.y);
    }
    if (path.empty()) return;
    text_ += std::string("  <polyline fill=\"none\" stroke=\"") + colour +
             "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"" + path + "\"/>\n";
    // A marker on each point while they stand apart; on a long curve they would merge into a
    // thick line.
    if (points.size() > kMostMarkedPoints) return;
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

std::string PlainNumber(double value, int digits) {
  if (!std::isfinite(value)) return ShortNumber(value, digits);
  if (value == 0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(digits - 1 - magnitude, 0, 12);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string plain = text;
  // No trailing zeros after the point: 300, not 300.0.
  if (plain.find('.') != std::string::npos) {
    plain.erase(plain.find_last_not_of('0') + 1);
    if (plain.back() == '.') plain.pop_back();
  }
  return plain;
}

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
  // Title and caption above the plot area, within the picture's width.
  const double textWidth = frame.width - frame.left - 10;
  const bool caption = !diagram.caption.empty();
  svg.Text(frame.left, frame.top - (caption ? 30 : 20), FitText(diagram.title, 15, textWidth),
           "start", 15);
  if (caption) {
    svg.Text(frame.left, frame.top - 12, FitText(diagram.caption, 12, textWidth), "start", 12);
  }

  // Axes with their ticks and labels.
  svg.Line(frame.left, frame.bottom, frame.right, frame.bottom, kInkColour, 1);
  svg.Line(frame.left, frame.bottom, frame.left, frame.top, kInkColour, 1);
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
  svg.Text(
      frame.left - 58, middle, "temperature (\u00b0C)", "middle", 13, kInkColour,
      " transform=\"rotate(-90 " + Coordinate(frame.left - 58) + " " + Coordinate(middle) + ")\"");

  const bool drawBoundaries = diagram.zoneBoundaries.size() <= kMostDrawnBoundaries;
  for (double duty : diagram.zoneBoundaries) {
    if (!drawBoundaries || !std::isfinite(duty)) continue;
    const double x = PixelOf(frame, duty, 0).x;
    svg.Line(x, frame.top, x, frame.bottom, kZoneColour, 1, "5 4");
  }
  const bool pinch = diagram.pinch && std::isfinite(diagram.pinch->duty) &&
                     std::isfinite(diagram.pinch->hotTemperature) &&
                     std::isfinite(diagram.pinch->coldTemperature);
  if (pinch) {
    const Pixel hot = PixelOf(frame, diagram.pinch->duty, diagram.pinch->hotTemperature);
    const Pixel cold = PixelOf(frame, diagram.pinch->duty, diagram.pinch->coldTemperature);
    svg.Line(hot.x, hot.y, cold.x, cold.y, kPinchColour, 3);
    // Its approach beside it, inside the plot area, where the label lies farthest from the
    // curves: left or right of the middle of the pinch, above its upper end or below its lower.
    const std::string label =
        PlainNumber(diagram.pinch->hotTemperature - diagram.pinch->coldTemperature) + " K";
    const double halfWidth = TextWidth(label, 12) / 2 + 2, halfHeight = 8;
    const double upper = std::min(hot.y, cold.y), lower = std::max(hot.y, cold.y);
    const Pixel candidates[] = {{hot.x + 10 + halfWidth, (hot.y + cold.y) / 2},
                                {hot.x - 10 - halfWidth, (hot.y + cold.y) / 2},
                                {hot.x, upper - 12 - halfHeight},
                                {hot.x, lower + 12 + halfHeight},
                                {hot.x + 10 + halfWidth, upper - 6 - halfHeight},
                                {hot.x - 10 - halfWidth, upper - 6 - halfHeight},
                                {hot.x + 10 + halfWidth, lower + 6 + halfHeight},
                                {hot.x - 10 - halfWidth, lower + 6 + halfHeight}};
    Pixel best = candidates[0];
    double bestClearance = -1;
    for (const Pixel& candidate : candidates) {
      const Pixel at{std::clamp(candidate.x, frame.left + halfWidth, frame.right - halfWidth),
                     std::clamp(candidate.y, frame.top + halfHeight, frame.bottom - halfHeight)};
      const double clearance = Clearance(frame, diagram, at, halfWidth, halfHeight, hot, cold);
      if (clearance > bestClearance + 0.5) {
        best = at;
        bestClearance = clearance;
      }
    }
    svg.Text(best.x, best.y + 4, label, "middle", 12, kPinchColour);
  }
  svg.Curve(diagram.hot, kHotColour);
  svg.Curve(diagram.cold, kColdColour);

  // The legend, right of the plot area.
  const double x = frame.right + 25;
  double y = frame.top + 10;
  auto entry = [&](const char* colour, double width, const char* dash, const std::string& label) {
    svg.Line(x, y, x + 28, y, colour, width, dash);
    svg.Text(x + 36, y + 4.5, label, "start");
    y += 24;
  };
  entry(kHotColour, 2, nullptr, "hot stream");
  entry(kColdColour, 2, nullptr, "cold stream");
  if (drawBoundaries) {
    entry(kZoneColour, 1, "5 4", "zone boundary");
  } else {
    svg.Text(x, y + 4.5, std::to_string(diagram.zoneBoundaries.size() + 1) + " zones (boundaries",
             "start", 12);
    svg.Text(x, y + 20, "not drawn)", "start", 12);
    y += 40;
  }
  if (pinch) {
    // Three short lines, each within the picture whatever the numbers.
    const double legendWidth = frame.width - (x + 36) - 4;
    entry(kPinchColour, 3, nullptr, "pinch");
    svg.Text(x + 36, y - 6, "smallest approach", "start", 12);
    svg.Text(
        x + 36, y + 10,
        FitText(PlainNumber(diagram.pinch->hotTemperature - diagram.pinch->coldTemperature) + " K",
                12, legendWidth),
        "start", 12);
    svg.Text(x + 36, y + 26,
             FitText("at " + PlainNumber(diagram.pinch->duty) + " MJ/h", 12, legendWidth), "start",
             12);
  }
  svg.Raw("</svg>\n");
  return svg.Document();
}

}  // namespace jq::host
