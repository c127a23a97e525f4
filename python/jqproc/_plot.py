"""The T–Q diagram of an exchanger, drawn with Matplotlib."""

from __future__ import annotations

from dataclasses import dataclass
import warnings
from typing import Any, List, Optional, Tuple

from ._procedures import Stream, exchanger_area
from ._vector import real

HOT_COLOUR = "#d62728"   # red
COLD_COLOUR = "#1f77b4"  # blue
ZONE_COLOUR = "#9a9a9a"  # grey
PINCH_COLOUR = "#7d3c98"  # purple


@dataclass(frozen=True)
class TQDiagram:
    """The diagram's geometry, in duty coordinates from the cold end (Q = 0, hot outlet and
    cold inlet) to the hot end (Q = duty, hot inlet and cold outlet): the library's zones.

    Attributes:
        hot: (Q, T) points of the hot curve at every zone end, Q ascending, MJ/h and °C.
        cold: (Q, T) points of the cold curve at the same duty coordinates.
        zone_boundaries: Q where one zone ends and the next begins.
        pinch: (Q, hot T, cold T) where the approach hot T − cold T is smallest.
    """

    hot: List[Tuple[float, float]]
    cold: List[Tuple[float, float]]
    zone_boundaries: List[float]
    pinch: Tuple[float, float, float]

    @property
    def smallest_approach(self) -> float:
        return self.pinch[1] - self.pinch[2]


def tq_diagram(hot: Stream, cold: Stream, duty: float) -> TQDiagram:
    """The T–Q geometry of the exchanger, as plot_tq draws it (duty in MJ/h): the zones of the
    library's zone analysis and its pinch. The zones' ends do not depend on the heat-transfer
    coefficient, so the exchanger is sized with a given one; its findings are not repeated."""
    duty = real(duty, "duty")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        sized = exchanger_area(hot, cold, duty, coefficient=1.0)
    zones = sized.zones
    hot_points = [(z.duty_start, z.hot_start) for z in zones] + [
        (zones[-1].duty_end, zones[-1].hot_end)]
    cold_points = [(z.duty_start, z.cold_start) for z in zones] + [
        (zones[-1].duty_end, zones[-1].cold_end)]
    boundaries = [z.duty_end for z in zones[:-1]]
    pinch = sized.pinch
    assert pinch is not None
    return TQDiagram(hot_points, cold_points, boundaries,
                     (pinch.duty, pinch.hot_temperature, pinch.cold_temperature))


def plot_tq(hot: Stream, cold: Stream, duty: float, ax: Any = None,
            title: Optional[str] = None) -> Any:
    """Draws the T–Q diagram of an exchanger: temperature against duty for both streams.

    The hot curve is red and the cold curve blue, from the cold end (Q = 0) to the hot end
    (Q = duty); every boundary between two zones of the library's zone analysis (a curve point
    strictly inside a stream's range) is drawn as a grey dashed vertical line; the smallest approach (the pinch) is marked in purple with its
    value, as jqhost --plot draws it.

    Args:
        hot: the hot stream; the curve between its inlet and outlet is drawn.
        cold: the cold stream.
        duty: exchanger duty, MJ/h.
        ax: Matplotlib axes to draw on; by default a new figure's.
        title: the axes' title; by default none.

    Returns:
        The Matplotlib axes.

    Raises:
        ImportError: when Matplotlib is not installed (Debian: python3-matplotlib).
    """
    try:
        import matplotlib.pyplot as plt
    except ImportError as error:
        raise ImportError("plot_tq needs Matplotlib (Debian: python3-matplotlib)") from error
    diagram = tq_diagram(hot, cold, duty)
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    for k, q in enumerate(diagram.zone_boundaries):
        ax.axvline(q, color=ZONE_COLOUR, linestyle="--", linewidth=0.8, zorder=1,
                   label="zone boundary" if k == 0 else None)
    ax.plot(*zip(*diagram.hot), color=HOT_COLOUR, marker="o", markersize=4, linewidth=2,
            label="hot stream", zorder=3)
    ax.plot(*zip(*diagram.cold), color=COLD_COLOUR, marker="o", markersize=4, linewidth=2,
            label="cold stream", zorder=3)
    q, th, tc = diagram.pinch
    approach = diagram.smallest_approach
    ax.annotate("", xy=(q, th), xytext=(q, tc), zorder=4,
                arrowprops=dict(arrowstyle="<->", color=PINCH_COLOUR, linewidth=1.5,
                                shrinkA=0, shrinkB=0))
    ax.plot([], [], color=PINCH_COLOUR, linewidth=1.5,
            label=f"pinch: smallest approach {approach:.4g} K at {q:.4g} MJ/h")
    ax.annotate(f"{approach:.4g} K", xy=(q, (th + tc) / 2), xytext=(6, 0),
                textcoords="offset points", va="center", fontsize=9, color=PINCH_COLOUR)
    ax.set_xlabel("duty transferred from the cold end (MJ/h)")
    ax.set_ylabel("temperature (°C)")
    ax.margins(x=0.04, y=0.06)
    ax.legend(loc="upper left", fontsize=9, frameon=False)
    if title:
        ax.set_title(title)
    return ax
