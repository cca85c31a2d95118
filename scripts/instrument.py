#!/usr/bin/env python3
"""Runs the control program against the simulated instrument under a fresh path root and drives one
sample through it as an operator would: every LCD screen is printed when it changes (in 80 columns;
a countdown as one changing line, see lcd_screens.py), and each step waits for what the instrument
shows or logs, never for a fixed time.

Usage: instrument.py BUILD_DIR ROOT [--interactive | --measure] [--panel[=PORT]]
       instrument.py --check ROOT [options]   (refuses what the run would, and does nothing else)

ROOT is made anew for each run: an existing one is emptied only when this script seeded it (its
marker file .seeded-by-scripts-run is there) or it is already empty; any other directory, and one
that resolves to the host's own "/", is refused and left as it is; a bad option, time scale or a
taken panel port is refused before the root is touched. What the simulator prints, answers and
errors alike, is shown (its debug lines go to sim/oxelsimulator.out, the program's output to
oxelm.out), and a simulator or program that ends, at any time of the session, ends the run at once.
Ctrl-C, SIGTERM and SIGHUP (a closed terminal) stop both programs and end the run with 128 plus
the signal's number; one that was ignored when the script started (nohup ignores SIGHUP) stays
ignored, by the programs too. Should the script itself be killed (SIGKILL), the programs get SIGTERM.

--measure also reports the service loop's figures: each tick's own work (99th percentile) and how
far tick starts stray from the 50 ms period while the analysis runs, and the program's peak memory.
With --panel the simulator also serves its front panel on http://127.0.0.1:PORT/ (default 8043),
and the instrument stays up after its start-up for a person to run samples from the page.
"""
import ctypes
import json
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unicodedata
from datetime import datetime

from lcd_screens import ScreenPrinter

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
TERMINAL = ScreenPrinter()
show = TERMINAL.line
# Marks the simulator's debug and info messages on its standard error, start and end, so that
# even a message of several lines goes to its file and not to the terminal.
DEBUG_START, DEBUG_END = "\x02", "\x03"
DEBUG_PATTERN = ("%%{if-debug}%s%%{endif}%%{if-info}%s%%{endif}%%{message}%%{if-debug}%s%%{endif}%%{if-info}%s%%{endif}"
                 % (DEBUG_START, DEBUG_START, DEBUG_END, DEBUG_END))


# The panel's port when --panel names none.
DEFAULT_PANEL_PORT = 8043
# The time scales the program and the simulator accept (SystemMachineClock::MIN_SCALE and
# MAX_SCALE), checked here too so that a refused scale leaves the last run's root as it is.
SCALE_RANGE = (0.001, 1000)
# A number as the programs read the scale (QString::toDouble): ASCII digits only, with an optional
# sign, decimal point and exponent; "inf" and "nan" are numbers to them but outside the range.
SCALE_NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")


def refuse(text):
    raise SystemExit("scripts/run: " + text)


def is_qt_space(char):
    """Whether QChar::isSpace holds, the white space the programs ignore around a number."""
    return char in "\t\n\v\f\r \x85\xa0" or unicodedata.category(char) in ("Zs", "Zl", "Zp")


def scale_is_accepted(text):
    """Whether the program and the simulator both run at time scale `text`: as they decode it (a
    leading byte-order mark dropped) and read it (white space around the number ignored)."""
    start, end = int(text.startswith("\ufeff")), len(text)
    while start < end and is_qt_space(text[start]):
        start += 1
    while end > start and is_qt_space(text[end - 1]):
        end -= 1
    number = text[start:end]
    return bool(SCALE_NUMBER.fullmatch(number)) and SCALE_RANGE[0] <= float(number) <= SCALE_RANGE[1]


def time_scale(for_person):
    """The one time scale of the program's machine clock and the simulated boards: 10 for the
    scripted sample, 1 for a person at the terminal or the page (a scale above 1 runs the
    program's calendar ahead too, so printed and stored dates move ahead); OXEL_TIME_SCALE names
    another, refused here unless both programs accept it."""
    text = os.environ.get("OXEL_TIME_SCALE") or ("1" if for_person else "10")
    if not scale_is_accepted(text):
        refuse("OXEL_TIME_SCALE must be a number from %g to %g, not %r" % (SCALE_RANGE + (text,)))
    return text


