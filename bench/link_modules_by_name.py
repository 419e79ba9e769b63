#!/usr/bin/env python3
"""Links every module of a folder of MIB files by its module name: <dst>/<MODULE>.my points
at the file that holds the module's header (the first such file wins), so that the peers,
which find a module by its name, find them all.

usage: link_modules_by_name.py <mib-folder> <link-folder>
"""
import os
import re
import sys

src, dst = sys.argv[1], sys.argv[2]
header = re.compile(rb'^[ \t]*([A-Za-z][A-Za-z0-9-]*)\s+DEFINITIONS\s*::=\s*BEGIN', re.M)
for name in sorted(os.listdir(src)):
    path = os.path.join(src, name)
    if not os.path.isfile(path):
        continue
    text = re.sub(rb'--[^\n]*', b'', open(path, 'rb').read())
    for module in header.findall(text):
        link = os.path.join(dst, module.decode() + '.my')
        if not os.path.exists(link):
            os.symlink(path, link)
