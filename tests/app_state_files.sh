#!/usr/bin/env bash
# State files through the desktop program, as a user loads and saves them, on a
# virtual display of its own, in temporary homes, with no sound device.
#
#   app_state_files.sh PROGRAM STATE_PROBE SCREENSHOT_DIR
#
# 1. Files that are no state ("Cargar estado…" on an empty file, random bytes, a state
#    far above the bound with a 100 MB attribute, an XML file that is not in the
#    state's layout, a state the reader refuses): each gives one "Error whilst loading"
#    box (its words are checked in process, by the window tests), which Return closes;
#    the state saved afterwards is byte for byte the one saved before; the large file
#    does not raise the program's memory peak by its size.
# 2. States saved at 125 % and 150 % by the program itself, loaded at 100 %: the window
#    takes each zoom at once, with the zoom box showing what a start at that zoom
#    shows and the window kept on the screen; the state saved at 100 % shrinks it
#    again. No box shows for them, and what they hold is taken.
# 3. A state saved under a name holding "<!" and "<?": the next start takes the
#    settings file as it is (no line, nothing set aside, the stored window position
#    and state file kept).
set -u

app="$1"
probe="$2"
screenshots="$3"

# shellcheck source=tests/app_test_support.sh
. "$(dirname "$0")/app_test_support.sh"
set_up_work_folder
fail() { report_failure "FAIL: $*" state_files_failure; }

step() { echo "== $*"; }

start_display
# No sound device: the program starts silent, and nothing on screen moves.
export JACK_DEFAULT_SERVER="zeq_state_files_none_$$"
export JACK_NO_START_SERVER=1

# ---------------------------------------------------------------- helpers
# start_app LOG: starts the program in the current home and waits for its window at
# full size.
start_app() {
    launch_app "$1"
    for _ in $(seq 1 100); do
        eval "$(geometry_of "$mainWindow")"
        [ "$WIDTH" -ge 800 ] && break
        sleep 0.1
    done
    wait_for_steady_geometry "$mainWindow"
    sleep 0.5   # the first passes of the message loop lay the window out
}

# The program's own lines on standard error (the audio libraries write others).
own_lines() {
    grep "^Zeq Quellor: " "$work/$1.log"
}

# Waits until the main window is W x H and stays put.
wait_for_size() {
    for _ in $(seq 1 100); do
        eval "$(geometry_of "$mainWindow")"
        [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ] && { wait_for_steady_geometry "$mainWindow"; return 0; }
        sleep 0.1
    done
    return 1
}

# The zoom box as the main window shows it now, cut out of a screenshot into FILE: the
# box lies at (500, 19, 74, 22) of the panel's 720 x 420 layout, which the editor
# scales to its width below the 26-pixel title bar, inside a 1-pixel border.
zoom_box_picture() {
    local shot="$work/shot.png"
    xdotool mousemove 0 0   # no hover and no tooltip over the window
    sleep 0.3
    import -window root "$shot" || fail "could not take a screenshot"
    eval "$(geometry_of "$mainWindow")"
    local crop
    crop=$(awk -v x="$X" -v y="$Y" -v w="$WIDTH" 'BEGIN {
        s = (w - 2) / 720
        printf "%dx%d+%d+%d", 74 * s, 22 * s, x + 1 + 500 * s, y + 27 + 19 * s }')
    convert "$shot" -crop "$crop" +repage "$1" || fail "could not cut out the zoom box"
}

save_state() {
    choose_menu_item 2
    choose_file "Save current state" "$1"
    for _ in $(seq 1 50); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "no state written to $1"
}

load_state() {
    choose_menu_item 3
    choose_file "Load a saved state" "$1"
}

# The program's peak resident memory so far, in kB.
memory_peak_kb() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$appPid/status"
}

# ---------------------------------------------------------------- the files
# A number as 4 bytes, little-endian.
le32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
}

