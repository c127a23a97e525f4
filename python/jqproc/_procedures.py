"""The mean temperature difference, the capital cost and the exchanger area.

Units are those the library's constants tie together: duty in MJ/h, flows in kg/h, enthalpies in
kJ/kg, temperatures in °C (or K), heat-transfer coefficients in W/(m² K); areas come out in m²
and temperature differences in the unit of the temperatures.
"""

from __future__ import annotations

import ctypes
import math
import struct
import warnings
from dataclasses import dataclass, fields, replace
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _library as core
from ._errors import JqProcError, JqProcWarning
from ._library import library
from ._vector import ArrayLike, Reals, Statuses, Sweep, np

_LMTD = "mean_temperature_difference"
_CAPITAL = "capital_cost"
_AREA = "exchanger_area"


def _column(sweep: Sweep, name: str, integer: bool = False,
            keep: Optional[List[Any]] = None) -> core.Column:
    """The library's column of one argument: its array, or its one value repeated."""
    assert keep is not None
    if name in sweep.varying:
        values = sweep.varying[name]
        if integer:
            values = values.astype(np.int64)
        keep.append(values)
        return core.Column(values.ctypes.data, 8)
    value = (core.I64 if integer else core.D)(sweep.constant[name])
    keep.append(value)
    return core.Column(ctypes.addressof(value), 0)


def _out(size: int, dtype: Any = None) -> Any:
    return np.empty(size, dtype=np.float64 if dtype is None else dtype)


@dataclass(frozen=True)
class Derivatives:
    """A result with its exact first (and on request second) partial derivatives.

    Attributes:
        value: the result, the same float the call without derivatives gives.
        gradient: its partial derivative by each input, keyed by the input's argument name.
        hessian: None unless asked for; else the second partials, hessian[a][b] by inputs a
            and b (symmetric).
    Where the result is not differentiable (a floor taking hold, a zero temperature difference)
    the partials are those of the branch the evaluation took.
    """

    value: float
    gradient: Dict[str, float]
    hessian: Optional[Dict[str, Dict[str, float]]] = None


def _derivatives(value: float, names: Sequence[str], gradient: Any,
                 hessian: Optional[Any]) -> Derivatives:
    n = len(names)
    return Derivatives(
        value, {name: gradient[i] for i, name in enumerate(names)},
        None if hessian is None else
        {a: {b: hessian[i * n + j] for j, b in enumerate(names)} for i, a in enumerate(names)})


def _scalars_only(sweep: Sweep, what: str) -> None:
    if sweep.shape is not None:
        raise ValueError(f"{what} with derivatives=True takes single values, not arrays")


_LMTD_INPUTS = ("first", "second")


def mean_temperature_difference(first: ArrayLike, second: ArrayLike, *,
                                derivatives: bool = False,
                                hessian: bool = False) -> Union[Reals, Derivatives]:
    """Mean temperature difference of one exchanger zone from the differences at its two ends.

    The cube-root mean ((∛Δ1 + ∛Δ2) / 2)³, symmetric in its inputs; equal differences, a zero
    difference and differences of opposite sign (a temperature cross) all give a finite value,
    a NaN difference gives NaN.

    Args:
        first: temperature difference at one end of the zone, K (or °C difference).
        second: temperature difference at the other end, same unit.

        derivatives: when true (single values only), return a Derivatives: the mean with its
            gradient by "first" and "second".
        hessian: with derivatives, the second partials too.

    Returns:
        The mean difference in the unit of the inputs: a float, or an array of the broadcast
        shape when either argument is an array (one library call for all elements).
    """
    sweep = Sweep({"first": first, "second": second})
    lib = library()
    if derivatives:
        _scalars_only(sweep, "mean_temperature_difference")
        gradient, second_partials = (ctypes.c_double * 2)(), (ctypes.c_double * 4)()
        mean = lib.lmtd_derivatives(sweep.constant["first"], sweep.constant["second"], gradient,
                                    second_partials if hessian else None)
        return _derivatives(mean, _LMTD_INPUTS, gradient, second_partials if hessian else None)
    if sweep.shape is None:
        return lib.lmtd(sweep.constant["first"], sweep.constant["second"])
    keep: List[Any] = []
    means = _out(sweep.size)
    lib.lmtds(sweep.size, _column(sweep, "first", keep=keep),
              _column(sweep, "second", keep=keep), means.ctypes.data)
    return sweep.result(means)


