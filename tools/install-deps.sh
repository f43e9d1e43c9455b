#!/usr/bin/env bash
# Installs the Debian packages that building needs; with --package also what building the
# Debian package needs (tools/package.sh), with --zip what building the Windows zip needs
# (tools/package-windows.sh), with --quick what the Release build's tests need (tools/test.sh
# --quick), with --test everything the tests need (the package and zip checks included).
# Asks apt only for what is missing. Installing needs root; run by another user with
# something missing, it ends with status 2 and one line naming it.
set -euo pipefail

packages=(g++ cmake make pkg-config libicu-dev)
if [[ "${1:-}" == "--test" || "${1:-}" == "--quick" ]]; then
  packages+=(libgtest-dev tmux locales)
  # `script` (a pseudo-terminal that answers late in tests/console_test.sh); essential, so
  # normally there already.
  packages+=(bsdutils)
  # The save's tests: strace delays a system call to hold the program at a chosen point,
  # setfacl gives a result file an access control list.
  packages+=(strace acl)
  # The save's tests on a real ext2 image and in an append-only folder: mkfs.ext2, chattr.
  packages+=(e2fsprogs)
fi
if [[ "${1:-}" == "--test" ]]; then
  # The Windows build (tools/test-windows.sh): mingw-w64 with POSIX threads, GoogleTest's
  # sources, wine to run the .exe.
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64)
fi
if [[ "${1:-}" == "--test" || "${1:-}" == "--package" ]]; then
  # tools/package.sh: CPack's Debian generator takes the dependencies from dpkg-shlibdeps
  # (dpkg-dev) and finds the binaries to examine with `file`.
  packages+=(dpkg-dev file)
fi
if [[ "${1:-}" == "--test" || "${1:-}" == "--zip" ]]; then
  # tools/package-windows.sh: mingw-w64 builds lautdreher.exe (and strips it), groff
  # renders the manual page as the zip's HANDBUCH.txt.
  packages+=(g++-mingw-w64-x86-64-posix groff-base)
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
  [[ " ${missing[*]} " != *" $p "* ]] || continue  # named twice (--test takes the zip's too)
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    # Only root can install them: say what is missing and how, instead of apt's lock error.
    echo "install-deps: missing packages: ${missing[*]}; install them as root with:" \
      "apt-get install ${missing[*]}" >&2
    exit 2
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ "${1:-}" == "--test" || "${1:-}" == "--quick" ]]; then
  # Locales some tests run under: a German UTF-8 one and a German single-byte one.
  wanted=("de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1")
  regenerate=0
  for w in "${wanted[@]}"; do
    if ! grep -qx "$w" /etc/locale.gen 2>/dev/null; then
      ((EUID != 0)) || echo "$w" >>/etc/locale.gen
      regenerate=1
    fi
  done
  if ((regenerate)) || ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8' ||
    ! locale -a 2>/dev/null | grep -qx 'de_DE'; then
    if ((EUID != 0)); then
      echo "install-deps: missing locales: de_DE.UTF-8 and de_DE (ISO-8859-1); generate" \
        "them as root with: bash tools/install-deps.sh $1" >&2
      exit 2
    fi
    locale-gen >/dev/null
  fi
fi
