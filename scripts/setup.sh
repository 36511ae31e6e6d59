# Shared by ./quillmark and ./run-tests: install missing Debian packages and keep a build current.
# Everything here prints to stderr, so the program's own output stays clean on stdout.

QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the program needs to build and run.
QM_PACKAGES=(g++ cmake ninja-build pkg-config libmariadb-dev libsqlite3-dev libssl-dev
  nlohmann-json3-dev libcli11-dev libpcre2-dev uuid-dev)
# Further packages for the test suite and its throwaway MariaDB server.
QM_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev mariadb-server mariadb-client libxml2-dev)
# Packages of the desktop program (installed by ./run-tests and on the first ./quillmark gui);
# xvfb and xauth let its tests and screenshots run on a machine without a display.
QM_GUI_PACKAGES=(qt6-base-dev fonts-dejavu-core xvfb xauth)

qm_log() { printf '%s\n' "$*" >&2; }

qm_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

qm_ensure_packages() {
  local missing
  mapfile -t missing < <(qm_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    qm_log "quillmark: these Debian packages are missing: ${missing[*]}"
    qm_log "Install them as root: apt-get install ${missing[*]}"
    return 2
  fi
  qm_log "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local apt_opts=(-y -q -o DPkg::Lock::Timeout=600)
  if ! apt-get install "${apt_opts[@]}" "${missing[@]}" >&2; then
    apt-get update -q -o DPkg::Lock::Timeout=600 >&2 || return 2
    apt-get install "${apt_opts[@]}" "${missing[@]}" >&2 || return 2
  fi
}

# qm_build DIR TARGET [CMAKE OPTIONS...]: configure when the build is new or its options
# changed, then build TARGET ("all" for everything); a no-op when the build is current.
qm_build() {
  local dir=$1 target=$2
  shift 2
  local log="$dir/.build.log" stamp="$dir/.qm-options"
  mkdir -p "$dir"
  # The stamp lists the options the cache holds, one a line; a build is configured again only
  # when an option asked for is not among them, so builds with fewer options share it.
  local option missing=0
  for option in "$@"; do
    grep -qxF -- "$option" "$stamp" 2>/dev/null || missing=1
  done
  if [ ! -f "$dir/build.ninja" ] || [ $missing = 1 ]; then
    local kept=()
    if [ -f "$dir/build.ninja" ] && [ -f "$stamp" ]; then
      mapfile -t kept < <(grep -v -F -f <(printf '%s\n' "${@%%=*}" | sed 's/$/=/') "$stamp")
    fi
    rm -f "$stamp"
    if ! cmake -S "$QM_ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
      cat "$log" >&2
      qm_log "quillmark: configuring the build in $dir failed"
      return 2
    fi
    printf '%s\n' "${kept[@]}" "$@" | sed '/^$/d' >"$stamp"
  fi
  if ! cmake --build "$dir" --target "$target" -j "$(nproc)" >"$log" 2>&1; then
    cat "$log" >&2
    qm_log "quillmark: building in $dir failed"
    return 2
  fi
}
