#!/usr/bin/env bash
# Runs every benchmark at 10,000 and 1,000,000 names and prints one table of medians (the
# duplicate finder at 20,000 and 1,000,000 in a table of its own, with its precision and recall).
# The generated data files are cached under /tmp (first run: about a minute to make them).
# Usage: scripts/bench-table.sh [extra google-benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quillory_bench >/dev/null
out=$(mktemp /tmp/quillory-bench-XXXXXX.json)
# The PostgreSQL cases run on a throwaway cluster over its Unix socket.
pg=$(mktemp -d /tmp/quillory-pg-bench-cluster-XXXXXX)
trap './scripts/pg-test-cluster.sh stop "$pg"' EXIT
./scripts/pg-test-cluster.sh start "$pg"
export QUILLORY_PG_BENCH="$(cat "$pg/conninfo")"
./build/quillory_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$out" "$@" >/dev/null
python3 - "$out" <<'PY'
import json, re, sys
data = json.load(open(sys.argv[1]))
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
rows = {}
calls = {}  # the browse cases: SQLite's calls to the system per key
for b in data["benchmarks"]:
    if b.get("aggregate_name", "median") != "median" or "syscalls_per_PgDn" in b or "precision" in b:
        continue  # the system-call count is printed below the table, not as a time
    name = re.sub(r"_median$", "", b["name"])
    name = re.sub(r"/(iterations|repeats|manual_time)[^/]*", "", name)
    m = re.match(r"(.*)/(10000|1000000)$", name)
    base, n = (m.group(1), m.group(2)) if m else (name, "1000000")
    t = b.get("real_time", 0) * scale[b.get("time_unit", "ns")]
    rows.setdefault(base, {})[n] = t
    if "os_calls" in b:
        calls.setdefault(base, {})[n] = b["os_calls"]
def fmt(ms):
    if ms is None: return "-"
    return f"{ms/1000:.2f} s" if ms >= 1000 else f"{ms:.3f} ms"
w = max(len(k) for k in rows) if rows else 10
print(f"| {'benchmark (median, wall time)':<{w}} | {'10,000 names':>12} | {'1,000,000 names':>15} |")
print(f"|{'-'*(w+2)}|{'-'*14}|{'-'*17}|")
for k in sorted(rows):
    r = rows[k]
    print(f"| {k:<{w}} | {fmt(r.get('10000')):>12} | {fmt(r.get('1000000')):>15} |")
if calls:
    def cnt(c): return "-" if c is None else f"{c:.1f}"
    head = "system calls per key (os_calls)"
    w = max([len(head)] + [len(k) for k in calls])
    print()
    print(f"| {head:<{w}} | {'10,000 names':>12} | {'1,000,000 names':>15} |")
    print(f"|{'-'*(w+2)}|{'-'*14}|{'-'*17}|")
    for k in sorted(calls):
        c = calls[k]
        print(f"| {k:<{w}} | {cnt(c.get('10000')):>12} | {cnt(c.get('1000000')):>15} |")
for b in data["benchmarks"]:
    if "syscalls_per_PgDn" in b and b.get("aggregate_name", "median") == "median":
        print(f"\nSystem calls per PgDn in the browse, real program, 1,000,000 names (strace -c): "
              f"{b['syscalls_per_PgDn']:.0f}")
# The duplicate finder: its time and how well it finds the planted duplicates.
found = {}
for b in data["benchmarks"]:
    if "precision" in b and b.get("aggregate_name", "median") == "median":
        n = re.search(r"/(\d+)", b["name"]).group(1)
        found[int(n)] = (b["real_time"] * scale[b.get("time_unit", "ns")], b["precision"], b["recall"])
if found:
    print()
    print("| duplicate finder (planted set, default threshold) | names | time | precision | recall |")
    print("|---|---|---|---|---|")
    for n in sorted(found):
        t, p, r = found[n]
        print(f"| BM_FindDuplicates | {n:,} | {fmt(t)} | {p:.4f} | {r:.4f} |")
# Each job beside its partner in the same run, at 1,000,000 names, with the ratio it must keep.
partners = [
    ("BM_Export", "BM_PlainCExport", 1.1),
    ("BM_MailMerge", "BM_PlainCExport", 1.1),
    ("BM_ExportCommand", "BM_SqliteCsvInNameOrder", 1.2),
    ("BM_ExportCommand", "BM_PlainCExport", 1.1),
    ("BM_ImportVcard", "BM_Import", 1.5),
    ("BM_Import", "BM_SqliteImportIndexesAfter", 1.2),
    ("BM_ImportIntoAMillion", "BM_SqliteImportIndexesAfter", 1.5),
    # The same on a PostgreSQL server, beside psql's \copy in and out.
    ("BM_PgImport", "BM_PgPsqlCopyIndexesAfter", 1.5),
    ("BM_PgExport", "BM_PgPsqlCopyOutInNameOrder", 1.3),
    ("BM_LabelsFormat7ToFile", "BM_Export", 1.3),
    ("BM_PhonesReport_PrintToAFile", "BM_Export", 1.3),
    ("BM_EnvelopesToFile", "BM_Export", 1.3),
    ("BM_CardsToFile", "BM_Export", 1.3),
    ("BM_BookWholeRun", "BM_Export", 2.0),
    ("BM_LabelsFormat7ToPdf", "BM_LabelsFormat7ToFile", 2.0),
    ("BM_LabelsOnDatabaseStockToPdf", "BM_LabelsFormat7ToPdf", 1.2),
    # The category views beside the list of all names ("as fast as").
    ("BM_Browse_CategoryPgDn", "BM_Browse_PgDn", 1.0),
    ("BM_Browse_CategoryPgDnRare", "BM_Browse_PgDn", 1.0),
    ("BM_Browse_CategoryPgDn_Pty", "BM_Browse_PgDn_Pty", 1.0),
    ("BM_Browse_CategoryPgDnRare_Pty", "BM_Browse_PgDn_Pty", 1.0),
    ("BM_Browse_CategoryOpenRare", "BM_Browse_Open", 1.0),
    ("BM_Browse_CategoryOpenCommon", "BM_Browse_Open", 1.0),
    ("BM_Browse_CategoryOpenUnused", "BM_Browse_Open", 1.0),
]
print()
print("| job | partner | ratio (goal) |")
print("|---|---|---|")
for job, partner, goal in partners:
    a, b = rows.get(job, {}).get("1000000"), rows.get(partner, {}).get("1000000")
    ratio = f"{a / b:.2f}" if a and b else "-"
    print(f"| {job} | {partner} | {ratio} ({goal}) |")
# The cases with a goal of their own rather than a partner.
limits = [("BM_StockPickerOpens", 100.0)]
print()
print("| job | median | goal |")
print("|---|---|---|")
for job, most in limits:
    t = rows.get(job, {}).get("1000000")
    print(f"| {job} | {fmt(t)} | under {fmt(most)} |")
PY
rm -f "$out"
