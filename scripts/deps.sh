# Sourced by the other scripts. Makes sure the system packages a step needs are installed:
#   kelvora_system_deps build   # compiling the module: a C++ compiler, CMake, simdjson
#   kelvora_system_deps test    # the C++ unit tests as well: GoogleTest
#   kelvora_system_deps fuzz    # the fuzzers and sanitizer builds: clang and its runtimes
#   kelvora_system_deps browser # the page tests: headless Chromium and an Arabic font
# On Debian (dpkg and apt-get present) a missing package is installed when the script runs as
# root; otherwise it stops at once with one line naming the packages to install. Elsewhere the
# check is left to CMake, which names what it cannot find. Nothing but the package registry is
# contacted.
kelvora_system_deps() {
  local packages=() missing=() pkg
  for step in "$@"; do
    case "$step" in
      build) packages+=(g++ libsimdjson-dev) ;;
      test) packages+=(g++ libsimdjson-dev libgtest-dev) ;;
      fuzz) packages+=(clang libclang-rt-14-dev) ;;
      browser) packages+=(chromium fonts-noto-core) ;;
      *) echo "kelvora_system_deps: unknown step '$step'" >&2; return 2 ;;
    esac
  done
  command -v cmake >/dev/null 2>&1 || packages+=(cmake)
  command -v dpkg-query >/dev/null 2>&1 || return 0
  for pkg in "${packages[@]}"; do
    case " ${missing[*]} " in *" $pkg "*) continue ;; esac
    if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "kelvora: missing system packages; install them first: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "== Installing system packages: ${missing[*]}" >&2
  apt-get update -qq >&2 || return 1
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null || return 1
}
