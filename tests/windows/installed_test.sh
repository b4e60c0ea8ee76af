#!/usr/bin/env bash
# The Windows installer under wine, as a user meets it: a silent install into
# C:\pexo of a wine prefix of its own, the installed programs' versions, the
# installed pexo-tool against a Linux pexo-sim through the relay on 127.0.0.1
# (list, info, settings download, a guarded upload read back), the installed
# window under Xvfb connected through the relay (a screenshot in each
# language), and pexo-tool on a COM port that wine maps to pexo-sim's pty,
# saying which steps wine's serial support carries.
# Usage: tests/windows/installed_test.sh INSTALLER.exe LINUX_PEXO_SIM [SHOTS_DIR]
set -euo pipefail
installer=$(realpath "$1"); linux_sim=$(realpath "$2"); shots=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/pexo-installed.XXXXXX")
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine hands the host's QT_* variables to its programs only as WINEQT_*.
export WINEQT_FORCE_STDERR_LOGGING=1
wine=/usr/lib/wine/wine64; [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver; [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  "$wineserver" -k >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

"$wine" wineboot -i >/dev/null 2>&1; "$wineserver" -w
"$wine" "$installer" /S '/D=C:\pexo' >/dev/null 2>&1; "$wineserver" -w
root="$WINEPREFIX/drive_c/pexo"
for f in bin/pexo-configurator.exe bin/pexo-tool.exe bin/pexo-sim.exe bin/Qt5Core.dll bin/libqt5keychain.dll \
         bin/sqlite3.dll bin/libstdc++-6.dll bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll \
         bin/printsupport/windowsprintersupport.dll bin/sqldrivers/qsqlite.dll bin/translations/qtbase_ru.qm \
         share/pexo-configurator/translations/QtLanguage_en.qm Uninstall.exe; do
  [ -f "$root/$f" ] || fail "installed: $f missing"
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pexo configurator"
check "silent install into C:\\pexo, with the Start-menu entry and the uninstaller" \
  test -f "$menu/Pexo configurator.lnk" -a -f "$root/Uninstall.exe" -a -f "$root/bin/pexo-tool.exe"

tool() { "$wine" 'C:\pexo\bin\pexo-tool.exe' "$@"; }
versions=$(tool --version | tr -d '\r'; WINEQT_QPA_PLATFORM=offscreen "$wine" 'C:\pexo\bin\pexo-configurator.exe' --version | tr -d '\r')
echo "$versions" | sed 's/^/  /'
check "installed programs' versions" grep -qx "pexo-tool [0-9.]*" <<<"$versions"

# A Linux pexo-sim: two relay trackers (one described in Cyrillic) and a pty tracker.
port=$(free_port)
"$linux_sim" --relay 127.0.0.1:$port --type 36 --type "36:Камаз №5" --pty --pty-link "$work/tracker" >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q running "$work/sim.log" && break; sleep 0.1; done
grep -q running "$work/sim.log" || { cat "$work/sim.log"; fail "pexo-sim did not start"; exit 1; }
relay=127.0.0.1:$port
first=$(sed -n 's/^  tracker \([^ ]*\) type .*/\1/p' "$work/sim.log" | head -1)
second=$(sed -n 's/^  tracker \([^ ]*\) type .*/\1/p' "$work/sim.log" | sed -n 2p)

tool devices --relay $relay --json >"$work/devices.json" 2>"$work/devices.err" || true
check "devices --json through the relay, the Cyrillic description whole (UTF-8)" \
  grep -q '"description": "Камаз №5"' "$work/devices.json"
tool device --relay $relay --device "$first" --lang en --json info >"$work/info.json" 2>"$work/info.err" || true
check "device info through the relay" grep -q "\"IMEI\": \"$first\"\|$first" "$work/info.json"

psf="$work/Настройки трекера.psf"  # a file name with Cyrillic letters
win_psf="Z:$psf"
tool device --relay $relay --device "$first" --lang en settings-download "$win_psf" >"$work/download.out" 2>"$work/download.err" || true
check "settings-download into a file with a Cyrillic name" test -s "$psf"
check "the downloaded file verifies" bash -c "'$wine' 'C:\\pexo\\bin\\pexo-tool.exe' psf verify '$win_psf' >/dev/null 2>&1"
changed="$work/Изменённые.psf"
tool psf set "$win_psf" track.every_s=45 -o "Z:$changed" >/dev/null 2>&1 || true
tool device --relay $relay --device "$first" --lang en settings-upload "Z:$changed" >"$work/upload.out" 2>"$work/upload.err"
status=$?
tr -d '\r' <"$work/upload.err" | sed 's/^/  /' | tail -4
check "guarded settings-upload: exit 0 after its read-back" test "$status" = 0
check "the upload's backup under %LOCALAPPDATA%\\pexo-tool\\backups" \
  bash -c "ls '$WINEPREFIX'/drive_c/users/*/AppData/Local/pexo-tool/backups/$first/*.psf >/dev/null 2>&1"
after="$work/after.psf"
tool device --relay $relay --device "$first" --lang en get track.every_s >"$work/get.out" 2>/dev/null || true
check "the tracker holds what was uploaded" grep -q "track.every_s=45" "$work/get.out"

# The window, installed, under a virtual X server: settings.cfg points it at the relay.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  local_app=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | head -1)
  cfg="$local_app/Pexo/pexo-configurator/settings.cfg"
  mkdir -p "$(dirname "$cfg")"
  # Qt data stream: byte length of the UTF-16BE address text, the text, the port.
  addr=127.0.0.1
  { printf "\\x00\\x00\\x00\\x$(printf '%02x' $(( ${#addr} * 2 )))"
    for ((i = 0; i < ${#addr}; i++)); do printf '\x00%s' "${addr:i:1}"; done
    printf "\\x$(printf '%02x' $((port >> 8)))\\x$(printf '%02x' $((port & 255)))"; } >"$cfg"
  # Wine's desktop process, begun by the tool without a display, would keep
  # every window off the screen: ended first.
  "$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w
  PEXO_WINDOW_RELAY_DEVICE="$second" xvfb-run -a -s "-screen 0 1280x800x24" \
    "$(dirname "$0")/window_under_wine.sh" "$wine" "$work" "$shots" >"$work/window.log" 2>&1 || true
  sed 's/^/  /' "$work/window.log"
  check "the window connected through the relay (Russian)" grep -q "^connected ru" "$work/window.log"
  check "the window connected through the relay (English)" grep -q "^connected en" "$work/window.log"
else
  skip "the window: xvfb-run, xdotool or ImageMagick's import missing"
fi

# A COM port that wine maps to pexo-sim's pty.
pty=$(sed -n 's/^pty tracker type [0-9]* on //p' "$work/sim.log")
if [ -n "$pty" ]; then
  ln -sf "$pty" "$WINEPREFIX/dosdevices/com7"
  if timeout 60 "$wine" 'C:\pexo\bin\pexo-tool.exe' device --port COM7 --lang en --json info >"$work/com.json" 2>"$work/com.err"; then
    pass "device --port COM7 info (wine's COM7 is pexo-sim's pty)"
    timeout 120 "$wine" 'C:\pexo\bin\pexo-tool.exe' device --port COM7 --lang en settings-download "Z:$work/com.psf" \
      >/dev/null 2>"$work/com-download.err" && pass "device --port COM7 settings-download" ||
      skip "device --port COM7 settings-download: opened and answered, but wine's serial support does not carry the file: $(tr -d '\r' <"$work/com-download.err" | tail -1)"
  else
    skip "device --port COM7: wine's serial support does not carry the exchange ($(tr -d '\r' <"$work/com.err" | grep -v '^[0-9]*%$' | tail -1))"
  fi
else
  skip "COM port: pexo-sim printed no pty"
fi

[ "$failures" = 0 ] && echo "installed Windows programs: all checks passed" || echo "installed Windows programs: $failures checks failed"
[ "$failures" = 0 ]
