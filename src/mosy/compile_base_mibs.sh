#!/bin/sh
# Compiles the installation's base modules from <mibs-dir> into <mib-dir> with mosy, in
# dependency order, plus RFC1155.DEFS (the RFC1155-SMI compile under the name the compile
# driver copies). Warnings (exit 8) are accepted: libsmi reads the SMI base modules
# themselves as ordinary modules and warns about their application-type ranges. Errors
# are accepted for RFC-1215 alone, whose published text carries the generic traps as
# examples that name objects it does not import; --force-defs writes its .DEFS without
# them, which leaves the module's own content (the TRAP-TYPE macro, no objects).
#
# A cross-built mosy runs through the emulator named after the directories (wine).
#
# usage: compile_base_mibs.sh <mosy> <mibs-dir> <mib-dir> <scratch-dir> [emulator...]
set -eu

mosy=$1
mibs_dir=$2
mib_dir=$3
scratch=$4
shift 4

ORDER="SNMPv2-SMI SNMPv2-TC SNMPv2-CONF SNMPv2-MIB IANAifType-MIB RFC1155-SMI RFC1158-MIB RFC-1212 RFC-1215"

mkdir -p "$mib_dir" "$scratch"
cd "$scratch"
for m in $ORDER; do
  set +e
  if [ "$m" = RFC-1215 ]; then
    "$@" "$mosy" --force-defs -o "$mib_dir/$m.DEFS" "$mibs_dir/$m.my"
  else
    "$@" "$mosy" -o "$mib_dir/$m.DEFS" "$mibs_dir/$m.my"
  fi
  rc=$?
  set -e
  case "$rc:$m" in
    0:* | 8:* | 1:RFC-1215) ;;
    *)
      echo "compile_base_mibs.sh: mosy failed on $m with exit code $rc:" >&2
      cat "$scratch/$m.err" >&2 || true
      exit 1
      ;;
  esac
  if [ ! -s "$mib_dir/$m.DEFS" ]; then
    echo "compile_base_mibs.sh: mosy wrote no $m.DEFS" >&2
    exit 1
  fi
done
cp "$mib_dir/RFC1155-SMI.DEFS" "$mib_dir/RFC1155.DEFS.part"
mv "$mib_dir/RFC1155.DEFS.part" "$mib_dir/RFC1155.DEFS"
