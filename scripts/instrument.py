#!/usr/bin/env python3
"""Runs the control program against the simulated instrument under a fresh path root and drives one
sample through it as an operator would: every LCD screen is printed when it changes, and each step
waits for what the instrument shows or logs, never for a fixed time.

Usage: instrument.py BUILD_DIR ROOT [--interactive | --measure] [--panel[=PORT]]

ROOT is made anew for each run: an existing one is emptied only when this script seeded it (its
marker file .seeded-by-scripts-run is there) or it is already empty; any other directory, and one
that resolves to the host's own "/", is refused and left as it is. What the simulator prints,
answers and errors alike, is shown, and a simulator that ends ends the run at once.

--measure also reports the service loop's figures: each tick's own work (99th percentile) and how
far tick starts stray from the 50 ms period while the analysis runs, and the program's peak memory.
With --panel the simulator also serves its front panel on http://127.0.0.1:PORT/ (default 8043),
and the instrument stays up after its start-up for a person to run samples from the page.
"""
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET
from datetime import datetime

# The rotor drive times its runs by the host's clock, not the machine clock: its holds are
# shortened for the demonstration (the spin speed stays above the 5250 RPM that spins a tube).
SHORT_RUN = {
    "motor.mix.holdTime": "3",
    "motor.mix.checkDelay": "1",
    "motor.spin.holdTime": "15",
    "motor.spin.checkDelay": "5",
    "motor.speedCheck.holdTime": "5",
    "motor.speedCheck.checkDelay": "1",
}
# Keys the program writes back; a key missing from the file is never written.
WRITTEN_KEYS = {
    "international.language": "English",
    "international.hemaUnits": "std",
    "international.twelveHourTime": "false",
    "printer.internal.enable": "true",
    "printer.external.enable": "false",
    "camera.tubeImage.lightIntensity": "60",
    "camera.calImage.lightIntensity": "60",
    "camera.tube.shutter.widthLower": "0",
    "camera.tube.ppm": "44",
}
# Generous limits for a loaded machine; each is a bound, not a wait.
STEP_LIMIT_S = 240
# The file that marks a root this script seeded: only such a root is ever emptied.
ROOT_MARKER = ".seeded-by-scripts-run"
# Screens and the simulator's lines come from reader threads: one at a time on the terminal.
OUTPUT_LOCK = threading.Lock()


def time_scale(for_person):
    """The one time scale of the program's machine clock and the simulated boards: 10 for the
    scripted sample, 1 for a person at the terminal or the page (a scale above 1 runs the
    program's calendar ahead too, so printed and stored dates move ahead); OXEL_TIME_SCALE names
    another."""
    return os.environ.get("OXEL_TIME_SCALE") or ("1" if for_person else "10")


def refuse(text):
    raise SystemExit("scripts/run: " + text)


def empty_root(root):
    """Makes `root` an empty directory, or refuses with one line and touches nothing."""
    real = os.path.realpath(root)
    if not root or real == "/":
        refuse("OXEL_ROOT %r is the host's own root; name a directory for the simulated instrument" % root)
    if not os.path.lexists(root):
        return
    if not os.path.isdir(real):
        refuse("OXEL_ROOT %s is not a directory" % root)
    entries = list(os.scandir(real))
    if not entries:
        return
    marker = os.path.join(real, ROOT_MARKER)
    if os.path.islink(marker) or not os.path.isfile(marker):
        refuse("OXEL_ROOT %s holds files and was not seeded by this script (no %s in it): "
               "remove it yourself or name another directory" % (root, ROOT_MARKER))
    for entry in entries:
        if entry.is_dir(follow_symlinks=False):
            shutil.rmtree(entry.path)
        else:
            os.unlink(entry.path)


def seed_root(root, build):
    """A fresh path root with the configuration the run needs."""
    empty_root(root)
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, ROOT_MARKER), "w") as f:
        f.write("Seeded by scripts/run, which empties this folder at its next run.\n")
    os.makedirs(os.path.join(root, "root/config"))
    os.makedirs(os.path.join(root, "mnt/storage"))
    os.makedirs(os.path.join(root, "root/data"))
    render = os.path.join(root, "sim/render")
    os.makedirs(render)
    subprocess.run([os.path.join(build, "tools/oxelrender"), render], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(render, "cal_label.truth.json")) as f:
        widths = json.load(f)["settings"]
    keys = dict(WRITTEN_KEYS)
    keys.update(SHORT_RUN)
    keys.update(widths)
    lines = ['<config>', '  <lastWritten value="never"/>']
    lines += ['  <%s value="%s"/>' % (k, v) for k, v in sorted(keys.items())]
    lines.append('</config>')
    with open(os.path.join(root, "root/config/config.xml"), "w") as f:
        f.write("\n".join(lines) + "\n")


