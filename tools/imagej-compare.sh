#!/bin/sh
# Runs the general-purpose viewer ImageJ's classic particle analysis on the synthetic
# micrographs, as a careful user would (a light blur, the default automatic threshold, a mask,
# fill holes, watershed, analyze particles excluding the edges), and prints its scores and time
# beside Pellisk's on the same pictures and truth.
#   tools/imagej-compare.sh [BUILD_DIR] [SIDE...]     (build/release, 2048 by default)
# Installs Debian's imagej and xvfb when they are missing (needs root or sudo).
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
sides=${*:-2048}

need=""
command -v imagej >/dev/null 2>&1 || need="$need imagej"
command -v xvfb-run >/dev/null 2>&1 || need="$need xvfb xauth"
if [ -n "$need" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends $need
fi
jar=/usr/share/java/ij.jar

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/analyze.ijm" <<'MACRO'
arg = getArgument();
parts = split(arg, "|");
open(parts[0]);
t0 = getTime();
run("8-bit");
run("Gaussian Blur...", "sigma=1");
if (parts[2] == "dark") setAutoThreshold("Default"); else setAutoThreshold("Default dark");
setOption("BlackBackground", false);
run("Convert to Mask");
run("Fill Holes");
run("Watershed");
run("Set Measurements...", "area centroid feret's redirect=None decimal=4");
run("Analyze Particles...", "size=0-Infinity exclude clear display");
t1 = getTime();
saveAs("Results", parts[1]);
File.saveString("" + (t1 - t0), parts[1] + ".ms");
MACRO

QT_QPA_PLATFORM=offscreen "$build/bench/pellisk_bench_particles" --write "$work/pictures" $sides >/dev/null
for picture in "$work"/pictures/micrograph*; do
    case "$picture" in *.truth) continue ;; esac
    polarity=$(sed -n 2p "$picture.truth" | cut -c3-)
    xvfb-run -a java -Xmx4g -jar "$jar" -batch "$work/analyze.ijm" \
        "$picture|$picture.imagej.csv|$polarity" >/dev/null 2>&1
done
QT_QPA_PLATFORM=offscreen "$build/bench/pellisk_compare_imagej" "$work/pictures"
