"""A cubic spline through tabulated points, fitted once and evaluated many times."""

from __future__ import annotations

import warnings
from dataclasses import dataclass
from typing import List, Sequence, Tuple

from ._errors import JqProcWarning
from ._host import ARRAY, INTEGER, REAL, TEXT, HostCall, check_statuses, text_slot
from ._library import library
from ._procedures import _curve
from ._vector import ArrayLike, Reals, Statuses, Sweep

_SPLINE = "SU55IF_SPSPLINE"

_FIT = 1
_EVALUATE = 0
_EVALUATE_WITH_SLOPE = 3

# Doubles of work vector per point a fit needs.
_WORK_PER_POINT = 5

METHODS = ("Harwell", "Hermite", "natural")

_X_EVAL = {"x": 4}


@dataclass(frozen=True)
class SplineValue:
    """What Spline.evaluate returns: floats, or arrays of the shape of the points asked for.

    Attributes:
        value: the spline's value, in the unit of the ordinates.
        slope: its slope dy/dx, ordinate unit per abscissa unit.
        status: 1, or 2 where the point lies above the last knot (the last piece extended) or
            is NaN (per element for arrays).
        lines: the library's message lines of the call.
    """

    value: Reals
    slope: Reals
    status: Statuses
    lines: Tuple[str, ...] = ()


class Spline:
    """A piecewise cubic through up to 20 points, fitted by the library's sibling kumath.

    The fit runs once, when the spline is made; the spline keeps the points and the coefficient
    table (its work vector) and every evaluation hands both to the library again.

    Args:
        x: abscissas, in any order (they are sorted, each ordinate staying with its abscissa).
        y: ordinates, one per abscissa.
        method: "Harwell" (not-a-knot cubic spline), "Hermite" (shape-preserving piecewise
            cubic: monotone data stay monotone) or "natural" (natural cubic spline).

    Raises:
        ValueError: before any call, for x and y of different lengths, fewer than 2 points, a
            method not listed or a method text longer than 8 characters.
        JqProcError: when the library refuses the fit, with its message lines: more than 20
            points, or two points with the same abscissa (-0.0 and 0.0 count as the same), which
            the lines name by their positions in x, counted from 1.
    """

    def __init__(self, x: Sequence[float], y: Sequence[float], method: str = "Harwell") -> None:
        abscissas = _curve(x, "x")
        ordinates = _curve(y, "y")
        if len(abscissas) != len(ordinates):
            raise ValueError(f"a spline needs one y per x: {len(abscissas)} x, "
                             f"{len(ordinates)} y")
        if len(abscissas) < 2:
            raise ValueError(f"a spline needs at least 2 points, got {len(abscissas)}")
        text = text_slot(method, "method")
        if method not in METHODS:
            raise ValueError(f"method must be one of {', '.join(METHODS)}, got {method!r}")
        self.x = abscissas
        self.y = ordinates
        self.method = method
        n = len(abscissas)
        lib = library()
        slots = [(INTEGER, n), (ARRAY, ordinates), (ARRAY, abscissas), (REAL, 0.0), (TEXT, text)]
        # Row 1 of the derivative matrix: pointCount, the ordinates, the abscissas, xEval, method.
        self._call = HostCall(lib.spline, False, slots, 1, work=_WORK_PER_POINT * n,
                              derivatives=2 * n + 3)
        derivatives = self._call.derivatives
        slope = 2 * n + 1  # row 1, column of xEval, leading dimension 1
        self._with_slope = self._call.readers + [lambda: derivatives[slope]]  # type: ignore
        self._library = lib
        with lib.lock:
            status = self._call.call(_FIT)
            lines = lib.take_lines()
        check_statuses([status], lines, _SPLINE, None)

    @property
    def coefficients(self) -> List[Tuple[float, float, float, float]]:
        """The fitted table: per piece, from the lowest abscissa up, c0..c3 of
        c0 + c1·t + c2·t² + c3·t³ on the normalised position t within the piece."""
        work = self._call.work
        assert work is not None
        return [tuple(work[4 * i:4 * i + 4]) for i in range(len(self.x) - 1)]  # type: ignore

    def _evaluate(self, x: ArrayLike, call_mode: int) -> Tuple[Sweep, List[List[float]],
                                                                List[int], Tuple[str, ...]]:
        sweep = Sweep({"x": x})
        call = self._call
        read = self._with_slope if call_mode == _EVALUATE_WITH_SLOPE else call.readers
        lib = self._library
        with lib.lock:
            results, statuses = call.sweep(call_mode, sweep, _X_EVAL, read)
            lines = lib.take_lines()
        check_statuses(statuses, lines, _SPLINE, sweep.shape)
        return sweep, results, statuses, lines

    def evaluate(self, x: ArrayLike) -> SplineValue:
        """Value and slope at x (a number or an array), with the status of each evaluation."""
        sweep, (values, slopes), statuses, lines = self._evaluate(x, _EVALUATE_WITH_SLOPE)
        return SplineValue(sweep.result(values), sweep.result(slopes), sweep.statuses(statuses),
                           lines)

    def __call__(self, x: ArrayLike) -> Reals:
        """The value at x (a number or an array); warns with JqProcWarning above the last
        knot."""
        sweep, (values,), statuses, _ = self._evaluate(x, _EVALUATE)
        self._warn(statuses)
        return sweep.result(values)

    def slope(self, x: ArrayLike) -> Reals:
        """The slope dy/dx at x (a number or an array); warns with JqProcWarning above the
        last knot."""
        sweep, (_, slopes), statuses, _ = self._evaluate(x, _EVALUATE_WITH_SLOPE)
        self._warn(statuses)
        return sweep.result(slopes)

    def _warn(self, statuses: List[int]) -> None:
        beyond = sum(1 for s in statuses if s == 2)
        if beyond:
            warnings.warn(
                f"{beyond} of {len(statuses)} points above the last knot {max(self.x)} or NaN: "
                "the last piece is extended", JqProcWarning, stacklevel=3)

    def __repr__(self) -> str:
        return f"Spline({len(self.x)} points, method={self.method!r})"