def parse_options(args):
    """(interactive, measure, panel port or None) from the command line; anything else is refused."""
    interactive = measure = False
    panel_port = None
    for arg in args:
        if arg == "--interactive":
            interactive = True
        elif arg == "--measure":
            measure = True
        elif arg == "--panel" or arg.startswith("--panel="):
            text = arg.partition("=")[2] or str(DEFAULT_PANEL_PORT)
            if not re.fullmatch(r"[0-9]{1,5}", text) or int(text) > 65535:
                refuse("--panel needs a port number from 0 to 65535, not %r" % text)
            panel_port = int(text)
        else:
            refuse("unknown option %r; the options are --interactive, --measure and --panel[=PORT]" % arg)
    return interactive, measure, panel_port


def check_port_free(port):
    """Refuses a panel port that another program holds on the loopback (0 takes any free one)."""
    if port == 0:
        return
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        # As the panel binds: a port left in TIME_WAIT by the last session is free.
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError as e:
            refuse("the panel's port %d on 127.0.0.1 is taken (%s); name another with --panel=PORT"
                   % (port, e.strerror))


def entries_to_empty(root):
    """What emptying `root` deletes: nothing for a root that is not there or is empty, everything
    in one this script seeded; any other root is refused with one line."""
    real = os.path.realpath(root)
    if not root or real == "/":
        refuse("OXEL_ROOT %r is the host's own root; name a directory for the simulated instrument" % root)
    if not os.path.lexists(root):
        return []
    if not os.path.isdir(real):
        refuse("OXEL_ROOT %s is not a directory" % root)
    entries = list(os.scandir(real))
    marker = os.path.join(real, ROOT_MARKER)
    if entries and (os.path.islink(marker) or not os.path.isfile(marker)):
        refuse("OXEL_ROOT %s holds files and was not seeded by this script (no %s in it): "
               "remove it yourself or name another directory" % (root, ROOT_MARKER))
    return entries


def empty_root(root):
    """Makes `root` an empty directory, or refuses with one line and touches nothing."""
    for entry in entries_to_empty(root):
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
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=ending_with_script())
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


class Ended(Exception):
    """The session ended by a signal: SIGINT (Ctrl-C), SIGTERM or SIGHUP (the terminal closed)."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# The programs this script started, in the order it started them; all are stopped at its end.
STARTED = []
# The first ending signal, once one came, and whether it is held off: while a program starts, until
# it is on STARTED, and once the programs are being stopped.
ENDING = {"signal": None, "held": False}


def on_ending_signal(signum, frame):
    """Ends the session at the first ending signal; later ones find it ending already."""
    if ENDING["signal"] is None:
        ENDING["signal"] = signum
        if not ENDING["held"]:
            raise Ended(signum)


# prctl's request for a signal at the parent's end (linux/prctl.h).
PR_SET_PDEATHSIG = 1


def ending_with_script():
    """A preexec_fn by which the program started gets SIGTERM when this script ends, even by a
    SIGKILL that leaves it no time to stop anything. The kernel sends the signal when the thread
    that started the program ends: programs are started from the main thread only."""
    prctl = ctypes.CDLL(None).prctl
    script = os.getpid()

    def in_child():
        # Until the program runs, the child has the script's handlers, which would only note a
        # SIGTERM: the default ends it.
        if signal.getsignal(signal.SIGTERM) != signal.SIG_IGN:
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
        if prctl(PR_SET_PDEATHSIG, signal.SIGTERM) != 0:
            raise OSError("prctl(PR_SET_PDEATHSIG) failed")
        # The script may have ended before the request was made, and then no signal comes.
        if os.getppid() != script:
            os._exit(1)

    return in_child


def start(command, **popen_args):
    """Starts a program that is stopped at the script's end, however it ends."""
    ENDING["held"] = True
    try:
        proc = subprocess.Popen(command, preexec_fn=ending_with_script(), **popen_args)
        STARTED.append(proc)
    finally:
        ENDING["held"] = False
    if ENDING["signal"] is not None:
        raise Ended(ENDING["signal"])
    return proc


