#!/usr/bin/env bash
# Builds the Debian package from a build tree (cpack installs the built programs
# into its own staging folder; nothing is compiled) and checks what an installer
# gets: the files, the udev rule, the desktop entry, the manual pages, the
# computed dependencies, programs that start, and lintian's verdict.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR [QT_MAJOR]   (exit 77: tools missing, skipped)
set -uo pipefail
build=$1
src=$2
qt=${3:-5}

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate groff; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: missing ${missing[*]} (scripts/deps installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$work/cpack.log"; echo "FAIL: no single .deb"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# The files, exactly.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$work/files"
sort >"$work/expected" <<'EOF'
/usr/bin/pexo-configurator
/usr/bin/pexo-sim
/usr/bin/pexo-tool
/usr/lib/udev/rules.d/60-pexo-tracker.rules
/usr/share/applications/pexo-configurator.desktop
/usr/share/doc/pexo-configurator/changelog.Debian.gz
/usr/share/doc/pexo-configurator/copyright
/usr/share/doc/pexo-configurator/settings-reference.md.gz
/usr/share/icons/hicolor/128x128/apps/pexo-configurator.png
/usr/share/icons/hicolor/16x16/apps/pexo-configurator.png
/usr/share/icons/hicolor/24x24/apps/pexo-configurator.png
/usr/share/icons/hicolor/256x256/apps/pexo-configurator.png
/usr/share/icons/hicolor/32x32/apps/pexo-configurator.png
/usr/share/icons/hicolor/48x48/apps/pexo-configurator.png
/usr/share/icons/hicolor/64x64/apps/pexo-configurator.png
/usr/share/icons/hicolor/scalable/apps/pexo-configurator.svg
/usr/share/man/man1/pexo-configurator.1.gz
/usr/share/man/man1/pexo-sim.1.gz
/usr/share/man/man1/pexo-tool.1.gz
/usr/share/pexo-configurator/translations/QtLanguage_en.qm
EOF
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the expected list"

root="$work/root"
dpkg-deb -x "$deb" "$root"

# The tracker's port: the dialout group may open it, ModemManager keeps off.
rule="$root/usr/lib/udev/rules.d/60-pexo-tracker.rules"
rule_line=$(grep -v '^#' "$rule" | grep -v '^[[:space:]]*$')
[ "$(printf '%s\n' "$rule_line" | wc -l)" -eq 1 ] || fail "the udev rule is not one line"
for part in 'SUBSYSTEM=="tty"' 'ATTRS{idVendor}=="0483"' 'ATTRS{idProduct}=="5740"' 'GROUP="dialout"' \
            'MODE="0660"' 'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
  grep -qF -- "$part" <<<"$rule_line" || fail "the udev rule lacks $part"
done

desktop="$root/usr/share/applications/pexo-configurator.desktop"
out=$(desktop-file-validate --no-hints "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=pexo-configurator' "$desktop" || fail "the desktop entry does not start pexo-configurator"
grep -qx 'Icon=pexo-configurator' "$desktop" || fail "the desktop entry does not name the icon"

for page in "$root"/usr/share/man/man1/*.1.gz; do
  out=$(zcat "$page" | groff -k -Tutf8 -man -ww -z -t 2>&1)
  [ -z "$out" ] || fail "$(basename "$page"): $out"
  zcat "$page" | grep -q '^\.SH SYNOPSIS' || fail "$(basename "$page") has no synopsis"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in "libqt${qt}widgets${qt}" "libqt${qt}serialport${qt}" "libqt${qt}network${qt}" "libqt${qt}sql${qt}-sqlite" libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

# The installed programs start (with the libraries the dependencies name).
for prog in pexo-tool pexo-sim; do
  "$root/usr/bin/$prog" --help >"$work/help" 2>&1 || { cat "$work/help"; fail "$prog --help"; }
done

lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1
lintian_status=$?
echo "lintian:"; sed 's/^/  /' "$work/lintian"
[ $lintian_status -eq 0 ] || fail "lintian reports errors"

[ $failures -eq 0 ] && echo "package checked" || exit 1
