"""The worked cases of the procedure reference, as the tests share them."""

import jqproc

# The worked exchanger: four zones cut by the hot points 120 and 60 and the cold point 60.
HOT = jqproc.Stream([150, 120, 60, 50], [400, 360, 140, 100], flow=1000)
COLD = jqproc.Stream([20, 60, 120], [0, 150, 200], flow=1500)
HOT_BANDS = jqproc.Bands([200, 100, 0], [1000, 800, 600])
COLD_BANDS = jqproc.Bands([0, 50, 100], [400, 500, 600])

# y = x³ at x = 4, 3, 2, 1, 0: a not-a-knot spline reproduces the cubic.
CUBIC_X = [4, 3, 2, 1, 0]
CUBIC_Y = [64, 27, 8, 1, 0]
