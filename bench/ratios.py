"""Measures the editor against its baselines and prints the ratios."""
import atexit
import json
import os
import random
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
STARTUP = os.path.join(BUILD, "bench", "bench_startup")
COMMANDS = os.path.join(BUILD, "bench", "bench_window")


def scratch_directory(prefix):
    """A new directory under the system's temporary one, removed when the
    bench ends, however it ends short of a kill (a million-row home is
    62 MB)."""
    path = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, path, ignore_errors=True)
    return path


RUNTIME_DIR = scratch_directory("ellipsoid-bench-runtime-")  # private: mode 0700
SAMPLE_SQL = os.path.join(os.path.dirname(__file__), "..", "data", "ellipsoids.sql")
TABLE = ("CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
         " B DOUBLE, INV_F DOUBLE)")


def home_with(rows=None):
    """A settings home whose database holds the sample, or `rows` generated rows."""
    home = scratch_directory("ellipsoid-bench-")
    directory = os.path.join(home, "data", "ellipsoid-editor")
    os.makedirs(directory)
    db = sqlite3.connect(os.path.join(directory, "datums.s3db"))
    if rows is None:
        db.executescript(open(SAMPLE_SQL).read())
    else:
        db.execute(TABLE)
        db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                   " INSERT INTO ELLIPSOIDS SELECT 'Ellipsoid ' || i, i, 6378000 + i,"
                   " 6357000 + i, 298.25 FROM n", (rows,))
    db.commit()
    db.close()
    return home


def env_for(home, **extra):
    env = dict(os.environ, XDG_RUNTIME_DIR=RUNTIME_DIR, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
               **extra)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def installed_launcher():
    """The launcher installed in a scratch prefix, with the start-up harness in
    the editor's place: the launcher passes its arguments on, so "shown" starts
    the editor's entry with the first-frame probe after the launcher's own
    steps (the path, the seeding check, the safety copy)."""
    prefix = scratch_directory("ellipsoid-bench-prefix-")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    editor = os.path.join(prefix, "bin", "ellipsoid-editor")
    os.remove(editor)
    os.symlink(os.path.abspath(STARTUP), editor)
    return os.path.join(prefix, "bin", "ellipsoid-editor-launch")


def shown_once(mode, home, display, program=STARTUP):
    """Seconds from exec to the window's first paint, and resident KiB then."""
    start = time.perf_counter()
    child = subprocess.Popen([program, mode], stdout=subprocess.PIPE, text=True,
                             env=env_for(home, DISPLAY=display, QT_QPA_PLATFORM="xcb"))
    line = child.stdout.readline()
    seconds = time.perf_counter() - start
    child.wait()
    return seconds, int(line.split()[1])


def compare_shown(programs, display, runs=25):
    """Medians of time and memory for each (mode, home[, program]), the programs run
    in turn so that all meet the same machine."""
    samples = [[] for _ in programs]
    for _ in range(runs):
        for index, (mode, home, *program) in enumerate(programs):
            samples[index].append(shown_once(mode, home, display, *program))
    return [(statistics.median(t for t, _ in taken), statistics.median(m for _, m in taken))
            for taken in samples]


def offscreen(mode, home):
    out = subprocess.run([COMMANDS, mode], capture_output=True, text=True, check=True,
                         env=env_for(home, QT_QPA_PLATFORM="offscreen")).stdout
    return out.split("\n")


def report(label, ratio, bound=None):
    """Prints a ratio against its bound, or as a reference figure without one."""
    if bound is None:
        print(f"{label:<58} {ratio:6.3f}  (reference)")
        return
    verdict = "ok" if ratio <= bound else "OUT OF BOUND"
    print(f"{label:<58} {ratio:6.3f}  (bound {bound})  {verdict}")


