#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<target>/ from the test cases of the repository.

Each seed encodes one test case in the byte layout the targets read (fuzz_input.h,
procedure_call.cc): the fuzzer starts from calls the tests know to be meaningful and mutates them.
Run it after changing a target's layout: python3 fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def real(value):
    """FuzzInput::Real: tag 14 takes the next eight bytes as the bit pattern."""
    return bytes([14]) + struct.pack('<d', value)


def integer(value):
    """FuzzInput::Integer: tag 2 takes the next eight bytes as a 64-bit integer."""
    return bytes([2]) + struct.pack('<q', value)


def up_to(value, limit):
    """FuzzInput::UpTo: one byte below 256, else two bytes, high first."""
    assert 0 <= value <= limit
    return bytes([value]) if limit < 256 else struct.pack('>H', value)


def procedure_call(slots, call_mode, outputs, work=(), extra_outputs=2, rounding=0, traps=1,
                   prefix=b''):
    """FuzzedCall::Lay and Run: slots is a list of ('real', v), ('integer', v), ('text', b'...')
    or ('array', [v, ...]); slots are laid one after another in slot order. prefix holds what the
    target reads before laying out the call (size entries, work length)."""
    data = bytearray(prefix) + up_to(0, 6)  # no spare input elements
    total = sum(len(v) if k == 'array' else 1 for k, v in slots)
    for kind, value in slots:
        if kind == 'real':
            data += real(value)
        elif kind == 'array':
            for v in value:
                data += real(v)
        else:
            data += bytes([3])  # 0.0, overwritten by the slot's own value below
    start = 0
    for kind, value in slots:
        length = len(value) if kind == 'array' else 1
        data += up_to(start, total - length)
        if kind == 'integer':
            data += integer(value)
        elif kind == 'text':
            data += value.ljust(8, b'\0')[:8]
        start += length
    data += up_to(extra_outputs, 3)
    for k in range(outputs):
        # Output slot k at element 2k + 1: a sentinel between neighbours.
        data += up_to(min(2 * k, outputs + extra_outputs - 1), outputs + extra_outputs - 1)
    for w in work:
        data += real(w)
    if 0 <= call_mode <= 5:
        data += bytes([1]) + up_to(call_mode, 5)
    else:
        data += bytes([0]) + integer(call_mode)
    data += up_to(rounding, 3) + bytes([traps])
    return bytes(data)


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def lmtd_seeds():
    inf, nan = float('inf'), float('nan')
    pairs = [(8, 27), (27, 8), (1, 1000), (0, 8), (-0.0, 8), (0, 0), (-8, -27), (8, -8),
             (64, -8), (100, 10), (10, 10), (inf, 5), (nan, 5), (inf, -inf)]
    for i, (a, b) in enumerate(pairs):
        for call_mode in (0, 4):
            write('lmtd', f'worked_{i}_mode{call_mode}',
                  procedure_call([('real', a), ('real', b)], call_mode, 1, rounding=i % 4))
    for call_mode in (1, 2, 3, 5, 12, -1, -4, -2**63):
        write('lmtd', f'refused_mode{call_mode}',
              procedure_call([('real', 8), ('real', 27)], call_mode, 1))


def capital_seeds():
    def call(law=1, basis=1, fixed=0, coefficient=1000, exponent=0.6, base_shells=0, shells=1,
             base_area=0, area=0, duty=0, call_mode=0):
        slots = [('integer', law), ('integer', basis)] + [
            ('real', v) for v in (fixed, coefficient, exponent, base_shells, shells, base_area,
                                  area, duty)]
        return procedure_call(slots, call_mode, 2)
    cases = {
        'zero_area': call(),
        'area_at_floor': call(area=0.001),
        'large_area': call(area=100),
        'increment_below_base': call(basis=2, area=95, base_area=100),
        'area_law_total': call(shells=2, area=100),
        'area_law_incremental': call(basis=2, base_shells=2.5, shells=3, base_area=100, area=300),
        'area_per_shell_floored': call(shells=10),
        'duty_law_total': call(law=3, fixed=5, coefficient=10, exponent=1, duty=3.6),
        'duty_law_incremental': call(law=3, basis=0, coefficient=10, area=50, duty=3.6),
        'other_law': call(law=2, area=100),
        'mode4': call(area=100, call_mode=4),
        'refused_mode3': call(area=100, call_mode=3),
        'refused_negative': call(area=100, call_mode=-1),
    }
    for name, data in cases.items():
        write('capital_cost', name, data)


MAX_ARRAY = 48  # kMaxArrayLength


