# Sourced: starts a private wine prefix with a persistent server, so that
# ctest does not wait for wine's helper processes at every test. The prefix
# lives outside the repository and is removed at exit.
# Usage: source scripts/wine-session.sh   (then run ctest; the trap ends it)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export PELLORI_WINE_HOME="${PELLORI_WINE_HOME:-$(mktemp -d /tmp/pellori-wine.XXXXXX)}"
export WINEPREFIX="$PELLORI_WINE_HOME/prefix"
mkdir -p "$WINEPREFIX"
pellori_wine_stop() { WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true; rm -rf "$PELLORI_WINE_HOME"; }
trap pellori_wine_stop EXIT
wineserver -p
wineboot -i >/dev/null 2>&1 || true
wine cmd /c exit >/dev/null 2>&1 || true
