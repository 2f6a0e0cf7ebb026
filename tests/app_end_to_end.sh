#!/usr/bin/env bash
# The desktop program end to end, as a user runs it: on a virtual display, on a JACK
# dummy server that this script starts and stops itself, in a temporary home with a
# settings file written beforehand.
#
#   app_end_to_end.sh PROGRAM LOOP_CLIENT STATE_PROBE SCREENSHOT_DIR
#
# 1. The program starts on the JACK device with its ports, restoring the stored
#    strength, noise and zoom with every switch off.
# 2. The acoustic loop: the project's JACK client closes a loop (the program's output
#    through a delay and a room response back into its input, loop gain 6 dB above the
#    stability limit). A plain wire in the program's place howls; the program places
#    notches and keeps the loop bounded; with the program's Bypass clicked on it howls.
#    The JACK server is stopped under the program (SIGTERM, then SIGKILL) and started
#    again: the program says so in one line each way, its ports come back connected to
#    the device, and the loop is bounded again with the program in it.
# 3. The options menu: "Audio y MIDI…" opens one settings window; "Guardar estado…"
#    writes a file that "Cargar estado…" restores after "Restablecer valores", which
#    keeps the device running.
# 4. Closing the window stores the state and exits 0; a second start restores the
#    window position and the state under the desktop rule; SIGTERM with a file dialog
#    open stores the state and exits 0.
set -u

app="$1"
loopClient="$2"
probe="$3"
screenshots="$4"

# shellcheck source=tests/app_test_support.sh
. "$(dirname "$0")/app_test_support.sh"
set_up_work_folder
fail() { report_failure "FAIL: $*" app_failure; }

step() { echo "== $*"; }

# ---------------------------------------------------------------- display and audio
start_display
use_own_jack_server zeq_e2e
start_jack

use_home home
settings="$XDG_CONFIG_HOME/Zeq Quellor/Zeq Quellor.settings"

# ---------------------------------------------------------------- helpers
start_app() {
    launch_app "$1"
    for _ in $(seq 1 100); do [ "$(program_ports)" -eq 4 ] && break; sleep 0.1; done
    [ "$(program_ports)" -eq 4 ] || fail "the program's JACK ports are missing: $(jack_lsp)"
    sleep 1   # the first passes of the message loop lay the window out
}

# Clicks a point of the main panel, given in the panel's own 720 x 420 layout pixels:
# the editor fills the window below its 26-pixel title bar, inside a 1-pixel border, and
# scales the panel to its width.
click_panel() {
    local x y
    eval "$(geometry_of "$mainWindow")"
    x=$(awk -v w="$WIDTH" -v px="$1" 'BEGIN { printf "%d", 1 + px * (w - 2) / 720 }')
    y=$(awk -v w="$WIDTH" -v py="$2" 'BEGIN { printf "%d", 27 + py * (w - 2) / 720 }')
    click_in_window "$mainWindow" "$x" "$y"
    sleep 0.3
}

# The editor's size from the window's: zoom 1.0, 1.25 and 1.5 give 864, 1080 and 1296.
editor_width() {
    eval "$(geometry_of "$mainWindow")"
    echo $((WIDTH - 2))
}

click_bypass() { click_panel 443 369; }
click_frequencies() { click_panel 595 369; }
click_help() { click_panel 695 30; }

close_window_titled() {
    local window
    window=$(wait_for_window "$1") || fail "no window \"$1\" to close"
    eval "$(geometry_of "$window")"
    click_in_window "$window" $((WIDTH - 16)) 12
    wait_until_gone "$1" || fail "the window \"$1\" did not close"
}

close_settings_window() {
    wait_for_window "Audio y MIDI" >/dev/null || fail "no settings window to close"
    sleep 0.5
    close_window_titled "Audio y MIDI"
}

state_of_settings() { "$probe" show-settings "$settings"; }

expect_line() {
    echo "$1" | grep -q -- "$2" || fail "$3: expected \"$2\" in: $1"
}

program_ports() {
    jack_lsp 2>/dev/null | grep -c "^Zeq Quellor:\(in\|out\)_[12]$"
}

# Whether each of the program's ports is connected to its port of the device.
program_connected_to_device() {
    local connections
    connections=$(jack_lsp -c 2>/dev/null)
    for c in 1 2; do
        connections_of "Zeq Quellor:in_$c" | grep -qx "system:capture_$c" || return 1
        connections_of "Zeq Quellor:out_$c" | grep -qx "system:playback_$c" || return 1
    done
}

# The ports a port is connected to, from jack_lsp -c (listed indented under the port).
connections_of() {
    echo "$connections" | awk -v port="$1" '/^[^ \t]/ { current = $0; next } current == port { sub(/^[ \t]+/, ""); print }'
}

