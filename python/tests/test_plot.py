"""The T–Q diagram: its geometry, and what the drawn picture shows where."""

import numpy as np
import pytest
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

import jqproc
from cases import COLD, HOT


def test_geometry_of_the_worked_exchanger():
    diagram = jqproc.tq_diagram(HOT, COLD, 300)
    # Q from the cold end: hot (H - 100) × 1000 / 1000, cold H × 1500 / 1000; each curve has a
    # point at every zone end, its own breakpoints and the other's.
    assert diagram.zone_boundaries == pytest.approx([40, 225, 260], rel=1e-15)
    assert [t for _, t in diagram.hot] == pytest.approx([50, 60, 110.45454545454545, 120, 150])
    assert [t for _, t in diagram.cold] == pytest.approx([20, 27.11111111111111, 60, 88, 120])
    assert [q for q, _ in diagram.hot] == [q for q, _ in diagram.cold]
    # Approaches 30 at both ends, larger at every boundary: the first end is marked.
    assert diagram.pinch == (0, 50, 20)


def test_the_diagram_draws_the_zones_of_the_library():
    # A hot point 5e-6 K above the outlet, within the zone analysis' window of the end: the
    # diagram draws the boundaries the library's zones have there, no other.
    hot = jqproc.Stream([150, 120, 60, 50.000005, 50], [400, 360, 140, 100.000005, 100],
                        flow=1000)
    sized = jqproc.exchanger_area(hot, COLD, duty=300, coefficient=500)
    diagram = jqproc.tq_diagram(hot, COLD, 300)
    assert diagram.zone_boundaries == [z.duty_end for z in sized.zones[:-1]]
    assert [q for q, _ in diagram.hot] == [z.duty_start for z in sized.zones] + [300]
    assert [t for _, t in diagram.hot] == [z.hot_start for z in sized.zones] + [150]


def test_a_pinch_inside_and_a_boiling_plateau():
    water = jqproc.Stream([20, 100, 100, 120], [0, 336, 2593, 2630], flow=1000)
    oil = jqproc.Stream([250, 150], [450, 250], flow=13150)
    diagram = jqproc.tq_diagram(oil, water, 2630)
    assert diagram.cold == [(0, 20), (336, 100), (2593, 100), (2630, 120)]
    assert diagram.zone_boundaries == [336, 2593]
    q, hot, cold = diagram.pinch
    assert q == 336 and cold == 100
    assert hot == pytest.approx(150 + 100 * 336 / 2630, rel=1e-15)


def test_only_the_range_between_inlet_and_outlet_is_drawn():
    hot = jqproc.Stream(HOT.temperatures, HOT.enthalpies, 1000, inlet=130, outlet=55)
    diagram = jqproc.tq_diagram(hot, COLD, 290)
    # Enthalpy 373.33 at 130 and 120 at 55: the hot points 120 and 60 inside, 150 and 50 not.
    temperatures = [t for _, t in diagram.hot]
    assert temperatures[0] == 55 and temperatures[-1] == 130
    assert 150 not in temperatures and 50 not in temperatures
    # The library places a hot point by its share of the hot enthalpy span, 253.33 kJ/kg,
    # scaled to the duty: 20 and 240 of the span.
    own = {t: q for q, t in diagram.hot}
    assert own[60] == pytest.approx(290 * 20 / (373 + 1 / 3 - 120), rel=1e-12)
    assert own[120] == pytest.approx(290 * 240 / (373 + 1 / 3 - 120), rel=1e-12)


def colour_at(image, ax, q, t):
    """The RGB colour of the pixel at data point (q, t)."""
    x, y = ax.transData.transform((q, t))
    return image[int(round(image.shape[0] - y)), int(round(x)), :3].astype(int)


def near(colour, hex_colour, tolerance=40):
    wanted = np.array([int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)])
    return np.abs(colour - wanted).max() <= tolerance


def test_the_picture_shows_both_curves_the_zone_lines_and_the_pinch():
    figure = Figure(figsize=(7, 4.5), dpi=100)
    FigureCanvasAgg(figure)
    ax = figure.add_subplot()
    assert jqproc.plot_tq(HOT, COLD, 300, ax=ax) is ax
    figure.canvas.draw()
    image = np.asarray(figure.canvas.buffer_rgba())
    for q, t in [(0, 50), (20, 55), (40, 60), (150, 90), (260, 120), (280, 135)]:
        assert near(colour_at(image, ax, q, t), jqproc._plot.HOT_COLOUR), (q, t)
    for q, t in [(0, 20), (112.5, 40), (225, 60), (262.5, 90), (300, 120)]:
        assert near(colour_at(image, ax, q, t), jqproc._plot.COLD_COLOUR), (q, t)
    background = colour_at(image, ax, 150, 140)
    assert near(background, "#ffffff", 5)
    # A dashed grey line at every boundary: grey somewhere along it between the curves.
    for q in [40, 225, 260]:
        column = [colour_at(image, ax, q, t) for t in np.linspace(62, 100, 40)]
        assert any(near(c, jqproc._plot.ZONE_COLOUR, 30) for c in column), q
    # The approach's arrow at Q = 0, between 20 and 50: the darkest pixel across it is purple.
    x, y = ax.transData.transform((0, 35))
    row = image[int(round(image.shape[0] - y)), int(x) - 3:int(x) + 4, :3].astype(int)
    assert near(row[row.sum(axis=1).argmin()], jqproc._plot.PINCH_COLOUR, 40)
    labels = [text.get_text() for text in ax.get_legend().get_texts()]
    assert labels == ["zone boundary", "hot stream", "cold stream",
                      "pinch: smallest approach 30 K at 0 MJ/h"]
    assert ax.get_xlabel() == "duty transferred from the cold end (MJ/h)"
    assert ax.get_ylabel() == "temperature (°C)"
