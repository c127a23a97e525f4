"""Finding and loading the built JqCore library, and the C types of its entries.

The library is looked for, in this order, at the path in ``JQPROC_LIBRARY`` (and only there when
it is set), beside this package, and in the build tree of the checkout the package sits in. It
imports ``kumath`` from its own folder, so the two must stay side by side.

JqCore keeps nothing between calls: the zone workspace, with the coefficients one sizing leaves
for the next, belongs to this package (one per thread), so calls from different threads run at
the same time.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path
from typing import List, Optional, Sequence, Tuple, Union

from ._errors import LibraryNotFoundError

_WINDOWS = sys.platform == "win32"
LIBRARY_FILE = "JqCore.dll" if _WINDOWS else "JqCore.so"
ENVIRONMENT_VARIABLE = "JQPROC_LIBRARY"
# The major version of api/JqCore.h this package is written against.
VERSION_MAJOR = 1

_PACKAGE_FOLDER = Path(__file__).resolve().parent
# python/jqproc/ in a checkout: the build tree is two folders up.
_CHECKOUT = _PACKAGE_FOLDER.parent.parent
_BUILD_FOLDERS = ("windows",) if _WINDOWS else ("default",)

D = ctypes.c_double
I32 = ctypes.c_int32
I64 = ctypes.c_int64
SIZE = ctypes.c_size_t
P = ctypes.c_void_p
DP = ctypes.POINTER(ctypes.c_double)


# The structs of api/JqCore.h, member for member.
class Column(ctypes.Structure):
    _fields_ = [("values", P), ("stride", ctypes.c_ssize_t)]


class Curve(ctypes.Structure):  # JqCurve and JqBandTable alike
    _fields_ = [("temperatures", P), ("values", P), ("count", I64)]


class Streams(ctypes.Structure):
    _fields_ = [("hot", Curve), ("cold", Curve), ("hot_bands", Curve), ("cold_bands", Curve)]


class Exchanger(ctypes.Structure):
    _fields_ = [("streams", Streams)] + [(name, D) for name in (
        "heat_duty", "hot_inlet", "hot_outlet", "cold_inlet", "cold_outlet", "hot_flow",
        "cold_flow")] + [("coefficient_source", I64)] + [(name, D) for name in (
            "overall_coefficient", "min_correction_factor", "max_shell_area")]


ZONE_FIELDS = ("duty_start", "duty_end", "duty", "cold_start", "hot_start", "cold_end",
               "hot_end", "mean_difference", "hot_coefficient", "cold_coefficient",
               "overall_coefficient", "area")


class Zone(ctypes.Structure):
    _fields_ = [(name, D) for name in ZONE_FIELDS]


SHELL_FIELDS = ("P", "R", "S", "Plim", "raw_shells", "shells_for_F", "P1", "F",
                "exchanger_area", "shells_in_series", "parallel_units",
                "rounded_parallel_units", "total_shells")


class ShellStage(ctypes.Structure):
    _fields_ = [(name, D) for name in SHELL_FIELDS] + [("correction_basis", I64),
                                                        ("fell_back", I64)]


class Pinch(ctypes.Structure):
    _fields_ = [("approach", D), ("duty", D), ("hot_temperature", D),
                ("cold_temperature", D), ("position", I64)]


class Sizing(ctypes.Structure):
    _fields_ = [("status", I32), ("refusal", I32), ("exchanger_area", D), ("total_shells", D),
                ("summed_area", D), ("hot_breakpoints", I64), ("cold_breakpoints", I64),
                ("zone_count", I64), ("finding_count", I64), ("hot_inlet_enthalpy", D),
                ("hot_outlet_enthalpy", D), ("cold_inlet_enthalpy", D),
                ("cold_outlet_enthalpy", D), ("shells", ShellStage), ("pinch", Pinch)]


class Place(ctypes.Structure):
    _fields_ = [("duty", D), ("hot_temperature", D), ("cold_temperature", D), ("position", I64)]


class Finding(ctypes.Structure):
    _fields_ = [("kind", I64), ("quantity", I64), ("element", I64), ("value", D),
                ("other", I64), ("other_element", I64), ("other_value", D), ("zone", I64),
                ("place", Place), ("detail", D * 3)]


class SplineFitReport(ctypes.Structure):
    _fields_ = [("refusal", I64), ("first_equal", I64), ("second_equal", I64),
                ("equal_abscissa", D)]


class CostInput(ctypes.Structure):
    _fields_ = [("cost_law", I64), ("area_basis", I64)] + [(name, D) for name in (
        "fixed_cost", "cost_coefficient", "cost_exponent", "base_shells", "shells", "base_area",
        "area", "duty")]


class CostResult(ctypes.Structure):
    _fields_ = [("capital_cost", D), ("costed_area", D), ("priced", I32)]


COST_COLUMNS = ("cost_law", "area_basis", "fixed_cost", "cost_coefficient", "cost_exponent",
                "base_shells", "shells", "base_area", "area", "duty")


class CostColumns(ctypes.Structure):
    _fields_ = [(name, Column) for name in COST_COLUMNS]


EXCHANGER_COLUMNS = ("heat_duty", "hot_inlet", "hot_outlet", "cold_inlet", "cold_outlet",
                     "hot_flow", "cold_flow", "coefficient_source", "overall_coefficient",
                     "min_correction_factor", "max_shell_area")


class ExchangerColumns(ctypes.Structure):
    _fields_ = [(name, Column) for name in EXCHANGER_COLUMNS]


class SizingInputs(ctypes.Structure):
    _fields_ = [(name, I64) for name in (
        "hot_temperatures", "hot_enthalpies", "cold_temperatures", "cold_enthalpies",
        "hot_band_temperatures", "hot_band_coefficients", "cold_band_temperatures",
        "cold_band_coefficients", "count")]


# Each entry: its name in the library, result type, argument types.
_ENTRIES = {
    "version": ("JqCoreVersion", I32, []),
    "lmtd": ("JqCoreMeanTemperatureDifference", D, [D, D]),
    "lmtds": ("JqCoreMeanTemperatureDifferences", None, [SIZE, Column, Column, P]),
    "cost": ("JqCoreCapitalCost", I32, [ctypes.POINTER(CostInput), ctypes.POINTER(CostResult)]),
    "costs": ("JqCoreCapitalCosts", None, [SIZE, ctypes.POINTER(CostColumns), P, P]),
    "create_workspace": ("JqCoreCreateWorkspace", P, []),
    "destroy_workspace": ("JqCoreDestroyWorkspace", None, [P]),
    "area": ("JqCoreExchangerArea", I32, [P, ctypes.POINTER(Exchanger), ctypes.POINTER(Sizing),
                                          P, SIZE, P, SIZE]),
    "shell_stage": ("JqCoreShellStage", None, [D, D, D, D, D, D, D, I32,
                                               ctypes.POINTER(ShellStage)]),
    "areas": ("JqCoreExchangerAreas", SIZE, [P, ctypes.POINTER(Streams), SIZE,
                                             ctypes.POINTER(ExchangerColumns), P, P, P]),
    "spline_fit": ("JqCoreSplineFit", I32, [I64, P, P, I32, P, SIZE,
                                            ctypes.POINTER(SplineFitReport)]),
    "spline_evaluate": ("JqCoreSplineEvaluate", I32, [I64, P, P, P, SIZE, D, DP, DP]),
    "spline_evaluations": ("JqCoreSplineEvaluations", I32, [I64, P, P, P, SIZE, SIZE, Column,
                                                            P, P, P]),
    "finding_kind_name": ("JqCoreFindingKindName", ctypes.c_char_p, [I64]),
    "quantity_name": ("JqCoreQuantityName", ctypes.c_char_p, [I64]),
    "lmtd_derivatives": ("JqCoreMeanTemperatureDifferenceDerivatives", D, [D, D, P, P]),
    "cost_derivatives": ("JqCoreCapitalCostDerivatives", I32,
                         [ctypes.POINTER(CostInput), ctypes.POINTER(CostResult), P, P, P, P]),
    "spline_derivatives": ("JqCoreSplineValueDerivatives", I32, [I64, P, P, I32, D, DP, P, P]),
    "sizing_inputs": ("JqCoreSizingInputs", None, [ctypes.POINTER(Exchanger),
                                                   ctypes.POINTER(SizingInputs)]),
    "area_derivatives": ("JqCoreExchangerAreaDerivatives", I32,
                         [P, ctypes.POINTER(Exchanger), SIZE, ctypes.POINTER(Sizing), P, P, P,
                          P]),
}


class Library:
    """The loaded JqCore library with its entries resolved and typed."""

    def __init__(self, path: Union[str, os.PathLike]) -> None:
        self.path = str(path)
        self._dll = ctypes.CDLL(self.path)
        for attribute, (name, result, arguments) in _ENTRIES.items():
            try:
                function = getattr(self._dll, name)
            except AttributeError:
                raise OSError(f"{self.path} is no JqCore library: it lacks {name}") from None
            function.restype = result
            function.argtypes = arguments
            setattr(self, attribute, function)
        version = self.version()
        if version // 10000 != VERSION_MAJOR:
            raise OSError(f"{self.path} is JqCore {version}, this package needs major version "
                          f"{VERSION_MAJOR}")
        self._local = threading.local()

    def workspace(self) -> int:
        """This thread's zone workspace: the coefficients one sizing leaves for the next."""
        return self.buffers().address

    def buffers(self) -> "Workspace":
        """This thread's workspace with the buffers a sizing's record goes into."""
        workspace = getattr(self._local, "workspace", None)
        if workspace is None:
            workspace = Workspace(self)
            self._local.workspace = workspace
        return workspace