@dataclass(frozen=True)
class CapitalCost:
    """What capital_cost returns: floats, or arrays of the broadcast shape.

    Attributes:
        cost: the capital cost: by the area law in units of 100000 of the currency of
            cost_coefficient (a cost of 3.31 is 331,000), by the duty law in that currency
            itself, fixed_cost included; `unit` says which.
        costed_area: the area the cost is based on, m²: a smooth maximum of the costed area
            and 0.001, so that the cost changes continuously with it.
        status: the library's result code, 1 (per element for arrays).
    """

    cost: Reals
    costed_area: Reals
    status: Statuses
    unit: str = ""
    """The unit of `cost`: "x 100000 currency units" (area law) or "currency units" (duty law)."""
    derivatives: Optional[Derivatives] = None
    """With derivatives=True: the cost with its partials by each real input (COST_INPUTS)."""


# The cost's real inputs, in the order of its partials.
COST_INPUTS = ("fixed_cost", "cost_coefficient", "cost_exponent", "base_shells", "shells",
               "base_area", "area", "duty")


# The cost's unit by law, as jqhost's report gives it.
_COST_UNITS = {"area": "x 100000 currency units", "duty": "currency units"}
_LAWS = {"area": 1, "duty": 3}
_BASES = {"total": 1, "incremental": 2}


def _choice(value: str, choices: Dict[str, int], what: str) -> int:
    if not isinstance(value, str):
        raise TypeError(f"{what} must be text, one of {', '.join(map(repr, choices))}, "
                        f"got {value!r}")
    if value not in choices:
        names = " or ".join(repr(c) for c in choices)
        raise ValueError(f"{what} must be {names}, got {value!r}")
    return choices[value]


def _no_nan(sweep: Sweep, names: Sequence[str], what: str) -> None:
    for name in names:
        if sweep.any_nan(name):
            raise ValueError(f"{name} is {what} and cannot be NaN")


