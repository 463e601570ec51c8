#!/usr/bin/env python3
"""The scripting reference page says what each method means, as the control's
dispatch table does: every method and property has its own section with its
description, a row per parameter (name, type and meaning) and what its
result means; every event likewise (when it comes, what its parameters
carry); every error code is listed. The table itself must
carry those words for every method.

  scripting_reference_test.py FENNIX PAGE

FENNIX is the program (its --describe is the table); PAGE the committed
page. A method whose description or parameter name is missing from the page,
or from the table, fails the test.
"""
import json
import re
import subprocess
import sys


def sections(page):
    """The text of each "### Name" section, by name."""
    found = {}
    parts = re.split(r"^### (\S+)\s*$", page, flags=re.M)
    for index in range(1, len(parts), 2):
        found[parts[index]] = parts[index + 1].split("\n## ")[0]
    return found


def cell(text):
    return str(text).replace("|", "\\|").replace("\n", " ")


def method_problems(entry, section):
    name = entry["name"]
    problems = []
    about = entry.get("about", "")
    if not about:
        problems.append("%s: the dispatch table has no description" % name)
    elif about not in section:
        problems.append("%s: the page lacks its description %r" % (name, about))
    types = entry.get("params", [])
    if entry.get("kind") == "property":
        types = types[:1]
    words = entry.get("parameters", [])
    if len(words) != len(types):
        problems.append("%s: %d parameter types but %d names in the dispatch table" % (name, len(types), len(words)))
    for kind, word in zip(types, words):
        row = "| %s | %s | %s |" % (cell(word.get("name", "")), cell(kind), cell(word.get("meaning", "")))
        if not word.get("name"):
            problems.append("%s: a parameter without a name in the dispatch table" % name)
        elif row not in section:
            problems.append("%s: the page lacks the parameter row %r" % (name, row))
    returns = entry.get("returns", "")
    if returns and returns not in section:
        problems.append("%s: the page lacks what its result means, %r" % (name, returns))
    if entry.get("result", "void") != "void" and "Result: %s" % entry["result"] not in section:
        problems.append("%s: the page lacks its result type %s" % (name, entry["result"]))
    return problems


def main():
    fennix, page_path = sys.argv[1], sys.argv[2]
    table = json.loads(subprocess.run([fennix, "--describe"], capture_output=True, text=True, check=True).stdout)
    with open(page_path) as f:
        page = f.read()
    found = sections(page)
    problems = []
    methods = table.get("methods", [])
    for entry in methods:
        section = found.get(entry["name"])
        if section is None:
            problems.append("%s: no section on the page" % entry["name"])
            continue
        problems.extend(method_problems(entry, section))
    for verb in table.get("channel", []):
        if verb["name"] not in found:
            problems.append("the channel's verb %s: no section on the page" % verb["name"])
    # An event is described as a method is: when it comes, and what each
    # of its parameters carries.
    for event in table.get("events", []):
        section = found.get(event["name"])
        if section is None:
            problems.append("event %s: no section on the page" % event["name"])
            continue
        problems.extend("event " + problem for problem in method_problems(dict(event, kind="event"), section))
    for code in table.get("errors", []):
        if "| %s | %s |" % (code["code"], cell(code["meaning"])) not in page:
            problems.append("error code %s: no row on the page" % code["code"])
    if problems:
        shown = problems[:40] + (["... and %d more" % (len(problems) - 40)] if len(problems) > 40 else [])
        print("FAIL: %d problems with %s:\n%s" % (len(problems), page_path, "\n".join(shown)))
        return 1
    print("PASS: %d methods, %d events, %d error codes described" % (len(methods), len(table.get("events", [])),
                                                                      len(table.get("errors", []))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
