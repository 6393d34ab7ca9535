#!/usr/bin/env bash
# Melvora developer entry point.
#   bash tools/dev.sh run [SONG]   install what is missing, build a Release build, start melvora
#   bash tools/dev.sh test         install what is missing, build and run every test
#                                  (Release, AddressSanitizer+UBSan, ThreadSanitizer for the
#                                  sequencer, the MIDI output and the GUI playing on real threads)
#                                  and build and check the Debian package
#   bash tools/dev.sh fuzz [SECONDS] build the libFuzzer targets with clang and run each for
#                                  SECONDS (default 60); new crashes land in build/fuzz/artifacts
#   bash tools/dev.sh setup        only install the Debian packages
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian 12 packages the build, the program and the tests need.
packages=(
    build-essential cmake pkg-config ccache
    qt6-base-dev libgl-dev qt6-translations-l10n
    libfluidsynth-dev librtmidi-dev libasound2-dev
    libpugixml-dev libzip-dev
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

passed_total=0
failed_total=0

# run_ctest DIR [ctest args...]: runs ctest in DIR and adds its counts to the totals.
run_ctest() {
    local dir="$1"
    shift
    local log="$dir/ctest-summary.log"
    local rc=0
    # pipefail (set above) makes the pipeline fail when ctest fails.
    if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@") | tee "$log"; then
        rc=1
    fi
    local line total failed
    line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
    if [ -n "$line" ]; then
        failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
        total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
        passed_total=$((passed_total + total - failed))
        failed_total=$((failed_total + failed))
    elif ((rc)); then
        failed_total=$((failed_total + 1))
    fi
    return $rc
}

# check_package DIR: builds the Debian package in the build tree DIR and checks what it holds:
# its fields, its dependencies (found by dpkg-shlibdeps), the files a desktop needs, the AppStream
# metainfo (appstreamcli, when installed) and, when lintian is installed, that it finds no error.
check_package() {
    local dir="$1"
    build "$dir" --target package >/dev/null || return 1
    local deb
    deb="$(ls -t "$dir"/melvora_*.deb 2>/dev/null | head -n 1)"
    [ -n "$deb" ] || { echo "no melvora_*.deb in $dir"; return 1; }
    echo "$(basename "$deb")"
    local info contents ok=0
    info="$(dpkg-deb --info "$deb")" || return 1
    contents="$(dpkg-deb --contents "$deb")" || return 1
    local field
    for field in "Package: melvora" "Version: " "Architecture: " "Depends: .*libqt6widgets6" \
        "Depends: .*libfluidsynth" "Depends: .*qt6-qpa-plugins" "Installed-Size: "; do
        grep -Eq "^ $field" <<<"$info" || { echo "package field missing: $field"; ok=1; }
    done
    local file
    for file in ./usr/bin/melvora ./usr/libexec/melvora/melvora-window \
        ./usr/share/applications/melvora.desktop \
        ./usr/share/mime/packages/melvora.xml ./usr/share/metainfo/org.melvora.Melvora.metainfo.xml \
        ./usr/share/man/man1/melvora.1.gz ./usr/share/doc/melvora/copyright \
        ./usr/share/icons/hicolor/48x48/apps/melvora.png \
        ./usr/share/icons/hicolor/256x256/apps/melvora.png; do
        grep -q " $file\$" <<<"$contents" || { echo "package file missing: $file"; ok=1; }
    done
    if command -v appstreamcli >/dev/null 2>&1; then
        appstreamcli validate --no-net "$dir/org.melvora.Melvora.metainfo.xml" >/dev/null || {
            appstreamcli validate --no-net "$dir/org.melvora.Melvora.metainfo.xml"
            ok=1
        }
    fi
    if command -v lintian >/dev/null 2>&1; then
        # Errors fail the check; warnings are shown.
        lintian --fail-on error "$deb" || ok=1
    fi
    return $ok
}

cmd_test() {
    setup
    export QT_QPA_PLATFORM=offscreen
    local status=0

    # The folders are layers: an include that points up or sideways fails the run. Counted as
    # one check in the closing line.
    echo "== Layer check"
    if bash "$root/tools/check_layers.sh" "$root"; then
        passed_total=$((passed_total + 1))
    else
        failed_total=$((failed_total + 1))
        status=1
    fi

    echo "== Release build and tests"
    configure "$root/build/release-tests" -DCMAKE_BUILD_TYPE=Release
    build "$root/build/release-tests"
    run_ctest "$root/build/release-tests" || status=1

    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
    configure "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORA_SANITIZE=address \
        -DMELVORA_BUILD_BENCH=OFF
    build "$root/build/asan"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest "$root/build/asan" || status=1

    echo "== ThreadSanitizer build: sequencer, MIDI output and the GUI playing on real threads"
    configure "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORA_SANITIZE=thread
    build "$root/build/tsan" --target core_tests playback_tests texts_tests fuzz_regression_tests \
        gui_thread_tests
    TSAN_OPTIONS="halt_on_error=1:suppressions=$root/tests/tsan.supp" \
        run_ctest "$root/build/tsan" -R '^(Sequencer|MidiOut|PlaybackThreads)' || status=1

    echo "== Debian package"
    if check_package "$root/build/release-tests"; then
        passed_total=$((passed_total + 1))
    else
        failed_total=$((failed_total + 1))
        status=1
    fi

    # One closing line over the three runs and the checks.
    echo "all runs: $passed_total passed, $failed_total failed"
    return $status
}

# Fuzzing needs clang and its libFuzzer runtime; installed only for this command.
fuzz_packages=(clang libclang-rt-14-dev)

cmd_fuzz() {
    local seconds="${1:-60}"
    packages+=("${fuzz_packages[@]}")
    setup
    local dir="$root/build/fuzz"
    configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMELVORA_FUZZ=ON
    local targets=(song_file sequencer musicxml midi_file)
    build "$dir" --target "${targets[@]/#/fuzz_}"
    local status=0
    for target in "${targets[@]}"; do
        # The working corpus grows in the build tree; the seeds and every kept regression
        # start it.
        local corpus="$dir/corpus/$target" artifacts="$dir/artifacts/$target/"
        rm -rf "$artifacts"
        mkdir -p "$corpus" "$artifacts"
        cp -n "$root/tests/fuzz/seeds/$target/"* "$corpus/" 2>/dev/null || true
        cp -n "$root/tests/fuzz/regressions/$target/"* "$corpus/" 2>/dev/null || true
        # A target with a dictionary of its format's words gets it.
        local dict=()
        [ -f "$root/tests/fuzz/$target.dict" ] && dict=(-dict="$root/tests/fuzz/$target.dict")
        echo "== fuzz_$target for ${seconds} s"
        if ! "$dir/tests/fuzz/fuzz_$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
            -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts" -print_final_stats=1 \
            2>&1 | grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)'; then
            status=1
        fi
        if compgen -G "$artifacts*" >/dev/null; then
            echo "fuzz_$target found inputs that fail: $artifacts (keep each as a small file" \
                "under tests/fuzz/regressions/$target once mended)"
            status=1
        fi
    done
    return $status
}

case "${1:-}" in
run) shift; cmd_run "$@" ;;
test) cmd_test ;;
fuzz) shift; cmd_fuzz "$@" ;;
setup) setup ;;
*)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
