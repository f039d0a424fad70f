#!/usr/bin/python3
"""Board benchmark: the devicetree generator and the board's boot.

  /usr/bin/python3 bench/board_bench.py BOARD_PROGRAM [--before OLD_BOARD_PROGRAM]

Prints "name value unit floor F ratio R", each figure beside what the
machine itself does for the same work, measured in the same run:
  generator_posix_sim_ms    the generator on Boards/posix-sim/posix-sim.dts,
                            beside cpp and dtc alone on the same board
  generator_1000_nodes_ms   the same for a generated tree of 1,000 nodes
  boot_ms                   nimbra-posix-board --list-devices --virtual-clock
                            (boot every device, print the tree, exit), beside
                            the same program with --help (start and exit, no boot)
  boot_before_ms            the same for OLD_BOARD_PROGRAM (a build of the
                            board before it came from devicetree), when given
Each is the median of several runs (15 of the generator, 101 of a boot),
the commands of a figure taken in turns.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DTS = os.path.join(ROOT, "dts")
RUNS = 15
BOOT_RUNS = 101


def medians_ms(commands, runs=RUNS):
    """The median time of each command, run in turns so that the machine's load weighs on all alike."""
    times = [[] for _ in commands]
    for _ in range(runs):
        for index, command in enumerate(commands):
            started = time.perf_counter()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            times[index].append((time.perf_counter() - started) * 1000)
    return [statistics.median(series) for series in times]


def report(name, value, floor):
    print(f"{name} {value:.1f} ms floor {floor:.1f} ratio {value / floor:.2f}")


def thousand_node_board(path):
    """Root, 100 GPIO controllers with 399 backlights, 250 PWMs with a backlight each: 1,000 nodes."""
    lines = ["/dts-v1/;", "/ {", '\tcompatible = "root";', '\tmodel = "bench";']
    for index in range(100):
        lines += [f"\tgpio{index}: gpio{index} {{", '\t\tcompatible = "posix,sim-gpio";', "\t\tgpio-controller;",
                  "\t\t#gpio-cells = <2>;"]
        for light in range(4 if index < 99 else 3):
            lines += [f"\t\tlight-{index}-{light} {{", '\t\t\tcompatible = "gpio-backlight";',
                      f"\t\t\tgpios = <&gpio{index} {light} 0>;", "\t\t\tdefault-on;", "\t\t};"]
        lines += ["\t};"]
    for index in range(250):
        lines += [f"\tpwm{index}: pwm{index} {{", '\t\tcompatible = "posix,sim-pwm";', "\t\t#pwm-cells = <0>;",
                  f"\t\tdimmer-{index} {{", '\t\t\tcompatible = "pwm-backlight";', f"\t\t\tpwms = <&pwm{index}>;",
                  "\t\t\tdefault-brightness = <100>;", "\t\t};", "\t};"]
    lines += ["};", ""]
    with open(path, "w") as stream:
        stream.write("\n".join(lines))


def generator_figures(name, dts, work):
    generator = [sys.executable, os.path.join(DTS, "dtgen"), "--name", "bench", "--dts", dts,
                 "--out-dir", os.path.join(work, name)]
    preprocessed = os.path.join(work, f"{name}.pre.dts")
    floor = ["sh", "-c", f'cpp -nostdinc -undef -x assembler-with-cpp -I "{os.path.dirname(dts)}" -I "{DTS}" '
                         f'-I "{DTS}/include" "{dts}" -o "{preprocessed}" && dtc -q -I dts -O dtb -o /dev/null '
                         f'"{preprocessed}"']
    report(f"generator_{name}_ms", *medians_ms([generator, floor]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("board_program")
    parser.add_argument("--before")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        generator_figures("posix_sim", os.path.join(ROOT, "Boards", "posix-sim", "posix-sim.dts"), work)
        big = os.path.join(work, "thousand.dts")
        thousand_node_board(big)
        generator_figures("1000_nodes", big, work)
    programs = [("boot", options.board_program)] + ([("boot_before", options.before)] if options.before else [])
    commands = []
    for _, program in programs:
        commands += [[program, "--list-devices", "--virtual-clock"], [program, "--help"]]
    times = medians_ms(commands, BOOT_RUNS)
    for index, (name, _) in enumerate(programs):
        report(f"{name}_ms", times[2 * index], times[2 * index + 1])


main()
