# Pointer helpers for walking a program under an X server, sourced by tools/x11-walk.sh and
# scripts/windows --test. Needs xdotool, ImageMagick and python3.

# Where the colour "r,g,b" first shows on the screen ("x y" in device pixels, or "-1 -1"). The
# screenshot is kept as $2/screen.ppm.
x11_find_colour() {
    "${X11_IMPORT:-import}" -window root -depth 8 "$2/screen.ppm"
    python3 "$(dirname "${BASH_SOURCE[0]}")/find-colour.py" "$2/screen.ppm" "$1"
}

# A left drag in device pixels, moved in five steps as a hand does, X11_DRAG_STEP seconds apart.
x11_drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 step=${X11_DRAG_STEP:-0.05} s
    xdotool mousemove "$x1" "$y1"
    sleep "$(awk -v p="$step" 'BEGIN { print 2 * p }')"
    xdotool mousedown 1
    for s in 1 2 3 4 5; do
        xdotool mousemove $((x1 + (x2 - x1) * s / 5)) $((y1 + (y2 - y1) * s / 5))
        sleep "$step"
    done
    xdotool mouseup 1
    sleep "$(awk -v p="$step" 'BEGIN { print 4 * p }')"
}
