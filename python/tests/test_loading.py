"""Where the package finds the library, what it says when none loads, and what it needs."""

import os
import shutil
import subprocess
import sys

import pytest

import jqproc
from conftest import PYTHON_FOLDER


def run_python(code, *, path, cwd, environment=None):
    """Runs `code` in a fresh interpreter that imports jqproc from the folder `path`."""
    env = {k: v for k, v in os.environ.items() if k not in ("JQPROC_LIBRARY", "PYTHONPATH")}
    env.update(environment or {})
    env["PYTHONPATH"] = str(path)
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=env, cwd=cwd)


def copy_package(folder):
    shutil.copytree(PYTHON_FOLDER / "jqproc", folder / "jqproc",
                    ignore=shutil.ignore_patterns("__pycache__", "*.so", "*.dll"))
    return folder / "jqproc"


def copy_library(library_path, folder):
    for name in (library_path.name, "kumath" + library_path.suffix):
        shutil.copy2(library_path.parent / name, folder / name)


def test_a_library_beside_the_package_is_found(tmp_path, library_path):
    package = copy_package(tmp_path)
    copy_library(library_path, package)
    run = run_python("import jqproc; print(jqproc.library().path); "
                     "print(jqproc.mean_temperature_difference(100, 10))",
                     path=tmp_path, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == [str(package / library_path.name), "39.2350882136675"]


def test_the_environment_variable_names_the_library(tmp_path, library_path):
    package = copy_package(tmp_path)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    copy_library(library_path, elsewhere)
    copy_library(library_path, package)  # not taken: the setting wins
    run = run_python("import jqproc; print(jqproc.library().path)", path=tmp_path,
                     cwd=tmp_path,
                     environment={"JQPROC_LIBRARY": str(elsewhere / library_path.name)})
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(elsewhere / library_path.name)


def test_the_checkout_build_tree_is_searched_after_the_package_folder(tmp_path):
    run = run_python("from jqproc import _library\n"
                     "for what, place in _library.candidates(): print(what, place, sep=': ')",
                     path=PYTHON_FOLDER, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    name = jqproc._library.LIBRARY_FILE
    assert run.stdout.splitlines() == [
        f"beside the package: {PYTHON_FOLDER / 'jqproc' / name}",
        f"build tree: {PYTHON_FOLDER.parent / 'build' / 'default' / 'bin' / name}",
    ]


def test_no_library_names_every_place_tried(tmp_path):
    copy_package(tmp_path)  # outside a checkout, no library beside it
    run = run_python("import jqproc\n"
                     "try:\n"
                     "    jqproc.mean_temperature_difference(100, 10)\n"
                     "except jqproc.LibraryNotFoundError as error:\n"
                     "    print(error)\n",
                     path=tmp_path, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    beside = tmp_path / "jqproc" / jqproc._library.LIBRARY_FILE
    assert run.stdout.splitlines() == [
        f"no {beside.name} could be loaded; looked at:",
        f"  {beside} (beside the package): no such file",
        f"Build it (./dev test) or set JQPROC_LIBRARY to the path of {beside.name}.",
    ]


@pytest.mark.parametrize("content", [None, b"not a shared library\n"])
def test_a_setting_that_does_not_load_is_reported(tmp_path, content):
    copy_package(tmp_path)
    target = tmp_path / "JqCore.so"
    if content is not None:
        target.write_bytes(content)
    run = run_python("import jqproc\n"
                     "try:\n"
                     "    jqproc.library()\n"
                     "except jqproc.LibraryNotFoundError as error:\n"
                     "    print(error)\n",
                     path=tmp_path, cwd=tmp_path, environment={"JQPROC_LIBRARY": str(target)})
    lines = run.stdout.splitlines()
    assert lines[0] == "no JqCore.so could be loaded; looked at:"
    assert lines[1].startswith(f"  {target} (JQPROC_LIBRARY): ")
    if content is None:
        assert lines[1].endswith("no such file")
    else:
        assert "no such file" not in lines[1]  # the loader's own reason
    assert len(lines) == 2  # the setting is the only place looked at


def test_load_library_reports_a_path_that_does_not_load(tmp_path):
    with pytest.raises(jqproc.LibraryNotFoundError, match="given path"):
        jqproc.load_library(tmp_path / "missing.so")
    assert jqproc.mean_temperature_difference(100, 10) == 39.2350882136675


def test_scalars_need_no_numpy(tmp_path):
    code = ("import sys; sys.modules['numpy'] = None\n"
            "import jqproc\n"
            "print(jqproc.mean_temperature_difference(100, 10))\n"
            "print(jqproc.Spline([4, 3, 2, 1, 0], [64, 27, 8, 1, 0])(0.5))\n"
            "try:\n"
            "    jqproc.mean_temperature_difference([100, 8], 10)\n"
            "except TypeError as error:\n"
            "    print(error)\n")
    run = run_python(code, path=PYTHON_FOLDER, cwd=tmp_path,
                     environment={"JQPROC_LIBRARY": jqproc.library().path})
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "39.2350882136675", "0.12500000000000067",
        "first: an array of values needs NumPy (python3-numpy); without it pass one number "
        "at a time"]


def test_plotting_without_matplotlib_says_what_is_missing(tmp_path):
    code = ("import sys\n"
            "sys.modules['matplotlib'] = sys.modules['matplotlib.pyplot'] = None\n"
            "import jqproc\n"
            "hot = jqproc.Stream([150, 50], [300, 100], 500)\n"
            "cold = jqproc.Stream([20, 120], [0, 200], 500)\n"
            "try:\n"
            "    jqproc.plot_tq(hot, cold, 100)\n"
            "except ImportError as error:\n"
            "    print(error)\n")
    run = run_python(code, path=PYTHON_FOLDER, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "plot_tq needs Matplotlib (Debian: python3-matplotlib)"


def test_a_library_without_the_entries_is_not_found(tmp_path, library_path):
    # kumath loads, but is no JqCore: reported like a file that does not load.
    other = library_path.parent / ("kumath" + library_path.suffix)
    with pytest.raises(jqproc.LibraryNotFoundError, match="lacks JqCoreVersion"):
        jqproc.load_library(other)
    jqproc.load_library(library_path)
    assert jqproc.mean_temperature_difference(100, 10) == 39.2350882136675
