# Step 4 (scripts/windows --test): the cross-built tests and the installer under Wine, on an X
# server of our own. Sourced by scripts/windows; expects ROOT, OUT, CACHE, the helper `say` and
# wine.sh.

EXCLUSIONS=$ROOT/scripts/windows.d/wine-exclusions.txt
# The hostile-file table (tst_pictureintake, tst_openpicture) and the fuzz replay are a step
# of their own.
HOSTILE_TESTS='^(tst_pictureintake|tst_openpicture|fuzz_corpus|fuzz_replay)$'
IMCONVERT=convert-im6.q16
IMIMPORT=import-im6.q16
. "$ROOT/tools/x11-pointer.sh"

wine_display_start() {
    local n=91
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_XVFB=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    WINE_WM=$!
    sleep 1
}

wine_display_stop() {
    kill "${WINE_WM:-}" "${WINE_XVFB:-}" 2>/dev/null || true
    wait "${WINE_WM:-}" "${WINE_XVFB:-}" 2>/dev/null || true
}

# Prints the causes of every test that is not built or does not run under Wine.
wine_print_exclusions() {
    say "not run under Wine, or run differently (scripts/windows.d/wine-exclusions.txt):"
    grep -v '^#' "$EXCLUSIONS" | grep -v '^\s*$' | sed 's/^/    /'
}

# Skips that every system makes, Linux too: the test runs this function in a copy of itself
# and checks that it passed there.
SKIPS_EVERYWHERE='^tst_ReportsFolder::reportAndExportsWithoutTheFolder$'

# Every skip in a verbose ctest log must be listed with its cause; an unlisted one fails.
wine_check_skips() {
    local log=$1 bad=0 line name
    while read -r line; do
        name=$(sed -E 's/^SKIP +: ([^(]*)\(.*/\1/' <<<"$line")
        if grep -qE "$SKIPS_EVERYWHERE" <<<"$name"; then
            echo "    skipped here, run in its copy: $line"
        elif grep -q "^$name " "$EXCLUSIONS"; then
            echo "    skipped as listed: $line"
        else
            echo "    SKIPPED WITHOUT A LISTED CAUSE: $line" >&2
            bad=1
        fi
    done < <(sed -nE 's/^[0-9]+: (SKIP +: .*)/\1/p' "$log" | sort -u)
    return $bad
}

# Runs ctest under Wine; the verbose log goes to $1, the summary to the terminal.
wine_ctest() {
    local log=$1
    shift
    local rc=0
    # Now and then a test under Wine prints its last line, every case passed, and its process
    # does not end (seen about once in 150 runs, never again alone): ctest runs a test that
    # timed out once more, and the log keeps both runs.
    ctest --test-dir "$OUT/build" -V --repeat after-timeout:2 "$@" >"$log" 2>&1 || rc=$?
    sed -n '/tests passed/,$p' "$log"
    wine_check_skips "$log" || rc=1
    return $rc
}

wine_suite() {
    wine_ctest "$OUT/test-offscreen.log" -j "$JOBS" -E "$HOSTILE_TESTS"
}

wine_windows_platform() {
    local rc=0
    PELLISK_WINE_QPA=windows wine_ctest "$OUT/test-windows-platform.log" -L window || rc=1
    # A screen that Windows itself scales by 150 % (its display setting, 144 dots an inch): the
    # measuring desk's rules once more, at the ratio Qt takes from the system.
    say "the scaled measuring desk on a screen Windows scales by 150 %"
    wine_dpi 144
    PELLISK_WINE_QPA=windows PELLISK_SCREEN_SCALE=1.5 \
        wine_ctest "$OUT/test-windows-150.log" -R '^tst_scaled_x1$' || rc=1
    wine_dpi 96
    return $rc
}

# Windows' screen scale, as its display settings store it.
wine_dpi() {
    "$WINE_RUN" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1
    wine_wait
}

wine_hostile() {
    wine_ctest "$OUT/test-hostile.log" -R "$HOSTILE_TESTS"
}

# Where the user picture's corner shows ("x y"), waiting up to half a minute for it.
wine_await_picture() {
    local x=-1 y=-1
    for _ in $(seq 60); do
        read -r x y < <(wine_find_colour 2,4,6)
        [ "$x" -ge 0 ] && break
        sleep 0.5
    done
    echo "$x $y"
}

# ---- the portable zip, unpacked on a USB stick --------------------------------------------