# How often a whole line stands in a log.
count_lines() {
    grep -cxF -- "$2" "$1"
}

# Waits up to TENTHS tenths of a second for a log to hold a line COUNT times.
wait_for_lines() {
    for _ in $(seq 1 "$4"); do
        [ "$(count_lines "$1" "$2")" -ge "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

# ---------------------------------------------------------------- 1. first start
step "first start on JACK, restoring a stored state with every switch on"
"$probe" make-settings "$settings" strength=80 noise=-3 uiZoom=1.25 bypass=1 mute=1 ringout=1 lockFixed=1 \
    || fail "could not write the settings file"
start_app first
jack_lsp -c | grep -A1 "^Zeq Quellor:out_1$" | grep -q "system:playback_1" || fail "out_1 is not connected to the device"
eval "$(geometry_of "$mainWindow")"
echo "main window at $X,$Y, $WIDTH x $HEIGHT"
[ "$(editor_width)" -eq 1080 ] || fail "the stored zoom of 125 % was not restored: editor $(editor_width) wide"
# Centred on the 1600 x 1000 display, as no position is stored yet.
[ $(( (X + WIDTH / 2 - 800) ** 2 )) -le 100 ] && [ $(( (Y + HEIGHT / 2 - 500) ** 2 )) -le 100 ] \
    || fail "the window is not centred"

# ---------------------------------------------------------------- 2. acoustic loop
step "the loop with a plain wire in the program's place howls"
out=$("$loopClient" --direct --expect grows --seconds 4) || fail "direct loop: $out"
echo "$out"
howlHz=$(echo "$out" | sed -n 's/.*dominant_hz=\([0-9.]*\).*/\1/p')

step "the program notches the loop and keeps it bounded (switches restored off)"
# Screenshots of the program at work while the loop runs.
"$loopClient" --expect bounded --seconds 10 --probe-hz "$howlHz" >"$work/bounded.out" 2>&1 &
loop=$!
pids+=("$loop")
sleep 6
screenshot app_main_window
click_frequencies
frequencies=$(wait_for_window "Zeq Quellor .*Frecuencias") || fail "the frequencies button opened no window"
sleep 1.5
xdotool windowraise "$frequencies"
screenshot app_frequencies_window
close_window_titled "Zeq Quellor .*Frecuencias"
wait "$loop" || fail "program loop: $(cat "$work/bounded.out")"
cat "$work/bounded.out"

step "with Bypass clicked on, the same loop howls"
click_bypass
out=$("$loopClient" --expect grows --seconds 4) || fail "bypassed loop: $out"
echo "$out"
click_bypass

step "the JACK server stops under the program and comes back (SIGTERM, then SIGKILL)"
program_connected_to_device || fail "the program's ports are not connected to the device: $(jack_lsp -c)"
device='JACK, output "system", input "system"'
lostLine="Zeq Quellor: the audio device stopped ($device); trying to open it again every 2 s."
backLine="Zeq Quellor: the audio device is running again ($device)."
losses=0
for signal in TERM KILL; do
    losses=$((losses + 1))
    kill "-$signal" "$jackPid"
    wait "$jackPid" 2>/dev/null
    wait_for_lines "$work/first.log" "$lostLine" "$losses" 100 || fail "no line on the lost server (SIG$signal)"
    kill -0 "$appPid" 2>/dev/null || fail "the program ended with its server (SIG$signal)"
    [ "$(count_lines "$work/first.log" "$backLine")" -eq $((losses - 1)) ] || fail "a running-again line with no server"
    start_jack
    wait_for_lines "$work/first.log" "$backLine" "$losses" 300 || fail "the program did not come back within 30 s (SIG$signal)"
    for _ in $(seq 1 50); do program_connected_to_device && break; sleep 0.1; done
    program_connected_to_device || fail "after SIG$signal the ports came back unconnected: $(jack_lsp -c)"
    echo "SIG$signal: the program said it and came back connected"
done
[ "$(count_lines "$work/first.log" "$lostLine")" -eq 2 ] && [ "$(count_lines "$work/first.log" "$backLine")" -eq 2 ] \
    || fail "one line each way per loss expected: $(grep -F 'audio device' "$work/first.log")"
out=$("$loopClient" --expect bounded --seconds 6 --probe-hz "$howlHz") || fail "the loop after the server came back: $out"
echo "$out"

step "the help window opens from its button"
click_help
wait_for_window "Zeq Quellor .*Ayuda" >/dev/null || fail "the help button opened no window"
sleep 0.5
screenshot app_help_window
close_window_titled "Zeq Quellor .*Ayuda"

# ---------------------------------------------------------------- 3. options menu
step "Opciones > Audio y MIDI… opens one settings window"
choose_menu_item 1 app_options_menu
wait_for_window "Audio y MIDI" >/dev/null || fail "the settings window did not open"
choose_menu_item 1
sleep 0.5
[ "$(count_windows "Audio y MIDI")" -eq 1 ] || fail "a second click opened another settings window"
# Without a window manager nothing answers the program's request to raise it.
xdotool windowraise "$(wait_for_window "Audio y MIDI")"
sleep 0.3
screenshot app_audio_settings
close_settings_window
choose_menu_item 1
wait_for_window "Audio y MIDI" >/dev/null || fail "the settings window did not open again after closing"
close_settings_window

step "Guardar estado… writes the state"
choose_menu_item 2
choose_file "Save current state" "$work/state-a"
state=$("$probe" show-state "$work/state-a") || fail "no state file written"
echo "saved: $state"
expect_line "$state" "strength=80.00 sensitivity=1.00 noise=-3.00 ringout=0.00 lockFixed=0.00 bypass=0.00 mute=0.00 uiZoom=1.25" \
    "the saved state (stored values, switches off)"

step "Restablecer valores returns to the defaults and keeps the device running"
choose_menu_item 4
sleep 3.5   # the settings file is written 3000 ms after a change
expect_line "$(state_of_settings)" "filterState=absent" "the stored state after the reset"
[ "$(editor_width)" -eq 864 ] || fail "after the reset the editor is $(editor_width) wide, not 864 (zoom 100 %)"
[ "$(program_ports)" -eq 4 ] || fail "the program's ports went with the reset"
out=$("$loopClient" --open-loop --expect passes --seconds 4) || fail "after the reset the program passes no signal: $out"
echo "$out"
choose_menu_item 2
choose_file "Save current state" "$work/state-defaults"
expect_line "$("$probe" show-state "$work/state-defaults")" "strength=60.00 sensitivity=1.00 noise=0.00 .*uiZoom=1.00" \
    "the state after the reset"

step "Cargar estado… restores the saved state, its zoom included"
choose_menu_item 3
choose_file "Load a saved state" "$work/state-a"
for _ in $(seq 1 50); do [ "$(editor_width)" -eq 1080 ] && break; sleep 0.1; done
[ "$(editor_width)" -eq 1080 ] || fail "the loaded zoom of 125 % is not shown: editor $(editor_width) wide"

# ---------------------------------------------------------------- 4. quitting
step "closing the window stores the state and exits 0"
click_bypass   # stored on; the next start must switch it off
xdotool windowmove "$mainWindow" 123 77
sleep 0.5
close_app
stored=$(state_of_settings)
echo "$stored"
for key in audioSetup filterState shouldMuteInput windowX windowY; do
    expect_line "$stored" "keys=.*$key" "the settings after quitting"
done
expect_line "$stored" "windowX=123" "the stored window position"
expect_line "$stored" "windowY=77" "the stored window position"
grep -q 'audioInputDeviceName="system"' "$settings" && grep -q 'audioOutputDeviceName="system"' "$settings" \
    || fail "the stored device set-up lost a side: $(grep -A 3 audioSetup "$settings")"
expect_line "$stored" "strength=80.00 .*noise=-3.00 .*bypass=1.00 .*uiZoom=1.25" "the state stored at the close (the loaded one)"

step "a second start restores the position, strength, noise and zoom, with the switches off"
start_app second
eval "$(geometry_of "$mainWindow")"
[ "$X" -eq 123 ] && [ "$Y" -eq 77 ] || fail "the window opened at $X,$Y instead of 123,77"
[ "$(editor_width)" -eq 1080 ] || fail "the second start did not restore the zoom of 125 %: editor $(editor_width) wide"
choose_menu_item 2
choose_file "Save current state" "$work/state-second"
expect_line "$("$probe" show-state "$work/state-second")" \
    "strength=80.00 sensitivity=1.00 noise=-3.00 ringout=0.00 lockFixed=0.00 bypass=0.00 mute=0.00 uiZoom=1.25" \
    "the state of the second start"

step "SIGTERM with a file dialog open stores the state and exits 0"
choose_menu_item 4
sleep 3.5
expect_line "$(state_of_settings)" "filterState=absent" "the stored state after the reset"
choose_menu_item 2
wait_for_window "Save current state" >/dev/null || fail "the save dialog did not open"
kill -TERM "$appPid"
wait_for_exit "$appPid" 100 || fail "the program did not quit within 10 s of SIGTERM"
expect_line "$(state_of_settings)" "strength=60.00 .*uiZoom=1.00" "the state stored on SIGTERM"

echo "PASS"
