# Sourced by the program's shell tests, which define fail().

# set_up_work_folder [GRACE_TENTHS]: makes the work folder $work and the list $pids of
# the processes the test starts. When the script ends, however it ends, the processes
# still running are stopped newest first (the program before the JACK server, the
# server before the display): each gets SIGTERM and GRACE_TENTHS tenths of a second
# (default 50) to end, then SIGKILL; with 0 it gets SIGKILL at once. Then the folder
# and the semaphores of the JACK server named $JACK_DEFAULT_SERVER go.
# shellcheck disable=SC2120 # its argument may be left out
set_up_work_folder() {
    work=$(mktemp -d)
    pids=()
    stopGraceTenths="${1:-50}"
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP PIPE
}

cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid="${pids[$i]}"
        if [ "$stopGraceTenths" -gt 0 ]; then
            kill "$pid" 2>/dev/null || continue
            for _ in $(seq 1 "$stopGraceTenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        fi
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
    rm -f /dev/shm/jack_sem.*"_${JACK_DEFAULT_SERVER:-none}_"*
}

# report_failure LINE [SCREENSHOT]: prints LINE; with SCREENSHOT and a display, keeps
# the display as $screenshots/SCREENSHOT.png; shows the end of each log in the work
# folder; ends the test.
report_failure() {
    echo "$1"
    [ -n "${2:-}" ] && [ -n "${DISPLAY:-}" ] && mkdir -p "$screenshots" \
        && import -window root "$screenshots/$2.png" 2>/dev/null \
        && echo "the display at the failure: $screenshots/$2.png"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
    exit 1
}

# use_home NAME: a home of the test's own in the work folder, with its settings folder
# where the desktop rule puts it.
use_home() {
    export HOME="$work/$1"
    export XDG_CONFIG_HOME="$HOME/.config"
    mkdir -p "$HOME"
}

# start_display [SUFFIX]: starts a 1600 x 1000 virtual display (Xvfb picks a free
# number itself), its number in $work/displaySUFFIX and its messages in
# $work/xvfbSUFFIX.log; sets DISPLAY and $displayPid.
# shellcheck disable=SC2120 # its argument may be left out
start_display() {
    local numberFile="$work/display${1:-}"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$numberFile" 2>"$work/xvfb${1:-}.log" &
    displayPid=$!
    pids+=("$displayPid")
    for _ in $(seq 1 500); do [ -s "$numberFile" ] && break; sleep 0.01; done
    [ -s "$numberFile" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$numberFile")"
}

# use_own_jack_server PREFIX: the programs talk to the JACK server this test starts
# itself and start none of their own. One server name per build folder ($screenshots):
# the machine's JACK registry has room for a few servers only, and a name used again
# reclaims the slot of a server that died.
use_own_jack_server() {
    export JACK_DEFAULT_SERVER="$1_$(echo "$screenshots" | cksum | cut -d ' ' -f 1)"
    export JACK_NO_START_SERVER=1
    export JACK_NO_AUDIO_RESERVATION=1
}

# start_jack [SUFFIX]: starts the JACK dummy server, its messages added to
# $work/jackdSUFFIX.log, and waits until it answers; sets $jackPid.
# shellcheck disable=SC2120 # its argument may be left out
start_jack() {
    jackd --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 >>"$work/jackd${1:-}.log" 2>&1 &
    jackPid=$!
    pids+=("$jackPid")
    for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "the JACK dummy server did not start"
}

# wait_for_exit PID TENTHS: waits up to TENTHS tenths of a second for PID, a child of
# the calling shell, to end. Returns 0 when it ended with status 0, fails the test when
# it ended with another status, and returns 1 when it is still running.
wait_for_exit() {
    local status
    for _ in $(seq 1 "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            status=$?
            [ "$status" -eq 0 ] || fail "the program exited with status $status"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Prints the id of the visible window with exactly this title.
wait_for_window() {
    local id
    for _ in $(seq 1 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Starts the program $app in the current home, its output kept as $work/LOG.log, and
# waits for its main window: sets appPid and mainWindow.
#   launch_app LOG
appPid=""
mainWindow=""
launch_app() {
    "$app" >"$work/$1.log" 2>&1 &
    appPid=$!
    pids+=("$appPid")
    mainWindow=$(wait_for_window "Zeq Quellor") || fail "the main window never appeared"
}

# X=, Y=, WIDTH=, HEIGHT= of a window, as xdotool gives them. A script that runs under
# a window manager defines its own from the X server's absolute position.
geometry_of() {
    xdotool getwindowgeometry --shell "$1"
}

# Keeps the whole display as $screenshots/NAME.png.
screenshot() {
    mkdir -p "$screenshots"
    import -window root "$screenshots/$1.png" || fail "could not take the screenshot $1"
}

# Pixels that differ between two pictures of one size by more than a few levels, inside
# the rectangle WxH+X+Y when one is given.
different_pixels() {
    convert "$1" "$2" ${3:+-crop "$3" +repage} -compose difference -composite -threshold 3% \
        -format '%[fx:round(mean*w*h)]' info:
}

# A new window may still be placed and sized after it shows; a click aimed at one of
# its parts waits until it stays put. Uses the script's geometry_of WINDOW.
wait_for_steady_geometry() {
    local last="" now
    for _ in $(seq 1 50); do
        now=$(geometry_of "$1")
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.2
    done
}

# The count of visible windows with exactly this title.
count_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

# Waits up to 10 s until no visible window has this title.
wait_until_gone() {
    for _ in $(seq 1 100); do
        [ "$(count_windows "$1")" -eq 0 ] && return 0
        sleep 0.1
    done
    return 1
}

# Clicks at a point of a window once the window is the one under the pointer there: a
# window that has just opened may still be raised above it.
click_in_window() {
    local under
    for _ in $(seq 1 50); do
        xdotool windowraise "$1"
        xdotool mousemove --window "$1" "$2" "$3"
        under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
        [ "$under" = "$1" ] && { xdotool click 1; return 0; }
        sleep 0.1
    done
    fail "window $1 never came up under the pointer"
}

# Chooses the options menu's item by keyboard: the menu drops from the button of the
# main window $mainWindow. With a second argument, the open menu is kept as that
# screenshot (the script's screenshot NAME).
choose_menu_item() {
    local item="$1"
    click_in_window "$mainWindow" 50 13
    wait_for_window "menu" >/dev/null || fail "the options menu did not open (for item $item)"
    sleep 0.2
    [ -n "${2:-}" ] && screenshot "$2"
    for _ in $(seq 1 "$item"); do xdotool key Down; done
    xdotool key Return
}

# Types a full path into the framework's own file chooser titled TITLE: the first
# Return moves the browser to the folder, the second one chooses the file.
#   choose_file TITLE PATH
choose_file() {
    local dialog
    dialog=$(wait_for_window "$1") || fail "the dialog \"$1\" did not open"
    wait_for_steady_geometry "$dialog"
    eval "$(geometry_of "$dialog")"
    click_in_window "$dialog" $((WIDTH / 2)) $((HEIGHT - 62))
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
    xdotool key Return
    sleep 0.3
    xdotool key Return
    wait_until_gone "$1" || fail "the dialog \"$1\" did not close"
}

# Clicks the close button of the main window $mainWindow and waits up to 10 s for the
# program $appPid to end with status 0.
close_app() {
    eval "$(geometry_of "$mainWindow")"
    click_in_window "$mainWindow" $((WIDTH - 18)) 13
    wait_for_exit "$appPid" 100 || fail "the program did not quit within 10 s of the close click"
}
