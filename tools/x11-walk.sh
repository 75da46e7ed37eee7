#!/usr/bin/env bash
# Walks Pellisk as a user does, under a real X server with a window manager, and keeps a
# screenshot of each stop:
#   tools/x11-walk.sh build/release/src/pellisk <output folder> [scale factor]
# A micrograph-like picture is drawn first (grey noise, dark particles, a scale bar). The walk
# opens it through the file dialog, looks for the minimised instant record above the picture
# (also with the workspace scrolled), restores the record, draws the ruler, sets the scale,
# measures particles at the bottom and at the top of the scrolled workspace, zooms to 3 with the
# pointer on the picture's lower-left corner, scrolls to the far corner and zooms back to the
# original size, then opens the report and exports the text report (stopping at the question
# whether to open it) in Chinese, then in English.
# Needs xvfb, openbox, xdotool, imagemagick and python3. Not part of the tests.
set -euo pipefail

bin=$(realpath "$1")
out=$(realpath -m "$2")
factor=${3:-1}
mkdir -p "$out"
work=$(mktemp -d)
tag="x${factor}"
display=":$((77 + ${factor%.*}))"

pids=()
finish() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

# ---- the picture -------------------------------------------------------------------------
# Logical size: larger than the workspace at every factor, so the workspace scrolls.
case "$factor" in
1) W=1600 H=1200 R=14 ;;
1.5) W=1100 H=800 R=11 ;;
*) W=800 H=600 R=9 ;;
esac
picture="$work/micrograph.bmp"
particles="$work/particles.txt"
# One particle in each cell of a grid, jittered, with a seed so every walk draws the same one.
awk -v W="$W" -v H="$H" -v R="$R" 'BEGIN {
    srand(42); cell = 6 * R
    for (y = cell / 2; y < H - 3 * R - 60; y += cell)
        for (x = cell / 2; x < W - cell / 2; x += cell) {
            r = int(R * (0.6 + rand() * 0.6))
            printf "%d %d %d\n", x + (rand() - 0.5) * 2 * R, y + (rand() - 0.5) * 2 * R, r
        }
}' >"$particles"
draw=()
while read -r x y r; do
    draw+=(-draw "ellipse $x,$y $r,$((r * 9 / 10)) 0,360")
done <"$particles"
convert -size "${W}x${H}" xc:'rgb(178,178,172)' -seed 7 -attenuate 0.6 +noise Gaussian \
    -fill 'rgb(62,62,66)' "${draw[@]}" -blur 0x0.8 \
    -fill white -draw "rectangle 40,$((H - 50)) 239,$((H - 43))" \
    -pointsize 14 -annotate "+110+$((H - 58))" '100 nm' \
    -fill 'rgb(2,4,6)' -draw 'rectangle 0,0 3,3' \
    -fill 'rgb(6,4,2)' -draw "rectangle 0,$((H - 4)) 3,$((H - 1))" \
    -fill 'rgb(4,6,2)' -draw "rectangle $((W - 4)),$((H - 4)) $((W - 1)),$((H - 1))" \
    -type TrueColor "BMP3:$picture"

# ---- the desktop -------------------------------------------------------------------------
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

shot() { import -window root "$out/walk-$tag-$1.png"; echo "shot: walk-$tag-$1.png"; }
pause() { sleep "${1:-0.6}"; }

. "$(dirname "$0")/x11-pointer.sh"
# Where the picture's corner marker of this colour shows, in device pixels ("x y").
find_colour() { x11_find_colour "$1" "$work"; }

# The colour at a point of the screen, in device pixels ("r,g,b").
colour_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 "$work/pixel.ppm"
    python3 - "$work/pixel.ppm" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
print(','.join(str(b) for b in data[-3:]))
EOF
}

# A zoom command from the zoom menu, opened by a right click at a point in device pixels. The
# menu's items are enlarge, reduce, original and the factor (never enabled): Down picks the
# first enabled item, enlarge below 3; Up the last, original.
zoom() {
    local x=$1 y=$2 key=$3
    xdotool mousemove "$x" "$y"
    pause 0.2
    xdotool click 3
    pause 0.5
    xdotool key "$key" Return
    pause 0.5
}

drag() { x11_drag "$@"; }

# Measures the particles wholly inside the visible workspace left of the record.
# $1 $2: the picture's top-left in device pixels (may be off screen); $3: how many at most.
measure_visible() {
    local ox=$1 oy=$2 most=$3 done=0
    local top=$((60 + 40 * ${factor%.*})) right=$((1920 - 220 * ${factor%.*} - 30))
    local bottom=$((1080 - 30 * ${factor%.*}))
    while read -r x y r; do
        local sx=$(awk -v o="$ox" -v f="$factor" -v v="$x" 'BEGIN { printf "%d", o + v * f }')
        local sy=$(awk -v o="$oy" -v f="$factor" -v v="$y" 'BEGIN { printf "%d", o + v * f }')
        local d=$(awk -v f="$factor" -v v="$r" 'BEGIN { printf "%d", v * f }')
        ((sx - d > 10 && sx + d < right && sy - d > top && sy + d < bottom)) || continue
        grep -qx "$x $y $r" "$work/measured" 2>/dev/null && continue
        echo "$x $y $r" >>"$work/measured"
        drag $((sx - d)) "$sy" $((sx + d)) "$sy"
        done=$((done + 1))
        ((done < most)) || break
    done <"$particles"
    echo "measured $done particles"
}

