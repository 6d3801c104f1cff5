# What the Wine end-to-end scripts check with, sourced by each: a counted check and a wait for a
# window. Each script ends by reporting $failures.
# shellcheck shell=bash

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Waits up to 60 s for a top-level window whose title is exactly $1; prints its id.
wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
