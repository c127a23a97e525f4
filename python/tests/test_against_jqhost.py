"""Every example case the package can express gives the reference host's results to the bit."""

import json
import struct
import subprocess

import pytest

import jqproc
from conftest import EXAMPLES


def bits(value):
    return struct.pack("<d", value)


def host_report(jqhost, case, *options):
    run = subprocess.run([str(jqhost), "--json", *options, str(EXAMPLES / case)],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def output(call, name):
    value = call["outputs"][name]
    return value["value"] if isinstance(value, dict) else value


def area_from_case(inputs):
    hot = jqproc.Stream(inputs["hotTemperature"], inputs["hotEnthalpy"], inputs["hotFlow"],
                        inlet=inputs["hotInletTemperature"],
                        outlet=inputs["hotOutletTemperature"])
    cold = jqproc.Stream(inputs["coldTemperature"], inputs["coldEnthalpy"], inputs["coldFlow"],
                         inlet=inputs["coldInletTemperature"],
                         outlet=inputs["coldOutletTemperature"])
    if inputs["coefficientSource"] == 1:
        options = dict(bands=((inputs["hotBandTemperature"], inputs["hotCoefficient"]),
                              (inputs["coldBandTemperature"], inputs["coldCoefficient"])))
    else:
        options = dict(coefficient=inputs["overallCoefficient"])
    sized = jqproc.exchanger_area(hot, cold, inputs["heatDuty"],
                                  min_correction_factor=inputs["minCorrectionFactor"],
                                  max_shell_area=inputs["maxShellArea"], **options)
    return sized


def same_views(sized, call):
    """The package's zone table, pinch and findings are jqhost's, to the bit."""
    view = call["zones"]
    assert len(sized.zones) == len(view["zones"])
    for ours, theirs in zip(sized.zones, view["zones"]):
        for name, key in (("duty", "duty"), ("cold_start", "coldStart"),
                          ("hot_start", "hotStart"), ("cold_end", "coldEnd"),
                          ("hot_end", "hotEnd"), ("mean_difference", "meanDifference"),
                          ("area", "area")):
            assert bits(getattr(ours, name)) == bits(theirs[key]), name
    assert bits(sized.summed_area) == bits(view["summedArea"])
    assert bits(sized.shell_stage.F) == bits(view["F"])
    assert bits(sized.whole_shells.F) == bits(view["wholeShells"]["F"])
    assert bits(sized.whole_shells.exchanger_area) == bits(view["wholeShells"]["exchangerArea"])
    assert bits(sized.pinch.approach) == bits(view["pinch"]["approach"])
    assert bits(sized.pinch.duty) == bits(view["pinch"]["duty"])
    assert [f.kind for f in sized.findings] == [w["kind"] for w in call["warnings"]]


@pytest.mark.parametrize("case", ["area_given_coefficient.json", "area_band_tables.json",
                                  "area_parallel_shells.json"])
def test_area_cases(jqhost, case):
    inputs = json.loads((EXAMPLES / case).read_text())["inputs"]
    call = host_report(jqhost, case, "--zones")["calls"][0]
    sized = area_from_case(inputs)
    assert bits(sized.area) == bits(output(call, "exchangerArea"))
    assert bits(sized.shells) == bits(output(call, "totalShells"))
    same_views(sized, call)


@pytest.mark.parametrize("change", [
    # A hot point 5e-6 K above the outlet: inside the zone analysis' window, no zone of its own.
    dict(hotTemperature=[150, 120, 60, 50.000005, 50], hotEnthalpy=[400, 360, 140, 100.000005,
                                                                     100]),
    # An impossible coefficient and an internal cross: findings on both sides alike.
    dict(overallCoefficient=-400),
    dict(coldTemperature=[20, 100, 120], coldEnthalpy=[0, 20, 200]),
], ids=["point inside the window", "negative coefficient", "internal cross"])
def test_views_agree_with_jqhost(jqhost, tmp_path, change):
    case = json.loads((EXAMPLES / "area_given_coefficient.json").read_text())
    case["inputs"].update(change)
    path = tmp_path / "case.json"
    path.write_text(json.dumps(case))
    call = host_report(jqhost, path, "--zones")["calls"][0]
    sized = area_from_case(case["inputs"])
    same_views(sized, call)
    diagram = jqproc.tq_diagram(
        jqproc.Stream(case["inputs"]["hotTemperature"], case["inputs"]["hotEnthalpy"],
                      case["inputs"]["hotFlow"], inlet=case["inputs"]["hotInletTemperature"],
                      outlet=case["inputs"]["hotOutletTemperature"]),
        jqproc.Stream(case["inputs"]["coldTemperature"], case["inputs"]["coldEnthalpy"],
                      case["inputs"]["coldFlow"], inlet=case["inputs"]["coldInletTemperature"],
                      outlet=case["inputs"]["coldOutletTemperature"]),
        case["inputs"]["heatDuty"])
    assert len(diagram.zone_boundaries) == len(call["zones"]["zones"]) - 1


@pytest.mark.parametrize("case", ["capital_area_law.json", "capital_duty_law.json"])
def test_capital_cases(jqhost, case):
    inputs = json.loads((EXAMPLES / case).read_text())["inputs"]
    call = host_report(jqhost, case)["calls"][0]
    law = {1: "area", 3: "duty"}[inputs["costLaw"]]
    basis = {1: "total", 2: "incremental"}[inputs["areaBasis"]]
    arguments = dict(area=inputs["area"], shells=inputs["shells"], law=law, basis=basis,
                     cost_coefficient=inputs["costCoefficient"],
                     cost_exponent=inputs["costExponent"])
    if law == "duty":
        arguments.update(duty=inputs["duty"], fixed_cost=inputs["fixedCost"])
    if basis == "incremental":
        arguments.update(base_area=inputs["baseArea"], base_shells=inputs["baseShells"])
    priced = jqproc.capital_cost(**arguments)
    assert bits(priced.cost) == bits(output(call, "capitalCost"))
    assert bits(priced.costed_area) == bits(output(call, "costedArea"))


def test_lmtd_case(jqhost):
    inputs = json.loads((EXAMPLES / "lmtd.json").read_text())["inputs"]
    call = host_report(jqhost, "lmtd.json")["calls"][0]
    mean = jqproc.mean_temperature_difference(inputs["firstDifference"],
                                              inputs["secondDifference"])
    assert bits(mean) == bits(output(call, "meanDifference"))


def test_spline_case(jqhost):
    case = json.loads((EXAMPLES / "spline_fit_evaluate.json").read_text())
    inputs = case["inputs"]
    calls = host_report(jqhost, "spline_fit_evaluate.json")["calls"]
    spline = jqproc.Spline(inputs["abscissas"], inputs["ordinates"], method=inputs["method"])
    assert calls[0]["status"] == 1
    for request, call in zip(case["calls"][1:], calls[1:]):
        x = request.get("inputs", {}).get("xEval", inputs["xEval"])
        ours = spline.evaluate(x)
        assert bits(ours.value) == bits(output(call, "yEval")), x
        assert ours.status == call["status"], x
        slopes = [d["value"] for d in call["derivatives"] if d["input"] == "xEval"]
        if slopes:
            assert bits(ours.slope) == bits(slopes[0]), x
    assert [c["status"] for c in calls] == [1, 1, 1, 2]  # the last beyond the last knot