def record_set_open():
    out = subprocess.run([os.path.join(BUILD, "bench", "bench_record_set_open"),
                          "--benchmark_format=json", "--benchmark_min_time=0.3",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    runs = {b["name"]: b for b in json.loads(out)["benchmarks"]
            if b.get("aggregate_name") == "median"}
    small, big = runs["OpenRecordSet/10_median"], runs["OpenRecordSet/1000000_median"]
    report("record set open, 1,000,000 rows / 10 rows, time", big["real_time"] / small["real_time"], 1.2)
    report("record set open, 1,000,000 rows / 10 rows, memory", big["heap_bytes"] / small["heap_bytes"], 1.2)


def run_measured(argv, exit_code=0):
    """Wall seconds, peak resident KiB and CPU seconds (user and system) of
    one run of a program."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != exit_code:  # for the checker: 1 with findings
        raise RuntimeError(f"{' '.join(argv)} did not end with {exit_code}")
    return seconds, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def million_rows(path, table, select):
    """A table of 1,000,000 rows made by `select`, a SELECT of the five
    columns over n(i), i from 1."""
    db = sqlite3.connect(path)
    db.execute(table)
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
               " INSERT INTO ELLIPSOIDS " + select)
    db.commit()
    db.close()


def on_one_core():
    """Runs this process and its children on one core until the returned
    cores are given back with os.sched_setaffinity. A virtual
    machine's cores need not be equally fast: on the machine these figures
    come from, one ran both programs 1.65 times slower than the other for
    minutes, and the scheduler put the checker on one and the floor on the
    other in streaks, which made a median of either fall in either mode."""
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {max(cores)})
    return cores


def check_scaling(runs=9):
    """ellipsoid-editor-check on a clean table of 1,000,000 rows against
    reading every row through the SQLite C API and deriving B, alternating
    on one core, medians of CPU time (user and system: what the program
    costs, whatever else the machine runs), with the wall-clock ratio for
    reference; the checker's peak resident memory on that table, and on one
    whose rows all share one figure and half of them a code with another
    row, against 40 MB."""
    home = scratch_directory("ellipsoid-bench-check-")
    clean, grouped = os.path.join(home, "clean.s3db"), os.path.join(home, "grouped.s3db")
    # Every row a figure of its own and B as A and INV_F give it: no finding.
    million_rows(clean, TABLE, "SELECT 'Ellipsoid ' || i, i, a, a - a / 298.25, 298.25"
                               " FROM (SELECT i, 6378000 + i / 1000.0 AS a FROM n)")
    # One figure; rows 1 to 500,000 in 250,000 pairs of one code: 250,000
    # duplicate-code groups and one same-figure group of every row.
    million_rows(grouped, TABLE.replace(" PRIMARY KEY", ""),
                 "SELECT 'Ellipsoid ' || i, CASE WHEN i <= 500000 THEN (i + 1) / 2 ELSE i END,"
                 " 6378137, 6356752.314245179, 298.257223563 FROM n")
    check = [os.path.join(BUILD, "ellipsoid-editor-check"), "--database"]
    baseline = [os.path.join(BUILD, "bench", "bench_check_baseline"), clean]
    cores = on_one_core()
    checked, read = [], []
    for _ in range(runs):
        checked.append(run_measured(check + [clean]))
        read.append(run_measured(baseline))
    grouped_peak_kib = max(run_measured(check + [grouped], exit_code=1)[1] for _ in range(3))
    os.sched_setaffinity(0, cores)
    shutil.rmtree(home)  # 120 MB
    check_cpu = statistics.median(c for _, _, c in checked)
    read_cpu = statistics.median(c for _, _, c in read)
    check_time = statistics.median(t for t, _, _ in checked)
    read_time = statistics.median(t for t, _, _ in read)
    peak_kib = max(m for _, m, _ in checked)
    report("check of 1,000,000 rows / reading them and deriving B, CPU", check_cpu / read_cpu, 1.5)
    report("  the same, wall-clock time", check_time / read_time)
    report("check of 1,000,000 rows, peak resident memory / 40 MB", peak_kib / (40 * 1024), 1.0)
    report("check of 1,000,000 rows in groups, peak memory / 40 MB",
           grouped_peak_kib / (40 * 1024), 1.0)


def transfer_scaling(runs=7):
    """The export (CSV, and a PROJ database) and the import of 100,000 rows
    against the SQLite C API doing the same reads, and the same inserts from
    the same file in one transaction, alternating, medians. Each import goes
    into a fresh empty table, with its safety copy (of that empty file)."""
    work = scratch_directory("ellipsoid-bench-transfer-")
    source = os.path.join(work, "source.s3db")
    db = sqlite3.connect(source)
    db.execute(TABLE)
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
               " INSERT INTO ELLIPSOIDS SELECT 'Ellipsoid ' || i, i, a, a - a / 298.25, 298.25"
               " FROM (SELECT i, 6378000 + i / 1000.0 AS a FROM n)")
    db.commit()
    db.close()
    env = env_for(work)
    baseline = os.path.join(BUILD, "bench", "bench_transfer_baseline")
    export = os.path.join(BUILD, "ellipsoid-editor-export")
    csv = os.path.join(work, "rows.csv")

    def timed(argv):
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, env=env)
        return time.perf_counter() - start

    def empty_table():
        path = os.path.join(work, "target.s3db")
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.execute(TABLE)
        db.commit()
        db.close()
        return path

    # The proj.db the export copies its schema from (Debian's proj-data).
    proj_db = os.path.join(os.environ.get("PROJ_DATA", "/usr/share/proj"), "proj.db")
    floor_db = os.path.join(work, "floor.db")

    def written_floor():
        if os.path.exists(floor_db):
            os.remove(floor_db)
        return timed([baseline, "projdb", source, proj_db, floor_db])

    exported, projdb, read, imported, inserted, projdb_floor = [], [], [], [], [], []
    for _ in range(runs):
        exported.append(timed([export, "--database", source, "--format", "csv", "--output", csv,
                               "--force"]))
        projdb.append(timed([export, "--database", source, "--format", "proj-db", "--authority",
                             "BENCH", "--output", os.path.join(work, "aux.db"), "--force"]))
        read.append(timed([baseline, "read", source, os.path.join(work, "floor.csv")]))
        projdb_floor.append(written_floor())
        imported.append(timed([os.path.join(BUILD, "ellipsoid-editor-import"), "--database",
                               empty_table(), csv]))
        inserted.append(timed([baseline, "insert", empty_table(), csv]))
    shutil.rmtree(work)
    median = statistics.median
    report("export of 100,000 rows as CSV / the same reads via SQLite", median(exported) / median(read), 1.5)
    report("  as a PROJ database / the same reads via SQLite", median(projdb) / median(read))
    report("export of 100,000 rows as a PROJ database with datums and CRSs / the same rows"
           " written via SQLite", median(projdb) / median(projdb_floor), 2)
    print(f"  (export {median(projdb):.2f} s, floor {median(projdb_floor):.2f} s)")
    report("import of 100,000 rows / the same inserts via SQLite", median(imported) / median(inserted), 1.5)


def export_memory():
    """The export of 1,000,000 rows as a PROJ database, with a datum and a CRS
    on each ellipsoid: its peak resident memory against 40 MB."""
    work = scratch_directory("ellipsoid-bench-export-")
    source = os.path.join(work, "million.s3db")
    million_rows(source, TABLE, "SELECT 'Ellipsoid ' || i, i, a, a - a / 298.25, 298.25"
                                " FROM (SELECT i, 6378000 + i / 1000.0 AS a FROM n)")
    seconds, peak_kib, _ = run_measured(
        [os.path.join(BUILD, "ellipsoid-editor-export"), "--database", source, "--format",
         "proj-db", "--authority", "BENCH", "--output", os.path.join(work, "aux.db")])
    shutil.rmtree(work)
    report("export of 1,000,000 rows as a PROJ database, peak memory / 40 MB",
           peak_kib / (40 * 1024), 1.0)
    print(f"  ({peak_kib / 1024:.1f} MB, {seconds:.1f} s)")


def home_with_large_wal(frames=36_000):
    """The sample in WAL mode beside a WAL of `frames` committed frames (about
    150 MB), and the connection that keeps it there: the editor's closing
    checkpoints the WAL, but only the last connection removes it."""
    home = home_with()
    path = os.path.join(home, "data", "ellipsoid-editor", "datums.s3db")
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA wal_autocheckpoint=0")
    db.execute("PRAGMA synchronous=OFF")
    db.execute("CREATE TABLE FILLER (X)")
    db.execute("INSERT INTO FILLER WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
               " WHERE i < 20) SELECT randomblob(3000) FROM n")
    while os.path.getsize(path + "-wal") < frames * (4096 + 24):
        db.execute("UPDATE FILLER SET X = randomblob(3000)")
    keeper = sqlite3.connect(path)
    keeper.execute("SELECT COUNT(*) FROM ELLIPSOIDS").fetchall()
    db.close()
    return home, keeper


def launcher_start(sample, display):
    """The desktop entry's command against the editor started directly, on
    the sample; the launcher's first run takes the safety copy, the others
    find the file unchanged, as a user's next sessions do. The launcher's own
    cost is a millisecond or two of a start ten times longer, so more runs
    than elsewhere keep the machine's noise out of the figure. The same beside
    a large WAL: telling that the file is unchanged costs the same whatever
    the WAL's size."""
    launcher = installed_launcher()
    (launched_time, _), (direct_time, _) = compare_shown(
        [("shown", sample, launcher), ("shown", sample)], display, runs=60)
    report("start-up, launcher / the editor started directly", launched_time / direct_time, 1.05)
    large_wal, keeper = home_with_large_wal()
    (launched_time, _), (direct_time, _) = compare_shown(
        [("shown", large_wal, launcher), ("shown", large_wal)], display, runs=60)
    keeper.close()
    report("  the same beside a 150 MB WAL", launched_time / direct_time, 1.05)


def with_xvfb(work):
    display = f":{random.randint(500, 700)}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        work(display)
    finally:
        xvfb.terminate()


def main():
    if sys.argv[2:] == ["check"]:
        check_scaling()
        return
    if sys.argv[2:] == ["transfer"]:  # bench/run transfer: the export and import alone
        transfer_scaling()
        export_memory()
        return
    if sys.argv[2:] == ["launcher"]:  # bench/run launcher: this figure alone
        with_xvfb(lambda display: launcher_start(home_with(), display))
        return
    record_set_open()
    display = f":{random.randint(500, 700)}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        sample, ten, million = home_with(), home_with(10), home_with(1_000_000)
        (bare_time, bare_memory), (editor_time, editor_memory), (layout_time, layout_memory) = \
            compare_shown([("bare", sample), ("shown", sample), ("layout", sample)], display)
        # The floor is the editor's own window layout with no database and no
        # handlers: what is left over it is the editor's data and logic.
        report("start-up to window shown, editor / its layout alone", editor_time / layout_time, 1.10)
        report("resident memory when shown, editor / its layout alone",
               editor_memory / layout_memory, 1.08)
        # What the widgets and their text cost over a window that draws none.
        report("  the same, its layout alone / bare Qt window, time", layout_time / bare_time)
        report("  the same, its layout alone / bare Qt window, memory", layout_memory / bare_memory)
        (ten_time, ten_memory), (million_time, million_memory) = compare_shown(
            [("shown", ten), ("shown", million)], display)
        report("window on 1,000,000 rows / on 10 rows, time", million_time / ten_time, 1.1)
        report("window on 1,000,000 rows / on 10 rows, memory", million_memory / ten_memory, 1.1)
        launcher_start(sample, display)
    finally:
        xvfb.terminate()
    batches = [float(line.split()[2]) for line in offscreen("next", home_with(20_000)) if line]
    report("Next x1000, last thousand / first thousand", batches[-1] / batches[0], 1.2)
    fields = offscreen("goto", home_with(1_000_000))[0].split()
    report("Go to the last of 1,000,000 rows / every row via SQLite", float(fields[1]) / float(fields[3]), 3)
    # The codes already in the table are found through its key, not by
    # reading it: the dialog opens on a million rows as on twelve.
    small = offscreen("epsg", home_with(12))[0].split()
    large = offscreen("epsg", home_with(1_000_000))[0].split()
    report("New from EPSG up, 1,000,000 rows / 12 rows", float(large[1]) / float(small[1]), 1.5)
    report("New from EPSG, resident memory, 1,000,000 rows / 12 rows",
           float(large[3]) / float(small[3]), 1.2)
    for mode in ("apply", "delete"):
        fields = offscreen(mode, home_with())[0].split()
        report(f"{mode.capitalize()} / same statement + COMMIT, BEGIN via SQLite",
               float(fields[1]) / float(fields[3]), 1.5)
    check_scaling()
    transfer_scaling()
    export_memory()


main()
