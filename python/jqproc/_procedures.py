"""The mean temperature difference, the capital cost and the exchanger area.

Units are those the library's constants tie together: duty in MJ/h, flows in kg/h, enthalpies in
kJ/kg, temperatures in °C (or K), heat-transfer coefficients in W/(m² K); areas come out in m²
and temperature differences in the unit of the temperatures.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Any, Dict, Optional, Sequence, Tuple, Union

from ._host import ARRAY, INTEGER, REAL, HostCall, check_statuses
from ._library import Library, library
from ._vector import ArrayLike, Reals, Statuses, Sweep

_LMTD = "VRK13_TLV_LMTD"
_CAPITAL = "VRK13_SPHXCAPITAL"
_AREA = "SU55IF_SPHXAREA"

_REQUEST = 0  # callMode: outputs


def _cached(lib: Library, name: str, make: Any) -> HostCall:
    """The laid call of a procedure whose slots are all scalars: one per library, reused."""
    if name not in lib.calls:
        lib.calls[name] = make()
    return lib.calls[name]


def mean_temperature_difference(first: ArrayLike, second: ArrayLike) -> Reals:
    """Mean temperature difference of one exchanger zone from the differences at its two ends.

    The cube-root mean ((∛Δ1 + ∛Δ2) / 2)³, symmetric in its inputs; equal differences, a zero
    difference and differences of opposite sign (a temperature cross) all give a finite value,
    a NaN difference gives NaN.

    Args:
        first: temperature difference at one end of the zone, K (or °C difference).
        second: temperature difference at the other end, same unit.

    Returns:
        The mean difference in the unit of the inputs: a float, or an array of the broadcast
        shape when either argument is an array (one library call per element).
    """
    sweep = Sweep({"first": first, "second": second})
    lib = library()
    call = _cached(lib, _LMTD, lambda: HostCall(lib.lmtd, True, [(REAL, 0.0), (REAL, 0.0)], 1))
    with lib.lock:
        (values,), statuses = call.sweep(_REQUEST, sweep, {"first": 1, "second": 2},
                                         call.readers)
        lines = lib.take_lines()
    check_statuses(statuses, lines, _LMTD, sweep.shape)
    return sweep.result(values)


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
        lines: the library's message lines of the call (it prints none for this procedure).
    """

    cost: Reals
    costed_area: Reals
    status: Statuses
    lines: Tuple[str, ...] = ()
    unit: str = ""
    """The unit of `cost`: "x 100000 currency units" (area law) or "currency units" (duty law)."""


# The cost's unit by law, as jqhost's report gives it.
_COST_UNITS = {"area": "x 100000 currency units", "duty": "currency units"}
_LAWS = {"area": 1, "duty": 3}
_BASES = {"total": 1, "incremental": 2}
# Slots 1 and 2 are the law and the basis; the rest are reals, named as the arguments.
_CAPITAL_SLOTS = {name: slot for slot, name in enumerate(
    ["fixed_cost", "cost_coefficient", "cost_exponent", "base_shells", "shells", "base_area",
     "area", "duty"], start=3)}


def _choice(value: str, choices: Dict[str, int], what: str) -> int:
    if value not in choices:
        names = " or ".join(repr(c) for c in choices)
        raise ValueError(f"{what} must be {names}, got {value!r}")
    return choices[value]


def _no_nan(sweep: Sweep, names: Sequence[str], what: str) -> None:
    for name in names:
        values = sweep.varying.get(name)
        if values is None:
            values = [sweep.constant[name]]
        if any(math.isnan(v) for v in values):
            raise ValueError(f"{name} is {what} and cannot be NaN")


def capital_cost(*, area: ArrayLike, cost_coefficient: ArrayLike, cost_exponent: ArrayLike,
                 shells: ArrayLike = 1.0, law: str = "area", basis: str = "total",
                 fixed_cost: Optional[ArrayLike] = None, duty: Optional[ArrayLike] = None,
                 base_area: Optional[ArrayLike] = None,
                 base_shells: Optional[ArrayLike] = None) -> CapitalCost:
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

    Any argument but law and basis may be an array; they broadcast together, and the library is
    called once per element.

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
    call = _cached(lib, _CAPITAL, lambda: HostCall(
        lib.capital, True, [(INTEGER, 0), (INTEGER, 0)] + [(REAL, 0.0)] * 8, 2))
    with lib.lock:
        call.set_integer(1, law_code)
        call.set_integer(2, basis_code)
        (costs, areas), statuses = call.sweep(_REQUEST, sweep, _CAPITAL_SLOTS, call.readers)
        lines = lib.take_lines()
    check_statuses(statuses, lines, _CAPITAL, sweep.shape)
    return CapitalCost(sweep.result(costs), sweep.result(areas), sweep.statuses(statuses), lines,
                       _COST_UNITS[law])


