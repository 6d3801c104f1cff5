#!/usr/bin/env bash
# A whole game of the 64-bit drovik.exe under Wine, played with xdotool: Start from the menu bar,
# the pointer held on the lane row, the run left to end on an obstacle, a name typed into the
# dialog, the score file found in the player's local application data, Exit.
# Usage: tests/e2e/wine_e2e.sh [path/to/drovik.exe]   (default build-win64/drovik.exe)
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=$(realpath "${1:-build-win64/drovik.exe}")
[ -f "$exe" ] || { echo "no $exe: run scripts/windows-build first" >&2; exit 2; }
if [ -z "${DROVIK_WINE_SESSION:-}" ]; then
  # shellcheck source=tests/e2e/wine_session.sh
  source tests/e2e/wine_session.sh
fi

# shellcheck source=tests/e2e/wine_checks.sh
source tests/e2e/wine_checks.sh
pointer() { xdotool getmouselocation --shell | grep -E "^$1=" | cut -d= -f2; }

"$WINE64" "$exe" &
game=$!

window=$(wait_window Drovik) || { echo "FAILED: the window never opened"; exit 1; }
sleep 1  # the first paint draws the title block
eval "$(xdotool getwindowgeometry --shell "$window")"
# Without a window manager Wine's X window holds the menu bar and the 450 x 300 client area.
menu_height=$((HEIGHT - 300))
client_top=$((Y + menu_height))
check "client area of 450 x 300 pixels under a menu bar" \
  test "$WIDTH" -eq 450 -a "$menu_height" -gt 10 -a "$menu_height" -lt 40

# Start is the first item on the bar.
xdotool mousemove $((X + 15)) $((Y + menu_height / 2)) click 1
sleep 0.5
lane=$(pointer Y)
check "the pointer is put on a lane row inside the client area" \
  test "$lane" -gt "$client_top" -a "$lane" -lt $((client_top + 300))
on_lane=1
for move in "40 -60" "-120 90" "60 -250" "0 120"; do
  # shellcheck disable=SC2086
  xdotool mousemove_relative -- $move
  sleep 0.05
  x=$(pointer X)
  y=$(pointer Y)
  if [ "$y" -ne "$lane" ] || [ "$x" -lt "$X" ] || [ "$x" -ge $((X + WIDTH)) ]; then
    echo "pointer left the lane: $x,$y (lane row $lane)"
    on_lane=0
  fi
done
check "relative moves keep the pointer on the lane row" test "$on_lane" -eq 1

# Keep still: an obstacle reaches the pointer and the game asks for the name of the new best.
dialog=$(wait_window "You did it!") || { echo "FAILED: the run never ended"; exit 1; }
check "the pointer is free again after the run" test "$(xdotool mousemove_relative -- 0 -150 \
  && sleep 0.1 && pointer Y)" -ne "$lane"
xdotool windowraise "$dialog" 2>/dev/null || true
xdotool type --delay 40 "Wine Tester"
xdotool key Return

score_file=""
for _ in $(seq 100); do
  score_file=$(find "$WINEPREFIX/drive_c/users" -path "*/AppData/Local/Drovik/drovik21.ini" \
    2>/dev/null | head -1)
  [ -n "$score_file" ] && break
  sleep 0.1
done
check "the score file is saved in the local application data folder" test -n "$score_file"
if [ -n "$score_file" ]; then
  check "it holds the typed name" grep -q "Wine Tester" "$score_file"
  check "it holds no plain digit" bash -c "! grep -q '[0-9]' '$score_file'"
  check "it is one line ending in CR LF" \
    test "$(tr -cd '\n' <"$score_file" | wc -c)" -eq 1 -a "$(tail -c 2 "$score_file" | od -An -tx1 | tr -d ' ')" = "0d0a"
  # The save's lock stays; its temporary file does not. The run's replay has a folder of its own.
  check "nothing but the score file, its lock and the replays is beside it" \
    test "$(find "$(dirname "$score_file")" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')" \
    = "drovik21.ini drovik21.ini.lock replays "
  # A run recorded by the Windows build is proved by the Linux one, when it is at hand.
  replay=$(find "$(dirname "$score_file")/replays" -name '*.drovik-replay' 2>/dev/null | head -1)
  check "the run left its replay" test -n "$replay"
  if [ -n "$replay" ] && [ -x "${DROVIK_SCORES_BINARY:-}" ]; then
    check "drovik-scores on Linux proves the Windows replay" \
      "$DROVIK_SCORES_BINARY" replay "$replay"
  fi
fi

# Exit is the third item: the program ends with code 0.
xdotool mousemove $((X + 90)) $((Y + menu_height / 2)) click 1
status=0
for _ in $(seq 100); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  kill "$game"
  status=124
else
  wait "$game" || status=$?
fi
check "Exit ends the program with code 0" test "$status" -eq 0

echo "wine e2e: $failures failed"
[ "$failures" -eq 0 ]
