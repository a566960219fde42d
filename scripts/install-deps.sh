#!/usr/bin/env bash
# Installs the Debian packages needed to build and test VYR, only those missing.
set -eu
packages=(
  build-essential g++ cmake ninja-build make pkg-config bison python3
  libgmp-dev libgsl-dev libqhull-dev libnauty2-dev libmimalloc-dev
  googletest libgtest-dev libbenchmark-dev
  qhull-bin nauty
  time lua5.4  # make bench: /usr/bin/time measures the runs, Lua is a peer
  lld  # links the program with the start-up's functions laid out together
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
