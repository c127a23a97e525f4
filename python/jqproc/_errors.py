"""What the package raises and warns with."""

from __future__ import annotations

from typing import Any, Iterable, Optional, Tuple

STATUS_MEANINGS = {
    1: "done",
    2: "done with a warning",
    4: "refused or failed",
}


class JqProcError(RuntimeError):
    """A call the library refused: its status and the reason.

    Attributes:
        status: the library's result code (4: refused).
        lines: message lines of the call, in order; empty (the library prints none).
        procedure: the function that was refused.
        element: in a call over arrays, the index of the first element refused; else None.
        reason: why, in words: "the cold curve has fewer than 2 points", ...; "" when unknown.
        findings: for an exchanger, the library's findings on its input.
    """

    def __init__(self, status: int, lines: Iterable[str] = (), procedure: str = "",
                 element: Optional[Tuple[int, ...]] = None, reason: str = "",
                 findings: Tuple[Any, ...] = ()) -> None:
        self.status = int(status)
        self.lines: Tuple[str, ...] = tuple(lines)
        self.procedure = procedure
        self.element = element
        self.reason = reason
        self.findings = tuple(findings)
        meaning = STATUS_MEANINGS.get(self.status, "not a status the library gives")
        text = f"status {self.status} ({meaning})"
        if procedure:
            text = f"{procedure}: {text}"
        if element is not None:
            text += f" at element {element}"
        if reason:
            text += f": {reason}"
        if self.lines:
            text += "\n" + "\n".join(self.lines)
        super().__init__(text)


class JqProcWarning(UserWarning):
    """A call the library carried out with a warning: a spline beyond its last knot, or a
    finding on an exchanger's sizing."""


class LibraryNotFoundError(OSError):
    """No JqProc library could be loaded; the message names every place tried."""