# A state blob around the given XML text: the magic "VC2!", the length of the text and
# its final zero byte, the text, the zero byte.
blob_around() {
    local LC_ALL=C   # the length in bytes
    printf 'VC2!'
    le32 $((${#1} + 1))
    printf '%s\0' "$1"
}

: >"$work/empty.state"
head -c 4096 /dev/urandom >"$work/random.state"
bigBytes=$((100 * 1024 * 1024))
{
    printf 'VC2!'
    le32 $((bigBytes + 15))
    printf '<PARAMS a="'
    head -c "$bigBytes" /dev/zero | tr '\0' 'x'
    printf '"/>\0'
} >"$work/large.state"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PARAMS stateVersion="1"/>\n' >"$work/foreign.xml"
blob_around '<PARAMS a="1"><?zq x?>t</PARAMS>' >"$work/refused.state"

# ---------------------------------------------------------------- the zoom references
# States saved by the program at 125 % and 150 % (strength 70 and 75), and its zoom box
# as a start at each zoom shows it.
for zoom in 125 150; do
    use_home "home$zoom"
    strength=$((zoom == 125 ? 70 : 75))
    "$probe" make-settings "$XDG_CONFIG_HOME/Zeq Quellor/Zeq Quellor.settings" \
        strength="$strength" uiZoom="$(awk -v z="$zoom" 'BEGIN { print z / 100 }')" >/dev/null \
        || fail "could not write the settings file"
    start_app "start$zoom"
    zoom_box_picture "$work/box$zoom.png"
    save_state "$work/zoom$zoom.state"
    close_app
done

# ---------------------------------------------------------------- 1. no state
use_home home
settings="$XDG_CONFIG_HOME/Zeq Quellor/Zeq Quellor.settings"
start_app main
eval "$(geometry_of "$mainWindow")"
[ "$WIDTH" -eq 866 ] && [ "$HEIGHT" -eq 532 ] || fail "the first start is $WIDTH x $HEIGHT, not 866 x 532 (100 %)"
zoom_box_picture "$work/box100.png"
save_state "$work/before.state"

step "files that are no state are refused with a box and change nothing"
boxShot=app_state_refused_box
for file in empty.state random.state large.state foreign.xml refused.state; do
    peakBefore=$(memory_peak_kb)
    load_state "$work/$file"
    box=$(wait_for_window "Error whilst loading") || fail "$file: no box"
    [ "$(count_windows "Error whilst loading")" -eq 1 ] || fail "$file: more than one box"
    if [ -n "$boxShot" ]; then
        sleep 0.3
        screenshot "$boxShot"
        boxShot=""
    fi
    eval "$(geometry_of "$box")"
    click_in_window "$box" $((WIDTH / 2)) 20
    xdotool key Return
    wait_until_gone "Error whilst loading" || fail "$file: the box did not close on Return"
    peakAfter=$(memory_peak_kb)
    echo "$file: refused with a box; memory peak $peakBefore kB before, $peakAfter kB after"
    if [ "$file" = large.state ]; then
        [ $((peakAfter - peakBefore)) -lt $((bigBytes / 1024 / 2)) ] \
            || fail "$file: the memory peak grew by $((peakAfter - peakBefore)) kB"
    fi
    save_state "$work/after-$file"
    cmp "$work/before.state" "$work/after-$file" || fail "$file: the state saved after it differs from the one before"
done

# ---------------------------------------------------------------- 2. zoom
step "states saved at 125 % and 150 % are loaded with their zoom, and one at 100 % shrinks it again"
expect_zoom() {   # NAME WIDTH HEIGHT PERCENT
    wait_for_size "$2" "$3" || fail "$1: the window is $WIDTH x $HEIGHT, not $2 x $3"
    eval "$(geometry_of "$mainWindow")"
    [ "$(count_windows "Error whilst loading")" -eq 0 ] || fail "$1: a box for a state"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1600 ] && [ $((Y + HEIGHT)) -le 1000 ] \
        || fail "$1: the window at $X,$Y, $WIDTH x $HEIGHT runs off the 1600 x 1000 screen"
    zoom_box_picture "$work/loaded.png"
    local different
    different=$(different_pixels "$work/loaded.png" "$work/box$4.png")
    [ "$different" -eq 0 ] || fail "$1: the zoom box differs in $different pixels from the box at $4 %"
    mkdir -p "$screenshots"
    cp "$work/loaded.png" "$screenshots/app_state_loaded_zoom_box_$1.png"
    echo "$1: the window is $WIDTH x $HEIGHT at $X,$Y, the zoom box shows $4 %"
}
load_state "$work/zoom125.state"
expect_zoom zoom125 1082 658 125
screenshot app_state_loaded_125
save_state "$work/saved125.state"
"$probe" show-state "$work/saved125.state" | grep -q "^strength=70.00 .*uiZoom=1.25$" \
    || fail "the state saved after loading zoom125: $("$probe" show-state "$work/saved125.state")"
load_state "$work/before.state"
expect_zoom before-after-125 866 532 100
load_state "$work/zoom150.state"
expect_zoom zoom150 1298 784 150
screenshot app_state_loaded_150
load_state "$work/before.state"
expect_zoom before-after-150 866 532 100
save_state "$work/saved100.state"
cmp "$work/before.state" "$work/saved100.state" || fail "the state at 100 % did not come back whole"

# ---------------------------------------------------------------- 3. names
step "a state saved under a name holding \"<!\" and \"<?\" leaves the settings file usable"
odd="$work/estados <!b> a <x><?y z?>.state"
save_state "$odd"
xdotool windowmove "$mainWindow" 123 77
sleep 0.5
close_app
grep -qF 'name="lastStateFile"' "$settings" || fail "no state file remembered: $(cat "$settings")"

start_app again
[ -z "$(own_lines again)" ] || fail "the second start said: $(own_lines again)"
[ -z "$(find "$(dirname "$settings")" -name '*.damaged*')" ] || fail "the settings file was set aside"
eval "$(geometry_of "$mainWindow")"
[ "$X" -eq 123 ] && [ "$Y" -eq 77 ] || fail "the window opened at $X,$Y, not at the stored 123,77"
close_app
grep -qF "estados &lt;!b&gt; a &lt;x&gt;&lt;?y z?&gt;.state" "$settings" \
    || fail "the remembered state file was lost: $(grep lastStateFile "$settings")"
echo "PASS"
