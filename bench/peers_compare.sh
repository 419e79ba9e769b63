#!/usr/bin/env bash
# Runs the tool, pysmi's mibdump and libsmi's smilint on one input folder and prints, per
# peer, how many modules each compiles, and the modules that one accepts and the other
# does not, each with the first reason given for it (for the tool: the first line of its
# mib.err block that fails the module, with the class of that error, and for a 2012
# failure the module whose .DEFS was missing). Nothing is fetched from the network:
# mibdump reads only the input's modules, borrows from an empty local folder, and runs
# behind a proxy address that answers nothing.
#
# usage: bench/peers_compare.sh InputMibDir
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
input=$(cd "${1:?usage: bench/peers_compare.sh InputMibDir}" && pwd)
tool=${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || { echo "build the tool first (scripts/setup.sh)" >&2; exit 1; }

if ! command -v mibdump >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq python3-pysmi >/dev/null
fi
command -v smilint >/dev/null || { echo "smilint is missing (package smitools)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The tool, on a copy of the input.
mkdir -p "$scratch/tool/in" "$scratch/tool/out" "$scratch/tool/work"
cp "$input"/* "$scratch/tool/in/" 2>/dev/null || true
KVQO_REGISTRY=/nonexistent "$root/$tool" "$scratch/tool/in" -o "$scratch/tool/out" \
  -w "$scratch/tool/work" >/dev/null 2>&1 || true

# The peers find a module by its name: one link per module header of every input file.
mkdir -p "$scratch/byname"
python3 "$root/bench/link_modules_by_name.py" "$input" "$scratch/byname"
modules=$(ls "$scratch/byname" | sed 's/\.my$//')
# The installation's modules, compiled (mib/) and as sources (mibs/), are the peers' too.
install=$(dirname "$(dirname "$root/$tool")")
ls "$install/mib" | sed -n 's/\.DEFS$//p' >"$scratch/installed.txt"

# pysmi.
mkdir -p "$scratch/pysmi" "$scratch/borrow"
http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 \
  mibdump --mib-source="file://$scratch/byname" --mib-source="file://$install/mibs" \
  --mib-borrower="file://$scratch/borrow" \
  --destination-format=json --destination-directory="$scratch/pysmi" --ignore-errors \
  $modules >"$scratch/pysmi.log" 2>&1 || true

# smilint: a module is accepted without an error of libsmi severity 0 or 1 in its file.
for m in $modules; do
  SMIPATH="$scratch/byname:$install/mibs" smilint -c /dev/null -s -l 1 "$scratch/byname/$m.my" 2>&1 |
    grep "^$scratch/byname/$m.my:" | head -1 | sed "s|^|$m\t|" || true
done >"$scratch/smilint.txt"

python3 - "$scratch" <<'EOF'
import os, re, sys
s = sys.argv[1]
modules = sorted(f[:-3] for f in os.listdir(f'{s}/byname'))

# The tool: [OK] and [NG] lines of mib.log, reasons from mib.err and the Undefined part.
log = open(f'{s}/tool/out/mib.log', errors='replace').read()
err = open(f'{s}/tool/out/mib.err', errors='replace').read() if os.path.exists(
    f'{s}/tool/out/mib.err') else ''
tool_ok = set(re.findall(r'^(\S+) \[OK\]$', log, re.M))
# The modules the installation holds compiled are taken from there, not from the input.
installed = set(open(f'{s}/installed.txt').read().split()) & set(modules)
tool_ok |= installed
# The classes of first errors, as the vendor forms that cause them are named.
CLASSES = [
    (r'unknown object identifier label', 'unknown name'),
    (r'lexically unexpected|unexpected invalid token', 'dashes or stray characters'),
    (r'registers object identifier already registered', 'OID registered twice'),
    (r'number .* out of|SIZE', 'number out of range, SIZE'),
    (r'illegal keyword|DEFVAL|default value', 'macro slip (keyword, DEFVAL)'),
    (r'failed to locate MIB module', 'import missing'),
    (r'syntax error', 'syntax error'),
    (r'^2012:', 'knock-on 2012'),
]


def first_error(name):
    """The first line of the module's mib.err block that fails it, with its class."""
    block = re.search(r'^\[' + re.escape(name) + r'\]\r?\n(.*?)(?:^-{10,}|\Z)', err, re.M | re.S)
    if not block:
        return '[NG]'
    lines = [l.strip() for l in block.group(1).splitlines() if l.strip()]
    for line in lines:
        if re.search(r': \[[01]\] ', line) and '(a warning here' not in line or line.startswith('2012:'):
            cls = next((c for pattern, c in CLASSES if re.search(pattern, line)), 'other')
            missing = re.search(r'MIB-FILE=([^ )]+)', block.group(1))
            if line.startswith('2012:') and missing:
                line = f'2012: the .DEFS of {missing.group(1)} is missing'
            return f'[{cls}] {line}'
    return lines[0] if lines else '[NG]'


tool_why = {}
for name in re.findall(r'^(\S+) \[NG\]$', log, re.M):
    tool_why[name] = first_error(name)
for name, missing in re.findall(r'^Undefined --> (\S+)\n(?:.*\n)*?Not Found\s+\+-> (\S+)', log,
                                re.M):
    tool_why.setdefault(name, f'Undefined: {missing} not found')
for name in re.findall(r'^Undefined --> (\S+)', log, re.M):
    tool_why.setdefault(name, 'Undefined: circular or unplaced imports')

# pysmi: a JSON file per compiled module; reasons from the "Failed MIBs" summary.
pysmi_ok = {f[:-5] for f in os.listdir(f'{s}/pysmi') if f.endswith('.json')}
pylog = open(f'{s}/pysmi.log', errors='replace').read()
pysmi_why = {}
for line in pylog.splitlines():
    m = re.match(r'\s*Failed MIBs: (.*)', line)
    if m:
        for name, why in re.findall(r'([A-Za-z][\w-]*) \((.*?)\)(?:, |$)', m.group(1)):
            pysmi_why[name] = why
    m = re.match(r'\s*Missing source MIBs: (.*)', line)
    if m:
        for name in m.group(1).split(', '):
            pysmi_why.setdefault(name.strip(), 'source not found')

# smilint: the first error of severity 0 or 1.
smilint_why = {}
for line in open(f'{s}/smilint.txt', errors='replace'):
    name, _, text = line.rstrip('\n').partition('\t')
    smilint_why[name] = re.sub(r'^.*?/byname/', '', text)
smilint_ok = {m for m in modules if m not in smilint_why}

print(f'input modules: {len(modules)}')
print(f'tool: {len(tool_ok)} compiled ({len(tool_ok - installed)} [OK], '
      f'{len(installed)} taken from the installation)')
for peer, ok, why in (('pysmi', pysmi_ok, pysmi_why), ('smilint', smilint_ok, smilint_why)):
    print(f'\n== {peer}: {len(ok)} compiled')
    only_peer = sorted(ok - tool_ok)
    only_tool = sorted(tool_ok - ok)
    print(f'-- {peer} accepts, the tool does not ({len(only_peer)}):')
    for m in only_peer:
        print(f'  {m}: {tool_why.get(m, "not in the report (no module header found)")}')
    print(f'-- the tool accepts, {peer} does not ({len(only_tool)}):')
    for m in only_tool:
        print(f'  {m}: {why.get(m, "no output, no reason given")}')
EOF