# ---- the walk ----------------------------------------------------------------------------
QT_SCALE_FACTOR=$factor QT_QPA_PLATFORM=xcb "$bin" >"$work/pellisk.log" 2>&1 &
app=$!
pids+=($app)
frame=$(xdotool search --sync --onlyvisible --pid "$app" --name 'Vaskelin' | head -1)
pause 1.5
shot 01-start

# File, Open: Qt's own file dialog, in Chinese.
xdotool key --window "$frame" alt+f
pause
xdotool key o
pause 1.5
shot 02-open-dialog-zh
# Its list of file types: JPEG and BMP first, then every other kind that opens and all.
xdotool key Tab
pause 0.3
xdotool key alt+Down
pause
shot 02-open-filter
xdotool key Escape
pause 0.3
xdotool key shift+Tab
pause 0.3
xdotool type --delay 15 "$picture"
xdotool key Return
pause 1.5

# The instant record starts minimised: its bar stands above the picture, in view, also once
# the workspace has scrolled.
shot 03-minimised-record
read -r tx ty < <(find_colour 2,4,6)
xdotool mousemove $((tx + 200)) $((ty + 200))
xdotool click --repeat 40 --delay 20 5
pause
shot 03-minimised-record-scrolled
xdotool click --repeat 40 --delay 20 4
pause

# Report, Instant record: the record restored.
xdotool key --window "$frame" alt+r
pause
xdotool key s
pause
shot 03-opened

# The scale bar is at the bottom: scroll there with the wheel over the picture.
read -r tx ty < <(find_colour 2,4,6)
xdotool mousemove $((tx + 200)) $((ty + 200))
xdotool click --repeat 40 --delay 20 5
pause
read -r bx by < <(find_colour 6,4,2)
oy=$(awk -v b="$by" -v f="$factor" -v h="$H" 'BEGIN { printf "%d", b - (h - 4) * f }')
ox=$bx
echo "picture at $ox,$oy after scrolling down"
yb=$(awk -v o="$oy" -v f="$factor" -v h="$H" 'BEGIN { printf "%d", o + (h - 46.5) * f }')
drag $(awk -v o="$ox" -v f="$factor" 'BEGIN { printf "%d", o + 40 * f }') "$yb" \
    $(awk -v o="$ox" -v f="$factor" 'BEGIN { printf "%d", o + 240 * f }') "$yb"
shot 04-ruler

# Set, Scale: 100 in the length box, OK.
xdotool key alt+t
pause
xdotool key s
pause 1
xdotool type --delay 30 100
shot 05-scale-dialog
xdotool key Return
pause

measure_visible "$ox" "$oy" 8
shot 06-measured-bottom

# Back to the top: the record stays where it was in the workspace.
xdotool mousemove 300 400
xdotool click --repeat 40 --delay 20 4
pause
read -r ox oy < <(find_colour 2,4,6)
echo "picture at $ox,$oy after scrolling up"
measure_visible "$ox" "$oy" 8
shot 07-measured-top

# Zoom round trip while scrolled. The pointer on the picture's upper-left corner mark: every
# enlargement keeps that corner under the pointer, up to 3 times the size. Then scrolled to the
# far corner and back to the original size from the zoom menu opened there: the picture stays
# in view, the workspace scrolls no further than the picture reaches.
read -r tx ty < <(find_colour 2,4,6)
px=$((tx + 1)) py=$((ty + 1))
echo "under the pointer at zoom 1: $(colour_at "$px" "$py")"
for _ in 1 2 3 4 5 6 7 8; do zoom "$px" "$py" Down; done
echo "under the pointer at zoom 3: $(colour_at "$px" "$py")"
shot 07-zoom-3-corner
xdotool mousemove 600 500
xdotool click --repeat 80 --delay 10 7
xdotool click --repeat 80 --delay 10 5
pause
shot 07-zoom-3-far-corner
zoom 600 500 Up
shot 07-zoom-back
read -r cx cy < <(find_colour 4,6,2)
echo "after zooming back: the picture's lower-right mark at $cx,$cy (-1: out of view)"
# Back to the top for the rest of the walk.
xdotool mousemove 600 500
xdotool click --repeat 80 --delay 10 4
xdotool click --repeat 80 --delay 10 6
pause

export_question() {
    local name=$1
    xdotool key --window "$frame" alt+r
    pause
    xdotool key v
    pause 1.5
    local report
    report=$(xdotool getactivewindow) # the report is modal: it has the focus
    echo "report window: $(xdotool getwindowname "$report")"
    import -window "$report" "$out/walk-$tag-report-$name.png"
    echo "shot: walk-$tag-report-$name.png"
    # The text export button, at its designed place in the report window.
    xdotool mousemove --window "$report" \
        $(awk -v f="$factor" 'BEGIN { printf "%d %d", 244 * f, 292 * f }')
    pause 0.3
    xdotool click 1
    pause 1.5
    shot "08-save-dialog-$name"
    xdotool type --delay 15 "$work/report-$name.txt"
    xdotool key Return
    pause 1.5
    shot "09-question-$name"
    xdotool key Escape # No: the report is not opened in an editor
    pause
    xdotool key alt+F4 # the window manager closes the report
    pause
}
export_question zh
# Language, English, and the same question again.
xdotool key --window "$frame" alt+l
pause
xdotool key e
pause
export_question en
shot 10-english
for f in "$work"/report-*.txt; do [ -f "$f" ] && echo "written: $(basename "$f"), $(wc -l <"$f") lines"; done
exit 0
