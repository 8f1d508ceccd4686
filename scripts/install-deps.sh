#!/usr/bin/env bash
# Installs the packages the build and the tests need, skipping those already
# present. Safe to run again; never asks a question.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  libtbb-dev zlib1g-dev libzstd-dev libfmt-dev libmimalloc-dev
  libfast-float-dev libtls-dev
  liblapack-dev liblapacke-dev libopenblas-dev
  libtsl-hopscotch-map-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmetis-dev libsuitesparse-dev
  python3 python3-dev python3-numpy python3-pytest
  openssl
  openjdk-17-jdk-headless
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -y -q </dev/null
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
