"""The host's side of a procedure call: vectors laid once, called many times.

Input slots lie one after another from element 1 of the input vector (an array slot takes one
element per value), so the offset of a slot is one more than the elements before it. The size
vector holds the array lengths in slot order. Output slot k sits at element k.
"""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Callable, Dict, List, Optional, Sequence, Tuple

if TYPE_CHECKING:
    from ._vector import Sweep

from ._errors import JqProcError

REAL = "real"
INTEGER = "integer"
TEXT = "text"
ARRAY = "array"

TEXT_BYTES = 8

Slot = Tuple[str, object]


def text_slot(text: str, what: str) -> bytes:
    """The bytes of a text slot: at most eight characters, first in the lowest byte."""
    try:
        encoded = text.encode("ascii")
    except UnicodeEncodeError:
        raise ValueError(f"{what} must be plain ASCII text, got {text!r}") from None
    if len(encoded) > TEXT_BYTES:
        raise ValueError(
            f"{what} text too long: {text!r} has {len(encoded)} characters, at most "
            f"{TEXT_BYTES} fit in a slot")
    return encoded.ljust(TEXT_BYTES, b"\0")


class HostCall:
    """One procedure's vectors: input, offsets, sizes, outputs, status, work, derivatives.

    `slots` are (kind, value) in slot order; `sixteen` picks the 16-argument convention over
    the 14-argument one. `position(k)` is the 0-based element of slot k (1-based), where a new
    value goes between calls.
    """

    def __init__(self, function: Callable[..., None], sixteen: bool, slots: Sequence[Slot],
                 outputs: int, work: int = 0, derivatives: int = 0) -> None:
        elements = sum(len(value) if kind == ARRAY else 1  # type: ignore[arg-type]
                       for kind, value in slots)
        self._raw = (ctypes.c_uint64 * max(elements, 1))()
        self.reals = (ctypes.c_double * max(elements, 1)).from_buffer(self._raw)
        self._integers = (ctypes.c_int64 * max(elements, 1)).from_buffer(self._raw)
        self._positions: List[int] = []
        sizes: List[int] = []
        next_element = 0
        for kind, value in slots:
            self._positions.append(next_element)
            if kind == REAL:
                self.reals[next_element] = value  # type: ignore[assignment]
                next_element += 1
            elif kind == INTEGER:
                self._integers[next_element] = value  # type: ignore[assignment]
                next_element += 1
            elif kind == TEXT:
                self._integers[next_element] = int.from_bytes(value, "little")  # type: ignore
                next_element += 1
            else:
                for v in value:  # type: ignore[attr-defined]
                    self.reals[next_element] = v
                    next_element += 1
                sizes.append(len(value))  # type: ignore[arg-type]
        self.input_offsets = (ctypes.c_int64 * len(slots))(*(p + 1 for p in self._positions))
        self.sizes = (ctypes.c_int64 * max(len(sizes), 1))(*sizes)
        self.outputs = (ctypes.c_double * outputs)()
        self.output_offsets = (ctypes.c_int64 * outputs)(*range(1, outputs + 1))
        self.status = ctypes.c_int64(0)
        self.call_mode = ctypes.c_int64(0)
        self.work: Optional[ctypes.Array] = (ctypes.c_double * work)() if work else None
        self.work_length = ctypes.c_int64(work)
        self.derivatives: Optional[ctypes.Array] = (
            (ctypes.c_double * derivatives)() if derivatives else None)
        self.leading_dimension = ctypes.c_int64(1)
        self.function = function
        self.readers = [self._reader(k) for k in range(outputs)]
        status = ctypes.byref(self.status)
        call_mode = ctypes.byref(self.call_mode)
        if sixteen:
            self.arguments: Tuple[object, ...] = (
                call_mode, self.reals, None, self.outputs, None, self.input_offsets,
                self.output_offsets, None, None, None, None, None, None, None, None, status)
        else:
            self.arguments = (
                self.reals, self.sizes, self.outputs, None, self.input_offsets,
                self.output_offsets, status, None, self.work, ctypes.byref(self.work_length),
                self.derivatives, ctypes.byref(self.leading_dimension), None, call_mode)

    def _reader(self, index: int) -> Callable[[], float]:
        outputs = self.outputs
        return lambda: outputs[index]

    def position(self, slot: int) -> int:
        return self._positions[slot - 1]

    def set_integer(self, slot: int, value: int) -> None:
        self._integers[self._positions[slot - 1]] = value

    def call(self, call_mode: int) -> int:
        """Calls the procedure once on the vectors as they stand; returns the status."""
        self.call_mode.value = call_mode
        self.status.value = 0
        self.function(*self.arguments)
        return self.status.value

    def sweep(self, call_mode: int, sweep: "Sweep", slots: Dict[str, int],
              read: Sequence[Callable[[], float]]) -> Tuple[List[List[float]], List[int]]:
        """One call per element of `sweep`, its arguments written into their real slots.

        `slots` gives each argument's slot number; `read` the readers of what one call
        produced. Returns each reader's values and the statuses, in element order.
        """
        reals = self.reals
        for name, value in sweep.constant.items():
            reals[self._positions[slots[name] - 1]] = value
        if not sweep.varying:
            self.call_mode.value = call_mode
            self.function(*self.arguments)
            return [[reader()] for reader in read], [self.status.value]
        positions = [self.position(slots[name]) for name in sweep.varying]
        columns = list(sweep.varying.values())
        results: List[List[float]] = [[] for _ in read]
        appends = [r.append for r in results]
        statuses: List[int] = []
        status = self.status
        function = self.function
        arguments = self.arguments
        self.call_mode.value = call_mode
        if len(positions) == 1:
            position = positions[0]
            for value in columns[0]:
                reals[position] = value
                function(*arguments)
                statuses.append(status.value)
                for append, reader in zip(appends, read):
                    append(reader())
        else:
            for row in zip(*columns):
                for position, value in zip(positions, row):
                    reals[position] = value
                function(*arguments)
                statuses.append(status.value)
                for append, reader in zip(appends, read):
                    append(reader())
        return results, statuses


def check_statuses(statuses: Sequence[int], lines: Tuple[str, ...], procedure: str,
                   shape: Optional[Tuple[int, ...]]) -> None:
    """Raises JqProcError for the first element the library refused (status other than 1, 2)."""
    for index, status in enumerate(statuses):
        if status not in (1, 2):
            element = None
            if shape is not None:
                element = tuple(int(i) for i in _unravel(index, shape))
            raise JqProcError(status, lines, procedure, element)


def _unravel(index: int, shape: Tuple[int, ...]) -> List[int]:
    position = []
    for extent in reversed(shape):
        position.append(index % extent)
        index //= extent
    return list(reversed(position))
