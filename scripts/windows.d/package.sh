# Steps 2 and 3: pellisk.exe and the tests against Qt and the libraries for Windows, then the
# portable folder, its zip and the installer in build/windows/. Sourced by scripts/windows;
# expects ROOT, OUT, QT_WIN, NATIVE_WIN, JOBS and the helper `say`.

MINGW_GCC_DLLS=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
MINGW_SYS_DLLS=/usr/x86_64-w64-mingw32/lib
QT_TRANSLATIONS=/usr/share/qt6/translations
# Tesseract's English data, which the scale-bar reader looks for in tessdata beside the program.
TESSDATA_ENG=/usr/share/tesseract-ocr/5/tessdata/eng.traineddata

pellisk_version() {
    sed -n 's/^project(Pellisk VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

pellisk_build() {
    local build=$OUT/build
    # Qt's toolchain file chains to ours by the path it was built with; name it here, so the
    # cache keeps working when the checkout moves. Tests run under Wine through the emulator.
    cmake -G Ninja -S "$ROOT" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$QT_WIN/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DPELLISK_BUILD_BENCH=OFF -DPELLISK_WINDOWS_LIBS="$NATIVE_WIN" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows.d/wine-run" >/dev/null
    cmake --build "$build" -j "$JOBS"
    # The tests find Qt's Chinese catalogue as the zip does, through a qt.conf beside them.
    printf '[Paths]\r\nPrefix = Z:%s\r\nTranslations = Z:%s\r\n' "$QT_WIN" "$QT_TRANSLATIONS" \
        >"$build/tests/qt.conf"
}

# The portable folder: everything pellisk.exe needs beside it, found through qt.conf.
pellisk_stage() {
    local stage=$1
    rm -rf "$stage"
    mkdir -p "$stage"/{platforms,styles,imageformats,translations}
    cp "$OUT/build/src/pellisk.exe" "$stage/"
    cp "$QT_WIN"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
    cp "$MINGW_GCC_DLLS"/{libstdc++-6,libgcc_s_seh-1}.dll "$MINGW_SYS_DLLS/libwinpthread-1.dll" \
        "$stage/"
    # OpenCV's core and imgproc, Leptonica, Tesseract and HDF5 (the only DLLs libs_build
    # installs), and MinGW's zlib, which HDF5 and the TIFF reader import.
    cp "$NATIVE_WIN"/bin/*.dll "$MINGW_SYS_DLLS/zlib1.dll" "$stage/"
    mkdir -p "$stage/tessdata"
    cp "$TESSDATA_ENG" "$stage/tessdata/"
    cp "$QT_WIN/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$QT_WIN/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    # JPEG, TIFF and WebP (PNG and BMP are built into Qt): the formats the program opens, and
    # JPEG for the histogram export. No other decoder is shipped.
    cp "$QT_WIN"/plugins/imageformats/{qjpeg,qtiff,qwebp}.dll "$stage/imageformats/"
    cp "$QT_TRANSLATIONS/qtbase_zh_CN.qm" "$stage/translations/"
    printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' \
        >"$stage/qt.conf"
    find "$stage" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
    pellisk_check_imports "$stage"
}

# Every DLL that the program and its plugins import is either in the folder or part of Windows.
pellisk_check_imports() {
    local stage=$1 missing=0 dll
    local shipped
    shipped=$(find "$stage" -maxdepth 1 -name '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
    while read -r dll; do
        local lower=${dll,,}
        grep -qx "$lower" <<<"$shipped" && continue
        case "$lower" in
        api-ms-win-* | kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | \
            ole32.dll | oleaut32.dll | ws2_32.dll | msvcrt.dll | comdlg32.dll | winmm.dll | \
            imm32.dll | uxtheme.dll | dwmapi.dll | version.dll | netapi32.dll | \
            userenv.dll | shlwapi.dll | d3d9.dll | d3d11.dll | dxgi.dll | dwrite.dll | \
            opengl32.dll | mpr.dll | setupapi.dll | winspool.drv | wtsapi32.dll | authz.dll | \
            comctl32.dll | shcore.dll | d2d1.dll | ntdll.dll | bcrypt.dll | secur32.dll) ;;
        *) echo "scripts/windows: $dll is imported but not shipped" >&2; missing=1 ;;
        esac
    done < <(find "$stage" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-objdump -p |
             sed -n 's/^\s*DLL Name: //p' | sort -u)
    return $missing
}

# Delete and RMDir lines for the uninstaller: the staged files, deepest folders last.
pellisk_file_list() {
    local stage=$1 f d
    (cd "$stage" && find . -type f | sort) | while read -r f; do
        f=${f#./}
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
        d=${d#./}
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
}

pellisk_package() {
    local version
    version=$(pellisk_version)
    local name=pellisk-$version-windows-x64
    local stage=$OUT/$name
    pellisk_stage "$stage"
    rm -f "$OUT/$name.zip"
    (cd "$OUT" && zip -q -9 -r "$name.zip" "$name")
    pellisk_file_list "$stage" >"$OUT/uninstall-files.nsh"
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILELIST="$OUT/uninstall-files.nsh" \
        -DICON="$ROOT/resources/windows/pellisk.ico" -DOUTFILE="$OUT/pellisk-$version-setup.exe" \
        "$ROOT/resources/windows/pellisk.nsi"
    say "zip: $OUT/$name.zip, $(du -k "$OUT/$name.zip" | cut -f1) kB"
    say "installer: $OUT/pellisk-$version-setup.exe," \
        "$(du -k "$OUT/pellisk-$version-setup.exe" | cut -f1) kB"
}
