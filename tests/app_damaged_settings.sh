#!/usr/bin/env bash
# The desktop program started on damaged settings files, one after another, each in a
# home of its own, on a virtual display without sound card or JACK server.
#
#   app_damaged_settings.sh PROGRAM STATE_PROBE
#
# 1. A file that cannot be read safely: the window shows within 10 s, one line on
#    standard error names the file and where it was set aside, the set-aside file holds
#    the original bytes (an earlier set-aside file is kept), and the program quits
#    cleanly on SIGTERM, writing a fresh file.
# 2. A readable file whose stored state is damaged: the same, but the file is copied
#    aside, the device set-up and the window position stay in use, and the state
#    written at the quit is the program's own (the controls at their defaults).
# 3. A file with a valid state: no line, nothing set aside, the state taken; the same
#    for files that remember a state file whose name holds "<!" or "<?", which also
#    keep their device set-up, window position and remembered state file.
# The time each window took to show is printed.
set -u
app="$1"
probe="$2"

if [ -z "${ZEQ_DAMAGED_INSIDE_DISPLAY:-}" ]; then
    export ZEQ_DAMAGED_INSIDE_DISPLAY=1
    exec "$(dirname "$0")/with_display.sh" "$0" "$@"
fi

# shellcheck source=tests/app_test_support.sh
. "$(dirname "$0")/app_test_support.sh"
set_up_work_folder 0   # a program left running is killed at once

current=""
fail() {
    echo "FAIL: ${current:+$current: }$*"
    [ -f "$work/$current.log" ] && { echo "--- its standard error"; tail -n 20 "$work/$current.log"; }
    exit 1
}

export JACK_DEFAULT_SERVER="zeq_damaged_none_$$"
export JACK_NO_START_SERVER=1

name="Zeq Quellor.settings"

# ---------------------------------------------------------------- the files
# A file as the program writes it, with a stored state (strength 80) from the
# processor's own code.
"$probe" make-settings "$work/valid.settings" strength=80 >/dev/null || fail "the probe could not write a settings file"
state=$(sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$work/valid.settings")
[ -n "$state" ] || fail "no stored state in $(cat "$work/valid.settings")"
encoded="${state#*.}"

# A readable file whose stored state is the given value, with a device set-up and a
# window position of its own, and the remembered state file given second, if any (as
# it stands in the file, escaped).
with_state() {
    local remembered=""
    [ -n "${2:-}" ] && remembered=$'\n'"  <VALUE name=\"lastStateFile\" val=\"$2\"/>"
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="zeq-test-out" audioInputDeviceName="zeq-test-in"
                 audioDeviceRate="44100.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="windowX" val="123"/>
  <VALUE name="windowY" val="77"/>
  <VALUE name="filterState" val="$1"/>$remembered
</PROPERTIES>
EOF
}

nested() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
    yes '<a>' | head -n 200000 | tr -d '\n'
    yes '</a>' | head -n 200000 | tr -d '\n'
    printf '</PROPERTIES>\n'
}

printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="5"/>\n  <?zq x?>text\n</PROPERTIES>\n' \
    >"$work/instruction.in"
nested >"$work/nested.in"
# The same instruction escaped in a value, which the holder parses as the device set-up.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="audioSetup" val="&lt;A&gt;&lt;?zq x?&gt;t&lt;/A&gt;"/>\n</PROPERTIES>\n' \
    >"$work/escaped.in"
printf '<!DOCTYPE PROPERTIES [<!ENTITY e "ab;c&d">]>\n<PROPERTIES>\n  <VALUE name="windowX" val="&e;"/>\n</PROPERTIES>\n' \
    >"$work/doctype.in"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="&\xbb\x87"/>\n</PROPERTIES>\n' \
    >"$work/utf8.in"
with_state "$state" | head -c 300 >"$work/truncated.in"
with_state "-1.ABCD" >"$work/minus-one.in"
with_state "-${#state}.$encoded" >"$work/negative.in"
with_state "4294967296.$encoded" >"$work/huge.in"
with_state "$((${#encoded} * 6 / 8 + 1000)).$encoded" >"$work/longer.in"
with_state "$state" >"$work/valid.in"
# File names a user may give a state file: the reader never parses them. The same text
# where the reader would parse it, after blanks, is still refused.
with_state "$state" "/home/ana/estados &lt;!b&gt;.state" >"$work/name-bang.in"
with_state "$state" "/home/ana/a &lt;x&gt;&lt;?y z?&gt;.state" >"$work/name-instruction.in"
with_state "$state" " &#9;&lt;A&gt;&lt;?zq x?&gt;t&lt;/A&gt;" >"$work/blanks-instruction.in"

