"""Calls from several threads never overlap inside the library."""

import struct
import threading

import numpy as np

import jqproc
from cases import COLD, CUBIC_X, CUBIC_Y, HOT


def bits(values):
    return [struct.pack("<d", v) for v in np.ravel(values)]


def test_threads_get_the_results_of_calls_made_one_after_another():
    # Each thread's spline has its own points, so an evaluation that ran while another
    # thread's call had refilled the library's knot arrays would come out wrong.
    splines = [jqproc.Spline(CUBIC_X, [k * v for v in CUBIC_Y]) for k in range(1, 9)]
    points = np.linspace(-1, 5, 400)
    expected = [bits(s.evaluate(points).value) for s in splines]
    duties = np.linspace(100, 300, 50)
    expected_area = bits(jqproc.exchanger_area(HOT, COLD, duty=duties, coefficient=500).area)
    failures = []

    def work(k):
        for _ in range(40):
            if bits(splines[k].evaluate(points).value) != expected[k]:
                failures.append(f"spline {k}")
            if bits(jqproc.exchanger_area(HOT, COLD, duty=duties,
                                          coefficient=500).area) != expected_area:
                failures.append(f"area in thread {k}")

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
