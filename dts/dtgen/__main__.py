"""The Nimbra devicetree generator.

  python3 dts/dtgen --name NAME --dts BOARD.dts [--overlay FILE]... \\
      [--bindings DIR]... [--include DIR]... --out-dir DIR

Preprocesses and compiles the board (and its overlays, in order) with cpp
and dtc, checks every node against the bindings and writes DIR/NAME.h,
DIR/NAME.cpp and DIR/NAME.dtb. A mistake prints "file:line: error: ..."
and exits with 1, leaving no source. The built-in bindings (dts/bindings) are
searched after the given directories, and dts/ and dts/include/ are on the
include path after the given ones.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True

from board_bindings import load_bindings  # noqa: E402
from board_check import check_board  # noqa: E402
from board_code import header_text, source_text  # noqa: E402
from board_errors import BoardError  # noqa: E402
from board_positions import BoardPositions  # noqa: E402
from board_source import compile_board  # noqa: E402
from board_tree import read_tree  # noqa: E402

DTS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def arguments():
    parser = argparse.ArgumentParser(prog="dtgen", description="Turns a board's devicetree into C++ for kernel_init.")
    parser.add_argument("--name", required=True, help="C name of the board: NAME_modules, NAME_devices, NAME.h")
    parser.add_argument("--dts", required=True, help="the board's .dts")
    parser.add_argument("--overlay", action="append", default=[], help="an overlay, applied in the order given")
    parser.add_argument("--bindings", action="append", default=[], help="a directory of binding files")
    parser.add_argument("--include", action="append", default=[], help="a directory for #include")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--source-root", help="paths in comments are shown relative to it")
    parser.add_argument("--depfile-target", help="write NAME.cpp.d for this target (make syntax)")
    parser.add_argument("--cpp", default="cpp")
    parser.add_argument("--dtc", default="dtc")
    return parser.parse_args()


def write(path, text):
    with open(path, "w") as stream:
        stream.write(text)


def main():
    options = arguments()
    binding_dirs = options.bindings + [os.path.join(DTS_DIR, "bindings")]
    include_dirs = [os.path.dirname(os.path.abspath(options.dts))] + options.include + \
        [DTS_DIR, os.path.join(DTS_DIR, "include")]
    try:
        bindings = load_bindings(binding_dirs)
        compiled = compile_board(options.dts, options.overlay, include_dirs, options.out_dir, options.name,
                                 options.cpp, options.dtc, options.depfile_target)
        root, by_phandle = read_tree(compiled.dtb_path)
        devices = check_board(root, by_phandle, BoardPositions(compiled.annotated_text), bindings,
                              compiled.line_order)
    except BoardError as error:
        print(error, file=sys.stderr)
        # No source of an earlier run may stay to be built as if it were this board's.
        for suffix in (".h", ".cpp"):
            path = os.path.join(options.out_dir, options.name + suffix)
            if os.path.exists(path):
                os.remove(path)
        return 1
    sources = " + ".join(os.path.basename(path) for path in [options.dts] + options.overlay)
    write(os.path.join(options.out_dir, f"{options.name}.h"), header_text(options.name, sources))
    write(os.path.join(options.out_dir, f"{options.name}.cpp"),
                     source_text(options.name, sources, devices, options.source_root))
    return 0


sys.exit(main())
