#!/usr/bin/env bash
# Checks the README's two quick-start commands on bare Debian roots, as a new user's machine has
# them: no compiler, no CMake, no Python. One root runs `./dev demo` then `./dev test`, another
# `./dev test` then `./dev demo`; each command must install what it needs and pass. Prints the
# time each command took.
#
#   sudo tests/bare_machine/quick_start.sh [WORK_FOLDER]
#
# Needs root (debootstrap, chroot, mounts) and Debian's package archive; takes a few GiB of disk
# in WORK_FOLDER (default: a new folder under /var/tmp), which is removed at the end unless
# JQ_BARE_KEEP=1. The tree checked is this checkout's files as they stand (tracked and untracked,
# without what .gitignore leaves out). JQ_BARE_SUITE names the Debian release (default bookworm).
set -euo pipefail

source_tree=$(cd "$(dirname "$0")/../.." && pwd)
suite=${JQ_BARE_SUITE:-bookworm}

if [ "$(id -u)" -ne 0 ]; then
  echo "quick_start.sh: needs root (debootstrap, chroot)" >&2
  exit 2
fi
command -v debootstrap >/dev/null || {
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
}

work=${1:-$(mktemp -d /var/tmp/jqproc-bare.XXXXXX)}
mkdir -p "$work"
mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  [ "${JQ_BARE_KEEP:-0}" = 1 ] || rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# One bare root, made once and copied for each order.
base=$work/base
if [ ! -x "$base/bin/bash" ]; then
  echo "making a bare $suite root in $base"
  debootstrap --variant=minbase "$suite" "$base" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  }
fi

# Runs the commands in order in a fresh copy of the bare root; prints each one's time.
run_order() {
  local name=$1 root=$work/$1 command start status
  shift
  rm -rf --one-file-system "$root"
  cp -a "$base" "$root"
  mkdir -p "$root/src"
  (cd "$source_tree" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) |
    tar -xf - -C "$root/src"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for m in proc dev dev/pts sys; do
    mkdir -p "$root/$m"
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
  done
  for command in "$@"; do
    echo "[$name] ./dev $command"
    start=$(date +%s)
    status=0
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      JQ_JOBS="${JQ_JOBS:-$(nproc)}" bash -c "cd /src && ./dev $command" \
      >"$work/$name-$command.log" 2>&1 || status=$?
    echo "[$name] ./dev $command: exit $status after $(($(date +%s) - start)) s" \
      "(log: $work/$name-$command.log)"
    if [ "$status" -ne 0 ]; then
      tail -n 30 "$work/$name-$command.log" >&2
      JQ_BARE_KEEP=1
      return 1
    fi
  done
}

failed=0
run_order demo-first demo test || failed=1
run_order test-first test demo || failed=1
[ "$failed" -eq 0 ] && echo "both orders passed" || echo "an order failed" >&2
exit "$failed"
