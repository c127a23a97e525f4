"""Arguments that do not fit a call raise ValueError before the library is reached."""

import math

import numpy as np
import pytest

import jqproc
from cases import COLD, COLD_BANDS, HOT, HOT_BANDS

PRICE = dict(cost_coefficient=1000, cost_exponent=0.6)

BAD = [
    # Wrong lengths.
    ("stream of mismatched lengths", lambda: jqproc.Stream([150, 50], [400], flow=1000),
     "one enthalpy per temperature: 2 temperatures, 1 enthalpies"),
    ("stream of one point", lambda: jqproc.Stream([150], [400], flow=1000),
     "at least 2 points, got 1"),
    ("band table of mismatched lengths", lambda: jqproc.Bands([200, 100], [1000]),
     "one coefficient per temperature"),
    ("empty band table", lambda: jqproc.Bands([], []), "at least one band"),
    ("bands as a bad pair", lambda: jqproc.exchanger_area(
        HOT, COLD, duty=300, bands=(([200, 100, 0], [1, 2]), COLD_BANDS)),
     "one coefficient per temperature"),
    ("spline x and y", lambda: jqproc.Spline([0, 1, 2], [0, 1]), "one y per x: 3 x, 2 y"),
    ("spline of one point", lambda: jqproc.Spline([0], [0]), "at least 2 points"),
    ("arrays that do not broadcast", lambda: jqproc.mean_temperature_difference(
        np.ones(3), np.ones(4)), "do not broadcast: first \\(3,\\), second \\(4,\\)"),
    # NaN where a count belongs.
    ("NaN shells", lambda: jqproc.capital_cost(area=100, shells=math.nan, **PRICE),
     "shells is a count of shells and cannot be NaN"),
    ("NaN among shells", lambda: jqproc.capital_cost(
        area=100, shells=np.array([1.0, math.nan]), **PRICE), "shells is a count"),
    ("NaN base shells", lambda: jqproc.capital_cost(
        area=100, shells=2, basis="incremental", base_area=0, base_shells=math.nan, **PRICE),
     "base_shells is a count"),
    ("no shells in the total basis", lambda: jqproc.capital_cost(area=100, shells=0, **PRICE),
     "shells must be positive in basis='total'"),
    # Selectors the procedures do not know.
    ("method longer than a known one", lambda: jqproc.Spline(
        [0, 1], [0, 1], method="Harwell-not-a-knot"), "method must be one of"),
    ("method unknown", lambda: jqproc.Spline([0, 1], [0, 1], method="Natural"),
     "method must be one of Harwell, Hermite, natural, got 'Natural'"),
    ("law unknown", lambda: jqproc.capital_cost(area=100, law="Area", **PRICE),
     "law must be 'area' or 'duty', got 'Area'"),
    ("basis unknown", lambda: jqproc.capital_cost(area=100, basis="net", **PRICE),
     "basis must be 'total' or 'incremental'"),
    # Arguments the chosen law or basis does not read, or misses.
    ("fixed cost under the area law", lambda: jqproc.capital_cost(
        area=100, fixed_cost=30000, **PRICE), "fixed_cost is read by the duty law only"),
    ("duty law without a duty", lambda: jqproc.capital_cost(area=100, law="duty", **PRICE),
     "law='duty' needs the duty"),
    ("base area in the total basis", lambda: jqproc.capital_cost(
        area=100, base_area=10, **PRICE), "base_area is read in basis='incremental' only"),
    ("incremental basis without its base", lambda: jqproc.capital_cost(
        area=100, basis="incremental", base_area=10, **PRICE),
     "needs base_area and base_shells"),
    ("both coefficient and bands", lambda: jqproc.exchanger_area(
        HOT, COLD, duty=300, coefficient=500, bands=(HOT_BANDS, COLD_BANDS)),
     "either coefficient .* or bands"),
    ("neither coefficient nor bands", lambda: jqproc.exchanger_area(HOT, COLD, duty=300),
     "either coefficient"),
    # Values that are no numbers.
    ("text for a number", lambda: jqproc.mean_temperature_difference("100", 10),
     "first must be a real number"),
    ("truth value for a number", lambda: jqproc.mean_temperature_difference(True, 10),
     "first must be a real number"),
    ("texts for numbers", lambda: jqproc.mean_temperature_difference(["100", "10"], 10),
     "first must be real numbers"),
    ("truth values for numbers", lambda: jqproc.mean_temperature_difference(
        np.array([True, False]), 10), "first must be real numbers"),
    ("text in a curve", lambda: jqproc.Stream([150, "hot"], [400, 100], flow=1000),
     "temperatures must be a sequence of real numbers"),
    # A mapping iterates over its keys, which would be read as the curve.
    ("a mapping for a curve", lambda: jqproc.Stream({150: 400, 50: 100}, [400, 100], flow=1000),
     "temperatures must be a sequence of real numbers"),
    ("a mapping for band coefficients", lambda: jqproc.Bands([200, 0], {1: 1000, 2: 800}),
     "band coefficients must be a sequence"),
    ("a mapping for a duty", lambda: jqproc.mean_temperature_difference({1: 2}, 10),
     "first must be a real number"),
    ("a curve for a stream", lambda: jqproc.exchanger_area(
        [150, 50], COLD, duty=300, coefficient=500), "hot and cold must be Stream objects"),
]


@pytest.mark.parametrize("call, message", [(c, m) for _, c, m in BAD],
                         ids=[what for what, _, _ in BAD])
def test_refused_before_any_call(no_library_calls, call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_the_guard_sees_a_call_that_reaches_the_library(no_library_calls):
    with pytest.raises(AssertionError, match="the library was reached"):
        jqproc.mean_temperature_difference(100, 10)


@pytest.mark.parametrize("call", [
    lambda: jqproc.Spline([0, 1], [0, 1], method=b"Harwell"),
    lambda: jqproc.Spline([0, 1], [0, 1], method=1),
    lambda: jqproc.capital_cost(area=100, law=b"area", **PRICE),
], ids=["method as bytes", "method as a number", "law as bytes"])
def test_a_selector_that_is_no_text_is_a_type_error(no_library_calls, call):
    with pytest.raises(TypeError, match="must be text"):
        call()
