#!/usr/bin/env bash
# Builds the package from the build tree (the binaries must be built), unpacks
# it with dpkg-deb into a scratch root and runs the installed program there the
# way a new user would: a fresh home, no variables of a developer's setup.
set -u
BUILD="$1"
VERSION="$2"
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "ÜBERSPRUNGEN: dpkg-deb fehlt, das Debian-Paket kann weder gebaut noch ausgepackt werden."
  exit 77
fi
work="$(mktemp -d)"
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail=0
check() { if ! eval "$1"; then echo "FEHLER: $2" >&2; fail=1; fi; }
stop() { echo "FEHLER: $1" >&2; exit 1; }

if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  stop "cpack schlug fehl"
fi
arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
deb="$work/cpack/veltra_${VERSION}_${arch}.deb"
[ -f "$deb" ] || stop "kein Paket $(basename "$deb"): $(ls "$work/cpack")"

# --- What the package declares and holds ---
field() { dpkg-deb -f "$deb" "$1"; }
check '[ "$(field Package)" = veltra ]' "Paketname $(field Package)"
check '[ "$(field Version)" = "$VERSION" ]' "Paketversion $(field Version)"
depends="$(field Depends)"
# Computed from the binaries (dpkg-shlibdeps), plus what is loaded at run time (the report font too).
for p in libqt6widgets6 libqt6sql6 libquazip1-qt6 libc6 libqt6sql6-sqlite libxlsxwriter fonts-liberation2; do
  check '[[ ", $depends" == *", $p"* ]]' "Depends nennt $p nicht: $depends"
done
check '[[ "$(field Recommends)" == *qt6-translations-l10n* ]]' "Recommends ohne qt6-translations-l10n: $(field Recommends)"

root="$work/root"
dpkg-deb -x "$deb" "$root" || stop "dpkg-deb -x schlug fehl"
plugins="/usr/lib/$multiarch/veltra"
for f in /usr/bin/veltra "$plugins/libzareduvad.so" "$plugins/libhoravia.so" "$plugins/libtavex.so" \
         "$plugins/tools/veltra-debugview" /usr/share/applications/veltra.desktop \
         /usr/share/icons/hicolor/48x48/apps/veltra.png /usr/share/icons/hicolor/256x256/apps/veltra.png \
         /usr/share/man/man1/veltra.1.gz /usr/share/doc/veltra/copyright; do
  check '[ -f "$root$f" ]' "$f fehlt im Paket"
done
check '[ -x "$root/usr/bin/veltra" ] && [ -x "$root$plugins/tools/veltra-debugview" ]' "Programme nicht ausführbar"
# Nothing of the tests, and nothing beside the host that would take the plug-ins' place.
strays="$(cd "$root" && find . -type f \( -iname '*test*' -o -path './usr/bin/*' ! -name veltra \))"
check '[ -z "$strays" ]' "fremde Dateien im Paket: $strays"
check 'grep -qx "Name=Veltra" "$root/usr/share/applications/veltra.desktop"' "Menüeintrag ohne Name=Veltra"
check 'grep -q "^Categories=.*Education" "$root/usr/share/applications/veltra.desktop"' "Menüeintrag ohne Kategorie Education"
if command -v desktop-file-validate >/dev/null 2>&1; then
  # One main category, no warning of the freedesktop checker.
  desktop_check=$(desktop-file-validate "$root/usr/share/applications/veltra.desktop" 2>&1)
  check '[ -z "$desktop_check" ]' "desktop-file-validate: $desktop_check"
fi
man_page="$(zcat "$root/usr/share/man/man1/veltra.1.gz")"
for c in conference plan eq10 db demo; do
  check '[[ "$man_page" == *".SS veltra $c"* ]]' "Handbuchseite ohne den Befehl $c"
done

# --- The installed program, as a new user starts it ---
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
unset VELTRA_PLUGIN_DIR VELTRA_REGISTRY VELTRA_DEBUGVIEW_NAME XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
veltra="$root/usr/bin/veltra"
# Runs the installed program; its exit code in $rc, its output in out and err.
run() { "$veltra" "$@" > "$work/out" 2> "$work/err"; rc=$?; }

run --version
check '[ $rc -eq 0 ] && [ "$(cat "$work/out")" = "veltra $VERSION" ]' "veltra --version: $(cat "$work/out" "$work/err")"
run --help
check '[ $rc -eq 0 ] && grep -q "^Befehle:" "$work/out"' "veltra --help: $(cat "$work/err")"
check 'grep -q "$plugins" "$work/out"' "veltra --help nennt den Ordner $plugins nicht"

demo="$work/demo"
run demo --dir "$demo"
check '[ $rc -eq 0 ]' "veltra demo: $(cat "$work/err")"
run plan info "$demo/stundenplan.wpl"
check '[ $rc -eq 0 ] && [ -s "$work/out" ]' "veltra plan info: $(cat "$work/err")"
run conference export --db "Data Source=$demo/veltra.db" --intern "Data Source=$demo/intern.db" --school 156789 \
  --class 05a --section 2024/25.2 --format csv --encoding utf-8 --out "$work/konferenz.csv"
check '[ $rc -eq 0 ] && [ "$(wc -l < "$work/konferenz.csv")" -gt 5 ]' "veltra conference export: $(cat "$work/err")"
run eq10 --help
check '[ $rc -eq 0 ]' "veltra eq10 --help: $(cat "$work/err")"
# VELTRA_PLUGIN_DIR replaces both folders.
VELTRA_PLUGIN_DIR="$work/leer" run plan info "$demo/stundenplan.wpl"
check '[ $rc -eq 1 ] && grep -qF "Die Bibliothek $work/leer/libhoravia.so wurde nicht gefunden." "$work/err"' \
  "VELTRA_PLUGIN_DIR wird nicht beachtet: $(cat "$work/err")"

# The window loads every plug-in from the installed folder when it opens.
QT_QPA_PLATFORM=offscreen "$veltra" > "$work/host.out" 2>&1 &
host_pid=$!
loaded=""
for _ in $(seq 1 120); do
  kill -0 "$host_pid" 2>/dev/null || break
  loaded="$(grep -o "$root$plugins/lib[a-z]*\.so" "/proc/$host_pid/maps" 2>/dev/null | sort -u | tr '\n' ' ')"
  [ "$(wc -w <<< "$loaded")" -eq 3 ] && break
  sleep 0.5
done
check 'kill -0 "$host_pid" 2>/dev/null' "das Hauptfenster endete von selbst: $(cat "$work/host.out")"
for lib in libzareduvad.so libhoravia.so libtavex.so; do
  check '[[ "$loaded" == *"$plugins/$lib"* ]]' "das Hauptfenster lud $lib nicht aus $plugins (geladen: $loaded)"
done
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""

# --- Debian's own checks ---
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" > "$work/lintian" 2>&1
  check '! grep -q "^E:" "$work/lintian"' "lintian meldet Fehler:
$(grep "^E:" "$work/lintian")"
  grep -v "^E:" "$work/lintian"
else
  echo "Hinweis: lintian fehlt (./run setup installiert es); das Paket wurde nicht damit geprüft."
fi
exit $fail
