"""Scalars and NumPy arrays as arguments: broadcasting, and one batch call for them all."""

from __future__ import annotations

import math
import numbers
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

try:
    import numpy as np
except ImportError:  # NumPy is optional: scalar calls work without it
    np = None  # type: ignore[assignment]

# An argument: a number, or numbers that broadcast (a NumPy array or a sequence). A result: a
# float (a status an int) for numbers given, an array of the broadcast shape for arrays.
if np is not None:
    ArrayLike = Union[float, Sequence[float], np.ndarray]
    Reals = Union[float, np.ndarray]
    Statuses = Union[int, np.ndarray]
else:
    ArrayLike = Union[float, Sequence[float]]  # type: ignore[misc]
    Reals = float  # type: ignore[misc]
    Statuses = int  # type: ignore[misc]


def is_scalar(value: Any) -> bool:
    if isinstance(value, numbers.Real):
        return True
    return np is not None and isinstance(value, np.ndarray) and value.ndim == 0


def real(value: Any, what: str) -> float:
    """A scalar argument as a double; ValueError for what is not a real number."""
    if isinstance(value, bool) or not is_scalar(value):
        raise ValueError(f"{what} must be a real number, got {value!r}")
    return float(value)


class Sweep:
    """Named arguments broadcast together, laid out for the library's batch entries.

    `shape` is None when every argument is a scalar; otherwise the broadcast shape, and
    `varying` names the arguments that change from element to element, each with its values
    as one contiguous float64 array in element order. `constant` holds every other argument as
    one float.
    """

    def __init__(self, arguments: Dict[str, Any]) -> None:
        self.shape: Optional[Tuple[int, ...]] = None
        self.size = 1
        self.constant: Dict[str, float] = {}
        self.varying: Dict[str, Any] = {}
        arrays: Dict[str, Any] = {}
        for name, value in arguments.items():
            kind = type(value)
            if kind is float or kind is int:  # the common case, ahead of the general tests
                self.constant[name] = float(value)
                continue
            if isinstance(value, (bool, str, bytes, dict)):
                raise ValueError(f"{name} must be a real number, got {value!r}")
            if is_scalar(value):
                self.constant[name] = float(value)
            else:
                arrays[name] = value
        if not arrays:
            return
        if np is None:
            raise TypeError(
                f"{', '.join(arrays)}: an array of values needs NumPy (python3-numpy); "
                "without it pass one number at a time")
        converted = {}
        for name, value in arrays.items():
            array = np.asarray(value)
            # Integers and reals only: NumPy would read text as numbers and truth values as 0, 1.
            if array.dtype.kind not in "iuf":
                raise ValueError(f"{name} must be real numbers, got {value!r}")
            converted[name] = array.astype(np.float64, copy=False)
        try:
            broadcast = np.broadcast_arrays(*converted.values())
        except ValueError:
            shapes = ", ".join(f"{n} {a.shape}" for n, a in converted.items())
            raise ValueError(f"arguments of shapes that do not broadcast: {shapes}") from None
        self.shape = broadcast[0].shape
        self.size = broadcast[0].size
        for name, array in zip(converted, broadcast):
            self.varying[name] = np.ascontiguousarray(array).reshape(-1)

    def values(self, name: str) -> Any:
        """Every element's value of `name`: an array, or a list of the one value."""
        if name in self.varying:
            return self.varying[name]
        return [self.constant[name]] * self.size

    def any_nan(self, name: str) -> bool:
        if name in self.varying:
            return bool(np.isnan(self.varying[name]).any())
        return math.isnan(self.constant[name])

    def result(self, values: Any) -> Reals:
        """Per-element results in the sweep's shape (a float when every argument was one)."""
        if self.shape is None:
            return float(values[0])
        return np.asarray(values, dtype=np.float64).reshape(self.shape)

    def statuses(self, values: Any) -> Statuses:
        if self.shape is None:
            return int(values[0])
        return np.asarray(values, dtype=np.int64).reshape(self.shape)
