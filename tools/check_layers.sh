#!/usr/bin/env bash
# Checks that every file of core/ includes headers of its own layer and of
# the layers below it alone (headers included only by other headers too,
# which no build of a single target can catch). Prints each include against
# the order and exits 1 if there is any.
#
#   codec    the transform and the block coders: nothing else
#   spqz     the coded form: codec
#   threads  worker threads: spqz, codec
#   files    files and streams: nothing else
#   wav      the WAV reader: files, codec
#   packed   the packed and coded files: codec, spqz, threads, files
#   program  a program's run: every layer
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [codec]="codec"
  [spqz]="spqz codec"
  [threads]="threads spqz codec"
  [files]="files"
  [wav]="wav files codec"
  [packed]="packed codec spqz threads files"
  [program]="program packed wav files threads spqz codec"
)

status=0
while IFS= read -r file; do
  layer=${file#core/}
  layer=${layer%%/*}
  [[ -n ${allowed[$layer]:-} ]] || continue
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    folder=${target%%/*}
    if [[ $target != */* || " ${allowed[$layer]} " != *" $folder "* ]]; then
      echo "$file:$line: the $layer layer may not include \"$target\""
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files 'core/*.h' 'core/*.cpp' 'core/*.h.in')
exit "$status"
