"""derivatives=True: the value of the plain call with its exact partials by input name."""

import struct

import pytest

import jqproc


def bits(value):
    return struct.pack("<d", value)


def central(f, x, h):
    return (f(x + h) - f(x - h)) / (2 * h)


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
