"""Finding and loading the built JqProc library, and the print handler it talks to.

The library is looked for, in this order, at the path in ``JQPROC_LIBRARY`` (and only there when
it is set), beside this package, and in the build tree of the checkout the package sits in. It
imports ``kumath`` from its own folder, so the two must stay side by side.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Union

from ._errors import LibraryNotFoundError

_WINDOWS = sys.platform == "win32"
LIBRARY_FILE = "JqProc.dll" if _WINDOWS else "JqProc.so"
ENVIRONMENT_VARIABLE = "JQPROC_LIBRARY"

_PACKAGE_FOLDER = Path(__file__).resolve().parent
# python/jqproc/ in a checkout: the build tree is two folders up.
_CHECKOUT = _PACKAGE_FOLDER.parent.parent
_BUILD_FOLDERS = ("windows",) if _WINDOWS else ("default",)


# The host-interface record: 32 bytes, little-endian, natural alignment.
class _InitializationData(ctypes.Structure):
    _fields_ = [
        ("version", ctypes.c_int32),
        ("padding", ctypes.c_int32),
        ("printHandler", ctypes.c_void_p),
        ("optionsHandler", ctypes.c_void_p),
        ("extra", ctypes.c_ssize_t),
    ]


assert ctypes.sizeof(_InitializationData) == 32

# The two operations of the host's print handler, each called with the object as first argument.
_PrintLine = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
_EndMessage = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32)


class _HandlerObject(ctypes.Structure):
    """A host object as the library sees it: one word, the address of its first operation."""

    _fields_ = [("table", ctypes.c_void_p)]


class _PrintHandler:
    """The library's print handler, laid by hand as a C++ compiler lays an abstract class.

    The library calls PrintLine through the first slot of the object's table and EndMessage
    through the second. In front of the slots a compiler keeps what the library never reads: the
    Itanium C++ ABI (Linux) the offset to the top of the object and the type information, two
    words; the Microsoft ABI (Windows) the complete-object locator, one word. The destructor is
    protected and not virtual, so it takes no slot.
    """

    def __init__(self) -> None:
        self.lines: List[str] = []
        # The ctypes callbacks, the table and the object must live as long as the library may
        # call them: they are held here, for the life of the loaded library.
        self._print_line = _PrintLine(self._on_line)
        self._end_message = _EndMessage(self._on_end)
        header = 1 if _WINDOWS else 2
        operations = (ctypes.c_void_p * (header + 2))()
        operations[header] = ctypes.cast(self._print_line, ctypes.c_void_p).value
        operations[header + 1] = ctypes.cast(self._end_message, ctypes.c_void_p).value
        self._operations = operations
        self.object = _HandlerObject(
            ctypes.addressof(operations) + header * ctypes.sizeof(ctypes.c_void_p))

    def _on_line(self, _self: Optional[int], line: Optional[bytes]) -> None:
        self.lines.append((line or b"").decode("utf-8", errors="replace"))

    def _on_end(self, _self: Optional[int], kind: int) -> None:
        """The end of a message: its lines are already collected, and the library's own
        messages are all of kind 0 (information)."""

    def take(self) -> Tuple[str, ...]:
        """The lines received since the last take."""
        if not self.lines:
            return ()
        lines = tuple(self.lines)
        self.lines.clear()
        return lines


# One print handler and one lock for every library the process loads: loading the same file
# again hands the library the same handler, and no two calls overlap (the library keeps
# module-level working storage, and the handler collects the lines of one call at a time).
_HANDLER = _PrintHandler()
_CALLS = threading.Lock()



class Library:
    """The loaded JqProc library with its exports resolved and this package's print handler."""

    def __init__(self, path: Union[str, os.PathLike]) -> None:
        self.path = str(path)
        self._dll = ctypes.CDLL(self.path)
        self.lmtd = self._procedure("VRK13_TLV_LMTD")
        self.capital = self._procedure("VRK13_SPHXCAPITAL")
        self.area = self._procedure("SU55IF_SPHXAREA")
        self.spline = self._procedure("SU55IF_SPSPLINE")
        initialize = self._dll.QZInitialize
        initialize.argtypes = [ctypes.POINTER(_InitializationData)]
        initialize.restype = ctypes.c_int32
        record = _InitializationData(1, 0, ctypes.addressof(_HANDLER.object), None, 0)
        if initialize(ctypes.byref(record)) != 1:
            raise OSError(f"{self.path}: QZInitialize refused the initialisation record")
        self.lock = _CALLS
        # Laid calls of the procedures whose slots are all scalars, reused by every call.
        self.calls: Dict[str, Any] = {}

    def _procedure(self, name: str) -> Callable[..., None]:
        # No argtypes: every argument is a ctypes array, a byref or None, passed as a pointer
        # as it is; converting each one on every call would double the cost of a call.
        function = getattr(self._dll, name)
        function.restype = None
        return function

    def take_lines(self) -> Tuple[str, ...]:
        """The message lines the library printed since the last take."""
        return _HANDLER.take()


_loaded: Optional[Library] = None
_loading = threading.Lock()


def candidates() -> List[Tuple[str, Path]]:
    """Where the library is looked for, in order, each with what names the place."""
    setting = os.environ.get(ENVIRONMENT_VARIABLE)
    if setting:
        return [(ENVIRONMENT_VARIABLE, Path(setting))]
    places = [("beside the package", _PACKAGE_FOLDER / LIBRARY_FILE)]
    if (_CHECKOUT / "CMakeLists.txt").is_file():  # the package runs from a checkout
        for folder in _BUILD_FOLDERS:
            places.append(("build tree", _CHECKOUT / "build" / folder / "bin" / LIBRARY_FILE))
    return places


def _load_first(places: Sequence[Tuple[str, Path]]) -> Library:
    tried = []
    for what, path in places:
        if not path.is_file():
            tried.append(f"{path} ({what}): no such file")
            continue
        try:
            return Library(path)
        except OSError as error:
            tried.append(f"{path} ({what}): {error}")
    looked = "\n  ".join(tried)
    hint = ("" if os.environ.get(ENVIRONMENT_VARIABLE) else
            f"\nBuild it (./dev test) or set {ENVIRONMENT_VARIABLE} to the path of {LIBRARY_FILE}.")
    raise LibraryNotFoundError(f"no {LIBRARY_FILE} could be loaded; looked at:\n  {looked}{hint}")


def load_library(path: Union[str, os.PathLike, None] = None) -> Library:
    """Loads JqProc, from `path` when given, else from the first place that has it.

    Later calls of the procedures use the library loaded last. Raises LibraryNotFoundError,
    naming every place tried and why each failed, when none loads.
    """
    global _loaded
    with _loading:
        if path is not None:
            _loaded = _load_first([("given path", Path(path))])
        else:
            _loaded = _load_first(candidates())
        return _loaded


def library() -> Library:
    """The loaded library, loaded on first use."""
    global _loaded
    if _loaded is None:
        with _loading:
            if _loaded is None:
                _loaded = _load_first(candidates())
    return _loaded