def stop_started():
    """Stops every program this script started that still runs, the last started first: SIGTERM,
    then SIGKILL for one that has not ended 30 s later. An ending signal no longer interrupts."""
    ENDING["held"] = True
    for proc in reversed(STARTED):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def how_it_ended(code):
    """A program's end as a person reads it: "exit 1", or "signal 9" for one a signal ended."""
    return "exit %d" % code if code >= 0 else "signal %d" % -code


class Simulator:
    """The simulated boards: commands in, LCD screens and reports out. Its debug lines (its qDebug
    and qInfo, such as the image reader's) go to sim/oxelsimulator.out under the root; its answers
    and errors to the terminal."""

    def __init__(self, build, root, scale, panel_port=None):
        panel = ["--panel", str(panel_port)] if panel_port is not None else []
        env = dict(os.environ, OXEL_ROOT=root, QT_MESSAGE_PATTERN=DEBUG_PATTERN)
        # Bytes that are no text (a PNG written to /dev/stdout) are shown replaced; the reading
        # goes on.
        self.proc = start(
            [os.path.join(build, "oxelsimulator"), "--no-motor", "--lcd-text",
             "--lcd-png", os.path.join(root, "sim/lcd.png"), "--time-scale", scale] + panel,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, errors="replace", bufsize=1, env=env)
        self.debug_path = os.path.join(root, "sim/oxelsimulator.out")
        # The program's end, the typed lines and what the simulator says, in the order they come.
        self.events = queue.Queue()
        self.printouts = []
        # The "ok" a command that printed nothing answers: shown to a person typing commands, not
        # for the commands this script sends itself.
        self.show_acks = False
        # Set once the simulator's output has ended, that is once it has ended.
        self.ended = threading.Event()
        threading.Thread(target=self._read_stdout, daemon=True).start()
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()

    def _read_stdout(self):
        screen = None
        # Whether the screen being read is a change ("lcd screen" before it) or the answer to "lcd".
        change = False
        for line in self.proc.stdout:
            if screen is None and (line == "lcd screen\n" or line.startswith("LCD mode 0x")):
                change = line == "lcd screen\n"
                screen = [] if change else [line]
                continue
            if screen is not None:
                screen.append(line)
                if len(screen) == 161:  # the mode line and 160 rows
                    if change:
                        self.events.put(("screen", TERMINAL.add(screen)))
                    else:
                        TERMINAL.answer(screen)
                    screen = None
                continue
            # The lines this script reads itself are told in its own words; the rest are the
            # answers to commands (the screen that "lcd" prints, "lcd png: wrote ...").
            if line != "ready\n" and not line.startswith("panel ") and (line != "ok\n" or self.show_acks):
                show(line)
            self.events.put(("line", line.strip()))
        self.ended.set()
        self.events.put(("ended", None))

    def _read_stderr(self):
        in_debug = False
        with open(self.debug_path, "w") as debug:
            for line in self.proc.stderr:
                if line.startswith(DEBUG_START):
                    in_debug = True
                    line = line[len(DEBUG_START):]
                if in_debug:
                    # A message may span lines: it runs to its end mark.
                    in_debug = not line.endswith(DEBUG_END + "\n")
                    debug.write(line.replace(DEBUG_END, ""))
                    debug.flush()
                    continue
                show(line, sys.stderr)
                m = re.match(r"oxelsimulator: printed (.*)\.png", line)
                if m:
                    self.printouts.append(m.group(1))
                    self.events.put(("printed", m.group(1)))

    def command(self, text):
        show(">> " + text + "\n")
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.fail()

    def fail(self):
        """Ends the run on the simulator's end, after its last words are shown."""
        code = self.proc.wait()
        self.stderr_reader.join()
        raise SystemExit("the simulator ended (%s); its errors are above" % how_it_ended(code))

    def next_event(self, timeout=None):
        """The next event; the end of either program ends the run. None when `timeout` passed."""
        try:
            event = self.events.get(timeout=timeout)
        except queue.Empty:
            return None
        if event[0] == "ended":
            self.fail()
        if event[0] == "program ended":
            raise SystemExit(event[1])
        return event

    def wait_for(self, kind, limit=STEP_LIMIT_S):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            event = self.next_event(timeout=0.5)
            if event and event[0] == kind:
                return event[1]
        raise SystemExit("no %s from the simulator" % kind)

    def wait_for_printout(self, number, limit=STEP_LIMIT_S):
        """The `number`th printout of the run (its path without .png), once it is written."""
        end = time.monotonic() + limit
        while len(self.printouts) < number:
            if time.monotonic() > end:
                raise SystemExit("no printout from the simulator")
            self.next_event(timeout=0.5)
        return self.printouts[number - 1]