# ---------------------------------------------------------------- one start
# Starts the program on the file $current.in, waits for its window and quits it with
# SIGTERM. Leaves the settings folder in $folder and its standard error in
# $current.log; prints the time the window took to show.
run() {
    current="$1"
    local home="$work/$current"
    folder="$home/.config/Zeq Quellor"
    mkdir -p "$folder"
    cp "$work/$current.in" "$folder/$name"
    [ -n "${2:-}" ] && printf '%s' "$2" >"$folder/$name.damaged"

    local start pid window="" elapsed
    start=$(date +%s%N)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$work/$current.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    # Shown: mapped and grown from the framework's first 128 x 128 to the editor's size.
    for _ in $(seq 1 200); do
        window=$(xdotool search --onlyvisible --pid "$pid" --name "^Zeq Quellor\$" 2>/dev/null | head -n 1)
        if [ -n "$window" ]; then
            windowGeometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)
            eval "$windowGeometry"
            [ "${WIDTH:-0}" -ge 800 ] && break
        fi
        window=""
        kill -0 "$pid" 2>/dev/null || fail "the program ended without a window"
        sleep 0.05
    done
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ -n "$window" ] || fail "no window within 10 s"
    echo "$current: window shown after $elapsed ms"

    kill -TERM "$pid"
    wait_for_exit "$pid" 300 || fail "the program did not quit within 30 s of SIGTERM"
}

# The program's own lines on standard error (the audio libraries write others).
own_lines() {
    grep "^Zeq Quellor: " "$work/$current.log"
}

expect_one_line() {
    local lines
    lines=$(own_lines | wc -l)
    [ "$lines" -eq 1 ] || fail "expected one line of the program's own, found $lines"
    own_lines | grep -qF "$1" || fail "the line does not say \"$1\""
    own_lines | grep -qF "\"$folder/$name\"" || fail "the line does not name the settings file"
    own_lines | grep -qF "\"$folder/$2\"" || fail "the line does not name $2"
    cmp -s "$work/$current.in" "$folder/$2" || fail "$2 does not hold the original bytes"
    echo "$current: $(own_lines)"
}

# ---------------------------------------------------------------- 1. not readable
unreadable() {
    run "$1" "${2:-}"
    local aside="$name.damaged"
    [ -n "${2:-}" ] && aside="$name.damaged2"
    expect_one_line "could not be read safely; it is kept as" "$aside"
    if [ -n "${2:-}" ]; then
        [ "$(cat "$folder/$name.damaged")" = "$2" ] || fail "the earlier set-aside file was overwritten"
    fi
    grep -q 'name="filterState"' "$folder/$name" || fail "no fresh settings file written at the quit: $(cat "$folder/$name")"
}
echo "== files that cannot be read safely"
unreadable instruction
unreadable nested
unreadable escaped
unreadable doctype
unreadable utf8
unreadable truncated "an earlier set-aside file"
unreadable blanks-instruction

# ---------------------------------------------------------------- 2. damaged state
damaged_state() {
    run "$1"
    expect_one_line "is damaged and is ignored; the file as it was is kept as" "$name.damaged"
    eval "$windowGeometry"
    [ "$X" -eq 123 ] && [ "$Y" -eq 77 ] || fail "the window is at $X,$Y, not at the stored 123,77"
    local settings="$folder/$name"
    grep -q 'deviceType="ALSA" audioOutputDeviceName="zeq-test-out" audioInputDeviceName="zeq-test-in"' "$settings" \
        || fail "the device set-up was not kept: $(cat "$settings")"
    grep -q 'audioDeviceRate="44100.0" audioDeviceBufferSize="512"' "$settings" || fail "the device set-up was not kept: $(cat "$settings")"
    grep -q 'name="windowX" val="123"' "$settings" && grep -q 'name="windowY" val="77"' "$settings" \
        || fail "the window position was not kept: $(cat "$settings")"
    "$probe" show-settings "$settings" | grep -q "^strength=60.00 " \
        || fail "the state written at the quit is not the default one: $("$probe" show-settings "$settings")"
}
echo "== readable files with a damaged stored state"
damaged_state minus-one
damaged_state negative
damaged_state huge
damaged_state longer

# ---------------------------------------------------------------- 3. sound files
sound() {
    run "$1"
    [ "$(own_lines | wc -l)" -eq 0 ] || fail "unexpected lines: $(own_lines)"
    [ -z "$(find "$folder" -name '*.damaged*')" ] || fail "a sound file was set aside"
    "$probe" show-settings "$folder/$name" | grep -q "^strength=80.00 " \
        || fail "the stored state was not taken: $("$probe" show-settings "$folder/$name")"
}
echo "== a readable file with a valid stored state"
sound valid
echo "== readable files that remember a state file whose name holds \"<!\" or \"<?\""
for case in name-bang name-instruction; do
    sound "$case"
    eval "$windowGeometry"
    [ "$X" -eq 123 ] && [ "$Y" -eq 77 ] || fail "the window is at $X,$Y, not at the stored 123,77"
    grep -q 'deviceType="ALSA" audioOutputDeviceName="zeq-test-out" audioInputDeviceName="zeq-test-in"' "$folder/$name" \
        || fail "the device set-up was not kept: $(cat "$folder/$name")"
    remembered=$(sed -n 's/.*name="lastStateFile" val="\([^"]*\)".*/\1/p' "$work/$case.in")
    grep -qF "name=\"lastStateFile\" val=\"$remembered\"" "$folder/$name" \
        || fail "the remembered state file was not kept: $(grep lastStateFile "$folder/$name")"
    echo "$case: taken as it is"
done
echo "PASS"
