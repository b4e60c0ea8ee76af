#!/usr/bin/env bash
# Drives the installed window under wine in a virtual X server (run by
# installed_test.sh under xvfb-run): the connection window, the relay's device
# PEXO_WINDOW_RELAY_DEVICE, the state it reads, then the language switched to
# English; prints "connected ru|en: TITLE" and saves a picture of each.
# Usage: window_under_wine.sh WINE WORK_DIR [SHOTS_DIR]
set -uo pipefail
wine=$1; work=$2; shots=${3:-$work}
mkdir -p "$shots"
device=${PEXO_WINDOW_RELAY_DEVICE:?the device to connect to}
"$wine" 'C:\pexo\bin\pexo-configurator.exe' >"$work/window-stderr.log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null' EXIT

# The first visible window whose name matches, after up to `tries` tenths of a second.
window() {
  local name=$1 tries=${2:-300} w
  for _ in $(seq "$tries"); do
    w=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# Its position: X Y.
position() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^[XY]=//p' | tr '\n' ' '; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
picture() {
  import -window root "$1"
  # A picture of one colour would be a window not drawn.
  [ "$(convert "$1" -format '%[fx:standard_deviation > 0.02]' info:)" = 1 ] && echo "saved $1" || echo "blank $1"
}

main=$(window 'Конфигуратор 1.19') || { echo "no window"; exit 1; }
read -r x y <<<"$(position "$main")"
sleep 1
click $((x + 76)) $((y + 562))                   # "Соединиться"
dialog=$(window 'Выбор соединения' 50) || { echo "no connection window"; exit 1; }
read -r dx dy <<<"$(position "$dialog")"
click $((dx + 17)) $((dy + 72))                   # "Соединиться по TCP" (under the USB port's row): settings.cfg's relay
click $((dx + 165)) $((dy + 164))                 # its "Соединиться"
window 'Выберите устройство' 100 >/dev/null || { echo "no device list"; exit 1; }
xdotool type --delay 30 "$device"; xdotool key Return   # the filter's one match
if title=$(xdotool getwindowname "$(window "1.19 - $device" 200)"); then
  sleep 3  # the state's first reading
  echo "connected ru: $title"
  picture "$shots/window-ru.png"
else
  echo "not connected"; picture "$shots/window-ru-failed.png"; exit 1
fi
click $((x + 150)) $((y + 594))                   # the language box
xdotool key Down Return
if title=$(xdotool getwindowname "$(window "Configurator 1.19 - $device" 100)"); then
  sleep 2
  echo "connected en: $title"
  picture "$shots/window-en.png"
else
  echo "no English"; picture "$shots/window-en-failed.png"; exit 1
fi