def capital_cost(*, area: ArrayLike, cost_coefficient: ArrayLike, cost_exponent: ArrayLike,
                 shells: ArrayLike = 1.0, law: str = "area", basis: str = "total",
                 fixed_cost: Optional[ArrayLike] = None, duty: Optional[ArrayLike] = None,
                 base_area: Optional[ArrayLike] = None,
                 base_shells: Optional[ArrayLike] = None, derivatives: bool = False,
                 hessian: bool = False) -> CapitalCost:
    """Capital cost of an exchanger by the area law or the duty law, and its costed area.

    Area law: cost = (A / N)^cost_exponent × cost_coefficient × N × 1e-5 (the factor is 1e-5 in
    single precision), with the area per shell A / N at least 0.001 m²; it adds no fixed cost,
    and the cost comes in units of 100000 of the currency of cost_coefficient.
    Duty law: cost = q^cost_exponent × cost_coefficient + fixed_cost, q the duty in W
    (duty × 1000000 / 3600), in the currency itself; in the incremental basis the duty law
    gives 0.
    In the total basis A = area and N = shells; in the incremental basis A = area − base_area
    and N = shells − base_shells, but at least 1.

    Args:
        area: exchanger area, m².
        cost_coefficient: multiplier of both laws, currency per (m² per shell)^exponent, or
            per W^exponent under the duty law.
        cost_exponent: exponent of both laws.
        shells: number of shells (a smooth count such as exchanger_area gives is fine); in
            the total basis it must be positive.
        law: "area" or "duty".
        basis: "total" (price the whole exchanger) or "incremental" (price what is added to a
            base exchanger; needs base_area and base_shells).
        fixed_cost: term the duty law adds, currency; only with law="duty".
        duty: exchanger duty, MJ/h; needed by law="duty", not read by the area law.
        base_area: area of the base exchanger, m²; only with basis="incremental".
        base_shells: shells of the base exchanger; only with basis="incremental".
        derivatives: when true (single values only), `derivatives` holds the cost with its
            gradient by each of COST_INPUTS (an input the law or basis does not read has 0).
        hessian: with derivatives, the second partials too.

    Any argument but law and basis may be an array; they broadcast together, and the library is
    called once for all elements.

    Raises:
        ValueError: before any call, for an unknown law or basis, an argument the chosen law or
            basis does not read, a missing one it needs, a NaN shell count, or a shell count
            that is not positive in the total basis.
    """
    law_code = _choice(law, _LAWS, "law")
    basis_code = _choice(basis, _BASES, "basis")
    if law == "area":
        for name, value in (("fixed_cost", fixed_cost), ("duty", duty)):
            if value is not None:
                raise ValueError(f"{name} is read by the duty law only, not by law='area'")
    elif duty is None:
        raise ValueError("law='duty' needs the duty (MJ/h)")
    if basis == "total":
        for name, value in (("base_area", base_area), ("base_shells", base_shells)):
            if value is not None:
                raise ValueError(f"{name} is read in basis='incremental' only")
    elif base_area is None or base_shells is None:
        raise ValueError("basis='incremental' needs base_area and base_shells")
    sweep = Sweep({
        "fixed_cost": 0.0 if fixed_cost is None else fixed_cost,
        "cost_coefficient": cost_coefficient,
        "cost_exponent": cost_exponent,
        "base_shells": 0.0 if base_shells is None else base_shells,
        "shells": shells,
        "base_area": 0.0 if base_area is None else base_area,
        "area": area,
        "duty": 0.0 if duty is None else duty,
    })
    _no_nan(sweep, ["shells", "base_shells"], "a count of shells")
    if basis == "total" and any(v <= 0 for v in sweep.values("shells")):
        raise ValueError("shells must be positive in basis='total': the costed area is divided "
                         "by it")
    lib = library()
    if derivatives:
        _scalars_only(sweep, "capital_cost")
    if sweep.shape is None:
        c = sweep.constant
        result = core.CostResult()
        given = core.CostInput(law_code, basis_code, c["fixed_cost"], c["cost_coefficient"],
                               c["cost_exponent"], c["base_shells"], c["shells"],
                               c["base_area"], c["area"], c["duty"])
        if not derivatives:
            lib.cost(given, result)
            return CapitalCost(result.capital_cost, result.costed_area, 1, _COST_UNITS[law])
        n = len(COST_INPUTS)
        gradient, second_partials = (ctypes.c_double * n)(), (ctypes.c_double * (n * n))()
        lib.cost_derivatives(given, result, gradient, second_partials if hessian else None,
                             None, None)
        return CapitalCost(result.capital_cost, result.costed_area, 1, _COST_UNITS[law],
                           _derivatives(result.capital_cost, COST_INPUTS, gradient,
                                        second_partials if hessian else None))
    keep: List[Any] = []
    law_value, basis_value = core.I64(law_code), core.I64(basis_code)
    columns = core.CostColumns(
        core.Column(ctypes.addressof(law_value), 0), core.Column(ctypes.addressof(basis_value), 0),
        *(_column(sweep, name, keep=keep) for name in core.COST_COLUMNS[2:]))
    costs, areas = _out(sweep.size), _out(sweep.size)
    lib.costs(sweep.size, columns, costs.ctypes.data, areas.ctypes.data)
    return CapitalCost(sweep.result(costs), sweep.result(areas),
                       sweep.statuses(np.ones(sweep.size, dtype=np.int64)), _COST_UNITS[law])


def _curve(values: Any, what: str) -> Tuple[float, ...]:
    # A mapping iterates over its keys: refused, like text.
    if isinstance(values, (dict, str, bytes)) or not hasattr(values, "__iter__"):
        raise ValueError(f"{what} must be a sequence of real numbers, got {values!r}")
    try:
        curve = tuple(float(v) for v in values)
    except (TypeError, ValueError):
        raise ValueError(f"{what} must be a sequence of real numbers, got {values!r}") from None
    return curve


@dataclass(frozen=True)
class Stream:
    """One stream of an exchanger: its temperature–enthalpy curve and its flow.

    The curve may be given in either direction; exchanger_area lays the hot curve from the hot
    inlet down and the cold curve from the cold inlet up. Two points at one temperature with
    different enthalpies are a phase change (condensing or boiling).

    Attributes:
        temperatures: tabulated temperatures, °C (or K).
        enthalpies: enthalpy per unit of flow at each temperature, kJ/kg.
        flow: stream flow, kg/h (scalar or array); a duty Q changes the stream's enthalpy by
            1000 × Q / flow.
        inlet: inlet temperature, °C; by default the curve's end where the stream enters
            (the hot curve's hottest, the cold curve's coldest end).
        outlet: outlet temperature, °C; by default the curve's other end.
    """

    temperatures: Sequence[float]
    enthalpies: Sequence[float]
    flow: ArrayLike
    inlet: Optional[ArrayLike] = None
    outlet: Optional[ArrayLike] = None

    def __post_init__(self) -> None:
        temperatures = _curve(self.temperatures, "temperatures")
        enthalpies = _curve(self.enthalpies, "enthalpies")
        if len(temperatures) != len(enthalpies):
            raise ValueError(
                f"a stream curve needs one enthalpy per temperature: {len(temperatures)} "
                f"temperatures, {len(enthalpies)} enthalpies")
        if len(temperatures) < 2:
            raise ValueError(f"a stream curve needs at least 2 points, got {len(temperatures)}")
        object.__setattr__(self, "temperatures", temperatures)
        object.__setattr__(self, "enthalpies", enthalpies)

    def laid(self, descending: bool) -> Tuple[Tuple[float, ...], Tuple[float, ...]]:
        """(temperatures, enthalpies) with the enthalpies descending or ascending."""
        t, h = self.temperatures, self.enthalpies
        if (h[0] < h[-1]) == descending:
            return t[::-1], h[::-1]  # type: ignore[index]
        return t, h  # type: ignore[return-value]


