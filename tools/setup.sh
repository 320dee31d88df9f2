#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when they are missing.
# Run as root on Debian 12.
set -euo pipefail

packages=(
	g++ cmake ninja-build pkg-config           # build
	libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
	libpng-dev                                 # PNG output of the render tool
	libpixman-1-dev                            # benchmark comparison only
)

missing=()
for p in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
	echo "installing: ${missing[*]}"
	export DEBIAN_FRONTEND=noninteractive
	apt-get update -qq
	apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
