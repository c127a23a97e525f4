"""The package's own build backend: writes the jqproc wheel with the shared libraries inside.

Standard library only, so `pip install ./python` works with any Python 3.9 or later, in a
virtual environment or not, with no network and no build tool from an index. pip reaches it
through `build-backend` and `backend-path` in pyproject.toml.

The wheel holds the package's Python files and the libraries it loads from its own folder
(`LIBRARIES`, as `.so` files on Linux, `.dll` on Windows), tagged `py3-none-<platform>`: the
Python code runs on every interpreter, the libraries on one platform. They come from, in this
order:

1. the folder `JQPROC_WHEEL_LIBRARIES` names, for the platform `JQPROC_WHEEL_PLATFORM` names
   (default: this machine's), which is how `./dev wheel` packs the Windows cross build;
2. a build with CMake of the checkout the package sits in, into `build/wheel` (Release, no
   tests), when CMake is on the path;
3. the first build tree of the checkout (`build/release`, `build/default`, `build/ci`) that holds
   them all.
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

PYTHON_FOLDER = Path(__file__).resolve().parent.parent
CHECKOUT = PYTHON_FOLDER.parent
PACKAGE = "jqproc"

# The shared libraries the wheel holds, by file name without suffix: the C API the package loads
# and the sibling library both procedure libraries import at load time, and the procedure library
# a modelling host loads, for a script that hands it to one.
LIBRARIES = ("JqCore", "kumath", "JqProc")
BUILD_TREES = ("release", "default", "ci")


class BuildError(RuntimeError):
    """The wheel cannot be built: says what is missing."""


# --- pyproject.toml, read without tomllib (Python 3.11+) ----------------------------------------

def _read_project() -> Dict[str, object]:
    """The [project] table: name, version, description, requires-python, optional dependencies."""
    text = (PYTHON_FOLDER / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib  # type: ignore[import-not-found]
    except ImportError:
        return _parse_simple_toml(text).get("project", {})  # type: ignore[return-value]
    return tomllib.loads(text).get("project", {})


def _parse_simple_toml(text: str) -> Dict[str, Dict[str, object]]:
    """The subset of TOML pyproject.toml uses: [tables], `key = "text"` and `key = ["a", "b"]`."""
    tables: Dict[str, Dict[str, object]] = {}
    table: Dict[str, object] = tables.setdefault("", {})
    pending: Optional[Tuple[str, str]] = None  # an array that spans lines: key, text so far
    for raw in text.splitlines():
        line = raw.strip()
        if pending:
            key, so_far = pending
            so_far += " " + line
            if "]" in line:
                table[key] = re.findall(r'"([^"]*)"', so_far)
                pending = None
            else:
                pending = (key, so_far)
            continue
        if not line or line.startswith("#"):
            continue
        header = re.fullmatch(r"\[([^\]]+)\]", line)
        if header:
            parts = header.group(1).strip().split(".", 1)
            table = tables.setdefault(parts[0], {})
            if len(parts) == 2:
                table = table.setdefault(parts[1], {})  # type: ignore[assignment]
            continue
        match = re.fullmatch(r'"?([A-Za-z0-9_.-]+)"?\s*=\s*(.*)', line)
        if not match:
            continue
        key, value = match.group(1), match.group(2).strip()
        if value.startswith('"'):
            table[key] = value[1:value.index('"', 1)]
        elif value.startswith("["):
            if "]" in value:
                table[key] = re.findall(r'"([^"]*)"', value)
            else:
                pending = (key, value)
    return tables


def _metadata(project: Dict[str, object]) -> str:
    lines = ["Metadata-Version: 2.1",
             f"Name: {project['name']}",
             f"Version: {project['version']}"]
    if project.get("description"):
        lines.append(f"Summary: {project['description']}")
    if project.get("requires-python"):
        lines.append(f"Requires-Python: {project['requires-python']}")
    for extra, requirements in sorted(dict(project.get("optional-dependencies", {})).items()):
        lines.append(f"Provides-Extra: {extra}")
        for requirement in requirements:
            lines.append(f'Requires-Dist: {requirement}; extra == "{extra}"')
    readme = PYTHON_FOLDER / str(project.get("readme", "README.md"))
    if readme.is_file():
        lines.append("Description-Content-Type: text/markdown")
        return "\n".join(lines) + "\n\n" + readme.read_text(encoding="utf-8")
    return "\n".join(lines) + "\n"


# --- the libraries ---------------------------------------------------------------------------

def _this_platform() -> str:
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def _suffix(platform: str) -> str:
    return ".dll" if platform.startswith("win") else ".so"


def _complete(folder: Path, suffix: str) -> bool:
    return all((folder / (name + suffix)).is_file() for name in LIBRARIES)


def _build_with_cmake(log: List[str]) -> Optional[Path]:
    """Builds the libraries into build/wheel; None when this is no checkout or CMake is absent."""
    cmake = shutil.which("cmake")
    if cmake is None or not (CHECKOUT / "CMakeLists.txt").is_file():
        log.append("no CMake build: " + ("cmake is not on the path" if cmake is None
                                         else f"{CHECKOUT} holds no CMakeLists.txt"))
        return None
    tree = CHECKOUT / "build" / "wheel"
    configure = [cmake, "-S", str(CHECKOUT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                 "-DJQ_BUILD_TESTS=OFF"]
    if shutil.which("ninja") and not (tree / "CMakeCache.txt").is_file():
        configure += ["-G", "Ninja"]
    build = [cmake, "--build", str(tree), "--target", *LIBRARIES]
    for command in (configure, build):
        # The build's own output goes to pip's log (shown with pip -v), not into the wheel.
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(done.stdout, file=sys.stderr)
        if done.returncode != 0:
            raise BuildError(f"{' '.join(command)} failed:\n{done.stdout[-3000:]}")
    return tree / "bin"


def find_libraries(log: Optional[List[str]] = None) -> Tuple[Path, str]:
    """The folder that holds the libraries, and the platform tag they are for."""
    log = [] if log is None else log
    given = os.environ.get("JQPROC_WHEEL_LIBRARIES")
    platform = os.environ.get("JQPROC_WHEEL_PLATFORM") or _this_platform()
    suffix = _suffix(platform)
    if given:
        folder = Path(given)
        if not _complete(folder, suffix):
            raise BuildError(f"JQPROC_WHEEL_LIBRARIES names {folder}, which lacks one of "
                             + ", ".join(name + suffix for name in LIBRARIES))
        return folder, platform
    built = _build_with_cmake(log)
    if built is not None and _complete(built, suffix):
        return built, platform
    for name in BUILD_TREES:
        folder = CHECKOUT / "build" / name / "bin"
        if _complete(folder, suffix):
            return folder, platform
        log.append(f"{folder}: not all of the libraries")
    raise BuildError("no JqCore libraries to put into the wheel: " + "; ".join(log)
                     + ". Build them (./dev test) or name their folder in JQPROC_WHEEL_LIBRARIES.")


# --- the wheel -------------------------------------------------------------------------------

def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _package_files() -> List[Path]:
    folder = PYTHON_FOLDER / PACKAGE
    return sorted(p for p in folder.iterdir()
                  if p.is_file() and (p.suffix == ".py" or p.name == "py.typed"))


def wheel_name(project: Dict[str, object], platform: str) -> str:
    return f"{project['name']}-{project['version']}-py3-none-{platform}.whl"


def _write_wheel(directory: Path, libraries: Path, platform: str) -> str:
    project = _read_project()
    name = wheel_name(project, platform)
    info = f"{project['name']}-{project['version']}.dist-info"
    files: List[Tuple[str, bytes]] = []
    for path in _package_files():
        files.append((f"{PACKAGE}/{path.name}", path.read_bytes()))
    suffix = _suffix(platform)
    for library in LIBRARIES:
        files.append((f"{PACKAGE}/{library}{suffix}", (libraries / (library + suffix)).read_bytes()))
    files.append((f"{info}/METADATA", _metadata(project).encode("utf-8")))
    files.append((f"{info}/WHEEL", (
        "Wheel-Version: 1.0\nGenerator: jqproc_build\nRoot-Is-Purelib: false\n"
        f"Tag: py3-none-{platform}\n").encode()))
    files.append((f"{info}/top_level.txt", f"{PACKAGE}\n".encode()))
    record = [_record_line(n, d) for n, d in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode()))
    directory.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(directory / name, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
        for member, data in files:
            entry = zipfile.ZipInfo(member, date_time=(2020, 1, 1, 0, 0, 0))
            # Read and execute for everyone, write for the owner: the libraries load from it.
            entry.external_attr = (0o755 if member.endswith((".so", ".dll")) else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    return name


# --- the hooks pip calls ---------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    libraries, platform = find_libraries()
    return _write_wheel(Path(wheel_directory), libraries, platform)


def build_sdist(sdist_directory, config_settings=None):
    raise BuildError("jqproc is installed from a checkout or a wheel; it has no source archive "
                     "of its own (the libraries are built from the whole checkout)")