@dataclass(frozen=True)
class Bands:
    """A side's heat-transfer coefficient table, read as steps by temperature.

    Attributes:
        temperatures: band temperatures, °C: descending for the hot side, ascending for the
            cold side; a zone takes the coefficient of the band its mean side temperature lies in.
        coefficients: film coefficient of each band, W/(m² K).
    """

    temperatures: Sequence[float]
    coefficients: Sequence[float]

    def __post_init__(self) -> None:
        temperatures = _curve(self.temperatures, "band temperatures")
        coefficients = _curve(self.coefficients, "band coefficients")
        if len(temperatures) != len(coefficients):
            raise ValueError(
                f"a band table needs one coefficient per temperature: {len(temperatures)} "
                f"temperatures, {len(coefficients)} coefficients")
        if not temperatures:
            raise ValueError("a band table needs at least one band")
        object.__setattr__(self, "temperatures", temperatures)
        object.__setattr__(self, "coefficients", coefficients)


@dataclass(frozen=True)
class Zone:
    """One zone of the zone analysis, between two consecutive duty coordinates from the cold end.

    Attributes: duty_start, duty_end and duty (MJ/h); cold_start, hot_start (°C at the low-duty
    end), cold_end, hot_end (at the high-duty end); mean_difference (K, floored at 1e-05);
    hot_coefficient, cold_coefficient and overall_coefficient (W/(m² K)); area (m²), the zone's
    term of the summed counter-current area.
    """

    duty_start: float
    duty_end: float
    duty: float
    cold_start: float
    hot_start: float
    cold_end: float
    hot_end: float
    mean_difference: float
    hot_coefficient: float
    cold_coefficient: float
    overall_coefficient: float
    area: float


CORRECTION_BASES = ("correlation", "no cold rise", "no effectiveness", "no solution")


@dataclass(frozen=True)
class ShellStage:
    """The shell stage: from the summed counter-current area to the total shells.

    Attributes: P (hot-stream effectiveness), R (cold rise over hot drop), S, Plim (the
    effectiveness one shell may reach), raw_shells and shells_for_F (shells in series before
    rounding, and those F is computed from), P1, F (correction factor of one shell),
    exchanger_area (summed area / F), shells_in_series, parallel_units (unrounded),
    rounded_parallel_units, total_shells; correction_basis (how F was found, one of
    CORRECTION_BASES) and fell_back (F fell back to 1: the correlation has no solution).
    """

    P: float
    R: float
    S: float
    Plim: float
    raw_shells: float
    shells_for_F: float
    P1: float
    F: float
    exchanger_area: float
    shells_in_series: float
    parallel_units: float
    rounded_parallel_units: float
    total_shells: float
    correction_basis: str
    fell_back: bool


@dataclass(frozen=True)
class Pinch:
    """The smallest approach, hot minus cold temperature (K), and where it lies: its duty
    coordinate from the cold end (MJ/h), both temperatures there, and the position (0 the cold
    end, k the high-duty end of zone k). approach is NaN when no position has one."""

    approach: float
    duty: float
    hot_temperature: float
    cold_temperature: float
    position: int


