#!/usr/bin/env python3
"""Mutation sampling of the library's sources.

Lists every single-token mutant of the library's C++ sources (a comparison, arithmetic or logical
operator swapped, a boolean or number literal changed, a `!` dropped, a simple statement deleted),
draws a seeded random sample of them, and runs each through the whole test suite as `./dev test`
runs it (the default preset's ctest, the Python package's tests included, since they load the
built library). A mutant is killed when the suite fails or times out, survives when it passes,
and is unbuildable when the build fails; the raw score is killed / sampled.

Every worker builds in a copy of the tree under build/mutation/worker-N, so the checkout itself is
never mutated. Results go to build/mutation/results-<seed>-<count>.jsonl, one line per mutant;
a run with the same seed and sample size picks up where an interrupted one stopped.

    tests/mutation/mutants.py run [--seed S] [--count N] [--workers W] [--rerun-survivors]
    tests/mutation/mutants.py list [--seed S] [--count N]     the sample, without running it
    tests/mutation/mutants.py report [--seed S] [--count N]   the summary of a finished run
"""

import argparse
import concurrent.futures
import dataclasses
import json
import os
import pathlib
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIBRARY_FOLDERS = ("interface", "messages", "thermal", "cost", "spline", "kumath", "math")
# Written by math/make_tables.py: data, not code.
GENERATED = {"math/tables.cc", "math/tables.h"}
SOURCE_SUFFIXES = (".cc", ".h", ".c")
WORK = ROOT / "build" / "mutation"

# ---------------------------------------------------------------------------------------------
# Tokens of a C++ source: comments, string and character literals and preprocessor lines are
# skipped (they hold no behaviour a single-token change should touch).

PUNCTUATORS = sorted(
    """>>= <<= ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    { } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < >""".split(),
    key=len,
    reverse=True,
)
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
NUMBER = re.compile(r"(?:0[xX][0-9A-Fa-f']+(?:\.[0-9A-Fa-f']*)?(?:[pP][+-]?\d+)?|"
                    r"\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)[A-Za-z]*")


@dataclasses.dataclass
class Token:
    kind: str  # "id", "num", "op"
    text: str
    start: int
    line: int


def tokenize(text):
    tokens, i, line, at_line_start = [], 0, 1, True
    while i < len(text):
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:  # a directive, with its continuation lines
            while i < len(text) and text[i] != "\n":
                if text[i] == "\\" and text[i + 1:i + 2] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if text.startswith("/*", i):
            end = text.index("*/", i) + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if c in "\"'" or (c == "R" and text.startswith('R"', i)):
            i, line = skip_literal(text, i, line)
            continue
        m = NUMBER.match(text, i) if (c.isdigit() or (c == "." and text[i + 1:i + 2].isdigit())) else None
        if m:
            tokens.append(Token("num", m.group(), i, line))
            i = m.end()
            continue
        m = IDENTIFIER.match(text, i)
        if m:
            # An encoding prefix of a literal (u8"", L'') belongs to the literal.
            if m.group() in ("u8", "u", "U", "L") and text[m.end():m.end() + 1] in "\"'":
                i, line = skip_literal(text, m.end(), line)
                continue
            tokens.append(Token("id", m.group(), i, line))
            i = m.end()
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("op", p, i, line))
                i += len(p)
                break
        else:
            raise ValueError(f"unexpected character {c!r} on line {line}")
    return tokens


def skip_literal(text, i, line):
    if text.startswith('R"', i):
        delimiter = text[i + 2:text.index("(", i)]
        end = text.index(")" + delimiter + '"', i) + len(delimiter) + 2
        return end, line + text.count("\n", i, end)
    quote, i = text[i], i + 1
    while text[i] != quote:
        i += 2 if text[i] == "\\" else 1
    return i + 1, line


# ---------------------------------------------------------------------------------------------
# Mutation sites.

TYPE_WORDS = {"void", "bool", "char", "int", "long", "short", "unsigned", "signed", "float",
              "double", "auto", "const", "constexpr", "volatile", "size_t", "int64_t", "uint64_t",
              "int32_t", "uint32_t", "uint16_t", "uint8_t", "ptrdiff_t", "typename", "class",
              "struct", "operator", "decltype", "noexcept"}
KEYWORDS_BEFORE_VALUE = {"return", "case", "throw", "co_return"}


