#!/usr/bin/env bash
# Melvora developer entry point.
#   bash tools/dev.sh run [SONG]   install what is missing, build a Release build, start melvora
#   bash tools/dev.sh test         install what is missing, build and run every test
#                                  (Release, AddressSanitizer+UBSan, ThreadSanitizer for the core)
#   bash tools/dev.sh setup        only install the Debian packages
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian 12 packages the build, the program and the tests need.
packages=(
    build-essential cmake pkg-config ccache
    qt6-base-dev libgl-dev
    libfluidsynth-dev librtmidi-dev libasound2-dev
    timgm6mb-soundfont fonts-ipafont-gothic fonts-freefont-ttf
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
)

setup() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure DIR [cmake args...]: configure a build tree (ccache when present).
configure() {
    local dir="$1"
    shift
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR="$root"
    fi
    cmake -S "$root" -B "$dir" "${launcher[@]}" "$@" >/dev/null
}

build() {
    cmake --build "$1" -j "$jobs" "${@:2}"
}

cmd_run() {
    setup
    configure "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DMELVORA_BUILD_TESTS=OFF \
        -DMELVORA_BUILD_BENCH=OFF
    build "$root/build/release" --target melvora
    exec "$root/build/release/melvora" "$@"
}

cmd_test() {
    setup
    export QT_QPA_PLATFORM=offscreen
    local status=0

    echo "== Release build and tests"
    configure "$root/build/release-tests" -DCMAKE_BUILD_TYPE=Release
    build "$root/build/release-tests"
    (cd "$root/build/release-tests" && ctest --output-on-failure -j "$jobs") || status=1

    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
    configure "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORA_SANITIZE=address \
        -DMELVORA_BUILD_BENCH=OFF
    build "$root/build/asan"
    (cd "$root/build/asan" &&
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --output-on-failure -j "$jobs") || status=1

    echo "== ThreadSanitizer build and sequencer tests"
    configure "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORA_SANITIZE=thread
    build "$root/build/tsan" --target core_tests
    (cd "$root/build/tsan" &&
        TSAN_OPTIONS="halt_on_error=1:suppressions=$root/tests/tsan.supp" \
            ctest --output-on-failure -j "$jobs" -R '^(Sequencer|MidiOut)') || status=1

    if ((status)); then
        echo "Some tests failed."
    else
        echo "All test runs passed."
    fi
    return $status
}

case "${1:-}" in
run) shift; cmd_run "$@" ;;
test) cmd_test ;;
setup) setup ;;
*)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
