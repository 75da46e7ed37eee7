# Builds the image libraries the program uses for Windows from Debian's source packages, each
# once into $NATIVE_WIN with a stamp of its inputs, as Qt is: OpenCV (core and imgproc), Leptonica
# and Tesseract (reading scale-bar labels) and HDF5's C library (EMD files).
# Sourced by scripts/windows; expects ROOT, CACHE, NATIVE_WIN, JOBS and the helper `say`.

LIBS_TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake

# Debian's source folder of a package, fetched into the cache once.
libs_source() {
    local package=$1 folder_glob=$2
    if ! ls -d "$CACHE"/src/$folder_glob/ >/dev/null 2>&1; then
        say "fetching $package's source" >&2
        mkdir -p "$CACHE/src"
        (cd "$CACHE/src" && apt-get source -qq "$package" >/dev/null 2>&1)
    fi
    ls -d "$CACHE"/src/$folder_glob/ | head -n 1
}

# Runs `configure_fn source build` and builds and installs, unless the stamp of the configure
# step, the toolchain file, the source folder and the compiler is the one already built.
libs_build_one() {
    local name=$1 source=$2 configure_fn=$3
    local build=$CACHE/build-$name stamp=$NATIVE_WIN/.stamp-$name want
    want=$( (declare -f "$configure_fn"; cat "$LIBS_TOOLCHAIN"; echo "$source";
             x86_64-w64-mingw32-g++-posix --version | head -n 1) | sha256sum | cut -c1-16)
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        say "$name for Windows: reusing $NATIVE_WIN"
        return
    fi
    say "$name for Windows: building into $NATIVE_WIN"
    if [ "$(cat "$build/.inputs" 2>/dev/null)" != "$want" ]; then
        rm -rf "$build"
        mkdir -p "$build"
        echo "$want" >"$build/.inputs"
    fi
    "$configure_fn" "$source" "$build"
    cmake --build "$build" -j "$JOBS"
    cmake --install "$build" >/dev/null
    echo "$want" >"$stamp"
}

libs_configure_opencv() {
    # Debian's source has no 3rdparty/ folder: MinGW's zlib from Debian, no QR decoder, and no
    # codec or backend at all (the program hands OpenCV pixels, never files).
    cmake -G Ninja -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$LIBS_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$NATIVE_WIN" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_LIST=core,imgproc -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF \
        -DBUILD_PERF_TESTS=OFF -DBUILD_opencv_apps=OFF -DBUILD_ZLIB=OFF -DWITH_QUIRC=OFF \
        -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
        -DWITH_PROTOBUF=OFF -DWITH_ADE=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF \
        -DWITH_WIN32UI=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF -DWITH_DIRECTX=OFF \
        -DWITH_OPENEXR=OFF -DWITH_JPEG=OFF -DWITH_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF \
        -DWITH_JASPER=OFF -DWITH_OPENJPEG=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
        -DOPENCV_LIB_INSTALL_PATH=lib -DOPENCV_BIN_INSTALL_PATH=bin \
        -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 -DOPENCV_INCLUDE_INSTALL_PATH=include/opencv4 \
        >/dev/null
}

libs_configure_leptonica() {
    cmake -G Ninja -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$LIBS_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$NATIVE_WIN" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=ON -DSW_BUILD=OFF -DBUILD_PROG=OFF \
        -DENABLE_ZLIB=OFF -DENABLE_PNG=OFF -DENABLE_GIF=OFF -DENABLE_JPEG=OFF -DENABLE_TIFF=OFF \
        -DENABLE_WEBP=OFF -DENABLE_OPENJPEG=OFF >/dev/null
}

libs_configure_tesseract() {
    # MinGW's winsock library is libws2_32.a; Tesseract links Ws2_32, which a case-sensitive file
    # system does not find without a link of that name.
    local links=$2/mingw-links
    mkdir -p "$links"
    ln -sf /usr/x86_64-w64-mingw32/lib/libws2_32.a "$links/libWs2_32.a"
    cmake -G Ninja -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$LIBS_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$NATIVE_WIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SHARED_LINKER_FLAGS="-L$links" -DCMAKE_EXE_LINKER_FLAGS="-L$links" \
        -DBUILD_SHARED_LIBS=ON -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DGRAPHICS_DISABLED=ON \
        -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DOPENMP_BUILD=OFF -DBUILD_TESTS=OFF \
        -DLeptonica_DIR="$NATIVE_WIN/lib/cmake/leptonica" >/dev/null
}

libs_configure_hdf5() {
    # MinGW has unistd.h but no sys/wait.h, which H5private.h then includes; nothing of it is
    # used on Windows. The configure checks that must run on the target run under Wine. HDF5
    # 1.10 builds its static library as well unless ONLY_SHARED_LIBS is on, and puts its package
    # file where find_package looks only when told (share/cmake/): lib/cmake/hdf5 instead.
    local shim=$2/mingw-shim
    export PELLISK_TRY_RUN_DIR=$2
    mkdir -p "$shim/sys"
    : >"$shim/sys/wait.h"
    # Configured again over a build cut short, HDF5 takes an H5Tinit.c left by the last run as
    # given and then writes two rules for one file, which Ninja refuses: let it make it anew.
    rm -f "$2/src/H5Tinit.c" "$2/src/shared/H5Tinit.c"
    cmake -G Ninja -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$LIBS_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$NATIVE_WIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="-I$shim" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows.d/wine-try-run" \
        -DBUILD_SHARED_LIBS=ON -DONLY_SHARED_LIBS=ON -DHDF5_BUILD_TOOLS=OFF \
        -DHDF5_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DHDF5_BUILD_HL_LIB=OFF \
        -DHDF5_BUILD_CPP_LIB=OFF -DHDF5_BUILD_FORTRAN=OFF -DHDF5_BUILD_JAVA=OFF \
        -DHDF5_ENABLE_Z_LIB_SUPPORT=ON -DHDF5_ENABLE_SZIP_SUPPORT=OFF \
        -DHDF5_INSTALL_CMAKE_DIR=lib/cmake/hdf5 >/dev/null
}

libs_build() {
    mkdir -p "$NATIVE_WIN"
    # The quickest first, so that a failure shows early; OpenCV takes longest.
    libs_build_one leptonica "$(libs_source leptonlib 'leptonlib-1.82*')" libs_configure_leptonica
    libs_build_one tesseract "$(libs_source tesseract 'tesseract-5.3*')" libs_configure_tesseract
    # HDF5's configure checks run under Wine, in the prefix the tests use.
    wine_prefix
    libs_build_one hdf5 "$(libs_source hdf5 'hdf5-1.10.8*')" libs_configure_hdf5
    libs_build_one opencv "$(libs_source opencv 'opencv-4.6.0*')" libs_configure_opencv
}
