"""The LCD's screens on an 80-column terminal: each character cell shows 2 x 2 pixels, so the
160 x 160 screen is 80 columns by 80 lines. A screen that differs from the one before only in one
line (the countdown's number, a word of a step's title) is not printed anew: on a terminal that
line is redrawn where it stands; elsewhere (a file, a pipe) only the last of a run of changes to
the same line is printed, as a short block of its own, so a countdown takes a few lines, not a
screen per second."""
import shutil
import sys
import threading

# Indexed by the lit pixels of a cell: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
QUADRANTS = " ▘▝▀▖▌▞▛▗▚▐▜▄▙▟█"
# The tallest change that counts as one line: the large font's height.
LINE_ROWS = 16
# An off pixel in the simulator's text of a screen.
OFF = "."


def text_lines(rows, first, last):
    """The text lines that show pixel rows `first`..`last` (a pair of rows to each line)."""
    lines = []
    for r in range(first - first % 2, last + 1, 2):
        top, bottom = rows[r], rows[r + 1]
        lines.append("".join(QUADRANTS[(top[c] != OFF) | (top[c + 1] != OFF) << 1 | (bottom[c] != OFF) << 2
                                       | (bottom[c + 1] != OFF) << 3] for c in range(0, len(top), 2)).rstrip())
    return lines


def changed_rows(before, after):
    """(first, last) of the pixel rows that differ, or None when none does."""
    changed = [r for r, (a, b) in enumerate(zip(before, after)) if a != b]
    return (changed[0], changed[-1]) if changed else None


class ScreenPrinter:
    """Prints the screens and every other line of the run on one stream, one writer at a time."""

    def __init__(self, out=sys.stdout):
        self.out = out
        self.live = out.isatty()
        self.lock = threading.Lock()
        self.count = 0
        self.mode = None
        self.rows = None
        # What was printed last, if it was a picture: (first pixel row, number of text lines).
        self.picture = None
        # Off a terminal: the last change of one line, not printed yet, as (number, first, last).
        self.held = None

    def add(self, screen):
        """Takes a screen as the simulator prints it (its mode line, then a line per pixel row)
        and returns its number."""
        mode, rows = screen[0].strip(), [line.rstrip("\n") for line in screen[1:]]
        with self.lock:
            self.count += 1
            band = changed_rows(self.rows, rows) if self.rows and mode == self.mode else (0, len(rows) - 1)
            self.mode, self.rows = mode, rows
            if band is None:
                return self.count
            first, last = band
            if last - first >= LINE_ROWS:
                self._print_held()
                self._print_block("--- LCD screen %d (%s)" % (self.count, mode), 0, len(rows) - 1)
            elif self.live:
                if not self._redraw(first, last):
                    self._print_block("--- LCD screen %d: a line changes" % self.count, first, last)
            else:
                if self.held and (self.held[1], self.held[2]) != (first, last):
                    self._print_held()
                self.held = (self.count, first, last)
        return self.count

    def answer(self, screen):
        """Prints the screen that the "lcd" command answers with (its mode line, then its rows)."""
        rows = [line.rstrip("\n") for line in screen[1:]]
        with self.lock:
            self._print_held()
            self._print_block("--- the LCD now (%s)" % screen[0].strip(), 0, len(rows) - 1, rows)
            # Not the last screen's picture: its lines are never redrawn.
            self.picture = None

    def line(self, text, stream=None):
        """Prints a line that is not a screen, after any change held back."""
        with self.lock:
            self._print_held()
            self.picture = None
            stream = stream or self.out
            stream.write(text)
            stream.flush()

    def finish(self):
        with self.lock:
            self._print_held()

    def _print_held(self):
        if self.held:
            number, first, last = self.held
            self.held = None
            self._print_block("--- LCD screen %d: the line that changed" % number, first, last)

    def _print_block(self, title, first, last, rows=None):
        lines = text_lines(rows or self.rows, first, last)
        self.out.write("\n".join([title] + lines) + "\n")
        self.out.flush()
        self.picture = (first - first % 2, len(lines))

    def _redraw(self, first, last):
        """Redraws pixel rows `first`..`last` inside the picture printed last, if it shows them
        and the cursor can reach them."""
        if not self.picture:
            return False
        top, height = self.picture
        start = (first - top) // 2
        lines = text_lines(self.rows, first, last)
        size = shutil.get_terminal_size()
        up = height - start
        if first < top or start + len(lines) > height or size.columns < 80 or up >= size.lines:
            return False
        below = height - start - len(lines)
        self.out.write("\x1b[%dA\r" % up + "".join("\x1b[2K%s\n" % l for l in lines)
                       + ("\x1b[%dB" % below if below else ""))
        self.out.flush()
        return True
