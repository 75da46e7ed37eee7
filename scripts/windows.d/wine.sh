# The Wine prefix the tests run in, made once under the cache folder. Sourced by scripts/windows;
# expects CACHE and the helper `say`.

WINE_RUN=$ROOT/scripts/windows.d/wine-run
export PELLISK_WINEPREFIX=$CACHE/wine

wine_prefix() {
    local ready=$PELLISK_WINEPREFIX/.pellisk-ready
    [ -f "$ready" ] && return
    say "Wine: setting up the prefix $PELLISK_WINEPREFIX (once)"
    rm -rf "$PELLISK_WINEPREFIX"
    "$WINE_RUN" wineboot -i >/dev/null 2>&1
    # The fonts every Chinese Windows has, as names for the Chinese font installed on Linux:
    # the program asks for them by these names.
    local font
    for font in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun" "NSimSun" "宋体"; do
        "$WINE_RUN" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" \
            /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
    wine_wait
    touch "$ready"
}

# Waits until every program of the prefix has ended (an uninstaller runs on in a copy of itself).
wine_wait() {
    WINEPREFIX=$PELLISK_WINEPREFIX "$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver" -w
}
