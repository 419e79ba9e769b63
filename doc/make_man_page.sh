#!/bin/sh
# Writes the man page of KvQoMibchk from the template doc/KvQoMibchk.1.in and the
# program's own English --help and --version output, so that the page and --help cannot
# tell different stories: the usage line becomes the SYNOPSIS, each option line an entry
# of OPTIONS, each line under "exit status:" an entry of EXIT STATUS.
#
# usage: make_man_page.sh <program> <template> <output> [emulator...]
set -eu
program=$1
template=$2
output=$3
shift 3

help=$(LC_ALL=C LANG=C LC_MESSAGES=C "$@" "$program" --help)
version=$(LC_ALL=C "$@" "$program" --version)

# roff: a backslash doubled, every "-" a minus sign (options and file names are typed as
# shown), and a line never begins with a control character.
roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

# "usage: KvQoMibchk InputMibDir [-o OutputMibDir] ..." -> .B KvQoMibchk, then the rest with
# each word in brackets as an option and its value.
synopsis=$(printf '%s\n' "$help" | sed -n '1s/^usage: KvQoMibchk //p' | roff |
  awk '{ printf ".B KvQoMibchk\n"; gsub(/\[/, "\n[", $0); gsub(/\] */, "]\n", $0); print }' |
  awk 'NF == 0 { next }
       /^\[/ { s = substr($0, 2, length($0) - 2); n = split(s, w, " ");
               if (n == 1) printf ".RB [ %s ]\n", w[1];
               else printf ".RB [ %s\n.IR %s ]\n", w[1], w[2]; next }
       /^\.B/ { print; next }
       { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "...") print "\\&..."; else printf ".I %s\n", w[i] }')

# An option line: two spaces, the option (with its value), two or more spaces, the text.
entries() {
  awk '{
    line = substr($0, 3)
    if (match(line, /  +/)) { term = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
    else { term = line; text = "" }
    n = split(term, w, " ")
    printf ".TP\n"
    if (n == 1 && w[1] ~ /^\\-/) printf ".B %s\n", w[1]
    else if (n == 1 && w[1] ~ /^[0-9]+$/) printf ".B %s\n", w[1]
    else if (n == 1) printf ".I %s\n", w[1]
    else printf ".BI \"%s \" %s\n", w[1], w[2]
    print text
  }'
}
options=$(printf '%s\n' "$help" | sed -n '2,/^exit status:$/p' | sed '$d' | roff | entries)
exit_status=$(printf '%s\n' "$help" | sed -n '/^exit status:$/,$p' | sed 1d | roff | entries)

mkdir -p "$(dirname "$output")"
awk -v version="$version" -v synopsis="$synopsis" -v options="$options" \
  -v exit_status="$exit_status" '
  $0 == "@SYNOPSIS@" { print synopsis; next }
  $0 == "@OPTIONS@" { print options; next }
  $0 == "@EXIT_STATUS@" { print exit_status; next }
  { gsub(/@VERSION@/, version); print }' "$template" >"$output.part"
mv "$output.part" "$output"