def area_seeds():
    def call(hot_t, hot_h, cold_t, cold_h, source=2, bands=((), (), (), ()), max_shell=1e9,
             min_factor=0.8, duty=300, hot_in=150, hot_out=50, cold_in=20, cold_out=120,
             hot_flow=1000, cold_flow=1500, overall=500, call_mode=0):
        hot_c, hot_b, cold_c, cold_b = bands
        lengths = [len(hot_h), len(hot_h), len(hot_c), len(hot_c), len(cold_h), len(cold_h),
                   len(cold_c), len(cold_c)]
        prefix = b''.join(up_to(n, MAX_ARRAY) for n in lengths)
        slots = [('array', list(hot_h)), ('array', list(hot_t)), ('array', list(hot_c)),
                 ('array', list(hot_b)), ('array', list(cold_h)), ('array', list(cold_t)),
                 ('array', list(cold_c)), ('array', list(cold_b)),
                 ('real', max_shell), ('real', min_factor), ('integer', source)] + [
                     ('real', v) for v in (duty, hot_in, hot_out, cold_in, cold_out, hot_flow,
                                           cold_flow, overall)]
        return procedure_call(slots, call_mode, 2, prefix=prefix)
    hot_t, hot_h = (150, 120, 60, 50), (400, 360, 140, 100)
    cold_t, cold_h = (20, 60, 120), (0, 150, 200)
    bands = ((800, 600), (150, 80), (900, 700), (20, 80))
    # Straight curves with many points strictly inside both ranges: past the breakpoint capacity.
    many_hot_t = [150 - 100 * k / 23 for k in range(24)]
    many_hot_h = [400 - 300 * k / 23 for k in range(24)]
    many_cold_t = [20 + 100 * k / 23 for k in range(24)]
    many_cold_h = [200 * k / 23 for k in range(24)]
    cases = {
        'worked_example': call(hot_t, hot_h, cold_t, cold_h),
        'worked_example_mode3': call(hot_t, hot_h, cold_t, cold_h, call_mode=3),
        'worked_example_mode4': call(hot_t, hot_h, cold_t, cold_h, call_mode=4),
        'unserved_mode1': call(hot_t, hot_h, cold_t, cold_h, call_mode=1),
        'band_tables': call(hot_t, hot_h, cold_t, cold_h, source=1, bands=bands),
        'empty_band_tables': call(hot_t, hot_h, cold_t, cold_h, source=1),
        'small_shells': call(hot_t, hot_h, cold_t, cold_h, max_shell=0.5),
        'one_point_curves': call((150,), (400,), (20,), (0,)),
        'empty_curves': call((), (), (), ()),
        'many_breakpoints': call(many_hot_t, many_hot_h, many_cold_t, many_cold_h),
        'zero_flows': call(hot_t, hot_h, cold_t, cold_h, hot_flow=0, cold_flow=0),
        'nan_end_temperature': call(hot_t, hot_h, cold_t, cold_h, hot_in=float('nan')),
    }
    for name, data in cases.items():
        write('area', name, data)


def host_entries_seeds():
    """host_entries_fuzz.cc: three handler answers, then operations. Handler choices: 0, 1, 2 the
    recording handlers, 3 the proxy, 4 null."""
    def answer(v):
        return bytes([1]) if v == -1 else bytes([0]) + integer(v)

    def init(version, printer=False, handler=4, extra=0):
        v = bytes([1]) + up_to(version, 4) if 0 <= version <= 4 else bytes([0]) + integer(version)
        return (up_to(1, 6) + v + struct.pack('<q', 0x5A5A) + bytes([int(printer)]) +
                up_to(handler, 4) + struct.pack('<q', extra))

    init_null, hand_copy_back = up_to(0, 6), up_to(2, 6)

    def register(handler):
        return up_to(3, 6) + up_to(handler, 4)

    def write_version(v):
        return up_to(4, 6) + bytes([1]) + up_to(v, 4)

    def set_answer(h, v):
        return up_to(5, 6) + up_to(h, 2) + answer(v)

    def ask(code=5):
        return up_to(6, 6) + integer(code) + struct.pack('<qq', 11, 22) + integer(33)

    def seq(answers, *ops):
        return b''.join(answer(a) for a in answers) + b''.join(ops)

    cases = {
        'register_after_load': seq((7, -1, -1), register(0), ask()),
        'previous_answers_first': seq((7, 9, -1), init(1, handler=0), register(1), ask()),
        'previous_declines': seq((-1, 9, -1), init(2, handler=0), register(1), ask()),
        'both_decline': seq((-1, -1, -1), init(3, handler=0), register(1), ask()),
        'no_handlers': seq((-1, -1, -1), register(4), ask()),
        'rejected_versions': seq((7, -1, -1), init(0, handler=0), init(4, handler=1),
                                 init(-1, handler=1), init_null, ask()),
        'version_one_copied_whole': seq((7, -1, -1), init(1, printer=True, handler=2, extra=99),
                                        ask()),
        'reinitialise_after_register': seq((1, 2, 3), register(0), init(2, handler=2), ask()),
        'register_twice': seq((-1, 4, 5), init(1, handler=0), register(1), register(2), ask(),
                              set_answer(0, 6), ask()),
        'proxy_registered_as_dummy': seq((-1, -1, -1), init(1, handler=0), register(1),
                                         register(3), ask()),
        'proxy_in_a_record': seq((-1, 8, -1), register(1), init(1, handler=3), register(2), ask()),
        'copy_handed_back': seq((-1, 8, -1), register(1), hand_copy_back, write_version(0),
                                register(0), ask()),
    }
    for name, data in cases.items():
        write('host_entries', name, data)


