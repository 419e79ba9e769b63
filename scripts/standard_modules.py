#!/usr/bin/env python3
"""Print, for each module file of a folder of IETF and IANA MIB modules, the RFC (or
IANA) that its text names as its source, as rows of src/tables/standard_modules.cc.

    scripts/standard_modules.py ../shared/corpus/rfc

Reads only the folder. Evidence, in order (the row's comment names it):
  own     the module's text says "this MIB module is part of RFC N" (or "this version
          of this MIB is part of RFC N", "published as RFC N" in its newest revision);
  iana    its ORGANIZATION is IANA, or it is named IANA... and says IANA maintains it;
  name    its name is RFCnnnn-MIB / RFCnnnn-SMI / RFC-nnnn and it names no other RFC as
          its own;
  cited   another module of the folder says "the <MODULE> defined in RFC N" or cites it
          "<MODULE> ... RFC N" in one sentence.
Modules without any of these are printed on stderr, left out.
"""
import os
import re
import sys


def text_of(path):
    with open(path, "rb") as f:
        raw = f.read().decode("latin-1")
    # Comment markers and line breaks out, so phrases broken over lines still match.
    return re.sub(r"\s+", " ", re.sub(r"--", " ", raw))


def module_names(text):
    return re.findall(r"([A-Za-z][A-Za-z0-9-]*) DEFINITIONS ::= BEGIN", text)


def own_rfc(text):
    m = re.search(r"(?:this|the) (?:version of )?(?:this |the )?MIB(?: module)? (?:is )?(?:a )?part of RFC ?(\d+)",
                  text, re.I)
    if m:
        return m.group(1)
    # The newest revision comes first; a revision that tells of the initial version
    # while others follow it names an older RFC than its own.
    revisions = re.findall(r'REVISION "[^"]*"[^"]{0,60}?DESCRIPTION "([^"]*)"', text)
    if revisions:
        newest = revisions[0]
        m = re.search(r"(?:published|issued) (?:as|in) (?:part of )?RFC ?(\d+)", newest, re.I)
        if m and (len(revisions) == 1 or
                  not re.search(r"initial|original|first", newest[:m.start(1)], re.I)):
            return m.group(1)
    return None


def iana(module, text):
    # Only IANA's own modules: a module that names an IANA registry is no IANA module.
    return bool(re.search(r'ORGANIZATION "(?:IANA|Internet Assigned Numbers Authority)', text) or
                (module.startswith("IANA") and
                 re.search(r"maintained by (?:the )?(?:IANA|Internet Assigned Numbers Authority)",
                           text, re.I)))


def main():
    folder = sys.argv[1]
    texts = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        text = text_of(path)
        names = module_names(text)
        if len(names) != 1:
            continue  # no module, or a file of several: no single module to credit
        texts[names[0]] = text
    rows = {}
    for module, text in texts.items():
        rfc = own_rfc(text)
        if rfc:
            rows[module] = ("RFC " + rfc, "own")
        elif iana(module, text):
            rows[module] = ("IANA", "iana")
        else:
            m = re.fullmatch(r"RFC-?(\d{3,4})(?:-MIB|-SMI)?", module)
            if m:
                rows[module] = ("RFC " + m.group(1), "name")
    for module, text in texts.items():
        if module in rows:
            continue
        cites = set()
        for other, otext in texts.items():
            if other == module:
                continue
            for m in re.finditer(r"\b%s,? (?:module )?(?:defined |specified )?in (?:\[[^\]]*\] )?\(?RFC ?(\d+)" % re.escape(module), otext):
                cites.add(m.group(1))
        if len(cites) == 1:
            rows[module] = ("RFC " + cites.pop(), "cited")
    for module in sorted(texts):
        if module not in rows:
            print("left out: " + module, file=sys.stderr)
    for module in sorted(rows, key=lambda m: m.encode()):
        source, how = rows[module]
        print('    {"%s", "%s"},  // %s' % (module, source, how))


if __name__ == "__main__":
    main()
