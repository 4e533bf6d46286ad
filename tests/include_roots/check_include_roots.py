#!/usr/bin/env python3
"""Which headers a library or a test program can include, with the flags the build compiles it
with.

  check_include_roots.py BUILD_DIR layers|tests|fuzz

Each row names a source of the program and headers it must reach and headers it must not: the
tree's other folders stay out of sight unless the program links their library. A probe that
includes one header is compiled (syntax only) with the source's include paths, definitions and
language level from BUILD_DIR/compile_commands.json.
"""

import concurrent.futures
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

# program: (a source of it, headers it reaches, headers it must not reach)
ROWS = {
    # The libraries: a folder sees the folders its README allows, never those above it or beside
    # it; the host system sees nothing of ours, the platforms neither the import nor the catalogue.
    "layers": {
        "merry_launcher": (
            "launcher/menu_loop.cpp",
            [
                "console/console.h",
                "catalogue/catalogue.h",
                "bonus/bonus_game.h",
            ],
            [
                "cli/command_line.h",
                "desktop/desktop_entries.h",
                "host/host_system.h",
            ],
        ),
        "merry_cli": (
            "cli/catalogue_commands.cpp",
            [
                "catalogue/catalogue_file.h",
                "desktop/desktop_entries.h",
                "host/quit_signals.h",
                "console/terminal_text.h",
            ],
            [
                "launcher/launcher.h",
                "bonus/bonus_game.h",
            ],
        ),
        "merry_desktop": (
            "desktop/installed_games.cpp",
            [
                "catalogue/catalogue.h",
                "console/code_page.h",
            ],
            [
                "cli/command_line.h",
                "launcher/launcher.h",
                "host/host_system.h",
            ],
        ),
        "merry_host": (
            "host/host_posix.cpp",
            [
                "host/host_system.h",
            ],
            [
                "console/console.h",
                "console/host.h",
            ],
        ),
        "merry_console": (
            "console/host.cpp",
            [
                "host/host_system.h",
            ],
            [
                "launcher/launcher.h",
                "catalogue/catalogue.h",
            ],
        ),
        "merry20": (
            "platform/sdl/main.cpp",
            [
                "cli/command_line.h",
                "launcher/launcher.h",
                "host/quit_signals.h",
            ],
            [
                "desktop/desktop_entries.h",
                "catalogue/catalogue.h",
            ],
        ),
        "merry20-replay": (
            "platform/headless/replay_main.cpp",
            [
                "cli/command_line.h",
            ],
            [
                "desktop/desktop_entries.h",
                "host/host_system.h",
            ],
        ),
    },
    "tests": {
        "merry_tests": (
            "tests/unit/console/display_test.cpp",
            [
                "console/console.h",
                "catalogue/catalogue.h",
                "bonus/bonus_game.h",
                "launcher/launcher.h",
                "platform/headless/headless.h",
                "tests/support/test_folder.h",
                "fuzz/fuzz_catalogue_list.h",
                "tools/psf_font.h",
                "generated/font_sources.h",
            ],
            [
                "platform/sdl/sdl_platform.h",
                "bench/audio_bench_support.h",
                "tests/unit/catalogue/catalogue_fixture.h",
                "tests/window_put/window_grab.h",
            ],
        ),
        "merry_restart_probe": (
            "tests/restart/restart_probe.cpp",
            ["console/console.h", "launcher/launcher.h", "platform/headless/headless.h"],
            [
                "catalogue/catalogue.h",
                "bonus/bonus_game.h",
                "tests/support/test_folder.h",
                "platform/sdl/sdl_platform.h",
            ],
        ),
    },
    "fuzz": {
        "fuzz_dialog_keys": (
            "fuzz/fuzz_dialog_keys.cpp",
            [
                "console/console.h",
                "catalogue/catalogue.h",
                "bonus/bonus_game.h",
                "launcher/launcher.h",
                "platform/headless/headless.h",
                "fuzz/fuzz_catalogue_list.h",
                "host/host_system.h",
            ],
            [
                "platform/sdl/sdl_platform.h",
                "tests/support/test_folder.h",
                "tools/psf_font.h",
                "bench/audio_bench_support.h",
            ],
        ),
    },
}


def compile_flags(entry):
    """The include paths, definitions and language level of one compile command."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    flags = []
    i = 1
    while i < len(words):
        word = words[i]
        if word in ("-I", "-isystem", "-iquote", "-D"):
            flags += [word, words[i + 1]]
            i += 1
        elif word.startswith(("-I", "-isystem", "-iquote", "-D", "-std=")):
            flags.append(word)
        i += 1
    return words[0], flags


def not_found(header, run):
    """Whether the probe failed because the header itself is not found (gcc's words or clang's)."""
    return run.returncode != 0 and (f"{header}: No such file" in run.stderr or
                                    f"'{header}' file not found" in run.stderr)


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    rows = ROWS[sys.argv[2]]
    cache = (build / "CMakeCache.txt").read_text().splitlines()
    root = pathlib.Path(next(line.split("=", 1)[1] for line in cache
                             if line.startswith("CMAKE_HOME_DIRECTORY:")))
    entries = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        entries.setdefault(path, entry)
    faults = []
    probes = []  # (program, header, wanted, compile command)
    for program, (source, reached, hidden) in rows.items():
        entry = entries.get((root / source).resolve())
        if entry is None:
            faults.append(f"{program}: {source} is not in {build}/compile_commands.json")
            continue
        compiler, flags = compile_flags(entry)
        for header, wanted in [(h, True) for h in reached] + [(h, False) for h in hidden]:
            probes.append((program, header, wanted, [compiler, *flags, "-fsyntax-only"]))
    with tempfile.TemporaryDirectory() as scratch:
        def compile_probe(n):
            probe = pathlib.Path(scratch, f"probe{n}.cpp")
            probe.write_text(f'#include "{probes[n][1]}"\n')
            return subprocess.run([*probes[n][3], str(probe)], cwd=scratch, capture_output=True,
                                  text=True, check=False)

        # A few at a time: each compile is one process of one core.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = list(pool.map(compile_probe, range(len(probes))))
    for (program, header, wanted, _), run in zip(probes, runs):
        if wanted and run.returncode != 0:
            faults.append(f"{program} cannot include {header}:\n{run.stderr}")
        elif not wanted and not not_found(header, run):
            faults.append(f"{program} reaches {header}, outside its include roots")
        else:
            print(f"{program}: {header} {'reached' if wanted else 'out of sight'}")
    for fault in faults:
        print(f"FAIL: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