class Workspace:
    """A workspace of the library, destroyed with the thread that used it, and the buffers of one
    sizing's record: made once per thread."""

    ZONES = 1001
    FINDINGS = 64

    def __init__(self, library: Library) -> None:
        self._destroy = library.destroy_workspace
        self.address = library.create_workspace()
        if not self.address:
            raise MemoryError("JqCore could not make a zone workspace")
        self.sizing = Sizing()
        self.zones = (Zone * self.ZONES)()
        self.findings = (Finding * self.FINDINGS)()
        # The arrays of the last exchanger's streams, with what they were laid from.
        self.streams: Optional[Tuple[object, object]] = None

    def __del__(self) -> None:
        self._destroy(self.address)


_loaded: Optional[Library] = None
_loading = threading.Lock()


def candidates() -> List[Tuple[str, Path]]:
    """Where the library is looked for, in order, each with what names the place."""
    setting = os.environ.get(ENVIRONMENT_VARIABLE)
    if setting:
        return [(ENVIRONMENT_VARIABLE, Path(setting))]
    places = [("beside the package", _PACKAGE_FOLDER / LIBRARY_FILE)]
    if (_CHECKOUT / "CMakeLists.txt").is_file():  # the package runs from a checkout
        for folder in _BUILD_FOLDERS:
            places.append(("build tree", _CHECKOUT / "build" / folder / "bin" / LIBRARY_FILE))
    return places