def spline_seeds():
    def call(n, ys, xs, x_eval=0.5, method=b'Harwell', work=(), ld=1, call_mode=0, length=None):
        length = len(work) if length is None else length
        work_length = (bytes([1]) + up_to(length, 300) if length >= 0
                       else bytes([0]) + up_to(-length, 2))
        prefix = up_to(len(ys), MAX_ARRAY) + up_to(len(xs), MAX_ARRAY) + work_length + up_to(ld - 1, 3)
        slots = [('integer', n), ('array', list(ys)), ('array', list(xs)), ('real', x_eval),
                 ('text', method)]
        return procedure_call(slots, call_mode, 1, work=work, prefix=prefix)
    table = (1, 2, 3, 4, 10, 0, 0, 0, 0, 0)
    knots = (0, 1, 2)
    twenty_x = [float(k) for k in range(20)]
    twenty_y = [float(k * k) for k in range(20)]
    cases = {
        'evaluate_inside': call(3, (1, 10, 10), knots, 0.5, work=table),
        'evaluate_below': call(3, (1, 10, 10), knots, -1, work=table),
        'evaluate_first_knot': call(3, (1, 10, 10), knots, 0, work=table),
        'evaluate_inner_knot': call(3, (1, 10, 10), knots, 1, work=table),
        'evaluate_above': call(3, (1, 10, 10), knots, 2.5, work=table),
        'two_knots_above': call(2, (1, 10), (0, 2), 3, work=(1, 2, 3, 4, 0)),
        'derivative_row': call(3, (1, 10, 10), knots, 0.5, work=table, call_mode=3),
        'derivative_row_ld3': call(3, (1, 10, 10), knots, 0.5, work=table, ld=3, call_mode=4),
        'fit_twenty': call(20, twenty_y, twenty_x, work=[0.0] * 100, call_mode=1),
        'fit_hermite': call(5, (0, 1, 0, 2, 2), (0, 1, 2, 3, 4), method=b'Hermite',
                            work=[0.0] * 25, call_mode=1),
        'fit_natural_descending': call(4, (8, 1, 0, 27), (2, 1, 0, 3), method=b'natural',
                                       work=[0.0] * 20, call_mode=1),
        'fit_lower_case_keyword': call(3, (0, 1, 4), (0, 1, 2), method=b'harwell',
                                       work=[0.0] * 15, call_mode=1),
        'fit_keyword_eighth_byte': call(3, (0, 1, 4), (0, 1, 2), method=b'HarwellX',
                                        work=[0.0] * 15, call_mode=1),
        'work_too_short': call(20, twenty_y, twenty_x, work=[0.0] * 99, call_mode=1),
        'too_many_points': call(21, twenty_y + [400.0], twenty_x + [20.0], work=[0.0] * 105,
                                call_mode=1),
        'equal_abscissas': call(3, (1, 2, 3), (0, 1, 1), 1, work=[0.0] * 15, call_mode=1),
        'equal_signed_zeros': call(3, (1, 2, 3), (0.0, 1, -0.0), work=[0.0] * 15, call_mode=1),
        'equal_across_nan': call(3, (1, 2, 3), (1, float('nan'), 1), work=[0.0] * 15,
                                 call_mode=1),
        'nan_abscissas_distinct': call(4, (1, 2, 3, 4), (0, float('nan'), float('nan'), 3),
                                       work=[0.0] * 20, call_mode=1),
        'unserved_mode2': call(3, (1, 10, 10), knots, 0.5, work=table, call_mode=2),
        'negative_work_length': call(3, (1, 10, 10), knots, 0.5, length=-1, call_mode=1),
        'one_point': call(1, (1,), (0,), 0.5, work=[0.0] * 5, call_mode=0),
    }
    for name, data in cases.items():
        write('spline', name, data)


