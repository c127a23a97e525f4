"""derivatives=True: the value of the plain call with its exact partials by input name."""

import contextlib
import math
import struct
import warnings

import pytest

import jqproc


def bits(value):
    return struct.pack("<d", value)


def central(f, x, h):
    return (f(x + h) - f(x - h)) / (2 * h)


@contextlib.contextmanager
def _quiet():
    # The worked exchanger's findings (a duty its curves do not carry) are beside the point here.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", jqproc.JqProcWarning)
        yield


def test_mean_temperature_difference_partials():
    d = jqproc.mean_temperature_difference(8, 27, derivatives=True, hessian=True)
    assert bits(d.value) == bits(jqproc.mean_temperature_difference(8, 27))
    # m = s³ with s = (∛a + ∛b) / 2 = 2.5 at (8, 27): dm/da = s² / (2 ∛a²) = 6.25 / 8.
    assert d.gradient["first"] == pytest.approx(0.78125, rel=1e-15)
    assert d.gradient["second"] == pytest.approx(6.25 / 18, rel=1e-15)
    for a in ("first", "second"):
        for b in ("first", "second"):
            assert d.hessian[a][b] == d.hessian[b][a]

    def gradient_by_first(x):
        return jqproc.mean_temperature_difference(x, 27, derivatives=True).gradient["first"]

    assert d.hessian["first"]["first"] == pytest.approx(central(gradient_by_first, 8, 1e-4),
                                                        rel=1e-6)
    assert jqproc.mean_temperature_difference(8, 27, derivatives=True).hessian is None


@pytest.mark.parametrize("arguments", [
    dict(area=120.5, shells=3, cost_coefficient=25000, cost_exponent=0.6),
    dict(area=300, base_area=100, shells=4, base_shells=1, basis="incremental",
         cost_coefficient=1000, cost_exponent=0.6),
    dict(law="duty", area=80, duty=275.5, fixed_cost=9000, cost_coefficient=300, cost_exponent=0.8),
])
def test_capital_cost_partials_by_input_name(arguments):
    plain = jqproc.capital_cost(**arguments)
    priced = jqproc.capital_cost(**arguments, derivatives=True, hessian=True)
    d = priced.derivatives
    assert bits(priced.cost) == bits(plain.cost) == bits(d.value)
    assert list(d.gradient) == list(jqproc.COST_INPUTS)
    for name in ("area", "cost_exponent", "duty", "fixed_cost"):
        if name not in arguments:
            continue
        x = arguments[name]

        def cost_at(v, name=name):
            return jqproc.capital_cost(**{**arguments, name: v}).cost

        assert d.gradient[name] == pytest.approx(central(cost_at, x, 1e-6 * abs(x)), rel=1e-6)
    if "fixed_cost" in arguments:
        assert d.gradient["fixed_cost"] == 1.0
    else:
        assert d.gradient["fixed_cost"] == 0.0
    assert d.hessian["area"]["cost_exponent"] == d.hessian["cost_exponent"]["area"]


def test_derivatives_take_single_values():
    with pytest.raises(ValueError, match="single values"):
        jqproc.mean_temperature_difference([8, 9], 27, derivatives=True)
    with pytest.raises(ValueError, match="single values"):
        jqproc.capital_cost(area=[100, 200], cost_coefficient=1000, cost_exponent=0.6,
                            derivatives=True)


@pytest.mark.parametrize("method", ["Harwell", "Hermite", "natural"])
def test_spline_partials_by_x_and_each_ordinate(method):
    x = [0.0, 1.5, 2.0, 4.0, 7.5]
    y = [1.0, 2.5, 2.25, 3.0, 0.5]
    spline = jqproc.Spline(x, y, method)
    d = spline.derivatives(3.1, hessian=True)
    assert bits(d.value) == bits(spline(3.1))
    assert list(d.gradient) == ["x", "y[0]", "y[1]", "y[2]", "y[3]", "y[4]"]
    assert d.gradient["x"] == pytest.approx(spline.slope(3.1), rel=1e-14)
    for k in range(5):
        def value_at(v, k=k):
            moved = list(y)
            moved[k] = v
            return jqproc.Spline(x, moved, method)(3.1)

        assert d.gradient[f"y[{k}]"] == pytest.approx(central(value_at, y[k], 1e-6),
                                                      rel=1e-6, abs=1e-9)
    assert d.hessian["x"]["y[2]"] == d.hessian["y[2]"]["x"]
    with pytest.warns(jqproc.JqProcWarning):
        spline.derivatives(9.0)


HOT = ([150, 120, 60, 50], [400, 360, 140, 100])
# The cold curve given from its hot end: the library lays it the other way, the names do not.
COLD = ([120, 60, 20], [200, 150, 0])
BANDS = (([200, 100, 0], [1000, 800, 600]), ([0, 50, 100], [400, 500, 600]))


# The hot inlet off the curve's first point, so that no breakpoint sits at an end.
def size(hot=HOT, cold=COLD, duty=300.0, hot_flow=1000.0, cold_flow=1500.0, hot_inlet=145.0,
         **options):
    return jqproc.exchanger_area(jqproc.Stream(*hot, hot_flow, inlet=hot_inlet),
                                 jqproc.Stream(*cold, cold_flow), duty, **options)


