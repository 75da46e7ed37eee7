# Installs what the Windows build needs: the MinGW-w64 compilers and MinGW's zlib, Debian's Qt
# as host tools, Wine to run the result, NSIS for the installer, Tesseract's English data to ship
# and a deb-src entry for the sources of Qt and the libraries; for the
# tests, an X server with a window manager, the tools that walk and photograph it, and the
# Chinese locale that Wine takes its code page from.
# Sourced by scripts/windows.

windows_deps() {
    "$ROOT/scripts/install-deps"
    local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                    libz-mingw-w64-dev tesseract-ocr-eng
                    wine64 nsis zip unzip dpkg-dev xvfb xauth qt6-translations-l10n
                    openbox xdotool xclip x11-utils imagemagick python3 locales fonts-wqy-microhei)
    local missing=() p sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    local srcs=/etc/apt/sources.list.d/pellisk-deb-src.sources
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
       ! grep -qs '^deb-src' /etc/apt/sources.list; then
        # The same archive as the binary packages, for `apt-get source`.
        local uri
        uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
              true)
        [ -n "$uri" ] || uri=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
        printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$uri" | $sudo tee "$srcs" >/dev/null
        $sudo apt-get update -qq
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
    if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
        say "making the locale zh_CN.UTF-8"
        $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
    fi
}
