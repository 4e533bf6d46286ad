# shellcheck shell=bash
# Sums over the threads of a process, for the benchmarks. Added in bash's 64-bit arithmetic: awk
# (Debian's mawk) prints a sum past 2^31 - 1 with %d as 2147483647 and with print as 3e+09, and a
# long-lived process (an X server) passes 2.1 s of CPU, 2^31 ns, soon.

# The sum of the first number of each FILE; a file that cannot be read (a thread that has ended
# meanwhile) counts 0.
sum_first_numbers() {  # FILE...
  local sum=0 file first _
  for file in "$@"; do
    first=0
    { read -r first _ <"$file"; } 2>/dev/null || true
    sum=$((sum + first))
  done
  echo "$sum"
}

# Nanoseconds on a CPU of all the threads of process PID (the scheduler's own count: the clock
# ticks of /proc/PID/stat are too coarse for a fraction of a per cent).
cpu_ns() {  # PID
  sum_first_numbers /proc/"$1"/task/*/schedstat
}

# The sum of the numbers of the lines "KEY: N" of each FILE.
sum_status_field() {  # KEY FILE...
  local key=$1 sum=0 file name value _
  shift
  for file in "$@"; do
    while read -r name value _; do
      [ "$name" = "$key:" ] && sum=$((sum + value))
    done 2>/dev/null <"$file" || true
  done
  echo "$sum"
}

# Voluntary context switches of all the threads of process PID: each is a thread going to sleep,
# so as many wake-ups.
voluntary_switches() {  # PID
  sum_status_field voluntary_ctxt_switches /proc/"$1"/task/*/status
}
