#!/usr/bin/python3
"""schema-agrees.py DOCS_DIR READER_CASES CHECK_TOOL

Runs every document the reader is tested with through the published JSON
Schemas with a standard validator (Debian's python3-jsonschema) and through
the client's reader (orvane-erp-check --json), and fails where the two
disagree. The cases below are the ones JSON Schema cannot express; each must
still disagree, so that the list never goes stale. Exits 77 (skipped) when the
validator is not installed.
"""
import base64
import json
import os
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("SKIP: python3-jsonschema is not installed (tools/install-deps.sh installs it)")
    sys.exit(77)

# The reader takes the later of two keys that name one field; the schema
# cannot tell which came later and asks all of them to be valid.
CANNOT_SAY = {
    "snapshot": {
        "both spellings of a key: the later counts",
        "both spellings of a key: a null first",
    },
    "appcast": set(),
}

docs, cases_path, tool = sys.argv[1:4]


def no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in %r" % keys)
    return dict(pairs)


def load(name):
    with open(os.path.join(docs, name), encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=no_duplicates)


def document_bytes(case):
    # The same bytes the Qt tests read: values written with sorted keys.
    if "document" in case:
        return json.dumps(case["document"], sort_keys=True, ensure_ascii=False, separators=(",", ":")).encode()
    if "base64" in case:
        return base64.b64decode(case["base64"])
    return case["text"].encode("utf-8")


def refuse_constant(name):
    raise ValueError(name + " is not JSON")


def no_lone_surrogates(value):
    if isinstance(value, str):
        value.encode("utf-8")
    elif isinstance(value, list):
        for element in value:
            no_lone_surrogates(element)
    elif isinstance(value, dict):
        for key, element in value.items():
            no_lone_surrogates(key)
            no_lone_surrogates(element)


def schema_accepts(validator, data):
    """JSON as RFC 8259 has it, in UTF-8 after at most one byte order mark, then the schema."""
    try:
        text = data.decode("utf-8")
        if text.startswith("\ufeff"):
            text = text[1:]
        instance = json.loads(text, parse_constant=refuse_constant)
        no_lone_surrogates(instance)
    except (UnicodeError, ValueError):
        return False
    return validator.is_valid(instance)


def reader_accepts(kind, data):
    args = [tool, kind, "--json", "-"] + (["--current", "0"] if kind == "appcast" else [])
    run = subprocess.run(args, input=data, capture_output=True, timeout=30, check=False)
    if run.returncode not in (0, 1):
        raise SystemExit("%s exited %d: %s" % (" ".join(args), run.returncode, run.stderr.decode()))
    return json.loads(run.stdout)["valid"]


failures = []
failed_cases = set()
schemas = {"snapshot": load("snapshot.schema.json"), "appcast": load("appcast.schema.json")}
for schema in schemas.values():
    jsonschema.Draft202012Validator.check_schema(schema)

# The OpenAPI description names the schemas beside it, and nothing else.
openapi = load("openapi.json")
refs = []


def collect_refs(value):
    if isinstance(value, dict):
        for key, element in value.items():
            if key == "$ref":
                refs.append(element)
            collect_refs(element)
    elif isinstance(value, list):
        for element in value:
            collect_refs(element)


collect_refs(openapi)
if sorted(refs) != ["appcast.schema.json", "snapshot.schema.json"]:
    failures.append("openapi.json refers to %r" % refs)
if not openapi.get("openapi", "").startswith("3.1"):
    failures.append("openapi.json is not OpenAPI 3.1, whose schemas are JSON Schema 2020-12")

with open(cases_path, encoding="utf-8") as f:
    cases = json.load(f, object_pairs_hook=no_duplicates)
checked = 0
for kind, schema in schemas.items():
    validator = jsonschema.Draft202012Validator(schema)
    names = set()
    for case in cases[kind]:
        name = case["name"]
        names.add(name)
        data = document_bytes(case)
        read = reader_accepts(kind, data)
        if read != ("refused" not in case):
            failed_cases.add((kind, name))
            failures.append("%s %r: the reader %s it, the cases say otherwise" % (kind, name, "reads" if read else "refuses"))
        valid = schema_accepts(validator, data)
        checked += 1
        if name in CANNOT_SAY[kind]:
            if valid == read:
                failed_cases.add((kind, name))
                failures.append("%s %r is listed as beyond the schema, but both agree now" % (kind, name))
            continue
        if valid != read:
            failed_cases.add((kind, name))
            failures.append("%s %r: the schema %s it, the reader %s it"
                            % (kind, name, "accepts" if valid else "refuses", "reads" if read else "refuses"))
    for name in CANNOT_SAY[kind] - names:
        failures.append("%s %r is listed as beyond the schema, but there is no such case" % (kind, name))

for failure in failures:
    print("FAIL: " + failure)
print("%d passed, %d failed" % (checked - len(failed_cases), len(failed_cases)))
sys.exit(1 if failures else 0)