class LogTimeout(SystemExit):
    pass


class Program:
    """The control program; its log tells which machine runs."""

    def __init__(self, build, root, scale, events, tick_log=None):
        self.log_path = os.path.join(root, "mnt/storage/Oxelm.log")
        env = dict(os.environ, OXEL_ROOT=root, QT_QPA_PLATFORM="offscreen", OXEL_TIME_SCALE=scale)
        if tick_log:
            env["OXEL_TICK_LOG"] = tick_log
        with open(os.path.join(root, "oxelm.out"), "w") as out:
            self.proc = start([os.path.join(build, "oxelm")], stdout=out, stderr=subprocess.STDOUT, env=env)
        self.read = 0
        threading.Thread(target=self._watch, args=(events,), daemon=True).start()

    def _watch(self, events):
        code = self.proc.wait()
        events.put(("program ended", "the program ended (%s); see %s" % (how_it_ended(code), self.log_path)))

    def wait_for_log(self, pattern, sim, limit=STEP_LIMIT_S):
        """Waits, event by event, until the log holds `pattern` past what was read."""
        end = time.monotonic() + limit
        while True:
            m = self._search(pattern)
            if m:
                return m
            if time.monotonic() > end:
                raise LogTimeout("the log never showed %r; see %s" % (pattern, self.log_path))
            sim.next_event(timeout=0.2)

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
    show("== service ticks: %d; work p50 %.3f ms, p99 %.3f ms, max %.3f ms\n"
         % (len(ticks), percentile(work, 50), percentile(work, 99), max(work, default=0)))
    show("== during the analysis (%d ticks): start jitter p99 %.3f ms, max %.3f ms\n"
         % (len(during), percentile(jitter, 99), max(jitter, default=0)))
    show("== peak memory of the program: %.1f MB\n" % (peak_kb / 1024))


# What the summary calls a printout, by the title its text transcript carries.
PRINTOUT_TITLES = [("Analytical QC Results", "the start-up's QC report"),
                   ("Hematology Results", "the sample's results")]


def printout_name(printout):
    """What the printout at `printout` (its path without .png) is, from its transcript's title."""
    with open(printout + ".txt", encoding="utf-8", errors="replace") as f:
        text = f.read()
    return next((name for title, name in PRINTOUT_TITLES if title in text), "a printout")


def printed_results(printout):
    """The result lines of a printout's text transcript ("Hematocrit = 38.1 %"), as printed."""
    with open(printout + ".txt", encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if re.match(r"\s*\S.* = ", line)]


def forward_typed_lines(events):
    """Hands each line typed at the terminal to `events`, then None at the input's end. Reads the
    descriptor itself: a thread blocked in sys.stdin would hold its lock at the script's exit."""
    pending = b""
    while True:
        data = os.read(sys.stdin.fileno(), 4096)
        if not data:
            break
        *lines, pending = (pending + data).split(b"\n")
        for line in lines:
            events.put(("typed", line.decode(errors="replace").strip()))
    events.put(("typed", None))


def serve_person(sim, panel):
    """Hands the terminal's lines to the simulator until "quit", the input's end without a panel,
    or the end of the simulator or the program, whichever comes first."""
    show("== simulator commands ('help' lists them); 'quit' or Ctrl-C ends\n")
    sim.show_acks = True
    threading.Thread(target=forward_typed_lines, args=(sim.events,), daemon=True).start()
    while True:
        kind, typed = sim.next_event()
        if kind != "typed":
            continue
        if typed is None:
            if panel:  # without a terminal the page alone drives the instrument
                continue
            return
        sim.command(typed)
        if typed == "quit":
            return


def checked_session(root, args):
    """(interactive, measure, panel port or None, time scale) from the command line and
    OXEL_TIME_SCALE, once nothing in them, nor the root to empty, is refused."""
    interactive, measure, panel_port = parse_options(args)
    scale = time_scale(interactive or panel_port is not None)
    if panel_port is not None:
        check_port_free(panel_port)
    entries_to_empty(root)
    return interactive, measure, panel_port, scale


