#!/usr/bin/env bash
# Installs the Debian packages a make target needs, only those missing.
#
#   scripts/deps.sh          the build and the tests (with the pinned
#                            formatter, whose layout check is a test)
#   scripts/deps.sh fuzz     and the fuzzing compiler (make fuzz)
#   scripts/deps.sh format   the pinned source formatter (make format)
#   scripts/deps.sh bench    and Ghostscript, the peer of the benchmark
#                            (make bench; never needed by the tests)
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
      libyaml-cpp-dev libjpeg62-turbo-dev libssl-dev liblcms2-dev libfreetype-dev fonts-dejavu-core
      zlib1g-dev clang-format-14)
case "${1:-build}" in
  build) ;;
  fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
  bench) pkgs+=(ghostscript) ;;
  # The formatter's version is fixed: another version lays the same source
  # out differently.
  format) pkgs=(clang-format-14) ;;
  *)
    echo "usage: scripts/deps.sh [build|fuzz|format|bench]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
run=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "installing packages needs root: run as root or install ${missing[*]}" >&2
    exit 1
  fi
  run=(sudo)
fi
echo "installing: ${missing[*]}"
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
