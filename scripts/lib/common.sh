# Shared by the scripts: package set-up and build helpers.

TC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# What every build needs: compiler, build tools, libraries and fonts. The game opens SDL_mixer
# and libcurl itself on first use (libsdl2-mixer-2.0-0, libcurl4): the -dev packages bring them.
TC_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfontconfig-dev
  fonts-symbola fonts-dejavu-core
)

# What the game uses when it runs in a desktop session: notify-send for the local notifications
# (without it they are logged).
TC_PLAY_PACKAGES=(libnotify-bin)

# The fuzz harnesses: clang and its libFuzzer and sanitizer runtimes.
TC_FUZZ_PACKAGES=(clang-16 libclang-rt-16-dev)

# Installs what is missing with apt-get when running as root; otherwise says what to run.
tc_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run as root, then try again:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}

tc_jobs() { echo "${TC_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }

# tc_build DIR [cmake options...]: configures once, then builds.
tc_build() {
  local dir="$1"
  shift
  cmake -S "$TC_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(tc_jobs)"
}

# The fuzz harnesses built with clang under ASan and UBSan, in build/fuzz.
tc_fuzz_build() {
  local werror=OFF
  [ "${TC_WERROR:-0}" = 1 ] && werror=ON
  CC=clang-16 CXX=clang++-16 tc_build "$TC_ROOT/build/fuzz" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DTC_FUZZ=ON -DTC_BUILD_TESTS=OFF -DTC_WERROR="$werror"
}

# Every harness, by the name its source has under fuzz/.
tc_fuzz_targets() {
  local f
  for f in "$TC_ROOT"/fuzz/*.cpp; do basename "$f" .cpp; done
}

# The shipped data a harness starts from, else its own seeds under fuzz/corpus/.
tc_fuzz_seeds() {
  case "$1" in
    level_file) echo "$TC_ROOT/data/levels" ;;
    field_settings) echo "$TC_ROOT/data/field" ;;
    template) echo "$TC_ROOT/data/templates $TC_ROOT/data/scenes" ;;
    animator) echo "$TC_ROOT/data/animators" ;;
    remote_config|unlock_rules) echo "$TC_ROOT/data/config" ;;
    *) echo "$TC_ROOT/fuzz/corpus/$1" ;;
  esac
}

# tc_fuzz_run TARGET SECONDS WORKDIR: runs one harness; new inputs go to WORKDIR (never into
# the seeds), a crashing input to build/fuzz/artifacts/. Fails when the harness finds one.
tc_fuzz_run() {
  local target="$1" seconds="$2" work="$3" artifacts="$TC_ROOT/build/fuzz/artifacts"
  mkdir -p "$work" "$artifacts"
  # shellcheck disable=SC2046
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$TC_ROOT/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$work" $(tc_fuzz_seeds "$target")
}