@dataclass(frozen=True)
class Finding:
    """What an engineer should know before trusting a sizing, as the library diagnoses it.

    Attributes:
        kind: the finding's short name ("notPositive", "cross", ...).
        quantity: the input it names, as exchanger_area's host slot calls it ("hotFlow"), or "".
        element: of an array input, from 0.
        value: that input's value, or the kind's quantity.
        other, other_element, other_value: what it is weighed against, if anything.
        zone: the zone concerned, from 1; 0 when none.
        place: (duty, hot temperature, cold temperature, position) where along the exchanger.
        detail: three more numbers, as the kind says (api/JqCore.h lists them).
    """

    kind: str
    quantity: str
    element: int
    value: float
    other: str
    other_element: int
    other_value: float
    zone: int
    place: Tuple[float, float, float, int]
    detail: Tuple[float, float, float]

    def __str__(self) -> str:
        text = self.kind
        if self.quantity:
            text += f": {self.quantity}"
            if self.quantity in _ARRAY_QUANTITIES:
                text += f"[{self.element}]"
            text += f" = {self.value:.6g}"
        else:
            text += f": {self.value:.6g}"
        if self.other:
            text += f" against {self.other} = {self.other_value:.6g}"
        if self.zone:
            text += f" in zone {self.zone}"
        return text


_ARRAY_QUANTITIES = {"hotEnthalpy", "hotTemperature", "hotCoefficient", "hotBandTemperature",
                     "coldEnthalpy", "coldTemperature", "coldCoefficient",
                     "coldBandTemperature"}

REFUSALS = {
    1: "the hot curve has fewer than 2 points",
    2: "the cold curve has fewer than 2 points",
    3: "the hot band table is empty",
    4: "the cold band table is empty",
    5: "more curve points inside the two ranges than the zone analysis holds (1000)",
}


@dataclass(frozen=True)
class ExchangerArea:
    """What exchanger_area returns: floats, or arrays of the broadcast shape.

    Attributes:
        area: exchanger area, m²: the summed zone area divided by the correction factor.
        shells: total shells, shells in series times parallel units, both smoothly rounded up
            (one shell reads about 1.0025).
        status: the library's result code, 1 (per element for arrays).
        zones: the zone table, from the cold end (one exchanger only; () for arrays).
        shell_stage: the shell stage (one exchanger only; None for arrays). F is taken at the
            unrounded shells in series, while `shells` is their smoothed count.
        whole_shells: the same stage with whole shells (the counts rounded up by the ceiling),
            what a hand check with a whole number of shells finds (one exchanger only).
        pinch: the smallest approach (one exchanger only; None for arrays).
        findings: what the library found worth saying, each also issued as a JqProcWarning
            (one exchanger only; () for arrays).
        summed_area: the counter-current area before the shell correction, m² (one exchanger).
    """

    area: Reals
    shells: Reals
    status: Statuses
    zones: Tuple[Zone, ...] = ()
    shell_stage: Optional[ShellStage] = None
    pinch: Optional[Pinch] = None
    findings: Tuple[Finding, ...] = ()
    summed_area: Optional[float] = None
    whole_shells: Optional[ShellStage] = None
    area_derivatives: Optional[Derivatives] = None
    """With derivatives=True: the area with its partials by input name (AREA_INPUTS, then the
    curves' and band tables' entries)."""
    shells_derivatives: Optional[Derivatives] = None
    """With derivatives=True: the total shells with their partials, by the same names."""


# The scalar inputs of the exchanger's partials, in the library's order. "coefficient" is one
# only when it is given (not with bands).
AREA_INPUTS = ("duty", "hot.inlet", "hot.outlet", "cold.inlet", "cold.outlet", "hot.flow",
               "cold.flow", "coefficient", "min_correction_factor", "max_shell_area")


# The zone's and the shell stage's members as the library lays them.
_ZONE_LAYOUT = struct.Struct(f"={len(core.ZONE_FIELDS)}d")
_SHELL_LAYOUT = struct.Struct(f"={len(core.SHELL_FIELDS)}d2q")
assert _ZONE_LAYOUT.size == ctypes.sizeof(core.Zone)
assert _SHELL_LAYOUT.size == ctypes.sizeof(core.ShellStage)


def _name(lib: core.Library, quantity: int) -> str:
    return lib.quantity_name(quantity).decode("ascii")


def _finding(lib: core.Library, f: core.Finding) -> Finding:
    return Finding(lib.finding_kind_name(f.kind).decode("ascii"), _name(lib, f.quantity),
                   f.element, f.value, _name(lib, f.other), f.other_element, f.other_value,
                   f.zone, (f.place.duty, f.place.hot_temperature, f.place.cold_temperature,
                            f.place.position), tuple(f.detail))


