#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
needed=(cmake g++ make pkg-config libncurses-dev libsqlite3-dev libgtest-dev
        libbenchmark-dev clang libclang-rt-14-dev sqlite3
        libcairo2-dev fonts-dejavu-core poppler-utils
        man-db dpkg-dev libxml2-dev glabels-data libicu-dev)
missing=()
for p in "${needed[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
