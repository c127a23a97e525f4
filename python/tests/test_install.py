"""The package as a user installs it: a wheel with the libraries inside, built by the package's
own backend with no network, installed into fresh virtual environments of Debian's interpreter
and of any other Python 3 on the path, and used away from the checkout."""

import os
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

import jqproc
from conftest import PYTHON_FOLDER

EXAMPLE_STUDY = PYTHON_FOLDER / "examples" / "exchanger_study.py"
DEBIAN_PYTHON = Path("/usr/bin/python3")


def _offline_environment(library_path: Path) -> dict:
    """No index, no path into the checkout, and the libraries of the build under test."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("JQPROC_LIBRARY", "PYTHONPATH", "PIP_FIND_LINKS")}
    env["PIP_NO_INDEX"] = "1"
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    env["JQPROC_WHEEL_LIBRARIES"] = str(library_path.parent)
    return env


def _interpreters():
    """Debian's Python, then every other Python 3 on the path (by the file it resolves to)."""
    found = []
    seen = set()
    candidates = [DEBIAN_PYTHON] if DEBIAN_PYTHON.is_file() else []
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        candidates.append(Path(folder) / "python3")
    for candidate in candidates:
        if not candidate.is_file():
            continue
        real = candidate.resolve()
        if real in seen:
            continue
        seen.add(real)
        found.append(candidate)
    return found


def _venv(interpreter: Path, folder: Path, system_site: bool) -> Path:
    command = [str(interpreter), "-m", "venv", str(folder)]
    if system_site:
        command.insert(3, "--system-site-packages")
    made = subprocess.run(command, capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip(f"{interpreter} cannot make a virtual environment: {made.stderr.strip()}")
    return folder / ("Scripts" if sys.platform == "win32" else "bin") / "python"


@pytest.fixture(scope="module")
def wheel(tmp_path_factory, library_path):
    folder = tmp_path_factory.mktemp("wheel")
    built = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-deps", "-w", str(folder),
                            str(PYTHON_FOLDER)], capture_output=True, text=True,
                           env=_offline_environment(library_path))
    assert built.returncode == 0, built.stdout + built.stderr
    (path,) = folder.glob("*.whl")
    return path


def test_the_wheel_holds_the_package_and_its_libraries(wheel, library_path):
    assert wheel.name == f"jqproc-{jqproc.__version__}-py3-none-linux_x86_64.whl"
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        record = archive.read(f"jqproc-{jqproc.__version__}.dist-info/RECORD").decode()
        assert archive.read("jqproc/JqCore.so") == library_path.read_bytes()
    for name in ("jqproc/__init__.py", "jqproc/py.typed", "jqproc/JqCore.so", "jqproc/kumath.so",
                 "jqproc/JqProc.so"):
        assert name in names
    assert not any(name.endswith(".dll") for name in names)
    # Every file is in the record, with its hash.
    recorded = {line.split(",")[0] for line in record.splitlines()}
    assert recorded == names


@pytest.mark.parametrize("interpreter", _interpreters(), ids=str)
def test_the_wheel_installs_and_runs_away_from_the_checkout(tmp_path, wheel, library_path,
                                                            interpreter):
    # Debian's interpreter sees Debian's NumPy and Matplotlib, and runs the example study;
    # another one has only its own standard library, and sizes, prices and fits.
    debian = interpreter.resolve() == DEBIAN_PYTHON.resolve()
    python = _venv(interpreter, tmp_path / "venv", system_site=debian)
    env = _offline_environment(library_path)
    install = subprocess.run([str(python), "-m", "pip", "install", str(wheel)],
                             capture_output=True, text=True, env=env, cwd=tmp_path)
    assert install.returncode == 0, install.stdout + install.stderr
    where = subprocess.run([str(python), "-c", "import jqproc; print(jqproc.__file__); "
                            "print(jqproc.library().path)"],
                           capture_output=True, text=True, env=env, cwd=tmp_path)
    assert where.returncode == 0, where.stderr
    installed, loaded = where.stdout.split()
    assert installed.startswith(str(tmp_path / "venv"))
    assert loaded == os.path.join(os.path.dirname(installed), "JqCore.so")
    if debian:
        study = subprocess.run([str(python), str(EXAMPLE_STUDY), str(tmp_path / "study")],
                               capture_output=True, text=True, env=env, cwd=tmp_path)
        assert study.returncode == 0, study.stdout + study.stderr
        assert (tmp_path / "study" / "tq_diagram.png").is_file()
        return
    smoke = subprocess.run([str(python), "-c", (
        "import jqproc\n"
        "hot = jqproc.Stream([150, 120, 60, 50], [400, 360, 140, 100], flow=1000)\n"
        "cold = jqproc.Stream([20, 60, 120], [0, 150, 200], flow=1500)\n"
        "sized = jqproc.exchanger_area(hot, cold, duty=300, coefficient=500)\n"
        "priced = jqproc.capital_cost(area=sized.area, shells=sized.shells,\n"
        "                             cost_coefficient=1000, cost_exponent=0.6)\n"
        "spline = jqproc.Spline([0, 1, 2, 3], [0, 1, 8, 27])\n"
        "print(repr(sized.area), repr(priced.cost), repr(spline(1.5)))\n")],
        capture_output=True, text=True, env=env, cwd=tmp_path)
    assert smoke.returncode == 0, smoke.stderr
    hot = jqproc.Stream([150, 120, 60, 50], [400, 360, 140, 100], flow=1000)
    cold = jqproc.Stream([20, 60, 120], [0, 150, 200], flow=1500)
    assert smoke.stdout.split()[0] == repr(jqproc.exchanger_area(hot, cold, duty=300,
                                                                 coefficient=500).area)


def test_pip_installs_the_checkout_with_no_flags(tmp_path, library_path):
    python = _venv(Path(sys.executable), tmp_path / "venv", system_site=False)
    env = _offline_environment(library_path)
    install = subprocess.run([str(python), "-m", "pip", "install", str(PYTHON_FOLDER)],
                             capture_output=True, text=True, env=env, cwd=tmp_path)
    assert install.returncode == 0, install.stdout + install.stderr
    run = subprocess.run([str(python), "-c", "import jqproc; "
                          "print(repr(jqproc.mean_temperature_difference(100, 10)))"],
                         capture_output=True, text=True, env=env, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == repr(jqproc.mean_temperature_difference(100, 10))
