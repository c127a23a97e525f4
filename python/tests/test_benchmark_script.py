"""The call-overhead benchmark keeps running: its hand-laid calls agree with the package."""

import os
import subprocess
import sys

import jqproc
from conftest import PYTHON_FOLDER


def test_the_benchmark_runs_briefly():
    env = dict(os.environ, JQPROC_LIBRARY=jqproc.library().path, PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([sys.executable, str(PYTHON_FOLDER / "bench" / "call_overhead.py"),
                          "--calls", "20", "--repeats", "1"], capture_output=True, text=True,
                         env=env)
    assert run.returncode == 0, run.stderr  # the script asserts each bare call's result
    rows = run.stdout.splitlines()[2:]
    assert len(rows) == 12
    assert [row.split()[0] for row in rows[::4]] == ["mean_temperature_difference", "Spline,",
                                                     "exchanger_area"]
