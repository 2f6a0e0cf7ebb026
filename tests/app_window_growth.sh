#!/usr/bin/env bash
# Windows of the desktop program that grow paint all their new area at once, on the
# real display, without and with a window manager (twm).
#
#   app_window_growth.sh PROGRAM SCREENSHOT_DIR
#
# For each of the two displays (a bare Xvfb, then Xvfb with twm), in a temporary home,
# with no sound device until this script starts a JACK dummy server for step 2:
# 1. The zoom box, chosen with the mouse (the pointer stays over the window), grows the
#    main window to 125 % and then 150 %. Each time the whole window shows on screen
#    with no black left in it, and its bottom-right corner shows the window's
#    background. At 125 % the window keeps its top-left corner; at 150 % it would run
#    past the 1600 x 1000 screen, so it moves just enough to lie 12 px inside it.
# 2. In "Audio y MIDI", "Tipo de driver:" set to JACK and "Salida:" to "system" (after
#    "<< ninguno >>" if JACK opened its device itself) grows the window, with the
#    pointer inside it. Its new rows show no black, and any strip of the main window that it
#    uncovered (twm moves it down as it grows) shows the main window again, as it was
#    before the settings window opened.
# A check waits up to 5 s for the picture to come right; a window left unpainted stays
# so until the pointer moves.
set -u

app="$1"
screenshots="$2"

# shellcheck source=tests/app_test_support.sh
. "$(dirname "$0")/app_test_support.sh"
set_up_work_folder

mode=""
fail() { report_failure "FAIL ($mode): $*" growth_failure; }

step() { echo "== $mode: $*"; }

# ---------------------------------------------------------------- audio and home
# The program starts with no device (nothing on screen moves, so nothing else paints);
# the server comes for the settings window.
use_own_jack_server zeq_growth

# twm's own fonts are not installed; the server's built-in one serves. Windows keep the
# place the program asks for instead of waiting for a click.
cat >"$work/twmrc" <<'EOF'
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
NoGrabServer
RandomPlacement
UsePPosition "on"
EOF

# ---------------------------------------------------------------- helpers
# X=, Y=, WIDTH=, HEIGHT= of a window on the screen. The X server's own absolute
# position: under twm, xdotool's guess from the frame is off by the title bar.
geometry_of() {
    xwininfo -id "$1" 2>/dev/null | awk -F: '
        /Absolute upper-left X/ { print "X=" $2 + 0 }
        /Absolute upper-left Y/ { print "Y=" $2 + 0 }
        /^ *Width/ { print "WIDTH=" $2 + 0 }
        /^ *Height/ { print "HEIGHT=" $2 + 0 }'
}

# Waits until the window has this size; prints its geometry.
wait_for_size() {
    local now
    for _ in $(seq 1 100); do
        now=$(geometry_of "$1")
        echo "$now" | grep -qx "WIDTH=$2" && echo "$now" | grep -qx "HEIGHT=$3" && { echo "$now"; return 0; }
        sleep 0.1
    done
    echo "$now"
    return 1
}

# Waits until the window's height differs from the given one; prints its geometry.
wait_for_height_change() {
    local now
    for _ in $(seq 1 100); do
        now=$(geometry_of "$1")
        echo "$now" | grep -qx "HEIGHT=$2" || { echo "$now"; return 0; }
        sleep 0.1
    done
    echo "$now"
    return 1
}

screenshot_into() { import -window root "$1" || fail "could not take a screenshot"; }

# Pure black pixels of a screenshot inside the rectangle WxH+X+Y (clipped to the screen).
black_pixels() {
    convert "$1" -crop "$2" +repage -fill white +opaque black -format '%[fx:round((1-mean)*w*h)]' info:
}

# The colour of one pixel as "r,g,b" in 0..255.
pixel_at() {
    convert "$1" -format "%[fx:round(255*u.p{$2,$3}.r)],%[fx:round(255*u.p{$2,$3}.g)],%[fx:round(255*u.p{$2,$3}.b)]" info:
}

# Retries a check (a shell function that takes the screenshot's path) on fresh
# screenshots until it passes, for up to 5 s. Keeps the last screenshot as NAME.png.
check_screen() {
    local name="$1" check="$2" shot="$work/shot.png" deadline=$((SECONDS + 5))
    while :; do
        screenshot_into "$shot"
        if "$check" "$shot"; then
            mkdir -p "$screenshots"
            cp "$shot" "$screenshots/$name.png"
            return 0
        fi
        [ "$SECONDS" -ge "$deadline" ] && { mkdir -p "$screenshots"; cp "$shot" "$screenshots/$name.png"; return 1; }
        sleep 0.2
    done
}

# Clicks at a point of a window once the window is the one under the pointer there.
click_in_window() {
    local under
    for _ in $(seq 1 50); do
        xdotool mousemove --window "$1" "$2" "$3"
        under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
        [ "$under" = "$1" ] && { xdotool click 1; return 0; }
        # Under twm the pointer's window is the frame around the program's window.
        [ -n "$under" ] && xwininfo -children -id "$under" 2>/dev/null | grep -q "^ *$(printf '0x%x' "$1") " \
            && { xdotool click 1; return 0; }
        sleep 0.1
    done
    fail "window $1 never came up under the pointer"
}

