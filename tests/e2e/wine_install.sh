#!/usr/bin/env bash
# The Windows installer under Wine: a silent install for the current user, what it put down (the
# files, the Start-menu entry, the Apps list's entry and the .drovik-replay type), the installed
# game started to its title block, the replay command the type registers run on a real replay,
# and a silent uninstall that leaves nothing of it behind but the player's scores and replays.
# Usage: tests/e2e/wine_install.sh [INSTALLER [REPLAY]]
#   (default: the x86_64 installer in build-win64/; the replay wine_e2e.sh left in the same Wine
#   prefix, else the short run kept for the replay fuzzer)
set -euo pipefail
cd "$(dirname "$0")/../.."
built=(build-win64/drovik-*-windows-x86_64-setup.exe)
installer=$(realpath "${1:-${built[0]}}")
[ -f "$installer" ] || { echo "no installer: run scripts/windows-package first" >&2; exit 2; }
version=$(basename "$installer" | sed -E 's/^drovik-([0-9.]+)-windows-.*$/\1/')
if [ -z "${DROVIK_WINE_SESSION:-}" ]; then
  # shellcheck source=tests/e2e/wine_session.sh
  source tests/e2e/wine_session.sh
fi
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver)
out=${DROVIK_E2E_OUT:-build-win64}
mkdir -p "$out"

# shellcheck source=tests/e2e/wine_checks.sh
source tests/e2e/wine_checks.sh
# The value of a registry entry ("" for the key's default), or nothing when it is missing.
reg_value() {  # reg_value KEY [NAME]
  local listing
  if [ -n "${2:-}" ]; then
    listing=$("$WINE64" reg query "$1" /v "$2" 2>/dev/null) || return 1
  else
    listing=$("$WINE64" reg query "$1" /ve 2>/dev/null) || return 1
  fi
  printf '%s\n' "$listing" | tr -d '\r' | grep -E '^\s+\S.*REG_' | head -1 |
    sed -E 's/^\s+.*\s+REG_[A-Z_]+\s+//'
}
reg_missing() { ! "$WINE64" reg query "$1" >/dev/null 2>&1; }
# Ends the Windows program behind the wine process $1 and waits for it.
end_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# The share of white in a rectangle of the window's 450 x 300 client area, under its menu bar.
white_share() {  # white_share PICTURE WIDTHxHEIGHT+LEFT+TOP
  convert "$1" -gravity South -crop 450x300+0+0 +repage -gravity NorthWest -crop "$2" +repage \
    -fill black +opaque white -format '%[fx:mean]' info:
}
client_digest() { convert "$1" -gravity South -crop 450x300+0+0 +repage rgb:- | sha256sum; }
# The title block, white on black at the top left of the client area, and nothing else on it.
title_shown() {  # title_shown WINDOW PICTURE
  import -window "$1" "$2" 2>/dev/null || return 1
  awk -v text="$(white_share "$2" 250x60+0+0)" -v rest="$(white_share "$2" 450x220+0+80)" \
    'BEGIN { exit !(text > 0.01 && rest == 0) }'
}

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Drovik'
type_key='HKCU\Software\Classes\Drovik.Replay'
extension_key='HKCU\Software\Classes\.drovik-replay'

"$WINE64" "$installer" /S
users=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
local_data="$users/AppData/Local"
install_dir="$local_data/Programs/Drovik"
shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Drovik.lnk"
player_data="$local_data/Drovik"
replay_source=${2:-$(find "$player_data/replays" -name '*.drovik-replay' 2>/dev/null | head -1 || true)}
replay_source=$(realpath "${replay_source:-tests/fuzz/corpus-replay/short-run.drovik-replay}")
echo "replay: $replay_source"

check "the installer put the game, its licence, README and uninstaller in Programs\\Drovik" \
  test "$(find "$install_dir" -mindepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')" \
  = "LICENSE.txt README.txt drovik.exe uninstall.exe "
built_exe="$(dirname "$installer")/drovik.exe"
if [ -f "$built_exe" ]; then
  check "the installed drovik.exe is the one built" cmp -s "$built_exe" "$install_dir/drovik.exe"
fi
check "a Start-menu entry points at the installed game" \
  bash -c "strings -a -el '$shortcut' '$shortcut' | grep -qi 'Programs.Drovik.drovik.exe' ||
           strings -a '$shortcut' | grep -qi 'Programs.Drovik.drovik.exe'"
check "the Apps list names Drovik and its version" \
  test "$(reg_value "$uninstall_key" DisplayName)|$(reg_value "$uninstall_key" DisplayVersion)" \
  = "Drovik|$version"
uninstall_string=$(reg_value "$uninstall_key" UninstallString || true)
check "the Apps list's uninstaller is the installed one" \
  bash -c "[[ '$uninstall_string' == '\"'*'\\Programs\\Drovik\\uninstall.exe\"' ]]"