class Simulator:
    """The simulated boards: commands in, LCD screens and reports out."""

    def __init__(self, build, root, scale, panel_port=None):
        panel = ["--panel", str(panel_port)] if panel_port is not None else []
        self.proc = subprocess.Popen(
            [os.path.join(build, "oxelsimulator"), "--no-motor", "--lcd-text",
             "--lcd-png", os.path.join(root, "sim/lcd.png"), "--time-scale", scale] + panel,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, bufsize=1, env=dict(os.environ, OXEL_ROOT=root))
        self.events = queue.Queue()
        self.screens = 0
        self.printouts = []
        # Set once the simulator's output has ended, that is once it has ended.
        self.ended = threading.Event()
        threading.Thread(target=self._read_stdout, daemon=True).start()
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()

    def _read_stdout(self):
        screen = None
        for line in self.proc.stdout:
            if line == "lcd screen\n":
                screen = []
                continue
            if screen is not None:
                screen.append(line)
                if len(screen) == 161:  # the mode line and 160 rows
                    self.screens += 1
                    show_screen(self.screens, screen)
                    self.events.put(("screen", self.screens))
                    screen = None
                continue
            # The lines this script reads itself are told in its own words; the rest are the
            # answers to commands (the screen that "lcd" prints, "lcd png: wrote ...").
            if line != "ready\n" and not line.startswith("panel "):
                show(sys.stdout, line)
            self.events.put(("line", line.strip()))
        self.ended.set()
        self.events.put(("ended", None))

    def _read_stderr(self):
        for line in self.proc.stderr:
            show(sys.stderr, line)
            m = re.match(r"oxelsimulator: printed (.*)\.png", line)
            if m:
                self.printouts.append(m.group(1))
                self.events.put(("printed", m.group(1)))

    def command(self, text):
        print(">> " + text, flush=True)
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.fail()

    def fail(self):
        """Ends the run on the simulator's end, after its last words are shown."""
        code = self.proc.wait()
        self.stderr_reader.join()
        raise SystemExit("the simulator ended (exit %d); its errors are above" % code)

    def wait_for(self, kind, limit=STEP_LIMIT_S):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            try:
                event = self.events.get(timeout=0.5)
            except queue.Empty:
                continue
            if event[0] == kind:
                return event[1]
            if event[0] == "ended":
                self.fail()
        raise SystemExit("no %s from the simulator" % kind)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=30)


def show(stream, line):
    with OUTPUT_LOCK:
        stream.write(line)
        stream.flush()


def show_screen(number, lines):
    """One screen, two pixel rows to a text line (upper, lower, both halves), so it fits a terminal."""
    rows = [l.rstrip("\n") for l in lines[1:]]
    text = ["--- LCD screen %d (%s)" % (number, lines[0].strip())]
    for r in range(0, len(rows), 2):
        top, bottom = rows[r], rows[r + 1]
        out = []
        for a, b in zip(top, bottom):
            up, down = a != ".", b != "."
            out.append("█" if up and down else "▀" if up else "▄" if down else " ")
        text.append("".join(out).rstrip())
    show(sys.stdout, "\n".join(text) + "\n")


class LogTimeout(SystemExit):
    pass


class Program:
    """The control program; its log tells which machine runs."""

    def __init__(self, build, root, scale, tick_log=None):
        self.log_path = os.path.join(root, "mnt/storage/Oxelm.log")
        self.out = open(os.path.join(root, "oxelm.out"), "w")
        env = dict(os.environ, OXEL_ROOT=root, QT_QPA_PLATFORM="offscreen", OXEL_TIME_SCALE=scale)
        if tick_log:
            env["OXEL_TICK_LOG"] = tick_log
        self.proc = subprocess.Popen([os.path.join(build, "oxelm")], stdout=self.out, stderr=subprocess.STDOUT, env=env)
        self.read = 0

    def wait_for_log(self, pattern, sim, limit=STEP_LIMIT_S):
        """Waits, screen change by screen change, until the log holds `pattern` past what was read."""
        end = time.monotonic() + limit
        while True:
            m = self._search(pattern)
            if m:
                return m
            if self.proc.poll() is not None:
                raise SystemExit("the program ended (exit %d); see %s" % (self.proc.returncode, self.log_path))
            if sim.ended.is_set():
                sim.fail()
            if time.monotonic() > end:
                raise LogTimeout("the log never showed %r; see %s" % (pattern, self.log_path))
            try:
                sim.events.get(timeout=0.2)
            except queue.Empty:
                pass

    def _search(self, pattern):
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self.read)
                data = f.read()
        except FileNotFoundError:
            return None
        m = re.search(pattern.encode(), data)
        if m:
            self.read += m.end()
        return m

    def peak_memory_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.out.close()


