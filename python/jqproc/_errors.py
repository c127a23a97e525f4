"""What the package raises and warns with."""

from __future__ import annotations

from typing import Iterable, Optional, Tuple

STATUS_MEANINGS = {
    1: "done",
    2: "done with a warning",
    4: "refused or failed",
}


class JqProcError(RuntimeError):
    """A call the library refused: its status and the message lines it printed during the call.

    Attributes:
        status: the library's result code (4: refused or failed).
        lines: the library's message lines of the call, in order; empty when it printed none.
        procedure: the export that refused.
        element: in a call over arrays, the index of the first element refused; else None.
    """

    def __init__(self, status: int, lines: Iterable[str] = (), procedure: str = "",
                 element: Optional[Tuple[int, ...]] = None) -> None:
        self.status = int(status)
        self.lines: Tuple[str, ...] = tuple(lines)
        self.procedure = procedure
        self.element = element
        meaning = STATUS_MEANINGS.get(self.status, "not a status the library gives")
        text = f"status {self.status} ({meaning})"
        if procedure:
            text = f"{procedure}: {text}"
        if element is not None:
            text += f" at element {element}"
        if self.lines:
            text += "\n" + "\n".join(self.lines)
        super().__init__(text)


class JqProcWarning(UserWarning):
    """A call the library carried out with a warning (status 2)."""


class LibraryNotFoundError(OSError):
    """No JqProc library could be loaded; the message names every place tried."""
