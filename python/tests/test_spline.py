"""Spline: one fit, evaluations of value and slope, the library's refusal of a fit."""

import math
import struct
import warnings

import numpy as np
import pytest

import jqproc
from cases import CUBIC_X, CUBIC_Y


def bits(value):
    return struct.pack("<d", value)


@pytest.fixture(scope="module")
def cubic():
    return jqproc.Spline(CUBIC_X, CUBIC_Y, method="Harwell")


def test_the_cubic_through_its_points(cubic):
    inside = cubic.evaluate(2.5)
    assert (bits(inside.value), bits(inside.slope)) == (bits(15.625000000000002),
                                                        bits(18.750000000000004))
    assert inside.status == 1
    assert bits(cubic(0.5)) == bits(0.12500000000000067)
    beyond = cubic.evaluate(5)
    assert bits(beyond.value) == bits(124.99999999999999)
    assert beyond.status == 2  # the last piece extended


def test_above_the_last_knot_the_call_warns(cubic):
    with pytest.warns(jqproc.JqProcWarning, match="above the last knot"):
        value = cubic(5)
    assert bits(value) == bits(124.99999999999999)
    with pytest.warns(jqproc.JqProcWarning):
        assert math.isnan(cubic.slope(math.nan))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        cubic(-1.0)  # below the first knot the first piece is extended, no warning


def test_arrays_evaluate_element_by_element(cubic):
    x = np.array([[-1.0, 0.0, 0.5], [2.5, 4.0, 5.0]])
    result = cubic.evaluate(x)
    assert result.value.shape == result.slope.shape == result.status.shape == (2, 3)
    for index, point in np.ndenumerate(x):
        one = cubic.evaluate(point)
        assert bits(result.value[index]) == bits(one.value)
        assert bits(result.slope[index]) == bits(one.slope)
        assert result.status[index] == one.status
    assert result.status.tolist() == [[1, 1, 1], [1, 1, 2]]
    with pytest.warns(jqproc.JqProcWarning, match="1 of 6 points"):
        values = cubic(x)
    assert [bits(v) for v in values.ravel()] == [bits(v) for v in result.value.ravel()]


@pytest.mark.parametrize("method", ["Harwell", "Hermite", "natural"])
def test_every_method_passes_through_twenty_points(method):
    x = [((k * 7) % 20) * 0.5 for k in range(20)]  # out of order
    y = [math.sin(v) + 0.1 * v for v in x]
    spline = jqproc.Spline(x, y, method=method)
    assert len(spline.coefficients) == 19
    assert np.allclose(spline(np.array(x)), y, rtol=0, atol=1e-14)


def test_methods_differ_between_the_knots():
    x, y = [0, 1, 2, 3, 4], [0, 1, 0, 1, 0]
    values = {m: jqproc.Spline(x, y, method=m)(0.5) for m in ("Harwell", "Hermite", "natural")}
    assert len(set(values.values())) == 3


def test_hermite_keeps_monotone_data_monotone():
    x = [0, 1, 2, 3, 4, 5]
    y = [0, 0.1, 0.15, 5, 5.05, 10]  # a steep step a not-a-knot spline overshoots
    points = np.linspace(0, 5, 501)
    assert (np.diff(jqproc.Spline(x, y, method="Hermite")(points)) >= 0).all()
    assert (np.diff(jqproc.Spline(x, y, method="Harwell")(points)) < 0).any()


def test_the_coefficient_table_gives_the_value(cubic):
    # Knots 0..4 sorted; piece 3 runs from 2 to 3; 2.5 is t = 0.5 in it.
    c0, c1, c2, c3 = cubic.coefficients[2]
    assert c0 + c1 * 0.5 + c2 * 0.25 + c3 * 0.125 == pytest.approx(cubic(2.5), rel=1e-15)


def test_splines_keep_their_own_work_vectors(cubic):
    # Fitting is linear in the ordinates: the negated points give the negated spline, bit for
    # bit, however the evaluations of the two interleave.
    negated = jqproc.Spline(CUBIC_X, [-v for v in CUBIC_Y])
    first = cubic(2.5)
    assert bits(negated(2.5)) == bits(-first)
    assert bits(cubic(2.5)) == bits(first)
    assert bits(negated.slope(1.5)) == bits(-cubic.slope(1.5))


def test_a_fit_of_more_than_twenty_points_is_refused_with_the_library_message():
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.Spline(range(21), range(21))
    assert refused.value.status == 4
    assert refused.value.procedure == "SU55IF_SPSPLINE"
    assert refused.value.lines == (
        " Number of points is greater than the maximum allowed (20).",
        " Please contact your local customer support office for assistance.")
    assert str(refused.value) == (
        "SU55IF_SPSPLINE: status 4 (refused or failed)\n"
        " Number of points is greater than the maximum allowed (20).\n"
        " Please contact your local customer support office for assistance.")


def test_messages_belong_to_the_call_that_printed_them(cubic, capfd):
    with pytest.raises(jqproc.JqProcError):
        jqproc.Spline(range(40), range(40))  # more than the knot arrays hold: refused too
    assert cubic.evaluate(1.0).lines == ()
    # The lines went to the package's print handler, none to standard output.
    assert capfd.readouterr().out == ""
