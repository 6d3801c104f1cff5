# shellcheck shell=bash
# Sourced, not run: a private Xvfb display and a fresh Wine prefix in a temporary folder for the
# Windows tests, both taken down again when the calling shell exits.
# Sets DISPLAY, WINEPREFIX, WINEDEBUG, WINE64, DROVIK_WINE_SESSION.

export WINE64=${WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver)

display_number=90
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
drovik_xvfb_pid=$!

export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/drovik-wine.XXXXXX)
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs during wineboot.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DROVIK_WINE_SESSION=1

drovik_wine_session_end() {
  WINEPREFIX=$WINEPREFIX "$wineserver_bin" -k >/dev/null 2>&1 || true
  kill "$drovik_xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap drovik_wine_session_end EXIT

for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
"$WINE64" wineboot -i >/dev/null 2>&1
"$wineserver_bin" -w
