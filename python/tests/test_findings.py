"""What the library finds on a sizing reaches the caller: as findings and as JqProcWarning. (The
reason of a refusal: test_procedures.py.)"""

import math
import warnings

import pytest

import jqproc
from cases import COLD, HOT


def sized_with_warnings(hot=HOT, cold=COLD, **options):
    arguments = dict(duty=300, coefficient=500)
    arguments.update(options)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        sized = jqproc.exchanger_area(hot, cold, **arguments)
    return sized, [str(w.message) for w in caught if w.category is jqproc.JqProcWarning]


def swapped():
    return dict(hot=jqproc.Stream(COLD.temperatures, COLD.enthalpies, 1500, inlet=20,
                                  outlet=120),
                cold=jqproc.Stream(HOT.temperatures, HOT.enthalpies, 1000, inlet=50,
                                   outlet=150))


@pytest.mark.parametrize("options, kind, quantity, value", [
    (dict(coefficient=-400), "notPositive", "overallCoefficient", -400),
    (dict(duty=-300), "notPositive", "heatDuty", -300),
    (dict(hot=jqproc.Stream(HOT.temperatures, HOT.enthalpies, -60000)), "notPositive",
     "hotFlow", -60000),
    (dict(cold=jqproc.Stream([20, 60, 120], [0, 150, 140], 1500)), "enthalpyNotRising",
     "coldEnthalpy", 140),
    (dict(duty=math.nan), "undefinedInput", "heatDuty", math.nan),
    (swapped(), "hotNotHotter", None, None),
], ids=["negative coefficient", "negative duty", "negative hot flow", "cold enthalpy falling",
        "undefined duty", "streams swapped"])
def test_an_impossible_input_is_named_with_its_value(options, kind, quantity, value):
    sized, messages = sized_with_warnings(**options)
    of_kind = [f for f in sized.findings if f.kind == kind]
    assert of_kind, [str(f) for f in sized.findings]
    if quantity is not None:
        assert len(of_kind) == 1
        assert of_kind[0].quantity == quantity
        assert of_kind[0].value == value or (math.isnan(value) and math.isnan(of_kind[0].value))
    # Each finding is issued as a warning with its text.
    assert messages == [str(f) for f in sized.findings]


def test_a_crossed_exchanger_says_so():
    # The cold stream leaves hotter than the hot one is in the middle: an internal cross, sized
    # with floored zones, and a warning about the zones that cross.
    cold = jqproc.Stream([20, 100, 120], [0, 20, 200], 1500)
    sized, messages = sized_with_warnings(cold=cold)
    assert any(f.kind == "cross" for f in sized.findings)
    assert any(m.startswith("cross") for m in messages)