def _curve(values: Any, what: str) -> Tuple[float, ...]:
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
class ExchangerArea:
    """What exchanger_area returns: floats, or arrays of the broadcast shape.

    Attributes:
        area: exchanger area, m²: the summed zone area divided by the correction factor.
        shells: total shells, shells in series times parallel units, both smoothly rounded up
            (one shell reads about 1.0025).
        status: the library's result code, 1 (per element for arrays).
        lines: the library's message lines of the call (it prints none for this procedure).
    """

    area: Reals
    shells: Reals
    status: Statuses
    lines: Tuple[str, ...] = ()


# The scalar slots 9 to 19, named as the arguments; slot 11 is the coefficient source.
_AREA_SLOTS = {name: slot for slot, name in enumerate(
    ["max_shell_area", "min_correction_factor", None, "duty", "hot_inlet", "hot_outlet",
     "cold_inlet", "cold_outlet", "hot_flow", "cold_flow", "coefficient"], start=9) if name}


def exchanger_area(hot: Stream, cold: Stream, duty: ArrayLike, *,
                   coefficient: Optional[ArrayLike] = None,
                   bands: Optional[Tuple[Union[Bands, Tuple[Sequence[float], Sequence[float]]],
                                         Union[Bands, Tuple[Sequence[float],
                                                            Sequence[float]]]]] = None,
                   min_correction_factor: ArrayLike = 0.8,
                   max_shell_area: ArrayLike = math.inf) -> ExchangerArea:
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

    duty, coefficient, min_correction_factor, max_shell_area and the streams' flow, inlet and
    outlet may be arrays; they broadcast together, and the library is called once per element.

    Raises:
        ValueError: before any call, for curves or band tables of mismatched lengths or too few
            points, both or neither of coefficient and bands, or non-numeric values.
        JqProcError: when the library cannot size the exchanger (status 4), for example when the
            curves have more breakpoints than it holds.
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
        hot_table = (hot_bands.coefficients, hot_bands.temperatures)
        cold_table = (cold_bands.coefficients, cold_bands.temperatures)
    hot_t, hot_h = hot.laid(descending=True)
    cold_t, cold_h = cold.laid(descending=False)
    sweep = Sweep({
        "max_shell_area": max_shell_area,
        "min_correction_factor": min_correction_factor,
        "duty": duty,
        "hot_inlet": hot_t[0] if hot.inlet is None else hot.inlet,
        "hot_outlet": hot_t[-1] if hot.outlet is None else hot.outlet,
        "cold_inlet": cold_t[0] if cold.inlet is None else cold.inlet,
        "cold_outlet": cold_t[-1] if cold.outlet is None else cold.outlet,
        "hot_flow": hot.flow,
        "cold_flow": cold.flow,
        "coefficient": 0.0 if coefficient is None else coefficient,
    })
    source = 2 if bands is None else 1
    curves = (hot_h, hot_t, hot_table, cold_h, cold_t, cold_table, source)
    lib = library()
    with lib.lock:
        # The vectors of the last exchanger are laid already when its curves come again.
        laid = lib.calls.get(_AREA)
        if laid is None or laid[0] != curves:
            slots = [
                (ARRAY, hot_h), (ARRAY, hot_t), (ARRAY, hot_table[0]), (ARRAY, hot_table[1]),
                (ARRAY, cold_h), (ARRAY, cold_t), (ARRAY, cold_table[0]), (ARRAY, cold_table[1]),
                (REAL, 0.0), (REAL, 0.0), (INTEGER, source),
            ] + [(REAL, 0.0)] * 8
            laid = lib.calls[_AREA] = (curves, HostCall(lib.area, False, slots, 2))
        call = laid[1]
        (areas, shells), statuses = call.sweep(_REQUEST, sweep, _AREA_SLOTS, call.readers)
        lines = lib.take_lines()
    check_statuses(statuses, lines, _AREA, sweep.shape)
    return ExchangerArea(sweep.result(areas), sweep.result(shells), sweep.statuses(statuses),
                         lines)