# Opens a combo box's list with a click and clicks item N of its M items with the
# mouse, so the pointer stays where the list was.
choose_from_list() {
    local window="$1" x="$2" y="$3" item="$4" items="$5" list
    click_in_window "$window" "$x" "$y"
    list=$(wait_for_window "menu") || fail "the list did not open"
    wait_for_steady_geometry "$list"
    eval "$(geometry_of "$list")"
    xdotool mousemove --window "$list" $((WIDTH / 2)) $((HEIGHT * (2 * item - 1) / (2 * items))) click 1
}

# A point of the main panel, given in its 720 x 420 layout, in the main window: the
# editor fills the window below its 26-pixel title bar, inside a 1-pixel border.
panel_point() {
    awk -v w="$1" -v px="$2" -v py="$3" 'BEGIN { printf "%d %d", 1 + px * (w - 2) / 720, 27 + py * (w - 2) / 720 }'
}

# Chooses item ITEM of the zoom box's three with the mouse in the main window, now
# WIDTH wide, and waits until the window is NEW_WIDTH x NEW_HEIGHT and stays put; sets
# X, Y, WIDTH, HEIGHT to where it ends.
#   choose_zoom WIDTH ITEM NEW_WIDTH NEW_HEIGHT
choose_zoom() {
    local px py
    read -r px py < <(panel_point "$1" 537 30)
    choose_from_list "$main" "$px" "$py" "$2" 3
    wait_for_size "$main" "$3" "$4" >/dev/null || fail "the window did not grow to $3 x $4"
    wait_for_steady_geometry "$main"
    eval "$(geometry_of "$main")"
}

# ---------------------------------------------------------------- the checks
# The main window, where it is now, shows no black and its background at the corner.
main_window_painted() {
    local X Y WIDTH HEIGHT
    eval "$(geometry_of "$main")"
    local wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
    local x0=$((wx < 0 ? 0 : wx)) y0=$((wy < 0 ? 0 : wy))
    local black
    black=$(black_pixels "$1" "$((ww - (x0 - wx)))x$((wh - (y0 - wy)))+$x0+$y0")
    [ "$black" -eq 0 ] || { lastReason="$black black pixels in the window at $wx,$wy, $ww x $wh"; return 1; }
    local corner
    corner=$(pixel_at "$1" $((wx + ww - 12)) $((wy + wh - 6)))
    [ "$corner" = "22,25,29" ] || { lastReason="the bottom-right corner shows $corner, not the background"; return 1; }
}

# The settings window's rows (sx, sy, sw, sh) show no black, and the strip of the main
# window it uncovered (stripRect, may be empty) shows what it showed before.
settings_growth_painted() {
    local black
    black=$(black_pixels "$1" "${sw}x${sh}+$sx+$sy")
    [ "$black" -eq 0 ] || { lastReason="$black black pixels in the settings window"; return 1; }
    if [ -n "$stripRect" ]; then
        local stale
        stale=$(different_pixels "$1" "$beforeSettings" "$stripRect")
        [ "$stale" -eq 0 ] || { lastReason="$stale pixels of the uncovered strip $stripRect are stale"; return 1; }
    fi
}

