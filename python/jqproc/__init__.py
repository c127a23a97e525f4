"""JqProc from Python: exchanger sizing, costing and cubic splines.

The procedures of JqProc through its C API, the JqCore library (JqCore.so / JqCore.dll), called
through ctypes; arrays go to its batch entries in one call. Units: duty MJ/h, flows kg/h, enthalpies kJ/kg,
temperatures °C (or K), heat-transfer coefficients W/(m² K), areas m².

    import jqproc
    hot = jqproc.Stream([150, 120, 60, 50], [400, 360, 140, 100], flow=1000)
    cold = jqproc.Stream([20, 60, 120], [0, 150, 200], flow=1500)
    sized = jqproc.exchanger_area(hot, cold, duty=300, coefficient=500)
    sized.area, sized.shells   # (5.548088357235367, 3.9948448176928326)

The library is looked for at the path in JQPROC_LIBRARY, beside this package, and in the build
tree of the checkout (build/default/bin/JqCore.so).
"""

from ._errors import JqProcError, JqProcWarning, LibraryNotFoundError
from ._library import Library, library, load_library
from ._plot import TQDiagram, plot_tq, tq_diagram
from ._procedures import (AREA_INPUTS, COST_INPUTS, Bands, CapitalCost, Derivatives,
                          ExchangerArea, Finding, Pinch, ShellStage, Stream, Zone, capital_cost,
                          exchanger_area, mean_temperature_difference)
from ._spline import Spline, SplineValue

__version__ = "1.0.0"

__all__ = [
    "AREA_INPUTS",
    "COST_INPUTS",
    "Bands",
    "CapitalCost",
    "Derivatives",
    "ExchangerArea",
    "Finding",
    "JqProcError",
    "JqProcWarning",
    "Library",
    "LibraryNotFoundError",
    "Pinch",
    "ShellStage",
    "Spline",
    "SplineValue",
    "Stream",
    "TQDiagram",
    "Zone",
    "capital_cost",
    "exchanger_area",
    "library",
    "load_library",
    "mean_temperature_difference",
    "plot_tq",
    "tq_diagram",
]