class _Streams:
    """The library's view of both curves and band tables, with the arrays it points into."""

    def __init__(self, hot: Tuple[Sequence[float], Sequence[float]],
                 cold: Tuple[Sequence[float], Sequence[float]],
                 hot_bands: Tuple[Sequence[float], Sequence[float]],
                 cold_bands: Tuple[Sequence[float], Sequence[float]]) -> None:
        self._keep = []
        curves = []
        for first, second in (hot, cold, hot_bands, cold_bands):
            a = (core.D * max(len(first), 1))(*first)
            b = (core.D * max(len(second), 1))(*second)
            self._keep += [a, b]
            curves.append(core.Curve(ctypes.addressof(a), ctypes.addressof(b), len(first)))
        self.view = core.Streams(*curves)


def exchanger_area(hot: Stream, cold: Stream, duty: ArrayLike, *,
                   coefficient: Optional[ArrayLike] = None,
                   bands: Optional[Tuple[Union[Bands, Tuple[Sequence[float], Sequence[float]]],
                                         Union[Bands, Tuple[Sequence[float],
                                                            Sequence[float]]]]] = None,
                   min_correction_factor: ArrayLike = 0.8,
                   max_shell_area: ArrayLike = math.inf, derivatives: bool = False,
                   hessian: bool = False) -> ExchangerArea:
    """Area and total shells of a counter-current shell-and-tube exchanger.

    The exchanger is cut into zones at every curve point strictly inside a stream's temperature
    range; each zone's area is duty × 1000000 / (U × 3600 × mean temperature difference). The
    summed area is divided by the correction factor of the shells in series that keep each shell
    at min_correction_factor or above, and parallel units are added when a shell would exceed
    max_shell_area.

    Args:
        hot: the hot stream; its curve's enthalpies fall from inlet to outlet.
        cold: the cold stream; its curve's enthalpies rise from inlet to outlet.
        duty: exchanger duty, MJ/h.
        coefficient: one overall heat-transfer coefficient U for every zone, W/(m² K).
        bands: instead of coefficient, the (hot, cold) band tables: each a Bands or a pair
            (temperatures, coefficients); a zone's U is 1 / (1/h_hot + 1/h_cold).
        min_correction_factor: design correction factor of one shell, for example 0.8.
        max_shell_area: largest area of one shell, m²; by default no limit.
        derivatives: when true (single values only), `area_derivatives` and
            `shells_derivatives` hold the area and the total shells with their exact partials
            by input name: the scalars of AREA_INPUTS (a stream's inlet and outlet with its
            curve held fixed, also where they default to the curve's ends), then each curve
            entry as "hot.temperatures[k]", "hot.enthalpies[k]", "cold.temperatures[k]",
            "cold.enthalpies[k]" and with bands each band entry as "hot_bands.temperatures[k]",
            "hot_bands.coefficients[k]", "cold_bands.temperatures[k]",
            "cold_bands.coefficients[k]", k counting in the order the caller gave them.
        hessian: with derivatives, the second partials too.

    duty, coefficient, min_correction_factor, max_shell_area and the streams' flow, inlet and
    outlet may be arrays; they broadcast together, and the library sizes them all in one call.
    One exchanger also gets its zone table, shell stage, pinch and findings; each finding is
    issued as a JqProcWarning too.

    Raises:
        ValueError: before any call, for curves or band tables of mismatched lengths or too few
            points, both or neither of coefficient and bands, or non-numeric values.
        JqProcError: when the library cannot size the exchanger (status 4), with the reason, for
            example when the curves have more breakpoints than it holds.
    """
    if not isinstance(hot, Stream) or not isinstance(cold, Stream):
        raise ValueError("hot and cold must be Stream objects")
    if (coefficient is None) == (bands is None):
        raise ValueError("give either coefficient (one U for every zone) or bands "
                         "(hot and cold band tables), not both or neither")
    empty: Tuple[float, ...] = ()
    hot_table = cold_table = (empty, empty)
    if bands is not None:
        try:
            hot_bands, cold_bands = (b if isinstance(b, Bands) else Bands(*b) for b in bands)
        except TypeError:
            raise ValueError("bands must be a pair (hot, cold) of band tables, each a Bands "
                             "or a pair (temperatures, coefficients)") from None
        hot_table = (hot_bands.temperatures, hot_bands.coefficients)
        cold_table = (cold_bands.temperatures, cold_bands.coefficients)
    hot_t, hot_h = hot.laid(descending=True)
    cold_t, cold_h = cold.laid(descending=False)
    sweep = Sweep({
        "max_shell_area": max_shell_area,
        "min_correction_factor": min_correction_factor,
        "heat_duty": duty,
        "hot_inlet": hot_t[0] if hot.inlet is None else hot.inlet,
        "hot_outlet": hot_t[-1] if hot.outlet is None else hot.outlet,
        "cold_inlet": cold_t[0] if cold.inlet is None else cold.inlet,
        "cold_outlet": cold_t[-1] if cold.outlet is None else cold.outlet,
        "hot_flow": hot.flow,
        "cold_flow": cold.flow,
        "overall_coefficient": 0.0 if coefficient is None else coefficient,
    })
    source = 2 if bands is None else 1
    lib = library()
    buffers = lib.buffers()
    # The arrays of the last exchanger are laid already when its curves come again.
    key = (hot_t, hot_h, cold_t, cold_h, hot_table, cold_table)
    if buffers.streams is None or buffers.streams[0] != key:
        buffers.streams = (key, _Streams((hot_t, hot_h), (cold_t, cold_h), hot_table,
                                         cold_table))
    streams = buffers.streams[1]
    workspace = buffers.address
    if derivatives:
        _scalars_only(sweep, "exchanger_area")
    if sweep.shape is None:
        sized = _size_one(lib, buffers, streams, sweep.constant, source)
        if not derivatives:
            return sized
        names = _input_names(hot, cold)
        area_d, shells_d = _sizing_derivatives(lib, buffers, streams, sweep.constant, source,
                                               names, hessian)
        return replace(sized, area_derivatives=area_d, shells_derivatives=shells_d)
    keep: List[Any] = []
    source_value = core.I64(source)
    columns = core.ExchangerColumns(*(
        core.Column(ctypes.addressof(source_value), 0) if name == "coefficient_source"
        else _column(sweep, name, keep=keep) for name in core.EXCHANGER_COLUMNS))
    areas, shells = _out(sweep.size), _out(sweep.size)
    statuses = np.empty(sweep.size, dtype=np.int32)
    lib.areas(workspace, streams.view, sweep.size, columns, areas.ctypes.data,
              shells.ctypes.data, statuses.ctypes.data)
    refused = np.flatnonzero(statuses == 4)
    if len(refused):
        # The first refused element once more on its own, for the reason: a refused sizing
        # leaves the workspace as it was.
        first = int(refused[0])
        scalars = {name: float(sweep.varying[name][first]) if name in sweep.varying
                   else sweep.constant[name] for name in sweep.constant.keys() | sweep.varying}
        element = tuple(int(i) for i in np.unravel_index(first, sweep.shape))
        try:
            _size_one(lib, buffers, streams, scalars, source)
        except JqProcError as error:
            raise JqProcError(4, (), _AREA, element, error.reason, error.findings) from None
        raise JqProcError(4, (), _AREA, element)
    return ExchangerArea(sweep.result(areas), sweep.result(shells), sweep.statuses(statuses))