def main(build, root, args):
    # Everything that can be refused is refused before the last run's root is emptied (and
    # scripts/run has refused it before the build already, but the port may be taken since).
    interactive, measure, panel_port, scale = checked_session(root, args)
    seed_root(root, build)
    tick_log = os.path.join(root, "ticks.txt") if measure else None
    sim = Simulator(build, root, scale, panel_port)
    while True:
        line = sim.wait_for("line")
        if line.startswith("panel "):
            show("== front panel: %s (no login: for this machine only)\n" % line.split()[1])
        if line == "ready":
            break
    sim.command("tube empty_rotor")
    program = Program(build, root, scale, sim.events, tick_log)
    program.wait_for_log(top_state("IDLE"), sim)
    show("== the instrument is ready\n")
    if interactive or panel_port is not None:
        serve_person(sim, panel_port is not None)
        return 0
    sim.command("tube unspun_tube")
    sim.command("lid close")
    sample_printout = len(sim.printouts) + 1
    press_until(sim, program, "run", top_state("RUN_SAMPLE"))
    program.wait_for_log(top_state("ANALYSIS"), sim)
    program.wait_for_log(top_state("RESULTS"), sim)
    printout = sim.wait_for_printout(sample_printout)
    # The results stay on the LCD until the bumper bar is pressed: kept as a picture of their own.
    results_picture = os.path.join(root, "sim/results.png")
    sim.command("lcd png " + results_picture)
    press_until(sim, program, "bumper", r"BUMPER_BAR - unlatching the door")
    program.wait_for_log(top_state("IDLE"), sim)
    TERMINAL.finish()
    show("== blood count, as printed:\n")
    for line in printed_results(printout):
        show("   " + line + "\n")
    show("== under %s:\n" % root)
    files = [("root/data/sampledata.xml", "the stored blood count"),
             ("root/data/analysis.raw", "the frame analysed (build/tools/oxelanalyze reads it)")]
    files += [(os.path.relpath(p, root) + ".png and .txt", printout_name(p)) for p in sim.printouts]
    files += [(os.path.relpath(program.log_path, root), "the program's log"),
              ("oxelm.out, sim/oxelsimulator.out", "debug lines of the program, the simulator"),
              (os.path.relpath(results_picture, root), "the results screen"),
              ("sim/lcd.png", "the last LCD screen")]
    for name, what in files:
        show("   %s: %s\n" % (name, what))
    if measure:
        report_ticks(tick_log, entry_time_ms(program.log_path, "ANALYSIS"),
                     entry_time_ms(program.log_path, "RESULTS"), program.peak_memory_kb())
    return 0


def finish_terminal(signum=None):
    """Prints the screen line still held and, after an ending signal, how the run ended. The
    terminal may be gone (SIGHUP), and then nothing is said."""
    try:
        TERMINAL.finish()
        if signum is not None:
            sys.stderr.write("scripts/run: ended by %s; the simulator and the program are stopped\n"
                             % signal.Signals(signum).name)
            sys.stderr.flush()
    except OSError:
        pass


if __name__ == "__main__":
    # scripts/run: refuses what the run would refuse, before the build (which takes minutes).
    if sys.argv[1] == "--check":
        checked_session(sys.argv[2], sys.argv[3:])
        sys.exit(0)
    # Ctrl-C, a kill and a closed terminal all stop both programs. The first ending signal raises
    # Ended once, wherever the session is; should it interrupt the stopping, the stopping is done
    # again, and no signal interrupts it then. A signal ignored at the start stays ignored, as nohup
    # and a shell's background job ask, and the programs inherit that.
    for ending in ENDING_SIGNALS:
        if signal.getsignal(ending) != signal.SIG_IGN:
            signal.signal(ending, on_ending_signal)
    try:
        try:
            code = main(sys.argv[1], sys.argv[2], sys.argv[3:])
        finally:
            stop_started()
            finish_terminal()
    except Ended as e:
        stop_started()
        finish_terminal(e.signum)
        code = 128 + e.signum
    sys.exit(code)
