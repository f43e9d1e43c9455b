#!/usr/bin/env bash
# Installs the Debian packages that building needs; with --package also what building the
# Debian package needs (tools/package.sh), with --test everything the tests need (the
# package checks included). Runs as root; asks apt only for what is missing.
set -euo pipefail

packages=(g++ cmake make pkg-config libicu-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev tmux locales)
  # `script` (a pseudo-terminal that answers late in tests/console_test.sh); essential, so
  # normally there already.
  packages+=(bsdutils)
  # The save's tests: strace delays a system call to hold the program at a chosen point,
  # setfacl gives a result file an access control list.
  packages+=(strace acl)
  # The Windows build (tools/test-windows.sh): mingw-w64 with POSIX threads, GoogleTest's
  # sources, wine to run the .exe.
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64)
fi
if [[ "${1:-}" == "--test" || "${1:-}" == "--package" ]]; then
  # tools/package.sh: CPack's Debian generator takes the dependencies from dpkg-shlibdeps
  # (dpkg-dev) and finds the binaries to examine with `file`.
  packages+=(dpkg-dev file)
  # The Windows zip: mingw-w64 builds lautdreher.exe (and strips it).
  packages+=(g++-mingw-w64-x86-64-posix)
fi
if [[ "${1:-}" == "--test" ]]; then
  # tools/check-package.sh: lintian for the package, mandoc and groff for the manual page,
  # man-db for `man -l`.
  packages+=(lintian mandoc groff-base man-db)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  # fuzz/run.sh only: clang and its libFuzzer runtime. The test command needs neither.
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ "${1:-}" == "--test" ]]; then
  # Locales some tests run under: a German UTF-8 one and a German single-byte one.
  wanted=("de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1")
  regenerate=0
  for w in "${wanted[@]}"; do
    if ! grep -qx "$w" /etc/locale.gen 2>/dev/null; then
      echo "$w" >>/etc/locale.gen
      regenerate=1
    fi
  done
  if ((regenerate)) || ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8' ||
    ! locale -a 2>/dev/null | grep -qx 'de_DE'; then
    locale-gen >/dev/null
  fi
fi
