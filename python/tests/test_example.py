"""The example study runs as a script and writes its pictures."""

import os
import subprocess
import sys

import jqproc
from conftest import PYTHON_FOLDER

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def test_the_exchanger_study_runs_and_writes_its_plots(tmp_path):
    env = dict(os.environ, PYTHONPATH=str(PYTHON_FOLDER), PYTHONDONTWRITEBYTECODE="1",
               JQPROC_LIBRARY=jqproc.library().path, MPLBACKEND="Agg")
    run = subprocess.run([sys.executable, str(PYTHON_FOLDER / "examples" / "exchanger_study.py"),
                          str(tmp_path / "out")], capture_output=True, text=True, env=env,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "area 5.548088357235367 m², 3.9948448176928326 shells"
    assert "U    500 W/(m² K):   5.5481 m², 3.9948 shells" in lines
    for name in ("tq_diagram.png", "cost_sweep.png"):
        picture = tmp_path / "out" / name
        assert picture.read_bytes()[:8] == PNG_SIGNATURE, name
        assert picture.stat().st_size > 10000, name
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out"]  # nothing else written