def template_brackets(tokens):
    """Indices of `<`, `>` and `>>` tokens that open or close a template argument list: a `<`
    whose matching `>` comes before a `;`, `{`, `}`, `&&`, `||`, `?` or an unbalanced `)`."""
    marked = set()
    for i, t in enumerate(tokens):
        if t.text != "<" or i == 0:
            continue
        previous = tokens[i - 1]
        if previous.kind != "id" and previous.text not in (">",):
            continue
        depth, parens, j = 1, 0, i + 1
        inner = []
        while j < len(tokens) and depth > 0:
            s = tokens[j].text
            if s in (";", "{", "}", "&&", "||", "?"):
                break
            if s in ("(", "["):
                parens += 1
            elif s in (")", "]"):
                parens -= 1
                if parens < 0:
                    break
            elif s == "<" and parens == 0:
                depth += 1
                inner.append(j)
            elif s == ">" and parens == 0:
                depth -= 1
                inner.append(j)
            elif s == ">>" and parens == 0:
                depth -= 2
                inner.append(j)
            j += 1
        if depth <= 0:
            marked.add(i)
            marked.update(inner)
    return marked


def operand_end(token):
    """Whether the token can end an operand, so that a following `*`, `&&` or `-` is binary."""
    if token.kind == "num" or token.text in (")", "]"):
        return True
    if token.kind == "id":
        if token.text in TYPE_WORDS or token.text in KEYWORDS_BEFORE_VALUE:
            return False
        # CamelCase names before a `*` or `&&` are types (functions are followed by `(`).
        return not token.text[:1].isupper()
    return False


SWAPS = {
    "<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="],
    "&&": ["||"], "||": ["&&"],
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"],
    "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="],
    "++": ["--"], "--": ["++"], "<<": [">>"], ">>": ["<<"],
    "true": ["false"], "false": ["true"],
}


def number_plus_one(text):
    """The literal one greater (a floating one too large for that, twice as large), in the same
    base and with the same suffix; None if not a plain integer or decimal literal."""
    m = re.fullmatch(r"(0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)", text.replace("'", ""))
    if m:
        digits, suffix = m.groups()
        if digits[:2] in ("0x", "0X"):
            return "0x%X" % (int(digits, 16) + 1) + suffix
        if len(digits) > 1 and digits.startswith("0"):
            return None  # octal
        return str(int(digits) + 1) + suffix
    m = re.fullmatch(r"(\d*\.\d*(?:[eE][+-]?\d+)?|\d+[eE][+-]?\d+)([fFlL]?)", text)
    if m:
        value = float(m.group(1))
        # Where adding 1 is lost to rounding (2^63, say), the double: never the same value.
        bigger = value + 1.0 if value + 1.0 != value else value * 2.0
        return repr(bigger) + m.group(2)
    return None


@dataclasses.dataclass
class Mutant:
    path: str
    line: int
    start: int
    end: int
    original: str
    replacement: str

    @property
    def key(self):
        return f"{self.path}:{self.line}:{self.start}:{self.original}->{self.replacement}"

    def describe(self):
        shown = self.replacement if self.replacement else "(deleted)"
        return f"{self.path}:{self.line}: {self.original.strip()} -> {shown}"


STATEMENT = re.compile(
    r"(return\b.*|break|continue|if \(.*\) .*|"
    r"(\+\+|--)?[\w.\[\]>*-]+(\(.*\))?( *(=|\+=|-=|\*=|/=|\|=|&=|\^=|<<=|>>=) .*|\+\+|--)?)"
    r";$")


def deletable_statements(path, text):
    """Whole-line simple statements that can be deleted and still build: a return, break or
    continue, a one-line `if (...) statement;`, a call, an assignment or an increment; never a
    declaration, and never the lone body of an unbraced if, for, while or else."""
    mutants, offset, previous = [], 0, ""
    lines = text.splitlines(keepends=True)
    for number, raw in enumerate(lines, start=1):
        code = raw.strip()
        following = next((l.strip() for l in lines[number:] if l.strip()), "")
        if (STATEMENT.fullmatch(code) and code.count("(") == code.count(")")
                # A function's last return of a value: deleting it leaves no result at all.
                and not (re.match(r"return\b\s*[^;\s]", code) and following.startswith("}"))
                and not code.startswith(("else", "for", "while"))
                and "//" not in code and '"' not in code
                and not code.endswith(("= default;", "= delete;"))
                and (previous.endswith((";", "{", "}", ":")) or previous == "")
                and not re.match(r"(const|constexpr|static|auto|double|int|bool|unsigned|"
                                 r"std::|[A-Z]\w*(<.*>)?\s+\w+\s*[=;({])", code)):
            mutants.append(Mutant(path, number, offset, offset + len(raw.rstrip("\n")),
                                  raw.rstrip("\n"), ""))
        if code and not code.startswith("//"):
            previous = code
        offset += len(raw)
    return mutants


