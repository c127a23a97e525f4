"""Shared fixtures: the package from this checkout, the library under test, the worked cases.

The library is the one JQPROC_LIBRARY names (CTest sets it to the library it built), else the
one the package finds itself. JQHOST names the reference host; by default it is looked for
beside the library.
"""

import os
import sys
from pathlib import Path

import pytest

PYTHON_FOLDER = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(PYTHON_FOLDER))

import matplotlib  # noqa: E402

matplotlib.use("Agg")

import jqproc  # noqa: E402
from jqproc import _library  # noqa: E402

EXAMPLES = PYTHON_FOLDER.parent / "host" / "examples"


@pytest.fixture(scope="session")
def library_path() -> Path:
    return Path(jqproc.library().path)


@pytest.fixture(scope="session")
def jqhost(library_path: Path) -> Path:
    setting = os.environ.get("JQHOST")
    path = Path(setting) if setting else library_path.parent / (
        "jqhost.exe" if sys.platform == "win32" else "jqhost")
    if not path.is_file():
        if setting:
            pytest.fail(f"JQHOST names {path}, which does not exist")
        pytest.skip(f"no reference host beside the library ({path})")
    return path


@pytest.fixture
def no_library_calls(monkeypatch):
    """Fails a test that reaches the library: for arguments that must be refused before."""

    def refuse():
        raise AssertionError("the library was reached")

    monkeypatch.setattr(_library, "library", refuse)
    for module in ("_procedures", "_spline"):
        monkeypatch.setattr(f"jqproc.{module}.library", refuse)