def _load_first(places: Sequence[Tuple[str, Path]]) -> Library:
    tried = []
    for what, path in places:
        if not path.is_file():
            tried.append(f"{path} ({what}): no such file")
            continue
        try:
            return Library(path)
        except OSError as error:
            tried.append(f"{path} ({what}): {error}")
    looked = "\n  ".join(tried)
    hint = ("" if os.environ.get(ENVIRONMENT_VARIABLE) else
            f"\nBuild it (./dev test) or set {ENVIRONMENT_VARIABLE} to the path of {LIBRARY_FILE}.")
    raise LibraryNotFoundError(f"no {LIBRARY_FILE} could be loaded; looked at:\n  {looked}{hint}")


def load_library(path: Union[str, os.PathLike, None] = None) -> Library:
    """Loads JqCore, from `path` when given, else from the first place that has it.

    Later calls of the procedures use the library loaded last. Raises LibraryNotFoundError,
    naming every place tried and why each failed, when none loads.
    """
    global _loaded
    with _loading:
        if path is not None:
            _loaded = _load_first([("given path", Path(path))])
        else:
            _loaded = _load_first(candidates())
        return _loaded


def library() -> Library:
    """The loaded library, loaded on first use."""
    global _loaded
    if _loaded is None:
        with _loading:
            if _loaded is None:
                _loaded = _load_first(candidates())
    return _loaded