def _input_names(hot: Stream, cold: Stream) -> List[Tuple[str, int, int]]:
    """The curves' part of the names of the library's inputs, in its order, as (name, group,
    index): the group is the table's column (1 to 4), the index counts in the caller's order
    (a curve the library lays reversed is named back)."""
    names = [(name, 0, k) for k, name in enumerate(AREA_INPUTS)]
    group = 1
    for stream, side, descending in ((hot, "hot", True), (cold, "cold", False)):
        h = stream.enthalpies
        backwards = (h[0] < h[-1]) == descending  # as Stream.laid turns it
        n = len(h)
        for column in ("temperatures", "enthalpies"):
            names += [(f"{side}.{column}[{n - 1 - k if backwards else k}]", group,
                       n - 1 - k if backwards else k) for k in range(n)]
            group += 1
    return names


def _exchanger(streams: _Streams, c: Dict[str, float], source: int) -> core.Exchanger:
    return core.Exchanger(streams.view, c["heat_duty"], c["hot_inlet"], c["hot_outlet"],
                          c["cold_inlet"], c["cold_outlet"], c["hot_flow"], c["cold_flow"],
                          source, c["overall_coefficient"], c["min_correction_factor"],
                          c["max_shell_area"])


def _sizing_derivatives(lib: core.Library, buffers: core.Workspace, streams: _Streams,
                        c: Dict[str, float], source: int, names: List[Tuple[str, int, int]],
                        hessian: bool) -> Tuple[Derivatives, Derivatives]:
    """The area and the total shells of one exchanger with their partials by every input."""
    exchanger = _exchanger(streams, c, source)
    layout = core.SizingInputs()
    lib.sizing_inputs(exchanger, layout)
    n = layout.count
    # The band tables' entries follow the curves' (none without bands).
    bands = [("hot_bands.temperatures", layout.hot_band_temperatures),
             ("hot_bands.coefficients", layout.hot_band_coefficients),
             ("cold_bands.temperatures", layout.cold_band_temperatures),
             ("cold_bands.coefficients", layout.cold_band_coefficients), ("", n)]
    for group, ((prefix, first), (_, end)) in enumerate(zip(bands, bands[1:]), start=5):
        names = names + [(f"{prefix}[{k}]", group, k) for k in range(end - first)]
    assert len(names) == n
    gradients = [(ctypes.c_double * n)() for _ in range(2)]
    hessians = [(ctypes.c_double * (n * n))() if hessian else None for _ in range(2)]
    sizing = core.Sizing()
    lib.area_derivatives(buffers.address, exchanger, n, sizing, gradients[0], hessians[0],
                         gradients[1], hessians[1])
    if sizing.status == 4 or math.isnan(sizing.exchanger_area) or math.isnan(sizing.total_shells):
        raise JqProcError(4, (), _AREA, None, "no partial derivatives of an undefined sizing")
    # The caller's order: scalars, then each table's entries by the caller's index.
    order = sorted(range(n), key=lambda i: names[i][1:])
    if source == 1:
        order.remove(AREA_INPUTS.index("coefficient"))
    keys = [names[i][0] for i in order]

    def record(value: float, gradient: Any, second: Optional[Any]) -> Derivatives:
        return Derivatives(
            value, {keys[a]: gradient[i] for a, i in enumerate(order)},
            None if second is None else
            {keys[a]: {keys[b]: second[i * n + j] for b, j in enumerate(order)}
             for a, i in enumerate(order)})

    return (record(sizing.exchanger_area, gradients[0], hessians[0]),
            record(sizing.total_shells, gradients[1], hessians[1]))


