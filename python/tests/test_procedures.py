"""The three procedures against the values the library's own suites and reference pin."""

import math
import warnings
import struct

import numpy as np
import pytest

import jqproc
from cases import COLD, COLD_BANDS, HOT, HOT_BANDS


def bits(value):
    return struct.pack("<d", value)


@pytest.mark.parametrize("first, second, expected", [
    (100, 10, 39.2350882136675),
    (10, 100, 39.2350882136675),  # symmetric
    (8, 27, 15.625),
    (1, 1000, 166.375),
    (-8, -27, -15.625),
    (0, 8, 1.0),  # a zone whose ends touch
    (8, -8, 0.0),  # a temperature cross stays finite
    (64, -8, 1.0),
    (math.inf, 5, math.inf),
])
def test_mean_temperature_difference(first, second, expected):
    assert bits(jqproc.mean_temperature_difference(first, second)) == bits(expected)


def test_mean_temperature_difference_of_nan_is_nan():
    assert math.isnan(jqproc.mean_temperature_difference(math.nan, 10))


@pytest.mark.parametrize("arguments, cost, costed_area", [
    # Area law, incremental: the shell difference 0.5 is raised to one shell.
    (dict(area=300, base_area=100, shells=3, base_shells=2.5, basis="incremental",
          cost_coefficient=1000, cost_exponent=0.6), 0.24022488072769516, 200.0),
    (dict(law="duty", duty=3.6, area=7, cost_coefficient=10, cost_exponent=1, fixed_cost=5),
     10005.0, 7.0),
    (dict(law="duty", basis="incremental", duty=3.6, area=7, base_area=2, shells=1,
          base_shells=0, cost_coefficient=10, cost_exponent=1, fixed_cost=5), 0.0, 5.0),
])
def test_capital_cost_worked_values(arguments, cost, costed_area):
    priced = jqproc.capital_cost(**arguments)
    assert (bits(priced.cost), bits(priced.costed_area)) == (bits(cost), bits(costed_area))
    assert priced.status == 1
    # The area law prices in units of 100000 of the currency, the duty law in the currency.
    assert priced.unit == ("currency units" if arguments.get("law") == "duty"
                           else "x 100000 currency units")


@pytest.mark.parametrize("area, costed_area", [
    (0.001, 0.0010000500000005843),  # the smooth maximum at its floor
    (100, 100.0),
    (1, 1.0000000000000024),
])
def test_costed_area_is_the_smooth_maximum_with_the_floor(area, costed_area):
    priced = jqproc.capital_cost(area=area, cost_coefficient=1000, cost_exponent=0.6)
    assert bits(priced.costed_area) == bits(costed_area)


@pytest.mark.parametrize("area, shells, cost, costed_area", [
    (100, 2, 0.2091279052, 100.0),
    (0, 10, 0.001584893152, 0.0010000000025),  # the area per shell floored to 0.001
])
def test_capital_cost_area_law_total_basis(area, shells, cost, costed_area):
    priced = jqproc.capital_cost(area=area, shells=shells, cost_coefficient=1000,
                                 cost_exponent=0.6)
    assert priced.cost == pytest.approx(cost, rel=1e-9)
    assert priced.costed_area == pytest.approx(costed_area, rel=1e-12)


@pytest.mark.parametrize("options, area, shells", [
    (dict(coefficient=500), 5.548088357235367, 3.9948448176928326),
    (dict(coefficient=500, max_shell_area=1e6), 5.548088357235367, 3.9948448176928326),
    (dict(bands=(HOT_BANDS, COLD_BANDS)), 9.687326273957563, 3.9948448176928326),
    (dict(bands=((HOT_BANDS.temperatures, HOT_BANDS.coefficients),
                 (COLD_BANDS.temperatures, COLD_BANDS.coefficients))),
     9.687326273957563, 3.9948448176928326),
])
def test_exchanger_area_of_the_worked_exchanger(options, area, shells):
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # a clean exchanger: no finding
        sized = jqproc.exchanger_area(HOT, COLD, duty=300, **options)
    assert (bits(sized.area), bits(sized.shells)) == (bits(area), bits(shells))
    assert sized.status == 1 and sized.findings == ()
    # The library's zone table and shell stage, which the results come from.
    assert len(sized.zones) == 4
    assert sum(z.area for z in sized.zones) == sized.summed_area
    assert [z.duty_start for z in sized.zones[1:]] == [z.duty_end for z in sized.zones[:-1]]
    assert sized.shell_stage.exchanger_area == sized.area
    assert sized.shell_stage.total_shells == sized.shells
    assert not sized.shell_stage.fell_back
    assert (sized.pinch.approach, sized.pinch.duty) == (30, 0)
    # F at the unrounded 3.28 shells in series; with 4 whole shells it is 0.871003.
    assert sized.whole_shells.shells_in_series == 4
    assert sized.whole_shells.F == pytest.approx(0.871003, abs=5e-7)
    assert sized.whole_shells.exchanger_area == pytest.approx(sized.summed_area / 0.8710034847,
                                                              rel=1e-9)