wine_portable() {
    local version name stick
    version=$(pellisk_version)
    name=pellisk-$version-windows-x64
    # A folder of our own as drive E:, the letter a stick gets.
    stick=$OUT/usb-stick
    mkdir -p "$OUT/shots"
    rm -rf "$stick" "$PELLISK_WINEPREFIX/dosdevices/e:"
    mkdir -p "$stick"
    ln -s "$stick" "$PELLISK_WINEPREFIX/dosdevices/e:"
    unzip -q "$OUT/$name.zip" -d "$stick"
    local program="E:\\$name\\pellisk.exe" shown
    shown=$(PELLISK_WINE_BARE=1 "$WINE_RUN" "$program" --version | tr -d '\r')
    echo "    E:\\$name\\pellisk.exe --version: $shown"
    [ "$shown" = "Pellisk $version" ] || { echo "expected: Pellisk $version" >&2; return 1; }
    local picture x=-1 y=-1
    picture=$(wine_user_picture)
    PELLISK_WINE_BARE=1 "$WINE_RUN" "$program" "$picture" >"$OUT/shots/portable.log" 2>&1 &
    local app=$!
    wine_await_window 'Vaskelin' || { echo "Pellisk's window did not come up" >&2; kill "$app"; return 1; }
    read -r x y < <(wine_await_picture)
    "$IMIMPORT" -window root "$OUT/shots/portable-picture.png"
    local found=0
    if [ "$x" -ge 0 ]; then wine_walk_found || found=1; fi
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    wine_wait
    rm -f "$PELLISK_WINEPREFIX/dosdevices/e:"
    [ "$x" -ge 0 ] || { echo "the picture does not show" >&2; return 1; }
    echo "    the picture opened from the stick shows at $x,$y"
    [ "$found" = 0 ] || { echo "the scale bar and the particles were not found from the stick" >&2; return 1; }
}

# ---- the installer as a user meets it ----------------------------------------------------

INSTALLED_WIN='C:\Program Files\Pellisk'

wine_installed() { echo "$PELLISK_WINEPREFIX/drive_c/Program Files/Pellisk"; }

# The registry's key names, without the times Wine keeps beside them.
wine_registry_keys() {
    wine_wait
    sed -n 's/^\[\(.*\)\] [0-9]*$/\1/p' "$PELLISK_WINEPREFIX"/{system,user}.reg | sort -u
}

# The text of the value that `reg query` printed. Its other words are in the code page of Wine's
# locale (the default value's name is "(默认)" in GBK), so the line is read as bytes.
wine_reg_text() {
    LC_ALL=C sed -n 's/.*REG_SZ *//p' | tr -d '\r'
}

