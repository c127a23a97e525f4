"""A first study of an exchanger, cell by cell as in a notebook.

Sizes the worked exchanger of the procedure reference, sweeps its overall coefficient, prices
every design, fits a spline through the cost curve and draws the T–Q diagram.

    python3 examples/exchanger_study.py [OUTPUT_FOLDER]

writes tq_diagram.png and cost_sweep.png into OUTPUT_FOLDER (by default the current folder).
Units: duty MJ/h, flows kg/h, enthalpies kJ/kg, temperatures °C, coefficients W/(m² K), m².
"""

# %% Setup
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # files only, no window
import matplotlib.pyplot as plt
import numpy as np

import jqproc

output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path.cwd()
output.mkdir(parents=True, exist_ok=True)

# %% The exchanger: an oil cooled from 150 to 50 °C heats a process stream from 20 to 120 °C.
hot = jqproc.Stream([150, 120, 60, 50], [400, 360, 140, 100], flow=1000)
cold = jqproc.Stream([20, 60, 120], [0, 150, 200], flow=1500)
duty = 300

sized = jqproc.exchanger_area(hot, cold, duty, coefficient=500, min_correction_factor=0.8)
print(f"area {sized.area!r} m², {sized.shells!r} shells")

# %% How the area depends on the overall coefficient: one call per value.
coefficients = np.linspace(200, 1200, 11)
sweep = jqproc.exchanger_area(hot, cold, duty, coefficient=coefficients)
for u, area, shells in zip(coefficients, sweep.area, sweep.shells):
    print(f"U {u:6.0f} W/(m² K): {area:8.4f} m², {shells:.4f} shells")

# %% What each design costs by the area law.
priced = jqproc.capital_cost(area=sweep.area, shells=sweep.shells, cost_coefficient=1000,
                             cost_exponent=0.6)
print("costs", np.array2string(priced.cost, precision=6))

# %% A spline through cost against coefficient: how fast the cost falls at U = 500.
cost_curve = jqproc.Spline(coefficients, priced.cost, method="Hermite")
at_500 = cost_curve.evaluate(500)
print(f"cost at U 500: {at_500.value:.6f}, slope {at_500.slope:.3e} per W/(m² K)")

# %% The T–Q diagram, and the sweep.
ax = jqproc.plot_tq(hot, cold, duty, title=f"worked exchanger: {sized.area:.3f} m²")
ax.figure.savefig(output / "tq_diagram.png", dpi=120, bbox_inches="tight")

figure, (left, right) = plt.subplots(1, 2, figsize=(10, 4))
left.plot(coefficients, sweep.area, marker="o")
left.set_xlabel("overall coefficient U (W/(m² K))")
left.set_ylabel("area (m²)")
fine = np.linspace(coefficients[0], coefficients[-1], 200)
right.plot(coefficients, priced.cost, "o", label="priced designs")
right.plot(fine, cost_curve(fine), label="Hermite spline")
right.set_xlabel("overall coefficient U (W/(m² K))")
right.set_ylabel("capital cost")
right.legend(frameon=False)
figure.tight_layout()
figure.savefig(output / "cost_sweep.png", dpi=120)
print("wrote", output / "tq_diagram.png", "and", output / "cost_sweep.png")
