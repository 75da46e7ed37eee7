# Builds Qt 6.4.2 for Windows (qtbase and qtimageformats, shared) from Debian's source packages
# into $QT_WIN, once: the build is reused while its stamp matches the inputs below.
# Sourced by scripts/windows; expects ROOT, CACHE, QT_WIN, JOBS and the helper `say`.

qt_inputs() {
    # Everything that decides what the cached Qt is: the sources' versions, the two configure
    # steps, the toolchain file and the compiler. A change in any of them builds Qt again.
    declare -f qt_configure_base qt_configure_imageformats
    cat "$ROOT/cmake/mingw-w64-x86_64.cmake"
    ls "$CACHE/src" 2>/dev/null | grep -E '^qt6-(base|imageformats)_.*\.dsc$'
    x86_64-w64-mingw32-g++-posix --version | head -n 1
}

qt_fetch_sources() {
    if ! ls "$CACHE"/src/qt6-base_6.4.2*.dsc >/dev/null 2>&1 ||
       ! ls "$CACHE"/src/qt6-imageformats_6.4.2*.dsc >/dev/null 2>&1; then
        say "fetching Qt's sources (qt6-base, qt6-imageformats)"
        mkdir -p "$CACHE/src"
        (cd "$CACHE/src" && apt-get source -qq qt6-base qt6-imageformats >/dev/null 2>&1)
        ls "$CACHE"/src/qt6-base_6.4.2*.dsc "$CACHE"/src/qt6-imageformats_6.4.2*.dsc >/dev/null ||
            { echo "scripts/windows: Debian's Qt sources are not 6.4.2" >&2; exit 1; }
    fi
    QTBASE_SRC=$(ls -d "$CACHE"/src/qt6-base-6.4.2*/ | head -n 1)
    QTIMG_SRC=$(ls -d "$CACHE"/src/qt6-imageformats-6.4.2*/ | head -n 1)
}

qt_configure_base() {
    cmake -G Ninja -S "$QTBASE_SRC" -B "$CACHE/build-qtbase" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_WIN" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_opengl=ON -DFEATURE_opengl_desktop=ON >/dev/null
}

qt_configure_imageformats() {
    cmake -G Ninja -S "$QTIMG_SRC" -B "$CACHE/build-qtimageformats" \
        -DCMAKE_TOOLCHAIN_FILE="$QT_WIN/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_WIN" -DCMAKE_BUILD_TYPE=Release \
        -DFEATURE_system_tiff=OFF -DFEATURE_system_webp=OFF -DFEATURE_system_zlib=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF >/dev/null
}

qt_build() {
    qt_fetch_sources
    local stamp want
    want=$(qt_inputs | sha256sum | cut -c1-16)
    stamp="$QT_WIN/.pellisk-stamp"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        say "Qt for Windows: reusing $QT_WIN"
        return
    fi
    say "Qt for Windows: building into $QT_WIN (about 20 minutes on 2 cores without the cache)"
    local t0=$SECONDS
    # A build cut short with the same inputs goes on where it stopped; anything else starts anew.
    if [ "$(cat "$CACHE/build-inputs" 2>/dev/null)" != "$want" ]; then
        rm -rf "$QT_WIN" "$CACHE/build-qtbase" "$CACHE/build-qtimageformats"
        mkdir -p "$CACHE"
        echo "$want" >"$CACHE/build-inputs"
    fi
    qt_configure_base
    cmake --build "$CACHE/build-qtbase" -j "$JOBS"
    cmake --install "$CACHE/build-qtbase" >/dev/null
    qt_configure_imageformats
    cmake --build "$CACHE/build-qtimageformats" -j "$JOBS"
    cmake --install "$CACHE/build-qtimageformats" >/dev/null
    echo "$want" >"$stamp"
    say "Qt for Windows: built in $(((SECONDS - t0) / 60)) min"
}