def messages_seeds():
    """messages_fuzz.cc: handler choice, five argument blobs, kind, entry, text length, text."""
    def blob(value=b''):
        return up_to(len(value), 40) + value

    def message(text, args=(), kind=0, handler=True, padded=False, length_choice=0):
        args = list(args) + [b''] * (5 - len(args))
        data = up_to(1 if handler else 0, 7) + b''.join(blob(a) for a in args)
        data += bytes([1]) + up_to(kind + 2, 3) if -2 <= kind <= 1 else bytes([0]) + integer(kind)
        return data + bytes([int(padded)]) + up_to(length_choice, 3) + text

    i32 = lambda v: struct.pack('<i', v)
    f64 = lambda v: struct.pack('<d', v)
    workspace = (b' Workspace size of %d specified in PROCEDURE pSpline is too small \\n'
                 b' Please increase to %d or greater.\\n').ljust(255, b' ')
    cases = {
        'workspace_message': message(workspace, (i32(40), i32(100)), padded=True),
        'point_limit_message': message(
            (b' Number of points is greater than the maximum allowed (20).\\n'
             b' Please contact your local customer support office for assistance.\\n'
             ).ljust(255, b' '), (i32(0),) * 5, padded=True),
        'trailing_percent': message(b'100%'),
        'unrecognised_type': message(b'a%5yb'),
        'too_many_conversions': message(b'%d %d %d %d %d %d', [i32(k) for k in range(1, 6)]),
        'string_then_integer': message(b'%s %d', (b'text', i32(7))),
        'character_then_integer': message(b'%c %d', (b'x', b'', i32(7))),
        'precision_digits_expected': message(b'%.d'),
        'width_digits_expected': message(b'%*d'),
        'width_too_large': message(b'%513d', (i32(1),)),
        'widest_width': message(b'%512d', (i32(1),)),
        'percent_after_fault': message(b'%y %% %d\\n', (i32(1),)),
        'keep_line_open': message(b'abc%&'),
        'mark_then_text': message(b'%&abc'),
        'empty_format': message(b''),
        'ends_with_line_break': message(b'line\\n'),
        'error_kind_without_handler': message(b'failed %d', (i32(3),), kind=-1, handler=False),
        'error_kind_with_handler': message(b'failed %d', (i32(3),), kind=-1),
        'zero_precision_zero': message(b'%.0d', (i32(0),)),
        'empty_string': message(b'%s', (b'',)),
        'wide_string': message(b'%ls|%lc', ('wide'.encode('utf-16-le'), b'', 'w'.encode('utf-16-le'))),
        'modifiers': message(b'%I64d %hd %ld %Lf %hs %I64c', (struct.pack('<q', -2**40),
                                                           struct.pack('<h', -3), i32(4),
                                                           f64(2.5), b'hs')),
        'pointer': message(b'%p', (b'',)),
        'floating': message(b'%e %f %g %E %G', [f64(v) for v in (1.5, -0.0, 1e-310, 1e300,
                                                                  float('nan'))]),
        'long_precision': message(b'%.100f', (f64(1),)),
        'huge_fixed': message(b'%f', (f64(1e60),)),
        'flags': message(b'%-+0 #8.3x|%#o|% d|%+i|%-5u|%05X', [i32(v) for v in (255, 8, 1, -2, 3)]),
        'long_line_without_separators': message(b'a' * 300 + b'\\n' + b'b c' * 100),
        'quoted_stretch': message(b'"' + b'x y' * 100 + b'"'),
        'long_specification': message(b'%' + b'-' * 80 + b'd', (i32(1),)),
        'long_padded_text': message(b'%d ' * 3 + b'z' * 1100, (i32(1), i32(2), i32(3)),
                                    padded=True),
        'negative_text_length': message(b'abc   ', padded=True, length_choice=2),
        'half_text_length': message(b'%d and %d', (i32(1), i32(2)), padded=True,
                                    length_choice=1),
        'huge_kind': message(b'kind', kind=2**40 + 5),
    }
    for name, data in cases.items():
        write('messages', name, data)


if __name__ == '__main__':
    lmtd_seeds()
    capital_seeds()
    area_seeds()
    host_entries_seeds()
    spline_seeds()
    messages_seeds()
