"""Compiles a board's devicetree sources: the C preprocessor, then dtc.

The board file and its overlays are joined by one generated top file that
#includes them in order, so an overlay changes or adds to the board as if it
were written at its end. cpp keeps line markers in
its output; dtc reads them, so its own errors and its annotated output
(-O dts -T -T) name the original files and lines.
"""

import os
import re
import subprocess

from board_errors import BoardError


class CompiledBoard:
    def __init__(self, dtb_path, annotated_text, line_order):
        self.dtb_path = dtb_path
        self.annotated_text = annotated_text
        # (file, line) -> index of that line in the preprocessed stream, for
        # ordering places of different files by where they came in.
        self.line_order = line_order


_MARKER = re.compile(r'^# (\d+) "(.*)"')
# dtc writes "Error: file:line.column-line.column message".
_DTC_ERROR = re.compile(r"^(?:Error|ERROR): (.+?):(\d+)\.(\d+)(?:-[\d.]+)? (.*)$")


def _compiler_style(text):
    """dtc's error lines as file:line:column: error: message, as compilers write them."""
    lines = []
    for line in text.splitlines():
        match = _DTC_ERROR.match(line)
        if match:
            file, row, column, message = match.groups()
            line = f"{file}:{row}:{column}: error: {message} (dtc)"
        lines.append(line)
    return "\n".join(lines)


def _run(command, what):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        # cpp already writes file:line:column; dtc's lines are rewritten the same way.
        message = _compiler_style((result.stderr or result.stdout).strip())
        raise BoardError(None, f"{what} failed:\n{message}")
    return result


def _line_order(preprocessed_text):
    """Maps each (file, line) of the original sources to its index in cpp's output."""
    order = {}
    file, line = None, 0
    for index, text in enumerate(preprocessed_text.splitlines()):
        marker = _MARKER.match(text)
        if marker:
            line, file = int(marker.group(1)), marker.group(2)
            continue
        if file is not None:
            order.setdefault((file, line), index)
        line += 1
    return order


def compile_board(dts, overlays, include_dirs, out_dir, name, cpp="cpp", dtc="dtc", depfile_target=None):
    os.makedirs(out_dir, exist_ok=True)
    top = os.path.join(out_dir, f"{name}.top.dts")
    with open(top, "w") as out:
        out.write("/* Generated: the board, then each overlay in order. */\n")
        for source in [dts] + list(overlays):
            out.write(f'#include "{os.path.abspath(source)}"\n')
    preprocessed = os.path.join(out_dir, f"{name}.pre.dts")
    command = [cpp, "-nostdinc", "-undef", "-x", "assembler-with-cpp", "-D__DTS__"]
    for directory in include_dirs:
        command += ["-I", directory]
    if depfile_target is not None:
        command += ["-MD", "-MF", os.path.join(out_dir, f"{name}.cpp.d"), "-MT", depfile_target]
    _run(command + ["-o", preprocessed, top], "the C preprocessor")
    with open(preprocessed) as stream:
        preprocessed_text = stream.read()
    dtb = os.path.join(out_dir, f"{name}.dtb")
    # dtc's style warnings (unit addresses, node names) are not ours to enforce.
    quiet = ["-q"]
    _run([dtc, *quiet, "-I", "dts", "-O", "dtb", "-o", dtb, preprocessed], "dtc")
    annotated = _run([dtc, *quiet, "-I", "dts", "-O", "dts", "-T", "-T", preprocessed], "dtc").stdout
    return CompiledBoard(dtb, annotated, _line_order(preprocessed_text))
