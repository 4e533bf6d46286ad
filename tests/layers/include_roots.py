#!/usr/bin/env python3
"""The layering of the folders, as the compiler sees it: for each library, an include of a folder
its README allows compiles, and an include of one it does not fails as a missing file.

Each probe is compiled with the flags of one of the library's own sources, taken from the
build's compile_commands.json, so it sees exactly the include roots that source sees.

    include_roots.py BUILD_DIR
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

# (a source of the library, a header, whether the library may include it)
CASES = [
    # The menu: the console, the catalogue and the bonus game; not the command line, the import
    # or the host system.
    ("launcher/menu_loop.cpp", "console/console.h", True),
    ("launcher/menu_loop.cpp", "catalogue/catalogue.h", True),
    ("launcher/menu_loop.cpp", "bonus/bonus_game.h", True),
    ("launcher/menu_loop.cpp", "cli/command_line.h", False),
    ("launcher/menu_loop.cpp", "desktop/desktop_entries.h", False),
    ("launcher/menu_loop.cpp", "host/host_system.h", False),
    # The command line: the catalogue's file, the import and the quit signals; not the menu or
    # the bonus game.
    ("cli/catalogue_commands.cpp", "catalogue/catalogue_file.h", True),
    ("cli/catalogue_commands.cpp", "desktop/desktop_entries.h", True),
    ("cli/catalogue_commands.cpp", "host/quit_signals.h", True),
    ("cli/catalogue_commands.cpp", "console/terminal_text.h", True),
    ("cli/catalogue_commands.cpp", "launcher/launcher.h", False),
    ("cli/catalogue_commands.cpp", "bonus/bonus_game.h", False),
    # The import of installed games: the catalogue's record and the console's text; nothing of
    # the command line, the menu or the host system.
    ("desktop/installed_games.cpp", "catalogue/catalogue.h", True),
    ("desktop/installed_games.cpp", "console/code_page.h", True),
    ("desktop/installed_games.cpp", "cli/command_line.h", False),
    ("desktop/installed_games.cpp", "launcher/launcher.h", False),
    ("desktop/installed_games.cpp", "host/host_system.h", False),
    # The host system stands below the console: it sees nothing of ours.
    ("host/host_posix.cpp", "host/host_system.h", True),
    ("host/host_posix.cpp", "console/console.h", False),
    ("host/host_posix.cpp", "console/host.h", False),
    # The console reaches the host system through its header, and nothing above it.
    ("console/host.cpp", "host/host_system.h", True),
    ("console/host.cpp", "launcher/launcher.h", False),
    ("console/host.cpp", "catalogue/catalogue.h", False),
    # The platforms: the menu's entry and the command line, never the import or the catalogue.
    ("platform/sdl/main.cpp", "cli/command_line.h", True),
    ("platform/sdl/main.cpp", "launcher/launcher.h", True),
    ("platform/sdl/main.cpp", "host/quit_signals.h", True),
    ("platform/sdl/main.cpp", "desktop/desktop_entries.h", False),
    ("platform/sdl/main.cpp", "catalogue/catalogue.h", False),
    ("platform/headless/replay_main.cpp", "cli/command_line.h", True),
    ("platform/headless/replay_main.cpp", "desktop/desktop_entries.h", False),
    ("platform/headless/replay_main.cpp", "host/host_system.h", False),
]


def probe_command(entry, probe):
    """The source's own compile command, made to check the probe's syntax only."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-MD", "-MMD") or word == entry["file"]:
            continue
        out.append(word)
    return out + ["-fsyntax-only", probe]


def main():
    build = sys.argv[1]
    source_root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = {os.path.relpath(e["file"], source_root): e for e in json.load(f)}
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for source, header, allowed in CASES:
            entry = entries.get(source)
            if entry is None:
                failures.append(f"{source}: not in the build")
                continue
            probe = os.path.join(folder, "probe.cpp")
            with open(probe, "w", encoding="utf-8") as f:
                f.write(f'#include "{header}"\n')
            run = subprocess.run(probe_command(entry, probe), cwd=entry["directory"],
                                 capture_output=True, text=True, check=False)
            missing = header in run.stderr and (
                "No such file or directory" in run.stderr or "file not found" in run.stderr)
            if allowed and run.returncode != 0:
                failures.append(f"{source} cannot include {header}:\n{run.stderr}")
            elif not allowed and run.returncode == 0:
                failures.append(f"{source} can include {header}")
            elif not allowed and not missing:
                failures.append(f"{source} including {header} fails otherwise:\n{run.stderr}")
    for failure in failures:
        print(f"include roots: {failure}")
    print(f"include roots: {len(CASES) - len(failures)} of {len(CASES)} as the READMEs say")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
