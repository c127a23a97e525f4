"""`pip install` of the package into a virtual environment, with no network."""

import os
import shutil
import subprocess
import sys

import jqproc
from conftest import PYTHON_FOLDER


def test_pip_installs_the_package_with_the_library_beside_it(tmp_path, library_path):
    # A copy of the package's folder, so the build leaves nothing in the checkout, and the
    # library copied into it as the README says, so it is installed beside the package.
    source = tmp_path / "source"
    shutil.copytree(PYTHON_FOLDER, source, ignore=shutil.ignore_patterns(
        "__pycache__", "build", "*.egg-info", "*.so", "*.dll"))
    for name in (library_path.name, "kumath" + library_path.suffix):
        shutil.copy2(library_path.parent / name, source / "jqproc" / name)
    environment = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(environment)],
                   check=True)
    python = environment / "bin" / "python"
    env = {k: v for k, v in os.environ.items()
           if k not in ("JQPROC_LIBRARY", "PYTHONPATH", "PIP_FIND_LINKS")}
    env["PIP_NO_INDEX"] = "1"  # no network: everything the build needs is on the machine
    install = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation",
                              str(source)], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert install.returncode == 0, install.stdout + install.stderr
    run = subprocess.run([str(python), "-c", "import jqproc; print(jqproc.__file__); "
                          "print(jqproc.library().path); "
                          "print(jqproc.mean_temperature_difference(100, 10))"],
                         capture_output=True, text=True, env=env, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    installed, loaded, mean = run.stdout.split()
    site = environment / "lib"
    assert installed.startswith(str(site)) and installed.endswith("jqproc/__init__.py")
    assert loaded == os.path.join(os.path.dirname(installed), library_path.name)
    assert mean == repr(jqproc.mean_temperature_difference(100, 10))
    # Typed: the marker file is installed with the package.
    assert os.path.isfile(os.path.join(os.path.dirname(installed), "py.typed"))