run_display() {
    mode="$1"
    local twmPid=""
    start_display "-$mode"
    if [ "$mode" = twm ]; then
        # Ready once its own windows (menus, icon manager) hang from the root. On a machine
        # busy with other virtual displays twm now and then fails to open its display at
        # once and exits; it is started again, three times at most.
        local attempt
        for attempt in 1 2 3; do
            twm -f "$work/twmrc" >>"$work/twm.log" 2>&1 &
            twmPid=$!
            pids+=("$twmPid")
            for _ in $(seq 1 100); do
                xwininfo -root -children 2>/dev/null | grep -q "^ *[1-9][0-9]* child" && break 2
                kill -0 "$twmPid" 2>/dev/null || break
                sleep 0.1
            done
            echo "twm did not come up (attempt $attempt)"
            sleep 0.5
        done
        xwininfo -root -children 2>/dev/null | grep -q "^ *[1-9][0-9]* child" || fail "twm did not start"
    fi

    use_home "home-$mode"
    "$app" >"$work/app-$mode.log" 2>&1 &
    local appPid=$!
    pids+=("$appPid")
    main=$(wait_for_window "Zeq Quellor") || fail "the main window never appeared"
    wait_for_size "$main" 866 532 >/dev/null || fail "the main window is not 866 x 532 at 100 %"
    wait_for_steady_geometry "$main"
    eval "$(geometry_of "$main")"
    local startX=$X startY=$Y
    echo "main window at $X,$Y, $WIDTH x $HEIGHT"

    step "zoom 125 %: the window grows in place and paints all of it"
    choose_zoom 866 2 1082 658
    [ "$mode" = twm ] || [ "$X,$Y" = "$startX,$startY" ] || fail "the window moved from $startX,$startY to $X,$Y though it fits"
    check_screen "growth_${mode}_zoom125" main_window_painted || fail "zoom 125 %: $lastReason"

    step "zoom 150 %: the window stays on the screen and paints all of it"
    choose_zoom 1082 3 1298 784
    wx=$X; wy=$Y; ww=$WIDTH; wh=$HEIGHT
    echo "main window at $wx,$wy, $ww x $wh"
    if [ "$mode" = bare ]; then
        # Grown from 367,234 it would end at 1665,1018: moved to end 12 px inside.
        [ "$((wx + ww)),$((wy + wh))" = "1588,988" ] || fail "at 150 % the window ends at $((wx + ww)),$((wy + wh)), not 1588,988"
    else
        # twm puts its title bar above the window and does not say how high it is, so the
        # program places the window as if it had none: it may end that much lower.
        [ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le 1600 ] && [ $((wy + wh)) -le 1025 ] \
            || fail "at 150 % the window runs off the screen: $wx,$wy, $ww x $wh"
    fi
    check_screen "growth_${mode}_zoom150" main_window_painted || fail "zoom 150 %: $lastReason"

    step "Audio y MIDI grows when the output device opens, the pointer inside it"
    beforeSettings="$work/before-settings-$mode.png"
    start_jack "-$mode"
    xdotool mousemove --window "$main" 50 13   # off the strip the settings window may uncover
    screenshot_into "$beforeSettings"
    click_in_window "$main" 50 13
    wait_for_window "menu" >/dev/null || fail "the options menu did not open"
    xdotool key Down Return
    local settings
    settings=$(wait_for_window "Audio y MIDI") || fail "the settings window did not open"
    wait_for_steady_geometry "$settings"
    # Its rows are 540 px wide inside a 1-pixel border, whatever the device.
    eval "$(geometry_of "$settings")"
    [ "$WIDTH" = 542 ] || fail "the settings window opened $WIDTH x $HEIGHT at $X,$Y, not 542 wide"
    local openH=$HEIGHT
    # On JACK with its output device closed the window is small; opening "system" again
    # grows it by the rows of channels, sample rate and buffer size.
    choose_from_list "$settings" 300 62 2 2             # Tipo de driver: JACK
    wait_for_height_change "$settings" "$openH" >/dev/null || fail "choosing JACK did not change the settings window"
    wait_for_steady_geometry "$settings"
    eval "$(geometry_of "$settings")"
    if [ "$HEIGHT" -ge 300 ]; then                      # JACK opened its device itself
        choose_from_list "$settings" 300 104 2 2        # Salida: << ninguno >>
        wait_for_height_change "$settings" "$HEIGHT" >/dev/null || fail "closing the output did not shrink the settings window"
        wait_for_steady_geometry "$settings"
    fi
    eval "$(geometry_of "$settings")"
    local oldX=$X oldY=$Y oldW=$WIDTH oldH=$HEIGHT
    echo "settings window at $X,$Y, $WIDTH x $HEIGHT"
    choose_from_list "$settings" 300 104 1 2            # Salida: system
    wait_for_height_change "$settings" "$oldH" >/dev/null || fail "the settings window did not grow (still $oldH high)"
    wait_for_steady_geometry "$settings"
    eval "$(geometry_of "$settings")"
    echo "settings window at $X,$Y, $WIDTH x $HEIGHT"
    [ "$HEIGHT" -gt "$oldH" ] || fail "the settings window shrank from $oldH to $HEIGHT"
    sx=$X; sy=$Y; sw=$WIDTH; sh=$HEIGHT
    # A window manager's frame adds a title bar above the window; a window moved down
    # uncovers the frame's old top: that strip belongs to the main window again.
    stripRect=""
    # Its title bar is less than 25 px high; the strip starts 30 px above the window's
    # old top and ends 25 px above its new one.
    [ "$Y" -gt "$oldY" ] && stripRect="${oldW}x$((Y - oldY + 5))+$oldX+$((oldY - 30))"
    [ "$X" = "$oldX" ] || echo "note: the settings window moved sideways ($oldX to $X); only the top strip is checked"
    check_screen "growth_${mode}_audio_settings" settings_growth_painted || fail "Audio y MIDI: $lastReason"

    kill "$appPid"
    for _ in $(seq 1 100); do kill -0 "$appPid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$appPid" 2>/dev/null && fail "the program did not quit on SIGTERM"
    wait "$appPid" 2>/dev/null
    [ -n "$twmPid" ] && kill "$twmPid" 2>/dev/null
    kill "$jackPid" 2>/dev/null
    wait "$jackPid" 2>/dev/null
    kill "$displayPid" 2>/dev/null
    wait "$displayPid" 2>/dev/null
}

run_display bare
run_display twm
echo "PASS"
