#!/bin/sh
# A search spread over jobs as over the machines of a cluster, here run locally by
# GNU parallel: once one exponent a job, each job with a cache folder of its own,
# merged in the jobs' order (--keep-order); and once one range a job, the jobs
# sharing one cache, merged by sorting on n. Either way the merged rows equal one
# console's run of the whole range, byte for byte but the seconds (the last field).
#   sh rows_merged_from_parallel_jobs.sh ORVALIS_CONSOLE
set -eu

console=$1
from=2
to=72
workers=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v parallel >/dev/null || { echo "GNU parallel is not installed (tools/setup.sh installs it)" >&2; exit 1; }

withoutSeconds() { cut -f1-4; }

XDG_CACHE_HOME="$work/cache-whole" "$console" --from $from --to $to --workers $workers --format tsv \
    | withoutSeconds >"$work/whole.tsv"
head -n 1 "$work/whole.tsv" >"$work/header"

# One exponent a job, each with its own cache: the header of each job's output dropped.
seq $from $to | parallel --will-cite --jobs 2 --keep-order \
    "XDG_CACHE_HOME=$work/cache-{} '$console' --from {} --to {} --workers $workers --format tsv | tail -n +2" \
    | withoutSeconds >"$work/rows-by-exponent"
cat "$work/header" "$work/rows-by-exponent" >"$work/merged-by-exponent.tsv"
cmp "$work/whole.tsv" "$work/merged-by-exponent.tsv"

# One range a job, sharing one cache: the rows sorted on n.
printf '%s\n' "$from 20" "21 45" "46 $to" | parallel --will-cite --jobs 2 --colsep ' ' \
    "XDG_CACHE_HOME=$work/cache-shared '$console' --from {1} --to {2} --workers $workers --format tsv | tail -n +2" \
    | sort -n -k1,1 | withoutSeconds >"$work/rows-by-range"
cat "$work/header" "$work/rows-by-range" >"$work/merged-by-range.tsv"
cmp "$work/whole.tsv" "$work/merged-by-range.tsv"
[ "$(wc -l <"$work/whole.tsv")" -eq $((to - from + 2)) ]
