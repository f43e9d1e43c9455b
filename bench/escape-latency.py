#!/usr/bin/env python3
"""Escape latency per phase of lautdreher under tmux.

usage: bench/escape-latency.py PHASE N
  PHASE: ref (no key: the run's milestones), read (the list from a FIFO, a line every FEED
  seconds), load<tag> (the key KEY_AT seconds after the start), prep ("OK." + 0.3 s),
  sort ("OK." + 1.5 s), search (at the first figure above 0,00 %)
  LAUTDREHER: the program (default build-bench/app/lautdreher)
  LIST: the list (default build-bench/bench-data/words-10000000.txt)
Prints one JSON line per sample.
Each sample: fresh tmux session, program run in the pane as
  sh -c 'echo $$ > pid; exec lautdreher IN OUT'; echo $? > status
Key = `tmux send-keys -H 1b`; t_key = time just before that call.
(a) first capture-pane (polled every 20 ms) that shows "Abbruch."
(b) process exit, seen through pidfd (poll()), plus the status file.
"""
import os, sys, time, subprocess, tempfile, threading, select, statistics, json

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.abspath(os.environ.get("LAUTDREHER", os.path.join(ROOT, "build-bench/app/lautdreher")))
BIG = os.path.abspath(os.environ.get("LIST", os.path.join(ROOT, "build-bench/bench-data/words-10000000.txt")))
BASE = tempfile.mkdtemp(prefix="escape-latency.")
ENV = dict(os.environ, LC_ALL="de_DE.UTF-8")
S = "lat"
TRACE = os.environ.get("TRACE") == "1"
KEY_AT = float(os.environ.get("KEY_AT", "0.15"))  # seconds after pid, phase load*


def tm(*a):
    return subprocess.run(["tmux", *a], capture_output=True, text=True, env=ENV).stdout


def cap():
    return tm("capture-pane", "-p", "-t", S)


def idle(window=0.5):
    """Fraction of idle CPU time of the whole machine over window seconds."""
    def rd():
        v = list(map(int, open("/proc/stat").readline().split()[1:]))
        return v[3] + v[4], sum(v)
    i0, t0 = rd(); time.sleep(window); i1, t1 = rd()
    return (i1 - i0) / max(1, t1 - t0)


def wait_quiet(limit=5):
    """Wait until the machine is >= 95 % idle for 0.5 s (at most limit s; flagged by idle_before)."""
    end = time.monotonic() + limit
    while True:
        f = idle()
        if f >= 0.95 or time.monotonic() > end:
            return f


FEED = float(os.environ.get("FEED", "0.1"))  # FIFO line interval, phase read


def run(phase, idx):
    idle_before = wait_quiet()
    d = f"{BASE}/run-{phase}-{idx}"
    os.makedirs(d, exist_ok=True)
    for f in ("pid", "status", "out.txt", "fifo"):
        try:
            os.unlink(f"{d}/{f}")
        except FileNotFoundError:
            pass
    tm("kill-session", "-t", S)
    tm("new-session", "-d", "-x", "100", "-y", "30", "-s", S, "-c", d)
    time.sleep(0.3)
    inp = BIG
    feeder = None
    stop = threading.Event()
    if phase == "read":
        inp = f"{d}/fifo"
        os.mkfifo(inp)

        def feed():
            with open(inp, "w") as w:
                i = 0
                while not stop.is_set():
                    try:
                        w.write(f"Rabe{i}\n" if i % 2 else "Reba\n"); w.flush()
                    except BrokenPipeError:
                        return
                    i += 1
                    time.sleep(FEED)
        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
    cmd = (f"LC_ALL=de_DE.UTF-8 sh -c 'echo $$ > pid; exec {BIN} \"$1\" out.txt' x {inp}; "
           f"echo $? > status")
    t_start = time.monotonic()
    tm("send-keys", "-t", S, cmd, "Enter")
    while not os.path.exists(f"{d}/pid") or not open(f"{d}/pid").read().strip():
        time.sleep(0.002)
    pid = int(open(f"{d}/pid").read())
    pfd = os.pidfd_open(pid)
    t_pid = time.monotonic()
    ex = {}

    def waitexit():
        select.select([pfd], [], [])
        ex["t"] = time.monotonic()
    wt = threading.Thread(target=waitexit, daemon=True)
    wt.start()

    # timeline of screen milestones
    trace = []
    t_key = t_key_after = None
    t_ok = t_pct = None
    t_abb = None
    while True:
        now = time.monotonic()
        s = cap()
        tnow = time.monotonic()
        if t_ok is None and "OK." in s:
            t_ok = tnow
        sl = [l for l in s.splitlines() if "Suche W" in l]
        if t_pct is None and sl and "%" in sl[-1] and "...0,00%" not in sl[-1]:
            t_pct = tnow
        last = [l for l in s.splitlines() if l.strip()]
        last = last[-1] if last else ""
        if TRACE and (not trace or trace[-1][1] != last):
            trace.append((round((tnow - t_pid) * 1000), last))
        if t_key is not None and t_abb is None and "Abbruch." in s:
            t_abb = tnow
        if t_key is None:
            fire = False
            if phase == "read" and tnow - t_pid >= 1.0:
                fire = True
            elif phase.startswith("load") and tnow - t_pid >= KEY_AT:
                fire = True
            elif phase == "prep" and t_ok is not None and tnow - t_ok >= 0.3:
                fire = True
            elif phase == "sort" and t_ok is not None and tnow - t_ok >= 1.5:
                fire = True
            elif phase == "search" and t_pct is not None:
                fire = True
            if fire:
                t_key = time.monotonic()
                tm("send-keys", "-t", S, "-H", "1b")
                t_key_after = time.monotonic()
        if "t" in ex and (t_key is None or t_abb is not None):
            break
        if "t" in ex and time.monotonic() - ex["t"] > 2:
            break
        el = time.monotonic() - now
        time.sleep(max(0, 0.02 - el))
    # status file
    t_stat = None
    for _ in range(500):
        if os.path.exists(f"{d}/status") and open(f"{d}/status").read().strip():
            t_stat = time.monotonic()
            break
        time.sleep(0.002)
    stop.set()
    st = open(f"{d}/status").read().strip() if t_stat else "?"
    screen = cap()
    open(f"{d}/screen.txt", "w").write(screen)
    tm("kill-session", "-t", S)
    ms = lambda a, b: None if a is None or b is None else round((a - b) * 1000, 1)
    idle_after = idle()
    r = dict(phase=phase, idx=idx, status=st,
             idle_before=round(idle_before, 3), idle_after=round(idle_after, 3),
             load1=open("/proc/loadavg").read().split()[0],
             total_ms=ms(ex.get("t"), t_pid),
             ok_at_ms=ms(t_ok, t_pid), pct_at_ms=ms(t_pct, t_pid),
             key_at_ms=ms(t_key, t_pid), sendkeys_ms=ms(t_key_after, t_key),
             a_abbruch_ms=ms(t_abb, t_key), b_exit_ms=ms(ex.get("t"), t_key),
             b_status_ms=ms(t_stat, t_key),
             msg_ok="Es wurde durch den Benutzer abgebrochen!" in screen)
    print(json.dumps(r), flush=True)
    if TRACE:
        for t, l in trace:
            print(f"  {t:6d} ms  {l[-90:]}")
    return r


if __name__ == "__main__":
    phase, n = sys.argv[1], int(sys.argv[2])
    for i in range(1, n + 1):
        run(phase, i)
        time.sleep(1)
