"""Per-call cost of the package against calls of JqCore made directly through ctypes.

    python3 bench/call_overhead.py [--calls N] [--repeats R]

Each row is the best of R timings, in nanoseconds per call (or per element of an array call).
"ctypes, one call" calls JqCore's single entry with its arguments laid once by hand, as a
program written directly against ctypes would. "JqCore batch, per element" is one call of the
batch entry over N prepared elements: the library's own loop, what a C program's call costs per
element. The package rows are the public functions with the same inputs, one number per call,
then an array of N (which goes to the batch entry).
"""

import argparse
import ctypes
import sys
import timeit
import warnings
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

import numpy as np  # noqa: E402

import jqproc  # noqa: E402
from jqproc import _library as core  # noqa: E402


def best(statement, calls, repeats):
    """Best time of one of `calls` runs of statement(), in ns."""
    return min(timeit.repeat(statement, number=calls, repeat=repeats)) / calls * 1e9


def lmtd_rows(lib, calls, repeats):
    single = lib.lmtd
    first, second = np.full(calls, 100.0), np.full(calls, 10.0)
    means = np.empty(calls)
    columns = (core.Column(first.ctypes.data, 8), core.Column(second.ctypes.data, 8))

    def batch():
        lib.lmtds(calls, columns[0], columns[1], means.ctypes.data)

    batch()
    assert means[0] == single(100.0, 10.0) == jqproc.mean_temperature_difference(100.0, 10.0)
    return [
        ("mean_temperature_difference", "ctypes, one call",
         best(lambda: single(100.0, 10.0), calls, repeats)),
        ("", f"JqCore batch of {calls}, per element", best(batch, 1, repeats) / calls),
        ("", "jqproc, one number", best(lambda: jqproc.mean_temperature_difference(100.0, 10.0),
                                        calls, repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: jqproc.mean_temperature_difference(first, 10.0), 1, repeats) / calls),
    ]


def spline_rows(lib, calls, repeats):
    x = [4.0, 3.0, 2.0, 1.0, 0.0]
    y = [64.0, 27.0, 8.0, 1.0, 0.0]
    n = len(x)
    xs, ys = (ctypes.c_double * n)(*x), (ctypes.c_double * n)(*y)
    table = (ctypes.c_double * (4 * (n - 1)))()
    assert lib.spline_fit(n, xs, ys, 1, table, len(table), None) == 1
    value, slope = ctypes.c_double(), ctypes.c_double()
    value_ref, slope_ref = ctypes.byref(value), ctypes.byref(slope)

    def one():
        lib.spline_evaluate(n, xs, ys, table, len(table), 2.5, value_ref, slope_ref)
        return value.value

    points = np.full(calls, 2.5)
    values, slopes = np.empty(calls), np.empty(calls)
    column = core.Column(points.ctypes.data, 8)

    def batch():
        lib.spline_evaluations(n, xs, ys, table, len(table), calls, column, values.ctypes.data,
                               slopes.ctypes.data, None)

    spline = jqproc.Spline(x, y)
    batch()
    assert one() == spline(2.5) == values[0]
    return [
        ("Spline, value", "ctypes, one call", best(one, calls, repeats)),
        ("", f"JqCore batch of {calls}, per element", best(batch, 1, repeats) / calls),
        ("", "jqproc, one number", best(lambda: spline(2.5), calls, repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: spline(points), 1, repeats) / calls),
    ]


def area_rows(lib, calls, repeats):
    hot_h, hot_t = [400.0, 360.0, 140.0, 100.0], [150.0, 120.0, 60.0, 50.0]
    cold_h, cold_t = [0.0, 150.0, 200.0], [20.0, 60.0, 120.0]
    arrays = [(ctypes.c_double * len(a))(*a) for a in (hot_t, hot_h, cold_t, cold_h)]
    none = core.Curve(None, None, 0)
    streams = core.Streams(core.Curve(ctypes.addressof(arrays[0]), ctypes.addressof(arrays[1]), 4),
                           core.Curve(ctypes.addressof(arrays[2]), ctypes.addressof(arrays[3]), 3),
                           none, none)
    exchanger = core.Exchanger(streams, 300.0, 150.0, 50.0, 20.0, 120.0, 1000.0, 1500.0, 2,
                               500.0, 0.8, 1e6)
    sizing = core.Sizing()
    workspace = lib.workspace()

    def one():
        lib.area(workspace, exchanger, sizing, None, 0, None, 0)
        return sizing.exchanger_area, sizing.total_shells

    duties = np.full(calls, 300.0)
    scalars = {"heat_duty": duties}
    keep = []
    fields = []
    for name, value in zip(core.EXCHANGER_COLUMNS, (300.0, 150.0, 50.0, 20.0, 120.0, 1000.0,
                                                    1500.0, 2, 500.0, 0.8, 1e6)):
        if name in scalars:
            fields.append(core.Column(scalars[name].ctypes.data, 8))
            continue
        cell = core.I64(value) if name == "coefficient_source" else ctypes.c_double(value)
        keep.append(cell)
        fields.append(core.Column(ctypes.addressof(cell), 0))
    columns = core.ExchangerColumns(*fields)
    areas, shells = np.empty(calls), np.empty(calls)

    def batch():
        lib.areas(workspace, streams, calls, columns, areas.ctypes.data, shells.ctypes.data, None)

    hot = jqproc.Stream(hot_t, hot_h, 1000.0)
    cold = jqproc.Stream(cold_t, cold_h, 1500.0)
    sized = jqproc.exchanger_area(hot, cold, 300.0, coefficient=500.0, max_shell_area=1e6)
    batch()
    assert one() == (sized.area, sized.shells) == (areas[0], shells[0])
    return [
        ("exchanger_area", "ctypes, one call", best(one, calls, repeats)),
        ("", f"JqCore batch of {calls}, per element", best(batch, 1, repeats) / calls),
        ("", "jqproc, one number",
         best(lambda: jqproc.exchanger_area(hot, cold, 300.0, coefficient=500.0,
                                            max_shell_area=1e6), calls, repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: jqproc.exchanger_area(hot, cold, duties, coefficient=500.0,
                                            max_shell_area=1e6), 1, repeats) / calls),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--repeats", type=int, default=7)
    options = parser.parse_args()
    lib = jqproc.library()
    warnings.simplefilter("error")  # the benchmark's exchanger is clean: no finding
    rows = (lmtd_rows(lib, options.calls, options.repeats)
            + spline_rows(lib, options.calls, options.repeats)
            + area_rows(lib, options.calls, options.repeats))
    print(f"{lib.path}, Python {sys.version.split()[0]}, "
          f"best of {options.repeats} x {options.calls} calls")
    print(f"{'procedure':<28} {'call':<38} {'ns per call':>12}")
    for procedure, how, ns in rows:
        print(f"{procedure:<28} {how:<38} {ns:>12.0f}")


if __name__ == "__main__":
    main()
