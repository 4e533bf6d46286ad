"""A terminal for the end-to-end tests: runs a program on a new pseudo-terminal of its own, as
its controlling terminal, writes what the terminal shows to a file and types into it whatever is
written to a named pipe. Ends with the program's exit status (128 + N when signal N ended it).

    python3 terminal.py SHOWN_FILE TYPED_FIFO PROGRAM [ARG...]
"""
import os
import pty
import select
import sys


def main():
    shown_path, typed_path, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    child, terminal = pty.fork()
    if child == 0:
        os.execvp(program[0], program)
    typed = os.open(typed_path, os.O_RDONLY | os.O_NONBLOCK)
    keep_open = os.open(typed_path, os.O_WRONLY)  # the pipe never reads as ended
    status = None
    with open(shown_path, "ab", buffering=0) as shown:
        while status is None:
            ready, _, _ = select.select([terminal, typed], [], [], 0.1)
            if terminal in ready:
                try:
                    shown.write(os.read(terminal, 4096))
                except OSError:  # the program's side is closed: it has ended
                    status = os.waitpid(child, 0)[1]
                    break
            if typed in ready:
                os.write(terminal, os.read(typed, 4096))
            ended, waited = os.waitpid(child, os.WNOHANG)
            if ended == child:
                status = waited
    os.close(keep_open)
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))

if __name__ == "__main__":
    main()