def _size_one(lib: core.Library, buffers: core.Workspace, streams: _Streams,
              c: Dict[str, float], source: int) -> ExchangerArea:
    exchanger = _exchanger(streams, c, source)
    sizing, zones, findings = buffers.sizing, buffers.zones, buffers.findings
    lib.area(buffers.address, exchanger, sizing, zones, buffers.ZONES, findings,
             buffers.FINDINGS)
    if sizing.finding_count > buffers.FINDINGS:
        # More findings than the buffer holds: the same sizing again (it leaves the workspace
        # as the first did) into a buffer for all of them.
        findings = (core.Finding * sizing.finding_count)()
        lib.area(buffers.address, exchanger, sizing, zones, buffers.ZONES, findings,
                 sizing.finding_count)
    found = tuple(_finding(lib, findings[k]) for k in range(sizing.finding_count))
    if sizing.status == 4:
        reason = REFUSALS.get(sizing.refusal, f"refusal {sizing.refusal}")
        raise JqProcError(4, (), _AREA, None, reason, found)
    for finding in found:
        warnings.warn(str(finding), JqProcWarning, stacklevel=3)
    zone_size = ctypes.sizeof(core.Zone)
    table = tuple(Zone(*_ZONE_LAYOUT.unpack_from(zones, k * zone_size))
                  for k in range(min(sizing.zone_count, buffers.ZONES)))
    stage = _shell_stage(sizing.shells)
    whole = core.ShellStage()
    lib.shell_stage(sizing.summed_area, c["hot_inlet"], c["hot_outlet"], c["cold_inlet"],
                    c["cold_outlet"], c["min_correction_factor"], c["max_shell_area"], 1, whole)
    p = sizing.pinch
    pinch = Pinch(p.approach, p.duty, p.hot_temperature, p.cold_temperature, p.position)
    return ExchangerArea(sizing.exchanger_area, sizing.total_shells, sizing.status, table, stage,
                         pinch, found, sizing.summed_area, _shell_stage(whole))


def _shell_stage(s: core.ShellStage) -> ShellStage:
    *quantities, basis, fell_back = _SHELL_LAYOUT.unpack(bytes(s))
    return ShellStage(*quantities, CORRECTION_BASES[basis], bool(fell_back))