check "the Apps list shows the game's icon" \
  bash -c "[[ '$(reg_value "$uninstall_key" DisplayIcon)' == *'\\Programs\\Drovik\\drovik.exe,0' ]]"
check ".drovik-replay is a Drovik replay" test "$(reg_value "$extension_key")" = "Drovik.Replay"
check "a replay shows the game's icon" \
  bash -c "[[ '$(reg_value "$type_key\\DefaultIcon")' == *'\\Programs\\Drovik\\drovik.exe,0' ]]"
command=$(reg_value "$type_key\\shell\\open\\command" || true)
echo "registered to open a replay: $command"
check "opening a replay runs the installed game on it" \
  bash -c "[[ '$command' == '\"'*'\\Programs\\Drovik\\drovik.exe\" '*'\"%1\"' ]]"

# The portable zip beside the installer holds the same game with its licence and a README that
# Notepad shows line by line.
zip_file=${installer%-setup.exe}.zip
if [ -f "$zip_file" ]; then
  check "the zip holds drovik.exe, LICENSE.txt and README.txt in one folder" \
    test "$(unzip -Z1 "$zip_file" | tr '\n' ' ')" = "Drovik/LICENSE.txt Drovik/README.txt Drovik/drovik.exe "
  check "the zip's drovik.exe is the installed one" \
    cmp -s <(unzip -p "$zip_file" Drovik/drovik.exe) "$install_dir/drovik.exe"
  check "the zip's README has Windows line endings only" \
    test "$(unzip -p "$zip_file" Drovik/README.txt | grep -cv $'\r$' || true)" -eq 0
fi

# The installed game, started as its Start-menu entry starts it, shows its title block.
"$WINE64" "$install_dir/drovik.exe" &
game=$!
if window=$(wait_window Drovik); then
  sleep 1  # the first paint draws the title block
  check "the installed game shows its title block" title_shown "$window" "$out/wine-installed-title.png"
else
  check "the installed game opens its window" false
fi
end_program "$game"

# The registered command, its %1 a replay in the player's documents, word by word as Windows
# splits it.
documents="$users/Documents"
mkdir -p "$documents"
cp "$replay_source" "$documents/run.drovik-replay"
replay_path=$("$WINE64" winepath -w "$documents/run.drovik-replay" 2>/dev/null | tr -d '\r')
args=()
while IFS= read -r word; do
  args+=("${word//%1/$replay_path}")
done < <(grep -oE '"[^"]*"|[^" ]+' <<<"$command" | sed -E 's/^"(.*)"$/\1/')
if [ ${#args[@]} -gt 0 ]; then
  args[0]=$("$WINE64" winepath -u "${args[0]}" 2>/dev/null | tr -d '\r')
  "$WINE64" "${args[@]}" &
  viewer=$!
  if window=$(wait_window Drovik); then
    sleep 1
    import -window "$window" "$out/wine-replay-first.png" 2>/dev/null || true
    sleep 1.5
    import -window "$window" "$out/wine-replay-later.png" 2>/dev/null || true
    moving=0
    if [ -f "$out/wine-replay-first.png" ] && [ -f "$out/wine-replay-later.png" ] &&
      [ "$(client_digest "$out/wine-replay-first.png")" != \
        "$(client_digest "$out/wine-replay-later.png")" ]; then
      moving=1
    fi
    # The viewer plays the run by itself; the game would wait at its title for Start.
    check "the registered command plays the replay in the viewer" test "$moving" -eq 1
  else
    check "the registered command opens a window" false
  fi
  end_program "$viewer"
fi

# The player's data, as a game leaves it: the uninstaller must not touch it.
mkdir -p "$player_data/replays"
[ -f "$player_data/drovik21.ini" ] || printf 'scores\r\n' >"$player_data/drovik21.ini"
cp "$replay_source" "$player_data/replays/kept.drovik-replay"
before=$(cd "$player_data" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)

# The uninstaller copies itself away and returns at once: wait for it to have finished.
"$WINE64" "$install_dir/uninstall.exe" /S
for _ in $(seq 200); do
  if [ ! -e "$install_dir" ] && reg_missing "$uninstall_key"; then break; fi
  sleep 0.1
done
"$wineserver_bin" -w
check "the uninstaller removed the game's folder" test ! -e "$install_dir"
check "and the Start-menu entry" test ! -e "$shortcut"
check "and the Apps list's entry" reg_missing "$uninstall_key"
check "and the replay type" bash -c "$(declare -f reg_missing); reg_missing '$type_key' &&
  reg_missing '$extension_key'"
check "the player's scores and replays are left as they were" \
  test "$(cd "$player_data" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)" = "$before"

echo "wine install: $failures failed"
[ "$failures" -eq 0 ]