def static_assertions(tokens):
    """Indices of the tokens inside a static_assert(...): a compile-time check, not behaviour; a
    change there only stops the build."""
    inside, i = set(), 0
    while i < len(tokens):
        if tokens[i].text == "static_assert" and i + 1 < len(tokens) and tokens[i + 1].text == "(":
            depth, j = 0, i + 1
            while j < len(tokens):
                depth += {"(": 1, ")": -1}.get(tokens[j].text, 0)
                inside.add(j)
                if depth == 0:
                    break
                j += 1
            i = j
        i += 1
    return inside


def mutants_of(path, text):
    tokens = tokenize(text)
    templates = template_brackets(tokens)
    assertions = static_assertions(tokens)
    mutants = []
    for i, t in enumerate(tokens):
        before = tokens[i - 1] if i else None
        after = tokens[i + 1] if i + 1 < len(tokens) else None
        replacements = []
        if i in assertions:
            continue
        if (t.text == "0" and before and before.text == "=" and after and after.text == ";"
                and i >= 2 and tokens[i - 2].text in (")", "const", "noexcept", "override")):
            continue  # a pure specifier
        if t.kind == "num":
            bigger = number_plus_one(t.text)
            if bigger is not None:
                replacements.append(bigger)
        elif t.text in SWAPS:
            if i in templates:
                continue
            if t.text in ("*", "&&") and not (before and operand_end(before)):
                continue  # a pointer or reference declarator, or a dereference
            if t.text in ("*", "&&") and after and after.text in (")", ",", ">", "=", "&", "*"):
                continue
            if t.text == "/" and not (before and operand_end(before)):
                continue
            if t.text in ("<<", ">>") and before and before.text == "operator":
                continue
            if before and before.text == "operator":
                continue
            replacements.extend(SWAPS[t.text])
        elif t.text == "!" and after and after.text != "=":
            replacements.append("")
        for r in replacements:
            mutants.append(Mutant(path, t.line, t.start, t.start + len(t.text), t.text, r))
    mutants.extend(deletable_statements(path, text))
    mutants.sort(key=lambda m: (m.start, m.replacement))
    return mutants


def library_sources():
    listed = subprocess.run(["git", "ls-files", *LIBRARY_FOLDERS], cwd=ROOT, check=True,
                            capture_output=True, text=True).stdout.split()
    return sorted(p for p in listed if p.endswith(SOURCE_SUFFIXES) and p not in GENERATED)


def all_mutants():
    mutants = []
    for path in library_sources():
        mutants.extend(mutants_of(path, (ROOT / path).read_text()))
    return mutants


def sample(seed, count):
    population = all_mutants()
    return random.Random(seed).sample(population, min(count, len(population))), len(population)


# ---------------------------------------------------------------------------------------------
# Running the suite.