wine_uninstall() {
    local quiet
    quiet=$("$WINE_RUN" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellisk' \
        /v QuietUninstallString 2>/dev/null | wine_reg_text)
    [ -n "$quiet" ] || { echo "no QuietUninstallString in the uninstall entry" >&2; return 1; }
    # The command line as Windows' list of programs runs it: a quoted program and /S.
    local program=${quiet#\"}
    program=${program%%\"*}
    [ "$quiet" = "\"$program\" /S" ] || { echo "unexpected: $quiet" >&2; return 1; }
    "$WINE_RUN" "$program" /S || { echo "the uninstaller failed" >&2; return 1; }
    # The uninstaller runs on in a copy of itself; wait for the folder to go.
    local i
    for i in $(seq 120); do [ -e "$(wine_installed)" ] || break; sleep 0.5; done
    wine_wait
}

# A picture with a Chinese name in a folder with a blank, as a user keeps them; its corner pixel
# carries a colour the screenshot check looks for.
wine_user_picture() {
    local dir="$PELLISK_WINEPREFIX/drive_c/users/Public/测量 数据"
    mkdir -p "$dir"
    wine_walk_picture "$dir/颗粒 样品.bmp"
    echo 'C:\users\Public\测量 数据\颗粒 样品.bmp'
}

# Where the colour r,g,b shows on the screen ("x y", or "-1 -1").
wine_find_colour() { X11_IMPORT=$IMIMPORT x11_find_colour "$1" "$OUT/shots"; }

# Waits up to a minute for a visible window whose title matches $1. xdotool's own --sync wait
# gives up with an X error when a window goes away while it looks, as Wine's do at start.
wine_await_window() {
    local i
    for i in $(seq 240); do
        [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
        sleep 0.25
    done
    return 1
}

# The installer's first page in each language, chosen in its language dialog; then cancelled.
wine_installer_pages() {
    local setup=$1 version=$2 lang pid
    for lang in zh en; do
        "$WINE_RUN" "$setup" >/dev/null 2>&1 &
        pid=$!
        wine_await_window 'Installer Language' ||
            { echo "no language dialog" >&2; kill "$pid"; return 1; }
        walk_pause 0.5
        [ "$lang" = en ] && xdotool key e
        xdotool key Return
        local title="Pellisk $version 安装"
        [ "$lang" = en ] && title="Pellisk $version Setup"
        wine_await_window "^$title\$" ||
            { echo "no installer window titled $title" >&2; kill "$pid"; return 1; }
        walk_pause 1
        walk_shot "installer-$lang"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        wine_wait
    done
}

wine_installer() {
    local version setup
    version=$(pellisk_version)
    setup=$OUT/pellisk-$version-setup.exe
    mkdir -p "$OUT/shots"
    if [ -e "$(wine_installed)" ]; then
        say "an earlier run left Pellisk installed: uninstalling it first"
        wine_uninstall || return 1
    fi
    wine_registry_keys >"$OUT/shots/registry-before.txt"

    say "0. the installer's pages in Chinese and in English"
    wine_installer_pages "$setup" "$version" || return 1

    say "1. silent install"
    "$WINE_RUN" "$setup" /S || { echo "the installer failed" >&2; return 1; }
    wine_wait
    local f
    for f in pellisk.exe uninstall.exe qt.conf Qt6Core.dll platforms/qwindows.dll zlib1.dll \
        translations/qtbase_zh_CN.qm tessdata/eng.traineddata; do
        [ -f "$(wine_installed)/$f" ] || { echo "not installed: $f" >&2; return 1; }
    done
    [ -f "$PELLISK_WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pellisk.lnk" ] ||
        { echo "no Start-menu entry" >&2; return 1; }
    "$WINE_RUN" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellisk' |
        tr -d '\r' | sed -n 's/^ *\(Display[A-Za-z]*\|Publisher\) *REG_SZ */    \1: /p'

    # "Open with" offers Pellisk for every kind the Open dialog lists.
    local ext
    for ext in $(grep -o '\*\.[a-z0-9]*' "$ROOT/src/picture/PictureTypes.h" | cut -c2- | sort -u); do
        "$WINE_RUN" reg query "HKLM\\Software\\Classes\\$ext\\OpenWithProgids" /v Pellisk.Picture \
            >/dev/null 2>&1 || { echo "no Open with for $ext" >&2; return 1; }
    done
    echo "    Open with: $(grep -o '\*\.[a-z0-9]*' "$ROOT/src/picture/PictureTypes.h" | cut -c2- | sort -u | xargs)"

    say "2. pellisk.exe --version"
    local shown
    shown=$(PELLISK_WINE_BARE=1 "$WINE_RUN" "$INSTALLED_WIN\\pellisk.exe" --version | tr -d '\r')
    echo "    $shown"
    [ "$shown" = "Pellisk $version" ] || { echo "expected: Pellisk $version" >&2; return 1; }

    say "3. a picture opened with Pellisk, as Open with starts it"
    local picture command
    picture=$(wine_user_picture)
    command=$("$WINE_RUN" reg query 'HKLM\Software\Classes\Pellisk.Picture\shell\open\command' /ve |
        wine_reg_text)
    echo "    $command"
    local program=${command#\"}
    program=${program%%\"*}
    [ "$command" = "\"$program\" \"%1\"" ] || { echo "unexpected: $command" >&2; return 1; }
    PELLISK_WINE_BARE=1 "$WINE_RUN" "$program" "$picture" >"$OUT/shots/pellisk.log" 2>&1 &
    local app=$! x y
    wine_await_window 'Vaskelin' || { echo "Pellisk's window did not come up" >&2; return 1; }
    read -r x y < <(wine_await_picture)
    "$IMIMPORT" -window root "$OUT/shots/installed-picture.png"
    [ "$x" -ge 0 ] || { echo "the picture does not show" >&2; return 1; }
    echo "    the picture shows at $x,$y; screenshot: $OUT/shots/installed-picture.png"
    wine_walk "$app" || { echo "the walk did not get through" >&2; kill "$app"; return 1; }
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    wine_wait
    [ -d "$(wine_installed)/Reports" ] && echo "    the report window made $INSTALLED_WIN\\Reports"

    say "4. silent uninstall"
    wine_uninstall || return 1

    say "5. nothing of ours left"
    local left=0
    if [ -e "$(wine_installed)" ]; then
        echo "left in Program Files:" >&2
        find "$(wine_installed)" >&2
        left=1
    fi
    if [ -e "$PELLISK_WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pellisk.lnk" ]; then
        echo "the Start-menu entry is left" >&2
        left=1
    fi
    if grep -il 'pellisk' "$PELLISK_WINEPREFIX"/{system,user}.reg >&2; then
        echo "registry entries naming Pellisk are left:" >&2
        grep -i -B3 'pellisk' "$PELLISK_WINEPREFIX"/{system,user}.reg >&2
        left=1
    fi
    wine_registry_keys >"$OUT/shots/registry-after.txt"
    local new
    new=$(comm -13 "$OUT/shots/registry-before.txt" "$OUT/shots/registry-after.txt" |
          grep -iE 'pellisk|Classes\\\\\.(jpe?g|jpe|bmp|png|tiff?|webp|dm[34])|Uninstall|App Paths' || true)
    if [ -n "$new" ]; then
        echo "registry keys left by the installer:" >&2
        echo "$new" >&2
        left=1
    fi
    [ $left -eq 0 ] && echo "    Program Files, the Start menu and the registry hold nothing of Pellisk"
    return $left
}
