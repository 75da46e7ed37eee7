# The installed program walked as a user does, with screenshots (scripts/windows --test, step
# 3 of the installer): the picture opened from "Open with" is measured (ruler, scale, twelve
# particles), the report is viewed and exported and Notepad shows the export; then the same in
# English. Sourced by scripts/windows; expects OUT, the X server of test.sh and the helpers
# there. Screenshots go to build/windows/shots/.

# The particles of wine_user_picture, "x y r" in picture pixels.
WALK_PARTICLES="120 110 18
260 120 24
400 100 14
540 130 30
690 110 20
130 280 26
280 300 16
430 290 22
590 300 34
750 280 12
160 450 20
330 460 28
500 450 18
680 460 24"

wine_walk_picture() {
    local file=$1 draw=() x y r
    while read -r x y r; do
        draw+=(-draw "ellipse $x,$y $r,$((r * 9 / 10)) 0,360")
    done <<<"$WALK_PARTICLES"
    "$IMCONVERT" -size 900x640 xc:'rgb(178,178,172)' -seed 7 -attenuate 0.6 +noise Gaussian \
        -fill 'rgb(62,62,66)' "${draw[@]}" -blur 0x0.8 \
        -fill white -draw 'rectangle 40,590 239,597' -pointsize 14 -annotate +110+582 '100 nm' \
        -fill 'rgb(2,4,6)' -draw 'rectangle 0,0 3,3' -type TrueColor "BMP3:$file"
}

walk_pause() { sleep "${1:-0.8}"; }

walk_shot() {
    "$IMIMPORT" -window root "$OUT/shots/wine-$1.png"
    echo "    shot: build/windows/shots/wine-$1.png"
}

# Keys typed into a window, brought to the front first: Wine takes keys from the X server's
# input, as a user types them, not ones sent to a window that is not active.
walk_keys() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    walk_pause 0.3
    xdotool key "$@"
}

# Text put on the clipboard and pasted over whatever the focused box holds.
walk_paste() {
    printf '%s' "$1" | xclip -selection clipboard
    walk_pause 0.3
    xdotool key ctrl+a ctrl+v
}

walk_drag() { X11_DRAG_STEP=0.08 x11_drag "$@"; }

# The window of the program that has the focus, once its title matches $1: up to half a
# minute, as Notepad and the program's windows come up slowly on a busy machine.
walk_window() {
    local i w
    for i in $(seq 120); do
        w=$(xdotool getactivewindow 2>/dev/null || true)
        if [ -n "$w" ] && xdotool getwindowname "$w" 2>/dev/null | grep -qE "$1"; then
            echo "$w"
            return
        fi
        sleep 0.25
    done
    echo "no window titled $1 came up" >&2
    return 1
}

# A menu command by its keys, the menu's (alt+t) and then the item's letter, in the frame
# $1; waits for the dialog it opens, titled $4.
walk_command() {
    local frame=$1 menu=$2 item=$3 title=$4
    walk_keys "$frame" "$menu"
    walk_pause
    xdotool key "$item"
    walk_window "$title" >/dev/null
}

# Report, View reports; the export of the text report; Notepad on it; both closed again.
walk_report() {
    local lang=$1 title=$2 frame=$3
    walk_keys "$frame" alt+r
    walk_pause
    xdotool key v
    local report
    report=$(walk_window "$title") || return 1
    walk_pause 1.5
    walk_shot "report-$lang"
    # The text export button at its designed place in the report window.
    xdotool mousemove --window "$report" 244 292
    walk_pause 0.3
    xdotool click 1
    walk_pause 2
    walk_shot "save-dialog-$lang"
    # Pasted, as xdotool cannot type Chinese into Wine reliably: Wine hands X's clipboard on.
    walk_paste "C:\\users\\Public\\测量 数据\\report-$lang.txt"
    walk_pause 0.3
    xdotool key Return
    walk_pause 2
    walk_shot "question-$lang"
    xdotool key Return # Yes: open it in the text editor
    local notepad
    notepad=$(walk_window "report-$lang") || return 1
    walk_pause 1.5
    walk_shot "notepad-$lang"
    local saved="$PELLISK_WINEPREFIX/drive_c/users/Public/测量 数据/report-$lang.txt"
    grep -q 'Statistical report' "$saved" ||
        { echo "the export is not in the folder with the Chinese name" >&2; return 1; }
    echo "    exported: $(wc -c <"$saved") bytes, $(grep -c $'\r$' "$saved") lines ending CR LF"
    walk_keys "$notepad" alt+F4
    walk_pause 1
    walk_keys "$report" alt+F4
    walk_pause 1
}