def press_until(sim, program, key, pattern):
    """Presses `key` until the log shows `pattern`: a key pressed while a machine is only starting
    is not for it, and the operator presses again."""
    for _ in range(STEP_LIMIT_S):
        sim.command("press " + key)
        sim.command("release " + key)
        try:
            return program.wait_for_log(pattern, sim, limit=1)
        except LogTimeout:
            continue
    raise SystemExit("pressing %s never led to %r" % (key, pattern))


def top_state(name):
    return r"%s: on entry :\d+:fsm/OxelFsm\.cpp" % name


def log_time_ms(match_text, log_line):
    """The wall-clock time of a log line ("DD.MM HH:MM:SS.mmm LEVEL: ...") in ms since the epoch."""
    stamp = " ".join(log_line.split()[:2])
    when = datetime.strptime("%d %s" % (datetime.now().year, stamp), "%Y %d.%m %H:%M:%S.%f")
    return when.timestamp() * 1000


def entry_time_ms(log_path, state):
    with open(log_path, errors="replace") as f:
        for line in f:
            if re.search(top_state(state), line):
                last = line
    return log_time_ms(state, last)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))] if ordered else 0


def report_ticks(tick_log, analysis_ms, results_ms, peak_kb):
    ticks = []
    with open(tick_log) as f:
        for line in f:
            wall, interval, work = (int(x) for x in line.split())
            ticks.append((wall, interval, work))
    work = [t[2] / 1000 for t in ticks]
    during = [t for t in ticks if analysis_ms <= t[0] <= results_ms and t[1] > 0]
    jitter = [abs(t[1] / 1000 - 50) for t in during]
    print("== service ticks: %d; work p50 %.3f ms, p99 %.3f ms, max %.3f ms"
          % (len(ticks), percentile(work, 50), percentile(work, 99), max(work, default=0)))
    print("== during the analysis (%d ticks): start jitter p99 %.3f ms, max %.3f ms"
          % (len(during), percentile(jitter, 99), max(jitter, default=0)))
    print("== peak memory of the program: %.1f MB" % (peak_kb / 1024))


def count_of(root):
    path = os.path.join(root, "root/data/sampledata.xml")
    if not os.path.exists(path):
        return path, []
    tree = ET.parse(path)
    results = tree.getroot().iter("resultSet")
    first = next(results, None)
    rows = []
    if first is not None:
        for r in first:
            rows.append("%s %s %s" % (r.get("name"), r.get("value"), "" if r.get("valid") == "true" else "(not valid)"))
    return path, rows


def main():
    build, root = sys.argv[1], sys.argv[2]
    interactive = "--interactive" in sys.argv[3:]
    measure = "--measure" in sys.argv[3:]
    panel_port = None
    for arg in sys.argv[3:]:
        if arg == "--panel" or arg.startswith("--panel="):
            panel_port = int(arg.partition("=")[2] or "8043")
    scale = time_scale(interactive or panel_port is not None)
    seed_root(root, build)
    tick_log = os.path.join(root, "ticks.txt") if measure else None
    sim = Simulator(build, root, scale, panel_port)
    program = None
    try:
        while True:
            line = sim.wait_for("line")
            if line.startswith("panel "):
                print("== front panel: %s (no login: for this machine only)" % line.split()[1], flush=True)
            if line == "ready":
                break
        sim.command("tube empty_rotor")
        program = Program(build, root, scale, tick_log)
        program.wait_for_log(top_state("IDLE"), sim)
        print("== the instrument is ready", flush=True)
        if interactive or panel_port is not None:
            print("== simulator commands (see README); 'quit' or Ctrl-C ends", flush=True)
            for line in sys.stdin:
                sim.command(line.strip())
                if line.strip() == "quit":
                    return 0
            # Without a terminal the page alone drives the instrument until the program ends.
            if panel_port is not None:
                program.proc.wait()
            return 0
        sim.command("tube unspun_tube")
        sim.command("lid close")
        press_until(sim, program, "run", top_state("RUN_SAMPLE"))
        program.wait_for_log(top_state("ANALYSIS"), sim)
        program.wait_for_log(top_state("RESULTS"), sim)
        sim.wait_for("printed")
        press_until(sim, program, "bumper", r"BUMPER_BAR - unlatching the door")
        program.wait_for_log(top_state("IDLE"), sim)
        path, rows = count_of(root)
        print("== blood count (%s):" % path)
        for row in rows:
            print("   " + row)
        for p in sim.printouts:
            print("== printout: %s.png and %s.txt" % (p, p))
        print("== log: %s" % program.log_path)
        print("== last LCD screen: %s" % os.path.join(root, "sim/lcd.png"))
        if measure:
            report_ticks(tick_log, entry_time_ms(program.log_path, "ANALYSIS"),
                         entry_time_ms(program.log_path, "RESULTS"), program.peak_memory_kb())
        return 0
    finally:
        if program:
            program.stop()
        sim.stop()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:  # Ctrl-C at the panel's terminal: both were stopped above
        sys.exit(130)