class Worker:
    def __init__(self, index, jobs, timeout):
        self.tree = WORK / f"worker-{index}"
        self.build = self.tree / "build" / "default"
        self.jobs = jobs
        self.timeout = timeout

    def prepare(self):
        """A fresh copy of the checkout (its working files, not its history) and a full build;
        the unmutated suite must pass there."""
        if self.tree.exists():
            shutil.rmtree(self.tree)
        shutil.copytree(ROOT, self.tree, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build", "build-*", "__pycache__"))
        subprocess.run(["cmake", "--preset", "default"], cwd=self.tree, check=True,
                       capture_output=True)
        outcome, detail = self.build_and_test()
        if outcome != "survived":
            raise RuntimeError(f"{self.tree}: the unmutated suite does not pass: {detail}")

    def build_and_test(self):
        try:
            built = subprocess.run(["cmake", "--build", str(self.build), "-j", str(self.jobs)],
                                   capture_output=True, text=True, timeout=1200)
        except subprocess.TimeoutExpired:
            return "unbuildable", "build timed out"
        if built.returncode != 0:
            errors = [l for l in built.stdout.splitlines() if "error" in l]
            return "unbuildable", (errors or built.stdout.splitlines()[-1:] or [""])[0][:300]
        try:
            tested = subprocess.run(
                ["ctest", "--preset", "default", "-j", str(self.jobs), "--timeout",
                 str(self.timeout), "--stop-on-failure", "--output-on-failure"],
                cwd=self.tree, capture_output=True, text=True, timeout=self.timeout * 4)
        except subprocess.TimeoutExpired:
            return "killed", "suite timed out"
        if tested.returncode == 0:
            return "survived", ""
        failed = re.findall(r"\d+ - (\S+) \(", tested.stdout) or re.findall(
            r"Test +#\d+: (\S+) .*(?:Failed|Timeout|Exception|SEGFAULT|Child aborted)",
            tested.stdout)
        return "killed", " ".join(failed[:5]) or tested.stdout.splitlines()[-1:]

    def run(self, mutant):
        source = self.tree / mutant.path
        original = source.read_bytes()
        text = original.decode()
        assert text[mutant.start:mutant.end] == mutant.original, mutant.key
        source.write_text(text[:mutant.start] + mutant.replacement + text[mutant.end:])
        started = time.monotonic()
        try:
            outcome, detail = self.build_and_test()
        finally:
            # A fresh write (new modification time), so the next build compiles it again.
            source.write_bytes(original)
        return {"key": mutant.key, "mutant": mutant.describe(), "outcome": outcome,
                "detail": detail, "seconds": round(time.monotonic() - started, 1)}


def results_file(seed, count):
    return WORK / f"results-{seed}-{count}.jsonl"


def load_results(seed, count):
    path = results_file(seed, count)
    if not path.exists():
        return {}
    return {r["key"]: r for r in map(json.loads, path.read_text().splitlines())}


def command_run(args):
    mutants, population = sample(args.seed, args.count)
    done = load_results(args.seed, args.count)
    # A rerun of the survivors after tests were added: the mutants the suite killed stay killed,
    # since no test was taken away.
    pending = [m for m in mutants
               if m.key not in done or (args.rerun_survivors and done[m.key]["outcome"] == "survived")]
    tree = subprocess.run(["git", "describe", "--always", "--dirty"], cwd=ROOT,
                          capture_output=True, text=True).stdout.strip()
    print(f"{population} mutants in the library's sources; sample of {len(mutants)} "
          f"(seed {args.seed}); {len(pending)} to run with {args.workers} workers", flush=True)
    if not pending:
        return command_report(args)
    WORK.mkdir(parents=True, exist_ok=True)
    workers = [Worker(i, args.jobs, args.timeout) for i in range(min(args.workers, len(pending)))]
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(Worker.prepare, workers))
    lock, queue, finished = threading.Lock(), list(reversed(pending)), [0]
    out = results_file(args.seed, args.count).open("a")

    def drain(worker):
        while True:
            with lock:
                if not queue:
                    return
                mutant = queue.pop()
            result = worker.run(mutant)
            result["tree"] = tree
            with lock:
                out.write(json.dumps(result) + "\n")
                out.flush()
                done[result["key"]] = result
                finished[0] += 1
                print(f"[{finished[0]}/{len(pending)}] {result['outcome']:11} {result['mutant']}"
                      f"  ({result['seconds']} s)", flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(drain, workers))
    out.close()
    return command_report(args)


def command_list(args):
    mutants, population = sample(args.seed, args.count)
    print(f"{population} mutants; sample of {len(mutants)} with seed {args.seed}")
    for m in mutants:
        print(m.describe())
    return 0


def command_report(args):
    mutants, _ = sample(args.seed, args.count)
    done = load_results(args.seed, args.count)
    results = [done[m.key] for m in mutants if m.key in done]
    counts = {o: sum(r["outcome"] == o for r in results)
              for o in ("killed", "survived", "unbuildable")}
    print(f"seed {args.seed}: {len(results)} of {len(mutants)} run: {counts['killed']} killed, "
          f"{counts['survived']} survived, {counts['unbuildable']} unbuildable")
    if results:
        print(f"raw score (killed / sampled): {counts['killed'] / len(mutants):.3f}")
        built = counts["killed"] + counts["survived"]
        if built:
            print(f"score of the mutants that built: {counts['killed'] / built:.3f}")
    for outcome in ("survived", "unbuildable"):
        listed = sorted((r["mutant"] for r in results if r["outcome"] == outcome))
        if listed:
            print(f"{outcome}:")
            for line in listed:
                print("  " + line)
    return 0


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing piped into head ends quietly
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("command", choices=("run", "list", "report"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--workers", type=int, default=4, help="parallel builds (at most 4)")
    parser.add_argument("--jobs", type=int, default=3, help="build and test jobs per worker")
    parser.add_argument("--timeout", type=int, default=120, help="seconds per test")
    parser.add_argument("--rerun-survivors", action="store_true",
                        help="run the sample's survivors again, on the tree as it is now")
    args = parser.parse_args()
    if not 1 <= args.workers <= 4:
        parser.error("--workers: from 1 to 4")
    return {"run": command_run, "list": command_list, "report": command_report}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
