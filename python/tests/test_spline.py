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


# The six-point fits the sibling library's suite pins to the bit: per method the coefficient
# table, four words per piece from the lowest abscissa up.
SIX_X = [-1.5, -0.25, 0.5, 2.0, 2.25, 4.0]
SIX_Y = [1.1, 1.6, 2.0, 2.6, 2.9, 1.3]
SIX_TABLES = {
    "Harwell": """
        0x1.199999999999ap+0 -0x1.78da56d135d64p-4 0x1.cb37044d299a3p-1 -0x1.383772e605becp-2
        0x1.999999999999ap+0 0x1.e39914e22b074p-2 -0x1.a3c9c4b262000p-8 -0x1.0dc150d71f970p-4
        0x1.0000000000000p+1 0x1.0c29ca1b40460p-1 -0x1.a1c047684272cp-1 0x1.c8c9b08035600p-1
        0x1.4cccccccccccdp+1 0x1.0bacc443c92aep-2 0x1.a76220ee62840p-5 -0x1.acbaa5cc490c0p-7
        0x1.7333333333333p+1 0x1.23a95355b3946p+1 0x1.37dfd008d5ee0p-1 -0x1.1f370a125aee6p+2""",
    "Hermite": """
        0x1.199999999999ap+0 0x1.9555555555558p-2 0x1.0a47f7c66cfb0p-3 -0x1.a7951388bd2c0p-6
        0x1.999999999999ap+0 0x1.6350cf4478e7ep-2 0x1.42d72fefc3300p-3 -0x1.ac8b368b03998p-4
        0x1.0000000000000p+1 0x1.64bf964bf964cp-1 -0x1.3af79039d9e0cp-1 0x1.096b2d2113af6p-1
        0x1.4cccccccccccdp+1 0x1.5cb6a8d255cb6p-3 0x1.1e717863a1e6dp-1 -0x1.b80b11fd3b805p-2
        0x1.7333333333333p+1 0x0.0p+0 0x0.0p+0 -0x1.999999999999ap+0""",
    "natural": """
        0x1.199999999999ap+0 0x1.9d75883a90182p-2 -0x1.0000000000000p-52 0x1.8a29df15bfa00p-4
        0x1.999999999999ap+0 0x1.a972f6201fe34p-2 0x1.a9b25754edae0p-4 -0x1.e917c96f06d50p-4
        0x1.0000000000000p+1 0x1.0f7a4ab7519a8p-1 -0x1.0465413e09b46p+0 0x1.1641b57bfa80cp+0
        0x1.4cccccccccccdp+1 0x1.2bcfd78d03448p-2 0x1.fe8e1bbe219a0p-5 -0x1.c3733e8ca2260p-5
        0x1.7333333333333p+1 0x1.c3c6444daa025p+0 -0x1.4303f336b95a7p+2 0x1.aeafeef3a1cdep+0""",
}


@pytest.mark.parametrize("method", sorted(SIX_TABLES))
def test_six_point_fits_to_the_bit(method):
    # Given in reverse: the library sorts the points before it fits.
    spline = jqproc.Spline(SIX_X[::-1], SIX_Y[::-1], method=method)
    table = [bits(c) for piece in spline.coefficients for c in piece]
    assert table == [bits(float.fromhex(w)) for w in SIX_TABLES[method].split()]


def test_splines_keep_their_own_work_vectors(cubic):
    # Fitting is linear in the ordinates: the negated points give the negated spline, bit for
    # bit, however the evaluations of the two interleave.
    negated = jqproc.Spline(CUBIC_X, [-v for v in CUBIC_Y])
    first = cubic(2.5)
    assert bits(negated(2.5)) == bits(-first)
    assert bits(cubic(2.5)) == bits(first)
    assert bits(negated.slope(1.5)) == bits(-cubic.slope(1.5))


def test_a_fit_of_more_than_twenty_points_is_refused_with_the_reason(capfd):
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.Spline(range(21), range(21))
    assert refused.value.status == 4
    assert refused.value.procedure == "Spline"
    assert refused.value.reason == "more than 20 points, the most a fit takes"
    assert str(refused.value) == ("Spline: status 4 (refused or failed): more than 20 points, "
                                  "the most a fit takes")
    # The library prints nothing.
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize("method", ["Harwell", "Hermite", "natural"])
def test_a_fit_through_two_equal_abscissas_is_refused_naming_the_points(method):
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.Spline([0, 1, 1, 2, 3], [0, 1, 2, 3, 5], method=method)
    assert refused.value.status == 4
    assert refused.value.reason == ("points 2 and 3 have the same abscissa (1): no spline can "
                                    "be fitted")


def test_positions_are_counted_in_the_order_the_points_were_given():
    # Sorted, the two zeros would be the first two points; -0.0 equals 0.0.
    with pytest.raises(jqproc.JqProcError) as refused:
        jqproc.Spline(np.array([3.0, 0.0, 2.5, -0.0]), [1, 2, 3, 4])
    assert refused.value.reason.startswith("points 2 and 4 have the same abscissa (0)")
