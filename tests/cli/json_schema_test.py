#!/usr/bin/env python3
"""Every JSON output of the qordd binary, validated against docs/qordd.schema.json.

Usage: json_schema_test.py QORDD SOURCE_DIR

Each case is a command, the form its output has (or the forms its lines may have), and
whether it prints JSON Lines. A case names the files it needs by {record},
{cut_record}, {error_record}, {log}, {cut_log} and {example:NAME}; they are
made once, in a directory of the test's own, by the binary itself.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

import jsonschema
import jsonschema.exceptions

QORDD, SOURCE = sys.argv[1], sys.argv[2]
RAW = sorted(f for f in os.listdir(os.path.join(SOURCE, "examples", "raw")) if f.endswith(".json"))

# (arguments, form or a tuple of the forms its lines may have, JSON Lines)
CASES = [
    *[(f"format --json {{example:raw/{f}}}", "format", False) for f in RAW],
    *[(f"format --json --diagnostics {{example:raw/{f}}}", "format", False) for f in RAW],
    ("format --json {example:probe-every-section.json}", "format", False),
    ("format --json {widest_number}", "format", False),
    ("format --json --diagnostics {example:probe-alert.json}", "format", False),
    ("format --jsonl {example:probe-alert.json}", "record_line", True),
    ("format --jsonl --entries {example:probe-alert.json}", "entry_line", True),
    ("format --json --key 0x0406 --anomalies {example:probe-alert.json}", "format", False),
    ("decode --json {record}", "record", False),
    ("decode --json --diagnostics {record}", "record", False),
    ("decode --json --diagnostics {cut_record}", "record", False),
    ("decode --jsonl --diagnostics {record}", "record_line", True),
    ("decode --json --diagnostics {log}", "log", False),
    ("decode --jsonl --diagnostics {log}", "record_line", True),
    ("decode --json --anomalies {cut_record}", "record", False),
    ("decode --json --anomalies {record}", "record", False),
    ("decode --jsonl --anomalies {cut_record}", "record_line", True),
    ("decode --json {cut_record}", "record", False),
    ("decode --jsonl {record}", "record_line", True),
    ("decode --jsonl --entries {record}", "entry_line", True),
    ("decode --json {log}", "log", False),
    ("decode --json {cut_log}", "log", False),
    ("decode --json --record 2-3 --key date --key time {log}", "log", False),
    ("decode --jsonl {log}", "record_line", True),
    ("decode --jsonl {cut_log}", "record_line", True),
    ("decode --jsonl --entries {log}", "entry_line", True),
    ("decode --jsonl --entries --error-code 0x0301 {error_record}", "entry_line", True),
    ("decode --jsonl --entries {trailing_record}", ("entry_line", "record_problem_line"), True),
    ("decode --jsonl --entries {zero_log}", ("entry_line", "record_problem_line"), True),
    ("format --jsonl {example:raw/readonly-status.json}", "format_line", True),
    ("format --jsonl --entries --diagnostics {refused_probe}", "format_line", True),
    ("decode --json --key error_entry {error_record}", "record", False),
    ("decode --json --record 2 {record}", "record", False),
    ("decode --json --record 7- {log}", "log", False),
    ("run --json", "run", False),
    ("run --json {example:scenario-two-drivers.json} --log {run_log}", "run", False),
    ("run --json --quiet {refused_scenario}", "run", False),
    *[(f"format {{example:raw/{f}}} --emit-raw", "raw_image", False) for f in RAW],
    ("format {example:probe-every-section.json} --emit-raw", "raw_image", False),
    ("format {example:probe-alert.json} --emit-raw -", "raw_image", False),
    ("decode --summary --json {log}", "summary", False),
    ("decode --summary --json {cut_log}", "summary", False),
    ("decode --summary --json {record}", "summary", False),
    ("decode --summary --json {cut_record}", "summary", False),
    ("decode --summary --json {error_record}", "summary", False),
    ("decode --follow --json {log}", "record_line", True),
    ("decode --follow --jsonl --entries {log}", "entry_line", True),
    ("view {log} {record} {cut_log}", "view", False),
    ("view - --output - < {log}", "view", False),
]


def follow(args):
    """A follower of a whole log: its lines once it has shown what --jsonl shows, then SIGTERM."""
    expected = run([a for a in args if a not in ("--follow", "--json")] + ["--jsonl"] * ("--json" in args))
    follower = subprocess.Popen([QORDD, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = [follower.stdout.readline() for _ in expected.splitlines()]
    follower.send_signal(signal.SIGTERM)
    rest, err = follower.communicate(timeout=10)
    if follower.returncode != 0:
        raise SystemExit(f"qordd {' '.join(args)}: exit status {follower.returncode}: {err.decode()}")
    return b"".join(lines).decode() + rest.decode()


def run(args):
    if "--follow" in args:
        return follow(args)
    given = None
    if "<" in args:  # standard input from the file after it
        at = args.index("<")
        args, given = args[:at], open(args[at + 1], "rb")
    done = subprocess.run([QORDD, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=given, check=False)
    if done.returncode not in (0, 1):
        raise SystemExit(f"qordd {' '.join(args)}: exit status {done.returncode}: {done.stderr.decode()}")
    if args[0] == "view":
        return page_data(done.stdout.decode())
    return done.stdout.decode()


def page_data(page):
    """The JSON of a page view writes, from its data element, with a newline after it."""
    start = page.index(VIEW_DATA) + len(VIEW_DATA)
    return page[start:page.index("</script>", start)] + "\n"


VIEW_DATA = '<script type="application/json" id="qordd-data">'


def make_files(scratch):
    files = {name: os.path.join(scratch, name) for name in ("record", "error_record", "log")}
    run(["format", os.path.join(SOURCE, "examples", "probe-alert.json"), "--output", files["record"]])
    run(["format", os.path.join(SOURCE, "examples", "raw", "message-mx.json"), "--output", files["error_record"]])
    with open(files["record"], "rb") as f:
        record = f.read()
    files["cut_record"] = os.path.join(scratch, "cut_record")
    with open(files["cut_record"], "wb") as f:
        f.write(record[:-3])
    run(["run", os.path.join(SOURCE, "examples", "scenario-two-drivers.json"), "--log", files["log"]])
    with open(files["log"], "rb") as f:
        whole = f.read()
    files["run_log"] = os.path.join(scratch, "run_json.log")
    files["refused_scenario"] = os.path.join(scratch, "refused.json")
    with open(files["refused_scenario"], "w", encoding="utf-8") as f:
        f.write('{"drivers": [{"name": "F2", "repeat": 2, "probes": [{"function": 2, "text": "t", "product": {"text": "P"}}]}]}')
    # The probe number is a 32-bit word: the widest shows in the call as it is.
    files["widest_number"] = os.path.join(scratch, "widest_number.json")
    with open(os.path.join(SOURCE, "examples", "raw", "no-sections.json"), encoding="utf-8") as f:
        probe = json.load(f)
    probe["call"]["number"] = "0xFFFFFFFF"
    with open(files["widest_number"], "w", encoding="utf-8") as f:
        json.dump(probe, f)
    files["trailing_record"] = os.path.join(scratch, "trailing_record")
    with open(files["trailing_record"], "wb") as f:
        f.write(record + b"abc")
    # A log whose first record has no bytes at all.
    files["zero_log"] = os.path.join(scratch, "zero.log")
    with open(files["zero_log"], "wb") as f:
        f.write(whole[:12] + bytes(4) + whole[12:])
    files["refused_probe"] = os.path.join(scratch, "refused_probe.json")
    with open(files["refused_probe"], "w", encoding="utf-8") as f:
        f.write('{"function": 3, "text": "t", "product": {"text": "P"}}')
    files["cut_log"] = os.path.join(scratch, "cut.log")
    with open(files["cut_log"], "wb") as f:
        f.write(whole[:-5])
    return files


def arguments(case, files):
    out = []
    for word in case.split():
        if word.startswith("{example:"):
            out.append(os.path.join(SOURCE, "examples", word[len("{example:"):-1]))
        elif word.startswith("{"):
            out.append(files[word[1:-1]])
        else:
            out.append(word)
    return out


def main():
    with open(os.path.join(SOURCE, "docs", "qordd.schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    whole = jsonschema.Draft202012Validator(schema)
    # Each form's own entry too, for messages that say which member is wrong: a failure
    # of the whole schema's "oneOf" names only the document.
    by_form = {
        d["properties"]["form"]["const"]: jsonschema.Draft202012Validator(
            {"$defs": schema["$defs"], "$ref": f"#/$defs/{name}"})
        for name, d in schema["$defs"].items()
        if "const" in d.get("properties", {}).get("form", {})
    }
    failures = 0
    printed = set()
    with tempfile.TemporaryDirectory(prefix="qordd_json_schema_") as scratch:
        files = make_files(scratch)
        for case, forms, lines in CASES:
            forms = forms if isinstance(forms, tuple) else (forms,)
            text = run(arguments(case, files))
            documents = [line for line in text.split("\n") if line] if lines else [text]
            if not documents or not text.endswith("\n"):
                print(f"FAIL {case}: printed nothing, or no newline at its end")
                failures += 1
                continue
            for n, document in enumerate(documents, 1):
                where = f"{case}" + (f", line {n}" if lines else "")
                value = json.loads(document)
                form = value.get("form")
                printed.add(form)
                errors = [] if form in forms else [f"form {form!r}, not one of {forms!r}"]
                if form in by_form:
                    best = jsonschema.exceptions.best_match(by_form[form].iter_errors(value))
                    errors += [best] if best else []
                else:
                    errors.append(f"the schema has no form {form!r}")
                if not errors and not whole.is_valid(value):
                    errors.append("not valid under the whole schema")
                for e in errors:
                    path = "/".join(str(p) for p in getattr(e, "absolute_path", []))
                    print(f"FAIL {where}: {path}: {getattr(e, 'message', e)[:200]}")
                failures += bool(errors)
    # A form the schema defines and no command here prints would go unchecked.
    for form in sorted(set(by_form) - printed):
        print(f"FAIL the schema's form {form!r}: no case prints it")
        failures += 1
    print(f"{len(CASES)} commands, {failures} failing outputs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
