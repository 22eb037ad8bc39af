# The table's helpers, sourced by bench/run.sh, bench/download.sh and
# bench/pages.sh: rows go to the file $table names, and the runs that a
# script noted go in $work/NAME.times, one "wall user sys [peak-RSS-KiB]" a
# line, as /usr/bin/time -f "%e %U %S %M" writes them.

# row ITEM OURS BASELINE UNIT GOAL: GOAL is "<=X" (ours/baseline at most X),
# ">=X" (baseline/ours at least X: ours is X times faster) or "-" (none).
row() {
    awk -v item="$1" -v ours="$2" -v base="$3" -v unit="$4" -v goal="$5" 'BEGIN {
        op = substr(goal, 1, 2); limit = substr(goal, 3) + 0
        if (ours <= 0 || base <= 0) { printf "%-44s %12s %12s %9s %7s  %s\n", item, "-", "-", "-", goal, "no figure"; exit }
        if (op == ">=") { ratio = base / ours; ok = ratio >= limit } else { ratio = ours / base; ok = ratio <= limit }
        result = goal == "-" ? "" : ok ? "met" : "FAILED"
        printf "%-44s %10.2f%-2s %10.2f%-2s %8.2fx %7s  %s\n", item, ours, unit, base, unit, ratio, goal, result
    }' >>"$table"
}
note() {
    printf '%-44s %s\n' "$1" "$2" >>"$table"
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The medians of the runs noted as NAME: wall, CPU (user + sys) and peak RSS.
wall() { awk '{ print $1 }' "$work/$1.times" | median; }
cpu() { awk '{ print $2 + $3 }' "$work/$1.times" | median; }
rss_mb() { awk '{ print $4 / 1024 }' "$work/$1.times" | median; }