@pytest.mark.parametrize("options, area, shells", [
    (dict(coefficient=357.7), 2.6949841437005624, 2.9999999999791855),
    (dict(bands=(HOT_BANDS, COLD_BANDS)), 3.184402740921322, 2.9999999999791855),
])
def test_an_irregular_exchanger_to_the_bit(options, area, shells):
    # Irregular numbers and end temperatures inside the curves: the bits show a changed order
    # of evaluation anywhere in the sizing.
    hot = jqproc.Stream([180.9, 159.0, 134.8, 106.1, 80.5], [607.4, 532.7, 462.0, 400.9, 306.6],
                        flow=1771.7, inlet=174.9, outlet=65.0)
    cold = jqproc.Stream([19.4, 52.3, 79.8, 114.0, 147.6], [5.5, 91.0, 176.6, 282.5, 383.3],
                         flow=1550.4, inlet=23.4, outlet=136.9)
    sized = jqproc.exchanger_area(hot, cold, duty=181.7, min_correction_factor=0.8,
                                  max_shell_area=1e30, **options)
    assert (bits(sized.area), bits(sized.shells)) == (bits(area), bits(shells))


def test_calls_on_the_same_curves_take_their_own_band_tables():
    # The vectors of the last exchanger are reused when its curves come again: the band tables
    # and the coefficient source must still be each call's own.
    stiffer = jqproc.Bands(COLD_BANDS.temperatures, [2 * c for c in COLD_BANDS.coefficients])
    areas = [jqproc.exchanger_area(HOT, COLD, duty=300, **options).area for options in (
        dict(bands=(HOT_BANDS, COLD_BANDS)), dict(bands=(HOT_BANDS, stiffer)),
        dict(coefficient=500), dict(bands=(HOT_BANDS, COLD_BANDS)))]
    assert bits(areas[0]) == bits(9.687326273957563) == bits(areas[3])
    assert areas[1] < areas[0]
    assert bits(areas[2]) == bits(5.548088357235367)


def test_exchanger_area_with_parallel_shells():
    hot = jqproc.Stream([150, 50], [300, 100], flow=500)
    cold = jqproc.Stream([20, 120], [0, 200], flow=500)
    sized = jqproc.exchanger_area(hot, cold, duty=100, coefficient=500, max_shell_area=0.25)
    assert bits(sized.area) == bits(2.3308460005916776)
    assert bits(sized.shells) == bits(11.981979673259126)


def test_curves_given_in_either_direction_size_alike():
    hot = jqproc.Stream(HOT.temperatures[::-1], HOT.enthalpies[::-1], flow=1000)
    cold = jqproc.Stream(COLD.temperatures[::-1], COLD.enthalpies[::-1], flow=1500)
    reversed_ = jqproc.exchanger_area(hot, cold, duty=300, coefficient=500)
    given = jqproc.exchanger_area(HOT, COLD, duty=300, coefficient=500)
    assert (bits(reversed_.area), bits(reversed_.shells)) == (bits(given.area),
                                                              bits(given.shells))


def test_end_temperatures_default_to_the_curve_ends():
    explicit = jqproc.exchanger_area(
        jqproc.Stream(HOT.temperatures, HOT.enthalpies, 1000, inlet=150, outlet=50),
        jqproc.Stream(COLD.temperatures, COLD.enthalpies, 1500, inlet=20, outlet=120),
        duty=300, coefficient=500)
    assert bits(explicit.area) == bits(5.548088357235367)
    moved = jqproc.exchanger_area(
        jqproc.Stream(HOT.temperatures, HOT.enthalpies, 1000, inlet=150, outlet=50),
        jqproc.Stream(COLD.temperatures, COLD.enthalpies, 1500, inlet=20, outlet=110),
        duty=300, coefficient=500)
    assert moved.area != explicit.area


def test_a_boiling_plateau_sizes_as_the_limit_of_vanishing_glides():
    # Water boils at 100 °C: two curve points at one temperature, heated by oil.
    oil = jqproc.Stream([250, 150], [450, 250], flow=13150)
    boiling = jqproc.Stream([20, 100, 100, 120], [0, 336, 2593, 2630], flow=1000)
    glide = jqproc.Stream([20, 100, 100.000001, 120], [0, 336, 2593, 2630], flow=1000)
    plateau = jqproc.exchanger_area(oil, boiling, duty=2630, coefficient=800)
    limit = jqproc.exchanger_area(oil, glide, duty=2630, coefficient=800)
    assert plateau.area == pytest.approx(limit.area, rel=1e-5)
    assert plateau.area == pytest.approx(10.34, rel=1e-3)


def test_an_undefined_end_temperature_gives_nan_outputs():
    cold = jqproc.Stream(COLD.temperatures, COLD.enthalpies, 1500, outlet=math.nan)
    sized = jqproc.exchanger_area(HOT, cold, duty=300, coefficient=500)
    assert math.isnan(sized.area) and math.isnan(sized.shells)


