# Sourced: Wine's 64-bit loader ($loader) and server ($server), quiet, without the Mono and
# Gecko installers nothing here needs. The caller sets WINEPREFIX.
# Debian's wine64 package puts no wine64 command on PATH: its 64-bit loader is used directly.
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader="$(command -v wine64 || command -v wine)"
server="$(dirname "$loader")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The Wine prefix of test lane N (scripts/test-windows.sh): the base prefix for lane 0,
# "<base>-lane<N>" for the others.
wine_lane_prefix() { if [ "$2" -eq 0 ]; then echo "$1"; else echo "$1-lane$2"; fi; }
