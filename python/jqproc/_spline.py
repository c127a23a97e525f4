"""A cubic spline through tabulated points, fitted once and evaluated many times."""

from __future__ import annotations

import ctypes
import warnings
from dataclasses import dataclass
from typing import Any, List, Sequence, Tuple

from . import _library as core
from ._errors import JqProcError, JqProcWarning
from ._library import library
from ._procedures import Derivatives, _column, _curve, _derivatives, _out
from ._vector import ArrayLike, Reals, Statuses, Sweep, np

_SPLINE = "Spline"

# The fits and the library's codes for them.
METHODS = {"Harwell": 1, "Hermite": 2, "natural": 3}

REFUSALS = {
    1: "fewer than 2 points",
    2: "more than 20 points, the most a fit takes",
    3: "a coefficient table too short for the points",
    4: "a method the library does not know",
}


def _refusal(report: core.SplineFitReport) -> str:
    if report.refusal == 5:  # two points of one abscissa
        return (f"points {report.first_equal} and {report.second_equal} have the same abscissa "
                f"({report.equal_abscissa:g}): no spline can be fitted")
    return REFUSALS.get(report.refusal, f"refusal {report.refusal}")


@dataclass(frozen=True)
class SplineValue:
    """What Spline.evaluate returns: floats, or arrays of the shape of the points asked for.

    Attributes:
        value: the spline's value, in the unit of the ordinates.
        slope: its slope dy/dx, ordinate unit per abscissa unit.
        status: 1, or 2 where the point lies above the last knot (the last piece extended) or
            is NaN (per element for arrays).
    """

    value: Reals
    slope: Reals
    status: Statuses


class Spline:
    """A piecewise cubic through up to 20 points, fitted by the library's sibling kumath.

    The fit runs once, when the spline is made; the spline keeps the points and the coefficient
    table, and every evaluation hands both to the library again.

    Args:
        x: abscissas, in any order (they are sorted, each ordinate staying with its abscissa).
        y: ordinates, one per abscissa.
        method: "Harwell" (not-a-knot cubic spline), "Hermite" (shape-preserving piecewise
            cubic: monotone data stay monotone) or "natural" (natural cubic spline).

    Raises:
        TypeError: for a method that is not text (bytes, for example).
        ValueError: before any call, for x and y of different lengths, fewer than 2 points or a
            method not listed.
        JqProcError: when the library refuses the fit, with the reason: more than 20 points, or
            two points with the same abscissa (-0.0 and 0.0 count as the same), which the reason
            names by their positions in x, counted from 1.
    """

    def __init__(self, x: Sequence[float], y: Sequence[float], method: str = "Harwell") -> None:
        abscissas = _curve(x, "x")
        ordinates = _curve(y, "y")
        if len(abscissas) != len(ordinates):
            raise ValueError(f"a spline needs one y per x: {len(abscissas)} x, "
                             f"{len(ordinates)} y")
        if len(abscissas) < 2:
            raise ValueError(f"a spline needs at least 2 points, got {len(abscissas)}")
        if not isinstance(method, str):
            raise TypeError(f"method must be text, one of {', '.join(METHODS)}, got {method!r}")
        if method not in METHODS:
            raise ValueError(f"method must be one of {', '.join(METHODS)}, got {method!r}")
        self.x = abscissas
        self.y = ordinates
        self.method = method
        n = len(abscissas)
        self._n = n
        self._x = (ctypes.c_double * n)(*abscissas)
        self._y = (ctypes.c_double * n)(*ordinates)
        self._table = (ctypes.c_double * (4 * (n - 1)))()
        self._library = lib = library()
        report = core.SplineFitReport()
        status = lib.spline_fit(n, self._x, self._y, METHODS[method], self._table,
                                len(self._table), ctypes.byref(report))
        if status == 4:
            raise JqProcError(4, (), _SPLINE, None, _refusal(report))

    @property
    def coefficients(self) -> List[Tuple[float, float, float, float]]:
        """The fitted table: per piece, from the lowest abscissa up, c0..c3 of
        c0 + c1·t + c2·t² + c3·t³ on the normalised position t within the piece."""
        table = self._table
        return [tuple(table[4 * i:4 * i + 4]) for i in range(self._n - 1)]  # type: ignore

    def _evaluate(self, x: ArrayLike) -> Tuple[Sweep, Any, Any, Any]:
        sweep = Sweep({"x": x})
        lib = self._library
        if sweep.shape is None:
            value, slope = ctypes.c_double(), ctypes.c_double()
            status = lib.spline_evaluate(self._n, self._x, self._y, self._table,
                                         len(self._table), sweep.constant["x"],
                                         ctypes.byref(value), ctypes.byref(slope))
            values, slopes, statuses = [value.value], [slope.value], [status]
        else:
            keep: List[Any] = []
            values, slopes = _out(sweep.size), _out(sweep.size)
            statuses = np.empty(sweep.size, dtype=np.int32)
            status = lib.spline_evaluations(self._n, self._x, self._y, self._table,
                                            len(self._table), sweep.size,
                                            _column(sweep, "x", keep=keep), values.ctypes.data,
                                            slopes.ctypes.data, statuses.ctypes.data)
        if status == 4:
            raise JqProcError(4, (), _SPLINE, None, "the points or the table were refused")
        return sweep, values, slopes, statuses

    def evaluate(self, x: ArrayLike) -> SplineValue:
        """Value and slope at x (a number or an array), with the status of each evaluation."""
        sweep, values, slopes, statuses = self._evaluate(x)
        return SplineValue(sweep.result(values), sweep.result(slopes), sweep.statuses(statuses))

    def __call__(self, x: ArrayLike) -> Reals:
        """The value at x (a number or an array); warns with JqProcWarning above the last
        knot."""
        sweep, values, _, statuses = self._evaluate(x)
        self._warn(statuses)
        return sweep.result(values)

    def slope(self, x: ArrayLike) -> Reals:
        """The slope dy/dx at x (a number or an array); warns with JqProcWarning above the
        last knot."""
        sweep, _, slopes, statuses = self._evaluate(x)
        self._warn(statuses)
        return sweep.result(slopes)

    def derivatives(self, x: float, hessian: bool = False) -> Derivatives:
        """The value at one x with its exact partials: by "x" and by each ordinate "y[k]" (k in
        the order the points were given; the abscissas are no inputs). With hessian, the
        second partials too. Warns above the last knot, as a call does."""
        n = self._n
        names = ["x"] + [f"y[{k}]" for k in range(n)]
        value = ctypes.c_double()
        gradient = (ctypes.c_double * (n + 1))()
        second = (ctypes.c_double * ((n + 1) * (n + 1)))()
        status = self._library.spline_derivatives(n, self._x, self._y, METHODS[self.method],
                                                  float(x), ctypes.byref(value), gradient,
                                                  second if hessian else None)
        if status == 4:
            raise JqProcError(4, (), _SPLINE, None, "the derivatives could not be formed")
        self._warn([status])
        return _derivatives(value.value, names, gradient, second if hessian else None)

    def _warn(self, statuses: Any) -> None:
        beyond = int((np.asarray(statuses) == 2).sum()) if np is not None else sum(
            1 for s in statuses if s == 2)
        if beyond:
            warnings.warn(
                f"{beyond} of {len(statuses)} points above the last knot {max(self.x)} or NaN: "
                "the last piece is extended", JqProcWarning, stacklevel=3)

    def __repr__(self) -> str:
        return f"Spline({len(self.x)} points, method={self.method!r})"
