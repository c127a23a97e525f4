"""The T–Q diagram of an exchanger, drawn with Matplotlib."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, List, Optional, Sequence, Tuple

from ._procedures import Stream
from ._vector import real

HOT_COLOUR = "#d62728"   # red
COLD_COLOUR = "#1f77b4"  # blue
ZONE_COLOUR = "#9a9a9a"  # grey
PINCH_COLOUR = "#7d3c98"  # purple


def _interpolate(xs: Sequence[float], ys: Sequence[float], x: float) -> float:
    """y at x on the polyline (xs ascending), the end pieces extended."""
    for i in range(len(xs) - 1):
        if x <= xs[i + 1] or i == len(xs) - 2:
            x0, x1, y0, y1 = xs[i], xs[i + 1], ys[i], ys[i + 1]
            if x1 == x0:
                return y1 if x >= x1 else y0
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return ys[0]


@dataclass(frozen=True)
class TQDiagram:
    """The diagram's geometry, in duty coordinates from the cold end (Q = 0, hot outlet and
    cold inlet) to the hot end (Q = duty, hot inlet and cold outlet).

    Attributes:
        hot: (Q, T) points of the hot curve, Q ascending, MJ/h and °C.
        cold: (Q, T) points of the cold curve, Q ascending.
        zone_boundaries: Q of every curve point strictly inside a stream's range.
        pinch: (Q, hot T, cold T) where the approach hot T − cold T is smallest.
    """

    hot: List[Tuple[float, float]]
    cold: List[Tuple[float, float]]
    zone_boundaries: List[float]
    pinch: Tuple[float, float, float]

    @property
    def smallest_approach(self) -> float:
        return self.pinch[1] - self.pinch[2]


def _stream_points(stream: Stream, duty: float, hot: bool) -> Tuple[List[Tuple[float, float]],
                                                                      List[float]]:
    """The stream's (Q, T) points inside its range, Q from 0 at the cold end, and the Q of its
    inner points."""
    t, h = stream.laid(descending=hot)
    inlet = t[0] if stream.inlet is None else real(stream.inlet, "inlet")
    outlet = t[-1] if stream.outlet is None else real(stream.outlet, "outlet")
    flow = real(stream.flow, "flow")
    # Enthalpy against temperature along the curve, the temperatures made ascending.
    ts, hs = (list(t[::-1]), list(h[::-1])) if hot else (list(t), list(h))
    cold_end = outlet if hot else inlet
    h_cold_end = _interpolate(ts, hs, cold_end)
    low, high = min(inlet, outlet), max(inlet, outlet)
    points = [(0.0, cold_end)]
    inner = []
    for temperature, enthalpy in zip(ts, hs):
        if low < temperature < high:
            q = (enthalpy - h_cold_end) * flow / 1000.0
            points.append((q, temperature))
            inner.append(q)
    points.append((duty, inlet if hot else outlet))
    points.sort(key=lambda p: p[0])
    return points, inner


def tq_diagram(hot: Stream, cold: Stream, duty: float) -> TQDiagram:
    """The T–Q geometry of the exchanger, as plot_tq draws it (duty in MJ/h)."""
    duty = real(duty, "duty")
    hot_points, hot_inner = _stream_points(hot, duty, hot=True)
    cold_points, cold_inner = _stream_points(cold, duty, hot=False)
    boundaries = sorted(set(hot_inner + cold_inner))
    hot_q, hot_t = [p[0] for p in hot_points], [p[1] for p in hot_points]
    cold_q, cold_t = [p[0] for p in cold_points], [p[1] for p in cold_points]
    # Both curves are straight between the boundaries, so the smallest approach lies on one
    # of them or at an end.
    best: Optional[Tuple[float, float, float]] = None
    for q in [0.0] + boundaries + [duty]:
        th = _interpolate(hot_q, hot_t, q)
        tc = _interpolate(cold_q, cold_t, q)
        if best is None or th - tc < best[1] - best[2]:
            best = (q, th, tc)
    assert best is not None
    return TQDiagram(hot_points, cold_points, boundaries, best)


def plot_tq(hot: Stream, cold: Stream, duty: float, ax: Any = None,
            title: Optional[str] = None) -> Any:
    """Draws the T–Q diagram of an exchanger: temperature against duty for both streams.

    The hot curve is red and the cold curve blue, from the cold end (Q = 0) to the hot end
    (Q = duty); every curve point strictly inside a stream's range cuts a zone and is drawn as
    a grey dashed vertical line; the smallest approach (the pinch) is marked in purple with its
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
