"""Per-call cost of the package against bare ctypes calls of the same exports.

    python3 bench/call_overhead.py [--calls N] [--repeats R]

Each row is the best of R timings of N calls, in nanoseconds per call (or per element of an
array call). "bare ctypes" calls the export with vectors laid once by hand, as a host written
directly against ctypes would: the inputs written, the call, the output read. The package rows
are the public functions with the same inputs, one number per call, then an array of N.
"""

import argparse
import ctypes
import sys
import timeit
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

import numpy as np  # noqa: E402

import jqproc  # noqa: E402

D = ctypes.c_double
I64 = ctypes.c_int64


def best(statement, calls, repeats):
    """Best time of one of `calls` runs of statement(), in ns."""
    return min(timeit.repeat(statement, number=calls, repeat=repeats)) / calls * 1e9


def lmtd_rows(dll, calls, repeats):
    function = dll.VRK13_TLV_LMTD
    function.restype = None
    inputs = (D * 2)(100.0, 10.0)
    outputs = (D * 1)()
    offsets = (I64 * 2)(1, 2)
    output_offsets = (I64 * 1)(1)
    mode, status = I64(0), I64(0)
    arguments = (ctypes.byref(mode), inputs, None, outputs, None, offsets, output_offsets,
                 None, None, None, None, None, None, None, None, ctypes.byref(status))

    def bare():
        inputs[0] = 100.0
        inputs[1] = 10.0
        function(*arguments)
        return outputs[0]

    assert bare() == jqproc.mean_temperature_difference(100.0, 10.0)
    first = np.full(calls, 100.0)
    return [
        ("mean_temperature_difference", "bare ctypes call", best(bare, calls, repeats)),
        ("", "jqproc, one number", best(lambda: jqproc.mean_temperature_difference(100.0, 10.0),
                                        calls, repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: jqproc.mean_temperature_difference(first, 10.0), 1, repeats) / calls),
    ]


def spline_rows(dll, calls, repeats):
    function = dll.SU55IF_SPSPLINE
    function.restype = None
    x = [4.0, 3.0, 2.0, 1.0, 0.0]
    y = [64.0, 27.0, 8.0, 1.0, 0.0]
    n = len(x)
    # pointCount, ordinates, abscissas, xEval, method: one after another from element 1.
    raw = (ctypes.c_uint64 * (2 * n + 3))()
    reals = (D * len(raw)).from_buffer(raw)
    integers = (I64 * len(raw)).from_buffer(raw)
    integers[0] = n
    reals[1:1 + n] = y
    reals[1 + n:1 + 2 * n] = x
    integers[2 * n + 2] = int.from_bytes(b"Harwell\0", "little")
    offsets = (I64 * 5)(1, 2, 2 + n, 2 + 2 * n, 3 + 2 * n)
    sizes = (I64 * 2)(n, n)
    outputs = (D * 1)()
    output_offsets = (I64 * 1)(1)
    work = (D * (5 * n))()
    work_length, leading_dimension = I64(5 * n), I64(1)
    derivatives = (D * (2 * n + 3))()
    mode, status = I64(1), I64(0)
    arguments = (reals, sizes, outputs, None, offsets, output_offsets, ctypes.byref(status),
                 None, work, ctypes.byref(work_length), derivatives,
                 ctypes.byref(leading_dimension), None, ctypes.byref(mode))
    function(*arguments)
    assert status.value == 1
    mode.value = 0
    position = 2 * n + 1

    def bare():
        reals[position] = 2.5
        function(*arguments)
        return outputs[0]

    spline = jqproc.Spline(x, y)
    assert bare() == spline(2.5)
    points = np.full(calls, 2.5)
    return [
        ("Spline, value", "bare ctypes call", best(bare, calls, repeats)),
        ("", "jqproc, one number", best(lambda: spline(2.5), calls, repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: spline(points), 1, repeats) / calls),
    ]


def area_rows(dll, calls, repeats):
    function = dll.SU55IF_SPHXAREA
    function.restype = None
    hot_h, hot_t = [400.0, 360.0, 140.0, 100.0], [150.0, 120.0, 60.0, 50.0]
    cold_h, cold_t = [0.0, 150.0, 200.0], [20.0, 60.0, 120.0]
    arrays = [hot_h, hot_t, [], [], cold_h, cold_t, [], []]
    scalars = [1e6, 0.8, 2, 300.0, 150.0, 50.0, 20.0, 120.0, 1000.0, 1500.0, 500.0]
    elements = sum(len(a) for a in arrays) + len(scalars)
    raw = (ctypes.c_uint64 * elements)()
    reals = (D * elements).from_buffer(raw)
    integers = (I64 * elements).from_buffer(raw)
    offsets, position = [], 0
    for values in arrays:
        offsets.append(position + 1)
        reals[position:position + len(values)] = values
        position += len(values)
    for slot, value in enumerate(scalars, start=9):
        offsets.append(position + 1)
        if slot == 11:
            integers[position] = value
        else:
            reals[position] = value
        position += 1
    duty_position = offsets[11] - 1
    offset_vector = (I64 * 19)(*offsets)
    sizes = (I64 * 8)(*(len(a) for a in arrays))
    outputs = (D * 2)()
    output_offsets = (I64 * 2)(1, 2)
    mode, status = I64(0), I64(0)
    arguments = (reals, sizes, outputs, None, offset_vector, output_offsets,
                 ctypes.byref(status), None, None, None, None, None, None, ctypes.byref(mode))

    def bare():
        reals[duty_position] = 300.0
        function(*arguments)
        return outputs[0], outputs[1]

    hot = jqproc.Stream(hot_t, hot_h, 1000.0)
    cold = jqproc.Stream(cold_t, cold_h, 1500.0)
    sized = jqproc.exchanger_area(hot, cold, 300.0, coefficient=500.0)
    assert bare() == (sized.area, sized.shells)
    duties = np.full(calls, 300.0)
    return [
        ("exchanger_area", "bare ctypes call", best(bare, calls, repeats)),
        ("", "jqproc, one number",
         best(lambda: jqproc.exchanger_area(hot, cold, 300.0, coefficient=500.0), calls,
              repeats)),
        ("", f"jqproc, array of {calls}, per element",
         best(lambda: jqproc.exchanger_area(hot, cold, duties, coefficient=500.0), 1,
              repeats) / calls),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--repeats", type=int, default=7)
    options = parser.parse_args()
    dll = ctypes.CDLL(jqproc.library().path)
    rows = (lmtd_rows(dll, options.calls, options.repeats)
            + spline_rows(dll, options.calls, options.repeats)
            + area_rows(dll, options.calls, options.repeats))
    print(f"{jqproc.library().path}, Python {sys.version.split()[0]}, "
          f"best of {options.repeats} x {options.calls} calls")
    print(f"{'procedure':<28} {'call':<38} {'ns per call':>12}")
    for procedure, how, ns in rows:
        print(f"{procedure:<28} {how:<38} {ns:>12.0f}")


if __name__ == "__main__":
    main()
