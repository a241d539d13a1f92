# Shared by the scripts: package set-up and build helpers.

TC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# What every build needs: compiler, build tools, libraries and fonts.
TC_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfontconfig-dev
  fonts-symbola fonts-dejavu-core
)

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