def moved(table, column, k, v):
    columns = [list(table[0]), list(table[1])]
    columns[column][k] = v
    return tuple(columns)


# Each input by its name, the sizing with that input set to v, and a step.
MOVES = {
    "duty": (lambda v, **o: size(duty=v, **o), 1e-4),
    "hot.flow": (lambda v, **o: size(hot_flow=v, **o), 1e-3),
    "hot.inlet": (lambda v, **o: size(hot_inlet=v, **o), 1e-5),
    "hot.enthalpies[1]": (lambda v, **o: size(hot=moved(HOT, 1, 1, v), **o), 1e-5),
    "hot.temperatures[2]": (lambda v, **o: size(hot=moved(HOT, 0, 2, v), **o), 1e-5),
    "cold.enthalpies[0]": (lambda v, **o: size(cold=moved(COLD, 1, 0, v), **o), 1e-5),
    "cold.temperatures[1]": (lambda v, **o: size(cold=moved(COLD, 0, 1, v), **o), 1e-5),
}
BASE = {"duty": 300.0, "hot.flow": 1000.0, "hot.inlet": 145.0, "hot.enthalpies[1]": 360.0,
        "hot.temperatures[2]": 60.0, "cold.enthalpies[0]": 200.0, "cold.temperatures[1]": 60.0}


# A shell limit that takes no hold; the default (none) has a test of its own below.
@pytest.mark.parametrize("options", [dict(coefficient=500.0, max_shell_area=1e6),
                                     dict(bands=BANDS, max_shell_area=1e6)],
                         ids=["coefficient", "bands"])
def test_exchanger_area_partials_by_input_name(options):
    with _quiet():
        plain = size(**options)
        d = size(**options, derivatives=True, hessian=True)
    assert bits(d.area) == bits(plain.area) == bits(d.area_derivatives.value)
    assert bits(d.shells) == bits(plain.shells) == bits(d.shells_derivatives.value)
    names = list(d.area_derivatives.gradient)
    scalars = [n for n in jqproc.AREA_INPUTS if n != "coefficient" or "coefficient" in options]
    curves = [f"{side}.{column}[{k}]" for side, n in (("hot", 4), ("cold", 3))
              for column in ("temperatures", "enthalpies") for k in range(n)]
    bands = [f"{side}_bands.{column}[{k}]" for side in ("hot", "cold")
             for column in ("temperatures", "coefficients") for k in range(3)]
    assert names == scalars + curves + (bands if "bands" in options else [])
    assert list(d.shells_derivatives.gradient) == names
    for name, (at, step) in MOVES.items():
        with _quiet():
            fd = central(lambda v: at(v, **options).area, BASE[name], step)
        assert d.area_derivatives.gradient[name] == pytest.approx(fd, rel=1e-6, abs=1e-9), name
    if "bands" in options:
        # The zones' hot mean temperatures lie in the band of 800 W/(m² K) and the next.
        with _quiet():
            fd = central(lambda v: size(bands=((BANDS[0][0], [1000, v, 600]), BANDS[1]),
                                        max_shell_area=1e6).area, 800.0, 1e-3)
        assert d.area_derivatives.gradient["hot_bands.coefficients[1]"] == pytest.approx(
            fd, rel=1e-6)
    else:
        # The area is inversely proportional to one overall coefficient.
        assert d.area_derivatives.gradient["coefficient"] == pytest.approx(-d.area / 500.0,
                                                                           rel=1e-14)
    h = d.area_derivatives.hessian
    assert list(h) == names
    assert h["duty"]["cold.inlet"] == h["cold.inlet"]["duty"]

    def by_duty(v):
        with _quiet():
            return size(duty=v, **options, derivatives=True).area_derivatives.gradient["duty"]

    assert h["duty"]["duty"] == pytest.approx(central(by_duty, 300.0, 1e-3), rel=1e-5)
    with _quiet():
        assert size(**options, derivatives=True).area_derivatives.hessian is None


def test_exchanger_area_partials_without_a_shell_limit_are_finite():
    # The default max_shell_area is no limit (infinite): its partial is 0, the others unharmed.
    with _quiet():
        d = size(coefficient=500.0, derivatives=True, hessian=True)
        limited = size(coefficient=500.0, max_shell_area=1e300, derivatives=True, hessian=True)
    for record in (d.area_derivatives, d.shells_derivatives):
        assert all(math.isfinite(v) for v in record.gradient.values()), record.gradient
        assert all(math.isfinite(v) for row in record.hessian.values() for v in row.values())
    assert d.area_derivatives.gradient["max_shell_area"] == 0.0
    assert d.area_derivatives.gradient == limited.area_derivatives.gradient


def test_exchanger_area_derivatives_take_one_defined_exchanger():
    with pytest.raises(ValueError, match="single values"):
        size(duty=[300.0, 310.0], coefficient=500.0, derivatives=True)
    with _quiet(), pytest.raises(jqproc.JqProcError, match="undefined sizing"):
        size(duty=math.nan, coefficient=500.0, derivatives=True)
