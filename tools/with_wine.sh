#!/bin/bash
# Runs inside the toolchain.
#   with_wine.sh --create FOLDER        makes the Wine prefix that serves as the template
#   with_wine.sh COMMAND...             runs COMMAND with a display and a Wine server of its own
# With BRIVVX_USE_DISPLAY set, windows open on the user's display.
set -euo pipefail

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
# Otherwise Direct3D 12 makes descriptor sets of a million entries, which the software Vulkan driver takes seconds to clear.
export VKD3D_CONFIG=${VKD3D_CONFIG-virtual_heaps}

start_display() {
    local number
    mkfifo /run/display
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -nolisten unix -noreset 3>/run/display &>/run/xvfb.log &
    read -r number </run/display || { cat /run/xvfb.log >&2; echo "dev: the X server did not start" >&2; exit 1; }
    export DISPLAY=:$number
    unset WAYLAND_DISPLAY
}

# The build's generators run one after another in one sandbox: the first starts the display and the Wine server,
# which stay, and the later ones take them over.
shared=/run/wine.env
if [[ $1 != --create && -f $shared ]]; then
    # shellcheck source=/dev/null
    source "$shared"
    exec "$@"
fi

[[ -n ${BRIVVX_USE_DISPLAY:-} ]] || start_display

if [[ $1 == --create ]]; then
    export WINEPREFIX=$2
    wineboot --init
    wineserver --wait
    rm -f "$WINEPREFIX/wineserver"
    exit
fi

# A prefix for this run alone: its own registry and user folders, and the template's system files.
template=$BRIVVX_WINE_TEMPLATE
export WINEPREFIX=/run/wine
mkdir -p $WINEPREFIX/{dosdevices,drive_c}
cp "$template"/*.reg "$template/.update-timestamp" $WINEPREFIX
cp -a "$template/drive_c/users" $WINEPREFIX/drive_c
ln -s "$template/drive_c/windows" $WINEPREFIX/drive_c/windows
ln -s ../drive_c $WINEPREFIX/dosdevices/c:
ln -s / $WINEPREFIX/dosdevices/z:

# Wine's services and desktop start here, once, and stay: started by a test they would hold its output open, and each
# test would pay for them again.
wineserver --persistent </dev/null &>/run/wine.log
wine explorer /desktop </dev/null &>>/run/wine.log &
wineboot </dev/null &>>/run/wine.log
printf 'export DISPLAY=%q WINEPREFIX=%q\n' "${DISPLAY:-}" "$WINEPREFIX" >"$shared"
[[ -n ${BRIVVX_USE_DISPLAY:-} ]] || echo 'unset WAYLAND_DISPLAY' >>"$shared"

"$@"
