#!/usr/bin/env python3
"""Pictures of the programs' screens for the README: runs pwtune and pwboot on a headless
display, reads each screen dump (PW_SCREEN_DUMP: H lines of W characters, then "cursor ROW
COL" and "bells N") and draws it as an SVG of a PC text screen, light grey on black.

  screen_pictures.py write BIN_DIR PICTURE_DIR   makes every picture anew
  screen_pictures.py check BIN_DIR PICTURE_DIR   fails when a picture is missing, extra, or
                                                 no longer what the program shows
  screen_pictures.py svg DUMP [TITLE]            one dump as an SVG, on standard output
"""

import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from xml.sax.saxutils import escape

CELL_WIDTH = 9  # the PC's 9 x 16 character cell, in pixels
CELL_HEIGHT = 16
FONT_SIZE = 15
BASELINE = 12  # from the top of a cell
CURSOR_TOP = 13  # the cursor underlines rows 13 and 14 of its cell
CURSOR_HEIGHT = 2
LIGHT_GREY = "#AAAAAA"  # the PC's colour 7, the text colour of both programs
BLACK = "#000000"


@dataclass
class Screen:
    rows: list
    cursor_row: int
    cursor_column: int
    bells: int


def parse_dump(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) < 3 or not lines[-2].startswith("cursor ") or not lines[-1].startswith("bells "):
        raise ValueError("not a screen dump: it must end in 'cursor ROW COL' and 'bells N'")
    _, row, column = lines[-2].split()
    return Screen(lines[:-2], int(row), int(column), int(lines[-1].split()[1]))


def svg(screen, title):
    width = max(len(row) for row in screen.rows)
    height = len(screen.rows)
    pixels_wide, pixels_high = width * CELL_WIDTH, height * CELL_HEIGHT
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{pixels_wide}" '
        f'height="{pixels_high}" viewBox="0 0 {pixels_wide} {pixels_high}">',
        f"<title>{escape(title)}</title>",
        f'<rect width="{pixels_wide}" height="{pixels_high}" fill="{BLACK}"/>',
        f'<g fill="{LIGHT_GREY}" font-family="DejaVu Sans Mono, Consolas, monospace" '
        f'font-size="{FONT_SIZE}" xml:space="preserve">',
    ]
    for number, row in enumerate(screen.rows):
        shown = row.rstrip(" ")
        if not shown:
            continue
        # Each row is stretched to whole cells, so that frames line up in any monospace font.
        out.append(
            f'<text x="0" y="{number * CELL_HEIGHT + BASELINE}" '
            f'textLength="{len(shown) * CELL_WIDTH}" lengthAdjust="spacingAndGlyphs">'
            f"{escape(shown)}</text>"
        )
    out.append("</g>")
    # A wrap pending puts the cursor behind the last column; it is drawn in that column.
    column = min(screen.cursor_column, width)
    out.append(
        f'<rect x="{(column - 1) * CELL_WIDTH}" '
        f'y="{(screen.cursor_row - 1) * CELL_HEIGHT + CURSOR_TOP}" width="{CELL_WIDTH}" '
        f'height="{CURSOR_HEIGHT}" fill="{LIGHT_GREY}"/>'
    )
    out.append("</svg>")
    return "\n".join(out) + "\n"


@dataclass
class Run:
    """One run of a program whose final screen is a picture."""

    name: str  # the picture is NAME.svg
    title: str
    program: str
    tail: list
    keys: bytes = b""
    files: dict = field(default_factory=dict)  # DOS drive C: (the working directory) holds
    directories: list = field(default_factory=list)


BOOT_FILE = b"@ECHO OFF\r\nPATH C:\\DOS;C:\\\r\nPROMPT $P$G\r\n"

RUNS = [
    Run("pwtune_report", "pwtune 5: the programmer report", "pwtune", ["5"]),
    Run("pwboot_usage", "pwboot without a command tail: the usage message", "pwboot", []),
    Run("pwboot_information", "pwboot C: 5: the information screen and its question",
        "pwboot", ["C:", "5"], files={"AUTOEXEC.BAT": BOOT_FILE}),
    Run("pwboot_cancellation", "pwboot C: 5, answered N: the cancellation screen", "pwboot",
        ["C:", "5"], b"n", files={"AUTOEXEC.BAT": BOOT_FILE}),
    Run("pwboot_confirmation",
        "pwboot C: 5, answered Y: the confirmation screen and the final prompt", "pwboot",
        ["C:", "5"], b"y", files={"AUTOEXEC.BAT": BOOT_FILE}),
    # A boot-file line longer than the longest string fails while the file is rewritten.
    Run("pwboot_short_report", "pwboot C: 5, answered Y, failing while it rewrites: the short "
        "failure report", "pwboot", ["C:", "5"], b"y",
        files={"AUTOEXEC.BAT": b"x" * 40000 + b"\r\n"}),
    # PWTEMP.BAT a directory: the temporary file cannot be created (access denied).
    Run("pwboot_long_report", "pwboot C: 5, answered Y, failing to create PWTEMP.BAT: the long "
        "failure report", "pwboot", ["C:", "5"], b"y", files={"AUTOEXEC.BAT": BOOT_FILE},
        directories=["PWTEMP.BAT"]),
]


def screen_of(run, bin_dir):
    with tempfile.TemporaryDirectory(prefix="pw_picture_") as work:
        drive = Path(work) / "c"
        drive.mkdir()
        for name, data in run.files.items():
            (drive / name).write_bytes(data)
        for name in run.directories:
            (drive / name).mkdir()
        dump = Path(work) / "screen.txt"
        settings = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "PW_SCREEN": "headless",
            "PW_SCREEN_DUMP": str(dump),
            "PW_CARD": "sim",
        }
        finished = subprocess.run([str(Path(bin_dir) / run.program)] + run.tail, cwd=drive,
                                  env=settings, input=run.keys, capture_output=True, timeout=60)
        if finished.returncode != 0:
            raise RuntimeError(f"{run.name}: {run.program} ended with {finished.returncode}: "
                               f"{finished.stderr.decode(errors='replace')}")
        return parse_dump(dump.read_text(encoding="utf-8"))


def pictures(bin_dir):
    return {f"{run.name}.svg": svg(screen_of(run, bin_dir), run.title) for run in RUNS}


def main(argv):
    if len(argv) >= 2 and argv[0] == "svg":
        screen = parse_dump(Path(argv[1]).read_text(encoding="utf-8"))
        sys.stdout.write(svg(screen, argv[2] if len(argv) > 2 else Path(argv[1]).stem))
        return 0
    if len(argv) != 3 or argv[0] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    command, bin_dir, picture_dir = argv[0], Path(argv[1]).resolve(), Path(argv[2])
    made = pictures(bin_dir)
    if command == "write":
        picture_dir.mkdir(parents=True, exist_ok=True)
        for old in picture_dir.glob("*.svg"):
            if old.name not in made:
                old.unlink()
        for name, text in made.items():
            (picture_dir / name).write_text(text, encoding="utf-8")
        print(f"{len(made)} pictures in {picture_dir}")
        return 0
    committed = {p.name for p in picture_dir.glob("*.svg")}
    stale = sorted(name for name, text in made.items()
                   if name not in committed
                   or (picture_dir / name).read_text(encoding="utf-8") != text)
    extra = sorted(committed - made.keys())
    for name in stale:
        print(f"{picture_dir / name}: not what the program shows now")
    for name in extra:
        print(f"{picture_dir / name}: no run makes this picture")
    if stale or extra:
        print("make them anew: cmake --build build --target screen_pictures")
        return 1
    print(f"{len(made)} pictures match what the programs show")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