wine_walk() {
    local frame ox oy x y r
    rm -f "$PELLISK_WINEPREFIX/drive_c/users/Public/测量 数据"/report-*.txt
    frame=$(walk_window 'Vaskelin') || return 1
    walk_pause 1
    read -r ox oy < <(wine_find_colour 2,4,6)
    echo "    the picture's corner is at $ox,$oy"
    walk_drag $((ox + 40)) $((oy + 593)) $((ox + 239)) $((oy + 593))
    # Set, Scale: 100 (nm) in the length box, OK.
    walk_command "$frame" alt+t s '设置标尺|Set scale' || return 1
    walk_pause
    xdotool type --delay 40 100
    walk_pause 0.3
    xdotool key Return
    walk_pause
    while read -r x y r; do
        walk_drag $((ox + x - r)) $((oy + y)) $((ox + x + r)) $((oy + y))
    done <<<"$WALK_PARTICLES"
    # Report, Instant record: the record restored beside the picture.
    walk_keys "$frame" alt+r
    walk_pause
    xdotool key s
    walk_pause 1.5
    walk_shot "measured-zh"
    walk_report zh '查看报告' "$frame" || return 1
    # Language, English.
    walk_keys "$frame" alt+l
    walk_pause
    xdotool key e
    walk_pause 1.5
    walk_shot "measured-en"
    walk_report en 'View reports' "$frame" || return 1
}

# The picture opened from the stick, calibrated and measured by the program itself: Set, Find
# scale bar (the label read by Tesseract with the data beside the program), OK in the scale
# dialog it fills in, then Measure, Find particles and OK. The exported report must count the
# walk's fourteen particles, in nanometres.
wine_walk_found() {
    local frame
    frame=$(walk_window 'Vaskelin') || return 1
    walk_pause 1
    walk_command "$frame" alt+t b '设置标尺|Set scale' ||
        { echo "Find scale bar did not open the scale dialog" >&2; return 1; }
    walk_pause 1
    walk_shot "scalebar-found"
    xdotool key Return
    walk_pause
    walk_command "$frame" alt+m f '查找颗粒|Find particles' ||
        { echo "Find particles did not open its dialog" >&2; return 1; }
    # The preview is worked out in the background; OK waits for it.
    walk_pause 4
    walk_shot "find-particles"
    xdotool key Return
    walk_pause 1.5
    walk_shot "particles-found"
    walk_report found '查看报告' "$frame" || return 1
    local saved="$PELLISK_WINEPREFIX/drive_c/users/Public/测量 数据/report-found.txt"
    grep -qP '^Total\t14\r?$' "$saved" ||
        { echo "the report of the found particles does not count 14:" >&2; cat "$saved" >&2; return 1; }
    # The largest disc, 68 by 61 px, is 32 nm across at the bar's 0.5 nm a pixel.
    local largest
    largest=$(tr -d '\r' <"$saved" | sed -n 's|^Max\./nm\t||p')
    awk -v v="$largest" 'BEGIN { exit !(v + 0 > 29 && v + 0 < 35) }' ||
        { echo "the largest found particle is not about 32 nm: '$largest'" >&2; return 1; }
    echo "    found by the program: 14 particles, the largest $largest nm"
}