def test_more_breakpoints_than_the_library_holds_is_refused():
    # A cold curve of 20000 inner points: more breakpoints than the zone analysis has room for.
    inner = 20000
    temperatures = [20 + 100 * i / (inner + 1) for i in range(inner + 2)]
    cold = jqproc.Stream(temperatures, [(t - 20) * 2 for t in temperatures], flow=1500)
    hot = jqproc.Stream([150, 50], [400, 100], flow=1000)
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.exchanger_area(hot, cold, duty=300, coefficient=500)
    assert refused.value.status == 4
    assert refused.value.procedure == "exchanger_area"
    assert refused.value.reason.startswith("more curve points inside the two ranges")


def test_the_refused_element_of_an_array_says_why():
    # 1201 inner cold points: all inside the range up to 120 degC, a tenth of them up to 30.
    temperatures = [20 + 100 * i / 1202 for i in range(1203)]
    cold = jqproc.Stream(temperatures, [(t - 20) * 2 for t in temperatures], flow=1500,
                         outlet=np.array([30.0, 120.0]))
    hot = jqproc.Stream([150, 50], [400, 100], flow=1000)
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.exchanger_area(hot, cold, duty=300, coefficient=500)
    assert refused.value.element == (1,)
    assert refused.value.reason.startswith("more curve points inside the two ranges")


class TestArrays:
    """One library call per element: every element equals its scalar call to the bit."""

    def test_mean_temperature_difference_broadcasts(self):
        first = np.array([[100.0], [50.0], [-8.0]])
        second = np.array([10.0, 27.0, 0.0, 1e-3])
        means = jqproc.mean_temperature_difference(first, second)
        assert means.shape == (3, 4)
        for i in range(3):
            for j in range(4):
                expected = jqproc.mean_temperature_difference(first[i, 0], second[j])
                assert bits(means[i, j]) == bits(expected)

    def test_one_library_call_for_the_array(self, monkeypatch):
        lib = jqproc.library()
        made = []
        batch = lib.lmtds

        def counting(*arguments):
            made.append(arguments[0])  # the number of elements
            batch(*arguments)

        def single(*arguments):
            raise AssertionError("the single entry was called")

        monkeypatch.setattr(lib, "lmtds", counting)
        monkeypatch.setattr(lib, "lmtd", single)
        jqproc.mean_temperature_difference(np.full((3, 4), 100.0), 10.0)
        assert made == [12]

    def test_lists_are_arrays(self):
        means = jqproc.mean_temperature_difference([100, 8], 10)
        assert isinstance(means, np.ndarray)
        assert bits(means[0]) == bits(39.2350882136675)

    def test_capital_cost_over_areas_and_shells(self):
        areas = np.linspace(0, 500, 7)
        shells = np.array([1.0, 2.0, 3.9948448176928326])[:, None]
        priced = jqproc.capital_cost(area=areas, shells=shells, cost_coefficient=1000,
                                     cost_exponent=0.6)
        assert priced.cost.shape == priced.costed_area.shape == priced.status.shape == (3, 7)
        for (i, j), cost in np.ndenumerate(priced.cost):
            one = jqproc.capital_cost(area=areas[j], shells=shells[i, 0],
                                      cost_coefficient=1000, cost_exponent=0.6)
            assert (bits(cost), bits(priced.costed_area[i, j])) == (bits(one.cost),
                                                                    bits(one.costed_area))

    def test_exchanger_area_over_duty_and_coefficient(self):
        duty = np.array([150.0, 300.0])
        coefficient = np.array([250.0, 500.0, 1000.0])[:, None]
        sized = jqproc.exchanger_area(HOT, COLD, duty=duty, coefficient=coefficient)
        assert sized.area.shape == (3, 2)
        assert bits(sized.area[1, 1]) == bits(5.548088357235367)
        assert bits(sized.shells[1, 1]) == bits(3.9948448176928326)
        for (i, j), area in np.ndenumerate(sized.area):
            one = jqproc.exchanger_area(HOT, COLD, duty=duty[j], coefficient=coefficient[i, 0])
            assert (bits(area), bits(sized.shells[i, j])) == (bits(one.area), bits(one.shells))
        assert (sized.status == 1).all()

    def test_stream_flows_sweep_with_the_duty(self):
        # Duty and hot flow together keep the hot stream's enthalpy change at 300.
        scale = np.array([0.5, 1.0, 2.0])
        hot = jqproc.Stream(HOT.temperatures, HOT.enthalpies, flow=1000 * scale)
        cold = jqproc.Stream(COLD.temperatures, COLD.enthalpies, flow=1500 * scale)
        sized = jqproc.exchanger_area(hot, cold, duty=300 * scale, coefficient=500)
        assert bits(sized.area[1]) == bits(5.548088357235367)
        assert sized.area[2] == pytest.approx(2 * sized.area[1], rel=1e-12)
